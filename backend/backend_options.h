#pragma once

// What the stand-in back end is told on its command line.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace morvalen::backend {

struct BackendOptions {
    int port = 47810;  // 0: a port the system chooses
    std::string pathPrefix = "/dev/v1";
    std::string databasePath;  // empty: the default under the user's state directory
    std::string certificatePath;
    std::string privateKeyPath;
    bool enrolmentRequired = false;  // password accounts without two-factor must enrol before signing in
    std::vector<std::string> adminEmails;
    std::int64_t tokenLifetimeSeconds = 7 * 24 * 3600;
    std::string googleIssuer;   // empty: Google sign-in is refused
    std::string googleKeyFile;  // the HS256 key that the test issuer signs its ID tokens with
    std::vector<std::string> welcomeImages;
    // PNG pictures the back end serves itself as welcome backgrounds when no address is given.
    std::string welcomeImageDirectory;
    std::string latestVersion;
    // The crash-reporting ingest path "/api/<project>/envelope/": the project and the public key
    // that its envelopes must carry; empty: every envelope is refused.
    std::string crashProject;
    std::string crashKey;
    // A connection that sends nothing for this long is closed, while its headers are awaited and
    // while its body arrives alike; tests lengthen it.
    int readTimeoutSeconds = 5;
};

// Throws std::invalid_argument with a message fit for the user.
BackendOptions parseBackendOptions(const std::vector<std::string>& arguments);

std::string backendUsage();

// $XDG_STATE_HOME (or ~/.local/state) + "/morvalen_backend/backend.sqlite", its folder created owner-only.
std::string defaultDatabasePath();

}  // namespace morvalen::backend
