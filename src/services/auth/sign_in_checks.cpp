/*
 * Validates form fields one at a time, without any state between calls. A check returns the
 * localized text of the first rule that fails, or none, so the order of the tests decides what the
 * user sees. codeDigits differs: it filters input instead of judging it.
 */
#include "services/auth/sign_in_checks.h"

#include <algorithm>
#include <regex>

#include "utils/text.h"

namespace morvalen::sign_in_checks {

bool isPlausibleEmail(std::string_view email) {
    // Static, so the expression is compiled on the first call only.
    static const std::regex pattern(R"(^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\.[a-zA-Z]{2,}$)");
    const std::string trimmed = text::trim(email);
    return std::regex_match(trimmed, pattern);
}

std::optional<std::string> email(const S& texts, std::string_view value) {
    if (text::isBlank(value)) {
        return texts.registerScreenEmailRequired();
    }
    if (!isPlausibleEmail(value)) {
        return texts.registerScreenEmailInvalid();
    }
    return std::nullopt;
}

std::optional<std::string> passwordPresent(const S& texts, std::string_view value) {
    if (value.empty()) {
        return texts.registerScreenPasswordRequired();
    }
    return std::nullopt;
}

std::optional<std::string> newPassword(const S& texts, std::string_view value) {
    if (value.empty()) {
        return texts.registerScreenPasswordRequired();
    }
    // Length is counted in UTF-16 units, not bytes: "é" counts as one although it takes two bytes
    // in UTF-8, and an emoji outside the basic plane counts as two.
    if (text::utf16Length(value) < 8) {
        return texts.registerScreenPasswordMinLength();
    }
    // The tests look at single bytes in ASCII ranges, so "É" does not satisfy the uppercase rule.
    const auto any = [value](auto test) { return std::any_of(value.begin(), value.end(), test); };
    if (!any([](char c) { return c >= 'A' && c <= 'Z'; })) {
        return texts.registerScreenPasswordUppercase();
    }
    if (!any([](char c) { return c >= 'a' && c <= 'z'; })) {
        return texts.registerScreenPasswordLowercase();
    }
    if (!any([](char c) { return c >= '0' && c <= '9'; })) {
        return texts.registerScreenPasswordDigit();
    }
    // An ordinary space inside is allowed: "Abc def1" passes with its 8 characters. Leading or
    // trailing white space fails, and so does a tab or line break anywhere.
    if (text::trim(value).size() != value.size() || value.find_first_of("\t\n\r\f\v") != std::string_view::npos) {
        return texts.registerScreenPasswordNoSpaces();
    }
    return std::nullopt;
}

std::optional<std::string> confirmation(const S& texts, std::string_view password, std::string_view confirmation) {
    if (confirmation.empty()) {
        return texts.registerScreenConfirmPasswordRequired();
    }
    if (confirmation != password) {
        return texts.registerScreenPasswordsDoNotMatch();
    }
    return std::nullopt;
}

std::optional<std::string> required(const S& texts, std::string_view value) {
    if (text::isBlank(value)) {
        return texts.profileScreenRequired();
    }
    return std::nullopt;
}

std::optional<std::string> schoolNameRequired(const S& texts, std::string_view value) {
    if (text::isBlank(value)) {
        return texts.registerScreenSchoolNameRequired();
    }
    return std::nullopt;
}

std::optional<std::string> completionSchoolName(const S& texts, std::string_view value) {
    const std::string trimmed = text::trim(value);
    if (trimmed.empty()) {
        return texts.registerScreenSchoolNameRequired();
    }
    // Measured after trimming, so surrounding blanks do not use up the limit.
    if (text::utf16Length(trimmed) > maxSchoolNameLength) {
        return texts.completeProfileSchoolNameTooLong();
    }
    return std::nullopt;
}

std::string codeDigits(std::string_view text) {
    std::string digits;
    for (const char c : text) {
        // Digits beyond the limit are dropped, not reported: "12 34-5678" gives "123456".
        if (c >= '0' && c <= '9' && digits.size() < codeLength) {
            digits += c;
        }
    }
    return digits;
}

}  // namespace morvalen::sign_in_checks
