/*
 * Drives the executor against a fake native library whose state sits behind fakeSolver(): a test
 * scripts the answer first, runs the code, then reads back what the library was told. The early
 * tests call the static steps directly, first the native call that yields bytes, then the decoding
 * of those bytes. The later ones run the whole solve as a task on a ManualExecutor, where time
 * moves when the test advances it. There the order matters: start the task, wait until the library
 * is inside the solve, move the clock, release the solve, then run the loop until the task is
 * done.
 */
#include "solver_cpsat/ffi_executor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exceptions/errors.h"
#include "interfaces/manual_executor.h"
#include "interfaces/task.h"
#include "proto/cp_model.pb.h"
#include "solver_cpsat/fake_native_library.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using testing::fakeSolver;
namespace sat = operations_research::sat;

std::vector<std::uint8_t> bytesOf(const sat::CpSolverResponse& response) {
    // Both iterators must come from the same string, hence the named local. They do not convert to
    // bytes, so the braces below pick the vector's range constructor.
    const std::string text = response.SerializeAsString();
    return {text.begin(), text.end()};
}

sat::CpSolverResponse responseWith(sat::CpSolverStatus status, std::vector<std::int64_t> solution = {},
                                   std::string log = {}) {
    sat::CpSolverResponse response;
    response.set_status(status);
    for (auto v : solution) response.add_solution(v);
    response.set_solve_log(std::move(log));
    return response;
}

class FfiCpSatExecutorTest : public ::testing::Test {
protected:
    // The fake's state is shared by the whole process, so it is reset on both sides of a test; a
    // leftover returnNull or missing symbol would change the next one.
    void SetUp() override { testing::resetFakeSolver(); }
    void TearDown() override { testing::resetFakeSolver(); }

    std::shared_ptr<testing::FakeNativeLoader> loader = std::make_shared<testing::FakeNativeLoader>();
    // 250 does not fit a signed char, so a byte that got sign-extended on its way to the library
    // would show up in the comparison.
    const std::vector<std::uint8_t> model{1, 2, 3, 250};
};

TEST_F(FfiCpSatExecutorTest, NativeRunPassesTheModelAndCopiesTheResponseBeforeFreeingIt) {
    fakeSolver().response = bytesOf(responseWith(sat::OPTIMAL, {1, 0}));
    const auto bytes = FfiCpSatExecutor::_runNativeSolve(*loader, "lib.so", model, 77, 120.0);

    EXPECT_EQ(bytes, fakeSolver().response);
    EXPECT_EQ(fakeSolver().model, model);
    EXPECT_EQ(fakeSolver().seconds, 120.0);
    EXPECT_EQ(fakeSolver().reserved, 0);
    EXPECT_EQ(fakeSolver().solveId, 77);
    ASSERT_EQ(fakeSolver().handedOut.size(), 1u);
    // With exactly one buffer handed out, equal lists mean that this very buffer went back once,
    // neither leaked nor freed twice.
    EXPECT_EQ(fakeSolver().freed, fakeSolver().handedOut);
    EXPECT_EQ(fakeSolver().opened, std::vector<std::string>{"lib.so"});
}

TEST_F(FfiCpSatExecutorTest, NativeRunFailures) {
    // Null answer: nothing to free.
    fakeSolver().returnNull = true;
    // The message is part of what is tested, so the exception is caught by hand; ADD_FAILURE
    // covers the case where nothing is thrown.
    try {
        (void)FfiCpSatExecutor::_runNativeSolve(*loader, "lib.so", model, 1, 5.0);
        ADD_FAILURE() << "no error";
    } catch (const StateError& e) {
        EXPECT_STREQ(e.what(), "mvsolver_solve returned null");
    }
    EXPECT_TRUE(fakeSolver().freed.empty());

    // A negative length is an error, but the buffer still goes back to the library first.
    testing::resetFakeSolver();
    fakeSolver().lengthOverride = -5;
    EXPECT_THROW((void)FfiCpSatExecutor::_runNativeSolve(*loader, "lib.so", model, 1, 5.0), ArgumentError);
    ASSERT_EQ(fakeSolver().handedOut.size(), 1u);
    EXPECT_EQ(fakeSolver().freed, fakeSolver().handedOut);

    // A library without the solve entry point fails before calling anything.
    testing::resetFakeSolver();
    // The free function is the one missing here. That solveCalls stays 0 shows it is looked up
    // before the solve runs, so no response is produced that could not be given back.
    fakeSolver().missingSymbols = {"mvsolver_free"};
    EXPECT_THROW((void)FfiCpSatExecutor::_runNativeSolve(*loader, "lib.so", model, 1, 5.0), StateError);
    EXPECT_EQ(fakeSolver().solveCalls, 0);
}

