#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "generated/s.h"

namespace morvalen::sign_in_checks {

// The checks the sign-in pages run when a form is submitted; each gives the message to show
// under its field, or none when the value is fine.

// Trimmed, then "^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\.[a-zA-Z]{2,}$".
bool isPlausibleEmail(std::string_view email);
std::optional<std::string> email(const S& texts, std::string_view value);
// Empty only (a password of spaces is accepted): the login page's check.
std::optional<std::string> passwordPresent(const S& texts, std::string_view value);
// The registration's password rule, first failure first.
std::optional<std::string> newPassword(const S& texts, std::string_view value);
// Exact comparison, nothing trimmed.
std::optional<std::string> confirmation(const S& texts, std::string_view password, std::string_view confirmation);
// Empty after trimming gives "Required.".
std::optional<std::string> required(const S& texts, std::string_view value);
std::optional<std::string> schoolNameRequired(const S& texts, std::string_view value);
// The profile completion's school name: required, at most 200 characters after trimming.
std::optional<std::string> completionSchoolName(const S& texts, std::string_view value);

inline constexpr std::size_t codeLength = 6;
inline constexpr std::size_t maxSchoolNameLength = 200;
// Keeps the ASCII digits of a typed or pasted text, at most six.
std::string codeDigits(std::string_view text);

}  // namespace morvalen::sign_in_checks
