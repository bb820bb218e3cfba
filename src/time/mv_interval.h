#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "time/mv_time.h"
#include "utils/change_notifier.h"
#include "utils/saturating_math.h"

namespace morvalen {

// One slot of a week: a day index (-1 = unscheduled), a start in minutes since midnight and a
// duration in minutes, covering the half-open range [start, start + duration). Any values are
// accepted; sums are taken with saturating 64-bit arithmetic, so stored values near the type's
// edges never overflow. Change-notifying: each setter notifies, even when the value is unchanged.
// A copy starts without listeners.
class MVInterval : public ChangeNotifier {
public:
    MVInterval() = default;
    MVInterval(std::int64_t day, std::int64_t startMinutes, std::int64_t durationMinutes)
        : _day(day), _startMinutes(startMinutes), _durationMinutes(durationMinutes) {}

    // "day" (-1), "startMinutes" (0), "durationMinutes" (0); a present value of another type
    // throws TypeError. Nothing is validated.
    static MVInterval fromJson(const nlohmann::ordered_json& map);
    nlohmann::ordered_json toJson() const;

    std::int64_t getDay() const noexcept { return _day; }
    std::int64_t day() const noexcept { return _day; }
    std::int64_t getStartMinutes() const noexcept { return _startMinutes; }
    std::int64_t startMinutes() const noexcept { return _startMinutes; }
    std::int64_t getDurationMinutes() const noexcept { return _durationMinutes; }
    std::int64_t durationMinutes() const noexcept { return _durationMinutes; }
    std::int64_t getDuration() const noexcept { return _durationMinutes; }
    std::int64_t duration() const noexcept { return _durationMinutes; }
    bool isScheduled() const { return _day != -1; }

    // start + duration, saturated at the 64-bit edges.
    // Inline: the week's slots are searched by their ends at every cell a check asks about.
    std::int64_t getEndMinutes() const noexcept { return saturatingAdd(_startMinutes, _durationMinutes); }
    // Times of day, wrapped onto the day: an interval that ends at midnight ends at 00:00.
    MVTime getStart() const;
    MVTime getEnd() const;
    // The end, not wrapped: 24 for an interval ending at midnight. Rounded down.
    std::int64_t getEndHour() const;
    // The end's minute within its hour, 0 to 59.
    std::int64_t getEndMinute() const;

    void setDay(std::int64_t day);
    void setStartMinutes(std::int64_t minutes);
    void setDurationMinutes(std::int64_t minutes);

    // Same day (not -1) and overlapping half-open ranges; touching intervals do not collide.
    bool isCollidingWith(const MVInterval& other) const;

    // "Unscheduled", or "Day 2: 08:00-08:50" (end hour not wrapped: "Day 0: 23:00-24:00").
    std::string format() const;
    std::string toString() const { return format(); }

    // Equal day, start and duration; listeners play no part.
    friend bool operator==(const MVInterval& a, const MVInterval& b) {
        return a._day == b._day && a._startMinutes == b._startMinutes && a._durationMinutes == b._durationMinutes;
    }
    std::size_t hashCode() const;

private:
    std::int64_t _day = -1;
    std::int64_t _startMinutes = 0;
    std::int64_t _durationMinutes = 0;
};

}  // namespace morvalen

template <>
struct std::hash<morvalen::MVInterval> {
    std::size_t operator()(const morvalen::MVInterval& i) const noexcept { return i.hashCode(); }
};
