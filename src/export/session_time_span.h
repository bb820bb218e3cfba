#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace morvalen {

class Session;

// The minutes of the day a placed session covers; start < end always.
struct SessionTimeRange {
    std::int64_t end = 0;
    std::int64_t start = 0;
};

// One cell of a timetable grid's time axis; cells of one day share `day` (0 on an axis without days).
struct AxisCell {
    std::int64_t day = 0;
    std::int64_t start = 0;
    std::int64_t end = 0;
};

// From the session's own time collection, so a session on a secondary grid keeps its true clock
// times. None for an unplaced session or one whose position cannot be read.
std::optional<SessionTimeRange> sessionTimeRange(const Session& session);
// How many consecutive cells from `index` on the range covers; at least 1.
int axisSpan(const std::vector<AxisCell>& cells, long index, const std::optional<SessionTimeRange>& range);

}  // namespace morvalen
