/*
 * Runs RunLoopExecutor on real time: run blocks the calling thread and works through jobs in due
 * order until a job, or an earlier call, asks it to stop. Delays here are a few milliseconds, and
 * only order and thread are checked, not exact times.
 */
#include "interfaces/run_loop_executor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace morvalen {

using namespace std::chrono_literals;

TEST(RunLoopExecutor, RunsJobsInDueOrderUntilStopped) {
    RunLoopExecutor executor;
    std::vector<int> order;
    executor.postDelayed(20ms, [&] {
        order.push_back(3);
        executor.stop();
    });
    executor.postDelayed(5ms, [&] { order.push_back(2); });
    executor.post([&] { order.push_back(1); });
    const auto dropped = executor.postDelayed(10ms, [&] { order.push_back(99); });
    EXPECT_TRUE(executor.cancel(dropped));
    executor.run();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(RunLoopExecutor, WakesForJobsPostedFromAnotherThread) {
    RunLoopExecutor executor;
    std::thread::id ranOn;
    // Posts after a pause, so run will normally be waiting on an empty queue by then and must be
    // woken by the post.
    std::thread poster([&] {
        std::this_thread::sleep_for(5ms);
        executor.post([&] {
            ranOn = std::this_thread::get_id();
            executor.stop();
        });
    });
    executor.run();
    poster.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(RunLoopExecutor, StopBeforeRunMakesTheNextRunReturnAndPendingJobsWait) {
    RunLoopExecutor executor;
    int ran = 0;
    executor.stop();
    executor.post([&] { ++ran; });
    executor.run();  // returns at once: the stop was asked for already
    EXPECT_EQ(ran, 0);
    // The stop was used up by the run above, and the job it passed over is still queued for
    // runPending.
    EXPECT_EQ(executor.runPending(), 1u);
    EXPECT_EQ(ran, 1);
}

}  // namespace morvalen
