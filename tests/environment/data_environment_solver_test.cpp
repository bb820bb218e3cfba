/*
 * Drives solver runs of DataEnvironment on virtual time and checks what they leave in the school,
 * the status texts, the pending solution and the change history. The fixture owns a manual
 * executor and an environment; open() puts a small school into it, and solve() starts a run and
 * advances the clock until it ends. Without an engine a run takes the heuristic path; some tests
 * install a fake executor or the native library to reach CP-SAT. Stop and Get best requests often
 * come from listeners, log lines or yield hooks, so that they land at a chosen stage.
 */
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "environment/data_environment.h"
#include "environment/solver_run_helpers.h"
#include "exceptions/errors.h"
#include "interfaces/manual_executor.h"
#include "objects/professor.h"
#include "objects/wisher.h"
#include "proto/cp_model.pb.h"
#include "solver_cpsat/cpsat_engine.h"
#include "solver_cpsat/ffi_executor.h"
#include "solver_cpsat/native_bootstrap.h"
#include "solver_v2/core/schedule.h"
#include "support/solver_school.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using testing::SchoolPlan;

struct SolverRunTest : ::testing::Test {
    // Member order matters at teardown: the last is destroyed first, so the subscription goes
    // before the environment, and the environment before the executor it was given.
    ManualExecutor executor;
    // No CP-SAT engine: the heuristic path.
    SolverEngineSelector::ScopedExecutor noEngine{SolverEngineSelector::instance(), nullptr};
    std::unique_ptr<DataEnvironment> environment;
    std::vector<std::string> statuses;
    Connection listening;

    // Replaces an environment opened earlier, which is how tests with a table of cases get a fresh
    // run for each row. The listener stores a status only when it differs from the last one
    // stored, so statuses holds the sequence of steps however often the environment notifies.
    void open(const std::shared_ptr<School>& school) {
        environment = std::make_unique<DataEnvironment>(executor, "solver-test.mvx", school);
        listening = environment->addListener([this] {
            if (statuses.empty() || statuses.back() != environment->solverStatus())
                statuses.push_back(environment->solverStatus());
        });
    }
    // Runs the flow on virtual time until it ends.
    void solve() {
        bool done = false;
        startTask(environment->runSolver(true, std::nullopt), [&](TaskOutcome<void>) { done = true; });
        // At most 2000 steps of 10 ms, which is 20 s of virtual time, so a run that does not end
        // fails the test instead of hanging it. A failed ASSERT in here leaves only this helper;
        // the calling test goes on.
        for (int step = 0; step < 2000 && !done; ++step) executor.advance(10ms);
        ASSERT_TRUE(done);
    }
    std::shared_ptr<Session> session(int id) { return environment->school()->findSessionById(std::to_string(id)); }
    // Narrows the change history to its timetable entries, in the order recorded. An entry without
    // a description becomes an empty string, so it still counts where tests compare sizes.
    std::vector<std::string> descriptions() const {
        std::vector<std::string> out;
        for (const auto& change : environment->changeHistory())
            if (change.entityType() == "schedule") out.push_back(change.description().value_or(""));
        return out;
    }
};

TEST_F(SolverRunTest, NothingMovableEndsAtOnce) {
    // The only session already stands at day 0, hour 0 and is not one the solver may move, so the
    // run ends before any solve and leaves no statistics.
    open(SchoolPlan().teacher(1).group(1).lecture(1, 1, {1}).session(10, 1, 0, 0, 1, 0).build());
    solve();
    EXPECT_EQ(environment->solverStatus(), "Nothing to schedule — all sessions are already placed.");
    EXPECT_DOUBLE_EQ(environment->solverProgress(), 1.0);
    EXPECT_FALSE(environment->lastSolveStats().has_value());
    EXPECT_FALSE(environment->isSolving());
}

TEST_F(SolverRunTest, HeuristicRunLeavesAPendingSolutionThatAcceptFixes) {
    open(SchoolPlan().teacher(1).room(1).group(1).lecture(1, 1, {1}, {1}).session(10, 1).session(11, 1).build());
    solve();
    const auto analysing = std::find(statuses.begin(), statuses.end(), "Analysing constraints for 2 session(s)…");
    ASSERT_NE(analysing, statuses.end());
    EXPECT_EQ(*(analysing + 1), "Decomposing into independent clusters…");
    EXPECT_EQ(environment->solverStatus(), "2 session(s) scheduled.");
    EXPECT_EQ(environment->lastSolveStats(), (SolveStats{0, 2, 2}));
    EXPECT_EQ(environment->pendingSolutionIds(), (std::vector<std::string>{"10", "11"}));
    EXPECT_EQ(session(10)->status, SessionStatus::autolocated);
    EXPECT_TRUE(session(11)->isScheduled());

    // Without arguments the accept fixes everything that is pending; passing sets of groups and
    // teachers narrows it.
    environment->applyPendingSolution();
    EXPECT_EQ(session(10)->status, SessionStatus::fixed);
    EXPECT_EQ(session(11)->status, SessionStatus::fixed);
    EXPECT_TRUE(environment->pendingSolutionIds().empty());
    EXPECT_EQ(descriptions(),
              (std::vector<std::string>{"Solver placed 2 session(s)", "Accepted solver solution — sessions fixed"}));
}

