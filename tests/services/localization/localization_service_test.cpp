/*
 * Tests the service that picks, switches and stores the language, and the reading of the system
 * locale from environment variables. At start the service takes the stored language, else the
 * system one, else English, and writes nothing. A switch first replaces the shared texts, then
 * stores the code, then notifies the listeners, so a failed write leaves the new language active
 * but unannounced. The tasks are driven to their end by awaitTask on a manual executor, with an
 * in-memory store in place of real preferences.
 */
#include "services/localization/localization_service.h"

#include <gtest/gtest.h>

#include <map>

#include "exceptions/errors.h"
#include "interfaces/manual_executor.h"
#include "services/localization/app_strings.h"
#include "services/localization/system_locale.h"
#include "support/await_task.h"
#include "support/memory_key_value_store.h"

namespace morvalen {
namespace {

using testing::awaitTask;

class LocalizationServiceTest : public ::testing::Test {
protected:
    // The service changes the shared text table, which outlives the fixture; without this reset a
    // test that expects English at the start would depend on the order of the tests.
    void TearDown() override { updateAppStrings(Locale("en")); }

    // Captures the text by value, so the source stays valid after the argument is gone. Text that
    // is no locale gives an empty optional.
    LocalizationService::SystemLocaleSource system(const std::string& text) {
        return [text] { return Locale::parse(text); };
    }

