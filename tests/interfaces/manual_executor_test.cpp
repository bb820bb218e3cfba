/*
 * Drives ManualExecutor through virtual time: each case posts jobs that record into local
 * variables, moves the clock with advance or drains due work with runUntilIdle, then compares what
 * ran, at which virtual time, and what is still queued. Background work is the exception, since it
 * runs on real threads; there runUntil pumps the executor until the results posted back have
 * arrived. The last case checks VirtualClock alone, whose monotonic and wall times are set apart
 * and then moved together.
 */
#include "interfaces/manual_executor.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace morvalen {
namespace {

using namespace std::chrono_literals;

// Counts destructions, to show what a dropped job frees.
struct DestroyCounter {
    explicit DestroyCounter(int& counter) : count(counter) {}
    ~DestroyCounter() { ++count; }
    int& count;
};

}  // namespace

TEST(ManualExecutor, RunsJobsInDueOrderWithTiesInPostOrder) {
    ManualExecutor executor;
    std::vector<std::string> order;
    executor.postDelayed(20s, [&] { order.push_back("b@20"); });
    executor.postDelayed(10s, [&] { order.push_back("a@10"); });
    executor.postDelayed(20s, [&] { order.push_back("c@20"); });
    executor.post([&] { order.push_back("now1"); });
    executor.postDelayed(-5s, [&] { order.push_back("now2"); });  // a negative delay means now

    // Only the two jobs due at 0 s count. The clock stays at 0 s, which is why the next job is
    // exactly 10 s away.
    EXPECT_EQ(executor.runUntilIdle(), 2u);
    EXPECT_EQ(order, (std::vector<std::string>{"now1", "now2"}));
    EXPECT_EQ(executor.nextDueIn(), std::optional<Executor::Duration>(10s));

    // The end of the range is included, so jobs due at exactly 20 s run. Due time outranks post
    // order (a@10 was posted after b@20), and post order then settles the tie between b@20 and
    // c@20.
    EXPECT_EQ(executor.advance(20s), 3u);
    EXPECT_EQ(order, (std::vector<std::string>{"now1", "now2", "a@10", "b@20", "c@20"}));
    EXPECT_EQ(executor.pendingCount(), 0u);
}

TEST(ManualExecutor, AdvanceShowsEachJobItsDueTimeAndRunsWhatJobsPostOnTheWay) {
    const auto start = VirtualClock::defaultStart();
    ManualExecutor executor(start);
    std::vector<Executor::Duration> seen;
    // Delays set inside a job count from that job's own due time, not from where advance will end:
    // 300 + 100 = 400 s and 300 + 301 = 601 s.
    executor.postDelayed(300s, [&] {
        seen.push_back(executor.clock().monotonicNow());
        executor.post([&] { seen.push_back(executor.clock().monotonicNow()); });
        executor.postDelayed(100s, [&] { seen.push_back(executor.clock().monotonicNow()); });  // at 400 s
        executor.postDelayed(301s, [&] { seen.push_back(executor.clock().monotonicNow()); });  // at 601 s: later
    });

    executor.advance(299s);
    EXPECT_TRUE(seen.empty());  // due at 300 s, not a moment earlier
    // Brings the clock to 299 + 301 = 600 s, which takes in the nested job at 400 s and leaves the
    // one at 601 s for the last advance.
    executor.advance(301s);
    EXPECT_EQ(seen, (std::vector<Executor::Duration>{300s, 300s, 400s}));
    EXPECT_EQ(executor.clock().monotonicNow(), 600s);
    EXPECT_EQ(executor.clock().wallNow(), start + 600s);
    executor.advance(1s);
    EXPECT_EQ(seen.size(), 4u);
}

TEST(ManualExecutor, RunUntilIdleRunsJobsPostedForNowButLeavesTheClock) {
    ManualExecutor executor;
    int depth = 0;
    // The type is spelled out because the lambda names itself, which auto would not allow inside
    // its own initializer. Runs one to four each post a successor and the fifth does not, hence
    // five jobs.
    std::function<void()> chain = [&] {
        if (++depth < 5) executor.post(chain);
    };
    executor.post(chain);
    // Acts as a trap: had runUntilIdle moved the clock by even 1 ms, depth would read 100.
    executor.postDelayed(1ms, [&] { depth = 100; });
    EXPECT_EQ(executor.runUntilIdle(), 5u);
    EXPECT_EQ(depth, 5);
    EXPECT_EQ(executor.clock().monotonicNow(), 0s);
    EXPECT_EQ(executor.pendingCount(), 1u);
}