// Group 1 with teacher 1 and room 1 (lecture 1, session 10), group 2 with teacher 2 and room 2
// (lecture 2, session 20).
SchoolPlan twoGroupsEachWithItsTeacher() {
    SchoolPlan plan;
    plan.teacher(1).teacher(2).room(1).room(2).group(1).group(2);
    plan.lecture(1, 1, {1}, {1}).session(10, 1).lecture(2, 2, {2}, {2}).session(20, 2);
    return plan;
}

TEST_F(SolverRunTest, AScopedAcceptFixesTheChosenGroupsAndTeachersAndFreesTheRest) {
    // Session 10: group 1 with T1; 20: group 2 with T2; 30: group 2 with T1.
    struct Case {
        std::set<std::string> groups, professors;
        std::set<int> fixed;
    };
    // The two sets work as a union: a session is fixed if its group or its teacher is chosen.
    // Group 2 with teacher 1 takes 20 and 30 through the group, 10 and 30 through the teacher, and
    // so all three. Two empty sets choose nothing and free everything, unlike a call without
    // arguments.
    for (const Case& c :
         {Case{{"1"}, {}, {10}}, Case{{}, {"1"}, {10, 30}}, Case{{"2"}, {"1"}, {10, 20, 30}}, Case{{}, {}, {}}}) {
        open(twoGroupsEachWithItsTeacher().lecture(3, 2, {1}, {2}).session(30, 3).build());
        solve();
        ASSERT_EQ(environment->pendingSolutionIds().size(), 3u);
        environment->applyPendingSolution(c.groups, c.professors);
        for (const int id : {10, 20, 30}) {
            if (c.fixed.count(id) != 0) {
                EXPECT_EQ(session(id)->status, SessionStatus::fixed) << id;
                EXPECT_TRUE(session(id)->isScheduled()) << id;
            } else {
                EXPECT_EQ(session(id)->status, SessionStatus::free) << id;
                // A freed session also leaves the grid; an unplaced one reads -1 for both day and
                // hour.
                EXPECT_EQ(session(id)->day, -1) << id;
                EXPECT_EQ(session(id)->hour, -1) << id;
            }
        }
        EXPECT_TRUE(environment->pendingSolutionIds().empty());
        // The same entry is recorded whatever the scope, even in the row where no session ends up
        // fixed.
        EXPECT_EQ(descriptions().back(), "Accepted solver solution — sessions fixed");
        // With nothing pending, another accept changes nothing and records nothing.
        const auto recorded = descriptions().size();
        environment->applyPendingSolution(c.groups, c.professors);
        EXPECT_EQ(descriptions().size(), recorded);
    }
}

TEST_F(SolverRunTest, AnAcceptLeavesAPendingSessionNoLongerAutolocatedAsItIs) {
    open(twoGroupsEachWithItsTeacher().build());
    solve();
    ASSERT_EQ(environment->pendingSolutionIds().size(), 2u);
    // Changes the session by hand while the solution is still pending. An accept acts only on
    // pending sessions that are still autolocated when it is called.
    session(20)->status = SessionStatus::busy;
    const auto day = session(20)->day;
    // Group 2 is not chosen, yet its busy session is neither freed nor fixed.
    environment->applyPendingSolution(std::set<std::string>{"1"}, std::set<std::string>{});
    EXPECT_EQ(session(10)->status, SessionStatus::fixed);
    EXPECT_EQ(session(20)->status, SessionStatus::busy);
    EXPECT_EQ(session(20)->day, day);
}

TEST_F(SolverRunTest, StopBeforeTheSolveChangesNothing) {
    open(SchoolPlan().teacher(1).group(1).lecture(1, 1, {1}).session(10, 1, 2, 3).build());
    bool done = false;
    startTask(environment->runSolver(true, std::nullopt), [&](TaskOutcome<void>) { done = true; });
    // Cancelled before the clock has moved at all, so the run meets the request before it gets to
    // the solve.
    environment->cancelSolver();
    for (int step = 0; step < 100 && !done; ++step) executor.advance(10ms);
    ASSERT_TRUE(done);
    EXPECT_EQ(environment->solverStatus(), "Interrupted by user.");
    EXPECT_EQ(session(10)->day, 2);
    EXPECT_EQ(session(10)->status, SessionStatus::free);
}

