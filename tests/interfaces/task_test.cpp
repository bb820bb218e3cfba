/*
 * Exercises Task coroutines from start to end: a task is lazy until awaited or handed to
 * startTask, which runs it up to its first real wait and passes a TaskOutcome to the completion
 * callback. Waits go through an executor, either as a sleep or as blocking work on a worker
 * thread, and the flow resumes when that executor runs the wakeup. Most timing is virtual through
 * ManualExecutor, while RunLoopExecutor serves where thread identity matters. The last cases
 * destroy an executor under a waiting flow and count the freed frames with FrameGuard.
 */
#include "interfaces/task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/manual_executor.h"
#include "interfaces/run_loop_executor.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;

// Counts destructions, to show that frames are freed.
struct FrameGuard {
    explicit FrameGuard(int& counter) : count(&counter) {}
    FrameGuard(const FrameGuard&) = delete;
    ~FrameGuard() { ++*count; }
    int* count;
};

Task<int> constant(int value) {
    co_return value;
}

Task<int> sum(int a, int b) {
    const int x = co_await constant(a);
    Task<int> second = constant(b);
    const int y = co_await second;  // an lvalue task awaits as well
    co_return x + y;
}

// The message is taken by value so that it lives in the coroutine frame; a reference to a
// temporary could dangle before a lazy task starts.
Task<void> failing(std::string message) {
    throw std::runtime_error(message);
    // Not reached, but its presence makes this a coroutine. Without it the throw would happen in
    // the plain call, not when the task is awaited.
    co_return;
}

Task<int> failingValue() {
    co_await failing("deep failure");
    co_return 1;  // never reached
}

Task<std::string> describeFailure() {
    try {
        co_await failingValue();
    } catch (const std::runtime_error& e) {
        co_return std::string("caught: ") + e.what();
    }
    co_return "nothing";
}

// The frame stores only references, so the executor and the vector must outlive the task.
Task<Executor::Duration> sleepTwice(Executor& executor, std::vector<Executor::Duration>& wakes) {
    co_await sleepFor(executor, 300s);
    wakes.push_back(executor.clock().monotonicNow());
    co_await sleepFor(executor, 0s);
    wakes.push_back(executor.clock().monotonicNow());
    co_return executor.clock().monotonicNow();
}

Task<void> sleepForever(Executor& executor, int& freed) {
    FrameGuard guard(freed);
    co_await sleepFor(executor, 24h);
    ADD_FAILURE() << "resumed after its executor was destroyed";
}

// Adds a second guard on the same counter, so freed tells whether the awaiting frame goes along
// with the awaited one.
Task<void> outerOfSleeper(Executor& executor, int& freed) {
    FrameGuard guard(freed);
    co_await sleepForever(executor, freed);
}

}  // namespace

TEST(Task, ChainsValuesAndRunsOnlyWhenAwaitedOrStarted) {
    bool ran = false;
    // A lambda coroutine reaches its captures through the closure object, so the named lambda has
    // to outlive the task it returns.
    auto lazy = [&]() -> Task<int> {
        ran = true;
        co_return 1;
    };
    {
        Task<int> task = lazy();
        EXPECT_FALSE(ran);
        EXPECT_FALSE(task.isReady());
    }
    EXPECT_FALSE(ran);  // destroyed unstarted: never ran

    std::optional<int> result;
    const auto started = startTask(sum(20, 22), [&](TaskOutcome<int> outcome) { result = outcome.value(); });
    EXPECT_TRUE(started.isDone());  // nothing waited, so it finished inside startTask
    EXPECT_EQ(result, 42);
}

TEST(Task, ExceptionsPropagateThroughEveryAwaiter) {
    std::optional<std::string> caught;
    startTask(describeFailure(), [&](TaskOutcome<std::string> outcome) { caught = outcome.value(); });
    EXPECT_EQ(caught, "caught: deep failure");

    std::optional<TaskOutcome<int>> uncaught;
    // The outcome is moved out whole instead of unwrapped, because calling value on a failed one
    // rethrows the exception.
    startTask(failingValue(), [&](TaskOutcome<int> outcome) { uncaught.emplace(std::move(outcome)); });
    ASSERT_TRUE(uncaught);
    EXPECT_FALSE(uncaught->ok());
    EXPECT_EQ(uncaught->errorMessage(), "deep failure");
    EXPECT_THROW(uncaught->value(), std::runtime_error);
}

TEST(Task, AFailureNobodyWaitsForIsLogged) {
    LogCapture log;
    // No completion callback is given, so the log is the only place where the failure can surface.
    startTask(failing("lost"));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Unhandled exception in started task: lost"}));
}