TEST(ManualExecutor, CancelDropsPendingJobsIncludingFromInsideAnEarlierJob) {
    ManualExecutor executor;
    std::vector<int> ran;
    int freed = 0;
    auto guard = std::make_shared<DestroyCounter>(freed);
    const auto later = executor.postDelayed(5s, [&ran, guard] { ran.push_back(2); });
    // From here the job's capture is the sole owner of the counter, so freed shows the moment the
    // job itself is destroyed.
    guard.reset();
    executor.postDelayed(5s, [&] {
        ran.push_back(1);
        EXPECT_FALSE(executor.cancel(later));  // already ran
    });
    const auto third = executor.postDelayed(5s, [&] { ran.push_back(3); });
    // Runs at 4 s, when the job due at 5 s is still pending, so the cancel succeeds.
    executor.postDelayed(4s, [&] { EXPECT_TRUE(executor.cancel(third)); });

    EXPECT_TRUE(executor.cancel(later));
    EXPECT_EQ(freed, 1);  // a cancelled job is destroyed at once
    EXPECT_FALSE(executor.cancel(later));
    EXPECT_FALSE(executor.cancel(Executor::Handle{}));
    executor.advance(10s);
    EXPECT_EQ(ran, (std::vector<int>{1}));
}

TEST(ManualExecutor, JobExceptionPropagatesAndLeavesTheRestQueued) {
    ManualExecutor executor;
    int ran = 0;
    executor.postDelayed(1s, [] { throw std::runtime_error("boom"); });
    executor.postDelayed(2s, [&] { ++ran; });
    // The exception leaves advance at the throwing job's due time, so the clock stands at 1 s
    // instead of 5 s. The next advance of 4 s passes the surviving job at 2 s.
    EXPECT_THROW(executor.advance(5s), std::runtime_error);
    EXPECT_EQ(executor.clock().monotonicNow(), 1s);
    executor.advance(4s);
    EXPECT_EQ(ran, 1);
}

TEST(ManualExecutor, DestructionFreesJobsThatNeverRan) {
    int freed = 0;
    {
        ManualExecutor executor;
        // Declared after the executor, so it is released first and the two queued jobs become the
        // last owners. They share one counter, so freed reaches 1 only if both are destroyed.
        auto guard = std::make_shared<DestroyCounter>(freed);
        executor.postDelayed(1h, [guard] {});
        executor.post([guard] {});
    }
    EXPECT_EQ(freed, 1);
}

TEST(ManualExecutor, RunUntilWaitsForResultsPostedByAWorker) {
    ManualExecutor executor;
    bool delivered = false;
    executor.runInBackground([] {}, [&] { delivered = true; });
    EXPECT_TRUE(executor.runUntil([&] { return delivered; }));
}

// Threads that finished work wait for more: work must still never queue behind other work, or a
// long solve would hold up a save. Each piece waits until all of its round have started; a second
// round meets the threads the first left waiting.
TEST(ManualExecutor, BackgroundWorkNeverWaitsForOtherWorkAndThreadsAreUsedAgain) {
    ManualExecutor executor;
    constexpr int perRound = 12;
    // Guards started and alone, which the workers write. delivered needs no lock because
    // completions run on the thread that calls runUntil.
    std::mutex mutex;
    std::condition_variable arrived;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The pieces hold references to these per-round counters, so a round must not end before
        // all its pieces have been delivered.
        int started = 0;
        int alone = 0;  // pieces that gave up waiting for the rest of their round
        int delivered = 0;
        for (int i = 0; i < perRound; ++i) {
            executor.runInBackground(
                [&] {
                    std::unique_lock lock(mutex);
                    ++started;
                    arrived.notify_all();
                    // With the predicate, wait_for returns false only if the 20 s pass while some
                    // piece has not started. One piece queued behind another would keep started
                    // below 12 and show up in alone.
                    if (!arrived.wait_for(lock, 20s, [&] { return started == perRound; })) ++alone;
                },
                [&] { ++delivered; });
        }
        EXPECT_TRUE(executor.runUntil([&] { return delivered == perRound; }, 60s));
        EXPECT_EQ(alone, 0);
    }
}

// A forked child has none of the threads its parent left waiting for work.
TEST(ManualExecutor, AForkedChildRunsBackgroundWorkOnThreadsOfItsOwn) {
    ManualExecutor executor;
    bool delivered = false;
    // Gives the parent a worker that has already finished once, the state the fork is meant to
    // meet.
    executor.runInBackground([] {}, [&] { delivered = true; });
    ASSERT_TRUE(executor.runUntil([&] { return delivered; }));
    std::this_thread::sleep_for(100ms);  // the worker is waiting for more by now
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit code, and _exit ends it without running the parent's exit
    // handlers or the remaining tests.
    if (child == 0) {
        ManualExecutor own;
        bool ran = false;
        own.runInBackground([] {}, [&] { ran = true; });
        ::_exit(own.runUntil([&] { return ran; }, 10s) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WEXITSTATUS means something only after a normal exit, so WIFEXITED comes first; a child
    // killed by a signal fails here too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(VirtualClock, WallTimeCanBeSetAloneAndMonotonicTimeNeverGoesBack) {
    VirtualClock clock;
    clock.advance(-5s);
    EXPECT_EQ(clock.monotonicNow(), 0s);
    // A day back on the wall clock leaves monotonic time at 0 s, and the 90 s advance then adds to
    // both.
    const auto moved = VirtualClock::defaultStart() - 24h;
    clock.setWallTime(moved);
    clock.advance(90s);
    EXPECT_EQ(clock.wallNow(), moved + 90s);
    EXPECT_EQ(clock.monotonicNow(), 90s);
}

}  // namespace morvalen
