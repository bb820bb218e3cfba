#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "interfaces/clock.h"
#include "interfaces/queued_executor.h"

namespace morvalen {

// A clock that moves only when told to. Wall and monotonic time move together; the wall time may
// also be set on its own (a user changing the system clock). Readable from any thread.
class VirtualClock : public Clock {
public:
    // Monday 6 January 2025, 08:00:00 UTC: a fixed start so time stamps in tests are repeatable.
    static WallTime defaultStart();

    explicit VirtualClock(WallTime wallStart = defaultStart());

    WallTime wallNow() const override;
    Duration monotonicNow() const override;

    // Moves both clocks forward (a negative step is ignored: monotonic time never goes back).
    void advance(Duration step);
    void setWallTime(WallTime wall);

private:
    std::atomic<WallTime::rep> _wall;
    std::atomic<Duration::rep> _monotonic{0};
};

// The executor of tests and of benches that replay timed flows: nothing runs until the caller
// says so, and time is virtual, so a 300 s timer is tested at once and to the exact moment.
// Jobs run on the thread that calls runUntilIdle, advance or runUntil.
class ManualExecutor : public QueuedExecutor {
public:
    explicit ManualExecutor(Clock::WallTime wallStart = VirtualClock::defaultStart());
    // Waits for running workers, then destroys the jobs that never ran.
    ~ManualExecutor() override;

    const Clock& clock() const override { return _clock; }
    VirtualClock& virtualClock() { return _clock; }

    // Runs every job due now, including those that the jobs post for now; the clock stays.
    // Returns the number of jobs run. An exception of a job propagates; the rest stay queued.
    std::size_t runUntilIdle();
    // Moves the clock forward by step, running the jobs that fall due on the way in due order,
    // with the clock standing at each job's due time while it runs. Returns the number run.
    std::size_t advance(Duration step);
    // Runs jobs due now until done() is true, waiting in real time (at most timeout) for
    // workers to post their results. Returns done().
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(30));

    std::size_t pendingCount() const;
    // How long until the next pending job is due (zero when one is due now).
    std::optional<Duration> nextDueIn() const;

private:
    std::size_t _runDue(Duration until, bool moveClock);

    VirtualClock _clock;
};

}  // namespace morvalen
