/*
 * Reads day and slot data by signed index without leaving the arrays, raises level cells without
 * lowering them, and derives weekly stays, gaps and day limits. Helpers that take a day or slot
 * check it first, so an index one array has and another lacks becomes none, 0, false or no change.
 * The gap functions find a day's outermost used slots and then count the free teaching slots
 * between them. No state is kept between calls.
 */
#include "objects/profiles/profile_rules.h"

#include <algorithm>
#include <cstdlib>

#include "objects/profiles/profile.h"
#include "time/mv_interval.h"
#include "time/mv_time.h"
#include "time/time_collection.h"

namespace morvalen::profile_rules {

namespace {

bool inRange(std::int64_t index, std::size_t size) {
    return index >= 0 && static_cast<std::uint64_t>(index) < size;
}

}  // namespace

void raiseCell(LevelMatrix& levels, std::int64_t day, std::int64_t slot, std::int64_t level) {
    if (!inRange(day, levels.size())) return;
    auto& row = levels[static_cast<std::size_t>(day)];
    if (!inRange(slot, row.size())) return;
    auto& cell = row[static_cast<std::size_t>(slot)];
    // Since a level only rises, several items can mark one matrix in any order: a 2 survives a
    // later 1.
    if (cell < level) cell = level;
}

void raiseRow(LevelMatrix& levels, std::int64_t day, std::int64_t level) {
    if (!inRange(day, levels.size())) return;
    for (auto& cell : levels[static_cast<std::size_t>(day)]) {
        if (cell < level) cell = level;
    }
}

std::int64_t rowLength(const LevelMatrix& levels, std::int64_t day) {
    if (!inRange(day, levels.size())) return 0;
    return static_cast<std::int64_t>(levels[static_cast<std::size_t>(day)].size());
}

std::optional<MVTime> timeAt(const DayTimes& times, std::int64_t day) {
    if (!inRange(day, times.size())) return std::nullopt;
    return times[static_cast<std::size_t>(day)];
}

std::int64_t loadAt(const std::vector<std::int64_t>& load, std::int64_t day) {
    if (!inRange(day, load.size())) return 0;
    return load[static_cast<std::size_t>(day)];
}

bool usedAt(const UsageMatrix& usage, std::int64_t day, std::int64_t slot) {
    if (!inRange(day, usage.size())) return false;
    const auto& row = usage[static_cast<std::size_t>(day)];
    return inRange(slot, row.size()) && row[static_cast<std::size_t>(slot)];
}

bool dayHasUsage(const UsageMatrix& usage, std::int64_t day) {
    if (!inRange(day, usage.size())) return false;
    for (const bool flag : usage[static_cast<std::size_t>(day)]) {
        if (flag) return true;
    }
    return false;
}

std::optional<SlotTimes> slotTimes(const TimeCollection& collection, std::int64_t day, std::int64_t slot) {
    // The day has to be checked before it is narrowed to int and used to look up the collection's
    // slots. A slot position may also hold no interval, which gives none as well.
    if (!inRange(day, static_cast<std::size_t>(collection.getDays()))) return std::nullopt;
    const auto& slots = collection.getTimeSlotsForDay(static_cast<int>(day));
    if (!inRange(slot, slots.size())) return std::nullopt;
    const auto& interval = slots[static_cast<std::size_t>(slot)];
    if (!interval) return std::nullopt;
    return SlotTimes{interval->getStart(), interval->getEnd()};
}

std::optional<SlotType> slotTypeAt(const TimeCollection& collection, std::int64_t day, std::int64_t slot) {
    if (!inRange(day, static_cast<std::size_t>(collection.getDays()))) return std::nullopt;
    if (!inRange(slot, static_cast<std::size_t>(collection.getNumSlots(static_cast<int>(day))))) return std::nullopt;
    // The type table is checked separately from the slot count, so a slot that exists but has no
    // type entry gives none.
    const auto& types = collection.slotTypes();
    if (!inRange(day, types.size())) return std::nullopt;
    const auto& row = types[static_cast<std::size_t>(day)];
    if (!inRange(slot, row.size())) return std::nullopt;
    return row[static_cast<std::size_t>(slot)];
}

std::int64_t weeklyStayMinutes(const DayTimes& firstStart, const DayTimes& lastEnd) {
    std::int64_t minutes = 0;
    for (std::size_t day = 0; day < firstStart.size(); ++day) {
        const auto first = firstStart[day];
        const auto last = timeAt(lastEnd, static_cast<std::int64_t>(day));
        // A day with only one of the two times adds nothing, and so does a day past the end of a
        // shorter lastEnd.
        if (!first || !last) continue;
        minutes += std::llabs(static_cast<long long>(last->getDayMinute() - first->getDayMinute()));
    }
    return minutes;
}

std::int64_t roundedWeeklyStayHours(const DayTimes& firstStart, const DayTimes& lastEnd) {
    const std::int64_t minutes = weeklyStayMinutes(firstStart, lastEnd);
    // Rounding happens once, on the week's sum: two days of 3 h 04 make 368 minutes, or 6 h 08,
    // and give 7, although each day alone would give 3.
    return minutes / 60 + (minutes % 60 > 5 ? 1 : 0);
}

}  // namespace morvalen::profile_rules

