/*
 * Runs the desktop Google sign-in from end to end, with a fake browser on its own thread and a
 * fake client for the token exchange. DesktopGoogleAuth hands the launcher a URL; the fake takes
 * the redirect port and state from it and sends real HTTP requests to the local listener, after
 * which the code is exchanged through the fake client. The browser thread fills `statuses` and
 * `bodies`, so a test must join it before reading them. Timeouts are measured on the manual
 * executor's clock.
 */
#include "services/auth/desktop_google_auth.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <regex>
#include <set>
#include <thread>

#include "interfaces/manual_executor.h"
#include "support/fake_http_client.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;

// Plays the browser: after the launch it sends the given requests to the redirect address, with
// "{state}" replaced by the state of the URL it was given.
class BrowserFake : public UrlLauncher {
public:
    // `urls` collects every launch. `paths` is the script, set before a sign-in; `statuses` and
    // `bodies` receive one entry for each path, in the same order.
    std::vector<std::string> urls;
    std::vector<std::string> paths;
    std::vector<int> statuses;
    std::vector<std::string> bodies;
    // When false, launch still records the URL but reports failure and sends nothing.
    bool launches = true;
    std::thread browsing;

    ~BrowserFake() override {
        // Destroying a std::thread that is still joinable would terminate the program.
        if (browsing.joinable()) browsing.join();
    }
    bool launch(const std::string& url) override {
        urls.push_back(url);
        if (!launches) return false;
        const std::string state = query(url, "state");
        const int port = std::stoi(std::regex_replace(query(url, "redirect_uri"), std::regex(".*:"), ""));
        std::vector<std::string> requests;
        for (auto path : paths) {
            requests.push_back(std::regex_replace(path, std::regex("\\{state\\}"), state));
        }
        // Assigning to a thread that is still joinable would also terminate, so an earlier run is
        // waited for first.
        if (browsing.joinable()) browsing.join();
        // The requests run on another thread so that launch can return, as a real launcher does,
        // while the sign-in goes on to serve them. The port and the list are copied because they
        // are locals of this call.
        browsing = std::thread([this, port, requests] {
            httplib::Client client("127.0.0.1", port);
            for (const auto& path : requests) {
                const auto reply = client.Get(path);
                // A request without a reply is recorded as -1 with an empty body, which keeps both
                // lists in step with the paths.
                statuses.push_back(reply ? reply->status : -1);
                bodies.push_back(reply ? reply->body : "");
            }
        });
        return true;
    }
    static std::string query(const std::string& url, const std::string& key) {
        std::smatch match;
        // Matches the key only after "?" or "&", so "state" is not found inside a longer name. An
        // absent key gives an empty string.
        if (!std::regex_search(url, match, std::regex("[?&]" + key + "=([^&]*)"))) return "";
        // The value is percent-decoded, with "+" read as a space.
        return httplib::detail::decode_url(match[1], true);
    }
};

class DesktopGoogleAuthTest : public ::testing::Test {
protected:
    GoogleDesktopClient client() const {
        GoogleDesktopClient c;
        c.clientId = "desktop-client.test";
        // The space is deliberate: it shows up as "+" in the form body checked below.
        c.clientSecret = "s3cret value";
        c.authorizationEndpoint = "https://accounts.test/o/oauth2/v2/auth";
        c.tokenEndpoint = "https://tokens.test/token";
        return c;
    }
    // Runs one sign-in to its end; the ID token, or the error's text in `error`.
    std::optional<std::string> signIn(GoogleDesktopClient c) {
        DesktopGoogleAuth auth(executor, https, browser, std::move(c));
        std::optional<TaskOutcome<std::optional<std::string>>> outcome;
        startTask(auth.obtainIdToken(),
                  [&outcome](TaskOutcome<std::optional<std::string>> done) { outcome.emplace(std::move(done)); });
        // The limit turns a sign-in that hangs into an ordinary test failure.
        executor.runUntil([&] { return outcome.has_value(); }, 20s);
        if (!outcome) {
            error = "did not finish";
            return std::nullopt;
        }
        if (!outcome->ok()) {
            error = outcome->errorMessage();
            return std::nullopt;
        }
        return outcome->value();
    }

    ManualExecutor executor;
    testing::FakeHttpClient https;
    BrowserFake browser;
    std::string error;
};

