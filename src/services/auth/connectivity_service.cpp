/*
 * Resolves the host name once at start and then on a timer, and turns each result into the online
 * flag. Both paths go through _checkConnectivity, which alone changes the flag and notifies. A
 * look-up can outlast the object, so each coroutine holds its own share of _alive.
 */
#include "services/auth/connectivity_service.h"

namespace morvalen {

ConnectivityService::ConnectivityService(Executor& executor, HostResolver& resolver, std::string host)
    : _resolver(resolver), _host(std::move(host)), _checkTimer(executor) {}

ConnectivityService::~ConnectivityService() {
    *_alive = false;
}

Task<void> ConnectivityService::initialize() {
    const auto alive = _alive;
    auto checking = _checkConnectivity();
    co_await checking;
    // *alive comes first because _disposed is a member and may be gone. Without this test a
    // dispose during the first look-up would be followed by a timer start.
    if (!*alive || _disposed) {
        co_return;
    }
    _checkTimer.startPeriodic(checkPeriod, [this] { startTask(_checkConnectivity()); });
}

Task<void> ConnectivityService::_checkConnectivity() {
    const auto alive = _alive;
    bool online = false;
    try {
        if (!_host.empty()) {
            auto resolving = _resolver.resolve(_host);
            const std::vector<std::string> addresses = co_await resolving;
            online = !addresses.empty() && !addresses.front().empty();
        }
    } catch (const std::exception&) {
        online = false;
    }
    // A look-up that ends after dispose changes nothing.
    if (!*alive || _disposed) {
        co_return;
    }
    // Compared when the answer arrives, so overlapping look-ups announce one change once.
    if (online != _isOnline) {
        _isOnline = online;
        notifyListeners();
    }
}

void ConnectivityService::dispose() {
    _disposed = true;
    _checkTimer.stop();
    disposeListeners();
}

}  // namespace morvalen
