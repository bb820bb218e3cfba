#pragma once

#include <cstdint>
#include <string>

namespace morvalen {

// Stored by index: fixed 0, busy 1, autolocated 2, locked 3, free 4, unscheduled 5.
enum class SessionStatus { fixed, busy, autolocated, locked, free, unscheduled };

// A fixed, autolocated or locked session stands in its slot: it takes its teachers, groups and room
// there. Busy, free and unscheduled ones hold nothing.
constexpr bool takesItsSlot(SessionStatus status) {
    return status == SessionStatus::fixed || status == SessionStatus::autolocated || status == SessionStatus::locked;
}

// The stored index (0 to 5).
std::int64_t indexOf(SessionStatus status);
// The status of a stored index; any index outside 0 to 5 reads as free.
SessionStatus sessionStatusFromIndex(std::int64_t index);
// "SessionStatus." followed by the value's name.
std::string toString(SessionStatus status);

}  // namespace morvalen
