#include "environment/solver_run.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "proto/cp_model.pb.h"
#include "solver_cpsat/cpsat_engine.h"
#include "solver_cpsat/cpsat_model.h"
#include "solver_cpsat/ffi_executor.h"
#include "solver_cpsat/model_compiler.h"
#include "solver_v2/solver_school_fixture.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using testing::SchoolPlan;

// The heuristic path of a run, driven on virtual time.
std::optional<SolverRun::HeuristicOutcome> heuristicOf(const SolverRun& run, SolverRun::Hooks hooks = {}) {
    ManualExecutor executor;
    std::optional<std::optional<SolverRun::HeuristicOutcome>> outcome;
    startTask(run.solveHeuristic(executor, std::move(hooks)),
              [&outcome](TaskOutcome<std::optional<SolverRun::HeuristicOutcome>> done) {
                  outcome = done.ok() ? done.value() : std::nullopt;
              });
    // No worker takes part: the run's pauses pass on virtual time alone, without waiting.
    for (int step = 0; step < 1000000 && !outcome; ++step) {
        executor.runUntilIdle();
        if (!outcome) executor.advance(executor.nextDueIn().value_or(50ms));
    }
    EXPECT_TRUE(outcome);
    return outcome ? *outcome : std::nullopt;
}

std::vector<std::string> entriesOf(const solver::Schedule& schedule) {
    std::vector<std::string> entries;
    for (const auto& entry : schedule.assignments()) {
        entries.push_back(entry.id + "@" + entry.slot.toString() +
                          (entry.room ? "/" + std::to_string(entry.room->id) : ""));
    }
    return entries;
}

// Four groups, three shared teachers, a week of 3 × 4 slots nearly full. With a meeting, teacher 4
// also teaches group 1 twice and holds a movable meeting (session 100).
std::shared_ptr<School> busyWeekSchool(bool withMeeting = false) {
    SchoolPlan plan;
    plan.grid(testing::gridJson(3, testing::hourSlots(4))).useRooms(false).teacher(1).teacher(2).teacher(3);
    int session = 1;
    for (int g = 1; g <= 4; ++g) {
        plan.group(g);
        for (int l = 0; l < 3; ++l) {
            const int lecture = g * 10 + l;
            plan.lecture(lecture, g, {1 + (g + l) % 3});
            for (int k = 0; k < 3; ++k) plan.session(session++, lecture);
        }
    }
    if (withMeeting) {
        plan.teacher(4).lecture(19, 1, {4}).session(session, 19).session(session + 1, 19);
        plan.meeting(1, {4}, {100});
    }
    return plan.build();
}

TEST(SolverRunPath, OneSchoolAndSeedGiveOneScheduleTwice) {
    // (The demo school placed whole under load is the end-to-end test's.)
    for (const bool withMeeting : {false, true}) {
        SCOPED_TRACE(withMeeting ? "with a meeting" : "lessons only");
        const auto school = busyWeekSchool(withMeeting);
        std::vector<std::vector<std::string>> schedules;
        for (int run = 0; run < 2; ++run) {
            SolverRun solverRun(school);
            solverRun.collect();
            const auto outcome = heuristicOf(solverRun);
            ASSERT_TRUE(outcome);
            EXPECT_EQ(outcome->placed, outcome->total);
            EXPECT_EQ(outcome->total, static_cast<int>(solverRun.adapters().size()));
            ASSERT_TRUE(outcome->schedule);
            EXPECT_EQ(outcome->schedule->contains("100"), withMeeting);
            schedules.push_back(entriesOf(*outcome->schedule));
        }
        EXPECT_EQ(schedules[0], schedules[1]);
    }
}

// Never asked: the compile step refuses the model first, or the heuristic placed everything.
class UnusedExecutor : public CpSatExecutor {
public:
    std::string name() const override { return "unused"; }
    Task<CpSatSolveResult> solve(Executor&, std::vector<std::uint8_t>, double, CancelQuery) override {
        ++calls;
        co_return CpSatSolveResult{"UNKNOWN", {}};
    }
    int calls = 0;
};

