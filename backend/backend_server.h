#pragma once

// The stand-in back end: the account API, usage events, crash reports, solver-result uploads and their
// administrators' listing, the welcome backgrounds and the download host's version file, over HTTPS on
// 127.0.0.1 only.

#include "backend_options.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace morvalen::backend {

class BackendServer {
public:
    // Seconds since the epoch; tests pass their own clock.
    using Clock = std::function<std::int64_t()>;

    // Opens the database (creating the signing secret on first run) and loads the certificate; throws
    // std::runtime_error when either fails.
    explicit BackendServer(BackendOptions options, Clock clock = {});
    ~BackendServer();
    BackendServer(const BackendServer&) = delete;
    BackendServer& operator=(const BackendServer&) = delete;

    // Binds to 127.0.0.1 and returns the port (the chosen one when the options ask for port 0).
    int bind();
    // Serves until stop(); returns false when serving failed.
    bool run();
    void stop();

    int port() const;

    static constexpr std::size_t jsonBodyLimit = 1024 * 1024;
    static constexpr std::size_t zipBodyLimit = 16 * 1024 * 1024;
    static constexpr std::size_t zipUnpackedLimit = 64 * 1024 * 1024;
    // Requests are served side by side by this many workers; a connection holds one while it is
    // open, so idle ones give theirs back after the read time-out.
    static constexpr std::size_t workerThreads = 128;
    // Password hashes computed at once (each takes 16 MB), and uploaded results read at once
    // (each up to zipUnpackedLimit of text and the tree built from it).
    static constexpr std::ptrdiff_t concurrentHashes = 8;
    static constexpr std::ptrdiff_t concurrentUploads = 2;
    static constexpr std::int64_t failureWindowSeconds = 15 * 60;
    // Failed sign-ins allowed in the window before attempts wait: per account and client address,
    // per account (and per account's second factor), and per client address over all accounts;
    // the first wait and its doubling. An address waits only on the accounts it failed on.
    static constexpr std::int64_t failuresAllowed = 5;
    static constexpr std::int64_t clientFailuresAllowed = 20;
    static constexpr std::int64_t firstThrottleSeconds = 30;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace morvalen::backend
