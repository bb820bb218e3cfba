/*
 * Runs CpSatEngine from start to finish on a manually driven loop, with a scripted executor
 * answering in place of a real solver. The engine tests build a small school, pass it to runEngine
 * with stop flags and perhaps a starting placement, then read two records: what the run reported,
 * and which models, time limits and cancel queries reached the executor. The executor and the
 * runner share the loop's virtual clock, so a scripted solve that moves it forward is what raises
 * a stop in mid-run. Strict and best-effort models are told apart by their variable names. The
 * last test covers how an executor is registered and swapped out.
 */
#include "solver_cpsat/cpsat_engine.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "exceptions/errors.h"
#include "interfaces/manual_executor.h"
#include "interfaces/task.h"
#include "objects/school.h"
#include "proto/cp_model.pb.h"
#include "solver_cpsat/ffi_executor.h"
#include "support/solver_school.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
namespace sat = operations_research::sat;

// Answers each solve with the next scripted status; a solved answer picks every session's first
// candidate (or, in a best-effort model, leaves every session unplaced when told to).
class ScriptedExecutor : public CpSatExecutor {
public:
    // What one solve was given, kept so that a test can inspect it after the run. `cancellable`
    // says only that a cancel query was passed, since the scripted solve does not call it.
    struct Call {
        sat::CpModelProto model;
        double seconds = 0;
        bool cancellable = false;
    };

    ScriptedExecutor(ManualExecutor& loop, std::vector<std::string> statuses)
        : _loop(loop), _statuses(statuses.begin(), statuses.end()) {}

    std::string name() const override { return "scripted"; }

    // The call is recorded before the failure is thrown or a status chosen, so `calls` counts
    // failed solves too. A solve that does not fail takes one status off the front of the script,
    // in the order the engine asks.
    Task<CpSatSolveResult> solve(Executor&, std::vector<std::uint8_t> model, double seconds,
                                 CancelQuery shouldCancel) override {
        Call call;
        EXPECT_TRUE(call.model.ParseFromArray(model.data(), static_cast<int>(model.size())));
        call.seconds = seconds;
        call.cancellable = static_cast<bool>(shouldCancel);
        calls.push_back(call);
        // Moving the clock is the sign that runEngine's `cancel` query looks for: 250 ms past the
        // start counts as a stop, and the query goes on answering true from then on.
        _loop.virtualClock().advance(solveTime);
        if (fail) throw StateError("mvsolver_solve returned null");
        CpSatSolveResult result;
        // A script that has run out answers UNKNOWN, so an extra solve shows up in the call count
        // instead of reading the front of an empty deque.
        result.status = _statuses.empty() ? "UNKNOWN" : _statuses.front();
        if (!_statuses.empty()) _statuses.pop_front();
        if (result.status == "OPTIMAL" || result.status == "FEASIBLE") {
            // One value for each variable, in the model's order, because a CP-SAT solution is read
            // by variable index. The constraints are not consulted.
            for (const auto& variable : call.model.variables()) {
                const std::string& n = variable.name();
                // The suffix decides: with `leaveUnplaced` off, s1_c0 gets 1 while s1_c1, s1_c10
                // and any _np variable get 0. With it on, only the _np variables get 1.
                const bool pick = leaveUnplaced ? n.ends_with("_np") : n.ends_with("_c0");
                result.values.push_back(pick ? 1 : 0);
            }
        }
        co_return result;
    }

    std::vector<Call> calls;
    Clock::Duration solveTime = 250ms;
    bool fail = false;
    bool leaveUnplaced = false;

private:
    ManualExecutor& _loop;
    std::deque<std::string> _statuses;
};

// One teacher, one group, one lecture with two free sessions, rooms off.
std::shared_ptr<School> twoSessions(testing::Json grid = testing::gridJson(5, testing::hourSlots())) {
    testing::SchoolPlan plan;
    plan.grid(std::move(grid)).useRooms(false).teacher(1).group(10).lecture(100, 10, {1});
    // Neither session is given a place here, which leaves both for the engine to find.
    plan.session(1, 100).session(2, 100);
    return plan.build();
}