// Answers every solve OPTIMAL with each session at its first candidate (a session a
// neighbourhood holds has only its own slot), so whatever model it is handed comes back whole.
class FirstCandidateExecutor : public CpSatExecutor {
public:
    std::string name() const override { return "first candidate"; }
    Task<CpSatSolveResult> solve(Executor&, std::vector<std::uint8_t> bytes, double, CancelQuery) override {
        ++calls;
        operations_research::sat::CpModelProto model;
        EXPECT_TRUE(model.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
        CpSatSolveResult result{"OPTIMAL", {}};
        for (const auto& variable : model.variables()) result.values.push_back(variable.name().ends_with("_c0"));
        co_return result;
    }
    int calls = 0;
};

// One day of four hours: teacher 1 teaches group 1 three lessons (sessions 10-12) and meets
// teacher 2 (meeting 5, session 60). Teacher 2 cannot come in the first two hours and the meeting
// may not be held in the third, so it has the fourth hour alone, and the lessons the rest.
std::shared_ptr<School> oneHourLeftForTheMeeting() {
    SchoolPlan plan;
    plan.grid(testing::gridJson(1, testing::hourSlots(4))).useRooms(false).teacher(1).teacher(2).group(1);
    plan.lecture(1, 1, {1}).session(10, 1).lecture(2, 1, {1}).session(11, 2).lecture(3, 1, {1}).session(12, 3);
    plan.meeting(5, {1, 2}, {60});
    auto school = plan.build();
    school->findProfessorById(2)->setWisher(testing::wisherWith(*school, {{0, 0, 2}, {0, 1, 2}}));
    school->meetings().front()->setWisher(testing::wisherWith(*school, {{0, 2, 2}}));
    return school;
}

// Runs the document's solver as the Solve command does.
void solveAsTheProgramDoes(ManualExecutor& executor, DataEnvironment& environment) {
    bool done = false;
    startTask(environment.runSolver(true, std::nullopt), [&](TaskOutcome<void>) { done = true; });
    for (int step = 0; step < 5000 && !done; ++step) executor.advance(10ms);
    ASSERT_TRUE(done);
}

TEST(SolverRunPath, TheHeuristicPlacesAMeetingWhereItsTeachersAndItsOwnWishesAllowIt) {
    // The whole timetable, meeting included, is the heuristic's: CP-SAT is not asked.
    const auto native = std::make_shared<UnusedExecutor>();
    SolverEngineSelector::ScopedExecutor engine(SolverEngineSelector::instance(), native);
    ManualExecutor executor;
    LogCapture log;
    const auto school = oneHourLeftForTheMeeting();
    DataEnvironment environment(executor, "meeting.mvx", school);
    solveAsTheProgramDoes(executor, environment);
    EXPECT_EQ(native->calls, 0);
    EXPECT_TRUE(log.containsSubstring("[SOLVER] The heuristic placed every session — CP-SAT not needed"));
    ASSERT_TRUE(environment.lastSolveStats().has_value()) << environment.solverStatus();
    EXPECT_EQ(environment.lastSolveStats()->placed, 4);
    EXPECT_EQ(environment.lastSolveStats()->total, 4);
    const auto meeting = school->findSessionById("60");
    EXPECT_EQ(meeting->day, 0);
    EXPECT_EQ(meeting->hour, 3);
    EXPECT_EQ(meeting->status, SessionStatus::autolocated);
    const auto& pending = environment.pendingSolutionIds();
    EXPECT_NE(std::find(pending.begin(), pending.end(), "60"), pending.end());
    std::set<std::int64_t> lessonHours;
    for (const char* id : {"10", "11", "12"}) lessonHours.insert(school->findSessionById(id)->hour);
    EXPECT_EQ(lessonHours, (std::set<std::int64_t>{0, 1, 2}));
}

TEST(SolverRunPath, AMeetingWithoutAnyAllowedHourIsLeftUnplacedNotForced) {
    ManualExecutor executor;
    const auto school = oneHourLeftForTheMeeting();
    school->findProfessorById(2)->setWisher(testing::wisherWith(*school, {{0, 0, 2}, {0, 1, 2}, {0, 3, 2}}));
    DataEnvironment environment(executor, "meeting.mvx", school);
    solveAsTheProgramDoes(executor, environment);
    ASSERT_TRUE(environment.lastSolveStats().has_value()) << environment.solverStatus();
    EXPECT_EQ(environment.lastSolveStats()->placed, 3);
    EXPECT_EQ(environment.lastSolveStats()->total, 4);
    EXPECT_EQ(environment.solverStatus().rfind("3 session(s) placed (best attempt); 1 ", 0), 0u)
        << environment.solverStatus();
    EXPECT_FALSE(school->findSessionById("60")->isScheduled());
    const auto& pending = environment.pendingSolutionIds();
    EXPECT_EQ(std::find(pending.begin(), pending.end(), "60"), pending.end());
    for (const char* id : {"10", "11", "12"}) EXPECT_TRUE(school->findSessionById(id)->isScheduled()) << id;
}

TEST(SolverRunPath, ATimetableAlreadyWholeAndSoundIsReturnedWithoutASearch) {
    const auto school = busyWeekSchool();
    SolverRun first(school);
    first.collect();
    const auto solved = heuristicOf(first);
    ASSERT_TRUE(solved && solved->complete() && solved->schedule);
    // The timetable saved with the school: every session placed, free to move.
    for (const auto& entry : solved->schedule->assignments()) {
        const auto session = school->findSessionById(entry.id);
        ASSERT_TRUE(session);
        session->setLocation(entry.slot.dayOfWeek(), (entry.slot.startMinute() - 8 * 60) / 60);
        session->status = SessionStatus::autolocated;
    }
    SolverRun again(school);
    again.collect();
    ASSERT_EQ(again.adapters().size(), solved->schedule->assignments().size());
    const auto kept = heuristicOf(again);
    ASSERT_TRUE(kept && kept->complete() && kept->schedule);
    EXPECT_EQ(kept->clusters, 0) << "nothing searched";
    EXPECT_GT(solved->clusters, 0);
    auto sorted = [](std::vector<std::string> entries) {
        std::sort(entries.begin(), entries.end());
        return entries;
    };
    EXPECT_EQ(sorted(entriesOf(*kept->schedule)), sorted(entriesOf(*solved->schedule)));

    // Two sessions of group 1 in one slot: the timetable is not sound, so the run searches.
    const auto& entries = solved->schedule->assignments();
    const auto clash = school->findSessionById(entries[1].id);
    const auto other = school->findSessionById(entries[0].id);
    clash->setLocation(other->day, other->hour);
    SolverRun clashing(school);
    clashing.collect();
    const auto repaired = heuristicOf(clashing);
    ASSERT_TRUE(repaired && repaired->complete());
    EXPECT_GT(repaired->clusters, 0) << "searched";
}

// Group 1 has 13 sessions for a week of 3 x 4 slots, so no attempt completes: 21 of 22 at best.
std::shared_ptr<School> groupOverItsWeek() {
    SchoolPlan plan;
    plan.grid(testing::gridJson(3, testing::hourSlots(4))).useRooms(false).teacher(1).teacher(2).teacher(3);
    plan.group(1).group(2);
    int session = 1;
    for (int l = 0; l < 4; ++l) {
        plan.lecture(10 + l, 1, {1 + l % 3});
        for (int k = 0; k < 3; ++k) plan.session(session++, 10 + l);
    }
    plan.lecture(14, 1, {2}).session(session++, 14);
    for (int l = 0; l < 3; ++l) {
        plan.lecture(20 + l, 2, {1 + (l + 1) % 3});
        for (int k = 0; k < 3; ++k) plan.session(session++, 20 + l);
    }
    return plan.build();
}

// Budgets small enough for the week above to stop a session short in its first attempts.
SolverRun::Settings smallBudgets(int maxAttempts, bool handOverWhenStalled = false) {
    SolverRun::Settings settings;
    settings.clusterNodeBudget = 20000;
    settings.swapNodeBudget = 2000;
    settings.maxAttempts = maxAttempts;
    settings.handOverWhenStalled = handOverWhenStalled;
    return settings;
}

TEST(SolverRunPath, LaterAttemptsRepairTheBestScheduleAndCountWhatItHolds) {
    // The third attempt repairs the best schedule of the first two. What it reports placed is what
    // its schedule holds, no group or teacher stands twice in a slot, and the same seed gives the
    // same schedule.
    const auto school = groupOverItsWeek();
    const auto settings = smallBudgets(3);
    std::vector<std::vector<std::string>> schedules;
    for (int run = 0; run < 2; ++run) {
        SolverRun solverRun(school, settings);
        solverRun.collect();
        const auto outcome = heuristicOf(solverRun);
        ASSERT_TRUE(outcome && outcome->schedule);
        EXPECT_EQ(outcome->total, 22);
        EXPECT_EQ(outcome->placed, 21);
        EXPECT_EQ(outcome->attempts, 3);
        EXPECT_EQ(static_cast<int>(outcome->schedule->assignedCount()), outcome->placed);
        std::set<std::string> taken;
        for (const auto& entry : outcome->schedule->assignments()) {
            const int id = std::stoi(entry.id);
            const int group = id <= 13 ? 1 : 2;
            const int lecture = id <= 12 ? 10 + (id - 1) / 3 : id == 13 ? 14 : 20 + (id - 14) / 3;
            const int teacher = lecture == 14 ? 2 : lecture < 20 ? 1 + (lecture - 10) % 3 : 1 + (lecture - 19) % 3;
            EXPECT_TRUE(taken.insert("g" + std::to_string(group) + entry.slot.toString()).second) << entry.id;
            EXPECT_TRUE(taken.insert("t" + std::to_string(teacher) + entry.slot.toString()).second) << entry.id;
        }
        schedules.push_back(entriesOf(*outcome->schedule));
    }
    EXPECT_EQ(schedules[0], schedules[1]);
}

TEST(SolverRunPath, AHeuristicThatStopsGainingHandsItsBestPlacementOnTheSameWayTwice) {
    // With CP-SAT to follow, the run ends after a first attempt a session short of whole, or (told
    // to go on from there) after the first repair attempt that places no more than the best before
    // it, instead of running on to its last attempt; counted in sessions, not seconds.
    const auto school = groupOverItsWeek();
    auto settings = smallBudgets(4, true);
    // One session short after the first attempt: handed on at once, unless told to go on.
    for (const int shortBy : {1, 0}) {
        settings.handOverShortBy = shortBy;
        std::vector<std::vector<std::string>> schedules;
        for (int run = 0; run < 2; ++run) {
            LogCapture log;
            SolverRun solverRun(school, settings);
            solverRun.collect();
            const auto outcome = heuristicOf(solverRun);
            ASSERT_TRUE(outcome && outcome->schedule);
            EXPECT_EQ(outcome->placed, 21);
            EXPECT_EQ(outcome->attempts, shortBy == 1 ? 1 : 3);
            EXPECT_TRUE(log.containsSubstring(
                shortBy == 1 ? "[SOLVER] Attempt 1 placed 21/22 — handing the best placement on"
                             : "[SOLVER] Attempt 3 placed no more than 21/22 — handing the best placement on"));
            schedules.push_back(entriesOf(*outcome->schedule));
        }
        EXPECT_EQ(schedules[0], schedules[1]);
    }
    // Without an engine to follow, every attempt runs.
    settings.handOverWhenStalled = false;
    SolverRun alone(school, settings);
    alone.collect();
    const auto outcome = heuristicOf(alone);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->attempts, 4);
}