TEST_F(SolverRunTest, ARunOutlivedByItsDocumentWritesNothing) {
    // The test keeps its own pointer to the school, because it has to look at it after the
    // environment is gone.
    const auto school = SchoolPlan().teacher(1).group(1).lecture(1, 1, {1}).session(10, 1).build();
    open(school);
    startTask(environment->runSolver(true, std::nullopt));
    listening.disconnect();
    // The run is still unfinished when its environment is destroyed. The 2 s advanced below give
    // whatever is left of it the chance to resume, and it must then end without placing anything.
    environment.reset();
    for (int step = 0; step < 200; ++step) executor.advance(10ms);
    EXPECT_FALSE(school->findSessionById("10")->isScheduled());
}

TEST_F(SolverRunTest, DiscardPutsLecturesAndMeetingsBackAsFree) {
    auto plan = SchoolPlan().teacher(1).teacher(2).group(1).lecture(1, 1, {1}).session(10, 1, 0, 0);
    plan.session(11, 1, 1, 1).meeting(5, {2}, {50});
    const auto school = plan.build();
    school->findSessionById("50")->setLocation(3, 3);
    open(school);
    // Must come before the schedule is applied, since the snapshot holds the places a discard goes
    // back to.
    environment->_captureSoftSnapshot(school);

    solver::Schedule schedule;
    // A slot is a day, a start in minutes after midnight and a length. 600 is 10:00, which the
    // school's grid reads as hour 2.
    schedule.assign("10", solver::TimeSlot(4, 600, 60));
    schedule.assign("50", solver::TimeSlot(2, 480, 60));
    SolvableSessions map;
    for (const char* id : {"10", "11", "50"}) map.add(id, school->findSessionById(id));
    ASSERT_TRUE(environment->_applyScheduleToV1Sessions(schedule, school, map));
    EXPECT_EQ(session(10)->day, 4);
    EXPECT_EQ(session(10)->hour, 2);
    // Session 11 takes part in the run but has no slot in the schedule, so it is taken off the
    // grid and not left at (1, 1).
    EXPECT_FALSE(session(11)->isScheduled());
    EXPECT_EQ(session(50)->day, 2);

    environment->discardPendingSolution();
    // All three go back to where they stood at the snapshot, including 11, which the schedule had
    // only removed.
    for (const auto& [id, day, hour] : {std::tuple{10, 0, 0}, {11, 1, 1}, {50, 3, 3}}) {
        EXPECT_EQ(session(id)->day, day) << id;
        EXPECT_EQ(session(id)->hour, hour) << id;
        EXPECT_EQ(session(id)->status, SessionStatus::free) << id;
    }
    EXPECT_EQ(descriptions().back(), "Discarded solver solution — sessions freed");
    EXPECT_TRUE(environment->softSnapshot().empty());
}

TEST_F(SolverRunTest, AScheduleThatPlacesNothingKeepsThePlacements) {
    const auto school = SchoolPlan().teacher(1).group(1).lecture(1, 1, {1}).session(10, 1, 1, 1).session(11, 1).build();
    open(school);
    environment->_captureSoftSnapshot(school);
    solver::Schedule schedule;
    schedule.assign("11", solver::TimeSlot(0, 485, 60));  // no slot starts at 08:05
    schedule.assign("99", solver::TimeSlot(0, 480, 60));  // not a session of the run
    SolvableSessions map;
    for (const char* id : {"10", "11"}) map.add(id, school->findSessionById(id));
    // Neither assignment can be used, so the call returns false and clears nothing. Otherwise
    // session 10, which the schedule does not mention, would lose its place.
    EXPECT_FALSE(environment->_applyScheduleToV1Sessions(schedule, school, map));
    EXPECT_EQ(session(10)->day, 1);
    EXPECT_TRUE(descriptions().empty());
    // One entry, because only session 10 had a place when the snapshot was taken.
    EXPECT_EQ(environment->softSnapshot().size(), 1u);
}

