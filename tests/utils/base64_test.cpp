/*
 * Checks that encoding and decoding are exact inverses for each padding length and for binary
 * data, and that the decoder throws FormatError on malformed text instead of returning a partial
 * result.
 */
#include "utils/base64.h"

#include <gtest/gtest.h>

#include "exceptions/errors.h"

namespace morvalen {
namespace {

TEST(Base64Test, RoundTripsTheStandardVectors) {
    // The last entry passes its length of 3 explicitly, since a plain literal would end at the
    // zero byte; its encoding also covers the "/" character.
    const std::vector<std::pair<std::string, std::string>> vectors{{"", ""},
                                                                   {"f", "Zg=="},
                                                                   {"fo", "Zm8="},
                                                                   {"foo", "Zm9v"},
                                                                   {"foob", "Zm9vYg=="},
                                                                   {"fooba", "Zm9vYmE="},
                                                                   {"foobar", "Zm9vYmFy"},
                                                                   {std::string("\xff\xfe\x00", 3), "//4A"}};
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(base64Encode(plain), encoded);
        EXPECT_EQ(base64Decode(encoded), plain);
    }
}

TEST(Base64Test, RefusesMalformedText) {
    // Covers missing, excess, inner and leading padding, a character of the URL alphabet and a
    // trailing newline.
    for (const std::string bad : {"Zg=", "Zg", "Z===", "Zm9v=Zm9", "Zm-v", "Zm9v\n", "=Zm9"}) {
        EXPECT_THROW(base64Decode(bad), FormatError) << bad;
    }
}

}  // namespace
}  // namespace morvalen
