#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "interfaces/executor.h"
#include "interfaces/host_resolver.h"
#include "interfaces/task.h"
#include "interfaces/timer.h"
#include "utils/change_notifier.h"

namespace morvalen {

// Whether the back end is likely reachable: its host name resolves. Offline until the first
// check succeeds; notifies only when the answer changes. No connection is opened.
class ConnectivityService : public ChangeNotifier {
public:
    static constexpr std::chrono::seconds checkPeriod{30};

    // host is the back end's host name (empty: always offline).
    ConnectivityService(Executor& executor, HostResolver& resolver, std::string host);
    ~ConnectivityService() override;

    // One check, awaited; then one every 30 s, each without waiting for the one before.
    Task<void> initialize();
    void dispose();
    bool isOnline() const noexcept { return _isOnline; }

private:
    Task<void> _checkConnectivity();

    HostResolver& _resolver;
    std::string _host;
    bool _isOnline = false;
    bool _disposed = false;
    Timer _checkTimer;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace morvalen
