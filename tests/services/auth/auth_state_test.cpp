/*
 * Drives an AuthState through sign-in, renewal, rejection, expiry and sign-out against a
 * hand-moved clock, a scripted HTTP client and in-memory stores. A token enters through setToken
 * or, at a start, through the token store and initialize; the tests then advance the executor and
 * read the accessors, the stores and the recorded requests. Two outcomes are kept apart
 * throughout: a session that ended keeps its claims and reports sessionEnded, while a sign-out
 * leaves neither claims nor that flag. Since the clock is virtual, limits are checked to the
 * millisecond, first just before and then exactly on them.
 */
#include "services/auth/auth_state.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "config/api_config.h"
#include "exceptions/errors.h"
#include "interfaces/manual_executor.h"
#include "services/auth/api_client.h"
#include "support/await_task.h"
#include "support/fake_http_client.h"
#include "support/jwt.h"
#include "support/memory_key_value_store.h"
#include "support/memory_token_store.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using nlohmann::ordered_json;
using testing::awaitTask;
using testing::makeJwt;

// Member order matters: `state` is constructed from the executor, the client and both stores, so
// they are declared before it and destroyed after it. Each test gets a new fixture, so requests,
// entries and the counter start empty.
class AuthStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        setApiBaseUrlForTesting("https://backend.invalid/v1");
        // Unless a test says otherwise the back end is out of reach.
        http.fail(HttpFailureKind::socket, "offline");
        state.installRejectionHook();
        // Counts the changes announced to listeners. Tests that care set the counter back to zero
        // after their sign-in, so that only later changes are counted.
        connection = state.addListener([this] { ++notifications; });
    }
    void TearDown() override {
        // The hook is cleared through a static call, so it is not tied to this fixture; it has to
        // go while `state` still exists, before the next test installs its own.
        ApiClient::setOnTokenRejected({});
        setApiBaseUrlForTesting("");
    }

    // A token whose "exp" lies `left` after the virtual now, with extra claims.
    std::string tokenExpiringIn(std::chrono::seconds left, ordered_json claims = ordered_json::object()) {
        // Both are written after the caller's claims, so a "sub" or "exp" passed in is
        // overwritten.
        claims["sub"] = "42";
        // The sum is a whole number of seconds, the form of expiry that AuthState accepts. 25h
        // adds 90000; -1s gives a token that has already expired.
        claims["exp"] = testing::epochSeconds(executor.clock().wallNow()) + left.count();
        return makeJwt(claims);
    }
    // Counts over the whole test, because the recorded requests are not cleared between steps.
    std::size_t renewRequests() const {
        std::size_t count = 0;
        for (const auto& request : http.requests) {
            count += request.url.ends_with("/auth/token/renew") ? 1 : 0;
        }
        return count;
    }
    // Replaces the offline answer from SetUp. The handler holds its own copy of the token, as it
    // runs after this call has returned; requests other than renewals get an empty object.
    void answerRenewalWith(const std::string& token) {
        http.handler = [token](const HttpRequest& request) {
            if (request.url.ends_with("/auth/token/renew")) {
                return HttpOutcome::of(HttpReply{200, ordered_json{{"accessToken", token}}.dump()});
            }
            return HttpOutcome::of(HttpReply{200, "{}"});
        };
    }
    void settle() { executor.runUntilIdle(); }

    ManualExecutor executor;
    testing::FakeHttpClient http;
    testing::MemoryKeyValueStore preferences;
    testing::MemoryTokenStore tokens;
    AuthState state{executor, http, preferences, tokens};
    Connection connection;
    int notifications = 0;
};

// With 25h left the renewal is due at 25h - 24h = 1h. The token expires at 25h, and listeners are
// told at 25h + 1s.
TEST_F(AuthStateTest, TokenForADayAndMoreRenewsADayBeforeAndEndsOneSecondAfterExpiry) {
    const std::string token = tokenExpiringIn(25h);
    awaitTask(executor, state.setToken(token));
    EXPECT_TRUE(state.isAuthenticated());
    EXPECT_EQ(tokens.entries.at(AuthState::tokenKey), token);
    notifications = 0;

    executor.advance(1h - 1ms);
    EXPECT_EQ(renewRequests(), 0u);
    executor.advance(1ms);
    EXPECT_EQ(renewRequests(), 1u);
    EXPECT_EQ(http.header(0, "Authorization"), "Bearer " + token);
    // The renewal failed (offline): the token stays and no new timer for it starts.
    EXPECT_EQ(state.accessToken(), token);

    // 1h has passed already, so this reaches 25h - 1s, the last second in which the token counts.
    executor.advance(24h - 1s);
    EXPECT_TRUE(state.isAuthenticated());
    executor.advance(1s);
    // Expired now; the screens hear of it one second later.
    EXPECT_FALSE(state.isAuthenticated());
    // isAuthenticated compares with the clock when asked, so it turns false before any listener is
    // called.
    EXPECT_EQ(notifications, 0);
    executor.advance(1s);
    EXPECT_TRUE(state.sessionEnded());
    EXPECT_EQ(notifications, 1);
    // One failed attempt is all this token gets; the 24 hours since then brought no retry.
    EXPECT_EQ(renewRequests(), 1u);
}

