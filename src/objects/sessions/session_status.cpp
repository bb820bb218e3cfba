/*
 * Converts session statuses to and from their stored index, and to text, relying on the
 * declaration order of the enum.
 */
#include "objects/sessions/session_status.h"

namespace morvalen {

std::int64_t indexOf(SessionStatus status) {
    return static_cast<std::int64_t>(status);
}

SessionStatus sessionStatusFromIndex(std::int64_t index) {
    // Checked before the cast, so 5 gives unscheduled while 6 and -1 give free. The bound must
    // grow with the enum.
    if (index < 0 || index > 5) return SessionStatus::free;
    return static_cast<SessionStatus>(index);
}

std::string toString(SessionStatus status) {
    switch (status) {
        case SessionStatus::fixed:
            return "SessionStatus.fixed";
        case SessionStatus::busy:
            return "SessionStatus.busy";
        case SessionStatus::autolocated:
            return "SessionStatus.autolocated";
        case SessionStatus::locked:
            return "SessionStatus.locked";
        case SessionStatus::free:
            return "SessionStatus.free";
        case SessionStatus::unscheduled:
            return "SessionStatus.unscheduled";
    }
    // Reached only by a value matching no enumerator.
    return "SessionStatus.free";
}

}  // namespace morvalen
