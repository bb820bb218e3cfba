/*
 * Tells whether a teacher can take one more session in an interval by walking over the sessions
 * the teacher already has and merging the week patterns of those that collide. Both overloads end
 * in the same loop, which either returns busy at once or carries a half-week answer on to the next
 * session.
 */
#include "objects/busier.h"

#include "objects/professor.h"
#include "objects/sessions/multi_session.h"
#include "objects/sessions/session.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"
#include "utils/logging_system.h"

namespace morvalen {
std::int64_t Busier::getBusy(const MVInterval& interval, Professor& teacher) {
    return getBusy(interval, teacher, {});
}

std::int64_t Busier::getBusy(const MVInterval& interval, Professor& teacher,
                             const std::set<std::int64_t>& ignoredSessionIds) {
    const auto collection = teacher.getTimeCollection();
    if (interval.getDay() == -1 || !collection || interval.getDay() >= collection->getDays()) return busy;

    std::int64_t running = free;
    for (const auto& session : teacher.getSessions()) {
        if (!session || ignoredSessionIds.contains(session->id)) continue;
        const auto* multi = dynamic_cast<const MultiSession*>(session.get());
        const std::int64_t pattern = multi ? multi->getWeekPattern() : 2;
        if (!takesItsSlot(session->getStatus())) continue;
        const auto own = session->getInterval();
        if (!own) {
            LoggingSystem::logError("Busier.getBusy error: session " + std::to_string(session->id) +
                                    " has no interval");
            continue;
        }
        if (!own->isCollidingWith(interval)) continue;
        // Pattern 2 fills even and odd weeks alike and ends the search; 0 and 1 fill one half
        // each. A colliding 0 sets running to 12, and a later 1 then returns 10, while a second 0
        // leaves 12.
        if (pattern == 2) return busy;
        if (pattern == 0) {
            if (running == busyOddWeeks) return busy;
            running = busyEvenWeeks;
        } else if (pattern == 1) {
            if (running == busyEvenWeeks) return busy;
            running = busyOddWeeks;
        }
    }
    return running;
}

}  // namespace morvalen