TEST(Task, SleepResumesOnTheExecutorAtTheExactVirtualTime) {
    ManualExecutor executor;
    std::vector<Executor::Duration> wakes;
    std::optional<Executor::Duration> finishedAt;
    const auto started = startTask(sleepTwice(executor, wakes),
                                   [&](TaskOutcome<Executor::Duration> outcome) { finishedAt = outcome.value(); });
    // Does not move the clock, so the 300 s sleep stays pending.
    executor.runUntilIdle();
    EXPECT_FALSE(started.isDone());
    executor.advance(299s);
    EXPECT_TRUE(wakes.empty());
    executor.advance(1s);
    // A zero sleep still goes round the loop, but the clock does not move.
    EXPECT_EQ(wakes, (std::vector<Executor::Duration>{300s, 300s}));
    EXPECT_TRUE(started.isDone());
    EXPECT_EQ(finishedAt, 300s);
}

TEST(Task, ZeroSleepLetsJobsAlreadyDueRunFirst) {
    ManualExecutor executor;
    std::vector<std::string> order;
    auto flow = [&]() -> Task<void> {
        order.push_back("flow starts");
        co_await sleepFor(executor, 0s);
        order.push_back("flow resumes");
    };
    executor.post([&] { order.push_back("job posted earlier"); });
    // Runs the flow at once as far as its sleep, so "flow starts" comes before the job posted
    // earlier. The zero sleep then queues behind that job.
    startTask(flow());
    executor.runUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"flow starts", "job posted earlier", "flow resumes"}));
}

TEST(Task, BlockingWorkRunsOnAWorkerAndResumesOnTheExecutorThread) {
    RunLoopExecutor executor;
    const auto loopThread = std::this_thread::get_id();
    std::thread::id workedOn;
    std::thread::id resumedOn;
    std::optional<TaskOutcome<std::string>> outcome;

    auto flow = [&]() -> Task<std::string> {
        std::string text = co_await runBlocking(executor, [&] {
            workedOn = std::this_thread::get_id();
            return std::string("file contents");
        });
        resumedOn = std::this_thread::get_id();
        // Thrown on the worker and rethrown at this co_await, so co_return is skipped and the
        // outcome carries the message instead of the text.
        co_await runBlocking(executor, [] { throw std::runtime_error("disk gone"); });
        co_return text;
    };
    // Without the stop in this callback, run would go on waiting for more jobs after the flow had
    // ended.
    startTask(flow(), [&](TaskOutcome<std::string> result) {
        outcome.emplace(std::move(result));
        executor.stop();
    });
    executor.run();

    EXPECT_NE(workedOn, loopThread);
    EXPECT_EQ(resumedOn, loopThread);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->errorMessage(), "disk gone");
}

TEST(Task, BlockingWorkResultReachesAManualExecutorWhenItRuns) {
    ManualExecutor executor;
    std::optional<int> result;
    // co_await binds tighter than the multiplication, so the awaited 7 is multiplied by 6 to give
    // 42.
    auto flow = [&]() -> Task<int> { co_return co_await runBlocking(executor, [] { return 7; }) * 6; };
    const auto started = startTask(flow(), [&](TaskOutcome<int> outcome) { result = outcome.value(); });
    EXPECT_FALSE(started.isDone());  // the result waits for the executor, never runs on the worker
    EXPECT_TRUE(executor.runUntil([&] { return started.isDone(); }));
    EXPECT_EQ(result, 42);
}

TEST(Task, AFlowWhoseWakeupIsDroppedIsDestroyedWhole) {
    int freed = 0;
    bool completed = false;
    // Lives outside the block so that it can still be asked once the executor and the flow are
    // gone.
    std::optional<StartedTask> started;
    {
        ManualExecutor executor;
        started = startTask(outerOfSleeper(executor, freed), [&](TaskOutcome<void>) { completed = true; });
        EXPECT_EQ(freed, 0);
        // The single pending job is the inner sleep; the outer frame waits on the inner task, not
        // on the executor.
        EXPECT_EQ(executor.pendingCount(), 1u);
    }
    EXPECT_EQ(freed, 2);  // both frames, inner and outer
    EXPECT_FALSE(completed);
    EXPECT_FALSE(started->isDone());
}

TEST(Task, DestroyingTheExecutorWaitsForItsWorkerAndFreesTheWaitingFlow) {
    int freed = 0;
    // Atomic because the releaser thread writes it while the worker polls it.
    std::atomic<bool> release{false};
    // The delay lets the block below reach the executor's destructor while the worker is normally
    // still spinning, so that the destructor has something to wait for.
    std::thread releaser([&] {
        std::this_thread::sleep_for(10ms);
        release = true;
    });
    {
        ManualExecutor executor;
        auto flow = [&]() -> Task<void> {
            FrameGuard guard(freed);
            co_await runBlocking(executor, [&] {
                while (!release) std::this_thread::yield();
            });
            ADD_FAILURE() << "resumed after its executor was destroyed";
        };
        startTask(flow());
    }  // waits for the worker, then drops the result it posted, and with it the flow
    releaser.join();
    EXPECT_EQ(freed, 1);
}

}  // namespace morvalen
