/*
 * Converts the window session to JSON and back. Writing fills absent objects with empty ones or
 * null, so that the result passes the checks made on reading. Reading goes through small helpers
 * that throw on the first missing or mistyped required field, and a session reads its windows one
 * by one through WindowState. No partly read session is returned: a single bad window makes the
 * whole read fail.
 */
#include "persistence/session_state.h"

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "utils/iso_time.h"
#include "utils/iso_time_parse.h"
#include "utils/json_read.h"
#include "utils/log_sink.h"

namespace morvalen {

namespace {

// Treats a key holding null like an absent key. The result refers into the map passed in, so it is
// valid only as long as that map is alive and unchanged.
const Json& required(const Json& map, std::string_view key) {
    if (!map.is_object()) {
        throw TypeError("Expected a map but got " + jsonTypeName(map));
    }
    const auto it = map.find(key);
    if (it == map.end() || it->is_null()) {
        throw FormatError("Missing required key \"" + std::string(key) + "\"");
    }
    return *it;
}

std::string requiredText(const Json& map, std::string_view key) {
    const Json& value = required(map, key);
    if (!value.is_string()) {
        throwTypeError(key, value, "String");
    }
    return value.get<std::string>();
}

const Json& requiredObject(const Json& map, std::string_view key) {
    const Json& value = required(map, key);
    if (!value.is_object()) {
        throwTypeError(key, value, "Map<String, dynamic>");
    }
    return value;
}

const Json& requiredList(const Json& map, std::string_view key) {
    const Json& value = required(map, key);
    if (!value.is_array()) {
        throwTypeError(key, value, "List<dynamic>");
    }
    return value;
}

}  // namespace

std::string_view nameOf(WindowType type) {
    switch (type) {
        case WindowType::document:
            return "document";
    }
    // Reached only by a value outside the enumeration, for instance one made by a cast; it still
    // gets a name that fromJson accepts.
    return "document";
}

Json WindowState::toJson() const {
    Json map = Json::object();
    map["windowId"] = windowId;
    map["dataEnvironmentFilePath"] = dataEnvironmentFilePath;
    map["windowType"] = std::string(nameOf(windowType));
    // An unset configuration is written as {} and not as null, because fromJson rejects null here.
    map["configuration"] = configuration ? configuration.get() : Json::object();
    map["viewState"] = viewState.valueOrNull();
    map["savedAt"] = toLocalIsoString(savedAt);
    return map;
}

WindowState WindowState::fromJson(const Json& map) {
    WindowState state;
    const std::string type = requiredText(map, "windowType");
    // Both the bare name and the prefixed form are accepted without a warning; toJson writes the
    // bare one. Other text costs only a log line, whereas a missing or non-text value has already
    // thrown above.
    if (type != "document" && type != "WindowType.document") {
        LogSink::write("Warning: Could not parse WindowType \"" + type + "\", using default");
    }
    state.windowType = WindowType::document;
    state.windowId = requiredText(map, "windowId");
    state.dataEnvironmentFilePath = requiredText(map, "dataEnvironmentFilePath");
    state.savedAt = parseIsoDateTime(requiredText(map, "savedAt"));
    state.configuration = requiredObject(map, "configuration");
    // Without a view object the member keeps its empty state, which toJson writes as null.
    if (const Json* view = readObject(map, "viewState")) {
        state.viewState = *view;
    }
    return state;
}

Json SessionState::toJson() const {
    Json map = Json::object();
    map["version"] = version;
    map["savedAt"] = toLocalIsoString(savedAt);
    // An empty list is still written as an array, which fromJson needs because it refuses a
    // missing key.
    map["openFilePaths"] = openFilePaths;
    map["activeFilePath"] = jsonOrNull(activeFilePath);
    Json windows = Json::array();
    for (const auto& window : windowStates) {
        windows.push_back(window.toJson());
    }
    map["windowStates"] = std::move(windows);
    map["activeWindowId"] = jsonOrNull(activeWindowId);
    map["preferences"] = preferences ? preferences.get() : Json::object();
    return map;
}

SessionState SessionState::fromJson(const Json& map) {
    SessionState state;
    state.version = requiredText(map, "version");
    state.savedAt = parseIsoDateTime(requiredText(map, "savedAt"));
    for (const auto& path : requiredList(map, "openFilePaths")) {
        // requiredList checks only the container, so each element is tested here before it is read
        // as text.
        if (!path.is_string()) {
            throwTypeError("openFilePaths", path, "String");
        }
        state.openFilePaths.push_back(path.get<std::string>());
    }
    state.activeFilePath = readOptionalText(map, "activeFilePath");
    for (const auto& window : requiredList(map, "windowStates")) {
        // WindowState::fromJson would also refuse a non-object, but this error names the list that
        // holds it.
        if (!window.is_object()) {
            throwTypeError("windowStates", window, "Map<String, dynamic>");
        }
        state.windowStates.push_back(WindowState::fromJson(window));
    }
    state.activeWindowId = readOptionalText(map, "activeWindowId");
    state.preferences = requiredObject(map, "preferences");
    return state;
}

std::string SessionState::toString() const {
    return "SessionState(version: " + version + ", files: " + std::to_string(openFilePaths.size()) +
           ", windows: " + std::to_string(windowStates.size()) + ", saved: " + toLocalIsoString(savedAt) + ")";
}

}  // namespace morvalen
