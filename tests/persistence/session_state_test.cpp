/*
 * Checks how a session state is read from JSON and written back. Each test begins with the same
 * valid stored document, then changes or removes single keys in its own copy, so a failure can be
 * put down to that one change. Damage to a required key must throw, while a missing optional key
 * or an unknown window type must still give a usable state.
 */
#include "persistence/session_state.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "utils/log_sink.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;

Json storedSession() {
    return Json::parse(R"({
        "version": "1.0.0", "savedAt": "2025-01-06T09:30:05.120",
        "openFilePaths": ["/a.mvx"], "activeFilePath": null,
        "windowStates": [{"windowId": "1", "dataEnvironmentFilePath": "/a.mvx", "windowType": "document",
                          "configuration": {"zoom": 1}, "viewState": null, "savedAt": "2025-01-06T09:30:05.120"}],
        "activeWindowId": "1",
        "preferences": {"sessionRestorationEnabled": true, "maxWindowsPerEnvironment": 10}
    })");
}

TEST(SessionStateTest, StoredFormRoundTripsInKeyOrder) {
    const Json stored = storedSession();
    const SessionState state = SessionState::fromJson(stored);
    // ordered_json keeps insertion order, so comparing the dumped text also catches a key that is
    // written in another place.
    EXPECT_EQ(state.toJson().dump(), stored.dump());
    EXPECT_EQ(state.toString(), "SessionState(version: 1.0.0, files: 1, windows: 1, saved: 2025-01-06T09:30:05.120)");
}

TEST(SessionStateTest, RequiredKeysMustBePresentAndOfTheirType) {
    struct Case {
        std::string pointer;
        Json value;  // null: the key is removed
    };
    const std::vector<Case> cases = {
        {"/version", nullptr},           {"/version", 1},
        {"/savedAt", nullptr},           {"/savedAt", "not a date"},
        {"/openFilePaths", nullptr},     {"/openFilePaths", Json::array({1})},
        {"/windowStates", nullptr},      {"/windowStates", "none"},
        {"/preferences", nullptr},       {"/preferences", Json::array()},
        {"/activeFilePath", 3},          {"/windowStates/0/configuration", nullptr},
        {"/windowStates/0/windowId", 7},
    };
    for (const auto& c : cases) {
        Json stored = storedSession();
        const Json::json_pointer pointer(c.pointer);
        if (c.value.is_null()) {
            // Erasing goes through the parent object with the last token of the pointer:
            // /windowStates/0/configuration removes configuration from the first window.
            stored[pointer.parent_pointer()].erase(pointer.back());
        } else {
            stored[pointer] = c.value;
        }
        EXPECT_ANY_THROW(SessionState::fromJson(stored)) << c.pointer << " = " << c.value.dump();
    }
    // Optional keys may be missing.
    Json stored = storedSession();
    stored.erase("activeWindowId");
    stored["windowStates"][0].erase("viewState");
    EXPECT_NO_THROW(SessionState::fromJson(stored));
}

TEST(SessionStateTest, UnknownWindowTypeIsLoggedAndReadAsDocument) {
    LogCapture log;
    Json stored = storedSession();
    stored["windowStates"][0]["windowType"] = "WindowType.document";
    EXPECT_NO_THROW(SessionState::fromJson(stored));
    // The prefixed form is understood as it stands. The default would give the same type, so only
    // the empty log tells the two apart.
    EXPECT_TRUE(log.lines().empty());
    stored["windowStates"][0]["windowType"] = "floating";
    EXPECT_EQ(SessionState::fromJson(stored).windowStates[0].windowType, WindowType::document);
    EXPECT_TRUE(log.contains("Warning: Could not parse WindowType \"floating\", using default"));
}

}  // namespace
}  // namespace morvalen
