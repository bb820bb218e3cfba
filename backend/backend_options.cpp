/*
 * Turns the command line into a BackendOptions value and works out where the database lies when
 * none is named. Parsing starts from the defaults of the struct and overwrites them argument by
 * argument, and every refusal is a std::invalid_argument whose text names the option at fault. The
 * default path is a separate step with side effects, since it creates folders, so parsing alone
 * does not touch the disk.
 */
#include "backend_options.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <stdexcept>

namespace morvalen::backend {
namespace {

std::int64_t parseInteger(const std::string& option, const std::string& text, std::int64_t low, std::int64_t high) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Four refusals share one message: no number, overflow, text after the number ("80x") and a
    // value outside low to high, both of which are allowed themselves.
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        throw std::invalid_argument(option + " takes a whole number from " + std::to_string(low) + " to " +
                                    std::to_string(high));
    }
    return value;
}

void makeOwnerOnlyDirectory(const std::string& path) {
    // mkdir makes one level, so callers go from the parent down. A folder that already exists is
    // accepted and keeps the permissions it has.
    if (mkdir(path.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
        throw std::runtime_error("cannot create the folder " + path);
    }
}

}  // namespace

std::string backendUsage() {
    // The defaults named in this text repeat those of BackendOptions (604800 is 7 * 24 * 3600), so
    // a change there has to be made here too.
    return "usage: morvalen_backend [options]\n"
           "  --port N                  port on 127.0.0.1 (0: the system chooses; default 47810)\n"
           "  --prefix PATH             path under which the API is served (default /dev/v1)\n"
           "  --database FILE           SQLite database (default under $XDG_STATE_HOME)\n"
           "  --cert FILE --key FILE    server certificate chain and private key (PEM)\n"
           "  --require-enrolment       password accounts must enrol an authenticator app\n"
           "  --admin EMAIL             an administrator's e-mail (repeatable)\n"
           "  --token-lifetime SECONDS  lifetime of access tokens (default 604800)\n"
           "  --google-issuer ISS       the only issuer of Google ID tokens trusted (test issuer)\n"
           "  --google-key-file FILE    the HS256 key of that issuer\n"
           "  --welcome-image URL       a welcome background address (repeatable)\n"
           "  --welcome-image-dir DIR   serve the PNG pictures of DIR as the welcome backgrounds\n"
           "  --latest-version V        the version announced by /latest/version.json\n"
           "  --crash-project N         the crash-reporting project whose envelopes are taken\n"
           "  --crash-key KEY           the public key those envelopes must carry\n";
}

BackendOptions parseBackendOptions(const std::vector<std::string>& arguments) {
    BackendOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        // Takes the next argument and moves i onto it, so the loop does not read it again as an
        // option. The name in `option` stays the same, as the reference was bound before the move.
        // Whatever follows is taken, even text that begins with "--".
        auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size()) throw std::invalid_argument(option + " needs a value");
            return arguments[++i];
        };
        if (option == "--port") {
            options.port = static_cast<int>(parseInteger(option, value(), 0, 65535));
        } else if (option == "--prefix") {
            // Slashes at the end are dropped, because routes are formed by appending "/auth/..."
            // to the prefix. "/dev/v1/" becomes "/dev/v1", and "/" becomes empty, which serves the
            // API at the root.
            options.pathPrefix = value();
            while (!options.pathPrefix.empty() && options.pathPrefix.back() == '/') options.pathPrefix.pop_back();
            if (!options.pathPrefix.empty() && options.pathPrefix.front() != '/') {
                throw std::invalid_argument("--prefix must begin with /");
            }
        } else if (option == "--database") {
            options.databasePath = value();
        } else if (option == "--cert") {
            options.certificatePath = value();
        } else if (option == "--key") {
            options.privateKeyPath = value();
        } else if (option == "--require-enrolment") {
            options.enrolmentRequired = true;
        } else if (option == "--admin") {
            options.adminEmails.push_back(value());
        } else if (option == "--token-lifetime") {
            // From one minute to 366 days, which is 31,622,400 seconds.
            options.tokenLifetimeSeconds = parseInteger(option, value(), 60, 366LL * 24 * 3600);
        } else if (option == "--google-issuer") {
            options.googleIssuer = value();
        } else if (option == "--google-key-file") {
            options.googleKeyFile = value();
        } else if (option == "--welcome-image") {
            options.welcomeImages.push_back(value());
        } else if (option == "--welcome-image-dir") {
            options.welcomeImageDirectory = value();
        } else if (option == "--latest-version") {
            options.latestVersion = value();
        } else if (option == "--crash-project") {
            options.crashProject = value();
        } else if (option == "--crash-key") {
            options.crashKey = value();
        } else {
            throw std::invalid_argument("unknown option " + option);
        }
    }
    // The two tests differ exactly when one of the pair is given without the other.
    if (options.googleIssuer.empty() != options.googleKeyFile.empty()) {
        throw std::invalid_argument("--google-issuer and --google-key-file go together");
    }
    return options;
}

std::string defaultDatabasePath() {
    std::string base;
    // A relative path counts as unset here and for HOME, so the database does not depend on the
    // working directory.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') {
        base = state;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        base = std::string(home) + "/.local";
        // ~/.local may be missing on a new account, and the call for ~/.local/state further down
        // would fail without it. With HOME=/home/u the result is
        // /home/u/.local/state/morvalen_backend/backend.sqlite.
        makeOwnerOnlyDirectory(base);
        base += "/state";
    } else {
        throw std::runtime_error("no HOME or XDG_STATE_HOME: give --database");
    }
    makeOwnerOnlyDirectory(base);
    const std::string folder = base + "/morvalen_backend";
    makeOwnerOnlyDirectory(folder);
    return folder + "/backend.sqlite";
}

}  // namespace morvalen::backend
