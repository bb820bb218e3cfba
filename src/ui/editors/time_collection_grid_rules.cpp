#include "ui/editors/time_collection_grid_rules.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "generated/s.h"
#include "time/mv_interval.h"

namespace morvalen {

namespace {

std::string gridTwoDigits(std::int64_t value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

// The days an edit of one slot acts on: every day with all days equal, else the one day.
std::vector<int> gridEditedDays(const TimeCollection& collection, int day) {
    if (!collection.allEqual()) return {day};
    std::vector<int> days;
    for (int d = 0; d < collection.getDays(); ++d) days.push_back(d);
    return days;
}

std::int64_t gridDayEnd(const TimeCollection& collection, int day) {
    const auto& slots = collection.getTimeSlotsForDay(day);
    return slots.empty() ? 0 : slots.back()->getEndMinutes();
}

// Runs the edit on each day (one notification for all of them); a day that refuses is left as
// it was. Answers whether any day took it.
template <typename Edit>
bool gridEditEachDay(TimeCollection& collection, const std::vector<int>& days, Edit edit) {
    bool changed = false;
    collection.batchEdit([&] {
        for (int d : days) {
            try {
                edit(d);
                changed = true;
            } catch (const std::exception&) {
                // The collection refused this day: it keeps its slots.
            }
        }
    });
    return changed;
}

}  // namespace

std::int64_t snappedDividerEnd(std::int64_t originalEnd, double deltaPixels, double pixelsPerMinute) {
    const auto deltaMinutes = static_cast<std::int64_t>(std::round(deltaPixels / pixelsPerMinute));
    return static_cast<std::int64_t>(std::round(static_cast<double>(originalEnd + deltaMinutes) / 5.0)) * 5;
}

std::string slotTypeLabel(const S& texts, SlotType type) {
    if (type == slotTypeBreak) return texts.sessionBreak();
    if (type == slotTypeLunch) return texts.sessionLunch();
    return texts.timeCollectionGridEditorSlotLective();
}

std::string formatGridMinutes(std::int64_t minutes) {
    const std::int64_t hours = ((minutes >= 0 ? minutes / 60 : (minutes - 59) / 60) % 24 + 24) % 24;
    const std::int64_t rest = (minutes % 60 + 60) % 60;
    return gridTwoDigits(hours) + ":" + gridTwoDigits(rest);
}

std::optional<std::string> dragFeedbackText(const S& texts, const TimeCollection& collection, int day, int slot) {
    const auto interval = collection.findInterval(day, slot);
    if (!interval) return std::nullopt;
    return texts.timeCollectionGridEditorDragFeedback(formatGridMinutes(interval->getStartMinutes()),
                                                      formatGridMinutes(interval->getEndMinutes()),
                                                      interval->getDurationMinutes());
}

bool applySlotDoubleTap(TimeCollection& collection, int day, int slot, double fraction) {
    const auto interval = collection.findInterval(day, slot);
    if (!interval) return false;
    const std::vector<int> days = gridEditedDays(collection, day);
    if (fraction < 0.2) {
        if (slot == 0) return false;
        return gridEditEachDay(collection, days, [&](int d) { collection.mergeSlots(d, slot - 1, slot); });
    }
    if (fraction > 0.8) {
        if (slot + 1 >= collection.getNumSlots(day)) return false;
        return gridEditEachDay(collection, days, [&](int d) { collection.mergeSlots(d, slot, slot + 1); });
    }
    const std::int64_t duration = interval->getDurationMinutes();
    if (duration < 2 * TimeCollection::minSlotMinutes) return false;
    return gridEditEachDay(collection, days, [&](int d) { collection.insertSlotDivider(d, slot, duration / 2); });
}

bool applySlotType(TimeCollection& collection, int day, int slot, SlotType type) {
    // With all days equal the week keeps one shape, so the type goes to that slot of every day.
    // The tapped day decides: when it refuses (a second lunch), no day changes.
    bool accepted = false;
    collection.batchEdit([&] {
        try {
            collection.setSlotType(day, slot, type);
        } catch (const std::exception&) {
            return;
        }
        accepted = true;
        for (const int other : gridEditedDays(collection, day)) {
            if (other == day || slot >= collection.getNumSlots(other)) continue;
            try {
                collection.setSlotType(other, slot, type);
            } catch (const std::exception&) {
                // That day refuses (it has its lunch elsewhere): it keeps its type.
            }
        }
    });
    return accepted;
}

DividerDrag::DividerDrag(std::shared_ptr<TimeCollection> collection, int day, int slot, double pointerY)
    : _collection(std::move(collection)), _day(day), _slot(slot), _startY(pointerY) {
    if (const auto interval = _collection->findInterval(day, slot)) _originalEnd = interval->getEndMinutes();
}

DividerDrag::Step DividerDrag::moveTo(double pointerY) {
    TimeCollection& collection = *_collection;
    const auto interval = collection.findInterval(_day, _slot);
    if (!interval) return Step::refused;
    const std::int64_t newEnd = snappedDividerEnd(_originalEnd, pointerY - _startY, 1);
    const std::int64_t currentEnd = interval->getEndMinutes();
    if (newEnd == currentEnd) return Step::unchanged;
    std::int64_t delta = newEnd - currentEnd;
    const bool last = _slot + 1 == collection.getNumSlots(_day);
    const std::vector<int> days = gridEditedDays(collection, _day);
    std::int64_t latestDayEnd = 0;
    for (int d : days) latestDayEnd = std::max(latestDayEnd, gridDayEnd(collection, d));

    // A secondary collection stays inside the main collection's hours, whichever divider moves.
    if (const auto mainEnd = collection.mainEnd()) {
        if (last ? newEnd > *mainEnd : latestDayEnd + delta > *mainEnd) return Step::refused;
    }
    // Every collection stops at midnight.
    if (latestDayEnd + delta > gridDayEndMinutes) {
        delta = gridDayEndMinutes - latestDayEnd;
        if (delta <= 0) return Step::unchanged;
    }
    if (interval->getDurationMinutes() + delta < TimeCollection::minSlotMinutes) return Step::refused;

    if (last) {
        collection.extendLastSlot(_day, delta);
        return Step::changed;
    }
    const int slot = _slot;
    return gridEditEachDay(collection, days, [&](int d) { collection.moveSlotDivider(d, slot, delta); })
               ? Step::changed
               : Step::refused;
}

}  // namespace morvalen
