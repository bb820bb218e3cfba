/*
 * Carries account calls to the back end through an ApiClient and folds each answer into a result
 * record. The AuthService methods mainly choose path, body, fallback text and overrides; free
 * coroutines do the waiting with the transport pointer and by-value arguments, so they do not
 * touch the service object once started. Signing in can take several calls: login or
 * loginWithGoogle yields an access token, a session token for login2fa, or a set-up token for
 * setupTotp and then verifyTotpSetup. Failed answers get their kind from failureOf.
 */
#include "services/auth/auth_service.h"

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "services/auth/api_client.h"
#include "utils/json_read.h"
#include "utils/log_sink.h"

namespace morvalen {

namespace {

// The back end's message, else its error, else the operation's own text.
std::string errorTextOf(const ApiResponse& response, const std::string& fallback) {
    if (auto message = readOptionalText(response.body(), "message")) {
        return *message;
    }
    if (auto error = readOptionalText(response.body(), "error")) {
        return *error;
    }
    return fallback;
}

// A failed call's record of any result type: its text and its kind.
template <typename Result>
Result failureResult(const ApiResponse& response, const std::string& fallback, const FailureOverrides& overrides = {}) {
    // success keeps its default of false, so a Result type used here needs that default as well as
    // the error and failure fields.
    Result result;
    result.error = errorTextOf(response, fallback);
    result.failure = failureOf(response, overrides);
    return result;
}

LoginResult loginFailure(const ApiResponse& response, const std::string& fallback, const FailureOverrides& overrides) {
    return failureResult<LoginResult>(response, fallback, overrides);
}

AuthResult authFailure(const ApiResponse& response, const std::string& fallback, const FailureOverrides& overrides) {
    return failureResult<AuthResult>(response, fallback, overrides);
}

// A signed-in user: the "accessToken" of the answer ("expiresAt" is read and not kept; the
// token's own expiry rules).
LoginResult signedIn(const ApiResponse& response) {
    LoginResult result;
    result.success = true;
    // A successful answer without this key still gives success with no token, so a caller has to
    // test accessToken as well, as AuthState does.
    result.accessToken = readOptionalText(response.body(), "accessToken");
    (void)readOptionalText(response.body(), "expiresAt");
    return result;
}

// The profile may come wrapped or be the whole body: {"profile": {"name": "A"}} and {"name": "A"}
// give the same record.
ProfileResult profileOf(const ApiResponse& response) {
    const Json& body = response.body();
    const Json* nested = findValue(body, "profile");
    // Checked before fromJson looks up keys, so that a text or a list is refused with a message
    // naming the type found.
    if (nested != nullptr && !nested->is_object()) {
        throw TypeError("Expected \"profile\" to be an object, got " + jsonTypeName(*nested));
    }
    ProfileResult result;
    result.success = true;
    result.profile = UserProfile::fromJson(nested != nullptr ? *nested : body);
    return result;
}

// A profile call's answer: the profile, or the failure with its text.
ProfileResult profileAnswerOf(const ApiResponse& response, const char* fallback) {
    return response.isSuccess() ? profileOf(response) : failureResult<ProfileResult>(response, fallback);
}

// Shared by the calls that present a token and expect an access token back: second factor,
// enrolment check and renewal. The arguments are taken by value because the coroutine then keeps
// them in its own frame; a reference could dangle once the caller returns while the request is
// still pending.
Task<LoginResult> tokenCall(HttpClient* transport, std::optional<std::string> token, std::string path, Json body,
                            std::string fallback, FailureOverrides overrides) {
    // A local of the coroutine, so the client is still there when the wait ends.
    ApiClient client(*transport, std::move(token));
    auto calling = client.post(std::move(path), body);
    const ApiResponse response = co_await calling;
    if (!response.isSuccess()) {
        co_return loginFailure(response, fallback, overrides);
    }
    co_return signedIn(response);
}

// The counterpart for calls made without a token. The body of a successful answer is not read; it
// matters only for the text and kind of a failure.
Task<AuthResult> plainCall(HttpClient* transport, std::string path, Json body, std::string fallback,
                           FailureOverrides overrides) {
    ApiClient client(*transport);
    auto calling = client.post(std::move(path), body);
    const ApiResponse response = co_await calling;
    if (!response.isSuccess()) {
        co_return authFailure(response, fallback, overrides);
    }
    co_return AuthResult{true, std::nullopt, std::nullopt};
}

// The values stand in the order on400, on401, on409. For login2fa and verifyTotpSetup both 400 and
// 401 mean a wrong code, while 409 has no meaning of its own.
constexpr FailureOverrides codeOverrides{AuthFailure::invalidCode, AuthFailure::invalidCode, AuthFailure::other};

// The answer to a first factor (a password, or Google): the second factor's session token, the
// enrolment's set-up token, or the access token.
LoginResult firstFactorAnswer(const ApiResponse& response) {
    const Json& body = response.body();
    LoginResult result;
    // Success means that the first factor was accepted, not that the user is signed in: when
    // either requires flag is set below, accessToken stays absent.
    result.success = true;
    // Tested first, so an answer with both flags set asks for a code and ignores the enrolment. A
    // missing flag counts as false.
    if (readOptionalBool(body, "requires2fa").value_or(false)) {
        result.requires2fa = true;
        result.sessionToken = readOptionalText(body, "sessionToken");
    } else if (readOptionalBool(body, "requires2faSetup").value_or(false)) {
        result.requires2faSetup = true;
        result.setupToken = readOptionalText(body, "setupToken");
    } else {
        result.accessToken = readOptionalText(body, "accessToken");
        (void)readOptionalText(body, "expiresAt");
    }
    return result;
}

Task<LoginResult> doLogin(HttpClient* transport, std::string email, std::string password) {
    ApiClient client(*transport);
    auto calling = client.post("/auth/login", Json{{"email", email}, {"password", password}});
    const ApiResponse response = co_await calling;
    if (!response.isSuccess()) {
        // Only this call reads a plain 401 as a wrong e-mail or password.
        co_return loginFailure(
            response, "Login failed.",
            FailureOverrides{AuthFailure::other, AuthFailure::invalidCredentials, AuthFailure::other});
    }
    co_return firstFactorAnswer(response);
}

// Unlike the other sign-in calls, this one catches: the try spans obtaining the ID token, the
// request and the reading of the answer, and a std::exception from any of them becomes a record of
// kind other.
Task<LoginResult> doLoginWithGoogle(HttpClient* transport, GoogleIdTokenSource* source) {
    std::string errorText;
    try {
        if (source == nullptr) {
            // Thrown to reach the handler below, so that a missing source is reported in the same
            // form as a source that fails.
            throw StateError("Google sign-in is not available");
        }
        auto obtaining = source->obtainIdToken();
        const std::optional<std::string> idToken = co_await obtaining;
        // No token without an exception means that the user backed out. Nothing is sent, and the
        // kind cancelled lets authFailureText give no text.
        if (!idToken) {
            LoginResult result;
            result.error = "Sign-in cancelled.";
            result.failure = AuthFailure::cancelled;
            co_return result;
        }
        // The back end asks a Google account for its second factor as it asks after a password.
        ApiClient client(*transport);
        auto calling = client.post("/auth/google", Json{{"idToken", *idToken}});
        const ApiResponse response = co_await calling;
        if (!response.isSuccess()) {
            co_return loginFailure(response, "Google Sign-In failed.", FailureOverrides{});
        }
        co_return firstFactorAnswer(response);
    } catch (const std::exception& error) {
        errorText = error.what();
    }
    LoginResult result;
    result.error = "Google Sign-In error: " + errorText;
    result.failure = AuthFailure::other;
    co_return result;
}

// The token handed to the client is the setupToken of a first-factor answer with requires2faSetup,
// not an access token.
Task<TotpSetupResult> doSetupTotp(HttpClient* transport, std::string setupToken) {
    ApiClient client(*transport, std::move(setupToken));
    auto calling = client.post("/auth/totp/setup", Json::object());
    const ApiResponse response = co_await calling;
    TotpSetupResult result;
    if (!response.isSuccess()) {
        // The record has no error field, so the back end's message is dropped and the caller finds
        // the words from the kind.
        result.failure = failureOf(response);
        co_return result;
    }
    result.ok = true;
    result.otpauthUrl = readOptionalText(response.body(), "otpauthUrl");
    result.manualEntryKey = readOptionalText(response.body(), "manualEntryKey");
    co_return result;
}

Task<ProfileResult> doGetProfile(HttpClient* transport, std::string token) {
    ApiClient client(*transport, std::move(token));
    auto calling = client.get("/auth/profile");
    const ApiResponse response = co_await calling;
    co_return profileAnswerOf(response, "Failed to fetch profile.");
}

Task<ProfileResult> doUpdateProfile(HttpClient* transport, std::string token, ProfileUpdate update) {
    Json body = Json::object();
    // An absent field leaves its key out, while a present empty string is sent: name "A" with
    // phone "" and nothing else gives {"name":"A","phone":""}.
    const auto add = [&body](const char* key, const std::optional<std::string>& value) {
        if (value) {
            body[key] = *value;
        }
    };
    add("name", update.name);
    add("surname", update.surname);
    add("address", update.address);
    add("phone", update.phone);
    add("schoolName", update.schoolName);
    add("taxId", update.taxId);
    // Can be sent but not read back here: UserProfile has no such field, so the returned profile
    // does not show it.
    add("preferredLanguage", update.preferredLanguage);
    ApiClient client(*transport, std::move(token));
    auto calling = client.put("/auth/profile", body);
    const ApiResponse response = co_await calling;
    co_return profileAnswerOf(response, "Failed to update profile.");
}

Task<void> doLogout(HttpClient* transport, std::string token) {
    try {
        ApiClient client(*transport, std::move(token));
        auto calling = client.post("/auth/logout", Json::object());
        (void)co_await calling;
    } catch (const std::exception&) {
        // Sign-out never depends on the back end hearing of it.
    }
}

}  // namespace

// A null googleSignIn is accepted: loginWithGoogle then answers with an error record, and the
// other calls are unaffected.
AuthService::AuthService(HttpClient& transport, GoogleIdTokenSource* googleSignIn)
    : _transport(&transport), _googleSignIn(googleSignIn) {}

Task<LoginResult> AuthService::login(std::string email, std::string password) {
    return doLogin(_transport, std::move(email), std::move(password));
}

// sessionToken is the one that the first factor returned with requires2fa; success exchanges it
// for an access token.
Task<LoginResult> AuthService::login2fa(std::string sessionToken, std::string totpCode) {
    return tokenCall(_transport, std::move(sessionToken), "/auth/login/2fa", Json{{"totpCode", totpCode}},
                     "2FA verification failed.", codeOverrides);
}

Task<LoginResult> AuthService::loginWithGoogle() {
    return doLoginWithGoogle(_transport, _googleSignIn);
}

// Without overrides, a plain 400, 401 or 409 is of kind other. A gateway refusal is still told
// apart as sessionEnded, which AuthState::initialize relies on to drop a saved token.
Task<LoginResult> AuthService::renewToken(std::string token) {
    return tokenCall(_transport, std::move(token), "/auth/token/renew", Json::object(), "Token renewal failed.",
                     FailureOverrides{});
}

Task<AuthResult> AuthService::registerAccount(Registration registration) {
    // All seven fields are sent, empty ones as empty strings, unlike the fields of a profile
    // update.
    Json body{{"name", registration.name},      {"surname", registration.surname},
              {"email", registration.email},    {"password", registration.password},
              {"phone", registration.phone},    {"schoolName", registration.schoolName},
              {"address", registration.address}};
    // Only 409 gets a meaning of its own. Success brings no token, so a new account still has to
    // sign in.
    return plainCall(_transport, "/auth/register", std::move(body), "Registration failed.",
                     FailureOverrides{AuthFailure::other, AuthFailure::other, AuthFailure::emailTaken});
}

Task<AuthResult> AuthService::forgotPassword(std::string email) {
    return plainCall(_transport, "/auth/forgot-password", Json{{"email", email}}, "Password reset failed.",
                     FailureOverrides{});
}

Task<AuthResult> AuthService::resendVerificationEmail(std::string email) {
    return plainCall(_transport, "/auth/resend-verification", Json{{"email", email}},
                     "Failed to resend verification email.", FailureOverrides{});
}

Task<TotpSetupResult> AuthService::setupTotp(std::string setupToken) {
    return doSetupTotp(_transport, std::move(setupToken));
}

// The last step of an enrolment, with the same set-up token as setupTotp. Its success carries the
// access token, so no second login is needed.
Task<LoginResult> AuthService::verifyTotpSetup(std::string setupToken, std::string totpCode) {
    return tokenCall(_transport, std::move(setupToken), "/auth/totp/verify", Json{{"totpCode", totpCode}},
                     "2FA verification failed.", codeOverrides);
}

Task<ProfileResult> AuthService::getProfile(std::string token) {
    return doGetProfile(_transport, std::move(token));
}

Task<ProfileResult> AuthService::updateProfile(std::string token, ProfileUpdate update) {
    return doUpdateProfile(_transport, std::move(token), std::move(update));
}

Task<void> AuthService::logout(std::string token) {
    return doLogout(_transport, std::move(token));
}

Task<void> AuthService::signOutGoogle() {
    LogSink::write("[AuthService] Google disconnect error: no Google account facility on this platform");
    LogSink::write("[AuthService] Google sign-out error: no Google account facility on this platform");
    // Nothing is awaited here; this statement makes the function a coroutine, so that clearAuth
    // can await it like the other calls.
    co_return;
}

}  // namespace morvalen
