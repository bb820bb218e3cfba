// The operations that change the grid of a TimeCollection, and the batch that merges their
// notifications. Every refusal is raised before anything changes.

#include <exception>
#include <string>

#include "exceptions/errors.h"
#include "time/time_collection.h"
#include "time/time_monitor.h"
#include "utils/saturating_math.h"

namespace morvalen {

namespace {

std::string str(std::int64_t value) {
    return std::to_string(value);
}

}  // namespace

void TimeCollection::notifyListeners() {
    if (_inBatch) {
        _pendingNotification = true;
        return;
    }
    MVObject::notifyListeners();
}

void TimeCollection::_recalculate() {
    // Does nothing without a monitor. Batches do not hold it back: inside batchEdit the monitor
    // still calculates at each call, and just the notifications are merged.
    if (_monitor) _monitor->calculate();
}

// The day's type list; a collection read with too few type lists gets empty ones, so an edit of an
// unrepaired grid never indexes past the list.
std::vector<SlotType>& TimeCollection::_typesOfDay(int day) {
    // The caller must have range-tested the day. Growing may move the rows, so a reference taken
    // for one day must not be kept across a call for another.
    if (_slotTypes.size() <= static_cast<std::size_t>(day)) _slotTypes.resize(static_cast<std::size_t>(day) + 1);
    return _slotTypes[day];
}

void TimeCollection::setNumSlots(int day, int count) {
    _validateDay(day);
    if (count < 0) throw ArgumentError("Slot count must not be negative, got " + str(count));
    IntervalList& slots = _intervals[day];
    std::vector<SlotType>& types = _typesOfDay(day);
    const int existing = static_cast<int>(slots.size());
    if (existing < count) {
        const std::int64_t base = slots.empty() ? emptyDayStart : slots.back()->getEndMinutes();
        const std::optional<std::int64_t> end = mainEnd();
        for (int i = existing; i < count; ++i) {
            const std::int64_t start = saturatingAdd(base, saturatingMul(i - existing, _slotDuration));
            if (end && start >= *end) break;
            // The last slot that fits is cut at the main end. With 60-minute slots, a day ending
            // at 960 and a main end of 1050, asking for three more adds 960-1020 and 1020-1050,
            // then stops because 1080 lies past the end. The day may thus hold fewer slots than
            // asked for, without an error.
            const std::int64_t duration =
                (!end || *end >= saturatingAdd(start, _slotDuration)) ? _slotDuration : saturatingSub(*end, start);
            if (duration < minSlotMinutes) break;
            slots.push_back(std::make_shared<MVInterval>(day, start, duration));
            types.push_back(slotTypeLective);
        }
    } else if (existing > count) {
        slots.resize(static_cast<std::size_t>(count));
        if (types.size() > static_cast<std::size_t>(count)) types.resize(static_cast<std::size_t>(count));
    }
    _recalculate();
    notifyListeners();
}

void TimeCollection::setSessionsPerDay(int count) {
    for (int day = 0; day < getDays(); ++day) {
        // Days without slots stay empty, where a direct setNumSlots would fill them. Each call
        // notifies by itself, so five filled days send five notifications unless the caller uses
        // batchEdit.
        if (!_intervals[day].empty()) setNumSlots(day, count);
    }
}

void TimeCollection::setWorkingDays(const std::vector<bool>& days) {
    // The true and false values are not read. An equal length does nothing; another length
    // discards the stored slots for default ones.
    if (days.size() != _intervals.size()) initialize(static_cast<int>(days.size()));
}

void TimeCollection::insertSlotDivider(int day, int slot, std::int64_t offset) {
    _validateDaySlot(day, slot);
    IntervalList& slots = _intervals[day];
    // Copied, not referenced: the insert below may move the list's pointers, and the first part is
    // resized only after that.
    const std::shared_ptr<MVInterval> interval = slots[slot];
    const std::int64_t duration = interval->getDurationMinutes();
    if (offset <= 0 || offset >= duration) {
        throw ArgumentError("Invalid divider position: " + str(offset) + " (must be between 0 and " + str(duration) +
                            ")");
    }
    if (offset < minSlotMinutes || duration - offset < minSlotMinutes) {
        throw ArgumentError("Both resulting slots must be at least 5 minutes");
    }
    std::vector<SlotType>& types = _typesOfDay(day);
    auto second =
        std::make_shared<MVInterval>(day, saturatingAdd(interval->getStartMinutes(), offset), duration - offset);
    slots.insert(slots.begin() + slot + 1, std::move(second));
    if (static_cast<std::size_t>(slot) < types.size()) {
        const SlotType type = types[slot];
        types.insert(types.begin() + slot + 1, type);
    }
    // Resized last, so the interval's own listeners see the finished split.
    interval->setDurationMinutes(offset);
    _recalculate();
    notifyListeners();
}

void TimeCollection::mergeSlots(int day, int first, int second) {
    _validateDaySlot(day, first);
    _validateDaySlot(day, second);
    if (second != first + 1) throw ArgumentError("Can only merge adjacent slots (slot2 must be slot1 + 1)");
    IntervalList& slots = _intervals[day];
    const std::shared_ptr<MVInterval> kept = slots[first];
    // Adds the two durations instead of measuring to the second slot's end, so 480-540 and 540-590
    // become 480-590.
    const std::int64_t total = saturatingAdd(kept->getDurationMinutes(), slots[second]->getDurationMinutes());
    slots.erase(slots.begin() + second);
    std::vector<SlotType>& types = _typesOfDay(day);
    if (static_cast<std::size_t>(second) < types.size()) types.erase(types.begin() + second);
    kept->setDurationMinutes(total);
    _recalculate();
    notifyListeners();
}

void TimeCollection::moveSlotDivider(int day, int slot, std::int64_t delta) {
    _validateDaySlot(day, slot);
    IntervalList& slots = _intervals[day];
    const std::int64_t duration = saturatingAdd(slots[slot]->getDurationMinutes(), delta);
    if (duration < minSlotMinutes) throw ArgumentError("Resulting slot too small (min 5 min)");
    slots[slot]->setDurationMinutes(duration);
    // Later slots move by the same delta, so their lengths and gaps stay. Growing 480-540 by 15
    // gives 480-555, and a slot at 540 moves to 555. The main end is not tested here.
    for (std::size_t i = static_cast<std::size_t>(slot) + 1; i < slots.size(); ++i) {
        slots[i]->setStartMinutes(saturatingAdd(slots[i]->getStartMinutes(), delta));
    }
    _recalculate();
    notifyListeners();
}

void TimeCollection::_extendLastSlotOfDay(int day, std::int64_t delta, std::optional<std::int64_t> end) {
    IntervalList& slots = _intervals[day];
    if (slots.empty()) return;
    MVInterval& last = *slots.back();
    std::int64_t duration = saturatingAdd(last.getDurationMinutes(), delta);
    // The main end limits growth only. A last slot of 960-1020 with delta 60 and an end of 1050
    // gets 90 minutes instead of 120; a day already at or past the end stays as it is.
    if (delta > 0 && end && saturatingAdd(last.getEndMinutes(), delta) > *end) {
        if (saturatingSub(*end, last.getEndMinutes()) < 1) return;  // already reaches the main end
        duration = saturatingSub(*end, last.getStartMinutes());
    }
    // A result under the minimum is dropped without an error, so with equal days some may change
    // and others not.
    if (duration >= minSlotMinutes) last.setDurationMinutes(duration);
}

void TimeCollection::extendLastSlot(int day, std::int64_t delta) {
    if (delta == 0) return;
    const std::optional<std::int64_t> end = mainEnd();
    // With equal days the day argument is neither used nor tested, and each day is lengthened and
    // capped on its own.
    if (_allEqual) {
        for (int d = 0; d < getDays(); ++d) _extendLastSlotOfDay(d, delta, end);
    } else {
        if (day < 0 || day >= getDays()) {
            throw IndexError("Invalid day: " + str(day) + " (must be 0-" + str(getDays() - 1) + ")");
        }
        _extendLastSlotOfDay(day, delta, end);
    }
    notifyListeners();
}

void TimeCollection::setAllEqual(bool allEqual) {
    _allEqual = allEqual;
    if (allEqual && !_intervals.empty()) {
        // A copy, because _typesOfDay(d) may grow the outer list and leave a reference to the
        // first row dangling.
        const std::vector<SlotType> firstTypes = _typesOfDay(0);
        for (int d = 1; d < getDays(); ++d) {
            IntervalList copy;
            copy.reserve(_intervals[0].size());
            for (const auto& slot : _intervals[0]) {
                // New objects instead of shared pointers, so a later edit of one day's slot does
                // not reach the other days.
                copy.push_back(std::make_shared<MVInterval>(d, slot->getStartMinutes(), slot->getDurationMinutes()));
            }
            _intervals[d] = std::move(copy);
            _typesOfDay(d) = firstTypes;
        }
    }
    _recalculate();
    notifyListeners();
}

void TimeCollection::moveStart(int day, std::int64_t newStart) {
    if (day < 0 || day >= getDays()) throw ArgumentError("Invalid day: " + str(day));
    IntervalList& slots = _intervals[day];
    if (slots.empty()) throw StateError("Cannot move start of day with no slots");
    if (newStart < 0 || newStart > 1439) throw ArgumentError("Start time must be between 0 and 1439 minutes");
    // Taken before the loop, which changes the first slot itself. Moving the start from 480 to 510
    // shifts each slot by 30 and keeps lengths and gaps.
    const std::int64_t shift = saturatingSub(newStart, slots.front()->getStartMinutes());
    for (const auto& slot : slots) slot->setStartMinutes(saturatingAdd(slot->getStartMinutes(), shift));
    _recalculate();
    notifyListeners();
}

void TimeCollection::setStartHour(std::int64_t hour) {
    if (hour < 0 || hour > 23) throw ArgumentError("Start hour must be between 0 and 23");
    // Existing slots are not moved; the new hour counts for getMorningStart and for default days
    // built later.
    _startHour = hour;
    notifyListeners();
}

void TimeCollection::setStartMinute(std::int64_t minute) {
    if (minute < 0 || minute > 59) throw ArgumentError("Start minute must be between 0 and 59");
    _startMinute = minute;
    notifyListeners();
}

void TimeCollection::addSlot(int day, std::int64_t start, std::int64_t duration, SlotType type) {
    if (day < 0 || day >= getDays()) return;
    _intervals[day].push_back(std::make_shared<MVInterval>(day, start, duration));
    _typesOfDay(day).push_back(type);
    notifyListeners();
}

void TimeCollection::setSlotType(int day, int slot, SlotType type) {
    _validateDaySlot(day, slot);
    if (static_cast<std::size_t>(day) >= _slotTypes.size() ||
        static_cast<std::size_t>(slot) >= _slotTypes[day].size()) {
        throw IndexError("No slot type for day " + str(day) + ", slot " + str(slot));
    }
    std::vector<SlotType>& types = _slotTypes[day];
    if (type == slotTypeLunch) {
        for (std::size_t i = 0; i < types.size(); ++i) {
            // The slot itself is left out of the search, so setting lunch again on the lunch slot
            // is accepted.
            if (i != static_cast<std::size_t>(slot) && types[i] == slotTypeLunch) {
                throw StateError("Day " + str(day) + " already has a lunch slot");
            }
        }
    }
    types[slot] = type;
    _recalculate();
    notifyListeners();
}

void TimeCollection::batchEdit(const std::function<void()>& action) {
    // The outermost batch owns the flags. An inner one that reset them would end the merging
    // early; its failure travels up to the outer one.
    if (_inBatch) {
        action();
        return;
    }
    _inBatch = true;
    std::exception_ptr failure;
    try {
        action();
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared before the listeners run, so an edit made by a listener notifies at once instead of
    // leaving a pending mark behind.
    _inBatch = false;
    // Edits completed before a failure still changed the grid, so their notification is owed.
    if (_pendingNotification) {
        _pendingNotification = false;
        MVObject::notifyListeners();
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace morvalen
