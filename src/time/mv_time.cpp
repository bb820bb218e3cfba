/*
 * Builds times of day from a minute count, an hour and minute, or text, and writes them back out.
 * fromMinutes wraps whatever it gets onto the day, while fromHoursMinutes rejects values out of
 * range. parse hands its two numbers to fromHoursMinutes and so shares its limits.
 */
#include "time/mv_time.h"

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "utils/saturating_math.h"
#include "utils/text.h"

namespace morvalen {

namespace {

constexpr std::int64_t minutesPerDay = 1440;

std::string twoDigits(std::int64_t value) {
    std::string s = std::to_string(value);
    if (s.size() < 2) s.insert(0, 2 - s.size(), '0');
    return s;
}

}  // namespace

// floorMod keeps the result within 0 to 1439, also for negative input: -30 becomes 1410 and 1440
// becomes 0.
MVTime MVTime::fromMinutes(std::int64_t minutes) {
    return MVTime(static_cast<int>(floorMod(minutes, minutesPerDay)));
}

MVTime MVTime::fromHoursMinutes(std::int64_t hour, std::int64_t minute) {
    if (hour < 0 || hour > 23) {
        throw ArgumentError("Hour must be 0-23, got " + std::to_string(hour));
    }
    if (minute < 0 || minute > 59) {
        throw ArgumentError("Minute must be 0-59, got " + std::to_string(minute));
    }
    return MVTime(static_cast<int>(hour * 60 + minute));
}

// Malformed text throws FormatError, but "24:00" is well formed and throws ArgumentError from the
// range check. Padding is not required: "8:5" gives 485, printed as "08:05".
MVTime MVTime::parse(std::string_view text) {
    const std::string prefix = "Invalid time format. Expected HH:mm, got \"" + std::string(text) + "\"";
    auto parts = text::split(text, ':');
    if (parts.size() != 2) {
        throw FormatError(prefix);
    }
    std::int64_t numbers[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        auto value = text::parseDecimal(parts[i]);
        if (!value) {
            throw FormatError(prefix + ": \"" + parts[i] + "\" is not a decimal integer");
        }
        numbers[i] = *value;
    }
    return fromHoursMinutes(numbers[0], numbers[1]);
}

std::string MVTime::toString() const {
    return twoDigits(_minutes / 60) + ":" + twoDigits(_minutes % 60);
}

nlohmann::ordered_json MVTime::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["minutes"] = _minutes;
    return json;
}

int MVTime::compareTo(const MVTime& other) const {
    return _minutes < other._minutes ? -1 : (_minutes > other._minutes ? 1 : 0);
}

}  // namespace morvalen
