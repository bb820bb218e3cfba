/*
 * Turns a teacher's time preference into its stored map and back, with the level kept as text. One
 * table of names serves both directions, so a level written by toJson reads back as the same
 * level. Reading is strict about the cell, which needs both numbers, but lenient about the level.
 */
#include "objects/time_preference.h"

#include <array>

#include <nlohmann/json.hpp>

#include "utils/json_read.h"

namespace morvalen {
namespace {

constexpr std::array<std::pair<PreferenceLevel, std::string_view>, 6> levelNames = {{
    {PreferenceLevel::impossible, "impossible"},
    {PreferenceLevel::veryDifficult, "veryDifficult"},
    {PreferenceLevel::difficult, "difficult"},
    {PreferenceLevel::possible, "possible"},
    {PreferenceLevel::preferred, "preferred"},
    {PreferenceLevel::veryPreferred, "veryPreferred"},
}};

// Unlike the shared readers, a missing value is no default here: a preference without its
// cell means nothing.
std::int64_t requiredInt(const Json& map, std::string_view key) {
    const Json* value = findValue(map, key);
    if (value == nullptr) {
        // An absent number is reported as a null found where an int was expected.
        throwTypeError(key, Json(nullptr), "int");
    }
    return readInt(map, key);
}

}  // namespace

std::string_view nameOf(PreferenceLevel level) {
    for (const auto& [value, name] : levelNames) {
        if (value == level) {
            return name;
        }
    }
    // Reached only by a value cast from outside the enum, since the table covers all six levels.
    return "possible";
}

std::string toString(PreferenceLevel level) {
    return "PreferenceLevel." + std::string(nameOf(level));
}

std::optional<PreferenceLevel> preferenceLevelNamed(std::string_view name) {
    for (const auto& [value, valueName] : levelNames) {
        // The match is exact, case included: "Preferred" finds nothing.
        if (valueName == name) {
            return value;
        }
    }
    return std::nullopt;
}

Json TimePreference::toJson() const {
    Json map = Json::object();
    map["day"] = day;
    map["hour"] = hour;
    map["level"] = std::string(nameOf(level));
    // Both branches are wrapped in Json because the conditional operator needs one common type.
    map["comment"] = comment ? Json(*comment) : Json(nullptr);
    return map;
}

TimePreference TimePreference::fromJson(const Json& map) {
    TimePreference preference;
    preference.day = requiredInt(map, "day");
    preference.hour = requiredInt(map, "hour");
    const Json* level = findValue(map, "level");
    // A level that is not text, such as 3, leaves the member's default in place.
    if (level != nullptr && level->is_string()) {
        preference.level = preferenceLevelNamed(level->get<std::string>()).value_or(PreferenceLevel::possible);
    }
    preference.comment = readOptionalText(map, "comment");
    return preference;
}

}  // namespace morvalen
