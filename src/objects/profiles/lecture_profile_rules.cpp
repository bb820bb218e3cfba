/*
 * Marks the cells of a level matrix that a further session of a lecture must not take. Each of the
 * five rules reads days already in use from per-day arrays or a usage matrix and writes only to
 * the matrix. From the matrix they take just its row count and row lengths, not its levels, so no
 * rule's choice of cells depends on marks left by another. A rule whose value or boundary is
 * absent returns before it touches anything.
 */
#include "objects/profiles/lecture_profile_rules.h"

#include <algorithm>

#include "objects/profiles/profile_rules.h"
#include "time/time_collection.h"

namespace morvalen::lecture_rules {

using profile_rules::raiseCell;
using profile_rules::rowLength;
using profile_rules::slotTimes;
using profile_rules::timeAt;

namespace {

// The one level passed to every raise here, so a mark does not show which rule set it.
constexpr std::int64_t impossible = 2;

// A day is in use when it has a first start. The lookup goes through timeAt because callers count
// days by the collection, which may hold more days than the array.
bool hasSessions(const DayTimes& firstStart, std::int64_t day) {
    return timeAt(firstStart, day).has_value();
}

}  // namespace

void blockDay(LevelMatrix& levels, std::int64_t day) {
    profile_rules::raiseRow(levels, day, impossible);
}

void maxMornings(std::int64_t value, std::optional<MVTime> morningEnd, const TimeCollection& collection,
                 LevelMatrix& levels, const DayTimes& firstStart) {
    // Without a boundary no slot can be called a morning slot.
    if (!morningEnd) return;
    std::int64_t count = 0;
    for (const auto& start : firstStart) {
        // The comparison is strict: with a morning end of 12:00, a first start at 12:00 does not
        // count as a morning.
        if (start && *start < *morningEnd) ++count;
    }
    if (count != value) return;
    for (std::int64_t day = 0; day < static_cast<std::int64_t>(levels.size()); ++day) {
        for (std::int64_t slot = 0; slot < rowLength(levels, day); ++slot) {
            const auto times = slotTimes(collection, day, slot);
            // Stopping at the first slot outside the morning relies on the slots of a day being in
            // order of start time. A slot without times ends the day's scan too.
            if (!times || !(times->start < *morningEnd)) break;
            raiseCell(levels, day, slot, impossible);
        }
    }
}

// Mirror of maxMornings: it counts days by their last end and scans each row from its last slot
// backwards.
void maxAfternoons(std::int64_t value, std::optional<MVTime> afternoonStart, const TimeCollection& collection,
                   LevelMatrix& levels, const DayTimes& lastEnd) {
    if (!afternoonStart) return;
    std::int64_t count = 0;
    for (const auto& end : lastEnd) {
        // Strict again: with an afternoon start of 13:00, a day that ends at 13:00 is not counted.
        if (end && *end > *afternoonStart) ++count;
    }
    if (count != value) return;
    for (std::int64_t day = 0; day < static_cast<std::int64_t>(levels.size()); ++day) {
        for (std::int64_t slot = rowLength(levels, day) - 1; slot >= 0; --slot) {
            const auto times = slotTimes(collection, day, slot);
            if (!times || !(times->end > *afternoonStart)) break;
            raiseCell(levels, day, slot, impossible);
        }
    }
}

void maxConsecutiveDays(std::int64_t value, const TimeCollection& collection, LevelMatrix& levels,
                        const DayTimes& firstStart) {
    // Days are read by the collection's count but written by the matrix's row count, so the guards
    // on later days compare with rows.
    const std::int64_t rows = static_cast<std::int64_t>(levels.size());
    const std::int64_t days = collection.getDays();
    const auto has = [&](std::int64_t day) { return hasSessions(firstStart, day); };
    // With a limit of 1, both neighbours of a used day are closed. Limits other than 1, 2 and 3
    // mark nothing.
    if (value == 1) {
        for (std::int64_t d = 0; d < days; ++d) {
            if (!has(d)) continue;
            if (d > 0) blockDay(levels, d - 1);
            if (d < rows - 1) blockDay(levels, d + 1);
        }
    } else if (value == 2) {
        for (std::int64_t d = 0; d <= days - 2; ++d) {
            // Days 1 and 2 used in a week of five: days 0 and 3 are blocked, as either would make
            // a run of three.
            if (has(d) && has(d + 1)) {
                if (d > 0) blockDay(levels, d - 1);
                if (d < rows - 2) blockDay(levels, d + 2);
            } else if (d < rows - 2 && has(d) && has(d + 2)) {
                // Days 1 and 3 used: day 2 would join them into a run of three, so the gap itself
                // is closed.
                blockDay(levels, d + 1);
            }
        }
    } else if (value == 3) {
        // The last window (d = days - 3) is not examined.
        for (std::int64_t d = 0; d < days - 3; ++d) {
            // A full run of three closes the day on each side: days 0, 1 and 2 used block day 3,
            // and there is no day before to block.
            if (has(d) && has(d + 1) && has(d + 2)) {
                if (d > 0) blockDay(levels, d - 1);
                if (d < rows - 3) blockDay(levels, d + 3);
            } else if (d < rows - 4) {
                if (has(d) && has(d + 1) && has(d + 3)) {
                    // Days 0, 1 and 3 used in five rows: day 2 would complete a run of four.
                    blockDay(levels, d + 2);
                } else if (has(d) && has(d + 2) && has(d + 3)) {
                    blockDay(levels, d + 1);
                }
            }
        }
    }
}

void minDaysBetweenSessions(std::optional<std::int64_t> value, LevelMatrix& levels,
                            const std::vector<std::int64_t>& load) {
    if (!value || *value < 1) return;
    const std::int64_t rows = static_cast<std::int64_t>(levels.size());
    // The value is the least difference of day indexes between two sessions, as the check and both
    // solvers read it: the days closer than that to a used day are blocked. Beyond the number of rows
    // every further step lands outside the matrix.
    const std::int64_t reach = std::min(*value - 1, rows);
    for (std::int64_t d = 0; d < rows; ++d) {
        // Only days with load act as centres. The centre day itself is not blocked on its own
        // account.
        if (profile_rules::loadAt(load, d) <= 0) continue;
        // With value 3 and day 2 used in five rows, reach is 2 and days 1, 3, 0 and 4 are blocked.
        // Value 1 gives reach 0 and blocks nothing.
        for (std::int64_t j = 1; j <= reach; ++j) {
            if (d - j >= 0) blockDay(levels, d - j);
            if (d + j < rows) blockDay(levels, d + j);
        }
    }
}

void sessionDistance(std::optional<std::int64_t> value, const TimeCollection& collection, LevelMatrix& levels,
                     const DayTimes& firstStart, const UsageMatrix& usage) {
    if (!value || *value < 1) return;
    const std::int64_t days = collection.getDays();
    if (days <= 0) return;
    // A walk longer than one round of the week only visits cells it has visited already.
    std::int64_t round = 0;
    // An empty row counts as one step because a walk spends one step passing through it. Five days
    // of six slots make a round of 30, so a value of 40 is cut to 30 steps.
    for (std::int64_t d = 0; d < days; ++d) round += std::max<std::int64_t>(rowLength(levels, d), 1);
    const std::int64_t steps = std::min(*value, round);

    for (std::int64_t d = 0; d < days; ++d) {
        if (!hasSessions(firstStart, d)) continue;
        for (std::int64_t a = 0; a < rowLength(levels, d); ++a) {
            if (!profile_rules::usedAt(usage, d, a)) continue;
            // Backwards: the previous slot, else the last slot of the previous day (day 0 wraps to
            // the last day).
            std::int64_t day = d;
            std::int64_t slot = a;
            for (std::int64_t step = 0; step < steps; ++step) {
                if (slot > 0) {
                    --slot;
                } else {
                    // From day 0, slot 1, with value 3 and five days of six slots, the walk visits
                    // day 0 slot 0, then day 4 slots 5 and 4.
                    day = day == 0 ? days - 1 : day - 1;
                    // An empty row gives slot -1, which sends the next step on to the day before.
                    slot = rowLength(levels, day) - 1;
                }
                raiseCell(levels, day, slot, impossible);
            }
            // Forwards: the next slot, else slot 0 of the next day (the last day wraps to day 0).
            day = d;
            slot = a;
            for (std::int64_t step = 0; step < steps; ++step) {
                if (slot < rowLength(levels, day) - 1) {
                    ++slot;
                } else {
                    day = day == days - 1 ? 0 : day + 1;
                    slot = 0;
                }
                raiseCell(levels, day, slot, impossible);
            }
        }
    }
}

}  // namespace morvalen::lecture_rules