Task<bool> answerAtOnce(bool placedAll) {
    co_return placedAll;
}

TEST(SolverRunPath, AnAttemptAFewSessionsShortAsksTheOtherEngineOnceForItsBestPlacement) {
    // The first attempt places 21 of 22: the hook is asked around the one left out, with that
    // placement and part of the time spent. Placing it ends the run there; not placing it lets
    // the attempts go on as without the hook, and a later attempt no better asks no more.
    const auto school = groupOverItsWeek();
    auto settings = smallBudgets(4, true);
    for (const bool placedAll : {true, false}) {
        SCOPED_TRACE(placedAll ? "placed" : "not placed");
        int asked = 0;
        std::size_t handedIn = 0;
        SolverRun::Hooks hooks;
        hooks.placeLeftOut = [&](const solver::Schedule& best, double seconds) {
            ++asked;
            handedIn = best.assignedCount();
            EXPECT_GE(seconds, 0.0);
            return answerAtOnce(placedAll);
        };
        LogCapture log;
        SolverRun solverRun(school, settings);
        solverRun.collect();
        const auto outcome = heuristicOf(solverRun, std::move(hooks));
        ASSERT_TRUE(outcome && outcome->schedule);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(handedIn, 21u);
        EXPECT_TRUE(log.containsSubstring("[SOLVER] 1 session(s) left out — trying the other engine around them"));
        EXPECT_EQ(outcome->placedByHook, placedAll);
        EXPECT_EQ(outcome->attempts, placedAll ? 1 : 3);
        EXPECT_EQ(outcome->placed, 21);
    }
}

