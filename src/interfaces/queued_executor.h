#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

#include "interfaces/delayed_queue.h"
#include "interfaces/executor.h"

namespace morvalen {

// The part every queue-served executor shares: posting and cancelling from any thread, a
// signal for whoever waits for new jobs, and draining what never ran on destruction.
class QueuedExecutor : public Executor {
public:
    Handle post(Job job) final;
    Handle postDelayed(Duration delay, Job job) final;
    bool cancel(Handle handle) final;

protected:
    QueuedExecutor() = default;
    // Subclasses call this first in their destructor: waits for running workers, then destroys
    // the jobs that never ran (destroying one may post or cancel others, so it repeats).
    void _shutDown();
    // Takes the first job due at or before until, or nothing.
    std::optional<std::pair<Duration, Job>> _popDue(Duration until);

    mutable std::mutex _mutex;
    std::condition_variable _signal;
    std::uint64_t _postCount = 0;
    DelayedQueue _queue;
};

}  // namespace morvalen
