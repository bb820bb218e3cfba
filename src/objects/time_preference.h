#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace morvalen {

enum class PreferenceLevel { impossible, veryDifficult, difficult, possible, preferred, veryPreferred };

// The value's name ("veryDifficult").
std::string_view nameOf(PreferenceLevel level);
// "PreferenceLevel." + the value's name.
std::string toString(PreferenceLevel level);
// The value named so; none for any other name.
std::optional<PreferenceLevel> preferenceLevelNamed(std::string_view name);

// A teacher's stored time preference. Kept and written back as read; nothing interprets it.
struct TimePreference {
    std::int64_t day = 0;
    std::int64_t hour = 0;
    PreferenceLevel level = PreferenceLevel::possible;
    std::optional<std::string> comment;

    friend bool operator==(const TimePreference&, const TimePreference&) = default;

    // "day", "hour", "level" (the level's name), "comment" (text or null), in this order.
    nlohmann::ordered_json toJson() const;
    // "day" and "hour" must be integers (missing too is a TypeError); an unknown or missing
    // "level" reads as possible; "comment" text or null, else TypeError.
    static TimePreference fromJson(const nlohmann::ordered_json& map);
};

}  // namespace morvalen