TEST_F(FfiCpSatExecutorTest, DecodingWritesDiagnosticsOnlyForUnsolvedAnswers) {
    LogCapture log;
    auto optimal = responseWith(sat::OPTIMAL, {1, 0, 1}, "Starting search\nall fine");
    const auto solved = FfiCpSatExecutor::_decodeResponse(bytesOf(optimal));
    EXPECT_EQ(solved.status, "OPTIMAL");
    EXPECT_EQ(solved.values, (std::vector<std::int64_t>{1, 0, 1}));
    // The answer carries a log with the search marker in it, yet nothing is written, because the
    // status decides and not the presence of a log.
    EXPECT_TRUE(log.lines().empty());

    auto infeasible = responseWith(sat::INFEASIBLE, {}, "presolve\nStarting search\nno luck");
    infeasible.set_wall_time(1.26);
    infeasible.set_num_branches(12);
    infeasible.set_num_conflicts(3);
    infeasible.set_num_booleans(40);
    const auto unsolved = FfiCpSatExecutor::_decodeResponse(bytesOf(infeasible));
    EXPECT_EQ(unsolved.status, "INFEASIBLE");
    EXPECT_TRUE(unsolved.values.empty());
    // The wall time 1.26 is rounded to one decimal, 1.3. The line "presolve" stands before the
    // marker and is dropped, and this short log gets no tail entry.
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  "[CPSAT] response detail: status=INFEASIBLE wallTime=1.3s branches=12 conflicts=3 booleans=40",
                  "[CPSAT] solve log (search section):\nStarting search\nno luck"}));

    // Each 0xff byte announces that another byte follows, so the first protobuf field tag never
    // ends and parsing fails.
    EXPECT_THROW((void)FfiCpSatExecutor::_decodeResponse({0xff, 0xff, 0xff}), FormatError);
}

TEST_F(FfiCpSatExecutorTest, LongLogsAreCutToTheSearchSectionAndATail) {
    LogCapture log;
    std::string plain;
    // The text has no search marker, so the section is expected to start at its first character.
    // The running alphabet makes a cut that is off by a few characters visible.
    for (int i = 0; i < 5000; ++i) plain.push_back(static_cast<char>('a' + i % 26));
    (void)FfiCpSatExecutor::_decodeResponse(bytesOf(responseWith(sat::UNKNOWN, {}, plain)));
    ASSERT_EQ(log.lines().size(), 3u);
    EXPECT_EQ(log.lines()[1], "[CPSAT] solve log (search section):\n" + plain.substr(0, 2200));
    // The tail is the last 1200 characters, from index 3800 on; characters 2200 to 3799 appear in
    // neither entry.
    EXPECT_EQ(log.lines()[2], "[CPSAT] solve log (tail):\n" + plain.substr(5000 - 1200));

    log.clear();
    const std::string shortLog = plain.substr(0, 1000);
    (void)FfiCpSatExecutor::_decodeResponse(bytesOf(responseWith(sat::UNKNOWN, {}, shortLog)));
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[1], "[CPSAT] solve log (search section):\n" + shortLog);

    const std::string marked = plain.substr(0, 300) + "Starting search" + plain;
    // The marker starts at index 300 and belongs to the section, so its own 15 characters count
    // towards the 2200.
    EXPECT_EQ(FfiCpSatExecutor::_searchSection(marked), marked.substr(300, 2200));
    // Lengths are counted in characters, not bytes.
    std::string accented;
    for (int i = 0; i < 2300; ++i) accented += "é";
    // Each é takes two bytes in UTF-8: 2300 of them are 4600 bytes, and the cut keeps 2200
    // characters, 4400 bytes. Counting bytes would keep half as many.
    EXPECT_EQ(FfiCpSatExecutor::_searchSection(accented).size(), 2200u * 2);
}

