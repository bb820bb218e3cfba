#pragma once

#include <memory>
#include <string>

#include "interfaces/executor.h"
#include "interfaces/host_resolver.h"
#include "interfaces/task.h"
#include "services/auth/connectivity_service.h"
#include "utils/change_notifier.h"

namespace morvalen {

// What the program holds of the back end's reachability: owns the connectivity service and
// passes its notifications on. Created offline; stays so until initialize has run a check.
class SessionManager : public ChangeNotifier {
public:
    SessionManager(Executor& executor, HostResolver& resolver, std::string host);
    // The host of the configured back end (apiBaseUrl).
    SessionManager(Executor& executor, HostResolver& resolver);
    ~SessionManager() override;

    Task<void> initialize();
    bool isOnline() const { return _connectivity->isOnline(); }
    void dispose();

private:
    std::unique_ptr<ConnectivityService> _connectivity;
    Connection _subscription;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace morvalen