TEST(SolverRunPath, TheProgramsRunKeepsAWholePlacementFoundAroundTheSessionsAnAttemptLeftOut) {
    // The first attempt leaves one session out; CP-SAT, asked around it, answers with every
    // session placed, and that answer ends the run: no further attempt, no hand-over.
    const auto native = std::make_shared<FirstCandidateExecutor>();
    SolverEngineSelector::ScopedExecutor engine(SolverEngineSelector::instance(), native);
    ManualExecutor executor;
    LogCapture log;
    DataEnvironment environment(executor, "around.mvx", groupOverItsWeek());
    solveAsTheProgramDoes(executor, environment);
    EXPECT_TRUE(log.containsSubstring("[SOLVER] 1 session(s) left out — trying the other engine around them"));
    EXPECT_TRUE(log.containsSubstring("[CPSAT] OPTIMAL: placed 22 of 22 around the sessions the heuristic left out"));
    EXPECT_FALSE(log.containsSubstring("Global retry 2/5"));  // the full run's second attempt
    EXPECT_FALSE(log.containsSubstring("handing the best placement on"));
    EXPECT_EQ(native->calls, 1);
    ASSERT_TRUE(environment.lastSolveStats().has_value());
    EXPECT_EQ(environment.lastSolveStats()->placed, 22);
    EXPECT_EQ(environment.pendingSolutionIds().size(), 22u);
}