// Ten minutes is less than the day of lead time used for long tokens, so the renewal comes a fixed
// 30 s after the token was set.
TEST_F(AuthStateTest, TokenWithLittleLeftRenewsAfterThirtySecondsAndAdoptsTheNewOne) {
    const std::string fresh = tokenExpiringIn(48h, {{"email", "new@school.test"}});
    answerRenewalWith(fresh);
    awaitTask(executor, state.setToken(tokenExpiringIn(10min)));
    executor.advance(30s - 1ms);
    EXPECT_EQ(renewRequests(), 0u);
    executor.advance(1ms);
    // Lets the reply to the renewal be processed before the new token is looked for.
    settle();
    EXPECT_EQ(renewRequests(), 1u);
    EXPECT_EQ(state.accessToken(), fresh);
    // The email is found only in the new token, so this shows that the claims were replaced along
    // with the token string.
    EXPECT_EQ((*state.claims())["email"], "new@school.test");
    EXPECT_EQ(tokens.entries.at(AuthState::tokenKey), fresh);
}

// Two kinds of bad token are told apart. If the payload is a readable JSON object but "exp" is no
// integer, the claims are kept and the session counts as ended; if the token cannot be read at
// all, there are no claims and nothing has ended. The decimal and text expiries lie about an hour
// ahead, so it is their type that disqualifies them.
TEST_F(AuthStateTest, TokensWithoutAnIntegerExpiryOrThreePartsAreNotSignedIn) {
    struct Case {
        std::string name;
        std::string token;
        bool ended;
    };
    const auto now = testing::epochSeconds(executor.clock().wallNow());
    const std::vector<Case> cases{
        {"decimal exp", makeJwt({{"sub", "42"}, {"exp", static_cast<double>(now) + 3600.5}}), true},
        {"no exp", makeJwt({{"sub", "42"}}), true},
        {"text exp", makeJwt({{"sub", "42"}, {"exp", std::to_string(now + 3600)}}), true},
        {"two parts", "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiI0MiJ9", false},
        {"four parts", makeJwt({{"sub", "42"}, {"exp", now + 3600}}) + ".extra", false},
        {"payload not JSON", "a." + testing::base64Url("not json") + ".c", false},
        {"payload an array", "a." + testing::base64Url("[1,2]") + ".c", false},
    };
    // All cases share one state, so the first unreadable token, which follows "text exp", must
    // also clear the claims and the ended flag left by it.
    for (const auto& c : cases) {
        awaitTask(executor, state.setToken(c.token));
        EXPECT_FALSE(state.isAuthenticated()) << c.name;
        EXPECT_EQ(state.sessionEnded(), c.ended) << c.name;
        EXPECT_EQ(state.claims() != nullptr, c.ended) << c.name;
        EXPECT_EQ(executor.pendingCount(), 0u) << c.name << ": no timers";
    }
}

// A rejection names the token it concerns and counts only if that is the current one. A late
// refusal of an earlier token therefore cannot end the session that replaced it.
TEST_F(AuthStateTest, RejectingAnotherTokenChangesNothing) {
    const std::string token = tokenExpiringIn(2h);
    awaitTask(executor, state.setToken(token));
    notifications = 0;
    awaitTask(executor, state.rejectToken("some-older-token"));
    EXPECT_EQ(state.accessToken(), token);
    EXPECT_EQ(notifications, 0);
    EXPECT_TRUE(tokens.entries.contains(AuthState::tokenKey));
}

