#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace morvalen {

// A time of day in whole minutes since midnight, always 0 to 1439. Immutable.
class MVTime {
public:
    // Midnight.
    constexpr MVTime() = default;

    // Any integer maps onto the day (-30 → 23:30, 1440 → 00:00, 1500 → 01:00); a remainder, not a
    // loop, so values from files never cost more than one division.
    static MVTime fromMinutes(std::int64_t minutes);
    // Throws ArgumentError "Hour must be 0-23, got h", then "Minute must be 0-59, got m".
    static MVTime fromHoursMinutes(std::int64_t hour, std::int64_t minute);
    // "H:m" with decimal parts (optional sign, leading zeros allowed, no white space). Throws
    // FormatError for any other shape; the range errors of fromHoursMinutes pass through.
    static MVTime parse(std::string_view text);

    int getHour() const { return _minutes / 60; }
    int hour() const { return getHour(); }
    int getDayMinute() const noexcept { return _minutes; }

    // "08:05".
    std::string toString() const;
    // {"minutes": n}
    nlohmann::ordered_json toJson() const;
    // -1, 0 or 1.
    int compareTo(const MVTime& other) const;

    friend bool operator==(const MVTime&, const MVTime&) = default;
    friend auto operator<=>(const MVTime&, const MVTime&) = default;

private:
    explicit constexpr MVTime(int minutes) : _minutes(minutes) {}
    int _minutes = 0;
};

}  // namespace morvalen

template <>
struct std::hash<morvalen::MVTime> {
    std::size_t operator()(const morvalen::MVTime& t) const noexcept { return std::hash<int>{}(t.getDayMinute()); }
};
