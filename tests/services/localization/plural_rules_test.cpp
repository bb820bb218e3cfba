/*
 * Checks the two steps that pick a plural form: pluralCategory sorts a count by the rules of a
 * language, and choosePluralForm turns that into one of the forms a message has.
 */
#include "services/localization/plural_rules.h"

#include <climits>

#include <gtest/gtest.h>

namespace morvalen::l10n {
namespace {

TEST(PluralRulesTest, CategoriesOfWholeNumbers) {
    using C = PluralCategory;
    struct Case {
        const char* language;
        long long count;
        PluralCategory category;
    };
    // The sign is ignored, so -1 counts as one in English. LLONG_MIN has no positive counterpart
    // in long long, so plain negation would overflow. Whole millions are "many" in French,
    // Portuguese, Spanish and Italian, but 1000001 is not.
    const Case cases[] = {
        {"en", 0, C::other},         {"en", 1, C::one},           {"en", 2, C::other},      {"en", -1, C::one},
        {"de", 1, C::one},           {"et", 1, C::one},           {"et", 0, C::other},      {"de", 1000000, C::other},
        {"fr", 0, C::one},           {"fr", 1, C::one},           {"fr", 2, C::other},      {"fr", 1000000, C::many},
        {"pt", 0, C::one},           {"pt", 1, C::one},           {"pt", 5, C::other},      {"pt", 2000000, C::many},
        {"es", 0, C::other},         {"es", 1, C::one},           {"es", 1000000, C::many}, {"es", 1000001, C::other},
        {"ca", 0, C::other},         {"ca", 1, C::one},           {"it", 0, C::other},      {"it", 1000000, C::many},
        {"en", LLONG_MIN, C::other}, {"fr", LLONG_MIN, C::other},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pluralCategory(c.language, c.count), c.category) << c.language << " " << c.count;
    }
}

TEST(PluralRulesTest, FormChoice) {
    using F = PluralForm;
    // zero form first where present, then exactly 1, then the category.
    EXPECT_EQ(choosePluralForm("fr", 0, true), F::zero);
    EXPECT_EQ(choosePluralForm("en", 0, true), F::zero);
    EXPECT_EQ(choosePluralForm("fr", 0, false), F::one);
    EXPECT_EQ(choosePluralForm("pt", 0, false), F::one);
    // Without a zero form, zero takes the category of the language, which is "one" only for French
    // and Portuguese among these eight.
    for (const char* language : {"ca", "de", "en", "es", "et", "it"}) {
        EXPECT_EQ(choosePluralForm(language, 0, false), F::other) << language;
    }
    for (const char* language : {"ca", "de", "en", "es", "et", "fr", "it", "pt"}) {
        EXPECT_EQ(choosePluralForm(language, 1, true), F::one) << language;
        EXPECT_EQ(choosePluralForm(language, 2, true), F::other) << language;
        EXPECT_EQ(choosePluralForm(language, 5, false), F::other) << language;
        // Messages have no form for "many", so a million falls to "other" even where the category
        // is "many".
        EXPECT_EQ(choosePluralForm(language, 1000000, false), F::other) << language;
    }
}

}  // namespace
}  // namespace morvalen::l10n