TEST_F(AuthStateTest, GatewayRejectionEndsTheSessionButANewerSavedTokenSurvives) {
    const std::string token = tokenExpiringIn(2h);
    awaitTask(executor, state.setToken(token));
    // A newer token was saved meanwhile (another sign-in finished first).
    tokens.entries[AuthState::tokenKey] = "newer";
    // From here on the back end refuses instead of being offline. Being offline would have kept
    // the token; a 401 ends the session.
    http.answer(401, R"({"message":"Unauthorized"})");
    executor.advance(30s);  // the renewal is refused by the gateway
    settle();
    EXPECT_EQ(state.accessToken(), std::nullopt);
    // The claims outlive the token, which sets an ended session apart from a sign-out.
    EXPECT_NE(state.claims(), nullptr);
    EXPECT_TRUE(state.sessionEnded());
    // The saved entry is removed only if it equals the rejected token, and here it does not.
    EXPECT_EQ(tokens.entries.at(AuthState::tokenKey), "newer");
    EXPECT_EQ(executor.pendingCount(), 0u);

    // Without a newer one the saved token goes.
    awaitTask(executor, state.setToken(token));
    awaitTask(executor, state.rejectToken(token));
    EXPECT_FALSE(tokens.entries.contains(AuthState::tokenKey));
}

TEST_F(AuthStateTest, ALateRenewalNeverOverwritesANewerToken) {
    answerRenewalWith(tokenExpiringIn(48h));
    awaitTask(executor, state.setToken(tokenExpiringIn(2h)));
    // Holds back replies from here on, so the renewal is still under way when the second sign-in
    // happens.
    http.gate = std::make_shared<testing::Gate>(executor);
    auto renewing = testing::launchTask(state.renew());
    // Gets the renewal as far as the gate; without this the new token could be set before the old
    // one was sent.
    settle();
    const std::string signedInAgain = tokenExpiringIn(3h);
    awaitTask(executor, state.setToken(signedInAgain));
    http.gate->open();
    settle();
    // Without this check the next one could pass merely because the renewal had not finished yet.
    ASSERT_TRUE(renewing->has_value());
    EXPECT_EQ(state.accessToken(), signedInAgain);
}

// The logout request and both Google steps fail here, yet clearAuth completes: the failures are
// logged and local data is removed all the same.
TEST_F(AuthStateTest, SignOutOfflineCompletesAndForgetsEverything) {
    awaitTask(executor, state.setToken(tokenExpiringIn(2h)));
    state.skipSchoolNamePrompt();
    EXPECT_EQ(preferences.getBool(AuthState::schoolNameSkippedKey), true);
    LogCapture log;
    awaitTask(executor, state.clearAuth());
    settle();
    EXPECT_EQ(state.accessToken(), std::nullopt);
    EXPECT_EQ(state.claims(), nullptr);
    EXPECT_FALSE(state.sessionEnded());
    EXPECT_FALSE(state.schoolNameSkipped());
    EXPECT_FALSE(tokens.entries.contains(AuthState::tokenKey));
    // The key itself is removed, not set to false.
    EXPECT_FALSE(preferences.containsKey(AuthState::schoolNameSkippedKey));
    EXPECT_TRUE(http.requests.back().url.ends_with("/auth/logout"));
    EXPECT_TRUE(log.containsSubstring("[AuthService] Google disconnect error: "));
    EXPECT_TRUE(log.containsSubstring("[AuthService] Google sign-out error: "));
    EXPECT_EQ(executor.pendingCount(), 0u);
}

// Only a refusal discards a saved token at the start; a network failure leaves it in use with its
// own expiry.
TEST_F(AuthStateTest, StartWithoutAnAnswerKeepsTheSavedTokenUntilItExpires) {
    const std::string saved = tokenExpiringIn(2h);
    tokens.entries[AuthState::tokenKey] = saved;
    LogCapture log;
    awaitTask(executor, state.initialize());
    EXPECT_TRUE(state.initialized());
    EXPECT_TRUE(state.isAuthenticated());
    EXPECT_EQ(state.accessToken(), saved);
    EXPECT_TRUE(log.contains("[AuthState] initialize: savedToken found (" + std::to_string(saved.size()) + " chars)"));
    EXPECT_TRUE(log.contains(
        "[AuthState] Token renewal failed: Network error: unable to connect to server. — keeping saved token"));
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find(saved), std::string::npos) << "the token is never logged";
    }
    executor.advance(2h - 1s);
    EXPECT_TRUE(state.isAuthenticated());
    executor.advance(1s);
    EXPECT_FALSE(state.isAuthenticated());
    // The session counts as ended at the moment of expiry, without the extra second that listeners
    // wait.
    EXPECT_TRUE(state.sessionEnded());
    EXPECT_EQ(tokens.entries.at(AuthState::tokenKey), saved);
}

