/*
 * Keeps delayed jobs in one mutex-guarded queue that threads can add to, cancel from and take
 * from. Each post also raises a counter and wakes the waiters, which compare the counter to notice
 * new work.
 */
#include "interfaces/queued_executor.h"

#include <vector>

#include "interfaces/clock.h"

namespace morvalen {

Executor::Handle QueuedExecutor::post(Job job) {
    return postDelayed(Duration::zero(), std::move(job));
}

Executor::Handle QueuedExecutor::postDelayed(Duration delay, Job job) {
    Handle handle;
    {
        std::lock_guard lock(_mutex);
        // A negative delay counts as zero, so the job is due now.
        const Duration due = clock().monotonicNow() + (delay > Duration::zero() ? delay : Duration::zero());
        handle = _queue.push(due, std::move(job));
        ++_postCount;
    }
    _signal.notify_all();
    return handle;
}

bool QueuedExecutor::cancel(Handle handle) {
    std::optional<Job> job;
    {
        std::lock_guard lock(_mutex);
        job = _queue.take(handle);
    }
    return job.has_value();  // the job is destroyed here, unlocked
}

void QueuedExecutor::_shutDown() {
    waitForWorkers();
    for (;;) {
        std::vector<Job> jobs;
        {
            std::lock_guard lock(_mutex);
            jobs = _queue.takeAll();
        }
        if (jobs.empty()) {
            break;
        }
        // Cleared after the lock is gone, since a job's destructor may call post or cancel, which
        // lock the same mutex.
        jobs.clear();
    }
}

std::optional<std::pair<Executor::Duration, Executor::Job>> QueuedExecutor::_popDue(Duration until) {
    std::lock_guard lock(_mutex);
    return _queue.popDue(until);
}

}  // namespace morvalen
