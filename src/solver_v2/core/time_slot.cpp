/*
 * Compares, prints, serialises and hashes solver time slots, working only from the day, start
 * minute and duration each slot holds.
 */
#include "solver_v2/core/time_slot.h"

#include <array>
#include <cstdio>
#include <functional>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"

namespace morvalen::solver {

int indexOf(WeekPattern pattern) {
    return static_cast<int>(pattern);
}

std::string toString(WeekPattern pattern) {
    switch (pattern) {
        case WeekPattern::oddWeeks:
            return "WeekPattern.oddWeeks";
        case WeekPattern::evenWeeks:
            return "WeekPattern.evenWeeks";
        // Leaves the switch for the final return, which also answers for a value outside the
        // enumerators.
        case WeekPattern::everyWeek:
            break;
    }
    return "WeekPattern.everyWeek";
}

bool TimeSlot::overlaps(const TimeSlot& other) const {
    if (_dayOfWeek != other._dayOfWeek) return false;
    // Both ranges are half-open: 480-540 against 540-600 fails on 540 < 540, so back-to-back slots
    // pass as free of each other.
    return _startMinute < other.endMinute() && other._startMinute < endMinute();
}

nlohmann::ordered_json TimeSlot::toJson() const {
    nlohmann::ordered_json out;
    out["dayOfWeek"] = _dayOfWeek;
    out["startMinute"] = _startMinute;
    out["durationMinutes"] = _durationMinutes;
    out["weekPattern"] = indexOf(weekPattern());
    return out;
}

namespace {

std::string clock(int minutes) {
    char buffer[16];
    // Hours do not wrap at midnight: an end of 1440 prints as "24:00".
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", minutes / 60, minutes % 60);
    return buffer;
}

}  // namespace

std::string TimeSlot::toString() const {
    static const std::array<const char*, 7> days = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    // Must come before the array lookup, where a negative day would turn into a huge index.
    if (_dayOfWeek < 0 || _dayOfWeek > 6) {
        throw RangeError("Invalid day of week: " + std::to_string(_dayOfWeek) + " (must be 0-6)");
    }
    return std::string(days[static_cast<std::size_t>(_dayOfWeek)]) + " " + clock(_startMinute) + "-" +
           clock(endMinute());
}

std::size_t TimeSlot::hashCode() const {
    std::size_t hash = std::hash<int>{}(_dayOfWeek);
    // The week pattern is the same for every slot, so slots that compare equal still hash equal.
    for (int part : {_startMinute, _durationMinutes, indexOf(weekPattern())}) {
        hash = hash * 31 + std::hash<int>{}(part);
    }
    return hash;
}

}  // namespace morvalen::solver