namespace morvalen {

namespace {

bool isTeachingSlot(const TimeCollection& collection, int day, int slot) {
    const auto type = profile_rules::slotTypeAt(collection, day, slot);
    return type && *type == slotTypeLective;
}

// First and last set flag of the day's row; none when no flag is set.
std::optional<std::pair<int, int>> usedBounds(const UsageMatrix& usage, int day) {
    if (day < 0 || static_cast<std::size_t>(day) >= usage.size()) return std::nullopt;
    const auto& row = usage[static_cast<std::size_t>(day)];
    int first = -1;
    int last = -1;
    for (std::size_t slot = 0; slot < row.size(); ++slot) {
        if (!row[slot]) continue;
        if (first < 0) first = static_cast<int>(slot);
        last = static_cast<int>(slot);
    }
    if (first < 0) return std::nullopt;
    return std::make_pair(first, last);
}

// Unset teaching slots strictly between `from` and `to`.
int freeTeachingSlotsBetween(const UsageMatrix& usage, const TimeCollection& collection, int day, int from, int to) {
    int count = 0;
    for (int slot = from + 1; slot < to; ++slot) {
        if (!profile_rules::usedAt(usage, day, slot) && isTeachingSlot(collection, day, slot)) ++count;
    }
    return count;
}

}  // namespace

int dayGapSlots(const UsageMatrix& usage, const TimeCollection& collection, int day) {
    // With teaching slots throughout and slots 1 and 4 used, slots 2 and 3 count and the result is
    // 2. A single used slot is both bounds and gives 0.
    const auto bounds = usedBounds(usage, day);
    if (!bounds) return 0;
    return freeTeachingSlotsBetween(usage, collection, day, bounds->first, bounds->second);
}

int gapSlotsAfterPlacing(const UsageMatrix& usage, const TimeCollection& collection, int day, int slot) {
    const auto bounds = usedBounds(usage, day);
    if (!bounds) return 0;
    // Example with teaching slots throughout and slots 2 and 5 used, so 2 gaps: placing in slot 3
    // fills one and leaves 1, placing in slot 0 adds slot 1 and gives 3, placing in slot 7 adds
    // slot 6 and gives 3. An inner `slot` is taken to be free; for a used one the subtraction
    // would be wrong, so callers skip used slots.
    const auto [first, last] = *bounds;
    const int gaps = freeTeachingSlotsBetween(usage, collection, day, first, last);
    if (slot > first && slot < last) return isTeachingSlot(collection, day, slot) ? gaps - 1 : gaps;
    if (slot < first) return gaps + freeTeachingSlotsBetween(usage, collection, day, slot, first);
    if (slot > last) return gaps + freeTeachingSlotsBetween(usage, collection, day, last, slot);
    return gaps;
}

std::int64_t daySessionWeight(std::int64_t lengthInSlots) {
    // A length of 0 or less still weighs as one slot.
    return std::max<std::int64_t>(lengthInSlots, 1);
}

bool tooManySessionsInDay(std::int64_t count, std::int64_t limit) {
    // A limit of 0 switches the check off, and reaching the limit is allowed: with limit 4, a
    // count of 4 passes and 5 does not.
    return limit > 0 && count > limit;
}

bool tooFewSessionsInDay(std::int64_t count, std::int64_t minimum) {
    // An empty day is not too short: with minimum 3, counts 1 and 2 are reported, 0 is not.
    return minimum > 0 && count > 0 && count < minimum;
}

bool dailyStayTooLong(std::int64_t firstStart, std::int64_t lastEnd, std::int64_t limitMinutes) {
    // All three values are minutes. From 480 to 900 is 420, too long for a limit of 400 but not
    // for 420.
    return limitMinutes > 0 && firstStart < lastEnd && lastEnd - firstStart > limitMinutes;
}

int dayPartThreshold(const std::optional<MVTime>& own, const TimeCollection& collection) {
    // An own time of 00:00 counts as not set. The fallback is the middle of the collection's day:
    // 08:00 and 18:00 give (480 + 1080) / 2 = 780, which is 13:00.
    if (own && own->getDayMinute() != 0) return static_cast<int>(own->getDayMinute());
    return static_cast<int>(
        (collection.getMorningStart().getDayMinute() + collection.getAfternoonEnd().getDayMinute()) / 2);
}

}  // namespace morvalen
