/*
 * Follows crash events from a thrown exception or a fatal signal to the row that a local backend
 * stores in its SQLite file. The scrubbing function and the DSN parser are checked on their own
 * first. The fixture tests then run a client against the backend by pumping a manual executor
 * until a condition holds, because capturing does not wait for delivery. The client's database
 * folder is the second thing they watch: it must be empty once events are accepted or refused, and
 * hold files while the service cannot be reached.
 */
#include "services/error/sentry_client.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "interfaces/manual_executor.h"
#include "services/auth/certificate_pinning.h"
#include "services/error/sentry_setup.h"
#include "support/await_task.h"
#include "support/backend_rows.h"
#include "support/local_backend.h"
#include "support/test_tls.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;

const std::string sentryKey = "0123456789abcdef0123456789abcdef";
const std::string sentryProject = "4501234567890123";

// Kept out of line so that the throw has a frame of its own for the stack trace. The address in
// the message is bait: the ingest test searches the stored event for it.
[[gnu::noinline]] void sentryThrowSite() {
    throw std::out_of_range("index 7 of teacher ada@alder.test");
}

// Produces the error by a real throw, with throw traces switched on beforehand so that the frames
// can be recorded. The earlier setting is put back, because it is shared by the whole process and
// other tests may rely on it.
CaughtError caughtFromThrow(bool toolkit) {
    const bool wasEnabled = ThrowTraces::isEnabled();
    ThrowTraces::setEnabled(true);
    CaughtError caught;
    try {
        sentryThrowSite();
    } catch (...) {
        caught = CaughtError::from(std::current_exception(),
                                   toolkit ? CrashReportService::toolkitContext : CrashReportService::platformContext,
                                   false, toolkit);
    }
    ThrowTraces::setEnabled(wasEnabled);
    return caught;
}

TEST(ScrubSentryEvent, KeepsTypesAndFramesDropsWhatNamesPeople) {
    const Json event = Json::parse(R"({
        "event_id": "e1", "server_name": "ada-laptop", "user": {"email": "ada@alder.test"},
        "request": {"url": "https://x"}, "message": {"formatted": "Ada failed"},
        "exception": {"values": [{"type": "std::out_of_range", "value": "Ada", "stacktrace": {"frames": [{"function": "f"}]}}]},
        "contexts": {"device": {"name": "ada-laptop", "arch": "x86_64"}, "os": {"name": "Linux"},
                     "toolkit_error_details": {"information": "Ada's widget", "library": "gtkmm"}}})");
    const Json scrubbed = scrubSentryEvent(event, SentryHint{});
    // Comparing the whole document also fails on a field that was added or left behind, which
    // checks of single fields would miss.
    EXPECT_EQ(scrubbed, Json::parse(R"({
        "event_id": "e1",
        "exception": {"values": [{"type": "std::out_of_range", "stacktrace": {"frames": [{"function": "f"}]}}]},
        "contexts": {"device": {"arch": "x86_64"}, "os": {"name": "Linux"},
                     "toolkit_error_details": {"library": "gtkmm"}}})"));
}

TEST(SentryDsnText, ReadsKeyHostAndProject) {
    const auto dsn = SentryDsn::parse("https://" + sentryKey + "@ingest.example.test:8443/" + sentryProject);
    EXPECT_EQ(dsn.publicKey, sentryKey);
    EXPECT_EQ(dsn.envelopeUrl(), "https://ingest.example.test:8443/api/" + sentryProject + "/envelope/");
    EXPECT_NE(dsn.authHeader().find("sentry_key=" + sentryKey), std::string::npos);
    // Each text breaks one thing: nothing at all, no key, a scheme other than https, a key with
    // letters outside hexadecimal, and a project that is not a number.
    for (const char* wrong : {"", "https://host/1", "ftp://abc@host/1", "https://xyz@host/1", "https://abc@host/p"}) {
        EXPECT_THROW(SentryDsn::parse(wrong), ArgumentError) << wrong;
    }
}

class SentryStandInTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep parallel runs apart; leftovers under the same name are
        // deleted so that old rows or stored events cannot be counted.
        folder =
            std::filesystem::temp_directory_path() / ("mv_sentry_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // The backend gets the same project and key that options() puts into the DSN. If it does
        // not start, the fatal assertion keeps the test body from running.
        ASSERT_TRUE(backend.start(folder, {"--crash-project", sentryProject, "--crash-key", sentryKey}));
        https = CertificatePinning::createSystemClient(executor);
    }
    void TearDown() override {
        // The backend stops first, since its database lies in the folder that is deleted next.
        backend.stop();
        std::filesystem::remove_all(folder);
    }
    // Applies the regular configuration first and then overrides just the address and the storage
    // folder. It reads the backend's port, so it is of use only after SetUp.
    SentryOptions options(const std::string& key) const {
        SentryOptions made;
        configureSentry(made);
        made.dsn = "https://" + key + "@127.0.0.1:" + std::to_string(backend.port) + "/" + sentryProject;
        made.databasePath = folder / "sentry-native";
        return made;
    }
    // Reads the backend's own database, so tests see what the service accepted and not what the
    // client believes it sent.
    std::vector<Json> received() const {
        std::vector<Json> items;
        for (const auto& row : testing::backendRows(folder / "backend.sqlite", "SELECT item FROM crash_events")) {
            items.push_back(Json::parse(row));
        }
        return items;
    }

    std::filesystem::path folder;
    testing::LocalBackend backend;
    ManualExecutor executor;
    // Declared after the executor it is created with, and therefore destroyed before it.
    std::unique_ptr<HttpClient> https;
};

