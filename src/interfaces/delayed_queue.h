#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "interfaces/executor.h"

namespace morvalen {

// The pending jobs of an executor, ordered by due time and, for equal times, by posting order.
// Not thread-safe: the executors that use it guard it with their own mutex, and destroy the jobs
// they take out of it after unlocking.
class DelayedQueue {
public:
    using Duration = Executor::Duration;  // monotonic time since the clock's origin

    Executor::Handle push(Duration due, Executor::Job job);
    // Removes the job named by handle and hands it back (nullopt when it is not pending).
    std::optional<Executor::Job> take(Executor::Handle handle);
    // Removes the earliest job when it is due at or before now.
    std::optional<std::pair<Duration, Executor::Job>> popDue(Duration now);
    std::optional<Duration> nextDue() const;
    std::vector<Executor::Job> takeAll();
    std::size_t size() const { return _jobs.size(); }
    bool empty() const { return _jobs.empty(); }

private:
    using Key = std::pair<Duration, std::uint64_t>;
    std::map<Key, Executor::Job> _jobs;
    std::unordered_map<std::uint64_t, Duration> _dueById;
    std::uint64_t _nextId = 1;
};

}  // namespace morvalen