TEST(SolverRunPath, TheProgramsRunHandsAStalledHeuristicToCpSatAndKeepsWhatPlacesMore) {
    // Solve as the program runs it, with an engine present: the stalled heuristic hands over,
    // CP-SAT is asked, and its empty answer leaves the heuristic's 21 sessions, the same
    // ones on a second run.
    std::vector<std::vector<std::string>> pending;
    for (int run = 0; run < 2; ++run) {
        const auto native = std::make_shared<UnusedExecutor>();
        SolverEngineSelector::ScopedExecutor engine(SolverEngineSelector::instance(), native);
        ManualExecutor executor;
        LogCapture log;
        DataEnvironment environment(executor, "stalled.mvx", groupOverItsWeek());
        solveAsTheProgramDoes(executor, environment);
        EXPECT_TRUE(log.containsSubstring("— handing the best placement on"));
        EXPECT_GT(native->calls, 0);
        ASSERT_TRUE(environment.lastSolveStats().has_value());
        EXPECT_EQ(environment.lastSolveStats()->placed, 21);
        pending.push_back(environment.pendingSolutionIds());
    }
    EXPECT_EQ(pending[0], pending[1]);
    EXPECT_EQ(pending[0].size(), 21u);
}

TEST(SolverRunPath, ASecondTeacherWhoIsBusyKeepsTheSessionAway) {
    // Session 1 is taught by teachers 1 and 2; teacher 2 is fixed at 08:00 with session 2, so
    // only 09:00 is left for it.
    auto school = SchoolPlan()
                      .grid(testing::gridJson(1, testing::hourSlots(2)))
                      .useRooms(false)
                      .teacher(1)
                      .teacher(2)
                      .group(11)
                      .group(12)
                      .lecture(21, 11, {1, 2})
                      .lecture(22, 12, {2})
                      .session(1, 21)
                      .session(2, 22, 0, 0, 1, 0)
                      .build();
    SolverRun run(school);
    run.collect();
    const auto outcome = heuristicOf(run);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->placed, 1);
    ASSERT_TRUE(outcome->schedule);
    EXPECT_EQ(entriesOf(*outcome->schedule), (std::vector<std::string>{"2@Mon 08:00-09:00", "1@Mon 09:00-10:00"}));
}

