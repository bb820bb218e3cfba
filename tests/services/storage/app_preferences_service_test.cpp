// The application preferences on a real JSON file store in a private directory.

#include "services/storage/app_preferences_service.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "services/storage/json_file_store.h"
#include "support/document_testing.h"
#include "utils/iso_time_parse.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;
using document_testing::readAll;
using document_testing::ScratchDirectory;
using document_testing::writeAll;
using document_testing::WriteFault;
using Paths = std::vector<std::string>;

// The service and the tests share one store object, so a test can plant raw values behind the
// service's back and look at what it really wrote. The scratch directory is declared first because
// the store path is built from it, and members are initialized in order of declaration.
struct PreferencesTest : ::testing::Test {
    ScratchDirectory directory;
    std::string storePath = directory.file("config/morvalen-timetable/preferences.json");
    std::shared_ptr<JsonFileStore> store = std::make_shared<JsonFileStore>(storePath);
    AppPreferencesService preferences;

    PreferencesTest() { preferences.initialize(store); }

    // A document file that exists, so the recent-files filter keeps it.
    std::string existing(const std::string& name) {
        const auto path = directory.file(name);
        writeAll(path, "{}");
        return path;
    }
};

TEST_F(PreferencesTest, RecentFilesKeepTheTenMostRecentWithoutDuplicates) {
    Paths added;
    for (int i = 0; i < 11; ++i) {
        added.push_back(existing("f" + std::to_string(i) + ".mvx"));
        preferences.addRecentFile(added.back());
    }
    // The files were added oldest first, f0 to f10. The reverse iterators therefore give f10 down
    // to f1, which is the newest-first order the service answers in.
    Paths expected(added.rbegin(), added.rbegin() + 10);
    EXPECT_EQ(preferences.getRecentFiles(), expected) << "the eleventh drops the oldest";

    // f5 is already in the full list, so adding it again moves it to the front. The list keeps its
    // ten entries instead of pushing out f1.
    preferences.addRecentFile(added[5]);
    const auto recent = preferences.getRecentFiles();
    ASSERT_EQ(recent.size(), 10u);
    EXPECT_EQ(recent.front(), added[5]);
    EXPECT_EQ(std::count(recent.begin(), recent.end(), added[5]), 1);

    // A deleted file is not answered but stays stored until it is removed.
    std::remove(added[10].c_str());
    EXPECT_EQ(preferences.getRecentFiles().size(), 9u);
    // Reading the key straight from the store goes round the filter for existing files. Ten stored
    // entries against nine answered show that the filter works on reading and does not rewrite the
    // list.
    EXPECT_EQ(store->getStringList("recent_files")->size(), 10u);
    preferences.removeRecentFile(added[10]);
    EXPECT_EQ(store->getStringList("recent_files")->size(), 9u);
    preferences.clearRecentFiles();
    // Clearing removes the key itself and does not leave an empty list behind.
    EXPECT_FALSE(store->containsKey("recent_files"));
}

TEST_F(PreferencesTest, ValuesSurviveTheNextRun) {
    preferences.addRecentFile(existing("kept.mvx"));
    EXPECT_TRUE(preferences.setAppSchoolName("Escola Nova"));
    preferences.setSolverResultUploadOptOut(true);

    // The second service gets a store of its own on the same path and shares no memory with the
    // first. It can only see what the setters had already written to the file, as nothing here
    // asks for a separate save.
    AppPreferencesService nextRun;
    nextRun.initialize(std::make_shared<JsonFileStore>(storePath));
    EXPECT_EQ(nextRun.getRecentFiles(), Paths{directory.file("kept.mvx")});
    EXPECT_EQ(nextRun.getAppSchoolName(), "Escola Nova");
    EXPECT_TRUE(nextRun.solverResultUploadOptOut());
}

TEST_F(PreferencesTest, IgnoredBackupsReadNumbersAsIntegersAndCorruptTextAsEmpty) {
    // The fraction is cut off, so 12.7 is read as 12. The second number does not fit in 32 bits
    // and has to pass through as a 64-bit integer.
    store->setString("ignored_backups", R"({"/a.mvx.bak": 12.7, "/b.mvx.bak": 1736150400000})");
    const auto backups = preferences.getIgnoredBackups();
    EXPECT_EQ(backups, (std::map<std::string, std::int64_t>{{"/a.mvx.bak", 12}, {"/b.mvx.bak", 1736150400000}}));

    // The samples fail at different depths: text that is no JSON, an object whose value is a
    // string, and an array in place of an object. One bad value empties the whole answer.
    for (const char* corrupt : {"not json", R"({"/a.mvx.bak": "soon"})", "[1]", ""}) {
        store->setString("ignored_backups", corrupt);
        EXPECT_TRUE(preferences.getIgnoredBackups().empty()) << corrupt;
        EXPECT_EQ(store->getString("ignored_backups"), corrupt) << "the stored text is left alone";
    }
    // Saving replaces the corrupt text outright, so the next read works again without a repair
    // step.
    preferences.setIgnoredBackups({{"/c.mvx.bak", 5}});
    EXPECT_EQ(preferences.getIgnoredBackups(), (std::map<std::string, std::int64_t>{{"/c.mvx.bak", 5}}));
}

