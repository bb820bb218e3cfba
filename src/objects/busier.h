#pragma once

#include <cstdint>
#include <set>

#include "objects/model_fwd.h"

namespace morvalen {

class MVInterval;

// Whether a teacher is already taken during an interval, telling even and odd weeks apart.
class Busier {
public:
    static constexpr std::int64_t free = 0;
    // Taken every week, or the interval cannot be judged (unplaced, outside the teacher's grid).
    static constexpr std::int64_t busy = 10;
    static constexpr std::int64_t busyOddWeeks = 11;
    static constexpr std::int64_t busyEvenWeeks = 12;

    // Over the teacher's fixed, autolocated and locked sessions (Professor::getSessions).
    static std::int64_t getBusy(const MVInterval& interval, Professor& teacher);
    // The same, leaving out the sessions with the ids given: a lecture being admitted must not
    // find its own sessions in the way.
    static std::int64_t getBusy(const MVInterval& interval, Professor& teacher,
                                const std::set<std::int64_t>& ignoredSessionIds);
};

}  // namespace morvalen
