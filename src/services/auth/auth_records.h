#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "services/auth/auth_failure.h"

namespace morvalen {

// The outcome of the calls that can end in a signed-in user.
struct LoginResult {
    bool success = false;
    bool requires2fa = false;       // a code must be entered, with sessionToken
    bool requires2faSetup = false;  // an authenticator must be enrolled, with setupToken
    std::optional<std::string> accessToken;
    std::optional<std::string> sessionToken;
    std::optional<std::string> setupToken;
    std::optional<std::string> error;
    std::optional<AuthFailure> failure;

    // Names flags and error only: never the tokens.
    std::string toString() const;
};

// The outcome of registration, password reset and re-sending the verification e-mail.
struct AuthResult {
    bool success = false;
    std::optional<std::string> error;
    std::optional<AuthFailure> failure;

    std::string toString() const;
};

// The account's profile as the back end reports it.
struct UserProfile {
    std::string customerId;
    std::string email;
    std::string name;
    std::string surname;
    std::optional<std::string> address;
    std::optional<std::string> phone;
    std::optional<std::string> schoolName;
    std::optional<std::string> taxId;
    bool totpEnabled = false;
    std::optional<std::chrono::system_clock::time_point> createdAt;

    // Missing or null keys give the defaults; a value of the wrong type throws TypeError; a
    // "createdAt" that is not a date leaves createdAt absent.
    static UserProfile fromJson(const nlohmann::ordered_json& map);
    // All ten keys in order, absent values as null.
    nlohmann::ordered_json toJson() const;
    std::string toString() const;
};

struct ProfileResult {
    bool success = false;
    std::optional<UserProfile> profile;
    std::optional<std::string> error;
    std::optional<AuthFailure> failure;

    std::string toString() const;
};

// The outcome of starting an authenticator enrolment; it carries no error text.
struct TotpSetupResult {
    bool ok = false;
    std::optional<std::string> otpauthUrl;
    std::optional<std::string> manualEntryKey;
    std::optional<AuthFailure> failure;
};

}  // namespace morvalen