// Answers UNKNOWN once the run asks to stop, polling like the native executor.
class StoppableExecutor : public CpSatExecutor {
public:
    std::string name() const override { return "fake"; }
    // The loop ends only through shouldCancel, so this executor suits runs that are going to be
    // stopped. It waits on the virtual clock: 300 ms is thirty steps of 10 ms, and a stop is
    // noticed at the next wake-up.
    Task<CpSatSolveResult> solve(Executor& loop, std::vector<std::uint8_t>, double, CancelQuery shouldCancel) override {
        while (!(shouldCancel && shouldCancel())) co_await sleepFor(loop, 300ms);
        co_return CpSatSolveResult{"UNKNOWN", {}};
    }
};

TEST_F(SolverRunTest, StopDuringTheCpSatSolveChangesNothing) {
    // Takes the place of the fixture's empty selection for the length of this test.
    SolverEngineSelector::ScopedExecutor engine(SolverEngineSelector::instance(),
                                                std::make_shared<StoppableExecutor>());
    // The meeting keeps CP-SAT in the run: its teacher asks for every day free, so the heuristic
    // places the lecture only.
    auto school = SchoolPlan()
                      .teacher(1)
                      .teacher(2)
                      .room(1)
                      .group(1)
                      .lecture(1, 1, {1}, {1})
                      .session(10, 1, 1, 1)
                      .meeting(50, {2}, {60})
                      .build();
    testing::keepEveryDayFreeFor(*school, 2);
    open(school);
    bool done = false;
    startTask(environment->runSolver(true, std::nullopt), [&](TaskOutcome<void>) { done = true; });
    // Advances just until the CP-SAT solve is announced. The ASSERT that follows makes sure the
    // cancel does not land at an earlier stage, which would exercise a different path.
    for (int step = 0; step < 100 && environment->solverStatus() != "Solving timetable…"; ++step)
        executor.advance(10ms);
    ASSERT_EQ(environment->solverStatus(), "Solving timetable…");
    environment->cancelSolver();
    // 2 s of virtual time are ample for the executor's 300 ms poll to see the request and for the
    // run to finish.
    for (int step = 0; step < 200 && !done; ++step) executor.advance(10ms);
    ASSERT_TRUE(done);
    EXPECT_EQ(environment->solverStatus(), "Interrupted by user.");
    EXPECT_EQ(session(10)->day, 1);
    EXPECT_EQ(session(10)->status, SessionStatus::free);
    EXPECT_TRUE(environment->pendingSolutionIds().empty());
}

// Two groups of two courses with their own teachers and lecture types: two independent clusters,
// six sessions of group 1 (10 to 15) solved first, then group 2's (20, 21 and any added). Session
// 10 stands at (1, 1) as free; the others are unplaced.
SchoolPlan twoClusterPlan() {
    // Group 1's sessions in two lectures: a lecture meets at most once a day.
    auto plan = SchoolPlan().useRooms(false).teacher(1).teacher(2).group(1).group(2, 2);
    plan.lecture(1, 1, {1}).session(10, 1, 1, 1).session(11, 1).session(12, 1);
    plan.lecture(3, 1, {1}).session(13, 3).session(14, 3).session(15, 3);
    return plan.lecture(2, 2, {2}, {}, 0, "lab").session(20, 2).session(21, 2);
}
std::shared_ptr<School> twoClusters() {
    return twoClusterPlan().build();
}

TEST_F(SolverRunTest, StopDuringTheHeuristicPathChangesNothing) {
    enum class When { decomposing, secondCluster };
    // Get best appears here only at the decomposing stage: no cluster has been solved by then, so
    // there is nothing to keep and it ends like a stop. Once a cluster is finished the outcome
    // differs, so that pair is left to the next test.
    for (const auto& [when, keepBest] :
         {std::pair{When::decomposing, false}, {When::decomposing, true}, {When::secondCluster, false}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(when)) + (keepBest ? " get best" : " stop"));
        // The fixture serves every row, so the texts of the previous run must go, or the search
        // for cluster 2 could find an old one.
        statuses.clear();
        open(twoClusters());
        const auto stop = [this, keepBest = keepBest] {
            // Notifications also arrive when no run is active, and a request then would have
            // nothing to act on.
            if (!environment->isSolving()) return;
            keepBest ? environment->requestBestSolution() : environment->cancelSolver();
        };
        bool decomposing = false;
        if (when == When::decomposing) {
            // The flag lets the request through once, at the first yield with this status, and
            // afterwards proves that the moment was reached.
            environment->setSolverYieldHook(YieldHook([&] {
                if (!decomposing && environment->solverStatus() == "Decomposing into independent clusters…") {
                    decomposing = true;
                    stop();
                }
            }));
        }
        // Created after open() in each pass, since it has to listen to that pass's environment.
        const Connection stopper = environment->addListener([&] {
            if (when == When::secondCluster && environment->solverStatus() == "Solving cluster 2 of 2…") stop();
        });
        solve();
        // Makes sure the request was really made at the chosen stage; the checks below would
        // otherwise say nothing about it.
        if (when == When::decomposing)
            EXPECT_TRUE(decomposing);
        else
            EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Solving cluster 2 of 2…"), statuses.end());
        EXPECT_EQ(environment->solverStatus(), "Interrupted — no changes made to the timetable.");
        EXPECT_EQ(session(10)->day, 1);
        EXPECT_EQ(session(10)->hour, 1);
        EXPECT_EQ(session(10)->status, SessionStatus::free);
        for (int id : {11, 12, 13, 14, 15, 20, 21}) EXPECT_FALSE(session(id)->isScheduled()) << id;
        EXPECT_TRUE(environment->pendingSolutionIds().empty());
        EXPECT_TRUE(descriptions().empty());
        EXPECT_FALSE(environment->lastSolveStats().has_value());
        EXPECT_FALSE(environment->isSolving());
    }
}

