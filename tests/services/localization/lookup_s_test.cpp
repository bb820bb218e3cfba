/*
 * Checks how a locale, given as text or as a Locale, leads to the table of texts for its language.
 * The region and script play no part in the choice, and the language is compared in its canonical
 * form. An unsupported language throws an ArgumentError that names the locale, and isSupported
 * answers the same question without throwing.
 */
#include "services/localization/lookup_s.h"

#include <gtest/gtest.h>

#include "exceptions/errors.h"

namespace morvalen {
namespace {

// Returns the message of the expected error. The fixed text stands for a lookup that succeeded, so
// a missing error shows up as a failed comparison.
std::string failureOf(std::string_view locale) {
    try {
        lookupS(locale);
    } catch (const ArgumentError& e) {
        return e.what();
    }
    return "no failure";
}

TEST(LookupSTest, SupportedLocalesGiveTheirLanguageWhateverTheRegion) {
    const std::pair<const char*, const char*> cases[] = {
        {"en", "en"},    {"en_US", "en"}, {"en_GB", "en"},      {"pt_BR", "pt"}, {"pt-PT", "pt"},
        {"de_AT", "de"}, {"ca", "ca"},    {"es-419", "es"},     {"et_EE", "et"}, {"fr_CA", "fr"},
        {"it", "it"},    {"FR", "fr"},    {"de_Latn_CH", "de"},
    };
    for (const auto& [locale, language] : cases) {
        EXPECT_EQ(lookupS(locale).localeName(), language) << locale;
    }
    // Compares an actual text as well, since the locale name alone would not show that the
    // Portuguese messages are in use.
    EXPECT_EQ(lookupS("pt_BR").canvasToolbarLabelSolve(), SPt().canvasToolbarLabelSolve());
    EXPECT_EQ(lookupS(Locale("en", std::nullopt, std::string("US"))).localeName(), "en");
}

TEST(LookupSTest, UnsupportedLocaleFailsWithTheLocaleInItsMessage) {
    EXPECT_EQ(failureOf("sv"),
              "S.delegate failed to load unsupported locale \"sv\". This is likely an issue with the "
              "localizations generation tool. Please report this fault to the developers, together with a "
              "small sample program that shows it and the configuration of the message table generator.");
    EXPECT_NE(failureOf("sv_SE").find("\"sv_SE\""), std::string::npos);
    // Text that parses is named in its normalised form, with underscores; text that does not parse
    // is quoted as given.
    EXPECT_NE(failureOf("zh-Hant-TW").find("\"zh_Hant_TW\""), std::string::npos);
    // "iw" is Hebrew under its canonical code, which the program does not speak.
    EXPECT_NE(failureOf("iw").find("\"he\""), std::string::npos);
    EXPECT_NE(failureOf("not a locale").find("\"not a locale\""), std::string::npos);
    EXPECT_THROW(lookupS(Locale("he")), ArgumentError);
}

TEST(LookupSTest, IsSupportedLooksAtTheCanonicalLanguageOnly) {
    EXPECT_TRUE(isSupported(Locale("pt")));
    EXPECT_TRUE(isSupported(*Locale::parse("pt_BR")));
    EXPECT_TRUE(isSupported(*Locale::parse("de-CH")));
    EXPECT_FALSE(isSupported(*Locale::parse("zh_Hant_TW")));
    EXPECT_FALSE(isSupported(Locale("he")));
    EXPECT_FALSE(isSupported(Locale("iw")));
    EXPECT_FALSE(isSupported(Locale("sv")));
    // Ties the list to the lookup: a code added to it without a table of its own fails here.
    for (std::string_view code : kSupportedLanguages) {
        EXPECT_TRUE(isSupported(Locale(code))) << code;
        EXPECT_EQ(lookupS(Locale(code)).localeName(), code);
    }
}

TEST(LookupSTest, LanguageClassesCarryTheirCode) {
    EXPECT_EQ(SCa().localeName(), "ca");
    EXPECT_EQ(SDe().localeName(), "de");
    EXPECT_EQ(SEn().localeName(), "en");
    EXPECT_EQ(SEs().localeName(), "es");
    EXPECT_EQ(SEt().localeName(), "et");
    EXPECT_EQ(SFr().localeName(), "fr");
    EXPECT_EQ(SIt().localeName(), "it");
    EXPECT_EQ(SPt().localeName(), "pt");
}

}  // namespace
}  // namespace morvalen
