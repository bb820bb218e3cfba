/*
 * Converts a time collection into pixel boxes and a pointer position back into a slot. The
 * constructor copies the start and duration of the slots, and the later calls work from that copy
 * alone. Vertical positions count from the full hour at or before the morning start, below the
 * header; horizontal ones from the right edge of the label column.
 */
#include "ui/editors/time_grid_geometry.h"

#include <algorithm>
#include <cmath>

#include "time/mv_interval.h"
#include "time/time_collection.h"

namespace morvalen {

std::int64_t latestSlotEnd(const TimeCollection& collection) {
    std::int64_t latest = 0;
    for (int day = 0; day < collection.getDays(); ++day) {
        for (const auto& slot : collection.getTimeSlotsForDay(day)) latest = std::max(latest, slot->getEndMinutes());
    }
    return latest;
}

TimeGridGeometry::TimeGridGeometry(const TimeCollection& collection, double availableWidth) {
    _firstHour = collection.getMorningStart().getDayMinute() / 60;
    // A grid from 8:00 to 17:30 needs 570 minutes and gets 720; one that ends at 21:00 gets 1260 -
    // 480 = 780.
    _spanMinutes = std::max(minimumSpanMinutes, latestSlotEnd(collection) - _firstHour * 60);
    _slots.resize(static_cast<std::size_t>(std::max(0, collection.getDays())));
    for (int day = 0; day < collection.getDays(); ++day) {
        for (const auto& slot : collection.getTimeSlotsForDay(day)) {
            _slots[day].emplace_back(slot->getStartMinutes(), slot->getDurationMinutes());
        }
    }
    if (!_slots.empty()) {
        // Whole pixels per column: 1000 wide with 5 days gives 940 / 5 = 188. At 800 the result,
        // 148, is raised to 150, so the grid becomes wider than the space offered.
        _columnWidth = std::max(minColumnWidth, std::floor((availableWidth - labelWidth) / days()));
    }
}

int TimeGridGeometry::hourLineCount() const {
    // The extra one is the closing line: 720 minutes give 13 lines, 750 round up to 13 hours and
    // give 14.
    return static_cast<int>((_spanMinutes + 59) / 60) + 1;
}

std::string TimeGridGeometry::hourLabel(int index) const {
    return std::to_string(_firstHour + index) + ":00";
}

double TimeGridGeometry::yOfMinute(std::int64_t minute) const {
    return headerHeight + static_cast<double>(minute - _firstHour * 60) * pixelsPerMinute;
}

GridRect TimeGridGeometry::columnRect(int day) const {
    return {labelWidth + day * _columnWidth, 0, _columnWidth, headerHeight + _spanMinutes * pixelsPerMinute};
}

GridRect TimeGridGeometry::headerRect(int day) const {
    return {labelWidth + day * _columnWidth, 0, _columnWidth, headerHeight};
}

int TimeGridGeometry::slotCount(int day) const {
    if (day < 0 || day >= days()) return 0;
    return static_cast<int>(_slots[day].size());
}

std::optional<GridRect> TimeGridGeometry::slotRect(int day, int slot) const {
    if (slot < 0 || slot >= slotCount(day)) return std::nullopt;
    const auto& [start, duration] = _slots[day][slot];
    return GridRect{labelWidth + day * _columnWidth, yOfMinute(start), _columnWidth,
                    static_cast<double>(duration) * pixelsPerMinute};
}

std::optional<GridSlotHit> TimeGridGeometry::hitTest(double x, double y) const {
    if (x < labelWidth || y < headerHeight) return std::nullopt;
    const int day = static_cast<int>((x - labelWidth) / _columnWidth);
    if (day < 0 || day >= days()) return std::nullopt;
    for (int slot = 0; slot < slotCount(day); ++slot) {
        const GridRect box = *slotRect(day, slot);
        if (!box.contains(x, y)) continue;
        GridSlotHit hit;
        hit.day = day;
        hit.slot = slot;
        hit.fraction = box.height > 0 ? (y - box.y) / box.height : 0;
        // A slot of 10 minutes or less is divider over its full height; one of 55 minutes only
        // from pixel 45 down.
        hit.onDivider = y >= box.y + box.height - dividerStripHeight;
        return hit;
    }
    return std::nullopt;
}

}  // namespace morvalen
