/*
 * Pins the generated codes to published vectors, then checks the matching window, the replay rule
 * and the provisioning text. Times are fixed numbers handed to the functions, so the results do
 * not depend on the clock.
 */
#include "totp.h"

#include <gtest/gtest.h>

namespace morvalen::backend {
namespace {

// RFC 6238 appendix B, the SHA-1 rows (eight digits, the ASCII key "12345678901234567890").
TEST(Totp, MatchesTheRfc6238Sha1Vectors) {
    const std::string key = "12345678901234567890";
    // 1111111109 and 1111111111 fall on either side of a step boundary (steps 37037036 and
    // 37037037), and "07081804" shows that a leading zero is kept.
    const std::pair<std::int64_t, const char*> rows[] = {
        {59, "94287082"},         {1111111109, "07081804"}, {1111111111, "14050471"},
        {1234567890, "89005924"}, {2000000000, "69279037"}, {20000000000, "65353130"},
    };
    for (const auto& [time, code] : rows) {
        EXPECT_EQ(totpCode(key, totpStepAt(time), 8), code) << time;
    }
    // Six digits are the tail of the eight-digit code for the same step: 94287082 modulo 1000000
    // is 287082.
    EXPECT_EQ(totpCode(key, totpStepAt(59)), "287082");
}

TEST(Totp, AcceptsOneStepEitherSideAndNoReplay) {
    const std::string key = "12345678901234567890";
    const std::int64_t now = 1111111111;
    const std::int64_t step = totpStepAt(now);
    EXPECT_EQ(matchTotp(key, totpCode(key, step), now, std::nullopt), step);
    EXPECT_EQ(matchTotp(key, totpCode(key, step - 1), now, std::nullopt), step - 1);
    EXPECT_EQ(matchTotp(key, totpCode(key, step + 1), now, std::nullopt), step + 1);
    EXPECT_FALSE(matchTotp(key, totpCode(key, step - 2), now, std::nullopt));
    EXPECT_FALSE(matchTotp(key, totpCode(key, step + 2), now, std::nullopt));
    // A step once used, and every earlier one, is spent.
    EXPECT_FALSE(matchTotp(key, totpCode(key, step), now, step));
    EXPECT_FALSE(matchTotp(key, totpCode(key, step - 1), now, step));
    // Using a step does not block the one after it, even while that one is still ahead of the
    // clock.
    EXPECT_EQ(matchTotp(key, totpCode(key, step + 1), now, step), step + 1);
    // Too short, too long, a letter inside, and a leading space that makes up the right length:
    // input is not trimmed.
    for (const char* malformed : {"", "12345", "1234567", "12a456", " 12345"}) {
        EXPECT_FALSE(matchTotp(key, malformed, now, std::nullopt)) << malformed;
    }
}

TEST(Totp, ProvisioningUriCarriesTheKeyAndEscapesTheLabel) {
    // The space becomes %20 and '+' becomes %2B, while '@' and the colon between issuer and
    // account stay literal.
    EXPECT_EQ(totpProvisioningUri("Morvalen Timetable", "ana+x@school.test", "JBSWY3DP"),
              "otpauth://totp/Morvalen%20Timetable:ana%2Bx@school.test?secret=JBSWY3DP&issuer=Morvalen%20Timetable"
              "&algorithm=SHA1&digits=6&period=30");
}

}  // namespace
}  // namespace morvalen::backend
