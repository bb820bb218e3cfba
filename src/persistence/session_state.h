#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "utils/owned_json.h"

namespace morvalen {

// The kind of a document window; there is one.
enum class WindowType { document };

std::string_view nameOf(WindowType type);

// One stored document window of the window session.
struct WindowState {
    using WallTime = std::chrono::system_clock::time_point;

    std::string windowId;
    std::string dataEnvironmentFilePath;
    WindowType windowType = WindowType::document;
    // JSON objects; the view state may be absent.
    OwnedJson configuration;
    OwnedJson viewState;
    WallTime savedAt;

    // "windowId", "dataEnvironmentFilePath", "windowType", "configuration", "viewState", "savedAt".
    nlohmann::ordered_json toJson() const;
    // Requires the texts "windowType", "windowId", "dataEnvironmentFilePath", "savedAt" (a date)
    // and the object "configuration"; throws FormatError (TypeError for a wrong type) otherwise.
    // An unknown window type is logged and read as document.
    static WindowState fromJson(const nlohmann::ordered_json& map);
};

// The window session: the open documents and their windows, restored at the next start.
struct SessionState {
    using WallTime = std::chrono::system_clock::time_point;

    std::string version = "1.0.0";
    WallTime savedAt;
    std::vector<std::string> openFilePaths;
    std::optional<std::string> activeFilePath;
    std::vector<WindowState> windowStates;
    std::optional<std::string> activeWindowId;
    // A JSON object.
    OwnedJson preferences;

    // "version", "savedAt", "openFilePaths", "activeFilePath", "windowStates", "activeWindowId",
    // "preferences".
    nlohmann::ordered_json toJson() const;
    // Throws when "version", "savedAt", "openFilePaths", "windowStates" or "preferences" is
    // missing or of the wrong type, or "activeFilePath" / "activeWindowId" is neither text nor null.
    static SessionState fromJson(const nlohmann::ordered_json& map);
    // "SessionState(version: …, files: n, windows: n, saved: …)".
    std::string toString() const;
};

}  // namespace morvalen
