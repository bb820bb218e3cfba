/*
 * Runs the solver result upload from the JSON payload to the server's answer and checks retries,
 * token checks, the archive sent and the files left behind. Most tests call serve, then
 * makeService, then upload, against a local TLS server whose certificate comes from a test
 * authority. The service runs on a manual executor with a virtual clock, so the pauses between
 * attempts take no real time. One test swaps the HTTP client for a recorder, and the last one
 * talks to a locally started back end and reads the result back as an administrator.
 */
#include "services/solver/solver_upload_service.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <atomic>
#include <filesystem>
#include <mutex>

#include <nlohmann/json.hpp>

#include "config/api_config.h"
#include "interfaces/manual_executor.h"
#include "services/auth/api_client.h"
#include "services/auth/certificate_pinning.h"
#include "services/auth/curl_http_client.h"
#include "support/await_task.h"
#include "support/fake_host_resolver.h"
#include "support/jwt.h"
#include "support/local_backend.h"
#include "support/test_tls.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

// Runs task to its end: real time for the transfers, the virtual clock jumped over the pauses.
template <typename T>
T driveUpload(ManualExecutor& executor, Task<T> task) {
    auto outcome = testing::launchTask(std::move(task));
    // The limit uses the real clock, not the executor's, because the virtual clock is jumped ahead
    // below. A hung transfer then ends the loop after a minute instead of blocking the run.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!outcome->has_value() && std::chrono::steady_clock::now() < deadline) {
        executor.runUntil([&] { return outcome->has_value(); }, 50ms);
        if (!outcome->has_value()) {
            // Advancing by exactly the time left lands on the due moment, so a pause of 1 s is 1 s
            // on the virtual clock. Work already due gives zero and is left to the next runUntil.
            if (const auto due = executor.nextDueIn(); due && *due > Executor::Duration::zero()) {
                executor.advance(*due);
            }
        }
    }
    // Without this check the next line would read an empty optional.
    if (!outcome->has_value()) throw std::runtime_error("the upload did not end");
    return std::move((*outcome)->value());
}

// What a test reads back from an uploaded archive. The defaults stay, with entries at 0, when the
// bytes cannot be opened as a ZIP.
struct ZipEntryFacts {
    zip_int64_t entries = 0;
    std::string name;
    zip_uint16_t method = 0;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    std::string content;
};

ZipEntryFacts zipFacts(const std::string& bytes) {
    ZipEntryFacts facts;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer, which still belongs to bytes. So bytes must
    // outlive the archive.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (archive == nullptr) {
        // A failed open leaves the source with the caller. After a successful open the archive
        // owns it and zip_close releases it, so freeing it there as well would be a double free.
        zip_source_free(source);
        return facts;
    }
    facts.entries = zip_get_num_entries(archive, 0);
    zip_stat_t stat;
    zip_stat_index(archive, 0, 0, &stat);
    facts.name = stat.name;
    facts.method = stat.comp_method;
    zip_file_get_external_attributes(archive, 0, 0, &facts.system, &facts.attributes);
    zip_file_t* file = zip_fopen_index(archive, 0, 0);
    // stat.size is the uncompressed length, so the string is sized first and zip_fread writes
    // straight into it.
    facts.content.resize(stat.size);
    zip_fread(file, facts.content.data(), stat.size);
    zip_fclose(file);
    zip_close(archive);
    zip_error_fini(&error);
    return facts;
}

