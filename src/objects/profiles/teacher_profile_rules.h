#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "objects/profiles/profile_item.h"
#include "time/mv_time.h"

namespace morvalen {

class TimeCollection;

// The rules by which the eleven teacher items mark a teacher's level matrix. Plain functions of the
// item's value, the profile's boundaries and per-day arrays, so the solvers and validation can reuse
// them. `collection` is the collection the level matrix was built from; every access to the matrix,
// the arrays and the collection is bounds-checked, so arrays of another shape (a teacher's arrays
// follow the school's main collection, the matrix the session's) never read or write past an end.
namespace teacher_rules {

// Terms: a day is used when its first start is set; a morning when that start is before
// `morningEnd`; an afternoon when the day's last end is after `afternoonStart`.

// Once the free days are no more than `value`, every cell of the free days.
void freeDays(std::int64_t value, LevelMatrix& levels, const DayTimes& firstStart, const DayTimes& lastEnd);
// Once the free mornings are no more than `value`, the morning slots of the free mornings.
void freeMornings(std::int64_t value, std::optional<MVTime> morningEnd, const TimeCollection& collection,
                  LevelMatrix& levels, const DayTimes& firstStart, const DayTimes& lastEnd);
// Once the free afternoons are no more than `value`, the afternoon slots of the free afternoons.
void freeAfternoons(std::int64_t value, std::optional<MVTime> afternoonStart, const TimeCollection& collection,
                    LevelMatrix& levels, const DayTimes& lastEnd);
// Every slot of a day whose load has reached `value`.
void maxSessionsDay(std::int64_t value, const TimeCollection& collection, LevelMatrix& levels,
                    const std::vector<std::int64_t>& load);
// When the slots still to place (`totalSlots` minus the placed load) exactly fill the days below
// `value`, every cell of the other days.
void minSessionsDay(std::int64_t value, std::int64_t totalSlots, LevelMatrix& levels,
                    const std::vector<std::int64_t>& load);
// Free teaching slots of used days where a session would make more gap slots than `value`.
void maxGaps(std::int64_t value, const TimeCollection& collection, LevelMatrix& levels, const UsageMatrix& usage);
// Free teaching slots of used days where a session would leave fewer gap slots than `value`.
void minGaps(std::int64_t value, const TimeCollection& collection, LevelMatrix& levels, const UsageMatrix& usage);
// The slot before and after a run of exactly `value` used slots (never a day's first or last slot).
// Slot types come from the owner's collection; without one every free slot counts as a break.
void maxContinuousSessions(std::optional<std::int64_t> value, const TimeCollection* ownerCollection,
                           LevelMatrix& levels, const std::vector<std::int64_t>& load, const UsageMatrix& usage);
// Once the rounded weekly stay exceeds `hours`, every slot outside the used days' spans.
void stayMax(std::optional<std::int64_t> hours, const TimeCollection& collection, LevelMatrix& levels,
             const DayTimes& firstStart, const DayTimes& lastEnd);
// While the rounded weekly stay is below `hours`, the slots strictly inside the spans go to 1.
void stayMin(std::optional<std::int64_t> hours, const TimeCollection& collection, LevelMatrix& levels,
             const DayTimes& firstStart, const DayTimes& lastEnd);
// Slots that would stretch a used day's span beyond `limitMinutes`.
void maxDailyStay(std::int64_t limitMinutes, const TimeCollection& collection, LevelMatrix& levels,
                  const DayTimes& firstStart, const DayTimes& lastEnd);

}  // namespace teacher_rules
}  // namespace morvalen
