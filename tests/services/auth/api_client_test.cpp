/*
 * Runs ApiClient over real HTTPS against a local test server and checks both the response it hands
 * back and the request that reached the server; a second group swaps the transport for a fake to
 * look at timeouts and failure reporting. In the wire tests serve() starts a server and points the
 * base URL at it, call() drives the task to its end, and server->requests() then shows what was
 * sent. The base URL, token hook, client version and app strings are static state shared by the
 * tests, so each test has to leave them reset.
 */
#include "services/auth/api_client.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "config/api_config.h"
#include "interfaces/manual_executor.h"
#include "services/auth/certificate_pinning.h"
#include "services/auth/client_info.h"
#include "services/auth/curl_http_client.h"
#include "services/localization/app_strings.h"
#include "services/localization/localization_service.h"
#include "support/await_task.h"
#include "support/fake_http_client.h"
#include "support/memory_key_value_store.h"
#include "support/test_tls.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using nlohmann::ordered_json;
using testing::awaitTask;

// A real exchange: the libcurl client against an HTTPS server whose CA the client trusts.
class ApiClientWireTest : public ::testing::Test {
protected:
    void TearDown() override {
        setApiBaseUrlForTesting("");
        // The hooks set in these tests capture local variables by reference, so one left installed
        // would write to a dead variable on a later rejected call.
        ApiClient::setOnTokenRejected({});
        ClientInfo::setVersionForTesting("");
        updateAppStrings(Locale("en"));
    }

    // Gives the same answer to every request, whatever its method or path. A second call replaces
    // the server and its recorded requests, so read those first. The base URL is set last because
    // the origin comes from the new server.
    void serve(int status, std::string body) {
        server = std::make_unique<testing::TestHttpsServer>(ca.issue({"127.0.0.1"}, {"localhost"}),
                                                            [status, body](const testing::TestHttpRequest&) {
                                                                return testing::TestHttpReply{status, body};
                                                            });
        setApiBaseUrlForTesting(server->origin() + "/v1");
    }

    ApiResponse call(Task<ApiResponse> task) { return awaitTask(executor, std::move(task)); }

    // Members are initialised in declaration order, and http is built from both executor and the
    // certificate of ca, so it has to stay below them.
    testing::TestCertificateAuthority ca{"Wire Test CA"};
    ManualExecutor executor;
    // The server's certificate is issued by ca, so without the appended PEM the handshake would
    // fail.
    CurlHttpClient http{executor, TlsTrust::only(embeddedRootCertificates() + ca.certificatePem())};
    std::unique_ptr<testing::TestHttpsServer> server;
};

TEST_F(ApiClientWireTest, BodiesThatAreNoObjectArriveAsRawText) {
    // "[1]" is valid JSON yet still arrives as {"raw":"[1]"}, and the empty body as {"raw":""}, so
    // callers can rely on getting an object.
    for (const std::string body : {"[1]", "ok", ""}) {
        serve(200, body);
        const ApiResponse response = call(ApiClient(http).get("/auth/profile"));
        EXPECT_EQ(response.statusCode(), 200) << body;
        EXPECT_EQ(response.body(), (ordered_json{{"raw", body}})) << body;
    }
}

TEST_F(ApiClientWireTest, SendsItsHeadersAndTheJsonBody) {
    serve(201, R"({"ok":true})");
    ClientInfo::setVersionForTesting("");
    const ApiResponse first = call(ApiClient(http, "tok-1").post("/auth/token/renew", ordered_json::object()));
    EXPECT_EQ(first.statusCode(), 201);
    EXPECT_EQ(first.body(), (ordered_json{{"ok", true}}));

    // Nothing waits for init() here, yet the PUT that follows must already carry the version
    // header.
    startTask(ClientInfo::init());
    call(ApiClient(http).put("/auth/profile", ordered_json{{"name", "Ada"}}));

    // One serve() covers both calls, so the list holds them in sending order: the POST first, then
    // the PUT. The size is asserted because the indexing below would otherwise run past the end.
    const auto seen = server->requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].path, "/v1/auth/token/renew");
    EXPECT_EQ(seen[0].body, "{}");
    EXPECT_EQ(seen[0].header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(seen[0].header("Authorization"), "Bearer tok-1");
    EXPECT_EQ(seen[0].header("X-Client-Platform"), "linux");
    EXPECT_EQ(seen[0].header("Accept-Language"), "en");
    // Before the version is known the header is left out.
    EXPECT_FALSE(seen[0].hasHeader("X-Client-Version"));

    EXPECT_EQ(seen[1].method, "PUT");
    EXPECT_EQ(seen[1].body, R"({"name":"Ada"})");
    EXPECT_FALSE(seen[1].hasHeader("Authorization"));
    // Looking for the '+' alone keeps the test independent of the actual version number.
    EXPECT_NE(seen[1].header("X-Client-Version").find('+'), std::string::npos);
}

TEST_F(ApiClientWireTest, EmptyTokenSendsNoAuthorizationAndNeverCallsTheHook) {
    // This is the same answer that triggers the hook for a tokened call in the next test, so the
    // empty token is what makes the difference.
    serve(401, R"({"message":"Unauthorized"})");
    int hookCalls = 0;
    ApiClient::setOnTokenRejected([&hookCalls](const std::string&) { ++hookCalls; });
    const ApiResponse response = call(ApiClient(http, "").get("/auth/profile"));
    EXPECT_EQ(response.statusCode(), 401);
    EXPECT_FALSE(server->requests().at(0).hasHeader("Authorization"));
    EXPECT_EQ(hookCalls, 0);
}

