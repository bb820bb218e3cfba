/*
 * Checks how AuthService turns HTTP answers into results: the failure kind, the error text, the
 * next login step and the profile fields. A test scripts an answer or a failure on the fake
 * client, runs the service's task to its end, then inspects the result or the recorded request. A
 * scripted answer stays in force until it is replaced, so one can serve several calls. Recorded
 * requests pile up during a test, so their indexes count from its first request. Google sign-in
 * gets its token from a scripted source, and the last test maps failure kinds to the text shown to
 * the user.
 */
#include "services/auth/auth_service.h"

#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "interfaces/manual_executor.h"
#include "services/localization/lookup_s.h"
#include "support/await_task.h"
#include "support/fake_http_client.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using nlohmann::ordered_json;
using testing::awaitTask;

class AuthServiceTest : public ::testing::Test {
protected:
    // Drives the task on the manual executor until it has a result. An exception thrown by the
    // task comes out of here, which the EXPECT_THROW checks depend on.
    template <typename T>
    T run(Task<T> task) {
        return awaitTask(executor, std::move(task));
    }
    // Parses the body of the i-th request of the test, the first by default. at() throws if there
    // was no such request, and the dereference needs a request that was sent with a body.
    ordered_json sentBody(std::size_t i = 0) const { return ordered_json::parse(*http.requests.at(i).body); }

    ManualExecutor executor;
    testing::FakeHttpClient http;
    AuthService service{http};
};

// Which kind each failed answer is, per call: the call's own overrides, the gateway, the codes.
TEST_F(AuthServiceTest, ClassifiesFailuresPerCall) {
    using Call = std::function<std::optional<AuthFailure>(AuthService&, ManualExecutor&)>;
    // Each lambda reduces its call to the failure kind, so calls with different result types fit
    // into one table. The argument values have no bearing on the outcome, since the answer is
    // scripted.
    const Call login = [](AuthService& s, ManualExecutor& e) { return awaitTask(e, s.login("a@b.c", "pw")).failure; };
    const Call login2fa = [](AuthService& s, ManualExecutor& e) {
        return awaitTask(e, s.login2fa("st", "123456")).failure;
    };
    const Call verify = [](AuthService& s, ManualExecutor& e) {
        return awaitTask(e, s.verifyTotpSetup("su", "123456")).failure;
    };
    const Call registration = [](AuthService& s, ManualExecutor& e) {
        return awaitTask(e, s.registerAccount(Registration{"A", "B", "a@b.c", "pw", "", "School", ""})).failure;
    };
    const Call forgot = [](AuthService& s, ManualExecutor& e) {
        return awaitTask(e, s.forgotPassword("a@b.c")).failure;
    };
    const Call profile = [](AuthService& s, ManualExecutor& e) { return awaitTask(e, s.getProfile("tok")).failure; };
    struct Case {
        // Printed when a case does not match, to tell which row of the table failed.
        const char* name;
        Call call;
        int status;
        std::string body;
        AuthFailure expected;
    };
    // Rows are best read in pairs. A 401 with "error" means invalidCredentials for login but
    // invalidCode for login2fa, while a 401 with "message" is the gateway's and means
    // sessionEnded. A 400 is invalidCode for the two calls that check a code and other for login.
    // A 409 is emailTaken for registration and other for the forgotten password and the profile. A
    // known "code" beats the status: EMAIL_NOT_VERIFIED on a 401 does not become
    // invalidCredentials. The last row shows that a body that is not JSON is still classified.
    const std::vector<Case> cases{
        {"login 401 with error", login, 401, R"({"error":"Invalid credentials"})", AuthFailure::invalidCredentials},
        {"login 401 from the gateway", login, 401, R"({"message":"Unauthorized"})", AuthFailure::sessionEnded},
        {"403 account deleted", login, 403, R"({"error":"x","code":"ACCOUNT_DELETED"})", AuthFailure::accountDeleted},
        {"403 bare", login, 403, R"({"error":"Forbidden"})", AuthFailure::other},
        {"code wins over status", login, 401, R"({"error":"x","code":"EMAIL_NOT_VERIFIED"})",
         AuthFailure::emailNotVerified},
        {"2fa 400", login2fa, 400, R"({"error":"bad code"})", AuthFailure::invalidCode},
        {"2fa 401 with error", login2fa, 401, R"({"error":"bad code"})", AuthFailure::invalidCode},
        {"totp verify 400", verify, 400, R"({"error":"bad code"})", AuthFailure::invalidCode},
        {"login 400", login, 400, R"({"error":"bad request"})", AuthFailure::other},
        {"register 409", registration, 409, R"({"error":"taken"})", AuthFailure::emailTaken},
        {"forgot 409", forgot, 409, R"({"error":"taken"})", AuthFailure::other},
        {"profile 409", profile, 409, R"({"error":"conflict"})", AuthFailure::other},
        {"429", login, 429, R"({"error":"slow down"})", AuthFailure::tooManyAttempts},
        {"500", forgot, 500, "oops", AuthFailure::other},
    };
    for (const auto& c : cases) {
        http.answer(c.status, c.body);
        EXPECT_EQ(c.call(service, executor), c.expected) << c.name;
    }
    // A transport failure has no status or body, so it cannot be a row of the table and is checked
    // separately.
    http.fail(HttpFailureKind::socket, "refused");
    EXPECT_EQ(login(service, executor), AuthFailure::network);
}

