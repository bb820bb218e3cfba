/*
 * Builds the online services, publishes them through process-wide access points and forwards the
 * start-up calls to them. The constructor only creates the objects; `installUsageEvents` and
 * `initUpdateChecks` make them reachable for the rest of the program, and the destructor withdraws
 * them again. The HTTP clients stay owned by `_platform`, and the services receive plain pointers
 * or references to them. Crash reports go through the single `CrashReportService` instance instead
 * of a member.
 */
#include "app/app_online_services.h"

#include "interfaces/solver_upload_service.h"
#include "interfaces/usage_event_service.h"
#include "services/analytics/batched_usage_event_service.h"
#include "services/auth/client_info.h"
#include "services/error/crash_report_service.h"
#include "services/error/sentry_setup.h"
#include "services/solver/solver_upload_service.h"
#include "services/update/update_service.h"

namespace morvalen {

// `_platform` is declared before the services and is therefore initialised first and destroyed
// last, which keeps the borrowed clients alive as long as these members. Without an ordinary
// client no update service is made and `_updates` stays null.
AppOnlineServices::AppOnlineServices(Executor& executor, OnlinePlatform platform)
    : _executor(executor), _platform(std::move(platform)) {
    BatchedUsageEventService::Platform usage;
    usage.preferences = _platform.preferences;
    usage.transport = _platform.backend.get();
    _usage = std::make_shared<BatchedUsageEventService>(executor, std::move(usage));
    if (_platform.ordinary) {
        _updates = std::make_unique<StoreUpdateService>(executor, *_platform.ordinary, _platform.launcher);
    }
    _upload = std::make_shared<BackendSolverUploadService>(executor);
}

// Each access point is cleared only if it still holds this object's service, so one installed
// later by someone else stays in place.
AppOnlineServices::~AppOnlineServices() {
    if (_updates && StoreUpdateService::instance() == _updates.get()) {
        StoreUpdateService::setInstance(nullptr);
    }
    if (UsageEventService::instance() == _usage) {
        UsageEventService::install(nullptr);
    }
    if (SolverUploadService::installed() == _upload) {
        SolverUploadService::install(nullptr);
    }
}

void AppOnlineServices::installCrashReporter() {
    CrashReportService::Platform platform;
    platform.transport = _platform.backend.get();
    CrashReportService::instance().install(std::move(platform));
}

Task<void> AppOnlineServices::initCrashReportClient() {
    SentryPlatform platform;
    platform.executor = &_executor;
    platform.http = _platform.ordinary.get();
    platform.applicationSupport = _platform.applicationSupport;
    auto starting = initSentry(std::move(platform));
    co_await starting;
}

Task<void> AppOnlineServices::installUsageEvents() {
    // The service is published only after its own installation has finished; if that throws,
    // neither it nor the upload service is installed here.
    auto installing = _usage->install();
    co_await installing;
    UsageEventService::install(_usage);
    // The solver-result upload: installed with the other online services, switched off by the
    // user's no-data-sharing setting.
    SolverUploadService::install(_upload);
    // With no opt-out function supplied, the hook is left as it was.
    if (_platform.uploadOptOut) {
        SolverUploadService::setOptOutHook(_platform.uploadOptOut);
    }
}

void AppOnlineServices::startClientInfo() {
    // The empty handler discards the outcome, so start-up neither waits for the client information
    // nor fails with it.
    startTask(ClientInfo::init(), [](TaskOutcome<void>) {});
}

void AppOnlineServices::setTokenProviders(TokenProvider tokens) {
    // The first service gets a copy and the second takes the original; reversing the order of copy
    // and move would hand on a moved-from provider.
    _usage->setTokenProvider(tokens);
    CrashReportService::instance().setTokenProvider(std::move(tokens));
}

void AppOnlineServices::setStaffNameProvider(StaffNameProvider names) {
    CrashReportService::instance().setStaffNamesProvider(std::move(names));
}

void AppOnlineServices::logAppOpenedOnce() {
    _usage->logAppOpenedOnce();
}

void AppOnlineServices::flushUsageEvents() {
    _usage->flush();
}

void AppOnlineServices::logUsageEvent(const std::string& event, bool demo) {
    UsageEventFields fields;
    fields.demo = demo;
    _usage->log(event, fields);
}

void AppOnlineServices::initUpdateChecks() {
    // The instance is set before the checks start, so it is already in place while they run. Their
    // outcome is dropped, as in `startClientInfo`.
    if (_updates) {
        StoreUpdateService::setInstance(_updates.get());
    }
    startTask(UpdateService::init(), [](TaskOutcome<void>) {});
}

// Null when there is no ordinary client, so callers must check it.
UpdateNoticeSource* AppOnlineServices::updateNotices() {
    return _updates.get();
}

void AppOnlineServices::reportToolkitError(const std::exception_ptr& error) {
    CrashReportService::instance().handleToolkitError(error);
}

void AppOnlineServices::reportUncaughtError(const std::exception_ptr& error) {
    CrashReportService::instance().handlePlatformError(error, false);
}

}  // namespace morvalen