TEST_F(FfiCpSatExecutorTest, ACancelAskedAfter100MsReachesTheLibraryOnceAtTheFirstPoll) {
    ManualExecutor loop;
    auto& s = fakeSolver();
    // The fake stamps cancels with the loop's clock, so cancelTimes can be compared exactly with
    // the start time taken below.
    s.clock = &loop.clock();
    s.block = true;
    s.honourCancel = false;  // keeps running after the cancel, so a second request would show
    s.response = bytesOf(responseWith(sat::FEASIBLE, {1}));
    const auto executor = FfiCpSatExecutor::tryCreate("lib.so", loader);
    ASSERT_TRUE(executor);

    bool stop = false;
    std::optional<CpSatSolveResult> result;
    const auto start = loop.clock().monotonicNow();
    auto started = startTask(executor->solve(loop, model, 120.0, [&] { return stop; }),
                             [&](TaskOutcome<CpSatSolveResult> outcome) { result = outcome.value(); });
    // The solve blocks away from this thread. Waiting until it has been entered keeps the clock
    // from moving before there is a run to cancel.
    s.waitForSolve();
    loop.advance(100ms);
    stop = true;
    // This brings the clock to 299 ms, with the request already 199 ms old, and still no cancel;
    // the next millisecond reaches the poll at 300 ms.
    loop.advance(199ms);
    EXPECT_EQ(s.cancelCount(), 0u);
    loop.advance(1ms);
    ASSERT_EQ(s.cancelCount(), 1u);
    EXPECT_EQ(s.cancelTimes[0] - start, Clock::Duration(300ms));
    EXPECT_EQ(s.cancelIds[0], s.solveId);
    EXPECT_GE(s.solveId, 0);
    // The id must lie between 0 and 2^30 - 1 = 1073741823, and the cancel must carry the same id
    // as the solve it is meant for.
    EXPECT_LE(s.solveId, (std::int64_t{1} << 30) - 1);
    loop.advance(2s);
    EXPECT_EQ(s.cancelCount(), 1u);

    s.release();
    ASSERT_TRUE(loop.runUntil([&] { return started.isDone(); }));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, "FEASIBLE");
    EXPECT_EQ(result->values, std::vector<std::int64_t>{1});
    EXPECT_EQ(loop.pendingCount(), 0u);  // the watcher is gone with the run
}

TEST_F(FfiCpSatExecutorTest, WithoutACancelQueryNothingWatchesTheRun) {
    ManualExecutor loop;
    auto& s = fakeSolver();
    s.block = true;
    s.response = bytesOf(responseWith(sat::OPTIMAL, {0, 1}));
    const auto executor = FfiCpSatExecutor::tryCreate("lib.so", loader);
    std::optional<CpSatSolveResult> result;
    auto started = startTask(executor->solve(loop, model, 5.0),
                             [&](TaskOutcome<CpSatSolveResult> outcome) { result = outcome.value(); });
    s.waitForSolve();
    EXPECT_EQ(loop.pendingCount(), 0u);
    // Ten seconds exceed the 5 second limit, which is handed to the library and not kept by a
    // timer on the loop.
    loop.advance(10s);
    EXPECT_EQ(s.cancelCount(), 0u);
    EXPECT_EQ(s.seconds, 5.0);
    s.release();
    ASSERT_TRUE(loop.runUntil([&] { return started.isDone(); }));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, "OPTIMAL");
}

TEST_F(FfiCpSatExecutorTest, ANativeFailureReachesTheCallerAndEndsTheWatcher) {
    ManualExecutor loop;
    fakeSolver().returnNull = true;
    const auto executor = FfiCpSatExecutor::tryCreate("lib.so", loader);
    std::string error;
    // The query is present but never asks for a cancel, so a watcher exists and has to be ended by
    // the failure itself.
    auto started = startTask(executor->solve(loop, model, 120.0, [] { return false; }),
                             [&](TaskOutcome<CpSatSolveResult> outcome) { error = outcome.errorMessage(); });
    ASSERT_TRUE(loop.runUntil([&] { return started.isDone(); }));
    EXPECT_EQ(error, "mvsolver_solve returned null");
    EXPECT_EQ(loop.pendingCount(), 0u);

    // A response that does not decode fails the same way.
    testing::resetFakeSolver();
    // The same executor is used again after the reset. The earlier error text differs from the one
    // expected below, so a stale value cannot pass.
    fakeSolver().response = {0xff, 0xff};
    auto garbled = startTask(executor->solve(loop, model, 120.0),
                             [&](TaskOutcome<CpSatSolveResult> outcome) { error = outcome.errorMessage(); });
    ASSERT_TRUE(loop.runUntil([&] { return garbled.isDone(); }));
    EXPECT_EQ(error, "The native solver's response is not a CpSolverResponse");
}

}  // namespace
}  // namespace morvalen
