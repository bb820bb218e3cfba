/*
 * Runs AccountStartupServices on a hand-advanced executor, with in-memory storage and fake HTTP
 * and DNS clients in place of the platform. The fixture hands these fakes over through
 * AccountPlatform but keeps pointers or references to them, so a test can seed tokens or script an
 * answer, run the start-up steps, and then compare the services' state with what reached the
 * fakes. The language and the account services come up first; authentication and the session
 * manager are started by the tests that need them. Process-wide settings changed on the way are
 * put back in TearDown.
 */
#include "app/account_startup_services.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "config/api_config.h"
#include "interfaces/manual_executor.h"
#include "services/auth/api_client.h"
#include "services/auth/auth_state.h"
#include "services/auth/profile_language_sync.h"
#include "services/auth/session_manager.h"
#include "services/localization/app_strings.h"
#include "services/localization/localization_service.h"
#include "support/await_task.h"
#include "support/fake_host_resolver.h"
#include "support/fake_http_client.h"
#include "support/gate.h"
#include "support/jwt.h"
#include "support/memory_key_value_store.h"
#include "support/memory_token_store.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using nlohmann::ordered_json;
using testing::awaitTask;

class AccountStartupServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        setApiBaseUrlForTesting("https://backend.invalid/v1");
        preferences = std::make_shared<testing::MemoryKeyValueStore>();
        AccountPlatform platform;
        platform.preferences = [this] { return preferences; };
        // This lambda is itself a coroutine, so its body reads the captured this from the closure
        // object; the closure must live until the returned task has finished.
        platform.openTokenStore = [this]() -> Task<std::unique_ptr<TokenStore>> {
            ++tokenStoreOpenings;
            co_return std::make_unique<ForwardingTokens>(tokens);
        };
        auto transport = std::make_unique<testing::FakeHttpClient>();
        // The raw pointer is taken before ownership moves into the platform. It stays usable until
        // TearDown resets the services, and so does dns below.
        http = transport.get();
        // By default a request fails as if there were no network, so a test that needs a reply has
        // to script one with answer or handler.
        http->fail(HttpFailureKind::socket, "offline");
        platform.transport = std::move(transport);
        auto resolver = std::make_unique<testing::FakeHostResolver>();
        dns = resolver.get();
        platform.resolver = std::move(resolver);
        platform.backendHost = "backend.invalid";
        // With no stored locale the language falls back to this one, which is where the "fr" in
        // the profile test comes from.
        platform.systemLocale = [] { return std::optional<Locale>(Locale("fr")); };
        services = std::make_unique<AccountStartupServices>(executor, std::move(platform));
        connection = services->authChanges().addListener([this] { ++authNotifications; });
    }
    void TearDown() override {
        // The services go first, while the executor, the preferences and the token entries they
        // use still exist; http and dns dangle from here on.
        services.reset();
        // The language service switched the process-wide texts: English again for the next tests.
        updateAppStrings(Locale("en"));
        // The hook is static and would otherwise outlive the services it was wired to and reach
        // into the next test.
        ApiClient::setOnTokenRejected({});
        setApiBaseUrlForTesting("");
    }

    // The test keeps the entries; the services own the store they opened.
    struct ForwardingTokens : TokenStore {
        explicit ForwardingTokens(testing::MemoryTokenStore& t) : target(t) {}
        testing::MemoryTokenStore& target;
        Task<std::optional<std::string>> read(std::string key) override { return target.read(std::move(key)); }
        Task<void> write(std::string key, std::string value) override {
            return target.write(std::move(key), std::move(value));
        }
        Task<void> remove(std::string key) override { return target.remove(std::move(key)); }
    };

    // The expiry counts from the executor's wall clock, not the real one, so a token ages only
    // when a test advances time. The subject is set last and overrides a passed one: each token
    // belongs to user "42".
    std::string tokenFor(std::chrono::seconds left, ordered_json claims = ordered_json::object()) {
        claims["sub"] = "42";
        claims["exp"] = testing::epochSeconds(executor.clock().wallNow()) + left.count();
        return testing::makeJwt(claims);
    }
    // Authentication is left out on purpose: some tests look at the undecided state first, hold
    // the renewal back, or never start it.
    void bringUp() {
        awaitTask(executor, services->initializeLanguage());
        services->createAccountServices();
    }
    // Counts requests as soon as the client has recorded them, answered or not: the test with the
    // closed gate sees 1 while the reply is still held.
    std::size_t requestsTo(const std::string& suffix) const {
        std::size_t count = 0;
        for (const auto& request : http->requests) count += request.url.ends_with(suffix) ? 1 : 0;
        return count;
    }

    ManualExecutor executor;
    std::shared_ptr<testing::MemoryKeyValueStore> preferences;
    testing::MemoryTokenStore tokens;
    int tokenStoreOpenings = 0;
    testing::FakeHttpClient* http = nullptr;
    testing::FakeHostResolver* dns = nullptr;
    std::unique_ptr<AccountStartupServices> services;
    Connection connection;
    int authNotifications = 0;
};