TEST_F(AuthServiceTest, FailedCallsCarryMessageElseErrorElseTheirDefaultText) {
    // With both fields present "message" wins; the next answer drops it, and "error" is used.
    http.answer(500, R"({"message":"Maintenance","error":"E1"})");
    EXPECT_EQ(run(service.login("a@b.c", "pw")).error, "Maintenance");
    http.answer(500, R"({"error":"E1"})");
    EXPECT_EQ(run(service.login("a@b.c", "pw")).error, "E1");

    // The empty object has neither field, so each call below falls back to a text of its own. This
    // one answer serves all of them.
    http.answer(500, "{}");
    EXPECT_EQ(run(service.login("a@b.c", "pw")).error, "Login failed.");
    EXPECT_EQ(run(service.login2fa("s", "1")).error, "2FA verification failed.");
    EXPECT_EQ(run(service.renewToken("t")).error, "Token renewal failed.");
    EXPECT_EQ(run(service.registerAccount(Registration{})).error, "Registration failed.");
    EXPECT_EQ(run(service.forgotPassword("a")).error, "Password reset failed.");
    EXPECT_EQ(run(service.resendVerificationEmail("a")).error, "Failed to resend verification email.");
    EXPECT_EQ(run(service.verifyTotpSetup("s", "1")).error, "2FA verification failed.");
    EXPECT_EQ(run(service.getProfile("t")).error, "Failed to fetch profile.");
    EXPECT_EQ(run(service.updateProfile("t", {})).error, "Failed to update profile.");
    // The setup result is judged by its ok flag and failure kind, with no default text checked.
    const TotpSetupResult setup = run(service.setupTotp("s"));
    EXPECT_FALSE(setup.ok);
    EXPECT_EQ(setup.failure, AuthFailure::other);
}

TEST_F(AuthServiceTest, LoginReadsTheStepTheBackEndAsksFor) {
    // The access token sent along with requires2fa is dropped, so a caller that looks for a token
    // cannot take the user as signed in before the second factor.
    http.answer(200, R"({"requires2fa":true,"sessionToken":"st-1","accessToken":"ignored"})");
    LoginResult result = run(service.login("a@b.c", "pw"));
    EXPECT_TRUE(result.success && result.requires2fa && !result.requires2faSetup);
    EXPECT_EQ(result.sessionToken, "st-1");
    EXPECT_EQ(result.accessToken, std::nullopt);

    // An explicit false for requires2fa does not end the reading: the setup flag is still looked
    // at and its token taken over.
    http.answer(200, R"({"requires2fa":false,"requires2faSetup":true,"setupToken":"su-1"})");
    result = run(service.login("a@b.c", "pw"));
    EXPECT_TRUE(result.success && result.requires2faSetup);
    EXPECT_EQ(result.setupToken, "su-1");

    // Both flags are missing here and count as false, which makes this a finished login.
    http.answer(200, R"({"accessToken":"at-1","expiresAt":"2030-01-01T00:00:00Z"})");
    result = run(service.login("a@b.c", "pw"));
    EXPECT_TRUE(result.success && !result.requires2fa && !result.requires2faSetup);
    EXPECT_EQ(result.accessToken, "at-1");
    // The printed form has the flags and the error but not the access token this result holds.
    EXPECT_EQ(result.toString(),
              "LoginResult(success: true, requires2fa: false, requires2faSetup: false, error: null)");

    // "/auth/login" is 11 characters long, so this compares the end of the URL and leaves the base
    // URL open.
    EXPECT_EQ(http.requests[0].url.substr(http.requests[0].url.size() - 11), "/auth/login");
    // Three logins were sent with the same arguments; this reads the first of them.
    EXPECT_EQ(sentBody(), (ordered_json{{"email", "a@b.c"}, {"password", "pw"}}));
    EXPECT_FALSE(http.header(0, "Authorization"));
}