TEST_F(DesktopGoogleAuthTest, APlaceholderSettingFailsAtOnceWithoutListenerOrBrowser) {
    // One placeholder is enough, so each pair spoils a different half of the setting.
    for (const auto& [id, secret] : std::vector<std::pair<std::string, std::string>>{
             {"FILL_IN_GOOGLE_DESKTOP_CLIENT_ID", "real"}, {"real", "FILL_IN_SECRET"}}) {
        auto c = client();
        c.clientId = id;
        c.clientSecret = secret;
        EXPECT_FALSE(c.isConfigured());
        EXPECT_EQ(signIn(c), std::nullopt);
        EXPECT_EQ(error.rfind("Google desktop client is not configured.", 0), 0u) << error;
        EXPECT_NE(error.find("GOOGLE_DESKTOP_CLIENT_ID"), std::string::npos);
        EXPECT_NE(error.find("GOOGLE_DESKTOP_CLIENT_SECRET"), std::string::npos);
    }
    // No URL was launched in either round, so the check comes before the browser is involved.
    EXPECT_TRUE(browser.urls.empty());
    EXPECT_FALSE(GoogleDesktopClient::configured().isConfigured());
}

TEST_F(DesktopGoogleAuthTest, VerifierStateAndChallengeHaveTheirLengthsAndTheStandardsExample) {
    const std::regex urlSafe("^[A-Za-z0-9_-]+$");
    const auto verifier = DesktopGoogleAuth::randomUrlSafe(64);
    const auto state = DesktopGoogleAuth::randomUrlSafe(32);
    // Unpadded base64url carries 6 bits per character: 64 bytes are 512 bits, which need 86
    // characters, and 32 bytes are 256 bits, which need 43.
    EXPECT_EQ(verifier.size(), 86u);
    EXPECT_EQ(state.size(), 43u);
    EXPECT_TRUE(std::regex_match(verifier, urlSafe));
    EXPECT_TRUE(std::regex_match(state, urlSafe));
    EXPECT_NE(DesktopGoogleAuth::randomUrlSafe(32), state);
    // RFC 7636, appendix B.
    EXPECT_EQ(DesktopGoogleAuth::s256Challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    // A space becomes "+", and "é" is encoded as its two UTF-8 bytes, C3 and A9.
    EXPECT_EQ(DesktopGoogleAuth::formEncode("a b&c=d/é"), "a+b%26c%3Dd%2F%C3%A9");
}

TEST_F(DesktopGoogleAuthTest, TheRedirectIsTakenAfterOtherRequestsAndTheCodeIsExchangedInTheKeysOrder) {
    // Browsers ask for an icon unprompted. That request must get a 404 and leave the listener
    // waiting for the real redirect.
    browser.paths = {"/favicon.ico", "/?code=4%2Fabc&state={state}&scope=email"};
    https.answer(200, R"({"id_token":"id.token.value","access_token":"x"})");
    EXPECT_EQ(signIn(client()), std::optional<std::string>("id.token.value")) << error;
    // The sign-in can finish before the browser thread has stored its last reply, so the lists are
    // read only after the join.
    browser.browsing.join();
    EXPECT_EQ(browser.statuses, (std::vector<int>{404, 200}));
    EXPECT_NE(browser.bodies[1].find("You are signed in"), std::string::npos);

    const std::string& url = browser.urls.at(0);
    const std::string redirect = BrowserFake::query(url, "redirect_uri");
    EXPECT_TRUE(std::regex_match(redirect, std::regex(R"(http://127\.0\.0\.1:\d+)"))) << redirect;
    // Full match with a fixed parameter order; the two 43-character fields are the challenge (a
    // 32-byte SHA-256 hash) and the state.
    EXPECT_TRUE(std::regex_match(
        url, std::regex(R"(https://accounts\.test/o/oauth2/v2/auth\?client_id=desktop-client\.test&redirect_uri=[^&]+)"
                        R"(&response_type=code&scope=openid\+email\+profile&code_challenge=[A-Za-z0-9_-]{43})"
                        R"(&code_challenge_method=S256&state=[A-Za-z0-9_-]{43}&prompt=select_account)")))
        << url;

    ASSERT_EQ(https.requests.size(), 1u);
    const HttpRequest& exchange = https.requests[0];
    EXPECT_EQ(exchange.method, "POST");
    EXPECT_EQ(exchange.url, "https://tokens.test/token");
    std::vector<std::string> keys;
    std::string verifier;
    std::string body = *exchange.body;
    const std::regex pair("([^&=]+)=([^&]*)");
    // Collects the keys in the order sent and keeps the verifier, which is random and so can be
    // checked only through its hash.
    for (auto it = std::sregex_iterator(body.begin(), body.end(), pair); it != std::sregex_iterator(); ++it) {
        keys.push_back((*it)[1]);
        if ((*it)[1] == "code_verifier") verifier = (*it)[2];
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"client_id", "client_secret", "code", "code_verifier", "grant_type",
                                              "redirect_uri"}));
    // The code arrived as "4%2Fabc" and leaves in the same form: it was decoded once and encoded
    // once. A missed decoding would give "4%252Fabc".
    EXPECT_NE(body.find("client_secret=s3cret+value&code=4%2Fabc&"), std::string::npos) << body;
    // Ties the two halves together: the verifier sent in the exchange must hash to the challenge
    // in the browser's URL.
    EXPECT_EQ(DesktopGoogleAuth::s256Challenge(verifier), BrowserFake::query(url, "code_challenge"));
    EXPECT_EQ(url.find("s3cret"), std::string::npos);
}