TEST_F(SolverRunTest, GetBestDuringTheClustersAppliesThePartlySolvedAttempt) {
    open(twoClusters());
    const Connection getBest = environment->addListener([this] {
        if (environment->solverStatus() == "Solving cluster 2 of 2…") environment->requestBestSolution();
    });
    solve();
    // The first cluster was solved; the second was stopped before it placed anything.
    auto pending = environment->pendingSolutionIds();
    // Sorted because the order in which the sessions were placed is not what is being checked.
    std::sort(pending.begin(), pending.end());
    EXPECT_EQ(pending, (std::vector<std::string>{"10", "11", "12", "13", "14", "15"})) << environment->solverStatus();
    for (int id : {10, 11, 12, 13, 14, 15}) EXPECT_EQ(session(id)->status, SessionStatus::autolocated) << id;
    for (int id : {20, 21}) EXPECT_FALSE(session(id)->isScheduled()) << id;
    ASSERT_TRUE(environment->lastSolveStats().has_value()) << environment->solverStatus();
    EXPECT_EQ(environment->lastSolveStats()->placed, 6);
    // The total covers both clusters, 6 + 2 = 8, although the second was cut short.
    EXPECT_EQ(environment->lastSolveStats()->total, 8);
    EXPECT_DOUBLE_EQ(environment->solverProgress(), 1.0);
}

#ifdef MV_SOLVER_LIBRARY
// The native engine as the program registers it at start: the library found beside the program.
void registerTheNativeEngineAsTheProgramDoes() {
    // Starts from the real platform and changes only the program's path, to a name in the
    // library's own folder. The search beside the program then looks where the library is,
    // wherever the test binary lies.
    NativeBootstrapPlatform platform = NativeBootstrapPlatform::system();
    const auto library = std::filesystem::path(MV_SOLVER_LIBRARY);
    platform.executablePath = [program = (library.parent_path() / "morvalen_timetable").string()] { return program; };
    registerNativeCpSat(platform, NativeLoader::dynamicLoader(), SolverEngineSelector::instance());
}

