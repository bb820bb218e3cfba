#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace morvalen {

class TimeCollection;

// The latest end of any slot in minutes since midnight, not wrapped at 24:00; 0 without slots.
std::int64_t latestSlotEnd(const TimeCollection& collection);

struct GridRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool contains(double px, double py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// What lies under a point of the grid: a slot, where in its height the point is (0 at the top, 1
// at the bottom), and whether it is on the slot's bottom strip that drags its end.
struct GridSlotHit {
    int day = 0;
    int slot = 0;
    double fraction = 0;
    bool onDivider = false;
};

// The week grid of a time collection laid out at one pixel per minute: the time-label column on
// the left, then one column per day with its header. Taken from the collection when it is made,
// so it stays valid while the collection changes under it.
class TimeGridGeometry {
public:
    static constexpr double pixelsPerMinute = 1.0;
    static constexpr double headerHeight = 30;
    static constexpr double labelWidth = 60;
    static constexpr double minColumnWidth = 150;
    static constexpr double bottomMargin = 20;
    static constexpr double dividerStripHeight = 10;
    static constexpr std::int64_t minimumSpanMinutes = 720;

    // availableWidth is the width of the whole grid, time labels included.
    TimeGridGeometry(const TimeCollection& collection, double availableWidth);

    // The full hour of the collection's start time.
    int firstHour() const noexcept { return _firstHour; }
    // From the first hour to the latest slot end, at least 12 hours.
    std::int64_t spanMinutes() const noexcept { return _spanMinutes; }
    int days() const noexcept { return static_cast<int>(_slots.size()); }
    double columnWidth() const noexcept { return _columnWidth; }
    double width() const noexcept { return labelWidth + _columnWidth * days(); }
    double height() const noexcept { return headerHeight + _spanMinutes * pixelsPerMinute + bottomMargin; }

    // The hour lines: first hour + i for i = 0 up to the span in hours rounded up.
    int hourLineCount() const;
    double hourLineY(int index) const { return headerHeight + index * 60 * pixelsPerMinute; }
    // "8:00", "13:00": no leading zero, not wrapped at 24.
    std::string hourLabel(int index) const;
    double yOfMinute(std::int64_t minute) const;

    GridRect columnRect(int day) const;
    GridRect headerRect(int day) const;
    // The slot's box; none when the day or slot does not exist.
    std::optional<GridRect> slotRect(int day, int slot) const;
    int slotCount(int day) const;
    // The slot under the point; none over the labels, the headers or empty space.
    std::optional<GridSlotHit> hitTest(double x, double y) const;

private:
    int _firstHour = 0;
    std::int64_t _spanMinutes = minimumSpanMinutes;
    double _columnWidth = minColumnWidth;
    // Per day: start and duration of each slot.
    std::vector<std::vector<std::pair<std::int64_t, std::int64_t>>> _slots;
};

}  // namespace morvalen
