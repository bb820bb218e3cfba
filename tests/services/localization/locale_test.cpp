/*
 * Covers how locale text becomes a Locale and how its parts are normalised. Parsing accepts both
 * separators and yields an empty optional for malformed text, while the constructor takes the
 * parts directly. Both routes replace deprecated language codes, so locales written differently
 * can compare equal.
 */
#include "services/localization/locale.h"

#include <gtest/gtest.h>

namespace morvalen {
namespace {

TEST(LocaleTest, ParsesLanguageScriptAndRegion) {
    struct Case {
        const char* text;
        const char* language;
        const char* script;  // nullptr: none
        const char* region;  // nullptr: none
        const char* form;
    };
    // The form is the normalised text, always joined by underscores: "zh-hans" becomes "zh_Hans".
    // A variant is dropped, so "ca-ES-valencia" gives "ca_ES", and "iw_IL" gives "he_IL" through
    // the canonical code.
    const Case cases[] = {
        {"pt", "pt", nullptr, nullptr, "pt"},          {"pt_BR", "pt", nullptr, "BR", "pt_BR"},
        {"en-US", "en", nullptr, "US", "en_US"},       {"zh_Hant_TW", "zh", "Hant", "TW", "zh_Hant_TW"},
        {"zh-hans", "zh", "Hans", nullptr, "zh_Hans"}, {"es-419", "es", nullptr, "419", "es_419"},
        {"EN_us", "en", nullptr, "US", "en_US"},       {"ca-ES-valencia", "ca", nullptr, "ES", "ca_ES"},
        {"iw_IL", "he", nullptr, "IL", "he_IL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<Locale> locale = Locale::parse(c.text);
        // Ends the test when parsing fails, since the lines below dereference the optional.
        ASSERT_TRUE(locale.has_value());
        EXPECT_EQ(locale->language(), c.language);
        EXPECT_EQ(locale->script(), c.script ? std::optional<std::string>(c.script) : std::nullopt);
        EXPECT_EQ(locale->region(), c.region ? std::optional<std::string>(c.region) : std::nullopt);
        EXPECT_EQ(locale->toString(), c.form);
    }
}

TEST(LocaleTest, RejectsTextThatIsNoLocale) {
    // Empty parts, a leading digit, a stray sign or space and languages of the wrong length are
    // each refused as a whole; "en_" is not cut down to "en".
    for (const char* text : {"", "e", "en_", "en__US", "_US", "1en", "engl", "en_U$", "en US", "toolonglanguage"}) {
        EXPECT_FALSE(Locale::parse(text).has_value()) << text;
    }
}

TEST(LocaleTest, CanonicalLanguageCodeReplacesDeprecatedSubtags) {
    const std::pair<const char*, const char*> cases[] = {
        {"in", "id"},  {"iw", "he"},   {"ji", "yi"},   {"jw", "jv"},   {"mo", "ro"}, {"aam", "aas"},
        {"adp", "dz"}, {"kzj", "dtp"}, {"tdu", "dtp"}, {"yuu", "yug"}, {"IW", "he"}, {"en", "en"},
        {"DE", "de"},  {"he", "he"},   {"id", "id"},   {"zh", "zh"},
    };
    // Case is folded before the lookup, so "IW" gives "he", and a current code such as "DE" only
    // becomes lower case.
    for (const auto& [code, canonical] : cases) {
        EXPECT_EQ(canonicalLanguageCode(code), canonical) << code;
    }
    // No supported language is a deprecated subtag.
    for (const char* code : {"ca", "de", "en", "es", "et", "fr", "it", "pt"}) {
        EXPECT_EQ(canonicalLanguageCode(code), code);
    }
}

TEST(LocaleTest, ConstructorNormalisesEveryPart) {
    const Locale locale("MO", std::string("latn"), std::string("md"));
    EXPECT_EQ(locale.toString(), "ro_Latn_MD");
    EXPECT_EQ(Locale("en"), Locale("EN"));
    // An empty region counts as none, not as a region with empty text.
    EXPECT_EQ(Locale("en", std::nullopt, std::string("")).region(), std::nullopt);
}

}  // namespace
}  // namespace morvalen