TEST_F(AccountStartupServicesTest, StartUpReadsTheStoredLanguageRenewsTheSavedTokenAndWiresTheRejectionHook) {
    preferences->setString(LocalizationService::localeKey, "de");
    const std::string saved = tokenFor(72h, {{"schoolName", "Alder School"}});
    // Only this token has the role claim, and it expires after 168 hours instead of 72, so
    // isAdmin() and the token comparison below prove that the renewal was adopted and not just the
    // saved token reused.
    const std::string renewed = tokenFor(7 * 24h, {{"schoolName", "Alder School"}, {"role", "admin"}});
    tokens.entries[AuthState::tokenKey] = saved;
    http->handler = [renewed](const HttpRequest& request) {
        if (request.url.ends_with("/auth/token/renew")) {
            return HttpOutcome::of(HttpReply{200, ordered_json{{"accessToken", renewed}}.dump()});
        }
        return HttpOutcome::of(HttpReply{200, "{}"});
    };
    bringUp();
    EXPECT_EQ(services->localization()->currentLocale().language(), "de");
    // Bringing up the services does not decide the state, even with a token in the store;
    // initializeAuth does.
    EXPECT_FALSE(services->isAuthStateKnown());
    awaitTask(executor, services->initializeAuth());
    EXPECT_TRUE(services->isAuthStateKnown());
    EXPECT_TRUE(services->isAuthenticated());
    EXPECT_TRUE(services->isAdmin());
    EXPECT_EQ(services->accessToken(), renewed);
    EXPECT_EQ(services->claim("schoolName"), "Alder School");
    // The token carries exp as a number, and claim() reports none for it, while the string claim
    // above comes back.
    EXPECT_EQ(services->claim("exp"), std::nullopt);
    EXPECT_EQ(tokens.entries.at(AuthState::tokenKey), renewed);
    EXPECT_EQ(tokenStoreOpenings, 1);
    EXPECT_GE(authNotifications, 1);

    // A call the gateway refuses with the current token ends the session; the claims stay.
    http->answer(401, "{}");
    // This client is separate from the services and shares only the transport, so the refusal can
    // reach them just through the static hook. It must carry the current token.
    awaitTask(executor, ApiClient(*http, renewed).get("/auth/profile"));
    executor.runUntilIdle();
    EXPECT_FALSE(services->isAuthenticated());
    EXPECT_TRUE(services->sessionEnded());
    EXPECT_EQ(tokens.entries.count(AuthState::tokenKey), 0u);
}

TEST_F(AccountStartupServicesTest, ARenewalWithoutAnswerKeepsTheTokenAndItsLateAnswerChangesNothing) {
    const std::string saved = tokenFor(72h);
    tokens.entries[AuthState::tokenKey] = saved;
    bringUp();
    auto gate = std::make_shared<testing::Gate>(executor);
    http->gate = gate;
    http->answer(503, R"({"error":"Try later."})");
    bool finished = false;
    // Started without waiting, because the task cannot finish while the gate is closed and
    // awaitTask would have nothing to return.
    startTask(services->initializeAuth(), [&finished](TaskOutcome<void>) { finished = true; });
    executor.advance(10s);
    ASSERT_FALSE(finished);
    ASSERT_EQ(requestsTo("/auth/token/renew"), 1u);

    // Ten seconds alone did not end the wait; the caller has to declare the timeout. The state is
    // then settled from the saved token, which still has almost 72 hours left.
    services->authInitializationTimedOut();
    EXPECT_TRUE(services->isAuthStateKnown());
    EXPECT_TRUE(services->isAuthenticated());
    EXPECT_EQ(services->accessToken(), saved);
    // Taken after the timeout's own notification, so that the late answer can be shown to add
    // none.
    const int notified = authNotifications;
    EXPECT_GE(notified, 1);

    // The failure arrives after the screen was chosen: nothing changes any more.
    gate->open();
    executor.runUntilIdle();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(services->isAuthenticated());
    EXPECT_EQ(services->accessToken(), saved);
    EXPECT_EQ(tokens.entries.at(AuthState::tokenKey), saved);
    EXPECT_EQ(authNotifications, notified);
}

