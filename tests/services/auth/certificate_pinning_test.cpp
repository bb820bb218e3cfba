/*
 * Checks which servers the HTTPS client accepts, first by reading the embedded root bundle and
 * then by real handshakes with a local test server. Most requests go through ApiClient, which
 * turns a transport failure into status 0 with an error text, so the tests tell the causes apart
 * by that text. The base URL is a global setting: getThrough points it at the server under test
 * and TearDown resets it.
 */
#include "services/auth/certificate_pinning.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "config/api_config.h"
#include "interfaces/manual_executor.h"
#include "services/auth/api_client.h"
#include "services/auth/curl_http_client.h"
#include "support/await_task.h"
#include "support/test_tls.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using nlohmann::ordered_json;
using testing::awaitTask;

// Returns the subject names in the order of the file. Reading stops at the first block that yields
// no certificate, normally the end of the text, so a damaged block would show up as a shorter
// list.
std::vector<std::string> commonNamesOf(const std::string& pem) {
    std::vector<std::string> names;
    // The BIO reads straight from the string's memory without copying, so `pem` must stay
    // unchanged until BIO_free.
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        // Zeroed so that a certificate without a common name gives an empty string; a name longer
        // than 255 characters would be cut.
        char name[256] = {};
        X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, name, sizeof name);
        names.emplace_back(name);
        // Each certificate read belongs to the caller and has to be freed in every round.
        X509_free(cert);
    }
    BIO_free(bio);
    return names;
}

TEST(CertificatePinningTest, EmbedsExactlyTheFiveRootsInOrder) {
    const std::string& bundle = embeddedRootCertificates();
    // The exact length also catches changes that leave the names alone, such as different line
    // ends or an extra comment.
    EXPECT_EQ(bundle.size(), 5888u);
    EXPECT_EQ(commonNamesOf(bundle),
              (std::vector<std::string>{"Amazon Root CA 1", "Amazon Root CA 2", "Amazon Root CA 3", "Amazon Root CA 4",
                                        "Starfield Services Root Certificate Authority - G2"}));
    // The shared context starts with them (a development build may add the stand-in's CA).
    EXPECT_EQ(CertificatePinning::context().rfind(bundle, 0), 0u);
}

class PinnedTrustTest : public ::testing::Test {
protected:
    void TearDown() override { setApiBaseUrlForTesting(""); }

    ApiResponse getThrough(HttpClient& client, const std::string& origin) {
        setApiBaseUrlForTesting(origin + "/v1");
        // The temporary ApiClient lives until the end of the full expression, so it is still there
        // while awaitTask runs the request.
        return awaitTask(executor, ApiClient(client, "t").get("/auth/profile"));
    }

    static testing::TestHttpReply okReply(const testing::TestHttpRequest&) { return {200, R"({"ok":true})"}; }

    // Declared before `http`, whose initializer needs both this certificate and the executor.
    testing::TestCertificateAuthority localCa{"Local Stand-in CA"};
    ManualExecutor executor;
    // A client as the development build makes it: the embedded roots and a local CA.
    CurlHttpClient http{executor, TlsTrust::only(embeddedRootCertificates() + localCa.certificatePem())};
};

TEST_F(PinnedTrustTest, ServerOfTheTrustedLocalCaAnswers) {
    testing::TestHttpsServer server(localCa.issue({"127.0.0.1"}, {"localhost"}), okReply);
    const ApiResponse response = getThrough(http, server.origin());
    EXPECT_EQ(response.statusCode(), 200);
    EXPECT_EQ(response.body(), (ordered_json{{"ok", true}}));
}