TEST_F(AuthServiceTest, FieldsOfTheWrongTypeFailTheCall) {
    // The status is 200, yet the call throws instead of returning a result with a failure kind, so
    // a caller that checks only the result would miss this.
    http.answer(200, R"({"accessToken":42})");
    EXPECT_THROW(run(service.login("a@b.c", "pw")), TypeError);
    // The string "yes" is not converted to true.
    http.answer(200, R"({"requires2fa":"yes"})");
    EXPECT_THROW(run(service.login("a@b.c", "pw")), TypeError);
    // A profile that is present but not an object is an error; it does not lead to reading the
    // fields from the top level.
    http.answer(200, R"({"profile":"nope"})");
    EXPECT_THROW(run(service.getProfile("t")), TypeError);
}

TEST_F(AuthServiceTest, ProfileUpdateSendsOnlyTheGivenFields) {
    http.answer(200, R"({"profile":{"email":"a@b.c"}})");
    ProfileUpdate update;
    // Fields that are not set are left out of the body instead of being sent as null, so the
    // request names just what is to change.
    update.preferredLanguage = "ca";
    run(service.updateProfile("tok", update));
    EXPECT_EQ(http.requests[0].method, "PUT");
    EXPECT_EQ(http.header(0, "Authorization"), "Bearer tok");
    EXPECT_EQ(*http.requests[0].body, R"({"preferredLanguage":"ca"})");

    // An empty update is still sent, with "{}" as its body, instead of being skipped.
    run(service.updateProfile("tok", {}));
    EXPECT_EQ(*http.requests[1].body, "{}");

    // preferredLanguage is still set from above, so three fields go out. The body is compared as
    // text, which also fixes the key order: the language comes last although it was assigned
    // first.
    update.name = "Ada";
    update.schoolName = "Escola";
    run(service.updateProfile("tok", update));
    EXPECT_EQ(*http.requests[2].body, R"({"name":"Ada","schoolName":"Escola","preferredLanguage":"ca"})");
}

TEST_F(AuthServiceTest, ProfileIsReadFromItsObjectOrTheTopLevel) {
    http.answer(
        200,
        R"({"profile":{"customerId":"c1","email":"a@b.c","totpEnabled":true,"createdAt":"2025-01-06T08:00:00Z"},"email":"top@b.c"})");
    ProfileResult nested = run(service.getProfile("t"));
    ASSERT_TRUE(nested.success && nested.profile);
    EXPECT_EQ(nested.profile->email, "a@b.c");
    EXPECT_TRUE(nested.profile->totpEnabled);
    ASSERT_TRUE(nested.profile->createdAt);
    // The date is parsed and written anew, so "08:00:00Z" comes back with milliseconds as
    // "08:00:00.000Z".
    EXPECT_EQ(nested.profile->toJson()["createdAt"], "2025-01-06T08:00:00.000Z");

    // Without a "profile" key the fields are taken from the top level. A date that cannot be
    // parsed becomes empty and does not fail the call, unlike a field of the wrong type.
    http.answer(200, R"({"customerId":"c2","email":"top@b.c","createdAt":"last tuesday","phone":null})");
    ProfileResult top = run(service.getProfile("t"));
    ASSERT_TRUE(top.profile);
    EXPECT_EQ(top.profile->customerId, "c2");
    EXPECT_EQ(top.profile->createdAt, std::nullopt);
    // Missing fields differ in their defaults: name and surname become empty strings, totpEnabled
    // becomes false and the others null. Comparing the dump also pins the key order.
    EXPECT_EQ(top.profile->toJson().dump(),
              R"({"customerId":"c2","email":"top@b.c","name":"","surname":"","address":null,"phone":null,)"
              R"("schoolName":null,"taxId":null,"totpEnabled":false,"createdAt":null})");
}

// Plays the three outcomes of a Google sign-in: a token, no token (the user cancelled), or an
// exception. Both members are read when the coroutine runs, so a test can change them between
// calls and keep using the same service.
class ScriptedGoogleSignIn : public GoogleIdTokenSource {
public:
    std::optional<std::string> token;
    bool throws = false;
    Task<std::optional<std::string>> obtainIdToken() override {
        if (throws) {
            throw StateError("the browser could not be opened");
        }
        co_return token;
    }
};

