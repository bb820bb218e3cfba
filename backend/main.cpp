// morvalen_backend: the stand-in back end for tests and local runs, on 127.0.0.1 only.

#include "backend_options.h"
#include "backend_server.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <exception>
#include <thread>

#ifndef MV_BACKEND_WELCOME_DIR
#define MV_BACKEND_WELCOME_DIR ""
#endif

#ifndef MV_BACKEND_DEFAULT_CERT
#define MV_BACKEND_DEFAULT_CERT ""
#define MV_BACKEND_DEFAULT_KEY ""
#endif

int main(int argc, char** argv) {
    using namespace morvalen::backend;
    // Everything this program creates (database, journal) is its owner's alone.
    umask(077);
    BackendOptions options;
    try {
        std::vector<std::string> arguments(argv + 1, argv + argc);
        if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) {
            std::fputs(backendUsage().c_str(), stdout);
            return 0;
        }
        options = parseBackendOptions(arguments);
        if (options.databasePath.empty()) options.databasePath = defaultDatabasePath();
        if (options.welcomeImages.empty() && options.welcomeImageDirectory.empty()) {
            options.welcomeImageDirectory = MV_BACKEND_WELCOME_DIR;
        }
        if (options.certificatePath.empty()) options.certificatePath = MV_BACKEND_DEFAULT_CERT;
        if (options.privateKeyPath.empty()) options.privateKeyPath = MV_BACKEND_DEFAULT_KEY;
        if (options.certificatePath.empty() || options.privateKeyPath.empty()) {
            throw std::invalid_argument("give --cert and --key");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "morvalen_backend: %s\n%s", e.what(), backendUsage().c_str());
        return 2;
    }

    // SIGINT and SIGTERM end the server from one waiting thread instead of an async handler.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    try {
        BackendServer server(options);
        const int port = server.bind();
        std::printf("morvalen_backend listening on https://127.0.0.1:%d%s\n", port, options.pathPrefix.c_str());
        std::fflush(stdout);
        std::atomic<bool> signalled{false};
        std::thread waiter([&server, &signalled, signals] {
            int received = 0;
            sigwait(&signals, &received);
            signalled = true;
            server.stop();
        });
        const bool served = server.run();
        // Serving ended by itself: wake the waiter (the only thread that takes the signal) to join it.
        if (!signalled) kill(getpid(), SIGTERM);
        waiter.join();
        return served ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "morvalen_backend: %s\n", e.what());
        return 1;
    }
}
