/*
 * Turns time collections into board coordinates: panel sizes, minute spans, pixel scales, ruler
 * marks, grid lines and cell rectangles. For the board, gridSpanMinutes finds the first and last
 * minute to show, gridScale turns that span into column widths and pixels per minute, and
 * rulerMarks and leadInMinutes measure from the span's start. The week grid is separate: it stacks
 * slot durations from the top and takes its scale from an hour height. Everything is computed from
 * the arguments, with no state kept between calls.
 */
#include "board/board_geometry.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "board/board_conflicts.h"
#include "generated/s.h"
#include "objects/sessions/session.h"
#include "services/localization/session_texts.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"

namespace morvalen {

// The top panel leaves 120 of the height free whenever there is more than that: at height 250 the
// clamp gives 150, then the second test lowers it to 130. At 120 or less it stays at 150.
BoardLayout boardLayout(double width, double height) {
    BoardLayout layout;
    layout.topHeight = std::clamp(0.4 * height, 150.0, 250.0);
    if (height - 120 > 0 && height - 120 < layout.topHeight) layout.topHeight = height - 120;
    layout.sourceListWidth = std::clamp(0.3 * width, 110.0, 300.0);
    layout.narrow = width < 520;
    return layout;
}

double densityFactor(GridDensity density) {
    return density == GridDensity::compact ? 0.78 : 1.0;
}

namespace board_zoom {
bool canZoomOut(double zoom) {
    return zoom > 0.501;
}
bool canZoomIn(double zoom) {
    return zoom < 3.999;
}
double zoomedOut(double zoom) {
    return std::clamp(zoom - step, minimum, maximum);
}
double zoomedIn(double zoom) {
    return std::clamp(zoom + step, minimum, maximum);
}
// Rounds rather than truncates, since 0.57 * 100 falls just under 57 in floating point and would
// read 56%.
std::string text(double zoom) {
    return std::to_string(static_cast<long long>(std::lround(zoom * 100))) + "%";
}
}  // namespace board_zoom

namespace {

// The slots of day 0, or none when they cannot be read.
const TimeCollection::IntervalList* dayZero(const TimeCollection& collection) {
    if (collection.getDays() <= 0) return nullptr;
    const auto& slots = collection.getTimeSlotsForDay(0);
    if (slots.empty()) return nullptr;
    for (const auto& slot : slots) {
        if (!slot) return nullptr;
    }
    return &slots;
}

}  // namespace

GridSpan gridSpanMinutes(const TimeCollection& grid, const std::vector<std::shared_ptr<Session>>& placed) {
    std::vector<const TimeCollection*> collections{&grid};
    // Owns the sessions' collections while the list above holds them as bare pointers.
    std::vector<std::shared_ptr<TimeCollection>> held;
    for (const auto& session : placed) {
        if (!session) continue;
        auto own = timeCollectionOf(*session);
        // Sessions sharing a collection add it once, compared by address.
        if (!own || std::find(collections.begin(), collections.end(), own.get()) != collections.end()) continue;
        collections.push_back(own.get());
        held.push_back(std::move(own));
    }
    bool found = false;
    double start = 0, end = 0;
    for (const auto* collection : collections) {
        const auto* slots = dayZero(*collection);
        if (!slots) continue;
        const double first = static_cast<double>(slots->front()->getStartMinutes());
        // Takes the last slot in the list as the latest to end. A grid of 480 to 780 and a session
        // collection of 450 to 800 give 450 to 800.
        const double last = static_cast<double>(slots->back()->getStartMinutes() + slots->back()->getDurationMinutes());
        if (!found) {
            start = first;
            end = last;
            found = true;
        } else {
            start = std::min(start, first);
            end = std::max(end, last);
        }
    }
    if (found && start < end) return {start, end};
    // With no usable span, the length is the sum of the grid's readable slots, counted from 0.
    double total = 0;
    for (const auto& slot : grid.getTimeSlotsForDay(0)) {
        if (slot) total += static_cast<double>(slot->getDurationMinutes());
    }
    return {0, total};
}

// With a grid start of 450 and a first slot at 480 the result is 30; a collection starting earlier
// than the grid gives 0.
double leadInMinutes(const TimeCollection& collection, double gridStart) {
    const auto* slots = dayZero(collection);
    if (!slots) return 0;
    const double leadIn = static_cast<double>(slots->front()->getStartMinutes()) - gridStart;
    return leadIn > 0 ? leadIn : 0;
}

GridScale gridScale(const TimeCollection& grid, const GridSpan& span, double width, double height, double zoom,
                    GridDensity density) {
    GridScale scale;
    scale.span = span;
    scale.days = grid.getDays();
    const int columns = scale.days > 0 ? scale.days : 1;
    // A negative width stands for no limit and must be replaced before the columns are divided.
    if (width < 0) width = unboundedWidth;
    scale.columnWidth = (width - timeRulerWidth) / columns;
    if (scale.columnWidth < 60) {
        scale.columnWidth = 150;
        scale.widened = true;
    }
    const double length = span.length();
    double fitted = length > 0 && height - 70 > 0 ? (height - dayHeaderHeight - 20) / length : 1;
    // The floor applies before zoom and density, so both can still go below it: 1.5 at zoom 0.5 in
    // compact density gives 0.585.
    if (fitted < 1.5) fitted = 1.5;
    scale.pixelsPerMinute = fitted * zoom * densityFactor(density);
    return scale;
}

std::string clockLabel(std::int64_t minute) {
    // Wraps past midnight: minute 1500 reads 1:00.
    const std::int64_t hour = (minute / 60) % 24;
    const std::int64_t rest = minute % 60;
    std::string text = std::to_string(hour) + ":";
    if (rest < 10) text += "0";
    return text + std::to_string(rest);
}

// Marks slot ends by clock time, so gaps between slots keep their height. A slot ending at 525,
// with grid start 450 and 2 pixels per minute, is marked at 150 as 8:45.
std::vector<GridMark> rulerMarks(const TimeCollection& collection, double pixelsPerMinute, double gridStart) {
    std::vector<GridMark> marks;
    for (const auto& slot : collection.getTimeSlotsForDay(0)) {
        if (!slot) continue;
        const std::int64_t end = slot->getStartMinutes() + slot->getDurationMinutes();
        marks.push_back({(static_cast<double>(end) - gridStart) * pixelsPerMinute, clockLabel(end)});
    }
    return marks;
}

double rulerLabelTop(double markY, double labelHeight, double rulerHeight) {
    // The inner max keeps the upper bound from dropping below 0 when the label is taller than the
    // ruler, which std::clamp does not allow.
    return std::clamp(markY - labelHeight / 2.0, 0.0, std::max(0.0, rulerHeight - labelHeight));
}

std::string weekdayName(const S& texts, int day) {
    // The board's columns repeat the week: day 7 is a Monday again.
    return weekdayText(texts, ((day % 7) + 7) % 7);
}

std::vector<std::string> dayNames(int days, const S& texts) {
    std::vector<std::string> names;
    for (int day = 0; day < days; ++day) {
        // Unlike weekdayName, columns after the first week are numbered: index 7 becomes day 8.
        names.push_back(day < 7 ? weekdayName(texts, day) : texts.fixSessionsPanelDayNumber(day + 1));
    }
    return names;
}

WeekGridLines weekGridLines(const TimeCollection& collection, double dayWidth, double hourHeight) {
    WeekGridLines lines;
    const int days = collection.getDays();
    lines.width = dayWidth * days;
    // Allows a full hour height per slot whatever its duration, so with 45-minute slots the last
    // line lies above the bottom.
    lines.height = hourHeight * collection.maxSlotsPerDay();
    for (int day = 0; day <= days; ++day) lines.verticalX.push_back(day * dayWidth);
    lines.horizontalY.push_back(0);
    const double perMinute = hourHeight / 60;
    const std::int64_t origin = collection.startHour() * 60 + collection.startMinute();
    double y = 0;
    for (const auto& slot : collection.getTimeSlotsForDay(0)) {
        if (!slot) continue;
        y += static_cast<double>(slot->getDurationMinutes()) * perMinute;
        lines.horizontalY.push_back(y);
        // Recovers the minutes from the running height, so labels leave out gaps between slots.
        // The guard avoids dividing by zero when the hour height is 0.
        const auto minutes = perMinute > 0 ? static_cast<std::int64_t>(std::lround(y / perMinute)) : 0;
        lines.labels.push_back({y, clockLabel(origin + minutes)});
    }
    return lines;
}

// Here hour is a slot index, not a clock hour. With 45-minute slots and an hour height of 60, hour
// 1 and length 2 give top 45 and height 90.
CellRect weekGridCell(const TimeCollection& collection, int day, int hour, int length, double dayWidth,
                      double hourHeight) {
    const auto& slots = collection.getTimeSlotsForDay(day);
    const double perMinute = hourHeight / 60;
    double top = 0, height = 0;
    for (int index = 0; index < static_cast<int>(slots.size()); ++index) {
        const double size = slots[index] ? static_cast<double>(slots[index]->getDurationMinutes()) * perMinute : 0;
        if (index < hour) top += size;
        if (index >= hour && index < hour + length) height += size;
    }
    // A range that covers no slot time, such as one past the day's end, still gets a visible cell.
    if (height == 0) height = hourHeight;
    return {day * dayWidth, top, dayWidth, height};
}

// Colours carry alpha in the top byte: value 2 has alpha 0.6, or 153, giving 0x99F44336. Unlisted
// values are fully transparent.
std::uint32_t wishCellColor(std::int64_t value) {
    const auto withAlpha = [](std::uint32_t rgb, double alpha) {
        return (static_cast<std::uint32_t>(std::lround(alpha * 255)) << 24) | (rgb & 0xFFFFFF);
    };
    switch (value) {
        case 0:
            return withAlpha(0x4CAF50, 0.3);
        case 1:
            return withAlpha(0xFF9800, 0.5);
        case 2:
            return withAlpha(0xF44336, 0.6);
        case 3:
            return withAlpha(0xFFEB3B, 0.5);
        case 4:
            return 0xFF616161;
        default:
            return 0;
    }
}

}  // namespace morvalen
