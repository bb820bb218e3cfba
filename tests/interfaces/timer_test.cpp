/*
 * Checks Timer on a ManualExecutor, so firing times can be compared exactly. A timer queues its
 * next firing as an executor job; advance runs that job, and the callback notes the virtual time.
 * Stopping, restarting, replacing, moving or destroying a timer must leave no stray job behind,
 * which several cases confirm through pendingCount.
 */
#include "interfaces/timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "exceptions/errors.h"
#include "interfaces/manual_executor.h"

namespace morvalen {

using namespace std::chrono_literals;

// Each test gets a new fixture, so the clock starts at 0 s and fired is empty. Timers are locals
// of the test bodies and so are destroyed before the executor they refer to.
class TimerTest : public ::testing::Test {
protected:
    Executor::Duration now() const { return executor.clock().monotonicNow(); }
    ManualExecutor executor;
    std::vector<Executor::Duration> fired;
};

TEST_F(TimerTest, OneShotFiresOnceExactlyAtItsDelay) {
    Timer timer(executor);
    timer.start(300s, [&] { fired.push_back(now()); });
    EXPECT_TRUE(timer.isActive());
    executor.advance(299s);
    EXPECT_TRUE(fired.empty());
    executor.advance(1s);
    EXPECT_EQ(fired, (std::vector<Executor::Duration>{300s}));
    EXPECT_FALSE(timer.isActive());
    executor.advance(1h);
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(TimerTest, PeriodicFiresEveryPeriodUntilStopped) {
    Timer timer(executor);
    timer.startPeriodic(30s, [&] { fired.push_back(now()); });
    // The end falls between two ticks: 90 s has fired and 120 s is still queued, so stop has a
    // pending job to remove.
    executor.advance(100s);
    EXPECT_EQ(fired, (std::vector<Executor::Duration>{30s, 60s, 90s}));
    EXPECT_TRUE(timer.isActive());
    timer.stop();
    executor.advance(100s);
    EXPECT_EQ(fired.size(), 3u);
    EXPECT_EQ(executor.pendingCount(), 0u);
}

TEST_F(TimerTest, RestartWaitsAFullDelayFromTheLastRestart) {
    // A back-up 300 s after the last change: every change restarts the wait.
    Timer timer(executor);
    timer.start(300s, [&] { fired.push_back(now()); });
    executor.advance(200s);
    timer.restart();
    executor.advance(200s);
    timer.restart();
    // The restarts came at 200 s and 400 s, so the clock is now at 699 s, one second short of 400
    // + 300.
    executor.advance(299s);
    EXPECT_TRUE(fired.empty());
    executor.advance(1s);
    EXPECT_EQ(fired, (std::vector<Executor::Duration>{700s}));
    EXPECT_EQ(executor.pendingCount(), 0u);  // the replaced waits left nothing behind
}

TEST_F(TimerTest, StartingAgainReplacesTheCallbackAndDelay) {
    Timer timer(executor);
    int first = 0;
    timer.start(10s, [&] { ++first; });
    timer.startPeriodic(4s, [&] { fired.push_back(now()); });
    // Ends at the exact moment the replaced one-shot would have fired, so first would show a
    // leftover job. The new period gives 4 s and 8 s, with 12 s out of range.
    executor.advance(10s);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(fired, (std::vector<Executor::Duration>{4s, 8s}));
}

TEST_F(TimerTest, CallbackMayStopRestartOrDestroyItsTimer) {
    Timer periodic(executor);
    periodic.startPeriodic(10s, [&] {
        fired.push_back(now());
        // Stops during the tick at 20 s, so the tick at 30 s must not be queued after the callback
        // returns.
        if (fired.size() == 2) periodic.stop();
    });

    auto owned = std::make_unique<Timer>(executor);
    int destroyedCalls = 0;
    owned->startPeriodic(5s, [&] {
        ++destroyedCalls;
        owned.reset();  // the owner goes away inside its own timer's callback
    });

    Timer oneShot(executor);
    std::vector<Executor::Duration> rearmed;
    oneShot.start(7s, [&] {
        rearmed.push_back(now());
        // A one-shot can be armed again from its own callback with the same 7 s delay. The third
        // firing leaves it alone, which ends the series at 21 s.
        if (rearmed.size() < 3) oneShot.restart();
    });

    executor.advance(60s);
    EXPECT_EQ(fired, (std::vector<Executor::Duration>{10s, 20s}));
    EXPECT_EQ(destroyedCalls, 1);
    EXPECT_EQ(rearmed, (std::vector<Executor::Duration>{7s, 14s, 21s}));
    EXPECT_EQ(executor.pendingCount(), 0u);
}

TEST_F(TimerTest, DestructionAndMoveKeepExactlyOneLiveTimer) {
    int calls = 0;
    {
        Timer timer(executor);
        timer.start(1s, [&] { ++calls; });
    }
    executor.advance(2s);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(executor.pendingCount(), 0u);

    Timer source(executor);
    source.startPeriodic(1s, [&] { ++calls; });
    std::optional<Timer> target;
    // The tick queued by source must now belong to target: two calls in 2 s show that it was
    // neither lost nor doubled.
    target.emplace(std::move(source));
    executor.advance(2s);
    EXPECT_EQ(calls, 2);
    target.reset();
    executor.advance(2s);
    EXPECT_EQ(calls, 2);
}

TEST_F(TimerTest, RejectsAPeriodThatWouldNeverLetTheLoopMoveOnAndARestartWithoutStart) {
    Timer timer(executor);
    // A zero period would fall due again at the same instant, so advance could never get past it.
    EXPECT_THROW(timer.startPeriodic(0s, [] {}), ArgumentError);
    EXPECT_THROW(timer.start(1s, nullptr), ArgumentError);
    // Both starts above were rejected, so there is no earlier delay or callback to repeat.
    EXPECT_THROW(timer.restart(), StateError);
    EXPECT_FALSE(timer.isActive());
}

}  // namespace morvalen