    ManualExecutor executor;
    testing::MemoryKeyValueStore preferences;
};

TEST_F(LocalizationServiceTest, StartsInTheStoredElseTheSystemElseEnglish) {
    struct Case {
        std::optional<std::string> stored;
        std::string system;
        std::string expected;
    };
    // An unsupported stored code is passed over in favour of the system: "xx" with "it_IT" gives
    // "it", and with "ja_JP" English remains. The region never survives, so "de_CH" gives plain
    // "de".
    const std::vector<Case> cases{
        {std::nullopt, "de_CH", "de"}, {std::nullopt, "zh_CN", "en"}, {"fr", "de_DE", "fr"},
        {"xx", "it_IT", "it"},         {"xx", "ja_JP", "en"},         {std::nullopt, "pt_BR", "pt"},
        {std::nullopt, "es_MX", "es"}, {"iw", "et_EE", "et"},
    };
    for (const auto& c : cases) {
        testing::MemoryKeyValueStore store;
        if (c.stored) {
            store.setString(LocalizationService::localeKey, *c.stored);
        }
        // Seeding the store goes through setString too, so the counter restarts here and counts
        // only what the service writes.
        store.writeCount = 0;
        LocalizationService service(store, system(c.system));
        int notified = 0;
        const Connection connection = service.addListener([&notified] { ++notified; });
        // Before initialize the service reports English, whatever is stored.
        EXPECT_EQ(service.currentLocale().language(), "en");
        awaitTask(executor, service.initialize());
        EXPECT_EQ(service.currentLocale(), Locale(c.expected)) << c.system;
        EXPECT_EQ(appStrings().localeName(), c.expected) << c.system;
        EXPECT_TRUE(service.isInitialized());
        EXPECT_EQ(notified, 1);
        // Starting never writes the choice; an unsupported stored one stays as it was.
        EXPECT_EQ(store.writeCount, 0);
        EXPECT_EQ(store.getString(LocalizationService::localeKey), c.stored);
    }
}

TEST_F(LocalizationServiceTest, InitializesOnlyOnce) {
    LocalizationService service(preferences, system("de_DE"));
    int notified = 0;
    const Connection connection = service.addListener([&notified] { ++notified; });
    awaitTask(executor, service.initialize());
    // A second reading of the store would now find "fr"; the locale staying "de" shows that the
    // repeated call does not look again.
    preferences.setString(LocalizationService::localeKey, "fr");
    awaitTask(executor, service.initialize());
    EXPECT_EQ(service.currentLocale(), Locale("de"));
    EXPECT_EQ(notified, 1);
}

TEST_F(LocalizationServiceTest, SwitchingChangesTheTextsBeforeStoringAndNotifiesAfter) {
    LocalizationService service(preferences, system("en_GB"));
    awaitTask(executor, service.initialize());
    std::vector<std::string> events;
    const Connection connection =
        service.addListener([&events] { events.push_back("notified " + appStrings().localeName()); });
    // Records which text table is in force at the moment of the write. "stored app_locale ca" can
    // only appear if the texts had changed before.
    preferences.onWrite = [&events](const std::string& key) {
        events.push_back("stored " + key + " " + appStrings().localeName());
    };

    awaitTask(executor, service.setLocale(*Locale::parse("ca_ES")));
    EXPECT_EQ(events, (std::vector<std::string>{"stored app_locale ca", "notified ca"}));
    EXPECT_EQ(preferences.getString(LocalizationService::localeKey), "ca");
    EXPECT_EQ(service.currentLocale(), Locale("ca"));
    EXPECT_FALSE(service.currentLocale().region());

    // The language shown already, and one outside the eight: nothing at all.
    events.clear();
    // Only the language counts, so Catalan with another region is no change and causes neither a
    // write nor a notice.
    awaitTask(executor, service.setLocale(Locale("ca", std::nullopt, "AD")));
    awaitTask(executor, service.setLocale(Locale("ja")));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(appStrings().localeName(), "ca");

    // The first switch makes real events, which are cleared; "pt_PT" then meets "pt" already in
    // force and adds none.
    awaitTask(executor, service.setLocale(*Locale::parse("pt_BR")));
    events.clear();
    awaitTask(executor, service.setLocale(*Locale::parse("pt_PT")));
    EXPECT_TRUE(events.empty());
}

TEST_F(LocalizationServiceTest, AStoreFailureLeavesTheSwitchMadeButUnannounced) {
    LocalizationService service(preferences, system("en"));
    awaitTask(executor, service.initialize());
    int notified = 0;
    const Connection connection = service.addListener([&notified] { ++notified; });
    preferences.failWrites = true;
    // The error passes through to the caller. The switch comes before the write and is not rolled
    // back, while the notice comes after it and is never reached.
    EXPECT_THROW(awaitTask(executor, service.setLocale(Locale("fr"))), FileSystemError);
    EXPECT_EQ(service.currentLocale(), Locale("fr"));
    EXPECT_EQ(appStrings().localeName(), "fr");
    EXPECT_EQ(notified, 0);
}

TEST(LocalizationServiceOrderTest, ListsTheLanguagesInTheProfileScreensOrder) {
    EXPECT_EQ(std::vector<std::string_view>(LocalizationService::supportedLanguages.begin(),
                                            LocalizationService::supportedLanguages.end()),
              (std::vector<std::string_view>{"en", "es", "ca", "fr", "de", "it", "et", "pt"}));
    EXPECT_TRUE(LocalizationService::isSupportedCode("et"));
    // The check is exact: it neither maps deprecated codes nor folds case, unlike Locale.
    EXPECT_FALSE(LocalizationService::isSupportedCode("iw"));
    EXPECT_FALSE(LocalizationService::isSupportedCode("EN"));
}

TEST(SystemLocaleTest, TakesTheFirstSetVariable) {
    struct Case {
        std::map<std::string, std::string> environment;
        std::optional<std::string> expected;
    };
    // An empty variable is skipped, but "C" in LC_ALL ends the search with no locale even though
    // LANG names French. From a value only the first list entry is used, without encoding or
    // modifier: "es_MX.utf8@euro" gives "es_MX".
    const std::vector<Case> cases{
        {{{"LANGUAGE", "de_CH:en"}, {"LANG", "fr_FR.UTF-8"}}, "de_CH"},
        {{{"LANGUAGE", ""}, {"LC_ALL", "pt_BR.UTF-8"}, {"LANG", "fr_FR"}}, "pt_BR"},
        {{{"LC_MESSAGES", "es_MX.utf8@euro"}, {"LANG", "fr_FR"}}, "es_MX"},
        {{{"LANG", "et_EE.UTF-8"}}, "et_EE"},
        {{{"LC_ALL", "C"}, {"LANG", "fr_FR"}}, std::nullopt},
        {{{"LANG", "C.UTF-8"}}, std::nullopt},
        {{{"LANG", "POSIX"}}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        // The lookup reads the case's own map, so the result does not depend on the environment
        // the tests run in. A missing name gives no value, which differs from an empty one.
        const auto locale = systemLocaleFrom([&c](const char* name) -> std::optional<std::string> {
            const auto it = c.environment.find(name);
            return it == c.environment.end() ? std::nullopt : std::optional<std::string>(it->second);
        });
        EXPECT_EQ(locale ? std::optional<std::string>(locale->toString()) : std::nullopt, c.expected);
    }
}

}  // namespace
}  // namespace morvalen