TEST_F(SolverRunTest, GetBestKeepsTheQuickAttemptsPlacement) {
    // With an engine the run first makes quick heuristic attempts. Get best pressed as they end
    // (the moment their placement is reported), or as the full heuristic starts after them,
    // keeps what they placed: it is the best found so far.
    enum class When { quickAttemptsEnd, fullHeuristicStarts };
    struct Case {
        const char* what;
        When when;
        bool keepBest;
        bool placesAll;
    };
    for (const Case& row : {Case{"Get best, every lesson placed", When::quickAttemptsEnd, true, true},
                            Case{"Get best, one lesson left out", When::quickAttemptsEnd, true, false},
                            Case{"Get best in the full heuristic", When::fullHeuristicStarts, true, false},
                            Case{"Stop", When::quickAttemptsEnd, false, true}}) {
        SCOPED_TRACE(row.what);
        // Registration writes to the selector shared by the whole process, so this guard has to
        // exist before it; each row then begins again from an empty selection.
        SolverEngineSelector::ScopedExecutor restore(SolverEngineSelector::instance(), nullptr);
        registerTheNativeEngineAsTheProgramDoes();
        ASSERT_TRUE(SolverEngineSelector::instance().engine().has_value());
        auto plan = twoClusterPlan();
        if (!row.placesAll) {
            // Six sessions of one lecture for a five-day week: one of them finds no day.
            plan.lecture(4, 2, {2}, {}, 0, "lab");
            // A lecture meets at most once a day, so five of these six can be placed. Rows with
            // placesAll false therefore expect one session fewer than the total.
            for (int id = 22; id <= 27; ++id) plan.session(id, 4);
        }
        statuses.clear();
        open(plan.build());
        bool pressed = false;
        const auto press = [&] {
            // Both triggers can fire more than once in a run; only the first press counts.
            if (pressed) return;
            pressed = true;
            row.keepBest ? environment->requestBestSolution() : environment->cancelSolver();
        };
        std::vector<std::string> lines;
        // The writer is called in the middle of the solve, which is what puts the press exactly at
        // the line that reports the quick attempts. It refers to locals of the loop body, so it
        // must not outlive them.
        const LogSink::Writer previous = LogSink::setWriter([&](std::string_view line) {
            lines.emplace_back(line);
            if (row.when == When::quickAttemptsEnd && line.starts_with("[SOLVER] Quick placement: ")) press();
        });
        const Connection presser = environment->addListener([&] {
            if (row.when == When::fullHeuristicStarts &&
                environment->solverStatus() == "Decomposing into independent clusters…")
                press();
        });
        solve();
        // Put back before the ASSERT below, which returns on failure and would leave the shared
        // writer referring to destroyed locals.
        LogSink::setWriter(previous);
        ASSERT_TRUE(pressed);
        // Eight sessions come from the plan; with the six of lecture 4 the total is 14, of which
        // 13 find a place.
        const int total = row.placesAll ? 8 : 14;
        const int placed = row.placesAll ? 8 : 13;
        // The log must show this score for the quick attempts, and the statistics below must equal
        // it. That ties the applied result to what the attempts had placed.
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            "[SOLVER] Quick placement: " + std::to_string(placed) + "/" + std::to_string(total)),
                  lines.end());
        EXPECT_FALSE(environment->isSolving());
        if (!row.keepBest) {
            EXPECT_EQ(environment->solverStatus(), "Interrupted — no changes made to the timetable.");
            EXPECT_TRUE(environment->pendingSolutionIds().empty());
            EXPECT_TRUE(descriptions().empty());
            EXPECT_EQ(session(10)->status, SessionStatus::free);
            continue;
        }
        ASSERT_TRUE(environment->lastSolveStats().has_value()) << environment->solverStatus();
        EXPECT_EQ(environment->lastSolveStats()->placed, placed);
        EXPECT_EQ(environment->lastSolveStats()->total, total);
        EXPECT_EQ(environment->pendingSolutionIds().size(), static_cast<std::size_t>(placed));
        // Only the plan's eight ids are named, because which of 22 to 27 is left out is not fixed.
        for (int id : {10, 11, 12, 13, 14, 15, 20, 21}) {
            EXPECT_TRUE(session(id)->isScheduled()) << id;
            EXPECT_EQ(session(id)->status, SessionStatus::autolocated) << id;
        }
        EXPECT_EQ(descriptions(),
                  (std::vector<std::string>{"Solver placed " + std::to_string(placed) + " session(s)"}));
        EXPECT_DOUBLE_EQ(environment->solverProgress(), 1.0);
    }
}
#endif

TEST_F(SolverRunTest, AnAttemptPlacingNoMoreThanAnEarlierOneDoesNotReplaceIt) {
    // Lecture 4 has six sessions for a five-day week, so every attempt fails at its cluster and all
    // five run (a session that has no slot at all would be left out instead); session 10 keeps its
    // slot (2, 3) in the first attempt, which the later ones may not use.
    auto plan = twoClusterPlan().lecture(4, 2, {2}, {}, 0, "lab");
    for (int id = 22; id <= 27; ++id) plan.session(id, 4);
    const auto school = plan.build();
    // Moves session 10 from the plan's (1, 1) to the slot that the wish set below rules out later.
    school->findSessionById("10")->setLocation(2, 3);
    open(school);
    const auto wisher = testing::wisherWith(*school, {});
    school->findProfessorById(1)->setWisher(wisher);
    int retries = 0;
    const Connection forbid = environment->addListener([&] {
        // Only "Retry" notices are counted, since the second condition is not evaluated for other
        // texts. The first of them changes the teacher's wish for (2, 3), after the first attempt
        // has already used that slot.
        if (environment->solverStatus().starts_with("Retry ") && retries++ == 0) wisher->setWish(2, 3, 2);
    });
    solve();
    EXPECT_GT(retries, 0);
    ASSERT_TRUE(environment->lastSolveStats().has_value()) << environment->solverStatus();
    // Group 1's six, group 2's lecture 2 and five of lecture 4.
    EXPECT_EQ(environment->lastSolveStats()->placed, 13);
    EXPECT_EQ(session(10)->day, 2);
    EXPECT_EQ(session(10)->hour, 3);
    EXPECT_EQ(session(10)->status, SessionStatus::autolocated);
    // Any of the six may be the one left out, so they are counted instead of named.
    int unplaced = 0;
    for (int id = 22; id <= 27; ++id) unplaced += session(id)->isScheduled() ? 0 : 1;
    EXPECT_EQ(unplaced, 1);
}

