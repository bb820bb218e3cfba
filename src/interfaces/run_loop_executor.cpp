/*
 * Serves the shared queue in real time on the thread that calls run, sleeping until the next due
 * time, a post or a stop. Jobs run with the mutex released, so they can post, cancel or stop.
 */
#include "interfaces/run_loop_executor.h"

#include <optional>
#include <utility>
#include <vector>

#include "interfaces/clock.h"

namespace morvalen {

RunLoopExecutor::~RunLoopExecutor() {
    _shutDown();
}

const Clock& RunLoopExecutor::clock() const {
    return systemClock();
}

void RunLoopExecutor::run() {
    std::unique_lock lock(_mutex);
    while (!_stopRequested) {
        auto next = _queue.popDue(clock().monotonicNow());
        if (next) {
            lock.unlock();
            Job job = std::move(next->second);
            next.reset();
            job();
            job = nullptr;  // captures die before the lock is taken again
            lock.lock();
            continue;
        }
        if (const auto due = _queue.nextDue()) {
            // The due time is read as steady_clock time since its epoch, so monotonicNow must
            // count from there too. Any wakeup just repeats the checks.
            _signal.wait_until(lock, std::chrono::steady_clock::time_point(*due));
        } else {
            _signal.wait(lock);
        }
    }
    _stopRequested = false;
}

void RunLoopExecutor::stop() {
    {
        std::lock_guard lock(_mutex);
        _stopRequested = true;
    }
    _signal.notify_all();
}

std::size_t RunLoopExecutor::runPending() {
    // Read once, so jobs due after this moment wait for a later call, even if they fall due
    // meanwhile.
    const Duration now = clock().monotonicNow();
    std::size_t count = 0;
    for (;;) {
        auto next = _popDue(now);
        if (!next) {
            return count;
        }
        ++count;
        Job job = std::move(next->second);
        next.reset();
        job();
    }
}

}  // namespace morvalen
