/*
 * Sorts back-end responses into a small set of sign-in failures and picks the text to show for
 * each. failureOf() looks at the response from the most general sign to the most specific, and
 * authFailureText() maps its result to a localized string. Both are free functions without state.
 */
#include "services/auth/auth_failure.h"

#include <nlohmann/json.hpp>

#include "services/auth/api_client.h"

namespace morvalen {

std::string toString(AuthFailure failure) {
    switch (failure) {
        case AuthFailure::network:
            return "AuthFailure.network";
        case AuthFailure::sessionEnded:
            return "AuthFailure.sessionEnded";
        case AuthFailure::emailNotVerified:
            return "AuthFailure.emailNotVerified";
        case AuthFailure::accountDeleted:
            return "AuthFailure.accountDeleted";
        case AuthFailure::tooManyAttempts:
            return "AuthFailure.tooManyAttempts";
        case AuthFailure::invalidCredentials:
            return "AuthFailure.invalidCredentials";
        case AuthFailure::invalidCode:
            return "AuthFailure.invalidCode";
        case AuthFailure::emailTaken:
            return "AuthFailure.emailTaken";
        case AuthFailure::cancelled:
            return "AuthFailure.cancelled";
        case AuthFailure::other:
            return "AuthFailure.other";
    }
    // Reached only by a value outside the enumerators, for which the switch has no case.
    return "AuthFailure.other";
}

AuthFailure failureOf(const ApiResponse& response, const FailureOverrides& overrides) {
    const int status = response.statusCode();
    if (status == 0) {
        return AuthFailure::network;
    }
    // Tested before the code: a 401 without an "error" key means an ended session even if it
    // carries a "code".
    if (isGatewayRejection(response)) {
        return AuthFailure::sessionEnded;
    }
    const auto code = response.body().find("code");
    // A missing or non-string code is ignored and the status decides. A known code wins over the
    // status, so a 409 with ACCOUNT_DELETED gives accountDeleted and not on409.
    if (code != response.body().end() && code->is_string()) {
        if (*code == "EMAIL_NOT_VERIFIED") {
            return AuthFailure::emailNotVerified;
        }
        if (*code == "ACCOUNT_DELETED") {
            return AuthFailure::accountDeleted;
        }
    }
    switch (status) {
        case 400:
            // The meaning of 400, 401 and 409 depends on the call that was made, so the caller
            // supplies it.
            return overrides.on400;
        case 401:
            return overrides.on401;
        case 409:
            return overrides.on409;
        case 429:
            return AuthFailure::tooManyAttempts;
        default:
            return AuthFailure::other;
    }
}

std::optional<std::string> authFailureText(const S& texts, std::optional<AuthFailure> failure,
                                           const std::string& fallback) {
    // No failure value still gives a text, the fallback; an empty result comes only from a
    // cancellation.
    if (!failure) {
        return fallback;
    }
    switch (*failure) {
        case AuthFailure::cancelled:
            // The empty optional means there is nothing to show, so callers must test it before
            // using the text.
            return std::nullopt;
        case AuthFailure::network:
            return texts.authErrorNetwork();
        case AuthFailure::invalidCredentials:
            return texts.authErrorInvalidCredentials();
        case AuthFailure::invalidCode:
            return texts.twoFactorScreenInvalidCode();
        case AuthFailure::emailNotVerified:
            return texts.loginScreenEmailNotVerified();
        case AuthFailure::accountDeleted:
            return texts.authErrorAccountDeleted();
        case AuthFailure::emailTaken:
            return texts.authErrorEmailTaken();
        case AuthFailure::tooManyAttempts:
            return texts.authErrorTooManyAttempts();
        case AuthFailure::sessionEnded:
            return texts.completeProfileSessionExpired();
        case AuthFailure::other:
            return fallback;
    }
    return fallback;
}

}  // namespace morvalen
