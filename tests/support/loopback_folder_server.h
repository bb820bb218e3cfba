#pragma once

// One folder served on 127.0.0.1 at a free port while the server lives, for reading an exported
// web folder in a real browser (which refuses the viewer's requests from a file:// page).

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace morvalen::testing {

class LoopbackFolderServer {
public:
    explicit LoopbackFolderServer(const std::filesystem::path& folder) {
        _server.set_mount_point("/", folder.string());
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (!_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackFolderServer() {
        _server.stop();
        if (_thread.joinable()) _thread.join();
    }
    LoopbackFolderServer(const LoopbackFolderServer&) = delete;
    LoopbackFolderServer& operator=(const LoopbackFolderServer&) = delete;
    int port() const { return _port; }

private:
    httplib::Server _server;
    int _port = 0;
    std::thread _thread;
};

}  // namespace morvalen::testing