TEST(SolverRunPath, TheAnyRoomPlaceholderIsNeverAScheduledRoom) {
    // Lecture 21 takes "any room" (-10); two days hold two of its three sessions, so the answer
    // is a partial one, whose entries keep the rooms the sessions hold.
    auto school = SchoolPlan()
                      .grid(testing::gridJson(2, testing::hourSlots(1)))
                      .teacher(1)
                      .group(11)
                      .room(5)
                      .lecture(21, 11, {1}, {-10})
                      .session(1, 21)
                      .session(2, 21)
                      .session(3, 21)
                      .build();
    SolverRun run(school);
    run.collect();
    ASSERT_EQ(run.adapters().size(), 3u);
    for (const auto& adapter : run.adapters()) EXPECT_EQ(adapter->assignedRoom(), nullptr);
    const auto outcome = heuristicOf(run);
    ASSERT_TRUE(outcome && outcome->schedule);
    EXPECT_EQ(outcome->placed, 2);
    for (const auto& entry : outcome->schedule->assignments()) {
        EXPECT_TRUE(!entry.room || entry.room->id >= 0) << entry.id << " holds room " << entry.room->id;
    }
}

TEST(SolverRunPath, CpSatNeverReplacesAHeuristicResultThatPlacesMore) {
    SolverRun::HeuristicOutcome heuristic;
    heuristic.placed = 10;
    heuristic.total = 12;
    EXPECT_FALSE(SolverRun::preferCpSat(9, heuristic));
    EXPECT_TRUE(SolverRun::preferCpSat(10, heuristic));
    EXPECT_TRUE(SolverRun::preferCpSat(0, std::nullopt));
}

