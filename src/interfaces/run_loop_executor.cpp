#include "interfaces/run_loop_executor.h"

#include <optional>
#include <utility>
#include <vector>

#include "interfaces/clock.h"

namespace morvalen {

RunLoopExecutor::~RunLoopExecutor() {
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
        jobs.clear();
    }
}

Executor::Handle RunLoopExecutor::post(Job job) {
    return postDelayed(Duration::zero(), std::move(job));
}

Executor::Handle RunLoopExecutor::postDelayed(Duration delay, Job job) {
    Handle handle;
    {
        std::lock_guard lock(_mutex);
        const Duration due = clock().monotonicNow() + (delay > Duration::zero() ? delay : Duration::zero());
        handle = _queue.push(due, std::move(job));
    }
    _wake.notify_all();
    return handle;
}

bool RunLoopExecutor::cancel(Handle handle) {
    std::optional<Job> job;
    {
        std::lock_guard lock(_mutex);
        job = _queue.take(handle);
    }
    return job.has_value();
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
            _wake.wait_until(lock, std::chrono::steady_clock::time_point(*due));
        } else {
            _wake.wait(lock);
        }
    }
    _stopRequested = false;
}

void RunLoopExecutor::stop() {
    {
        std::lock_guard lock(_mutex);
        _stopRequested = true;
    }
    _wake.notify_all();
}

std::size_t RunLoopExecutor::runPending() {
    const Duration now = clock().monotonicNow();
    std::size_t count = 0;
    for (;;) {
        std::optional<std::pair<Duration, Job>> next;
        {
            std::lock_guard lock(_mutex);
            next = _queue.popDue(now);
        }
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
