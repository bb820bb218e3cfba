/*
 * Turns clock readings into rising decimal ids, with one process-wide atomic counter per kind so
 * that threads can share them.
 */
#include "environment/clock_ids.h"

#include <atomic>
#include <chrono>

#include "interfaces/clock.h"

namespace morvalen {

std::int64_t ClockIds::millisecondsOf(const Clock& clock) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock.wallNow().time_since_epoch()).count();
}

std::string ClockIds::next(Kind kind, const Clock& clock) {
    static std::atomic<std::int64_t> lastWindow{0};
    static std::atomic<std::int64_t> lastMessage{0};
    auto& last = kind == Kind::documentWindow ? lastWindow : lastMessage;
    const std::int64_t now = millisecondsOf(clock);
    std::int64_t previous = last.load();
    std::int64_t id = 0;
    do {
        // With 500 as the last id, a reading of 500 or 499 gives 501. A failed exchange reloads
        // previous, and the id is worked out again.
        id = now > previous ? now : previous + 1;
    } while (!last.compare_exchange_weak(previous, id));
    return std::to_string(id);
}

}  // namespace morvalen
