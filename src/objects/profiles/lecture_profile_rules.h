#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "objects/profiles/profile_item.h"
#include "time/mv_time.h"

namespace morvalen {

class TimeCollection;

// The rules by which the five lecture items mark, in a group lecture's level matrix, the slots a
// further session of the lecture must not take. Plain functions of the item's value, the profile's
// boundaries and per-day arrays, so the solvers and validation can reuse them. Every level written
// is 2; a day that is not a row of `levels` is never written, and a day beyond the per-day arrays
// counts as a day without sessions.
namespace lecture_rules {

// When exactly `value` days have a session before `morningEnd`, every slot of every day that starts
// before it.
void maxMornings(std::int64_t value, std::optional<MVTime> morningEnd, const TimeCollection& collection,
                 LevelMatrix& levels, const DayTimes& firstStart);
// When exactly `value` days have a session ending after `afternoonStart`, every slot of every day
// that ends after it.
void maxAfternoons(std::int64_t value, std::optional<MVTime> afternoonStart, const TimeCollection& collection,
                   LevelMatrix& levels, const DayTimes& lastEnd);
// Blocks the days that would lengthen a run of days with sessions beyond 1, 2 or 3.
void maxConsecutiveDays(std::int64_t value, const TimeCollection& collection, LevelMatrix& levels,
                        const DayTimes& firstStart);
// Blocks the `value` days on either side of every day with load.
void minDaysBetweenSessions(std::optional<std::int64_t> value, LevelMatrix& levels,
                            const std::vector<std::int64_t>& load);
// Blocks the `value` slots on either side of every used slot, walking across days and round the week.
void sessionDistance(std::optional<std::int64_t> value, const TimeCollection& collection, LevelMatrix& levels,
                     const DayTimes& firstStart, const UsageMatrix& usage);

// Raises every cell of the day's row to 2; a day that is not a row is left alone.
void blockDay(LevelMatrix& levels, std::int64_t day);

}  // namespace lecture_rules
}  // namespace morvalen
