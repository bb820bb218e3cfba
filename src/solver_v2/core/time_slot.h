#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace morvalen::solver {

// Only everyWeek is ever produced; the two values before it keep its stored index at 2.
enum class WeekPattern { oddWeeks, evenWeeks, everyWeek };

int indexOf(WeekPattern pattern);
std::string toString(WeekPattern pattern);

// Where a solver session starts (or the span it covers): a day of the week grid and a half-open
// minute range. The week pattern takes no part in any test.
class TimeSlot {
public:
    TimeSlot(int dayOfWeek, int startMinute, int durationMinutes)
        : _dayOfWeek(dayOfWeek), _startMinute(startMinute), _durationMinutes(durationMinutes) {}

    int dayOfWeek() const noexcept { return _dayOfWeek; }
    int startMinute() const noexcept { return _startMinute; }
    int durationMinutes() const noexcept { return _durationMinutes; }
    int endMinute() const { return _startMinute + _durationMinutes; }
    WeekPattern weekPattern() const { return WeekPattern::everyWeek; }

    // Same day and intersecting minutes; touching slots do not overlap.
    bool overlaps(const TimeSlot& other) const;

    nlohmann::ordered_json toJson() const;
    // "Mon 08:00-09:00"; a day outside 0 to 6 throws RangeError.
    std::string toString() const;

    friend bool operator==(const TimeSlot& a, const TimeSlot& b) {
        return a._dayOfWeek == b._dayOfWeek && a._startMinute == b._startMinute &&
               a._durationMinutes == b._durationMinutes;
    }
    std::size_t hashCode() const;

private:
    int _dayOfWeek;
    int _startMinute;
    int _durationMinutes;
};

}  // namespace morvalen::solver

template <>
struct std::hash<morvalen::solver::TimeSlot> {
    std::size_t operator()(const morvalen::solver::TimeSlot& slot) const noexcept { return slot.hashCode(); }
};