TEST_F(ApiClientWireTest, GatewayRejectionOfATokenedCallCallsTheHookOnce) {
    // Collecting the tokens checks how often the hook ran as well as which token it was given.
    std::vector<std::string> rejected;
    ApiClient::setOnTokenRejected([&rejected](const std::string& token) { rejected.push_back(token); });

    serve(401, R"({"message":"Unauthorized"})");
    const ApiResponse refused = call(ApiClient(http, "old-token").get("/auth/profile"));
    EXPECT_EQ(refused.statusCode(), 401);
    EXPECT_EQ(refused.body(), (ordered_json{{"message", "Unauthorized"}}));
    EXPECT_EQ(rejected, std::vector<std::string>{"old-token"});

    // The back end's own 401 (wrong password) is the caller's business.
    serve(401, R"({"error":"Invalid credentials"})");
    call(ApiClient(http, "old-token").get("/auth/profile"));
    // Status and token match the first call and only the body differs: "error" in place of
    // "message". The list therefore keeps its single entry.
    EXPECT_EQ(rejected.size(), 1u);
}

TEST_F(ApiClientWireTest, UnsupportedMethodSendsNothing) {
    serve(200, "{}");
    // The server would have answered 200, so status 0 together with an empty request list shows
    // the refusal is made locally.
    const ApiResponse response = call(ApiClient(http, "t").request("PATCH", "/auth/profile"));
    EXPECT_EQ(response.statusCode(), 0);
    EXPECT_EQ(response.body(), (ordered_json{{"error", "Unsupported HTTP method: PATCH"}}));
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(ApiClientWireTest, AcceptLanguageFollowsTheLanguageRightAfterSetLocale) {
    serve(200, "{}");
    testing::MemoryKeyValueStore preferences;
    // The device locale is English and initialize() is awaited first, so a "ca" header can come
    // only from the later setLocale().
    LocalizationService localization(preferences, [] { return std::optional<Locale>(Locale("en")); });
    awaitTask(executor, localization.initialize());
    // The profile screen does not wait for the switch; the next request already speaks Catalan.
    startTask(localization.setLocale(Locale("ca")));
    call(ApiClient(http).get("/auth/profile"));
    EXPECT_EQ(server->requests().at(0).header("Accept-Language"), "ca");
}

TEST_F(ApiClientWireTest, MalformedUtf8IsAnUnexpectedError) {
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is not a continuation byte, so the body
    // cannot be decoded. The result has status 0 although the server said 200.
    serve(200, std::string("{\"name\":\"\xC3\x28\"}"));
    LogCapture log;
    const ApiResponse response = call(ApiClient(http).get("/auth/profile"));
    EXPECT_EQ(response.statusCode(), 0);
    // rfind with position 0 is a starts-with test; the detail after the prefix is left open.
    EXPECT_EQ(response.body()["error"].get<std::string>().rfind("Unexpected error: ", 0), 0u);
    EXPECT_TRUE(log.containsSubstring("[ApiClient] Unexpected error: "));
}

// What the client asks of its transport, seen through a fake.
TEST(ApiClientTransportTest, BoundsEveryCallByConnectAndSilenceTimeouts) {
    ManualExecutor executor;
    testing::FakeHttpClient http;
    setApiBaseUrlForTesting("https://backend.invalid/v1");
    awaitTask(executor, ApiClient(http).post("/auth/login", ordered_json{{"email", "a@b.c"}}));
    // Reset before the assertion, because a failed ASSERT returns at once and this plain TEST has
    // no TearDown to do it.
    setApiBaseUrlForTesting("");
    ASSERT_EQ(http.requests.size(), 1u);
    EXPECT_EQ(http.requests[0].url, "https://backend.invalid/v1/auth/login");
    EXPECT_EQ(http.requests[0].connectTimeout, std::chrono::seconds(10));
    // A server that accepts and then stalls ends the call after 30 s of silence.
    EXPECT_EQ(http.requests[0].idleTimeout, std::chrono::seconds(30));
}

TEST(ApiClientTransportTest, TransportFailuresBecomeStatusZeroWithTheirText) {
    struct Case {
        HttpFailureKind kind;
        std::string log;
        std::string error;
    };
    // Socket and handshake failures give the caller a fixed text and leave the detail "refused" to
    // the log, while protocol and other failures pass it on in the error as well.
    const std::vector<Case> cases{
        {HttpFailureKind::socket, "[ApiClient] SocketException: refused",
         "Network error: unable to connect to server."},
        {HttpFailureKind::protocol, "[ApiClient] HttpException: refused", "HTTP error: refused"},
        {HttpFailureKind::handshake, "[ApiClient] HandshakeException: refused", "SSL/TLS handshake failed."},
        {HttpFailureKind::other, "[ApiClient] Unexpected error: refused", "Unexpected error: refused"},
    };
    ManualExecutor executor;
    for (const auto& c : cases) {
        // A new fake and a new log capture for each case keep an earlier case's entries from
        // satisfying a later check.
        testing::FakeHttpClient http;
        http.fail(c.kind, "refused");
        LogCapture log;
        const ApiResponse response = awaitTask(executor, ApiClient(http, "t").get("/auth/profile"));
        EXPECT_EQ(response.statusCode(), 0);
        EXPECT_EQ(response.body(), (ordered_json{{"error", c.error}}));
        EXPECT_TRUE(log.contains(c.log)) << c.log;
    }
}

}  // namespace
}  // namespace morvalen
