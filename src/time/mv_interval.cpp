/*
 * Converts week intervals to and from JSON, derives their ends, compares them and prints them.
 * Everything about the end goes through getEndMinutes, whose sum saturates. MVTime results wrap
 * onto the day, while the end hour keeps counting past 24. Only fromJson limits the start and
 * duration; the constructor and setters take any value.
 */
#include "time/mv_interval.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "utils/json_read.h"
#include "utils/saturating_math.h"

namespace morvalen {

namespace {

std::string twoDigits(std::int64_t value) {
    std::string s = std::to_string(value);
    if (s.size() < 2) s.insert(0, 2 - s.size(), '0');
    return s;
}

// No week needs a start or a duration beyond this, and every sum of a start and a duration must
// stay countable.
constexpr std::int64_t maxStoredIntervalMinutes = 1000000;

}  // namespace

// The day is not range-checked. A start of 1000000 is accepted, 1000001 throws TypeError.
MVInterval MVInterval::fromJson(const nlohmann::ordered_json& map) {
    const std::int64_t day = readInt(map, "day", -1);
    const std::int64_t start = readInt(map, "startMinutes", 0);
    const std::int64_t duration = readInt(map, "durationMinutes", 0);
    for (const auto& [key, value] : {std::pair{"startMinutes", start}, std::pair{"durationMinutes", duration}}) {
        if (value > maxStoredIntervalMinutes || value < -maxStoredIntervalMinutes) {
            throw TypeError("Field \"" + std::string(key) + "\": the number " + std::to_string(value) +
                            " is outside the range -" + std::to_string(maxStoredIntervalMinutes) + " to " +
                            std::to_string(maxStoredIntervalMinutes));
        }
    }
    return MVInterval(day, start, duration);
}

nlohmann::ordered_json MVInterval::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["day"] = _day;
    json["startMinutes"] = _startMinutes;
    json["durationMinutes"] = _durationMinutes;
    return json;
}

MVTime MVInterval::getStart() const {
    return MVTime::fromMinutes(_startMinutes);
}

MVTime MVInterval::getEnd() const {
    return MVTime::fromMinutes(getEndMinutes());
}

// Floor division keeps hour and minute consistent below zero: an end of -30 gives hour -1 and
// minute 30.
std::int64_t MVInterval::getEndHour() const {
    return floorDiv(getEndMinutes(), 60);
}

std::int64_t MVInterval::getEndMinute() const {
    return floorMod(getEndMinutes(), 60);
}

// Each setter stores before it notifies, so listeners read the new value.
void MVInterval::setDay(std::int64_t day) {
    _day = day;
    notifyListeners();
}

void MVInterval::setStartMinutes(std::int64_t minutes) {
    _startMinutes = minutes;
    notifyListeners();
}

void MVInterval::setDurationMinutes(std::int64_t minutes) {
    _durationMinutes = minutes;
    notifyListeners();
}

// With 480 to 530, a start at 530 does not collide, but an empty interval at 500 does.
bool MVInterval::isCollidingWith(const MVInterval& other) const {
    if (_day == -1 || other._day == -1 || _day != other._day) return false;
    return other._startMinutes < getEndMinutes() && _startMinutes < other.getEndMinutes();
}

// The start is wrapped and the end is not: start 1500 with 60 minutes on day 0 prints "Day 0:
// 01:00-26:00".
std::string MVInterval::format() const {
    if (_day == -1) return "Unscheduled";
    const MVTime start = getStart();
    return "Day " + std::to_string(_day) + ": " + twoDigits(start.getHour()) + ":" +
           twoDigits(start.getDayMinute() % 60) + "-" + twoDigits(getEndHour()) + ":" + twoDigits(getEndMinute());
}

// Mixes the same three fields that operator== compares, so equal intervals hash alike.
std::size_t MVInterval::hashCode() const {
    std::size_t h = std::hash<std::int64_t>{}(_day);
    h = h * 31 + std::hash<std::int64_t>{}(_startMinutes);
    h = h * 31 + std::hash<std::int64_t>{}(_durationMinutes);
    return h;
}

}  // namespace morvalen
