/*
 * Checks which locales the delegate supports and how it loads their texts. Support goes by
 * language, loading is finished by the time startTask returns, and a failed lookup reaches the
 * callback as an error message in the outcome.
 */
#include "services/localization/s_delegate.h"

#include <gtest/gtest.h>

#include <optional>

namespace morvalen {

TEST(SDelegate, SupportsTheEightLanguagesWhateverTheRegion) {
    const SDelegate delegate;
    EXPECT_TRUE(delegate.isSupported(Locale("pt", std::nullopt, "BR")));
    EXPECT_TRUE(delegate.isSupported(Locale("de")));
    EXPECT_FALSE(delegate.isSupported(Locale("he")));
    EXPECT_FALSE(delegate.isSupported(Locale("iw")));
    EXPECT_FALSE(delegate.isSupported(Locale("zh", "Hant", "TW")));
    EXPECT_FALSE(delegate.shouldReload(SDelegate()));
}

TEST(SDelegate, LoadEndsAtOnceWithTheLocalesTable) {
    const SDelegate delegate;
    // Stands outside the task because the callback writes it by reference while the load runs.
    std::optional<std::string> language;
    auto started = startTask(delegate.load(Locale("fr", std::nullopt, "CA")),
                             [&](TaskOutcome<S> outcome) { language = outcome.value().localeName(); });
    EXPECT_TRUE(started.isDone());
    EXPECT_EQ(language, "fr");
}

TEST(SDelegate, LoadOfAnUnsupportedLocaleFailsWithTheLookupError) {
    const SDelegate delegate;
    std::string error;
    auto started = startTask(delegate.load(Locale("sv", std::nullopt, "SE")),
                             [&](TaskOutcome<S> outcome) { error = outcome.errorMessage(); });
    EXPECT_TRUE(started.isDone());
    // Only a fragment is compared, so the rest of the message may change; the locale must appear
    // in it with its region, as sv_SE.
    EXPECT_NE(error.find("unsupported locale \"sv_SE\""), std::string::npos) << error;
}

}  // namespace morvalen
