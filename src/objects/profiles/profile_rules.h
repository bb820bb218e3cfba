#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "objects/profiles/profile_item.h"
#include "time/mv_time.h"
#include "time/time_collection.h"

namespace morvalen::profile_rules {

// Bounds-safe reading and raising of the profile arrays and the level matrix. The per-day arrays
// are shaped by the owner's collection and the level matrix by the session's, so in schools with
// several collections, or with days of uneven length, their shapes differ: every access goes
// through these helpers and a cell or day outside an array simply does not exist.

// Raises the cell to `level` when it exists and holds less.
void raiseCell(LevelMatrix& levels, std::int64_t day, std::int64_t slot, std::int64_t level);
// Raises every existing cell of the day's row.
void raiseRow(LevelMatrix& levels, std::int64_t day, std::int64_t level);
// Number of cells of the day's row; 0 for a day that is not a row.
std::int64_t rowLength(const LevelMatrix& levels, std::int64_t day);
// The day's entry; none outside the array.
std::optional<MVTime> timeAt(const DayTimes& times, std::int64_t day);
// The day's load; 0 outside the array.
std::int64_t loadAt(const std::vector<std::int64_t>& load, std::int64_t day);
// The slot's flag; false outside the matrix.
bool usedAt(const UsageMatrix& usage, std::int64_t day, std::int64_t slot);
// Whether the day's usage row has at least one flag set.
bool dayHasUsage(const UsageMatrix& usage, std::int64_t day);

// A slot of a collection as times of day: its start and its end (start plus duration, wrapped, so
// a slot ending at midnight ends at 00:00).
struct SlotTimes {
    MVTime start;
    MVTime end;
};
// None when the collection has no such slot.
std::optional<SlotTimes> slotTimes(const TimeCollection& collection, std::int64_t day, std::int64_t slot);
// None when the collection has no such slot or no type for it.
std::optional<SlotType> slotTypeAt(const TimeCollection& collection, std::int64_t day, std::int64_t slot);

// Weekly stay in minutes: over the days with both a first start and a last end, the absolute
// difference of the two.
std::int64_t weeklyStayMinutes(const DayTimes& firstStart, const DayTimes& lastEnd);
// Whole hours of the weekly stay, plus one when more than 5 minutes remain (6 h 05 → 6, 6 h 06 → 7).
std::int64_t roundedWeeklyStayHours(const DayTimes& firstStart, const DayTimes& lastEnd);

}  // namespace morvalen::profile_rules