TEST_F(AuthServiceTest, GoogleSignInCancelledSendsNothing) {
    ScriptedGoogleSignIn google;
    // The service works on this very object through the pointer, so later changes to google take
    // effect and google must outlive it. It shares the fixture's http, where its requests are
    // recorded.
    AuthService withGoogle(http, &google);
    // The token has not been set yet, which the service takes as a cancelled sign-in.
    LoginResult cancelled = run(withGoogle.loginWithGoogle());
    EXPECT_FALSE(cancelled.success);
    EXPECT_EQ(cancelled.failure, AuthFailure::cancelled);
    EXPECT_EQ(cancelled.error, "Sign-in cancelled.");
    EXPECT_TRUE(http.requests.empty());

    // The exception does not reach the caller: its text is put behind a prefix in the error, and
    // the kind is other, which keeps it apart from a cancellation.
    google.throws = true;
    LoginResult broken = run(withGoogle.loginWithGoogle());
    EXPECT_EQ(broken.failure, AuthFailure::other);
    EXPECT_EQ(broken.error, "Google Sign-In error: the browser could not be opened");

    google.throws = false;
    google.token = "google-id";
    http.answer(200, R"({"accessToken":"at-g"})");
    LoginResult signedIn = run(withGoogle.loginWithGoogle());
    EXPECT_EQ(signedIn.accessToken, "at-g");
    // Index 0 is right although this is the third attempt, because the cancelled and the broken
    // one sent no request.
    EXPECT_EQ(sentBody(), (ordered_json{{"idToken", "google-id"}}));
    EXPECT_FALSE(http.header(0, "Authorization"));

    // An account with two factors is asked for its code, one that must enrol for its enrolment,
    // as after a password.
    http.answer(200, R"({"requires2fa":true,"sessionToken":"st-g"})");
    LoginResult coded = run(withGoogle.loginWithGoogle());
    EXPECT_TRUE(coded.success);
    EXPECT_TRUE(coded.requires2fa);
    EXPECT_EQ(coded.sessionToken, "st-g");
    // Success here means that the step was accepted; there is no access token until the code has
    // been checked.
    EXPECT_FALSE(coded.accessToken);
    http.answer(200, R"({"requires2faSetup":true,"setupToken":"su-g"})");
    LoginResult enrolling = run(withGoogle.loginWithGoogle());
    EXPECT_TRUE(enrolling.success);
    EXPECT_TRUE(enrolling.requires2faSetup);
    EXPECT_EQ(enrolling.setupToken, "su-g");
}

TEST_F(AuthServiceTest, SignOutNeverFails) {
    http.fail(HttpFailureKind::socket, "offline");
    LogCapture log;
    // Reaching the lines below is part of the check, since an exception from either call would
    // pass through run() and fail the test.
    run(service.logout("tok"));
    run(service.signOutGoogle());
    // The two calls make one request between them. The fixture's service was built without a
    // Google source.
    EXPECT_EQ(http.requests.size(), 1u);
    // Both messages are required, so a failed disconnect must not keep the sign-out step from
    // being tried.
    EXPECT_TRUE(log.containsSubstring("[AuthService] Google disconnect error: "));
    EXPECT_TRUE(log.containsSubstring("[AuthService] Google sign-out error: "));
}

TEST(AuthFailureTextTest, GivesEachKindItsText) {
    // The English texts are looked up directly, so the result does not depend on the language the
    // app is set to.
    const S en = lookupS("en");
    EXPECT_EQ(authFailureText(en, AuthFailure::network, "fallback"),
              "Can't reach the server. Check your internet connection and try again.");
    EXPECT_EQ(authFailureText(en, AuthFailure::invalidCredentials, "fallback"), "Incorrect email or password.");
    EXPECT_EQ(authFailureText(en, AuthFailure::invalidCode, "fallback"), "Invalid code. Please try again.");
    EXPECT_EQ(authFailureText(en, AuthFailure::sessionEnded, "fallback"), "Session expired. Please sign in again.");
    EXPECT_EQ(authFailureText(en, AuthFailure::tooManyAttempts, "fallback"),
              "Too many attempts. Wait a few minutes and try again.");
    // A cancelled sign-in yields no text at all, not even the fallback, so the caller has to
    // handle an empty result by showing nothing.
    EXPECT_EQ(authFailureText(en, AuthFailure::cancelled, "fallback"), std::nullopt);
    // The kind other and a missing kind both hand back the caller's own text, so a message from
    // the server can be passed in as the fallback.
    EXPECT_EQ(authFailureText(en, AuthFailure::other, "fallback"), "fallback");
    EXPECT_EQ(authFailureText(en, std::nullopt, "fallback"), "fallback");
    EXPECT_EQ(toString(AuthFailure::emailTaken), "AuthFailure.emailTaken");
}

}  // namespace
}  // namespace morvalen
