#include "services/error/crash_report_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "config/api_config.h"
#include "interfaces/manual_executor.h"
#include "services/auth/certificate_pinning.h"
#include "support/await_task.h"
#include "support/backend_rows.h"
#include "support/local_backend.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;

[[gnu::noinline]] void crashSiteA() {
    throw std::runtime_error("disk on fire");
}
[[gnu::noinline]] void crashSiteB() {
    throw std::runtime_error("disk on fire");
}

class CrashReportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        CrashReportService::Platform platform;
        platform.osVersion = [] { return std::string("6.1.0"); };
        platform.locale = [] { return std::string("en_US"); };
        platform.appVersion = [] { return std::string("1.2.3+4"); };
        platform.sender = [this](OwnedJson body, std::string bearer) -> Task<ApiResponse> {
            sent.push_back(body.get()["exceptionText"].get<std::string>());
            tokens.push_back(bearer);
            co_return ApiResponse(201, Json::object());
        };
        service().install(std::move(platform));
        service().setTokenProvider([this] { return token; });
    }
    void TearDown() override { service().resetForTesting(); }
    static CrashReportService& service() { return CrashReportService::instance(); }

    void throwAndReport(void (*site)()) {
        try {
            site();
        } catch (...) {
            service().handlePlatformError(std::current_exception());
        }
    }

    ManualExecutor executor;
    std::vector<std::string> sent;
    std::vector<std::string> tokens;
    std::optional<std::string> token = std::string("tok");
};

TEST_F(CrashReportsTest, OneReportPerThrowSite) {
    // Twice from one place: the same stack down to the caller's caller.
    for (int i = 0; i < 2; ++i) throwAndReport(crashSiteA);
    ASSERT_EQ(sent.size(), 1u);
    throwAndReport(crashSiteB);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(tokens[0], "tok");
    // The report's lines, with the throw site's stack taken where it was thrown.
    const std::string& text = sent[0];
    EXPECT_EQ(text.rfind("appVersion: 1.2.3+4\nplatform: linux 6.1.0\nlocale: en_US\ncontext: " +
                             std::string(CrashReportService::platformContext) +
                             "\nerror: std::runtime_error: disk on fire\nstack:\n#0 ",
                         0),
              0u)
        << text;
    EXPECT_NE(sent[0], sent[1]);
}

TEST_F(CrashReportsTest, TenDistinctErrorsAtMostAndNoneWhileSignedOut) {
    token.reset();
    service().report("error while signed out", "", "hook");
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(service().reportCount(), 0);
    token = "tok";
    service().report("error while signed out", "", "hook");
    EXPECT_EQ(sent.size(), 1u);
    for (int i = 0; i < 12; ++i) service().report("error " + std::to_string(i), "", "hook");
    EXPECT_EQ(sent.size(), 10u);
    EXPECT_EQ(sent.back().find("error: error 8"), sent.back().find("error: "));
}

TEST_F(CrashReportsTest, ScrubsStaffNamesQuotedNamesTokensAndAddresses) {
    service().setStaffNamesProvider([] { return std::vector<std::vector<std::string>>{{"Maria Lopez"}, {}}; });
    const std::string jwt = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJjLTEifQ.c2lnbmF0dXJl";
    const std::string scrubbed =
        service().scrub("maria lopez left; Lopez, Maria came back; the file \"Lucas van Dijk\" failed; token " + jwt +
                        "; Authorization: Bearer abc.def-123 sent by ada.lovelace@alder-school.test today");
    EXPECT_EQ(scrubbed,
              "MLO left; MLO came back; the file \"***\" failed; token ***; Authorization: Bearer *** sent by *** "
              "today");
    // Addresses and tokens are not mistaken in ordinary text.
    EXPECT_EQ(scrubSecrets("a@b, user@host, v1.2.3, eyJ.x"), "a@b, user@host, v1.2.3, eyJ.x");
}

TEST_F(CrashReportsTest, LongReportsAreCutToTenThousandCharacters) {
    service().report(std::string(12000, 'x'), "", "hook");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), CrashReportService::maxReportLength);
}

TEST_F(CrashReportsTest, FailuresOfStartedTasksAreReported) {
    auto failing = []() -> Task<void> {
        throw std::logic_error("nobody awaited this");
        co_return;
    };
    LogCapture log;
    startTask(failing());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("error: std::logic_error: nobody awaited this"), std::string::npos);
}

TEST(CrashReportsStandIn, NoTokenOrAddressReachesTheBackEnd) {
    const auto folder = std::filesystem::temp_directory_path() / ("mv_crash_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    testing::LocalBackend backend;
    ASSERT_TRUE(backend.start(folder));
    setApiBaseUrlForTesting(backend.baseUrl);
    const std::string token = backend.signedInToken("ada@alder.test");
    ASSERT_FALSE(token.empty());
    ManualExecutor executor;
    auto transport = CertificatePinning::createClient(executor);
    auto& service = CrashReportService::instance();
    CrashReportService::Platform platform;
    platform.transport = transport.get();
    service.install(std::move(platform));
    service.setTokenProvider([token] { return token; });
    LogCapture log;
    service.report("login failed for ada@alder.test with " + token + " (Bearer " + token + ")", "", "hook");
    ASSERT_TRUE(executor.runUntil([&] { return log.containsSubstring("[CrashReport] sent ("); }));
    EXPECT_TRUE(log.contains("[CrashReport] sent (201)"));
    const auto stored = testing::backendRows(folder / "backend.sqlite", "SELECT report FROM crash_reports");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].find(token), std::string::npos);
    EXPECT_EQ(stored[0].find("ada@alder.test"), std::string::npos);
    EXPECT_NE(stored[0].find("error: login failed for *** with *** (Bearer ***)"), std::string::npos) << stored[0];
    service.resetForTesting();
    setApiBaseUrlForTesting("");
    backend.stop();
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace morvalen