// Holds the server, its certificates, the fake resolver and a temporary folder per test. The
// services made here keep lambdas that point at the fixture, so they must not outlive it; the
// tests hold them as locals.
class SolverUploadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time out of each
        // other's folders, which matters because leftoverFiles counts everything below this one.
        temporary =
            std::filesystem::temp_directory_path() / ("mv_upload_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(temporary);
        std::filesystem::create_directories(temporary);
        // The resolver starts out answering. As a shared pointer it can still be switched by a
        // test after the service has been made.
        resolver->failing = false;
        resolver->addresses = {"127.0.0.1"};
    }
    void TearDown() override { std::filesystem::remove_all(temporary); }

    void serve(testing::TestHttpsServer::Handler handler) {
        // A second call replaces the server and destroys the one before, so a loop can start each
        // case with an empty request list.
        server = std::make_unique<testing::TestHttpsServer>(certificate, std::move(handler));
    }
    std::unique_ptr<BackendSolverUploadService> makeService() {
        BackendSolverUploadService::Platform platform;
        const std::string pem = authority.certificatePem();
        // Each client trusts just the test authority, so the local certificate is accepted without
        // touching the machine's trust store.
        platform.makeClient = [this, pem] { return std::make_unique<CurlHttpClient>(executor, TlsTrust::only(pem)); };
        platform.resolver = resolver;
        platform.temporaryDirectory = [this] { return temporary; };
        // The address is read when the service asks for it, not when the service is made. serve
        // must therefore have run before the upload, or server is still null.
        platform.uploadUrl = [this] { return server->origin() + "/solver/results"; };
        platform.host = [] { return std::string("backend.example.test"); };
        return std::make_unique<BackendSolverUploadService>(executor, std::move(platform));
    }
    std::string validToken() const {
        // The expiry counts from the executor's wall clock, since that is the clock the upload
        // moves. The 7 s of retry pauses stay far inside the hour.
        return testing::makeJwt(
            {{"sub", "c-1"}, {"exp", testing::epochSeconds(executor.clock().wallNow() + std::chrono::hours(1))}});
    }
    SolverUploadResult upload(BackendSolverUploadService& service, const std::string& token) {
        // The fixed result id becomes part of the file name solver_result_<id>.json, which the
        // connectivity test looks for.
        return driveUpload(executor, service.uploadSolverResult("1736150400000_ab12cd34", payload, token, "Alder"));
    }
    // Files left anywhere under the temporary folder.
    std::size_t leftoverFiles() const {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(temporary)) {
            // Folders do not count, so the service may leave its private folder in place as long
            // as it is empty of files.
            count += entry.is_regular_file() ? 1 : 0;
        }
        return count;
    }

    ManualExecutor executor;
    testing::TestCertificateAuthority authority{"Upload Test CA"};
    // Made from the authority declared just above. Members are initialised in the order of
    // declaration, so the two must not be swapped.
    testing::TestCertificate certificate = authority.issue({"127.0.0.1"}, {});
    std::unique_ptr<testing::TestHttpsServer> server;
    std::shared_ptr<testing::FakeHostResolver> resolver = std::make_shared<testing::FakeHostResolver>();
    std::filesystem::path temporary;
    Json payload = Json{{"schoolId", "TCH"}, {"stats", {{"sessionsPlaced", 3}, {"totalSessions", 4}}}};
};

