#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "app/startup_services.h"
#include "interfaces/executor.h"
#include "interfaces/http_client.h"
#include "interfaces/key_value_store.h"
#include "interfaces/url_launcher.h"

namespace morvalen {

class BatchedUsageEventService;
class BackendSolverUploadService;
class StoreUpdateService;

// What the online services run on.
struct OnlinePlatform {
    // The preferences store (it holds the run's ordinal); may give null.
    std::function<std::shared_ptr<KeyValueStore>()> preferences;
    // The pinned client of the back end (usage events, crash reports).
    std::unique_ptr<HttpClient> backend;
    // The ordinary client with the system's trust store (update checks, crash-reporting service).
    std::unique_ptr<HttpClient> ordinary;
    UrlLauncher* launcher = nullptr;
    std::function<std::filesystem::path()> applicationSupport;
    // The user switched data sharing off (no solver-result uploads).
    std::function<bool()> uploadOptOut;
};

// The online services of start-up: the crash reporter and the crash-reporting client, the
// batched usage events, the client version, the solver-result upload and the update checks.
class AppOnlineServices : public OnlineServices {
public:
    AppOnlineServices(Executor& executor, OnlinePlatform platform);
    ~AppOnlineServices() override;
    AppOnlineServices(const AppOnlineServices&) = delete;
    AppOnlineServices& operator=(const AppOnlineServices&) = delete;

    void installCrashReporter() override;
    Task<void> initCrashReportClient() override;
    Task<void> installUsageEvents() override;
    void startClientInfo() override;
    void setTokenProviders(TokenProvider tokens) override;
    void setStaffNameProvider(StaffNameProvider names) override;
    void logAppOpenedOnce() override;
    void flushUsageEvents() override;
    void logUsageEvent(const std::string& event, bool demo) override;
    void initUpdateChecks() override;
    UpdateNoticeSource* updateNotices() override;
    void reportToolkitError(const std::exception_ptr& error) override;
    void reportUncaughtError(const std::exception_ptr& error) override;

    BatchedUsageEventService& usageEvents() { return *_usage; }
    StoreUpdateService& updates() { return *_updates; }

private:
    Executor& _executor;
    OnlinePlatform _platform;
    std::shared_ptr<BatchedUsageEventService> _usage;
    std::unique_ptr<StoreUpdateService> _updates;
    std::shared_ptr<BackendSolverUploadService> _upload;
};

}  // namespace morvalen