TEST_F(AccountStartupServicesTest, TheReducedSetIsKnownSignedOutAndTheRootsNotifiersStayTheSame) {
    tokens.entries[AuthState::tokenKey] = tokenFor(72h);
    bringUp();
    // Addresses are compared because listeners stay attached to these objects: replacing the state
    // behind them must not replace the notifiers.
    ChangeNotifier* authBefore = &services->authChanges();
    ChangeNotifier* languageBefore = &services->languageChanges();
    AuthState* first = services->authState();
    // Cleared so that the swap itself can be counted: exactly one notification.
    authNotifications = 0;

    services->installReducedSet();
    EXPECT_NE(services->authState(), first);
    EXPECT_EQ(&services->authChanges(), authBefore);
    EXPECT_EQ(&services->languageChanges(), languageBefore);
    EXPECT_TRUE(services->isAuthStateKnown());
    EXPECT_FALSE(services->isAuthenticated());
    EXPECT_FALSE(services->sessionEnded());
    EXPECT_EQ(authNotifications, 1);
    EXPECT_FALSE(services->localization()->isInitialized());
    // The replacement starts in English although bringUp had settled on the French system locale.
    EXPECT_EQ(services->localization()->currentLocale().language(), "en");
    // The saved token was never read, so it is still there for the next start.
    EXPECT_EQ(tokens.entries.count(AuthState::tokenKey), 1u);

    // The new state carries the notifications to the same notifier.
    awaitTask(executor, services->authState()->setToken(tokenFor(72h)));
    EXPECT_EQ(authNotifications, 2);
    int languageNotifications = 0;
    auto languageConnection = services->languageChanges().addListener([&] { ++languageNotifications; });
    awaitTask(executor, services->localization()->setLocale(Locale("it")));
    EXPECT_EQ(languageNotifications, 1);
}

TEST_F(AccountStartupServicesTest, TheLanguageGoesToTheProfileOncePerUserAndLanguageOnlyWhileSignedIn) {
    bringUp();
    awaitTask(executor, services->initializeAuth());
    // No token is stored, so authentication ended signed out and the call must send nothing.
    services->syncProfileLanguage();
    executor.runUntilIdle();
    EXPECT_EQ(requestsTo("/auth/profile"), 0u);

    http->answer(200, R"({"profile":{}})");
    awaitTask(executor, services->authState()->setToken(tokenFor(72h)));
    services->syncProfileLanguage();
    executor.runUntilIdle();
    // Same user and same language again: no second request goes out. The stored mark joins the
    // subject 42 and the language fr to "42:fr".
    services->syncProfileLanguage();
    executor.runUntilIdle();
    ASSERT_EQ(requestsTo("/auth/profile"), 1u);
    EXPECT_EQ(ordered_json::parse(*http->requests.back().body)["preferredLanguage"], "fr");
    EXPECT_EQ(preferences->getString(ProfileLanguageSync::syncedKey), "42:fr");
}

TEST_F(AccountStartupServicesTest, TheSessionManagerChecksTheBackEndsHostAndStopsWhenDisposed) {
    bringUp();
    dns->failing = false;
    dns->addresses = {"192.0.2.7"};
    awaitTask(executor, services->initializeSessionManager());
    EXPECT_TRUE(services->sessionManager()->isOnline());
    // The look-up gets the bare host name, not the base URL with its scheme and path.
    ASSERT_EQ(dns->hosts, std::vector<std::string>{"backend.invalid"});
    services->disposeSessionManager();
    // A check still scheduled within these 90 seconds would raise the count above 1.
    executor.advance(90s);
    EXPECT_EQ(dns->calls, 1);
}

}  // namespace
}  // namespace morvalen
