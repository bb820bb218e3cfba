/*
 * Maps the time slots of each day to rectangles in a grid, and points in that grid back to days,
 * slots and minutes. The constructor does the measuring: it copies the slots per day, collects the
 * distinct times and fixes the column width and the height of a minute; the other methods only
 * read these. Cells are stacked by duration below the header, while labels and minutes are placed
 * by clock time from _earliestStart. Lookups outside the grid return no value.
 */
#include "ui/panels/planning/wish_grid_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "board/board_geometry.h"
#include "generated/s.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"

namespace morvalen {

TimeSlot::TimeSlot(std::string startTime, std::string endTime, int startMinutes, int endMinutes)
    : _startTime(std::move(startTime)),
      _endTime(std::move(endTime)),
      _startMinutes(startMinutes),
      _endMinutes(endMinutes) {}

TimeSlot TimeSlot::fromMinutes(int startMinutes, int endMinutes) {
    return TimeSlot(formatTime(startMinutes), formatTime(endMinutes), startMinutes, endMinutes);
}

std::string TimeSlot::formatTime(int minutes) {
    // Floor division, so the minute part is never negative.
    int hours = minutes / 60;
    // The remainder takes the sign of the dividend: -30 gives 0 hours and -30 minutes, corrected
    // to -1 and 30. Hours are not wrapped at a day's end, so 1500 gives "25:00".
    int rest = minutes % 60;
    if (rest < 0) {
        rest += 60;
        --hours;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", hours, rest);
    return text;
}

std::string TimeSlot::timeRange() const {
    return _startTime + "-" + _endTime;
}

std::string TimeSlot::toString() const {
    return "TimeSlot(" + timeRange() + ")";
}

// Only the minutes enter the hash, so slots that compare equal must have equal minutes.
std::size_t TimeSlot::hashCode() const {
    return std::hash<int>{}(_startMinutes)*31u ^ std::hash<int>{}(_endMinutes);
}

WishGridGeometry::WishGridGeometry(const TimeCollection* collection, double width, double height) {
    const int dayCount = collection ? collection->getDays() : 0;
    // One entry per day, even for a day without slots, so the index is the day number. A null
    // collection counts as zero days.
    _slots.resize(static_cast<std::size_t>(dayCount));
    bool anyStart = false;
    for (int day = 0; day < dayCount; ++day) {
        int total = 0;
        for (const auto& interval : collection->getTimeSlotsForDay(day)) {
            const Slot slot{static_cast<int>(interval->startMinutes()), static_cast<int>(interval->durationMinutes())};
            _slots[static_cast<std::size_t>(day)].push_back(slot);
            // Sums durations and not the span of the day: two slots of 60 minutes with a break
            // between them make 120.
            total += slot.duration;
            const TimeSlot time = TimeSlot::fromMinutes(slot.start, slot.start + slot.duration);
            // A time that occurs on several days is kept once, so it gets a single label.
            if (std::find(_unique.begin(), _unique.end(), time) == _unique.end()) _unique.push_back(time);
        }
        _longestDay = std::max(_longestDay, total);
        const auto& first = _slots[static_cast<std::size_t>(day)];
        if (!first.empty()) {
            // Takes the first slot as the day's earliest, which relies on the collection giving
            // slots in order of start. The flag keeps the field's initial value out of the
            // minimum.
            _earliestStart = anyStart ? std::min(_earliestStart, first.front().start) : first.front().start;
            anyStart = true;
        }
    }
    // Slots with the same start but different ends stay in the order in which they were found.
    std::stable_sort(_unique.begin(), _unique.end(),
                     [](const TimeSlot& a, const TimeSlot& b) { return a.startMinutes() < b.startMinutes(); });
    // The days share the width left beside the time column and margin. The lower limit can make
    // the columns together wider than the given width. Without days the division is skipped.
    if (dayCount > 0) _columnWidth = std::max(minColumnWidth, (width - timeColumnWidth - margin) / dayCount);
    // The fallback keeps the division below from using zero when no day has slots. With 600
    // minutes and 900 units under the header, a minute gets 1.5 units, unless minScale is larger.
    const double minutes = _longestDay > 0 ? _longestDay : 480;
    _scale = std::max(minScale, (height - headerHeight) / minutes);
}

// Gives 0 for a day out of range, so cellRect() can check day and slot with one comparison.
int WishGridGeometry::slotCount(int day) const {
    if (day < 0 || day >= days()) return 0;
    return static_cast<int>(_slots[static_cast<std::size_t>(day)].size());
}

double WishGridGeometry::contentHeight() const {
    return _longestDay * _scale + headerHeight;
}

std::optional<WishGridRect> WishGridGeometry::headerRect(int day) const {
    if (day < 0 || day >= days()) return std::nullopt;
    // x counts from the left edge of the first day, without the time column.
    return WishGridRect{day * _columnWidth, 0, _columnWidth, headerHeight};
}

std::optional<WishGridRect> WishGridGeometry::cellRect(int day, int slot) const {
    if (slot < 0 || slot >= slotCount(day)) return std::nullopt;
    // The cells of a day are stacked by duration from the top, without gaps.
    double y = headerHeight;
    const auto& slots = _slots[static_cast<std::size_t>(day)];
    // With slots of 60 and 30 minutes at scale 2, the second cell starts 120 below the header and
    // is 60 high.
    for (int i = 0; i < slot; ++i) y += slots[static_cast<std::size_t>(i)].duration * _scale;
    return WishGridRect{day * _columnWidth, y, _columnWidth, slots[static_cast<std::size_t>(slot)].duration * _scale};
}

std::optional<CellPosition> WishGridGeometry::cellAt(double x, double y) const {
    // Negative x must be rejected before the division, as the cast cuts towards zero and would
    // turn a point just left of the grid into day 0.
    if (x < 0 || y < headerHeight || days() == 0) return std::nullopt;
    const int day = static_cast<int>(x / _columnWidth);
    if (day >= days()) return std::nullopt;
    double top = headerHeight;
    const auto& slots = _slots[static_cast<std::size_t>(day)];
    for (std::size_t slot = 0; slot < slots.size(); ++slot) {
        const double bottom = top + slots[slot].duration * _scale;
        // The lower edge is excluded, so a point on the border of two cells belongs to the lower
        // one.
        if (y < bottom) return CellPosition(day, static_cast<int>(slot));
        top = bottom;
    }
    // Reached below the last slot of a day that is shorter than the longest one.
    return std::nullopt;
}

std::optional<int> WishGridGeometry::dayHeaderAt(double x, double y) const {
    if (x < 0 || y < 0 || y >= headerHeight) return std::nullopt;
    const int day = static_cast<int>(x / _columnWidth);
    if (day >= days()) return std::nullopt;
    return day;
}

std::vector<WishTimeLabel> WishGridGeometry::labels() const {
    std::vector<WishTimeLabel> result;
    for (const auto& slot : _unique) {
        const double top = (slot.startMinutes() - _earliestStart) * _scale + headerHeight;
        // A slot that starts before _earliestStart would fall into the header and gets no label.
        if (top < headerHeight) continue;
        result.push_back(WishTimeLabel{slot, top});
    }
    return result;
}

std::optional<TimeSlot> WishGridGeometry::timeSlotAt(double y) const {
    // A label is drawn half its height above its start line, over the header's lower edge.
    for (const auto& label : labels()) {
        // Where labels overlap, the first match wins, which is the one with the earlier start.
        if (y >= label.top - labelHeight / 2 && y < label.top + labelHeight / 2) return label.slot;
    }
    const auto minute = minuteAt(y);
    if (!minute) return std::nullopt;
    // Away from the labels the answer is a slot of one minute: minute 495 gives 08:15-08:16.
    return TimeSlot::fromMinutes(*minute, *minute + 1);
}

std::optional<int> WishGridGeometry::minuteAt(double y) const {
    if (y < headerHeight) return std::nullopt;
    // With an earliest start of 480 and scale 2, a point 31 below the header gives 480 + 15 = 495.
    // There is no upper limit, so points below the last slot keep counting on.
    return _earliestStart + static_cast<int>(std::floor((y - headerHeight) / _scale));
}

std::string WishGridGeometry::dayName(const S& texts, int day) {
    return weekdayName(texts, day);
}

}  // namespace morvalen
