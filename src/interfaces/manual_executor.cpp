/*
 * Runs queued jobs on the calling thread against a clock that moves only by explicit calls, so
 * timed flows replay exactly. Jobs leave the shared queue one at a time through _runDue, which
 * serves both the idle run and the timed advance; the latter also moves the clock to each due
 * time. runUntil waits in real time for new posts but does not itself move virtual time.
 */
#include "interfaces/manual_executor.h"

#include <string>
#include <utility>

#include "exceptions/errors.h"

namespace morvalen {
namespace {

// A job that keeps posting itself for now would make a run endless; a test should fail instead.
constexpr std::size_t runawayLimit = 10'000'000;

}  // namespace

Clock::WallTime VirtualClock::defaultStart() {
    using namespace std::chrono;
    return sys_days{year{2025} / January / 6} + hours{8};
}

VirtualClock::VirtualClock(WallTime wallStart) : _wall(wallStart.time_since_epoch().count()) {}

Clock::WallTime VirtualClock::wallNow() const {
    return WallTime(WallTime::duration(_wall.load()));
}

Clock::Duration VirtualClock::monotonicNow() const {
    return Duration(_monotonic.load());
}

void VirtualClock::advance(Duration step) {
    if (step <= Duration::zero()) {
        return;
    }
    _monotonic.fetch_add(step.count());
    _wall.fetch_add(std::chrono::duration_cast<WallTime::duration>(step).count());
}

void VirtualClock::setWallTime(WallTime wall) {
    _wall.store(wall.time_since_epoch().count());
}

ManualExecutor::ManualExecutor(Clock::WallTime wallStart) : _clock(wallStart) {}

ManualExecutor::~ManualExecutor() {
    // Done here and not in the base class: destroying a job may post another, which reads _clock.
    _shutDown();
}

std::size_t ManualExecutor::runUntilIdle() {
    return _runDue(_clock.monotonicNow(), false);
}

std::size_t ManualExecutor::advance(Duration step) {
    // Fixed before any job runs. From 10 s, a step of 300 s gives 310 s: a job due at 40 s runs at
    // 40 s, then the final move covers the remaining 270 s.
    const Duration target = _clock.monotonicNow() + (step > Duration::zero() ? step : Duration::zero());
    const std::size_t count = _runDue(target, true);
    _clock.advance(target - _clock.monotonicNow());
    return count;
}

std::size_t ManualExecutor::_runDue(Duration until, bool moveClock) {
    std::size_t count = 0;
    for (;;) {
        auto next = _popDue(until);
        if (!next) {
            return count;
        }
        // An overdue job runs at the current time, as the clock never goes back.
        if (moveClock && next->first > _clock.monotonicNow()) {
            _clock.advance(next->first - _clock.monotonicNow());
        }
        if (++count > runawayLimit) {
            throw StateError("ManualExecutor: more than " + std::to_string(runawayLimit) +
                             " jobs in one run; a job keeps posting itself");
        }
        Job job = std::move(next->second);
        next.reset();
        job();
    }
}

bool ManualExecutor::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Read before the jobs run, so a post arriving between the run and the wait is not missed:
        // with seen at 5 and the count at 6, the wait ends at once.
        std::uint64_t seen;
        {
            std::lock_guard lock(_mutex);
            seen = _postCount;
        }
        runUntilIdle();
        if (done()) {
            return true;
        }
        std::unique_lock lock(_mutex);
        if (!_signal.wait_until(lock, deadline, [&] { return _postCount != seen; })) {
            // Unlocked first because runUntilIdle takes the same mutex through _popDue.
            lock.unlock();
            runUntilIdle();
            return done();
        }
    }
}

std::size_t ManualExecutor::pendingCount() const {
    std::lock_guard lock(_mutex);
    return _queue.size();
}

std::optional<Executor::Duration> ManualExecutor::nextDueIn() const {
    std::lock_guard lock(_mutex);
    const auto due = _queue.nextDue();
    if (!due) {
        return std::nullopt;
    }
    const Duration left = *due - _clock.monotonicNow();
    return left > Duration::zero() ? left : Duration::zero();
}

}  // namespace morvalen
