/*
 * Tests how versions are compared, how a newer one is found and announced, and how its download
 * page is opened. Time comes from an executor that the test advances, answers from a fake HTTP
 * client, and opened pages are recorded instead of shown, so delays can be checked to the
 * millisecond. A check turns the announced JSON into a result, a stored version and a notice to
 * listeners. The last test uses a real HTTPS client against a local server.
 */
#include "services/update/update_service.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "interfaces/manual_executor.h"
#include "services/auth/certificate_pinning.h"
#include "support/await_task.h"
#include "support/fake_http_client.h"
#include "support/local_backend.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;

// Parts are compared as numbers, so 1.2.10 beats 1.2.9, where text order would say the opposite. A
// missing part counts as 0, which makes 1.3 equal to 1.3.0, and neither the suffix +5 nor the part
// x makes a version newer.
TEST(IsNewerVersion, ComparesNumberByNumber) {
    struct Case {
        const char* candidate;
        const char* installed;
        bool newer;
    };
    const Case cases[] = {{"1.2.10", "1.2.9", true}, {"1.3", "1.3.0", false},   {"2.0.0+5", "2.0.0", false},
                          {"1.10", "1.9.9", true},   {"1.2.x", "1.2.0", false}, {"0.9", "1.0", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(isNewerVersion(c.candidate, c.installed), c.newer) << c.candidate << " vs " << c.installed;
    }
}

// Records the URLs it is asked to open and reports success. A callback in during runs before
// launch returns, so a test can act while the opening is still under way.
class UpdateRecordingLauncher : public UrlLauncher {
public:
    std::vector<std::string> opened;
    std::function<void()> during;
    bool launch(const std::string& url) override {
        opened.push_back(url);
        if (during) during();
        return true;
    }
};

// The service works on the executor, client and launcher of the fixture, so it is declared last:
// built after them and destroyed before them. Its installed version is 1.4.0.
class StoreUpdateServiceTest : public ::testing::Test {
protected:
    void SetUp() override { setDownloadHostForTesting("https://downloads.example.test"); }
    void TearDown() override { setDownloadHostForTesting(""); }

    void announce(const std::string& body, int status = 200) { http.answer(status, body); }
    UpdateCheckResult check(bool userInitiated = false) { return awaitTask(executor, service.check(userInitiated)); }

    ManualExecutor executor;
    testing::FakeHttpClient http;
    UpdateRecordingLauncher launcher;
    StoreUpdateService service{executor, http, &launcher, [] { return std::string("1.4.0"); }};
};

TEST_F(StoreUpdateServiceTest, ChecksFiveSecondsAfterStartThenTwiceADayWithAFreshQuery) {
    announce(R"({"version":"1.4.0"})");
    service.start();
    service.start();  // a second start changes nothing
    executor.advance(StoreUpdateService::firstCheckDelay - 1ms);
    EXPECT_TRUE(http.requests.empty());
    executor.advance(1ms);
    ASSERT_EQ(http.requests.size(), 1u);
    // The second check is due one checkPeriod after start, not after the first check, so the delay
    // already spent is subtracted. The millisecond held back shows that it does not come early.
    executor.advance(StoreUpdateService::checkPeriod - StoreUpdateService::firstCheckDelay - 1ms);
    EXPECT_EQ(http.requests.size(), 1u);
    executor.advance(1ms);
    ASSERT_EQ(http.requests.size(), 2u);
    executor.advance(StoreUpdateService::checkPeriod);
    ASSERT_EQ(http.requests.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(http.requests[i].method, "GET");
        EXPECT_EQ(http.requests[i].url.rfind("https://downloads.example.test/latest/version.json?t=", 0), 0u);
    }
    EXPECT_NE(http.requests[0].url, http.requests[1].url);
    EXPECT_NE(http.requests[1].url, http.requests[2].url);
}

TEST_F(StoreUpdateServiceTest, ReadsTheLinuxEntryElseTheVersion) {
    // The linux entry wins although the general version is higher: 1.5.0 is reported, not 2.0.
    // Without a linux entry the general version counts and other platforms are passed over.
    announce(R"({"platform_versions":{"linux":"1.5.0","windows":"9.0"},"version":"2.0"})");
    EXPECT_EQ(check(), UpdateCheckResult::available);
    EXPECT_EQ(service.availableVersion(), "1.5.0");
    announce(R"({"platform_versions":{"macos":"9.0"},"version":"1.6"})");
    EXPECT_EQ(check(), UpdateCheckResult::available);
    EXPECT_EQ(service.availableVersion(), "1.6");
    EXPECT_TRUE(service.showsStrip());
    // The installed version again: up to date, and the notice goes.
    announce(R"({"platform_versions":{"linux":"1.4.0"}})");
    EXPECT_EQ(check(), UpdateCheckResult::upToDate);
    EXPECT_FALSE(service.available().has_value());
    EXPECT_FALSE(service.showsStrip());
    announce(R"({"other":1})");
    EXPECT_EQ(check(), UpdateCheckResult::upToDate);
}

TEST_F(StoreUpdateServiceTest, AutomaticChecksKeepADismissedNoticeHiddenAManualOneShowsIt) {
    announce(R"({"version":"1.5.0"})");
    service.start();
    executor.advance(StoreUpdateService::firstCheckDelay);
    ASSERT_TRUE(service.showsStrip());
    int notified = 0;
    auto connection = service.addListener([&] { ++notified; });
    service.dismiss();
    EXPECT_EQ(notified, 1);
    EXPECT_FALSE(service.showsStrip());
    // A newer version found after a dismissal is stored and announced to listeners, but an
    // automatic check does not bring the strip back.
    announce(R"({"version":"1.6.0"})");
    executor.advance(StoreUpdateService::checkPeriod);
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(service.availableVersion(), "1.6.0");
    EXPECT_FALSE(service.showsStrip());
    // checkNow is static and reaches the service through this pointer, which must be cleared
    // before the fixture destroys the service.
    StoreUpdateService::setInstance(&service);
    EXPECT_EQ(awaitTask(executor, UpdateService::checkNow()), UpdateCheckResult::available);
    StoreUpdateService::setInstance(nullptr);
    EXPECT_TRUE(service.showsStrip());
}

TEST_F(StoreUpdateServiceTest, AFailedCheckLeavesTheStateAsItWas) {
    announce(R"({"version":"1.5.0"})");
    ASSERT_EQ(check(), UpdateCheckResult::available);
    service.dismiss();
    int notified = 0;
    auto connection = service.addListener([&] { ++notified; });
    LogCapture log;
    // The 500 answer carries a well-formed newer version and must fail by its status alone. The
    // others arrive with 200 but have the wrong shape: an array, no JSON, a string in place of the
    // platform object, a number as version.
    const std::pair<int, std::string> failures[] = {{500, R"({"version":"9.0"})"},
                                                    {200, R"(["9.0"])"},
                                                    {200, "not json"},
                                                    {200, R"({"platform_versions":"9.0"})"},
                                                    {200, R"({"version":9})"}};
    for (const auto& [status, body] : failures) {
        announce(body, status);
        EXPECT_EQ(check(true), UpdateCheckResult::failed) << body;
    }
    http.fail(HttpFailureKind::socket, "host not found");
    EXPECT_EQ(check(true), UpdateCheckResult::failed);
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(service.availableVersion(), "1.5.0");
    EXPECT_TRUE(service.isDismissed());
    EXPECT_TRUE(log.contains("[StoreUpdate] check failed: 500"));
}

TEST_F(StoreUpdateServiceTest, ASlowHostFailsAfterFifteenSeconds) {
    // The gate holds the answer back, so the check can end only by its time limit.
    http.gate = std::make_shared<testing::Gate>(executor);
    auto outcome = testing::launchTask(service.check());
    executor.advance(StoreUpdateService::fetchLimit - 1ms);
    EXPECT_FALSE(outcome->has_value());
    executor.advance(1ms);
    ASSERT_TRUE(outcome->has_value());
    EXPECT_EQ((*outcome)->value(), UpdateCheckResult::failed);
    // The late answer is dropped (and its request finishes rather than waiting for good).
    http.gate->open();
    executor.runUntilIdle();
    EXPECT_EQ(http.gate->waiting(), 0u);
    EXPECT_FALSE(service.availableVersion().has_value());
}

TEST_F(StoreUpdateServiceTest, TwoPressesWhileTheBrowserOpensOpenThePageOnce) {
    int busyNotices = 0;
    auto connection = service.addListener([&] { busyNotices += service.isBusy() ? 1 : 0; });
    // Presses again from inside launch, while the first opening is still running. The busy state
    // has to turn this away, or each launch would ask for another.
    launcher.during = [this] { service.openUpdate(); };
    service.openUpdate();
    executor.runUntilIdle();
    ASSERT_EQ(launcher.opened.size(), 1u);
    EXPECT_EQ(launcher.opened[0], "https://downloads.example.test/latest/MorvalenTimetable-linux-x86_64.AppImage");
    EXPECT_EQ(busyNotices, 1);
    EXPECT_FALSE(service.isBusy());
    // Without a browser the failure is only logged and the strip's button comes back.
    StoreUpdateService alone(executor, http, nullptr);
    LogCapture log;
    alone.openUpdate();
    executor.runUntilIdle();
    EXPECT_FALSE(alone.isBusy());
    EXPECT_TRUE(log.containsSubstring("[StoreUpdate] update failed: "));
}

TEST(StoreUpdateServiceStandIn, FindsTheVersionTheStandInAnnounces) {
    const auto folder = std::filesystem::temp_directory_path() / ("mv_update_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    testing::LocalBackend backend;
    ASSERT_TRUE(backend.start(folder, {"--latest-version", "9.9.9"}));
    setDownloadHostForTesting("https://127.0.0.1:" + std::to_string(backend.port));
    ManualExecutor executor;
    auto https = CertificatePinning::createSystemClient(executor);
    StoreUpdateService service(executor, *https, nullptr, [] { return std::string("0.1.0"); });
    EXPECT_EQ(awaitTask(executor, service.check()), UpdateCheckResult::available);
    EXPECT_EQ(service.availableVersion(), "9.9.9");
    // No fixture resets the host here, so the test does it itself; later tests in this process
    // would otherwise ask the stopped server.
    setDownloadHostForTesting("");
    backend.stop();
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace morvalen
