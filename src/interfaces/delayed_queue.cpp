/*
 * Keeps pending jobs in a map sorted by due time and id, beside a second map from id to due time
 * that lets a handle alone find its job. Both maps must change together.
 */
#include "interfaces/delayed_queue.h"

namespace morvalen {

// Ids rise from 1, so equal due times keep posting order and 0 stays the empty handle.
Executor::Handle DelayedQueue::push(Duration due, Executor::Job job) {
    const std::uint64_t id = _nextId++;
    _jobs.emplace(Key{due, id}, std::move(job));
    _dueById.emplace(id, due);
    return Executor::Handle{id};
}

std::optional<Executor::Job> DelayedQueue::take(Executor::Handle handle) {
    const auto found = _dueById.find(handle.id);
    if (found == _dueById.end()) {
        return std::nullopt;
    }
    const auto node = _jobs.find(Key{found->second, handle.id});
    _dueById.erase(found);
    Executor::Job job = std::move(node->second);
    _jobs.erase(node);
    return job;
}

std::optional<std::pair<DelayedQueue::Duration, Executor::Job>> DelayedQueue::popDue(Duration now) {
    if (_jobs.empty() || _jobs.begin()->first.first > now) {
        return std::nullopt;
    }
    auto first = _jobs.begin();
    std::pair<Duration, Executor::Job> result{first->first.first, std::move(first->second)};
    // The id is read from the node, so this must come before the node is erased.
    _dueById.erase(first->first.second);
    _jobs.erase(first);
    return result;
}

std::optional<DelayedQueue::Duration> DelayedQueue::nextDue() const {
    if (_jobs.empty()) {
        return std::nullopt;
    }
    return _jobs.begin()->first.first;
}

// Jobs come out in due order; _nextId is not reset, so old handles cannot name later jobs.
std::vector<Executor::Job> DelayedQueue::takeAll() {
    std::vector<Executor::Job> jobs;
    jobs.reserve(_jobs.size());
    for (auto& [key, job] : _jobs) {
        jobs.push_back(std::move(job));
    }
    _jobs.clear();
    _dueById.clear();
    return jobs;
}

}  // namespace morvalen
