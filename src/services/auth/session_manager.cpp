/*
 * Wraps a ConnectivityService and relays its notifications, but only once initialize has completed
 * the service's own start.
 */
#include "services/auth/session_manager.h"

#include "config/api_config.h"

namespace morvalen {

SessionManager::SessionManager(Executor& executor, HostResolver& resolver, std::string host)
    : _connectivity(std::make_unique<ConnectivityService>(executor, resolver, std::move(host))) {}

SessionManager::SessionManager(Executor& executor, HostResolver& resolver)
    : SessionManager(executor, resolver, hostOfUrl(apiBaseUrl()).value_or("")) {}

SessionManager::~SessionManager() {
    *_alive = false;
}

Task<void> SessionManager::initialize() {
    // The coroutine keeps its own share of the flag, which therefore outlives the manager; after
    // the await it must be tested before any member is touched.
    const auto alive = _alive;
    auto starting = _connectivity->initialize();
    co_await starting;
    if (!*alive) {
        co_return;
    }
    _subscription = _connectivity->addListener([this] { notifyListeners(); });
    notifyListeners();
}

void SessionManager::dispose() {
    _subscription.disconnect();
    _connectivity->dispose();
    disposeListeners();
}

}  // namespace morvalen