TEST_F(SentryStandInTest, EventsReachTheIngestPathScrubbed) {
    SentryClient client(executor, *https, options(sentryKey));
    client.start();
    client.capture(caughtFromThrow(true));
    ASSERT_TRUE(executor.runUntil([&] { return !received().empty(); }));
    const Json event = received().at(0);
    EXPECT_EQ(event["environment"], "prod");
    EXPECT_EQ(event["level"], "error");
    for (const char* gone : {"user", "server_name", "request", "message"}) EXPECT_FALSE(event.contains(gone)) << gone;
    const Json& exception = event["exception"]["values"][0];
    EXPECT_EQ(exception["type"], "std::out_of_range");
    EXPECT_FALSE(exception.contains("value"));
    ASSERT_TRUE(exception.contains("stacktrace"));
    EXPECT_FALSE(exception["stacktrace"]["frames"].empty());
    EXPECT_FALSE(event["contexts"]["device"].contains("name"));
    EXPECT_TRUE(event["contexts"]["toolkit_error_details"].contains("library"));
    EXPECT_FALSE(event["contexts"]["toolkit_error_details"].contains("information"));
    // Searches the complete text, so the address may not survive in a field that the checks above
    // do not name.
    EXPECT_EQ(event.dump().find("ada@alder.test"), std::string::npos);
}

TEST_F(SentryStandInTest, AWrongKeyIsRefusedAndLogged) {
    SentryClient client(executor, *https, options("fedcba9876543210fedcba9876543210"));
    client.start();
    LogCapture log;
    client.capture(caughtFromThrow(false));
    ASSERT_TRUE(executor.runUntil([&] { return log.containsSubstring("Sentry: event refused (401)"); }));
    EXPECT_TRUE(received().empty());
    // Refused for good: nothing waits for the next start.
    EXPECT_TRUE(std::filesystem::is_empty(folder / "sentry-native"));
}

TEST_F(SentryStandInTest, AnUnreachableServiceKeepsTheEventForTheNextStart) {
    auto away = options(sentryKey);
    away.dsn =
        "https://" + sentryKey + "@127.0.0.1:" + std::to_string(testing::closedLoopbackPort()) + "/" + sentryProject;
    {
        SentryClient client(executor, *https, away);
        client.start();
        // Twelve events go in and the wait ends at exactly maxStored files, so whatever exceeds
        // the limit is not kept.
        for (int i = 0; i < 12; ++i) client.capture(caughtFromThrow(false));
        ASSERT_TRUE(executor.runUntil([&] {
            std::size_t files = 0;
            for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder / "sentry-native")) {
                ++files;
            }
            // The file count alone could match while work is still queued, so the executor must be
            // idle as well.
            return files == SentryClient::maxStored && executor.pendingCount() == 0;
        }));
    }
    SentryClient next(executor, *https, options(sentryKey));
    next.start();
    testing::awaitTask(executor, next.sendStored());
    EXPECT_EQ(received().size(), SentryClient::maxStored);
    EXPECT_TRUE(std::filesystem::is_empty(folder / "sentry-native"));
}

TEST_F(SentryStandInTest, AChildKilledBySigsegvLeavesARecordTheNextStartSends) {
    const auto crashing = options(sentryKey);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child makes its own executor instead of pumping the copy inherited through the fork.
        ManualExecutor own;
        SentryClient client(own, *https, crashing);
        // The client must be started before the signal is raised, so that it can record it. Should
        // the process survive the signal, _exit(3) ends it without running the fixture's teardown,
        // which would delete the folder the parent still needs.
        client.start();
        ::raise(SIGSEGV);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
#if defined(__SANITIZE_ADDRESS__)
    // The client hands the signal on to the handler it found, here the sanitizer's, which reports
    // it and exits.
    ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 3));
#else
    ASSERT_TRUE(WIFSIGNALED(status));
    // Dying of the same signal shows that recording the crash does not swallow it.
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
#endif
    bool recorded = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "sentry-native")) {
        recorded = recorded || entry.path().extension() == ".record";
    }
    ASSERT_TRUE(recorded);

    SentryClient next(executor, *https, options(sentryKey));
    next.start();
    testing::awaitTask(executor, next.sendStored());
    const auto events = received();
    // One crash gives one event, made from the record when the next client sends what is stored.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["level"], "fatal");
    EXPECT_EQ(events[0]["exception"]["values"][0]["type"], "SIGSEGV");
    EXPECT_FALSE(events[0]["exception"]["values"][0]["stacktrace"]["frames"].empty());
    EXPECT_FALSE(events[0].contains("server_name"));
    EXPECT_TRUE(std::filesystem::is_empty(folder / "sentry-native"));
}

}  // namespace
}  // namespace morvalen
