#pragma once

#include <optional>
#include <string>

#include "generated/s.h"
#include "services/auth/api_response.h"

namespace morvalen {

// Why an account call failed.
enum class AuthFailure {
    network,             // no response (status 0)
    sessionEnded,        // the gateway refused the token
    emailNotVerified,    // "code" EMAIL_NOT_VERIFIED
    accountDeleted,      // "code" ACCOUNT_DELETED
    tooManyAttempts,     // status 429
    invalidCredentials,  // wrong e-mail or password
    invalidCode,         // wrong second-factor or enrolment code
    emailTaken,          // registration of an e-mail that has an account
    cancelled,           // the user abandoned Google sign-in
    other,
};

// "AuthFailure.network".
std::string toString(AuthFailure failure);

// The kind per status that only some calls give meaning to.
struct FailureOverrides {
    AuthFailure on400 = AuthFailure::other;
    AuthFailure on401 = AuthFailure::other;
    AuthFailure on409 = AuthFailure::other;
};

// Classifies a failed response: status 0, then a gateway rejection, then the back end's "code",
// then the status, in that order.
AuthFailure failureOf(const ApiResponse& response, const FailureOverrides& overrides = {});

// The user's text for a kind from texts; none for a cancelled sign-in; fallback for `other` and
// for no kind.
std::optional<std::string> authFailureText(const S& texts, std::optional<AuthFailure> failure,
                                           const std::string& fallback);

}  // namespace morvalen
