/*
 * Checks colour parsing, the colour derived from a name, the timetable palette with its random
 * picks, and the value behaviour of MVColor. Each accepted spelling ends up as one upper-case
 * "#RRGGBB" text, and equality, hashing and the printed form are checked against that single form.
 * Random picks draw from a source that is either passed in or installed for a scope, so equal
 * seeds must give equal colours.
 */
#include "objects/mv_color.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "exceptions/errors.h"
#include "utils/random_source.h"

namespace morvalen {
namespace {

// Answers the FormatError's text, or a marker when parsing succeeds, so that a wrongly accepted
// input shows as a text mismatch.
std::string formatErrorOf(const std::string& text) {
    try {
        MVColor::fromHex(text);
    } catch (const FormatError& error) {
        return error.what();
    }
    return "(no error)";
}

TEST(MVColor, FromHexNormalisesEveryAcceptedForm) {
    // Blanks around the text are trimmed, the "#" is optional and three digits are doubled one by
    // one: "#1a2" becomes 11, AA, 22.
    const std::pair<const char*, const char*> cases[] = {
        {"3f51b5", "#3F51B5"}, {"#3f51b5", "#3F51B5"}, {"  #3F51B5\t", "#3F51B5"},
        {"#abc", "#AABBCC"},   {"abc", "#AABBCC"},     {"#1a2", "#11AA22"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(MVColor::fromHex(input).hex(), expected) << input;
    }
}

TEST(MVColor, FromHexRefusesWithTheArgumentAsPassed) {
    EXPECT_EQ(formatErrorOf("#GGG"), "Invalid hex color format: #GGG (contains non-hex characters)");
    // The stored form's length with a wrong digit: the quick reading of "#RRGGBB" must not take it.
    EXPECT_EQ(formatErrorOf("#12345z"), "Invalid hex color format: #12345z (contains non-hex characters)");
    // The length is judged after trimming, so six characters pass and the "x" is what fails. The
    // message still quotes the untrimmed argument, hence the doubled blanks.
    EXPECT_EQ(formatErrorOf(" 12345x "), "Invalid hex color format:  12345x  (contains non-hex characters)");
    EXPECT_EQ(formatErrorOf("#12345"), "Invalid hex color format: #12345 (expected #RRGGBB or #RGB)");
    // Eight digits are refused by length, so a form with an alpha part is not accepted.
    EXPECT_EQ(formatErrorOf("#FF3F51B5"), "Invalid hex color format: #FF3F51B5 (expected #RRGGBB or #RGB)");
    EXPECT_EQ(formatErrorOf(""), "Invalid hex color format:  (expected #RRGGBB or #RGB)");
    // Characters are counted, not bytes: three accented letters are a #RGB form with bad digits.
    EXPECT_EQ(formatErrorOf("#ééé"), "Invalid hex color format: #ééé (contains non-hex characters)");
}

TEST(MVColor, ForNameIsStableAndBlindToCaseAndBlanks) {
    // An empty or blank name gets the same colour as the palette's first entry.
    EXPECT_EQ(MVColor::forName("").hex(), "#3F51B5");
    EXPECT_EQ(MVColor::forName("   ").hex(), "#3F51B5");
    // Pinned values: a change of the hash would recolour every imported subject.
    EXPECT_EQ(MVColor::forName("Maths").hex(), "#9C27B0");
    EXPECT_EQ(MVColor::forName("  MATHS ").hex(), "#9C27B0");
    EXPECT_EQ(MVColor::forName("Physics").hex(), "#C2185B");
    EXPECT_EQ(MVColor::forName("Éducation physique").hex(), "#5D4037");
    // Lower-casing has to cover accented letters too, or the two spellings of this subject would
    // get different colours.
    EXPECT_EQ(MVColor::forName("ÉDUCATION PHYSIQUE").hex(), "#5D4037");
    EXPECT_EQ(MVColor::forName("a").hex(), "#F06292");
}

TEST(MVColor, PaletteAndRandomPicks) {
    const auto palette = MVColor::getTimetablePalette();
    ASSERT_EQ(palette.size(), 36u);
    EXPECT_EQ(palette.front().hex(), "#3F51B5");
    // Pinning the first, a middle and the last entry catches shifts that the size alone would
    // miss.
    EXPECT_EQ(palette[15].hex(), "#FF6F00");
    EXPECT_EQ(palette.back().hex(), "#AED581");
    std::set<std::string> paletteTexts;
    for (const auto& c : palette) paletteTexts.insert(c.hex());
    // The set drops duplicates, so 36 texts mean that the palette has no colour twice.
    EXPECT_EQ(paletteTexts.size(), 36u);

    SeededRandomSource first(42);
    SeededRandomSource second(42);
    std::set<std::string> seen;
    // If picks are even, 500 draws leave one of 36 colours unseen with a chance of roughly 3 in
    // 100,000, and the fixed seed makes the outcome repeatable.
    for (int i = 0; i < 500; ++i) {
        const MVColor a = MVColor::randomTimetableColor(first);
        EXPECT_EQ(a, MVColor::randomTimetableColor(second));
        EXPECT_TRUE(paletteTexts.count(a.hex())) << a.hex();
        seen.insert(a.hex());
    }
    EXPECT_EQ(seen.size(), 36u);  // every index reachable, the last one included

    // While the scope lives, the overload without an argument draws from the installed source, so
    // it matches a separate source with the same seed.
    ScopedRandomSource scoped(7);
    SeededRandomSource same(7);
    EXPECT_EQ(MVColor::randomTimetableColor(), MVColor::randomTimetableColor(same));
}

TEST(MVColor, DisplayColorEqualityAndText) {
    const DisplayColor orange = MVColor::fromHex("#FF9800").displayColor();
    EXPECT_DOUBLE_EQ(orange.alpha, 1.0);
    EXPECT_DOUBLE_EQ(orange.red, 1.0);
    // Channels are scaled by 255: hex 98 is 152, giving 152/255.
    EXPECT_DOUBLE_EQ(orange.green, 152.0 / 255.0);
    EXPECT_DOUBLE_EQ(orange.blue, 0.0);

    EXPECT_EQ(MVColor::fromHex("abc"), MVColor::fromHex("#AABBCC"));
    EXPECT_FALSE(MVColor::fromHex("abc") == MVColor::fromHex("#AABBCD"));
    // Equal colours must hash equally, or lookups in unordered containers would miss them.
    EXPECT_EQ(std::hash<MVColor>{}(MVColor::fromHex("abc")), std::hash<MVColor>{}(MVColor::fromHex("#aabbcc")));
    EXPECT_EQ(MVColor::fromHex("abc").toString(), "MVColor(#AABBCC)");
}

}  // namespace
}  // namespace morvalen
