/*
 * Places a session on a clock axis in two steps. The session's day, slot and length become start
 * and end minutes, and those minutes become a count of grid cells. Where the first step yields no
 * range, the second falls back to one cell.
 */
#include "export/session_time_span.h"

#include <algorithm>

#include "objects/sessions/session.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"

namespace morvalen {

std::optional<SessionTimeRange> sessionTimeRange(const Session& session) {
    try {
        const auto collection = session.getTimeCollection();
        const std::int64_t day = session.getDay();
        const std::int64_t slot = session.getHour();
        if (!collection || day < 0 || slot < 0) return std::nullopt;
        const auto first = collection->getInterval(static_cast<int>(day), static_cast<int>(slot));
        if (!first) return std::nullopt;
        const std::int64_t start = first->getStartMinutes();
        std::int64_t end = start + first->getDurationMinutes();
        const std::int64_t length = std::max<std::int64_t>(1, session.getLength());
        for (std::int64_t i = 1; i < length; ++i) {
            if (slot + i >= collection->getNumSlots(static_cast<int>(day))) break;
            const auto next = collection->getInterval(static_cast<int>(day), static_cast<int>(slot + i));
            if (!next) break;
            // Gaps between slots count as covered: slots 480 to 525 and 535 to 580 with length 2
            // give 480 to 580.
            end = std::max(end, next->getStartMinutes() + next->getDurationMinutes());
        }
        if (start < end) return SessionTimeRange{end, start};
    } catch (...) {
    }
    return std::nullopt;
}

int axisSpan(const std::vector<AxisCell>& cells, long index, const std::optional<SessionTimeRange>& range) {
    if (!range || index < 0 || static_cast<std::size_t>(index) >= cells.size()) return 1;
    const std::int64_t day = cells[static_cast<std::size_t>(index)].day;
    int count = 1;
    for (std::size_t i = static_cast<std::size_t>(index) + 1; i < cells.size(); ++i) {
        const AxisCell& cell = cells[i];
        // The cell at `index` is counted untested. For 480 to 580, cells 480-525, 535-580 and
        // 590-635 from index 0 give 2, as 590 starts too late.
        if (cell.day != day || cell.start < range->start || cell.start >= range->end || cell.end > range->end) break;
        ++count;
    }
    return count;
}

}  // namespace morvalen
