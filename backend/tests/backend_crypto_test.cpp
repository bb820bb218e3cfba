/*
 * Checks the text encodings, password hashing and HMAC of backend_crypto.h against fixed vectors
 * and malformed input. Decoders are expected to give an empty optional for bad text, and password
 * verification to give false.
 */
#include "backend_crypto.h"

#include <gtest/gtest.h>

namespace morvalen::backend {
namespace {

TEST(BackendCrypto, Base32FollowsRfc4648AndReadsHandTypedKeys) {
    // For "f", the bits 01100110 split into 01100 and 110, the latter filled up to 11000; these
    // are 12 and 24, hence "MY", with no "=" padding written.
    const std::pair<const char*, const char*> rows[] = {
        {"", ""},
        {"f", "MY"},
        {"fo", "MZXQ"},
        {"foo", "MZXW6"},
        {"foob", "MZXW6YQ"},
        {"fooba", "MZXW6YTB"},
        {"foobar", "MZXW6YTBOI"},
    };
    for (const auto& [bytes, text] : rows) {
        EXPECT_EQ(base32Encode(bytes), text);
        EXPECT_EQ(base32Decode(text), bytes);
    }
    EXPECT_EQ(base32Decode("mzxw 6ytb-oi======"), "foobar");
    // The digit 1 is outside the Base32 alphabet of A to Z and 2 to 7.
    EXPECT_FALSE(base32Decode("MZ1W"));
}

TEST(BackendCrypto, Base64UrlRoundTripsWithoutPaddingAndRefusesStrayText) {
    // "\xfb\xff" encodes to "-_8", which uses both characters that differ from the standard
    // alphabet. The explicit length 5 keeps the zero byte inside the last string.
    for (std::string bytes :
         {std::string(""), std::string("\xff"), std::string("\xfb\xff"), std::string("abc\0d", 5)}) {
        const std::string text = base64UrlEncode(bytes);
        EXPECT_EQ(text.find_first_of("=+/"), std::string::npos);
        EXPECT_EQ(base64UrlDecode(text), bytes);
    }
    EXPECT_FALSE(base64UrlDecode("a"));     // a length of 4n + 1
    EXPECT_FALSE(base64UrlDecode("ab+c"));  // the standard alphabet
    EXPECT_FALSE(base64UrlDecode("ab=="));  // padding
    EXPECT_FALSE(base64UrlDecode("_x"));    // leftover bits set
    EXPECT_EQ(base64Decode("+/8="), "\xfb\xff");
}

TEST(BackendCrypto, PasswordHashesAreSaltedScryptAndVerify) {
    const std::string first = hashPassword("Correct Horse 1");
    const std::string second = hashPassword("Correct Horse 1");
    EXPECT_EQ(first.rfind("scrypt$16384$8$1$", 0), 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.find("Correct"), std::string::npos);
    EXPECT_TRUE(verifyPassword("Correct Horse 1", first));
    EXPECT_TRUE(verifyPassword("Correct Horse 1", second));
    EXPECT_FALSE(verifyPassword("Correct Horse 2", first));
    EXPECT_FALSE(verifyPassword("", first));
    // The rows include a missing hash field, costs of 0 and 99999999, and another scheme's name.
    // Each must give false rather than throw, since an exception would fail the test.
    for (const char* stored : {"", "scrypt$16384$8$1$c2FsdA==", "plain", "scrypt$0$8$1$c2FsdA==$aGFzaA==",
                               "scrypt$99999999$8$1$c2FsdA==$aGFzaA==", "bcrypt$16384$8$1$c2FsdA==$aGFzaA=="}) {
        EXPECT_FALSE(verifyPassword("Correct Horse 1", stored)) << stored;
    }
}

TEST(BackendCrypto, HmacSha256MatchesRfc4231) {
    // Test case 2 of RFC 4231.
    const std::string mac = hmacSha256("Jefe", "what do ya want for nothing?");
    EXPECT_EQ(base64Encode(mac), "W9zBRr9gdU5qBCQmCJV1x1oAPwidJzmDnexYuWTsOEM=");
    EXPECT_TRUE(constantTimeEquals(mac, hmacSha256("Jefe", "what do ya want for nothing?")));
    // Dropping one byte compares 32 bytes with 31, so unequal lengths must count as unequal.
    EXPECT_FALSE(constantTimeEquals(mac, mac.substr(1)));
}

}  // namespace
}  // namespace morvalen::backend
