/*
 * Marks the cells of a level matrix where another session would work against a limit on a
 * teacher's free days, mornings or afternoons, sessions, gaps, runs or stay. A rule whose limit is
 * switched off changes nothing; otherwise it compares the limit with the week placed so far and
 * raises cells to impossible, or to discouraged for the minimum weekly stay. Raising ignores cells
 * that do not exist and lowers none, so the rules can share one matrix in any order. The two gap
 * rules run the same scan with opposite comparisons.
 */
#include "objects/profiles/teacher_profile_rules.h"

#include <algorithm>
#include <cstdlib>

#include "objects/profiles/profile.h"
#include "objects/profiles/profile_rules.h"
#include "time/time_collection.h"

namespace morvalen::teacher_rules {

using profile_rules::raiseCell;
using profile_rules::raiseRow;
using profile_rules::rowLength;
using profile_rules::slotTimes;
using profile_rules::timeAt;

namespace {

constexpr std::int64_t impossible = 2;
constexpr std::int64_t discouraged = 1;

std::int64_t rows(const LevelMatrix& levels) {
    return static_cast<std::int64_t>(levels.size());
}

bool dayUsed(const DayTimes& firstStart, std::int64_t day) {
    return timeAt(firstStart, day).has_value();
}

bool morningUsed(const DayTimes& firstStart, std::int64_t day, MVTime morningEnd) {
    const auto start = timeAt(firstStart, day);
    // The comparison is strict: a day that starts exactly at morningEnd has a free morning.
    return start && *start < morningEnd;
}

bool afternoonUsed(const DayTimes& lastEnd, std::int64_t day, MVTime afternoonStart) {
    const auto end = timeAt(lastEnd, day);
    // Likewise, a day that ends exactly at afternoonStart has a free afternoon.
    return end && *end > afternoonStart;
}

// Shared scan of the two gap items: free teaching slots of used days, raised when `breaks` says so.
template <typename Breaks>
void scanGaps(const TimeCollection& collection, LevelMatrix& levels, const UsageMatrix& usage, Breaks breaks) {
    // The two matrices can differ in shape, so only the days and slots both have are scanned; this
    // also makes the direct indexing below valid.
    const std::size_t days = std::min(usage.size(), levels.size());
    for (std::size_t d = 0; d < days; ++d) {
        const auto day = static_cast<std::int64_t>(d);
        // A day without sessions has no gaps to judge. gapSlotsAfterPlacing gives 0 for it, so
        // without this line minGaps would block each empty day for any minimum above 0.
        if (!profile_rules::dayHasUsage(usage, day)) continue;
        const std::size_t slots = std::min(usage[d].size(), levels[d].size());
        for (std::size_t j = 0; j < slots; ++j) {
            const auto slot = static_cast<std::int64_t>(j);
            if (usage[d][j]) continue;
            const auto type = profile_rules::slotTypeAt(collection, day, slot);
            if (!type || *type != slotTypeLective) continue;
            // The test sees the gaps as they would be with this slot used, not the present ones.
            if (breaks(gapSlotsAfterPlacing(usage, collection, static_cast<int>(day), static_cast<int>(slot)))) {
                raiseCell(levels, day, slot, impossible);
            }
        }
    }
}

}  // namespace

void freeDays(std::int64_t value, LevelMatrix& levels, const DayTimes& firstStart, const DayTimes& lastEnd) {
    if (value < 1) return;
    const auto days = static_cast<std::int64_t>(lastEnd.size());
    std::int64_t used = 0;
    for (std::int64_t d = 0; d < days; ++d) {
        if (dayUsed(firstStart, d)) ++used;
    }
    // With 5 days and 2 to keep free, 2 used days leave 3, so one more may still be used and
    // nothing is marked. With 3 used, the 2 left are both needed and are blocked below; days
    // already in use stay open.
    if (days - used > value) return;
    for (std::int64_t d = 0; d < rows(levels); ++d) {
        if (!dayUsed(firstStart, d)) raiseRow(levels, d, impossible);
    }
}

void freeMornings(std::int64_t value, std::optional<MVTime> morningEnd, const TimeCollection& collection,
                  LevelMatrix& levels, const DayTimes& firstStart, const DayTimes& lastEnd) {
    if (!morningEnd || value < 1) return;
    const auto days = static_cast<std::int64_t>(lastEnd.size());
    std::int64_t used = 0;
    for (std::int64_t d = 0; d < days; ++d) {
        if (morningUsed(firstStart, d, *morningEnd)) ++used;
    }
    // Same reckoning as in freeDays: marking starts only when the free mornings are down to the
    // number required.
    if (days - used > value) return;
    for (std::int64_t d = 0; d < rows(levels); ++d) {
        if (morningUsed(firstStart, d, *morningEnd)) continue;
        const std::int64_t slots = collection.getNumSlots(static_cast<int>(d));
        for (std::int64_t slot = 0; slot < slots; ++slot) {
            const auto times = slotTimes(collection, d, slot);
            // Relies on slots being in time order, since the first one starting at or after
            // morningEnd ends the scan. A slot that starts before it and runs past it is still
            // blocked.
            if (!times || !(times->start < *morningEnd)) break;
            raiseCell(levels, d, slot, impossible);
        }
    }
}

void freeAfternoons(std::int64_t value, std::optional<MVTime> afternoonStart, const TimeCollection& collection,
                    LevelMatrix& levels, const DayTimes& lastEnd) {
    if (!afternoonStart || value < 1) return;
    const auto days = static_cast<std::int64_t>(lastEnd.size());
    std::int64_t used = 0;
    for (std::int64_t d = 0; d < days; ++d) {
        if (afternoonUsed(lastEnd, d, *afternoonStart)) ++used;
    }
    if (days - used > value) return;
    for (std::int64_t d = 0; d < rows(levels); ++d) {
        if (afternoonUsed(lastEnd, d, *afternoonStart)) continue;
        // Goes backwards from the end of the day so that it can stop at the first slot that ends
        // by afternoonStart. One that begins before that time but ends after it is blocked too.
        for (std::int64_t slot = rowLength(levels, d) - 1; slot >= 0; --slot) {
            const auto times = slotTimes(collection, d, slot);
            if (!times || !(times->end > *afternoonStart)) break;
            raiseCell(levels, d, slot, impossible);
        }
    }
}

void maxSessionsDay(std::int64_t value, const TimeCollection& collection, LevelMatrix& levels,
                    const std::vector<std::int64_t>& load) {
    if (value <= 0) return;
    for (std::int64_t d = 0; d < collection.getDays(); ++d) {
        // A day is full once its load reaches the value: with 4, a load of 4 blocks the day and 3
        // leaves it open. A day without a load entry counts as 0.
        if (profile_rules::loadAt(load, d) < value) continue;
        const std::int64_t slots = collection.getNumSlots(static_cast<int>(d));
        for (std::int64_t slot = 0; slot < slots; ++slot) raiseCell(levels, d, slot, impossible);
    }
}

void minSessionsDay(std::int64_t value, std::int64_t totalSlots, LevelMatrix& levels,
                    const std::vector<std::int64_t>& load) {
    if (value <= 0) return;
    std::int64_t shortfall = 0;
    std::int64_t placed = 0;
    for (const std::int64_t dayLoad : load) {
        // A day above the minimum adds 0, so its surplus does not make up for another day. With
        // value 2 and loads 3, 1 and 0, the shortfall is 0 + 1 + 2 = 3 and 4 are placed.
        shortfall += std::max<std::int64_t>(value - dayLoad, 0);
        placed += dayLoad;
    }
    // Only when the slots still to place are exactly what the days below the minimum need.
    if (totalSlots - placed != shortfall) return;
    // In that example a total of 7 leaves 3 to place, all needed by the second and third day, so
    // only the first is blocked. With a total of 8 one slot is spare and no day is.
    for (std::size_t d = 0; d < load.size(); ++d) {
        if (value - load[d] <= 0) raiseRow(levels, static_cast<std::int64_t>(d), impossible);
    }
}

void maxGaps(std::int64_t value, const TimeCollection& collection, LevelMatrix& levels, const UsageMatrix& usage) {
    if (value < 0) return;
    // Unlike the other limits, 0 is in force here and allows no gap at all; only a negative value
    // switches the rule off. Exactly `value` gaps are still allowed.
    scanGaps(collection, levels, usage, [value](int gaps) { return gaps > value; });
}

void minGaps(std::int64_t value, const TimeCollection& collection, LevelMatrix& levels, const UsageMatrix& usage) {
    if (value < 0) return;
    // A value of 0 blocks nothing, because the count for a free teaching slot is not negative.
    scanGaps(collection, levels, usage, [value](int gaps) { return gaps < value; });
}

void maxContinuousSessions(std::optional<std::int64_t> value, const TimeCollection* ownerCollection,
                           LevelMatrix& levels, const std::vector<std::int64_t>& load, const UsageMatrix& usage) {
    if (!value || *value < 1) return;
    const std::int64_t limit = *value;
    for (std::size_t d = 0; d < usage.size(); ++d) {
        const auto day = static_cast<std::int64_t>(d);
        // A day missing from `load` counts as 0 and is skipped as well.
        if (profile_rules::loadAt(load, day) < limit) continue;
        std::int64_t count = 0;
        std::int64_t first = -1;
        std::int64_t last = -1;
        // The slot before and the slot after the run; a day's first and last slot are never raised.
        const auto markRun = [&] {
            // With limit 3, a row of 8 slots and slots 2, 3 and 4 used, slots 1 and 5 are blocked.
            // Were slots 1 to 3 used, slot 0 would stay open and only slot 4 be blocked.
            if (first - 1 > 0) raiseCell(levels, day, first - 1, impossible);
            if (last + 1 < rowLength(levels, day) - 1) raiseCell(levels, day, last + 1, impossible);
        };
        const auto& row = usage[d];
        for (std::size_t k = 0; k < row.size(); ++k) {
            const auto slot = static_cast<std::int64_t>(k);
            if (row[k]) {
                ++count;
                if (first == -1) first = slot;
                last = slot;
            } else if (count == limit) {
                // The count stays, so used slots later in the day go on counting from the limit.
                markRun();
            } else {
                // Reached only by a free slot while the count differs from the limit. A teaching
                // or lunch slot ends the run; any other moves `last` on, so that the slot blocked
                // after the run lies behind the break.
                const auto type =
                    ownerCollection ? profile_rules::slotTypeAt(*ownerCollection, day, slot) : std::nullopt;
                if (type && (*type == slotTypeLective || *type == slotTypeLunch)) {
                    count = 0;
                    first = -1;
                    last = -1;
                } else if (first != -1) {
                    // A break does not end the run.
                    last = slot;
                }
            }
        }
        // A run that reaches the end of the row meets no free slot in the loop and is marked here.
        // Marking a run twice changes nothing.
        if (count == limit) markRun();
    }
}

void stayMax(std::optional<std::int64_t> hours, const TimeCollection& collection, LevelMatrix& levels,
             const DayTimes& firstStart, const DayTimes& lastEnd) {
    if (!hours || *hours < 1) return;
    // The rounded hours are compared: with a limit of 20, a stay of 20 h 05 passes, while 20 h 06
    // counts as 21 and starts the blocking.
    if (profile_rules::roundedWeeklyStayHours(firstStart, lastEnd) <= *hours) return;
    for (std::int64_t d = 0; d < rows(levels); ++d) {
        const auto first = timeAt(firstStart, d);
        if (!first) {
            // Any session on a day without a first start would add to the stay, so the whole row
            // is blocked.
            raiseRow(levels, d, impossible);
            continue;
        }
        const auto last = timeAt(lastEnd, d);
        for (std::int64_t slot = 0; slot < rowLength(levels, d); ++slot) {
            const auto times = slotTimes(collection, d, slot);
            if (!times) continue;
            // Only slots reaching outside the day's present span are blocked, as filling one
            // inside it does not lengthen the stay. Without a last end, only the start is tested.
            if ((last && times->end > *last) || times->start < *first) raiseCell(levels, d, slot, impossible);
        }
    }
}

void stayMin(std::optional<std::int64_t> hours, const TimeCollection& collection, LevelMatrix& levels,
             const DayTimes& firstStart, const DayTimes& lastEnd) {
    if (!hours || *hours < 1) return;
    if (profile_rules::roundedWeeklyStayHours(firstStart, lastEnd) >= *hours) return;
    for (std::int64_t d = 0; d < rows(levels); ++d) {
        const auto first = timeAt(firstStart, d);
        const auto last = timeAt(lastEnd, d);
        // A day not in use is left open, since a session there can add to the stay.
        if (!first || !last) continue;
        for (std::int64_t slot = 0; slot < rowLength(levels, d); ++slot) {
            const auto times = slotTimes(collection, d, slot);
            // Slots inside the span add no stay, so they are discouraged in favour of those that
            // do. Both comparisons are strict: for a day from 08:00 to 14:00, a slot from 09:00 to
            // 10:00 is marked, but not one starting at 08:00 or ending at 14:00.
            if (times && times->end < *last && times->start > *first) raiseCell(levels, d, slot, discouraged);
        }
    }
}

void maxDailyStay(std::int64_t limitMinutes, const TimeCollection& collection, LevelMatrix& levels,
                  const DayTimes& firstStart, const DayTimes& lastEnd) {
    if (limitMinutes == 0) return;
    for (std::int64_t d = 0; d < collection.getDays(); ++d) {
        const auto first = timeAt(firstStart, d);
        const auto last = timeAt(lastEnd, d);
        // An empty day has no span to extend, so its slots are not tested, however long they are.
        if (!first || !last) continue;
        for (std::int64_t slot = 0; slot < rowLength(levels, d); ++slot) {
            const auto times = slotTimes(collection, d, slot);
            if (!times) continue;
            const int start = times->start.getDayMinute();
            const int end = times->end.getDayMinute();
            // A later slot is measured from the day's first start to its own end: with a start at
            // 08:00 and a limit of 360, ending at 14:00 gives 360 and passes, ending at 14:30
            // gives 390 and is blocked. The next test mirrors this for earlier slots, from their
            // start to the day's last end.
            if (times->end > *last && std::abs(first->getDayMinute() - end) > limitMinutes) {
                raiseCell(levels, d, slot, impossible);
            }
            if (times->start < *first && std::abs(last->getDayMinute() - start) > limitMinutes) {
                raiseCell(levels, d, slot, impossible);
            }
        }
    }
}

}  // namespace morvalen::teacher_rules
