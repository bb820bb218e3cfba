/*
 * Takes the online services through one start-up: crash reporting, usage events, upload opt-out
 * and update check, with each found through the accessor its users call. Two fake clients keep the
 * traffic apart, one for usage events and one for the version look-up. The services live in an
 * inner block, so the end of the test can check that their destruction also clears the
 * process-wide pointers.
 */
#include "app/app_online_services.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "interfaces/manual_executor.h"
#include "interfaces/solver_upload_service.h"
#include "interfaces/usage_event_service.h"
#include "services/analytics/batched_usage_event_service.h"
#include "services/error/crash_report_service.h"
#include "services/error/sentry_setup.h"
#include "services/update/update_service.h"
#include "support/await_task.h"
#include "support/fake_http_client.h"
#include "support/memory_key_value_store.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;

TEST(AppOnlineServices, StartUpInstallsEachServiceWhereItsUsersLookForIt) {
    ManualExecutor executor;
    auto store = std::make_shared<testing::MemoryKeyValueStore>();
    auto backend = std::make_unique<testing::FakeHttpClient>();
    auto ordinary = std::make_unique<testing::FakeHttpClient>();
    // Both pointers are taken before the clients move into the platform, and are valid only while
    // the services live.
    testing::FakeHttpClient* events = backend.get();
    testing::FakeHttpClient* downloads = ordinary.get();
    downloads->answer(200, R"({"version":"99.0.0"})");
    bool optedOut = true;
    OnlinePlatform platform;
    platform.preferences = [store] { return store; };
    platform.backend = std::move(backend);
    platform.ordinary = std::move(ordinary);
    platform.applicationSupport = [] { return std::filesystem::temp_directory_path(); };
    // Captured by reference: flipping the flag later changes the answer at once, which shows that
    // the hook is asked on every call and its result not stored.
    platform.uploadOptOut = [&optedOut] { return optedOut; };
    setCrashReportDsnForTesting("");
    {
        AppOnlineServices online(executor, std::move(platform));
        // Must exist before initCrashReportClient runs, since it is that call's message which is
        // looked for.
        LogCapture log;
        online.installCrashReporter();
        testing::awaitTask(executor, online.initCrashReportClient());
        EXPECT_TRUE(log.contains("Sentry: no DSN configured, the crash-reporting client stays off"));
        testing::awaitTask(executor, online.installUsageEvents());
        EXPECT_EQ(UsageEventService::instance().get(), &online.usageEvents());
        ASSERT_NE(SolverUploadService::installed(), nullptr);
        EXPECT_TRUE(SolverUploadService::isOptedOut());
        optedOut = false;
        EXPECT_FALSE(SolverUploadService::isOptedOut());

        online.setTokenProviders([] { return std::optional<std::string>("tok"); });
        online.logAppOpenedOnce();
        online.logUsageEvent("demo_opened", true);
        online.flushUsageEvents();
        // Both events travel in one request in the order they were logged: index 0 is app_opened,
        // index 1 is demo_opened with its demo flag.
        ASSERT_EQ(events->requests.size(), 1u);
        EXPECT_NE(events->requests[0].url.find("/events"), std::string::npos);
        const auto body = nlohmann::json::parse(*events->requests[0].body);
        EXPECT_EQ(body["events"][0]["event"], "app_opened");
        EXPECT_EQ(body["events"][1]["demo"], true);

        ASSERT_EQ(online.updateNotices(), &online.updates());
        online.initUpdateChecks();
        // Advancing by exactly the first delay is enough for the check to run and its scripted
        // answer to be taken over.
        executor.advance(StoreUpdateService::firstCheckDelay);
        EXPECT_EQ(online.updateNotices()->availableVersion(), "99.0.0");
        EXPECT_TRUE(online.updateNotices()->showsStrip());
    }
    // Gone with the services: nothing points at them any more.
    EXPECT_EQ(StoreUpdateService::instance(), nullptr);
    EXPECT_EQ(SolverUploadService::installed(), nullptr);
    // The opt-out hook and the crash report service are process-wide, so they are reset by hand
    // for later tests.
    SolverUploadService::setOptOutHook(nullptr);
    CrashReportService::instance().resetForTesting();
}

}  // namespace
}  // namespace morvalen