TEST_F(SolverRunTest, AThrowInsideTheRunEndsItWithTheErrorText) {
    open(twoClusters());
    environment->setSolverYieldHook(YieldHook([] { throw StateError("graph store unavailable"); }));
    // Counts the notifications that arrive while the solver is idle. Exactly one is expected from
    // the failed run, so listeners hear of its end once.
    int notifiedIdle = 0;
    const Connection idle = environment->addListener([&] { notifiedIdle += environment->isSolving() ? 0 : 1; });
    solve();
    EXPECT_EQ(environment->solverStatus(), "Error: graph store unavailable");
    // Progress stays where the run had got to when it threw, unlike a finished run, which ends at
    // 1.0.
    EXPECT_DOUBLE_EQ(environment->solverProgress(), 0.2);
    EXPECT_FALSE(environment->isSolving());
    EXPECT_EQ(notifiedIdle, 1);
    EXPECT_FALSE(environment->lastSolveStats().has_value());
    EXPECT_EQ(session(10)->day, 1);
    EXPECT_EQ(session(10)->status, SessionStatus::free);

    // The next run starts normally.
    environment->setSolverYieldHook(YieldHook());
    solve();
    // Nothing of the failed run lingers: with the hook replaced by an empty one, all eight
    // sessions are placed.
    EXPECT_EQ(environment->lastSolveStats(), (SolveStats{0, 8, 8})) << environment->solverStatus();
}

// Answers UNKNOWN to a cancellable solve once the run asks to stop, and a solve that cannot be
// stopped (the engine's keep-best re-solve) with every session at its first candidate.
class KeepBestExecutor : public CpSatExecutor {
public:
    std::string name() const override { return "fake"; }
    Task<CpSatSolveResult> solve(Executor& loop, std::vector<std::uint8_t> model, double,
                                 CancelQuery shouldCancel) override {
        // Counted before the branch, so that cancellable and uncancellable solves both show up in
        // the total.
        ++calls;
        if (shouldCancel) {
            while (!shouldCancel()) co_await sleepFor(loop, 300ms);
            co_return CpSatSolveResult{"UNKNOWN", {}};
        }
        operations_research::sat::CpModelProto proto;
        EXPECT_TRUE(proto.ParseFromArray(model.data(), static_cast<int>(model.size())));
        CpSatSolveResult result{"FEASIBLE", {}};
        // A CP-SAT solution lists its values by variable index, so one value is added for each
        // variable in the model's order. A name ending in _c0 gets 1 and any other 0: names ending
        // in _c0, _c1 and _c2 give 1, 0, 0.
        for (const auto& variable : proto.variables()) {
            result.values.push_back(variable.name().ends_with("_c0") ? 1 : 0);
        }
        co_return result;
    }
    int calls = 0;
};

TEST_F(SolverRunTest, GetBestDuringTheCpSatSolveAppliesWhatTheEngineThenReturns) {
    // Kept under its own type, since calls is not part of the interface the selector works with
    // and is read at the end.
    const auto native = std::make_shared<KeepBestExecutor>();
    SolverEngineSelector::ScopedExecutor engine(SolverEngineSelector::instance(), native);
    // The meeting keeps CP-SAT in the run: its teacher asks for every day free, so the heuristic
    // places the lecture only.
    auto school = SchoolPlan()
                      .useRooms(false)
                      .teacher(1)
                      .teacher(2)
                      .group(1)
                      .lecture(1, 1, {1})
                      .session(10, 1, 1, 1)
                      .meeting(50, {2}, {60})
                      .build();
    testing::keepEveryDayFreeFor(*school, 2);
    open(school);
    bool done = false;
    startTask(environment->runSolver(true, std::nullopt), [&](TaskOutcome<void>) { done = true; });
    for (int step = 0; step < 100 && environment->solverStatus() != "Solving timetable…"; ++step) {
        executor.advance(10ms);
    }
    ASSERT_EQ(environment->solverStatus(), "Solving timetable…");
    environment->requestBestSolution();
    // Checked before the clock moves again, so it is the request itself that sets this text, not a
    // later step of the run.
    EXPECT_EQ(environment->solverStatus(), "Stopping — applying the best solution found…");
    for (int step = 0; step < 200 && !done; ++step) executor.advance(10ms);
    ASSERT_TRUE(done);
    // The first solve ends with UNKNOWN once the request is seen; the second comes without a
    // cancel query and returns the placements.
    EXPECT_EQ(native->calls, 2);
    EXPECT_EQ(environment->pendingSolutionIds(), (std::vector<std::string>{"10", "60"})) << environment->solverStatus();
    EXPECT_EQ(session(10)->status, SessionStatus::autolocated);
    // (0, 0) instead of the former (1, 1) shows that the placement comes from the executor's
    // answer and that the old place was not simply kept.
    EXPECT_EQ(session(10)->day, 0);
    EXPECT_EQ(session(10)->hour, 0);
    ASSERT_TRUE(environment->lastSolveStats().has_value());
    EXPECT_EQ(environment->lastSolveStats()->placed, 2);
    EXPECT_EQ(descriptions(), (std::vector<std::string>{"Solver placed 2 session(s)"}));
}