// An empty `outcome` has two readings: with `error` empty the run ended without an answer,
// otherwise the task failed with that message.
struct EngineRun {
    std::vector<std::string> phases;
    std::optional<CpSatOutcome> outcome;
    std::string error;
    int keepBestAsked = 0;
};

// `cancel`: the user stops the run once its first solve has begun (the scripted solve moves the
// clock); `cancelAtOnce`: before anything runs.
EngineRun runEngine(ManualExecutor& loop, const std::shared_ptr<CpSatExecutor>& executor,
                    std::shared_ptr<School> school, bool cancel = false, bool keepBest = false,
                    std::optional<solver::Schedule> hint = std::nullopt, bool cancelAtOnce = false,
                    std::optional<double> polishSeconds = std::nullopt) {
    EngineRun run;
    // Counting the questions lets the tests check that the engine asks about keeping the best only
    // after a stop, and not on an ordinary ending.
    auto keepBestQuery = [&run, keepBest] {
        ++run.keepBestAsked;
        return keepBest;
    };
    // Read before the task starts and compared with a strict `>`, so a `cancel` run is not stopped
    // while the clock still stands at its starting time.
    const auto started = loop.clock().monotonicNow();
    auto cancelQuery = [&loop, started, cancel, cancelAtOnce] {
        return cancelAtOnce || (cancel && loop.clock().monotonicNow() > started);
    };
    CpSatEngine engine(executor);
    auto task =
        startTask(engine.solve(
                      loop, std::move(school), [&run](const std::string& phase) { run.phases.push_back(phase); },
                      cancelQuery, keepBestQuery, std::move(hint), {}, polishSeconds),
                  [&run](TaskOutcome<std::optional<CpSatOutcome>> outcome) {
                      if (outcome.ok())
                          run.outcome = std::move(outcome.value());
                      else
                          run.error = outcome.errorMessage();
                  });
    // The callbacks above hold references to `run` and the loop, so the task has to finish before
    // this function returns.
    EXPECT_TRUE(loop.runUntil([&] { return task.isDone(); }));
    return run;
}

// A placement of the two sessions of twoSessions(), or of the first only.
solver::Schedule placementOf(bool both) {
    solver::Schedule schedule;
    // Day 0 at minute 480 is Monday 08:00 (480 / 60 = 8), for 60 minutes. The null room fits a
    // school with rooms off.
    schedule.assign("1", solver::TimeSlot(0, 480, 60), nullptr);
    if (both) schedule.assign("2", solver::TimeSlot(1, 480, 60), nullptr);
    return schedule;
}

// The executor sees only the serialized model, so the _np suffix is how a test recognises a
// best-effort model, in which a session may stay unplaced.
bool hasUnplacedVariables(const sat::CpModelProto& model) {
    for (const auto& variable : model.variables()) {
        if (variable.name().ends_with("_np")) return true;
    }
    return false;
}

TEST(CpSatEngine, AFeasibleFirstAnswerIsDecodedIntoTheSchedule) {
    ManualExecutor loop;
    auto executor = std::make_shared<ScriptedExecutor>(loop, std::vector<std::string>{"FEASIBLE"});
    const EngineRun run = runEngine(loop, executor, twoSessions());

    EXPECT_EQ(run.phases, (std::vector<std::string>{"compile", "solve"}));
    ASSERT_EQ(executor->calls.size(), 1u);
    EXPECT_EQ(executor->calls[0].seconds, 120.0);
    EXPECT_TRUE(executor->calls[0].cancellable);
    EXPECT_FALSE(hasUnplacedVariables(executor->calls[0].model));
    ASSERT_TRUE(run.outcome) << run.error;
    EXPECT_EQ(run.outcome->status, "FEASIBLE");
    EXPECT_FALSE(run.outcome->relaxed);
    EXPECT_EQ(run.outcome->placed, 2);
    EXPECT_EQ(run.outcome->total, 2);
    // Both took their first candidate, Monday 08:00; rooms are off, so no room.
    ASSERT_EQ(run.outcome->schedule.assignedCount(), 2u);
    // The two sessions share a teacher and a group, yet land on the same slot: the scripted answer
    // ignores the constraints, and the engine decodes the values as they come.
    EXPECT_EQ(run.outcome->schedule.slotOf("1"), solver::TimeSlot(0, 480, 60));
    EXPECT_EQ(run.outcome->schedule.slotOf("2"), solver::TimeSlot(0, 480, 60));
    // A null room alone could also mean an unknown session, so presence is checked separately.
    EXPECT_TRUE(run.outcome->schedule.contains("1"));
    EXPECT_EQ(run.outcome->schedule.roomOf("1"), nullptr);
    EXPECT_EQ(run.keepBestAsked, 0);
}