TEST_F(PreferencesTest, SessionRoundTripAndCorruptSessionIsRemoved) {
    EXPECT_FALSE(preferences.hasSessionToRestore());
    SessionState state;
    state.savedAt = parseIsoDateTime("2025-01-06T09:30:05.120");
    state.openFilePaths = {"/a.mvx", "/b.mvx"};
    state.activeFilePath = "/b.mvx";
    WindowState window;
    window.windowId = "1736150400000";
    window.dataEnvironmentFilePath = "/b.mvx";
    window.configuration = Json{{"zoom", 2}};
    window.savedAt = state.savedAt;
    state.windowStates.push_back(window);
    state.preferences = Json{{"sessionRestorationEnabled", true}, {"maxWindowsPerEnvironment", 10}};
    preferences.saveSession(state);
    ASSERT_TRUE(preferences.hasSessionToRestore());

    const auto loaded = preferences.loadSession();
    ASSERT_TRUE(loaded.has_value());
    // Comparing the JSON forms checks the nested window state and the free-form preferences in one
    // step.
    EXPECT_EQ(loaded->toJson(), state.toJson());

    LogCapture log;
    // This text is valid JSON, so the load fails on what the object holds or lacks and not on its
    // syntax.
    store->setString("session_state", R"({"version": "1.0.0"})");
    EXPECT_FALSE(preferences.loadSession().has_value());
    EXPECT_TRUE(log.containsSubstring("AppPreferencesService: corrupted session data — "));
    // A corrupt session is deleted, unlike corrupt ignored backups, which stay as stored. The next
    // start then finds no session to stumble over.
    EXPECT_FALSE(store->containsKey("session_state"));
}

TEST_F(PreferencesTest, SaveSessionPassesAStoreFailureOn) {
    // The fault makes the sync step of a write fail as if the disk were full. It still holds for
    // the later setAppSchoolName call.
    WriteFault fault("sync", ENOSPC);
    SessionState state;
    // The same store failure reaches the caller in two ways: saveSession throws, while
    // setAppSchoolName answers false.
    EXPECT_THROW(preferences.saveSession(state), FileSystemError);
    EXPECT_FALSE(store->containsKey("session_state")) << "memory and file still agree";
    EXPECT_FALSE(preferences.setAppSchoolName("x"));
}

TEST(AppPreferencesServiceBeforeInitialize, AnswersDefaults) {
    AppPreferencesService preferences;
    preferences.addRecentFile("/x.mvx");
    EXPECT_TRUE(preferences.getRecentFiles().empty());
    EXPECT_FALSE(preferences.setAppSchoolName("School"));
    EXPECT_FALSE(preferences.getAppSchoolName().has_value());
    EXPECT_FALSE(preferences.loadSession().has_value());
    EXPECT_TRUE(preferences.getIgnoredBackups().empty());
    EXPECT_FALSE(preferences.solverResultUploadOptOut());
}

TEST_F(PreferencesTest, PanelWidthValidatedOnSaveAndOnLoad) {
    PanelSizePersistence panel([this] { return store; });
    EXPECT_FALSE(panel.loadTreePanelWidth().has_value());
    // Zero is the lowest width accepted. It must come back as a stored 0.0, distinct from the
    // empty optional that means nothing was saved.
    EXPECT_TRUE(panel.saveTreePanelWidth(0.0));
    EXPECT_EQ(panel.loadTreePanelWidth(), 0.0);
    // NaN needs its own check, because each ordered comparison with it is false and a plain test
    // for less than zero would let it through.
    for (const double invalid : {-1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(panel.saveTreePanelWidth(invalid));
    }
    EXPECT_EQ(panel.loadTreePanelWidth(), 0.0);

    LogCapture log;
    // Writing through the store skips the check in saveTreePanelWidth, so the load has to catch
    // the negative width itself.
    store->setDouble("panel_tree_width", -1.0);
    EXPECT_FALSE(panel.loadTreePanelWidth().has_value());
    EXPECT_TRUE(log.contains("PanelSizePersistence: Invalid saved tree panel width: -1.0, removing"));
    EXPECT_FALSE(store->containsKey("panel_tree_width"));
}

TEST(JsonFileStore, DefaultPathFollowsXdgConfigHome) {
    // Both values are copied into strings before the first setenv, which may invalidate the
    // pointers getenv returned. Afterwards the pointers serve only to tell whether a variable was
    // set.
    const char* previousXdg = std::getenv("XDG_CONFIG_HOME");
    const std::string savedXdg = previousXdg ? previousXdg : "";
    const char* previousHome = std::getenv("HOME");
    const std::string savedHome = previousHome ? previousHome : "";

    ::setenv("XDG_CONFIG_HOME", "/cfg/", 1);
    // The trailing slash of the variable must not be doubled in the joined path.
    EXPECT_EQ(JsonFileStore::defaultPath(), "/cfg/morvalen-timetable/preferences.json");
    ::setenv("HOME", "/home/u", 1);
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    // A relative XDG_CONFIG_HOME is ignored, and the path falls back to .config under HOME just as
    // when the variable is unset.
    EXPECT_EQ(JsonFileStore::defaultPath(), "/home/u/.config/morvalen-timetable/preferences.json");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(JsonFileStore::defaultPath(), "/home/u/.config/morvalen-timetable/preferences.json");

    // XDG_CONFIG_HOME is already unset here, so it needs restoring only if it had a value. HOME
    // was overwritten and needs both branches.
    if (previousXdg) ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
    if (previousHome)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}

TEST(JsonFileStore, ACorruptFileReadsAsEmptyAndTypesAreChecked) {
    ScratchDirectory directory;
    const auto path = directory.file("preferences.json");
    writeAll(path, "[not an object");
    JsonFileStore store(path);
    EXPECT_FALSE(store.containsKey("a"));
    store.setString("a", "text");
    // A value of another type raises TypeError; the store neither converts it nor treats the key
    // as missing.
    EXPECT_THROW(store.getDouble("a"), TypeError);
    EXPECT_THROW(store.getStringList("a"), TypeError);
    // The first write replaces the corrupt content, leaving a file with just the new key.
    EXPECT_EQ(Json::parse(readAll(path)), (Json{{"a", "text"}}));
}

}  // namespace
}  // namespace morvalen