TEST(SolverRunPath, AModelOverTheMemoryBudgetLeavesTheHeuristicsResult) {
    const auto native = std::make_shared<UnusedExecutor>();
    SolverEngineSelector::ScopedExecutor engine(SolverEngineSelector::instance(), native);
    const auto budget = CpSatEngine::modelMemoryBudget();
    CpSatEngine::setModelMemoryBudget(1024);
    ManualExecutor executor;
    LogCapture log;
    // The meeting keeps CP-SAT in the run: its teacher asks for every day free, so the heuristic
    // places the lectures only.
    auto school = SchoolPlan()
                      .useRooms(false)
                      .teacher(1)
                      .teacher(2)
                      .group(1)
                      .lecture(1, 1, {1})
                      .session(10, 1)
                      .session(11, 1)
                      .meeting(50, {2}, {60})
                      .build();
    testing::keepEveryDayFreeFor(*school, 2);
    DataEnvironment environment(executor, "budget.mvx", school);
    bool done = false;
    startTask(environment.runSolver(true, std::nullopt), [&](TaskOutcome<void>) { done = true; });
    for (int step = 0; step < 5000 && !done; ++step) executor.advance(10ms);
    CpSatEngine::setModelMemoryBudget(budget);
    ASSERT_TRUE(done);
    EXPECT_EQ(native->calls, 0);
    EXPECT_TRUE(
        log.containsSubstring("[CPSAT] failed (The school's CP-SAT model is too large: it would need more than"));
    EXPECT_TRUE(log.containsSubstring("over the memory budget of 1 KB) — keeping the classic engine's result"));
    ASSERT_TRUE(environment.lastSolveStats().has_value());
    EXPECT_EQ(environment.lastSolveStats()->placed, 2);
    EXPECT_EQ(environment.pendingSolutionIds().size(), 2u);
}

TEST(SolverRunPath, AHeuristicPlacementOfEverySessionEndsTheRunWithoutCpSat) {
    // No meeting is left for CP-SAT and the heuristic places both lectures' sessions: that is
    // the first whole timetable, and polishing it would only make the run end later.
    const auto native = std::make_shared<UnusedExecutor>();
    SolverEngineSelector::ScopedExecutor engine(SolverEngineSelector::instance(), native);
    ManualExecutor executor;
    LogCapture log;
    auto school =
        SchoolPlan().useRooms(false).teacher(1).group(1).lecture(1, 1, {1}).session(10, 1).session(11, 1).build();
    DataEnvironment environment(executor, "whole.mvx", school);
    bool done = false;
    startTask(environment.runSolver(true, std::nullopt), [&](TaskOutcome<void>) { done = true; });
    for (int step = 0; step < 5000 && !done; ++step) executor.advance(10ms);
    ASSERT_TRUE(done);
    EXPECT_EQ(native->calls, 0);
    EXPECT_TRUE(log.containsSubstring("[SOLVER] The heuristic placed every session — CP-SAT not needed"));
    ASSERT_TRUE(environment.lastSolveStats().has_value());
    EXPECT_EQ(environment.lastSolveStats()->placed, 2);
    EXPECT_EQ(environment.pendingSolutionIds().size(), 2u);
}

TEST(SolverRunPath, TheCompileRefusesAModelOverItsBudgetWithAClearMessage) {
    auto school =
        SchoolPlan().useRooms(false).teacher(1).group(1).lecture(1, 1, {1}).session(10, 1).session(11, 1).build();
    ModelCompiler compiler;
    compiler.setMemoryBudget(2 * 1024 * 1024);
    try {
        compiler.compile(*school);
    } catch (const ModelTooLargeError& error) {
        ADD_FAILURE() << "a tiny model is within 2 MB: " << error.what() << " (" << compiler.estimatedBytes() << ")";
    }
    ModelCompiler tight;
    tight.setMemoryBudget(1);
    EXPECT_THROW(tight.compile(*school), ModelTooLargeError);
}

#ifdef MV_SOLVER_LIBRARY

CpSatSolveResult solveWithOurLibrary(const CompiledModel& model, double seconds) {
    const auto native = FfiCpSatExecutor::tryCreate(MV_SOLVER_LIBRARY);
    EXPECT_TRUE(native);
    ManualExecutor loop;
    std::optional<CpSatSolveResult> result;
    startTask(native->solve(loop, model.serialize(), seconds), [&result](TaskOutcome<CpSatSolveResult> done) {
        result = done.ok() ? done.value() : CpSatSolveResult{"ERROR", {}};
    });
    EXPECT_TRUE(
        loop.runUntil([&] { return result.has_value(); }, std::chrono::seconds(static_cast<int>(seconds) + 60)));
    return result ? *result : CpSatSolveResult{"ERROR", {}};
}

