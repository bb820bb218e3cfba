/*
 * Checks the shared table of texts that updateAppStrings replaces: copies taken earlier stay
 * unchanged, and a refused language changes nothing.
 */
#include "services/localization/app_strings.h"

#include <gtest/gtest.h>

#include "exceptions/errors.h"

namespace morvalen {
namespace {

class AppStringsTest : public ::testing::Test {
protected:
    // The table outlives a single test, so English is put back for the next one, which may assert
    // it as its start.
    void TearDown() override { updateAppStrings(Locale("en")); }
};

TEST_F(AppStringsTest, ReplacingTheTableLeavesEarlierCopiesWhole) {
    const S before = appStrings();
    ASSERT_EQ(before.localeName(), "en");
    updateAppStrings(*Locale::parse("de_DE"));

    EXPECT_EQ(appStrings().localeName(), "de");
    EXPECT_EQ(S::of().localeName(), "de");
    EXPECT_EQ(appStrings().courseWizardDialogCreate(3), "3 Kurse erstellen");
    // The table taken before the change still speaks English.
    EXPECT_EQ(before.localeName(), "en");
    EXPECT_EQ(before.courseWizardDialogCreate(3), "Create 3 Courses");
}

TEST_F(AppStringsTest, UnsupportedLanguageKeepsTheCurrentTable) {
    // French rather than the usual English, so that a fall back to the default would show.
    updateAppStrings(Locale("fr"));
    EXPECT_THROW(updateAppStrings(Locale("sv")), ArgumentError);
    EXPECT_EQ(appStrings().localeName(), "fr");
}

}  // namespace
}  // namespace morvalen
