#include "services/auth/sign_in_checks.h"

#include <gtest/gtest.h>

#include "services/localization/lookup_s.h"

namespace morvalen {
namespace {

namespace checks = sign_in_checks;

struct SignInChecksTest : ::testing::Test {
    S texts = lookupS("en");
};

TEST_F(SignInChecksTest, EmailNeedsTwoLettersAfterTheLastDotAndIsTrimmed) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"", "Email is required."},
        {"   ", "Email is required."},
        {"ada@school.x", "Enter a valid email address."},
        {"ada@school.xy", std::nullopt},
        {"  ada@school.test  ", std::nullopt},
        {"ada@school", "Enter a valid email address."},
        {"ada@@school.test", "Enter a valid email address."},
        {"a.b+c%d-e_f@sub.school.test", std::nullopt},
        {"ada@school.t3", "Enter a valid email address."},
    };
    for (const auto& [value, message] : cases) {
        EXPECT_EQ(checks::email(texts, value), message) << "'" << value << "'";
    }
}

TEST_F(SignInChecksTest, ThePasswordRuleReportsItsFirstFailure) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"", "Password is required."},
        {"Abc1", "Password must be at least 8 characters."},
        {"    ", "Password must be at least 8 characters."},
        {"Abcdefg1", std::nullopt},
        {"abcdefg1", "Password must contain an uppercase letter."},
        {"\xC3\x89"
         "bcdefg1",
         "Password must contain an uppercase letter."},
        {"ABCDEFG1", "Password must contain a lowercase letter."},
        {"Abcdefgh", "Password must contain a digit."},
        {" Abcdefg1", "Password must not start or end with a space."},
        {"Abcdefg1 ", "Password must not start or end with a space."},
        {"Abc defg1", std::nullopt},
        {"Abc\tdefg1", "Password must not start or end with a space."},
    };
    for (const auto& [value, message] : cases) {
        EXPECT_EQ(checks::newPassword(texts, value), message) << "'" << value << "'";
    }
    // Signing in only needs something: a password of spaces is sent as typed.
    EXPECT_EQ(checks::passwordPresent(texts, "   "), std::nullopt);
    EXPECT_EQ(checks::passwordPresent(texts, ""), "Password is required.");
}

TEST_F(SignInChecksTest, ConfirmationRequiredNamesAndSchoolNames) {
    EXPECT_EQ(checks::confirmation(texts, "Abcdefg1", ""), "Please confirm your password.");
    EXPECT_EQ(checks::confirmation(texts, "Abcdefg1", "Abcdefg1 "), "Passwords do not match.");
    EXPECT_EQ(checks::confirmation(texts, "Abcdefg1", "Abcdefg1"), std::nullopt);
    EXPECT_EQ(checks::required(texts, "   "), "Required.");
    EXPECT_EQ(checks::required(texts, " Lovelace "), std::nullopt);
    EXPECT_EQ(checks::schoolNameRequired(texts, " "), "School name is required.");

    EXPECT_EQ(checks::completionSchoolName(texts, "  "), "School name is required.");
    EXPECT_EQ(checks::completionSchoolName(texts, "  " + std::string(200, 'a') + "  "), std::nullopt);
    EXPECT_EQ(checks::completionSchoolName(texts, std::string(201, 'a')),
              "School name must be 200 characters or fewer.");
}

TEST_F(SignInChecksTest, CodeFieldsKeepAtMostSixDigits) {
    EXPECT_EQ(checks::codeDigits("12 34 ab 5678"), "123456");
    EXPECT_EQ(checks::codeDigits("x1y2"), "12");
    EXPECT_EQ(checks::codeDigits("\xD9\xA3"
                                 "12"),
              "12");
}

}  // namespace
}  // namespace morvalen