TEST(SolverRunPath, ACompileHandedTheHeuristicsPlacementHintsEverySessionAndIsSolvedWhole) {
    // The heuristic's complete placement, the movable meeting included, is the hint. Strict and
    // best-effort solves start from it and keep every session.
    const auto school = busyWeekSchool(true);
    SolverRun run(school);
    run.collect();
    const auto heuristic = heuristicOf(run);
    ASSERT_TRUE(heuristic && heuristic->schedule);
    ASSERT_EQ(heuristic->placed, heuristic->total);
    ASSERT_TRUE(heuristic->schedule->contains("100"));
    for (const bool bestEffort : {false, true}) {
        ModelCompiler compiler(bestEffort);
        compiler.setHint(heuristic->schedule->copy());
        const auto model = compiler.compile(*school);
        ASSERT_EQ(static_cast<int>(model.sessions().size()), heuristic->total) << "the meeting among them";
        const auto& hint = model.proto().solution_hint();
        std::set<int> hintedTrue;
        for (int i = 0; i < hint.vars_size(); ++i) {
            if (hint.values(i) == 1) hintedTrue.insert(hint.vars(i));
        }
        for (const auto& session : model.sessions()) {
            EXPECT_TRUE(std::any_of(session.lits.begin(), session.lits.end(),
                                    [&](int lit) { return hintedTrue.count(lit) != 0; }))
                << "session " << session.key << " is hinted (best effort " << bestEffort << ")";
        }
        const auto answer = solveWithOurLibrary(model, 20.0);
        ASSERT_TRUE(answer.status == "OPTIMAL" || answer.status == "FEASIBLE") << answer.status;
        EXPECT_EQ(model.decode(answer.values).size(), model.sessions().size()) << "best effort " << bestEffort;
    }
}

TEST(SolverRunPath, ASessionWithoutALegalSlotIsLeftOutByBestEffort) {
    // Session 12's teacher can never teach: the strict model has no solution, best effort places
    // the other two.
    SchoolPlan plan;
    plan.grid(testing::gridJson(1, testing::hourSlots(3))).useRooms(false).teacher(1).teacher(2).group(1).group(2);
    plan.lecture(1, 1, {1}).session(10, 1).lecture(2, 1, {1}).session(11, 2).lecture(3, 2, {2}).session(12, 3);
    auto school = plan.build();
    school->findProfessorById(2)->setWisher(testing::wisherWith(*school, {{0, 0, 2}, {0, 1, 2}, {0, 2, 2}}));
    LogCapture log;
    CpSatEngine engine(FfiCpSatExecutor::tryCreate(MV_SOLVER_LIBRARY));
    ManualExecutor loop;
    std::optional<std::optional<CpSatOutcome>> outcome;
    std::string error;
    startTask(engine.solve(
                  loop, school, {}, [] { return false; }, [] { return false; }),
              [&](TaskOutcome<std::optional<CpSatOutcome>> done) {
                  if (done.ok()) {
                      outcome = done.value();
                  } else {
                      error = done.errorMessage();
                      outcome = std::optional<CpSatOutcome>();
                  }
              });
    ASSERT_TRUE(loop.runUntil([&] { return outcome.has_value(); }, 60s));
    EXPECT_EQ(error, "");
    ASSERT_TRUE(*outcome);
    EXPECT_TRUE((*outcome)->relaxed);
    EXPECT_EQ((*outcome)->placed, 2);
    EXPECT_EQ((*outcome)->total, 3);
    EXPECT_TRUE(log.containsSubstring("[CPSAT] Session 12 has no legal slot"));
}

#endif

}  // namespace
}  // namespace morvalen