TEST(CpSatEngine, AnInfeasibleStrictModelIsSolvedAgainBestEffort) {
    ManualExecutor loop;
    auto executor = std::make_shared<ScriptedExecutor>(loop, std::vector<std::string>{"INFEASIBLE", "OPTIMAL"});
    // This touches only the second solve, as the INFEASIBLE answer carries no values at all.
    executor->leaveUnplaced = true;
    // (A stop raised meanwhile would end the best effort's compile: see the stop test below.)
    const EngineRun run = runEngine(loop, executor, twoSessions());

    EXPECT_EQ(run.phases, (std::vector<std::string>{"compile", "solve", "get-best"}));
    ASSERT_EQ(executor->calls.size(), 2u);
    EXPECT_EQ(executor->calls[1].seconds, 120.0);
    // The same cancel query goes on watching the re-solve.
    EXPECT_TRUE(executor->calls[1].cancellable);
    EXPECT_TRUE(hasUnplacedVariables(executor->calls[1].model));
    ASSERT_TRUE(run.outcome) << run.error;
    EXPECT_TRUE(run.outcome->relaxed);
    EXPECT_EQ(run.outcome->status, "OPTIMAL");
    // A best effort that places nothing still counts as an answer: there is an outcome, with 0 of
    // 2 placed and an empty schedule.
    EXPECT_EQ(run.outcome->placed, 0);
    EXPECT_EQ(run.outcome->total, 2);
    EXPECT_TRUE(run.outcome->schedule.isEmpty());
    EXPECT_EQ(run.keepBestAsked, 0);
}

TEST(CpSatEngine, AStrictSolveFromAHintThatFindsNothingInItsTimeGoesOnAsBestEffort) {
    // Without a placement to start from, an UNKNOWN strict answer ends the run; from one, the
    // best-effort solve follows, whose hint is a solution.
    for (const bool hinted : {false, true}) {
        SCOPED_TRACE(hinted ? "hinted" : "no hint");
        ManualExecutor loop;
        // Both rounds get the same script. Without a hint the second status is never used, which
        // the missing "get-best" phase shows.
        auto executor = std::make_shared<ScriptedExecutor>(loop, std::vector<std::string>{"UNKNOWN", "FEASIBLE"});
        std::optional<solver::Schedule> hint;
        if (hinted) hint = placementOf(true);
        const EngineRun run = runEngine(loop, executor, twoSessions(), false, false, std::move(hint));
        EXPECT_TRUE(run.error.empty()) << run.error;
        if (!hinted) {
            EXPECT_EQ(run.phases, (std::vector<std::string>{"compile", "solve"}));
            // No outcome together with no error: running out of time is an ordinary ending, not a
            // failure.
            EXPECT_FALSE(run.outcome);
            continue;
        }
        EXPECT_EQ(run.phases, (std::vector<std::string>{"compile", "solve", "get-best"}));
        ASSERT_EQ(executor->calls.size(), 2u);
        EXPECT_TRUE(hasUnplacedVariables(executor->calls.back().model));
        ASSERT_TRUE(run.outcome);
        EXPECT_TRUE(run.outcome->relaxed);
    }
}