TEST_F(SolverUploadTest, RetriesAfterOneTwoAndFourSecondsUntilTheServerTakesIt) {
    std::mutex mutex;
    std::vector<Executor::Duration> times;
    std::atomic<int> calls{0};
    serve([&](const testing::TestHttpRequest&) {
        {
            std::lock_guard lock(mutex);
            // The time is taken on the virtual clock, which is why the gaps below can be compared
            // for equality and need no tolerance. The lock is there because the handler may run on
            // a thread of the server.
            times.push_back(executor.clock().monotonicNow());
        }
        // Requests 1 to 3 get the 500 and request 4 the 201: one first attempt and three retries,
        // 1 + 2 + 4 = 7 virtual seconds in all.
        return ++calls <= 3 ? testing::TestHttpReply{500, R"({"error":"busy"})"}
                            : testing::TestHttpReply{201, R"({"id":"r-17"})"};
    });
    auto service = makeService();
    LogCapture log;
    const std::string token = validToken();
    const SolverUploadResult result = upload(*service, token);
    EXPECT_TRUE(result.succeeded) << result.toString();
    EXPECT_EQ(result.id, "r-17");
    ASSERT_EQ(times.size(), 4u);
    EXPECT_EQ(times[1] - times[0], Executor::Duration(1s));
    EXPECT_EQ(times[2] - times[1], Executor::Duration(2s));
    EXPECT_EQ(times[3] - times[2], Executor::Duration(4s));
    EXPECT_TRUE(log.contains("[SOLVER-UPLOAD] Retry 1/3 after 1s"));
    EXPECT_TRUE(log.contains("[SOLVER-UPLOAD] Retry 2/3 after 2s"));
    EXPECT_TRUE(log.contains("[SOLVER-UPLOAD] Retry 3/3 after 4s"));
    EXPECT_TRUE(log.contains("[SOLVER-UPLOAD] HTTP 500: {\"error\":\"busy\"}"));
    EXPECT_EQ(leftoverFiles(), 0u);

    // What arrived: one deflated entry of the payload, mode 0644, with the token as bearer.
    const auto request = server->requests().back();
    EXPECT_EQ(request.header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(request.header("Authorization"), "Bearer " + token);
    const ZipEntryFacts facts = zipFacts(request.body);
    EXPECT_EQ(facts.entries, 1);
    EXPECT_EQ(facts.name, "solver_result.json");
    EXPECT_EQ(facts.method, ZIP_CM_DEFLATE);
    EXPECT_EQ(facts.system, ZIP_OPSYS_UNIX);
    // The upper 16 bits of the attributes hold the Unix mode. The mask drops the file type bits,
    // so a regular file's 0100644 gives 0644.
    EXPECT_EQ((facts.attributes >> 16) & 07777, 0644u);
    // ordered_json compares objects in key order, so the order of the keys has to survive the
    // upload too.
    EXPECT_EQ(Json::parse(facts.content), payload);
}

TEST_F(SolverUploadTest, AnswersWithoutRetryOrWithoutId) {
    // text is the expected id when the upload succeeds and the expected error when it fails; the
    // check below picks the field to compare in the same way.
    struct Case {
        int status;
        std::string body;
        bool succeeded;
        std::string text;
    };
    // The two refusals end the upload at once, unlike a 500. The three successes show that an
    // empty body, plain text or a numeric id still counts as stored, with an empty id in the
    // result.
    const Case cases[] = {{401, R"({"error":"no"})", false, "Auth error (401)"},
                          {403, "", false, "Auth error (403)"},
                          {200, "", true, ""},
                          {202, "stored, thanks", true, ""},
                          {201, R"({"id":17})", true, ""}};
    for (const auto& c : cases) {
        std::atomic<int> calls{0};
        serve([&](const testing::TestHttpRequest&) {
            ++calls;
            return testing::TestHttpReply{c.status, c.body};
        });
        auto service = makeService();
        const SolverUploadResult result = upload(*service, validToken());
        EXPECT_EQ(result.succeeded, c.succeeded) << c.status;
        EXPECT_EQ(c.succeeded ? result.id : result.error, c.text) << c.status;
        EXPECT_EQ(calls.load(), 1) << c.status;
        EXPECT_EQ(leftoverFiles(), 0u) << c.status;
    }
}

TEST_F(SolverUploadTest, TokensThatMayNotBeUsedStopBeforeSending) {
    serve([](const testing::TestHttpRequest&) { return testing::TestHttpReply{201, "{}"}; });
    auto service = makeService();
    const auto now = executor.clock().wallNow();
    const std::string expired = testing::makeJwt({{"exp", testing::epochSeconds(now - std::chrono::minutes(1))}});
    const std::string noExpiry = testing::makeJwt({{"sub", "c-1"}});
    // The middle part has 17 characters, 4 * 4 + 1. One left-over base64 character carries 6 bits,
    // less than a byte, so the part cannot be decoded.
    const std::string badLength = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ4In0xx.c2ln";  // payload of 4n + 1
    LogCapture log;
    const SolverUploadResult late = upload(*service, expired);
    // rfind with position 0 matches at the very start or not at all, which makes it a prefix test.
    // The rest of the message is a time and is left open.
    EXPECT_EQ(late.error.rfind("JWT expired at ", 0), 0u) << late.error;
    // Both files were written before the token was turned down, so the count of 0 at the end shows
    // that a refusal cleans up as well.
    EXPECT_TRUE(log.containsSubstring("[SOLVER-UPLOAD] JSON written: "));
    EXPECT_TRUE(log.containsSubstring("[SOLVER-UPLOAD] ZIP created: "));
    EXPECT_EQ(upload(*service, noExpiry).error, "JWT has no exp claim");
    EXPECT_EQ(upload(*service, "only.two").error, "JWT absent or malformed");
    EXPECT_EQ(upload(*service, badLength).error.rfind("JWT validation error: ", 0), 0u);
    EXPECT_TRUE(server->requests().empty());
    EXPECT_EQ(leftoverFiles(), 0u);
}

TEST_F(SolverUploadTest, NoConnectivityWritesNothingAndFilesArePrivate) {
    serve([](const testing::TestHttpRequest&) { return testing::TestHttpReply{201, "{}"}; });
    auto service = makeService();
    resolver->failing = true;
    EXPECT_EQ(upload(*service, validToken()).error, "No connectivity");
    resolver->failing = false;
    // A lookup that succeeds with an empty address is treated like one that fails.
    resolver->addresses = {""};
    EXPECT_EQ(upload(*service, validToken()).error, "No connectivity");
    EXPECT_FALSE(std::filesystem::exists(temporary / "solver_result_1736150400000_ab12cd34.json"));
    // The files go to a folder of the user's own, never straight into the shared one.
    const auto folder = service->privateDirectory();
    EXPECT_EQ(folder.parent_path(), temporary);
    struct stat facts {};
    ASSERT_EQ(::stat(folder.c_str(), &facts), 0);
    // The mask keeps just the permission bits; 0700 lets the owner in and nobody else.
    EXPECT_EQ(facts.st_mode & 0777, 0700u);
}

// Hands each request to a fake and notes what it was asked to do.
class UploadRecordingClient : public HttpClient {
public:
    // The list belongs to the test and is held by reference, so the record survives however many
    // clients the service makes and drops.
    explicit UploadRecordingClient(std::vector<HttpRequest>& seen) : _seen(seen) {}
    Task<HttpOutcome> send(HttpRequest request) override {
        _seen.push_back(request);
        // The failure comes back at once with the wording of a stall, so no test waits 30 s.
        co_return HttpOutcome::failed(HttpFailureKind::protocol, "no data received for 30 s");
    }

private:
    std::vector<HttpRequest>& _seen;
};

TEST_F(SolverUploadTest, AStalledServerCostsAnAttemptNotTheWholeProgram) {
    std::vector<HttpRequest> seen;
    BackendSolverUploadService::Platform platform;
    platform.makeClient = [&seen] { return std::make_unique<UploadRecordingClient>(seen); };
    platform.resolver = resolver;
    platform.temporaryDirectory = [this] { return temporary; };
    platform.uploadUrl = [] { return std::string("https://backend.example.test/v1/solver/results"); };
    platform.host = [] { return std::string("backend.example.test"); };
    BackendSolverUploadService service(executor, std::move(platform));
    LogCapture log;
    const SolverUploadResult result = upload(service, validToken());
    EXPECT_EQ(result.error, "Upload failed after 4 attempts");
    // One attempt and three retries. The log counts attempts from 0, so the last of the four is
    // attempt 3.
    ASSERT_EQ(seen.size(), 4u);
    for (const auto& request : seen) {
        EXPECT_EQ(request.connectTimeout, std::chrono::milliseconds(15000));
        // The core's no-progress limit: a server that accepts and then stalls ends the attempt.
        EXPECT_EQ(request.idleTimeout, std::chrono::milliseconds(ApiClient::idleTimeout));
    }
    EXPECT_TRUE(log.contains("[SOLVER-UPLOAD] HttpException on attempt 0: no data received for 30 s"));
    EXPECT_TRUE(log.contains("[SOLVER-UPLOAD] HttpException on attempt 3: no data received for 30 s"));
    EXPECT_EQ(leftoverFiles(), 0u);
}

TEST(SolverUploadStandIn, TheResultShowsInTheAdministratorsListAndLoadsBack) {
    const auto folder = std::filesystem::temp_directory_path() / ("mv_upload_standin_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    testing::LocalBackend backend;
    ASSERT_TRUE(backend.start(folder, {"--admin", "head@alder.test"}));
    // This override is global and must be in place before the service and the clients below work
    // out their addresses. It is cleared again at the end so later tests do not aim at a stopped
    // back end.
    setApiBaseUrlForTesting(backend.baseUrl);
    const std::string teacher = backend.signedInToken("teacher@alder.test");
    const std::string admin = backend.signedInToken("head@alder.test");
    ASSERT_FALSE(teacher.empty());
    ManualExecutor executor;
    BackendSolverUploadService::Platform platform;
    // Just the folder is set; the other platform entries keep their defaults, so this test goes
    // through the service's own client and address.
    platform.temporaryDirectory = [folder] { return folder; };
    BackendSolverUploadService service(executor, std::move(platform));
    const Json payload{{"schoolId", "TCH"}, {"schoolObjectId", 4}, {"stats", {{"sessionsPlaced", 1}}}};
    const SolverUploadResult result =
        testing::awaitTask(executor, service.uploadSolverResult("1_abcdef01", payload, teacher, "Alder"));
    ASSERT_TRUE(result.succeeded) << result.toString();
    ASSERT_FALSE(result.id.empty());

    auto transport = CertificatePinning::createClient(executor);
    ApiClient client(*transport, admin);
    // The wide range finds the new entry whatever date the back end gives it.
    const ApiResponse listed =
        testing::awaitTask(executor, client.get("/admin/solver/results/list?from=2000-01-01&to=2100-01-01"));
    ASSERT_EQ(listed.statusCode(), 200);
    EXPECT_NE(listed.body().dump().find(result.id), std::string::npos);
    ApiClient loader(*transport, admin);
    const ApiResponse loaded = testing::awaitTask(executor, loader.get("/admin/solver/results/" + result.id));
    ASSERT_EQ(loaded.statusCode(), 200);
    EXPECT_EQ(loaded.body()["resultJson"], payload);
    setApiBaseUrlForTesting("");
    backend.stop();
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace morvalen