// The server holds a valid certificate for its address, so the unknown issuer is the only reason
// for refusal.
TEST_F(PinnedTrustTest, ChainToAnUnknownCaFailsTheHandshake) {
    testing::TestCertificateAuthority stranger{"Unknown CA"};
    testing::TestHttpsServer server(stranger.issue({"127.0.0.1"}, {"localhost"}), okReply);
    LogCapture log;
    // The program's own pinned client knows neither CA.
    const auto pinned = CertificatePinning::createClient(executor);
    // The cast gives both entries of the list the same pointer type, which the loop needs to
    // deduce it.
    for (HttpClient* client : {static_cast<HttpClient*>(&http), pinned.get()}) {
        const ApiResponse response = getThrough(*client, server.origin());
        EXPECT_EQ(response.statusCode(), 0);
        EXPECT_EQ(response.body(), (ordered_json{{"error", "SSL/TLS handshake failed."}}));
    }
    EXPECT_TRUE(log.containsSubstring("[ApiClient] HandshakeException: "));
    // The server saw no request, so the client stopped at the handshake, before it sent a path or
    // header.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(PinnedTrustTest, LocalCaCertificateForAnotherNameIsRefused) {
    testing::TestHttpsServer server(localCa.issue({}, {"backend.example"}), okReply);
    const ApiResponse response = getThrough(http, server.origin());
    EXPECT_EQ(response.statusCode(), 0);
    EXPECT_EQ(response.body(), (ordered_json{{"error", "SSL/TLS handshake failed."}}));
    EXPECT_TRUE(server.requests().empty());
}

// Nothing listens on the port, so the failure comes before TLS and must not be reported as a
// handshake error.
TEST_F(PinnedTrustTest, ClosedPortIsANetworkError) {
    const ApiResponse response = getThrough(http, "https://127.0.0.1:" + std::to_string(testing::closedLoopbackPort()));
    EXPECT_EQ(response.statusCode(), 0);
    EXPECT_EQ(response.body(), (ordered_json{{"error", "Network error: unable to connect to server."}}));
}

// The port is closed here too, yet the text differs from the network error above: the scheme is
// refused, not the connection.
TEST_F(PinnedTrustTest, PlainHttpIsNeverSpoken) {
    const ApiResponse response = getThrough(http, "http://127.0.0.1:" + std::to_string(testing::closedLoopbackPort()));
    EXPECT_EQ(response.statusCode(), 0);
    EXPECT_EQ(response.body()["error"].get<std::string>().rfind("Unexpected error: ", 0), 0u);
}

TEST_F(PinnedTrustTest, SystemTrustTakesTheLocalCaOnlyWhenAdded) {
    testing::TestHttpsServer server(localCa.issue({"127.0.0.1"}, {}), okReply);
    const ApiResponse refused =
        getThrough(*std::make_unique<CurlHttpClient>(executor, TlsTrust::system()), server.origin());
    EXPECT_EQ(refused.body(), (ordered_json{{"error", "SSL/TLS handshake failed."}}));
    CurlHttpClient withLocal(executor, TlsTrust::systemAnd(localCa.certificatePem()));
    EXPECT_EQ(getThrough(withLocal, server.origin()).statusCode(), 200);
}

TEST_F(PinnedTrustTest, StalledServerEndsAsATimeOut) {
    testing::TestHttpsServer* stalling = nullptr;
    // The handler needs the server that is being constructed with it, so it captures a pointer
    // that is filled in afterwards, before the first request.
    testing::TestHttpsServer server(localCa.issue({"127.0.0.1"}, {}), [&stalling](const testing::TestHttpRequest&) {
        stalling->waitForRelease();
        return testing::TestHttpReply{200, "{}"};
    });
    stalling = &server;
    HttpRequest request;
    request.url = server.origin() + "/v1/auth/profile";
    // The client's own limit is 30 s of silence; one second shows the same path.
    request.idleTimeout = std::chrono::seconds(1);
    const HttpOutcome outcome = CurlHttpClient::perform(request, TlsTrust::only(localCa.certificatePem()));
    // Comes before the assertion, which may leave the test early; otherwise the handler could stay
    // blocked while the server is destroyed.
    server.release();
    ASSERT_FALSE(outcome.received());
    // Silence after a completed connection counts as a protocol failure, not a socket failure, and
    // the message carries the limit that was set.
    EXPECT_EQ(outcome.failure.kind, HttpFailureKind::protocol);
    EXPECT_EQ(outcome.failure.message, "no data received for 1 s");
}

}  // namespace
}  // namespace morvalen