TEST_F(DesktopGoogleAuthTest, RedirectOutcomesBecomeTheirResults) {
    struct Case {
        std::string path;
        int tokenStatus;
        std::optional<std::string> token;
        std::string error;
        std::string page;
    };
    // The third case shows the order of the checks: an "error" parameter ends the sign-in as
    // cancelled even though the state is foreign. The page depends on whether a code is present,
    // not on the result. In the last two cases the state is right and the exchange answers
    // something other than 200; even 201 counts as a failure.
    const std::vector<Case> cases{
        {"/?code=c&state=foreign", 200, std::nullopt, "OAuth state mismatch \u2014 sign-in aborted for safety.",
         "You are signed in"},
        {"/?code=c", 200, std::nullopt, "OAuth state mismatch \u2014 sign-in aborted for safety.", "You are signed in"},
        {"/cb?code=c&error=access_denied&state=foreign", 200, std::nullopt, "", "You are signed in"},
        {"/?error=access_denied", 200, std::nullopt, "", "Sign-in cancelled"},
        {"/?code=c&state={state}", 201, std::nullopt, "Token exchange failed (HTTP 201).", "You are signed in"},
        {"/?code=c&state={state}", 400, std::nullopt, "Token exchange failed (HTTP 400).", "You are signed in"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A cancelled sign-in leaves `error` untouched, so the text of the case before would
        // otherwise remain.
        error.clear();
        browser.paths = {c.path};
        browser.statuses.clear();
        browser.bodies.clear();
        https.answer(c.tokenStatus, R"({"access_token":"no id token here"})");
        EXPECT_EQ(signIn(client()), c.token);
        EXPECT_EQ(error, c.error);
        // Needed before `bodies` is read here and before the next round clears it.
        browser.browsing.join();
        ASSERT_EQ(browser.bodies.size(), 1u);
        EXPECT_NE(browser.bodies[0].find(c.page), std::string::npos);
    }
    // Every call had a listener of its own.
    std::set<std::string> redirects;
    for (const auto& url : browser.urls) redirects.insert(BrowserFake::query(url, "redirect_uri"));
    EXPECT_EQ(redirects.size(), cases.size());
}

TEST_F(DesktopGoogleAuthTest, NoRequestForThreeHundredSecondsTimesOutAndABrowserThatWillNotOpenFails) {
    // Built directly instead of through signIn, which would run the task to its end in one call;
    // here the clock must stop just short of the limit.
    DesktopGoogleAuth auth(executor, https, browser, client());
    std::optional<TaskOutcome<std::optional<std::string>>> outcome;
    // The launch succeeds but the browser sends nothing, so only the timer can end the wait.
    browser.paths = {};
    startTask(auth.obtainIdToken(),
              [&outcome](TaskOutcome<std::optional<std::string>> done) { outcome.emplace(std::move(done)); });
    // Brings the task to its wait before the clock moves, so that the 300 s are counted from here.
    executor.runUntilIdle();
    executor.advance(300s - 1ms);
    EXPECT_FALSE(outcome.has_value());
    executor.advance(1ms);
    executor.runUntilIdle();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->errorMessage(), "Sign-in timed out.");

    // The second half needs no waiting: a failed launch ends the sign-in with its own message.
    browser.launches = false;
    EXPECT_EQ(signIn(client()), std::nullopt);
    EXPECT_EQ(error, "Could not open the system browser for sign-in.");
}

}  // namespace
}  // namespace morvalen