TEST_F(SolverRunTest, AdoptingAutolocatedSessionsDropsTheEarlierSnapshot) {
    const auto school =
        SchoolPlan().teacher(1).group(1).lecture(1, 1, {1}).session(10, 1, 1, 1).session(11, 1, 2, 2, 1, 2).build();
    ASSERT_EQ(school->findSessionById("11")->status, SessionStatus::autolocated);
    open(school);
    environment->_captureSoftSnapshot(school);
    ASSERT_EQ(environment->softSnapshot().size(), 2u);
    // Takes only the autolocated session 11 into the pending solution; session 10 is free and
    // stays out. Had the snapshot survived, the discard below would put 11 back at (2, 2) instead
    // of taking it off the grid.
    environment->adoptAutolocatedAsPendingSolution();
    EXPECT_EQ(environment->pendingSolutionIds(), (std::vector<std::string>{"11"}));
    EXPECT_TRUE(environment->softSnapshot().empty());

    // With no snapshot a discard takes the adopted session off the grid instead of restoring it.
    environment->discardPendingSolution();
    EXPECT_FALSE(session(11)->isScheduled());
    EXPECT_EQ(session(11)->status, SessionStatus::free);
    // Session 10 was not pending, so the discard leaves it where it stood.
    EXPECT_EQ(session(10)->day, 1);
    EXPECT_EQ(session(10)->status, SessionStatus::free);
}

TEST(SolverRunBudgetTest, ClusterLimitsAndGreedyTries) {
    // 35 sessions still get just the base time, and each one beyond that adds 2 s: 36 gives 60 + 2
    // = 62, and 50 gives 60 + 15 · 2 = 90.
    EXPECT_EQ(solverClusterTimeLimit(60s, 35), 60s);
    EXPECT_EQ(solverClusterTimeLimit(60s, 36), 62s);
    EXPECT_EQ(solverClusterTimeLimit(60s, 50), 90s);
    // A cluster's share never reaches past the user's cap: 663 sessions would get 1,316 s.
    struct ShareCase {
        std::size_t sessions;
        std::chrono::milliseconds cap, spent, share;
    };
    // The share is the smaller of the cluster's own limit and what is left of the cap, and not
    // below zero. With 250 s of 300 spent, 50 remain; with 400 spent, none. A cap of 0 means no
    // cap, so 663 sessions keep 60 + 628 · 2 = 1316 s.
    for (const auto& c : std::vector<ShareCase>{{663, 300s, 0s, 300s},
                                                {50, 300s, 0s, 90s},
                                                {50, 300s, 250s, 50s},
                                                {50, 300s, 400s, 0s},
                                                {663, 0s, 0s, 1316s}}) {
        EXPECT_EQ(solverClusterTimeShare(60s, c.sessions, c.cap, c.spent), c.share)
            << c.sessions << " " << c.spent.count();
    }
    // Node budgets end a cluster's search the same way on any machine: 500,000 plus 10,000 a
    // session, at most 25 million.
    EXPECT_EQ(solverClusterNodeBudget(50), 1000000);
    // Without the ceiling 10,000 sessions would come to 500,000 + 100,000,000 nodes.
    EXPECT_EQ(solverClusterNodeBudget(10000), 25000000);
    // The first argument scales the second: 81 doubles 100 to 200, 80 leaves it as it is and 50
    // halves it. A second argument of 0 still gives 50 tries.
    EXPECT_EQ(solverGreedyTries(81, 100), 200);
    EXPECT_EQ(solverGreedyTries(80, 100), 100);
    EXPECT_EQ(solverGreedyTries(50, 100), 50);
    EXPECT_EQ(solverGreedyTries(5, 0), 50);
}

}  // namespace
}  // namespace morvalen