// A refusal during initialize is a plain sign-out: unlike a rejection in a running session, it
// drops the claims and leaves sessionEnded false.
TEST_F(AuthStateTest, StartWithARevokedTokenSignsOut) {
    tokens.entries[AuthState::tokenKey] = tokenExpiringIn(2h);
    http.answer(401, R"({"message":"Unauthorized"})");
    awaitTask(executor, state.initialize());
    settle();
    EXPECT_TRUE(state.initialized());
    EXPECT_EQ(state.accessToken(), std::nullopt);
    EXPECT_EQ(state.claims(), nullptr);
    EXPECT_FALSE(state.sessionEnded());
    EXPECT_FALSE(tokens.entries.contains(AuthState::tokenKey));
}

TEST_F(AuthStateTest, StartRenewsAValidTokenAndClearsAnExpiredOne) {
    const std::string renewed = tokenExpiringIn(30 * 24h);
    answerRenewalWith(renewed);
    tokens.entries[AuthState::tokenKey] = tokenExpiringIn(3 * 24h);
    awaitTask(executor, state.initialize());
    EXPECT_EQ(state.accessToken(), renewed);
    EXPECT_EQ(tokens.entries.at(AuthState::tokenKey), renewed);
    // Loading the saved token and replacing it with the renewed one is announced once, not twice.
    EXPECT_EQ(notifications, 1);

    // A second state over the same stores stands for the next start of the program. The handler
    // would still grant a renewal, but a token one second past its expiry is cleared instead.
    AuthState later(executor, http, preferences, tokens);
    tokens.entries[AuthState::tokenKey] = tokenExpiringIn(-1s);
    awaitTask(executor, later.initialize());
    EXPECT_TRUE(later.initialized());
    EXPECT_FALSE(later.isAuthenticated());
    EXPECT_FALSE(later.sessionEnded());
    EXPECT_FALSE(tokens.entries.contains(AuthState::tokenKey));
}

TEST_F(AuthStateTest, GoogleAccountWithoutSchoolNeedsOneUntilSkippedAndAgainAfterSignOut) {
    const std::string google = tokenExpiringIn(2h, {{"isGoogleUser", true}, {"schoolName", ""}});
    awaitTask(executor, state.setToken(google));
    EXPECT_TRUE(state.needsSchoolName());
    state.skipSchoolNamePrompt();
    EXPECT_FALSE(state.needsSchoolName());
    awaitTask(executor, state.clearAuth());
    awaitTask(executor, state.setToken(google));
    // The skip belongs to the session: clearAuth forgot it, so the same token asks again.
    EXPECT_TRUE(state.needsSchoolName());

    // No skip is set at this point, so the two false results come from the claims alone: first a
    // school is present, then the account is not a Google one.
    awaitTask(executor, state.setToken(tokenExpiringIn(2h, {{"isGoogleUser", true}, {"schoolName", "Escola"}})));
    EXPECT_FALSE(state.needsSchoolName());
    awaitTask(executor, state.setToken(tokenExpiringIn(2h, {{"schoolName", ""}})));
    EXPECT_FALSE(state.needsSchoolName());
}

TEST_F(AuthStateTest, RoleMakesAnAdministratorAndClaimsOfTheWrongTypeFail) {
    awaitTask(executor, state.setToken(tokenExpiringIn(2h, {{"role", "admin"}})));
    EXPECT_TRUE(state.isAdmin());
    awaitTask(executor, state.setToken(tokenExpiringIn(2h, {{"role", "user"}})));
    EXPECT_FALSE(state.isAdmin());
    // setToken accepts these claims; the type is checked when an accessor reads them, and a wrong
    // one throws instead of counting as false.
    awaitTask(executor, state.setToken(tokenExpiringIn(2h, {{"role", 1}, {"isGoogleUser", "yes"}})));
    EXPECT_THROW((void)state.isAdmin(), TypeError);
    EXPECT_THROW((void)state.needsSchoolName(), TypeError);
}

// Failed writes are logged and not thrown, so the sign-in and the skip hold for as long as this
// state lives.
TEST_F(AuthStateTest, AStoreThatCannotWriteKeepsTheStateInMemory) {
    tokens.failWrites = true;
    preferences.failWrites = true;
    LogCapture log;
    const std::string token = tokenExpiringIn(2h);
    awaitTask(executor, state.setToken(token));
    state.skipSchoolNamePrompt();
    EXPECT_EQ(state.accessToken(), token);
    EXPECT_TRUE(state.schoolNameSkipped());
    EXPECT_TRUE(log.contains("[AuthState] Failed to persist token: token store unavailable"));
    EXPECT_TRUE(log.contains("[AuthState] Failed to persist school-name skip: The store cannot be written"));
}

}  // namespace
}  // namespace morvalen