TEST(CpSatEngine, AWholePlacementIsPolishedUnderTheShorterLimitAndKeptWhenNothingBetterComes) {
    // The caller holds a whole placement: the strict solve gets the polishing time only, and an
    // UNKNOWN answer in that time gives nothing back (no best-effort re-solve), so the caller keeps
    // its placement. A partial hint and an unhinted run are not polished.
    struct Case {
        const char* name;
        std::vector<std::string> statuses;
        std::optional<bool> hintComplete;  // none: no hint
        std::vector<double> seconds;
        bool answered;
    };
    // The second row scripts a FEASIBLE that must stay unused. If the engine went on to a best
    // effort after the UNKNOWN, `seconds` would hold two entries and the run would have an answer.
    const std::vector<Case> cases = {
        {"whole hint, improved in time", {"FEASIBLE"}, true, {3.0}, true},
        {"whole hint, nothing in time", {"UNKNOWN", "FEASIBLE"}, true, {3.0}, false},
        {"partial hint", {"FEASIBLE"}, false, {CpSatEngine::getBestSeconds}, true},
        {"no hint", {"UNKNOWN"}, std::nullopt, {CpSatEngine::solveSeconds}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualExecutor loop;
        auto executor = std::make_shared<ScriptedExecutor>(loop, c.statuses);
        std::optional<solver::Schedule> hint;
        // True hints both sessions, false only the first, and an empty value passes no hint, which
        // is different from passing an empty schedule.
        if (c.hintComplete) hint = placementOf(*c.hintComplete);
        const EngineRun run = runEngine(loop, executor, twoSessions(), false, false, std::move(hint), false, 3.0);
        EXPECT_TRUE(run.error.empty()) << run.error;
        std::vector<double> seconds;
        for (const auto& call : executor->calls) seconds.push_back(call.seconds);
        EXPECT_EQ(seconds, c.seconds);
        EXPECT_EQ(run.outcome.has_value(), c.answered);
    }
}

// The "_c" after the key ends the match at the whole key: "1" counts s1_c0 and s1_c3 but not
// s12_c0.
int candidateVariables(const sat::CpModelProto& model, const std::string& key) {
    int count = 0;
    for (const auto& variable : model.variables()) count += variable.name().starts_with("s" + key + "_c") ? 1 : 0;
    return count;
}

TEST(CpSatEngine, AHintThatLeavesALectureSessionOutIsPlacedAroundItThenSolvedForTheBestEffort) {
    // The heuristic placed one of the two sessions. First the one left out is placed with the
    // other held at its slot (one candidate); when that has no solution, a strict solve of the
    // whole would most likely spend its time for nothing, so the next is the best effort's, from
    // that placement.
    struct Case {
        bool complete;
        std::vector<std::string> answers;
        std::vector<std::string> phases;
        bool relaxed;
    };
    // The last two rows differ in the "solve" phase: it is reported when the placement around the
    // hint succeeds, though the executor was called just once, and is absent when that placement
    // is infeasible and the run goes to the best effort.
    const std::vector<Case> cases = {
        {true, {"FEASIBLE"}, {"compile", "solve"}, false},
        {false, {"FEASIBLE"}, {"compile", "solve"}, false},
        {false, {"INFEASIBLE", "FEASIBLE"}, {"compile", "get-best"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.complete ? "complete hint, " : "partial hint, ") + c.answers.front());
        ManualExecutor loop;
        auto executor = std::make_shared<ScriptedExecutor>(loop, c.answers);
        const EngineRun run = runEngine(loop, executor, twoSessions(), false, false, placementOf(c.complete));
        ASSERT_TRUE(run.outcome) << run.error;
        ASSERT_EQ(executor->calls.size(), c.answers.size());
        EXPECT_EQ(run.phases, c.phases);
        if (!c.complete) {
            EXPECT_FALSE(hasUnplacedVariables(executor->calls[0].model));
            EXPECT_EQ(candidateVariables(executor->calls[0].model, "1"), 1) << "held at its hinted slot";
            // The session left out keeps its full choice of slots; only the hinted one is
            // narrowed.
            EXPECT_GT(candidateVariables(executor->calls[0].model, "2"), 1);
            EXPECT_EQ(executor->calls[0].seconds, 1.0);
        }
        EXPECT_EQ(hasUnplacedVariables(executor->calls.back().model), c.relaxed);
        EXPECT_EQ(run.outcome->relaxed, c.relaxed);
        // The scripted answer picks a candidate for each session in the best-effort model too, so
        // a relaxed outcome can still be a whole one.
        EXPECT_EQ(run.outcome->placed, 2);
    }
}

TEST(CpSatEngine, AStopWhileTheLeftOutSessionsArePlacedKeepsTheBestWhenAsked) {
    // Stopped as the placement around the session left out begins: with the best kept, the
    // short best effort nobody can stop answers from the placement; without, nothing.
    for (const bool keepBest : {true, false}) {
        SCOPED_TRACE(keepBest ? "keep best" : "stop");
        ManualExecutor loop;
        auto executor = std::make_shared<ScriptedExecutor>(loop, std::vector<std::string>{"FEASIBLE"});
        const EngineRun run = runEngine(loop, executor, twoSessions(), false, keepBest, placementOf(false), true);
        EXPECT_EQ(run.outcome.has_value(), keepBest) << run.error;
        if (!keepBest) continue;
        // The single call is the short best effort. The placement around the left-out session
        // never reached the executor, because the stop was already up.
        ASSERT_EQ(executor->calls.size(), 1u);
        EXPECT_EQ(executor->calls[0].seconds, 5.0);
        // The stop query already answers true at this point, so the solve is given none to watch.
        EXPECT_FALSE(executor->calls[0].cancellable);
        EXPECT_TRUE(hasUnplacedVariables(executor->calls[0].model));
        EXPECT_EQ(run.phases, (std::vector<std::string>{"compile", "get-best-on-cancel"}));
        EXPECT_TRUE(run.outcome->relaxed);
    }
}

TEST(CpSatEngine, AStopBeforeTheSolveEndsTheCompileWithoutAnAnswer) {
    ManualExecutor loop;
    auto executor = std::make_shared<ScriptedExecutor>(loop, std::vector<std::string>{"OPTIMAL"});
    LogCapture log;
    // Keeping the best is on, but with no hint there is no placement to fall back on, so the stop
    // ends the run. Compare the test above, where a partial hint still leads to an answer.
    const EngineRun run = runEngine(loop, executor, twoSessions(), false, true, std::nullopt, /*cancelAtOnce=*/true);
    EXPECT_TRUE(run.error.empty()) << run.error;
    EXPECT_FALSE(run.outcome);
    EXPECT_TRUE(executor->calls.empty());
    EXPECT_EQ(run.phases, std::vector<std::string>{"compile"});
    EXPECT_TRUE(log.contains("[CPSAT] stopped while compiling the model"));
}

TEST(CpSatEngine, UnsolvedAnswersAfterAStopOrAFailedReSolve) {
    struct Case {
        const char* name;
        std::vector<std::string> statuses;
        bool cancel;
        bool keepBest;
        std::vector<std::string> phases;
        std::vector<double> seconds;
        int keepBestAsked;
        const char* finalStatus;  // nullptr when an outcome is expected
    };
    // The first and third rows differ in the keep-best answer. It is asked once in both, and only
    // a yes brings the 5-second re-solve.
    const std::vector<Case> cases = {
        {"stopped, keep best off", {"UNKNOWN"}, true, false, {"compile", "solve"}, {120.0}, 1, "UNKNOWN"},
        {"not stopped", {"MODEL_INVALID"}, false, true, {"compile", "solve"}, {120.0}, 0, "MODEL_INVALID"},
        {"stopped, keep best on",
         {"UNKNOWN", "FEASIBLE"},
         true,
         true,
         {"compile", "solve", "get-best-on-cancel"},
         {120.0, 5.0},
         1,
         nullptr},
        {"re-solve infeasible too",
         {"INFEASIBLE", "INFEASIBLE"},
         false,
         false,
         {"compile", "solve", "get-best"},
         {120.0, 120.0},
         0,
         "INFEASIBLE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManualExecutor loop;
        auto executor = std::make_shared<ScriptedExecutor>(loop, c.statuses);
        LogCapture log;
        const EngineRun run = runEngine(loop, executor, twoSessions(), c.cancel, c.keepBest);
        EXPECT_EQ(run.phases, c.phases);
        std::vector<double> seconds;
        for (const auto& call : executor->calls) seconds.push_back(call.seconds);
        EXPECT_EQ(seconds, c.seconds);
        EXPECT_EQ(run.keepBestAsked, c.keepBestAsked);
        EXPECT_TRUE(run.error.empty()) << run.error;
        if (c.finalStatus == nullptr) {
            ASSERT_TRUE(run.outcome);
            // Without a hint, the re-solve after a stop gives an outcome that is not relaxed,
            // unlike the one that starts from a partial hint.
            EXPECT_FALSE(run.outcome->relaxed);
            // The short re-solve after a stop cannot itself be stopped.
            EXPECT_FALSE(executor->calls.back().cancellable);
            continue;
        }
        EXPECT_FALSE(run.outcome);
        const auto& last = executor->calls.back().model;
        // The time adds up all solves at 250 ms each, so one solve logs 250 ms and two log 500 ms,
        // while the variable and constraint counts are those of the last model sent.
        const std::string expected = std::string("[CPSAT] not solved: status=") + c.finalStatus + " after " +
                                     std::to_string(250 * c.seconds.size()) +
                                     " ms (executor=scripted, vars=" + std::to_string(last.variables_size()) +
                                     ", constraints=" + std::to_string(last.constraints_size()) + ")";
        EXPECT_TRUE(log.contains(expected)) << expected;
    }
}

TEST(CpSatEngine, CompileEndsTheRunBeforeAnySolve) {
    ManualExecutor loop;
    auto executor = std::make_shared<ScriptedExecutor>(loop, std::vector<std::string>{"OPTIMAL"});

    // Everything fixed: nothing to place, no solve.
    testing::SchoolPlan fixed;
    fixed.useRooms(false).teacher(1).group(10).lecture(100, 10, {1});
    // Both sessions come with a place of their own, unlike those of twoSessions().
    fixed.session(1, 100, 0, 0, 1, 0).session(2, 100, 1, 0, 1, 3);
    EngineRun run = runEngine(loop, executor, fixed.build());
    EXPECT_EQ(run.phases, std::vector<std::string>{"compile"});
    EXPECT_FALSE(run.outcome);
    EXPECT_TRUE(run.error.empty()) << run.error;

    // A session whose only slot is taken by a fixed one: no strict solve, best effort leaves it out.
    testing::SchoolPlan blocked;
    // The grid has one day with one slot, and session 1 holds it, so session 2 is left without a
    // candidate.
    blocked.grid(testing::gridJson(1, testing::hourSlots(1)))
        .useRooms(false)
        .teacher(1)
        .group(10)
        .lecture(100, 10, {1});
    blocked.session(1, 100, 0, 0, 1, 0).session(2, 100);
    {
        LogCapture log;
        run = runEngine(loop, executor, blocked.build());
        EXPECT_TRUE(log.containsSubstring("[CPSAT] Session 2 has no legal slot"));
    }
    // "solve" is reported although the strict model never went to the executor: the one call
    // counted below is the best effort's. That count also covers the earlier run, where everything
    // was fixed.
    EXPECT_EQ(run.phases, (std::vector<std::string>{"compile", "solve", "get-best"}));
    EXPECT_TRUE(run.error.empty()) << run.error;
    EXPECT_EQ(executor->calls.size(), 1u);
    executor->calls.clear();

    // An executor failure reaches the caller too.
    executor->fail = true;
    run = runEngine(loop, executor, twoSessions());
    EXPECT_EQ(run.error, "mvsolver_solve returned null");
}

// A later registration does not replace the first, and without an executor the selector offers no
// engine. ScopedExecutor swaps the executor for the length of a block, here for none, and puts the
// first one back at its end.
TEST(SolverEngineSelector, OffersAnEngineOnlyOnTheExecutorRegisteredFirst) {
    ManualExecutor loop;
    SolverEngineSelector selector;
    EXPECT_FALSE(selector.engine());
    auto first = std::make_shared<ScriptedExecutor>(loop, std::vector<std::string>{});
    auto second = std::make_shared<ScriptedExecutor>(loop, std::vector<std::string>{});
    selector.registerNativeCpSat(first);
    selector.registerNativeCpSat(second);
    ASSERT_TRUE(selector.engine());
    EXPECT_EQ(selector.engine()->executor(), first);
    {
        SolverEngineSelector::ScopedExecutor none(selector, nullptr);
        EXPECT_FALSE(selector.engine());
    }
    EXPECT_EQ(selector.executor(), first);
}

}  // namespace
}  // namespace morvalen
