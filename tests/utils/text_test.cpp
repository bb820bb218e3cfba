/*
 * Checks the text helpers on input where bytes, code points and UTF-16 units differ, and the
 * strict reading and writing of numbers. The tests are independent of one another and share no
 * state.
 */
#include "utils/text.h"

#include <gtest/gtest.h>

namespace morvalen {

TEST(Text, TrimAndCollapse) {
    EXPECT_EQ(text::trim("  Maths \t"), "Maths");
    // The no-break space and the ideographic space are trimmed like ASCII blanks.
    EXPECT_EQ(text::trim("\u00a0Anna\u3000"), "Anna");
    EXPECT_EQ(text::trim("   "), "");
    EXPECT_EQ(text::collapseWhitespace("  Year   1\t A "), "Year 1 A");
}

TEST(Text, UnicodeCase) {
    // The sharp s becomes two letters, so upper-casing can change the length of a text.
    EXPECT_EQ(text::toUpper("Straße"), "STRASSE");
    EXPECT_EQ(text::toUpper("joão ñandú"), "JOÃO ÑANDÚ");
    EXPECT_EQ(text::toLower("ÀÉÎ ΣΑ Ж"), "àéî σα ж");
}

TEST(Text, Utf16LengthAndOrder) {
    // The letter is one UTF-16 unit and the emoji a surrogate pair of two, which makes three.
    EXPECT_EQ(text::utf16Length("a😀"), 3u);
    // U+FF5E sorts after U+1F600 by code point but before it by UTF-16 code unit.
    EXPECT_LT(text::compareUtf16("\xF0\x9F\x98\x80", "\xEF\xBD\x9E"), 0);
    EXPECT_EQ(text::fromUtf16(text::toUtf16("ÿ😀x")), "ÿ😀x");
}

TEST(Text, StrictDecimal) {
    struct Case {
        const char* in;
        std::optional<std::int64_t> out;
    };
    // A sign and leading zeros are accepted, blanks and fractions are not. One past either end of
    // the range gives no value instead of wrapping, as 9223372036854775808 shows.
    const Case cases[] = {{"007", 7},
                          {"-3", -3},
                          {"+4", 4},
                          {"", std::nullopt},
                          {" 1", std::nullopt},
                          {"1.0", std::nullopt},
                          {"abc", std::nullopt},
                          {"-", std::nullopt},
                          {"9223372036854775807", INT64_MAX},
                          {"9223372036854775808", std::nullopt},
                          {"-9223372036854775808", INT64_MIN}};
    for (const auto& c : cases) EXPECT_EQ(text::parseDecimal(c.in), c.out) << c.in;
    EXPECT_EQ(text::parseDecimalTrimmed(" 42 "), 42);
}

TEST(Text, InvalidUtf8DecodesAsReplacement) {
    // The lead byte C3 lacks its second byte and gives one replacement; C0 and AF are each invalid
    // alone and give two.
    EXPECT_EQ(text::decodeUtf8("a\xC3"), (std::vector<char32_t>{U'a', 0xFFFD}));
    EXPECT_EQ(text::decodeUtf8("\xC0\xAF"), (std::vector<char32_t>{0xFFFD, 0xFFFD}));
}

TEST(Text, DoubleText) {
    EXPECT_EQ(text::doubleText(1.0), "1.0");
    EXPECT_EQ(text::doubleText(0.5), "0.5");
    EXPECT_EQ(text::doubleText(-2.0), "-2.0");
}

}  // namespace morvalen
