#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "objects/wish_change.h"

namespace morvalen {

class S;
class TimeCollection;

// A range of minutes of the day with its two texts, as the wish grid's time column offers it.
// Equal by the minutes alone.
class TimeSlot {
public:
    TimeSlot(std::string startTime, std::string endTime, int startMinutes, int endMinutes);
    // Both texts made by formatTime.
    static TimeSlot fromMinutes(int startMinutes, int endMinutes);
    // Two-digit hours and minutes, hours not wrapped at 24 (1440 gives "24:00").
    static std::string formatTime(int minutes);

    const std::string& startTime() const noexcept { return _startTime; }
    const std::string& endTime() const noexcept { return _endTime; }
    int startMinutes() const noexcept { return _startMinutes; }
    int endMinutes() const noexcept { return _endMinutes; }
    // "08:00-09:05".
    std::string timeRange() const;
    // "TimeSlot(08:00-09:05)".
    std::string toString() const;
    std::size_t hashCode() const;

    friend bool operator==(const TimeSlot& a, const TimeSlot& b) {
        return a._startMinutes == b._startMinutes && a._endMinutes == b._endMinutes;
    }

private:
    std::string _startTime;
    std::string _endTime;
    int _startMinutes;
    int _endMinutes;
};

// A rectangle of the wish grid, in the coordinates of the day columns (x from the first day's left
// edge, y from the top of the headers).
struct WishGridRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool contains(double px, double py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

// One label of the time column: the time slot it stands for and the top edge of its start line.
struct WishTimeLabel {
    TimeSlot slot;
    double top = 0;
};

// Where everything of the wish grid lies for the space its parent offers: one column per day as
// wide as the space allows (at least 150 px), one cell per slot as high as the slot's minutes at
// the scale that fits the longest day (at least 1.5 px a minute), labels in the time column at
// each distinct start. Also finds what lies under a point.
class WishGridGeometry {
public:
    static constexpr double timeColumnWidth = 120;
    static constexpr double margin = 20;
    static constexpr double headerHeight = 60;
    static constexpr double minColumnWidth = 150;
    static constexpr double minScale = 1.5;
    static constexpr double labelHeight = 20;

    // A collection of no days (or none) gives the time column alone.
    WishGridGeometry(const TimeCollection* collection, double width, double height);

    int days() const noexcept { return static_cast<int>(_slots.size()); }
    int slotCount(int day) const;
    double columnWidth() const noexcept { return _columnWidth; }
    double scale() const noexcept { return _scale; }
    // Minutes of the longest day (gaps between slots not counted); 0 when no day has a slot.
    int longestDay() const noexcept { return _longestDay; }
    // The smallest start of a day's first slot; 0 when no day has a slot.
    int earliestStart() const noexcept { return _earliestStart; }
    // Height of the time column and of every day column: longest day × scale + the headers.
    double contentHeight() const;
    // Width of all day columns together.
    double daysWidth() const { return _columnWidth * days(); }

    // The header of a day and a cell, in day-column coordinates; none outside the grid.
    std::optional<WishGridRect> headerRect(int day) const;
    std::optional<WishGridRect> cellRect(int day, int slot) const;
    // The cell under a point of the day columns; none over a header, a gap or past a day's end.
    std::optional<CellPosition> cellAt(double x, double y) const;
    // The day whose header holds the point; none below the headers.
    std::optional<int> dayHeaderAt(double x, double y) const;

    // The distinct time slots of every day (equal minutes once), by start.
    const std::vector<TimeSlot>& uniqueTimeSlots() const noexcept { return _unique; }
    // The labels the time column draws (none whose top edge lies above the headers).
    std::vector<WishTimeLabel> labels() const;
    // In the time column: the label whose drawn box holds the height, else the minute of the
    // height as a one-minute slot; none in the header.
    std::optional<TimeSlot> timeSlotAt(double y) const;
    // The minute a height of the time column stands for: earliest start + whole minutes below the
    // headers; none above them.
    std::optional<int> minuteAt(double y) const;

    // The localized weekday of a day index, by the index modulo 7 ("Monday" for 0 and 7).
    static std::string dayName(const S& texts, int day);

private:
    struct Slot {
        int start;
        int duration;
    };
    std::vector<std::vector<Slot>> _slots;
    std::vector<TimeSlot> _unique;
    double _columnWidth = minColumnWidth;
    double _scale = minScale;
    int _longestDay = 0;
    int _earliestStart = 0;
};

}  // namespace morvalen

template <>
struct std::hash<morvalen::TimeSlot> {
    std::size_t operator()(const morvalen::TimeSlot& slot) const noexcept { return slot.hashCode(); }
};
