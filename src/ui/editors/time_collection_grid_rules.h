#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "time/time_collection.h"

namespace morvalen {

class S;

// A day ends at midnight at the latest: no edit of the grid lets a slot run past 24:00.
inline constexpr std::int64_t gridDayEndMinutes = 24 * 60;

// The new end of a dragged slot: the end at the start of the drag moved by the pointer's travel
// (rounded to whole minutes), then snapped to a multiple of 5 minutes of the day. Both roundings
// take halves away from zero.
std::int64_t snappedDividerEnd(std::int64_t originalEnd, double deltaPixels, double pixelsPerMinute);

// "Lective", "Break" or "Lunch"; any other type reads as lective.
std::string slotTypeLabel(const S& texts, SlotType type);

// "08:05": two-digit hours (wrapped onto the day) and minutes.
std::string formatGridMinutes(std::int64_t minutes);

// "Time: 08:00 - 08:55 (55m)" for the slot; none when it does not exist.
std::optional<std::string> dragFeedbackText(const S& texts, const TimeCollection& collection, int day, int slot);

// A double tap at `fraction` of the slot's height: the top fifth merges it with the previous
// slot, the bottom fifth with the next, the middle splits a slot of at least 10 minutes in two
// halves. With all days equal, on every day. Answers whether the collection changed; refusals
// change nothing and say nothing.
bool applySlotDoubleTap(TimeCollection& collection, int day, int slot, double fraction);

// The slot's type on that day only, also with all days equal. A second lunch of a day is
// refused: nothing changes. Answers whether the collection took the type.
bool applySlotType(TimeCollection& collection, int day, int slot, SlotType type);

// The drag of a slot's bottom edge: each pointer position gives a new end in 5-minute steps.
class DividerDrag {
public:
    enum class Step {
        unchanged,  // the end stays: only the feedback follows the pointer
        refused,    // the collection keeps its grid and the feedback stays where it was
        changed,
    };

    DividerDrag(std::shared_ptr<TimeCollection> collection, int day, int slot, double pointerY);

    Step moveTo(double pointerY);

    int day() const noexcept { return _day; }
    int slot() const noexcept { return _slot; }
    std::int64_t originalEnd() const noexcept { return _originalEnd; }

private:
    std::shared_ptr<TimeCollection> _collection;
    int _day;
    int _slot;
    double _startY;
    std::int64_t _originalEnd = 0;
};

}  // namespace morvalen
