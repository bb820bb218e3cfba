// Schools solved by our own libmvsolver.so, loaded the way the program loads it.

#include <gtest/gtest.h>

#ifdef MV_SOLVER_LIBRARY

#include <chrono>
#include <set>
#include <thread>

#include "interfaces/manual_executor.h"
#include "interfaces/task.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "proto/cp_model.pb.h"
#include "solver_cpsat/cpsat_engine.h"
#include "solver_cpsat/ffi_executor.h"
#include "support/solver_school.h"
#include "support/validation_testing.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"
#include "utils/log_sink.h"
#include "validation/checks/placement_checks.h"
#include "validation/validation_context.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
namespace sat = operations_research::sat;

std::shared_ptr<FfiCpSatExecutor> ourLibrary() {
    auto executor = FfiCpSatExecutor::tryCreate(MV_SOLVER_LIBRARY);
    EXPECT_TRUE(executor);
    return executor;
}

struct EndToEndRun {
    std::vector<std::string> phases;
    std::optional<CpSatOutcome> outcome;
    std::string error;
};

EndToEndRun solveSchool(ManualExecutor& loop, const std::shared_ptr<School>& school) {
    EndToEndRun run;
    CpSatEngine engine(ourLibrary());
    auto started = startTask(engine.solve(
                                 loop, school, [&run](const std::string& phase) { run.phases.push_back(phase); },
                                 [] { return false; }, [] { return false; }),
                             [&run](TaskOutcome<std::optional<CpSatOutcome>> outcome) {
                                 if (outcome.ok())
                                     run.outcome = std::move(outcome.value());
                                 else
                                     run.error = outcome.errorMessage();
                             });
    EXPECT_TRUE(loop.runUntil([&] { return started.isDone(); }, 60s));
    return run;
}

// Puts every scheduled session where the schedule says, as the data environment does.
void apply(const solver::Schedule& schedule, School& school) {
    const auto grid = school.getTimeCollection();
    for (const auto& entry : schedule.assignments()) {
        auto session = school.findSessionById(entry.id);
        ASSERT_TRUE(session) << entry.id;
        const int day = entry.slot.dayOfWeek();
        for (int slot = 0; slot < grid->getNumSlots(day); ++slot) {
            if (grid->getInterval(day, slot)->startMinutes() == entry.slot.startMinute()) {
                session->day = day;
                session->hour = slot;
                session->status = SessionStatus::autolocated;
            }
        }
        EXPECT_EQ(session->day, day) << entry.id;
    }
}

TEST(CpSatEndToEnd, ASmallSchoolIsPlacedWithoutCollisions) {
    // Two groups, three teachers, a shared room, one two-slot session and a fixed one in the way.
    testing::SchoolPlan plan;
    plan.grid(testing::gridJson(3, testing::hourSlots(4)));
    plan.teacher(1).teacher(2).teacher(3).room(50).group(10).group(11);
    plan.lecture(100, 10, {1}, {50}).lecture(101, 10, {2}).lecture(110, 11, {1}).lecture(111, 11, {3}, {50});
    plan.session(1, 100).session(2, 100).session(3, 101, -1, -1, 2).session(4, 101);
    plan.session(5, 110).session(6, 110).session(7, 111).session(8, 111, 0, 0, 1, 0);
    const auto school = plan.build();

    ManualExecutor loop;
    const EndToEndRun run = solveSchool(loop, school);
    EXPECT_EQ(run.phases, (std::vector<std::string>{"compile", "solve"}));
    ASSERT_TRUE(run.outcome) << run.error;
    EXPECT_TRUE(run.outcome->status == "OPTIMAL" || run.outcome->status == "FEASIBLE") << run.outcome->status;
    EXPECT_EQ(run.outcome->placed, 7);
    EXPECT_EQ(run.outcome->total, 7);
    apply(run.outcome->schedule, *school);

    CollisionsCheck collisions;
    collisions.beginRun();
    ValidationContext context(school);
    for (const auto& session : school->sessions()) {
        EXPECT_TRUE(collisions.check(session, context).empty()) << "session " << session->id;
    }
}

TEST(CpSatEndToEnd, AnInfeasibleSchoolGetsABestEffortSolution) {
    // Three sessions of one teacher and one group in a week of two slots.
    testing::SchoolPlan plan;
    plan.grid(testing::gridJson(1, testing::hourSlots(2))).useRooms(false).teacher(1).group(10);
    plan.lecture(100, 10, {1}).lecture(101, 10, {1}).lecture(102, 10, {1});
    plan.session(1, 100).session(2, 101).session(3, 102);

    ManualExecutor loop;
    LogCapture log;
    const EndToEndRun run = solveSchool(loop, plan.build());
    EXPECT_TRUE(log.containsSubstring("[CPSAT] response detail: status=INFEASIBLE"));
    EXPECT_EQ(run.phases, (std::vector<std::string>{"compile", "solve", "get-best"}));
    ASSERT_TRUE(run.outcome) << run.error;
    EXPECT_TRUE(run.outcome->relaxed);
    EXPECT_EQ(run.outcome->status, "OPTIMAL");
    EXPECT_EQ(run.outcome->placed, 2);
    EXPECT_EQ(run.outcome->total, 3);
    const auto& entries = run.outcome->schedule.assignments();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_FALSE(entries[0].slot.overlaps(entries[1].slot));
}

TEST(CpSatEndToEnd, ASessionTheHintLeavesOutIsPlacedByMovingTheSessionsAroundIt) {
    // Teacher 1 teaches group 10 twice (sessions 1, 3) and group 11 once (2); teacher 2 group 10
    // once (4); teachers 3 and 4 three sessions each, sharing nothing with them. The
    // hint leaves session 3 out with 08:00 to 10:00 of group 10 and teacher 1 all taken: it only
    // fits once session 1, 2 or 4 moves, and the sessions of teacher 3 stay where the hint has
    // them.
    testing::SchoolPlan plan;
    plan.grid(testing::gridJson(1, testing::hourSlots(3))).useRooms(false);
    plan.teacher(1).teacher(2).teacher(3).teacher(4).group(10).group(11).group(20).group(21).group(30);
    plan.lecture(100, 10, {1}).lecture(101, 11, {1}).lecture(102, 10, {1}).lecture(103, 10, {2});
    plan.lecture(200, 20, {3}).lecture(201, 21, {3}).lecture(202, 20, {3});
    plan.lecture(300, 30, {4}).lecture(301, 30, {4}).lecture(302, 30, {4});
    plan.session(1, 100).session(2, 101).session(3, 102).session(4, 103);
    plan.session(5, 200).session(6, 201).session(7, 202).session(8, 300).session(9, 301).session(10, 302);
    solver::Schedule hint;
    const auto at = [&hint](const std::string& id, int minute) {
        hint.assign(id, solver::TimeSlot(0, minute, 60), nullptr);
    };
    at("1", 480), at("2", 600), at("4", 540), at("5", 480), at("6", 540), at("7", 600);
    at("8", 480), at("9", 540), at("10", 600);

    // The engine's solve, and its search around the sessions left out alone (as the heuristic
    // asks for it between attempts), with time or with none left.
    enum class Entry { solve, placeLeftOut, placeLeftOutWithoutTime };
    for (const auto entry : {Entry::solve, Entry::placeLeftOut, Entry::placeLeftOutWithoutTime}) {
        SCOPED_TRACE(static_cast<int>(entry));
        ManualExecutor loop;
        LogCapture log;
        EndToEndRun run;
        CpSatEngine engine(ourLibrary());
        const auto keep = [&run](TaskOutcome<std::optional<CpSatOutcome>> outcome) {
            if (outcome.ok()) run.outcome = std::move(outcome.value());
        };
        auto started =
            startTask(entry == Entry::solve
                          ? engine.solve(
                                loop, plan.build(), [&run](const std::string& phase) { run.phases.push_back(phase); },
                                [] { return false; }, [] { return false; }, hint.copy())
                          : engine.placeLeftOut(
                                loop, plan.build(), hint.copy(), {}, [] { return false; },
                                entry == Entry::placeLeftOut ? 10.0 : 0.0),
                      keep);
        ASSERT_TRUE(loop.runUntil([&] { return started.isDone(); }, 60s));
        if (entry == Entry::placeLeftOutWithoutTime) {
            EXPECT_FALSE(run.outcome);
            EXPECT_FALSE(log.containsSubstring("[CPSAT] around"));
            continue;
        }
        EXPECT_TRUE(log.containsSubstring("[CPSAT] around the 1 session(s) left out, 1 of 10 free: INFEASIBLE"));
        EXPECT_TRUE(log.containsSubstring("[CPSAT] around the 1 session(s) left out, 4 of 10 free: OPTIMAL"));
        ASSERT_TRUE(run.outcome);
        EXPECT_FALSE(run.outcome->relaxed);
        EXPECT_EQ(run.outcome->placed, 10);
        const auto& schedule = run.outcome->schedule;
        for (const std::string id : {"5", "6", "7", "8", "9", "10"})
            EXPECT_EQ(schedule.slotOf(id), hint.slotOf(id)) << id;
        // Teacher 1 and group 10 each hold their three sessions at three different times.
        const auto startOf = [&schedule](const std::string& id) { return schedule.slotOf(id)->startMinute(); };
        EXPECT_EQ((std::set<int>{startOf("1"), startOf("2"), startOf("3")}.size()), 3u);
        EXPECT_EQ((std::set<int>{startOf("1"), startOf("3"), startOf("4")}.size()), 3u);
    }
}

TEST(CpSatEndToEnd, AWeekItsSessionsFillIsPlacedWholeOrAsFarAsItsDaysAllow) {
    // Group 10 has as many sessions as its week has hours (three days of two), so the model says
    // every hour of it is taken. Three lectures of two sessions fill it; one lecture of three
    // sessions and one of two and one cannot be on three days, yet best effort still places all
    // but one: a session left out frees the hours it would have filled.
    struct Case {
        std::vector<int> lectureSizes;
        bool relaxed;
        int placed;
    };
    const std::vector<Case> cases = {{{2, 2, 2}, false, 6}, {{4, 1, 1}, true, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lectureSizes.front());
        testing::SchoolPlan plan;
        plan.grid(testing::gridJson(3, testing::hourSlots(2))).useRooms(false).group(10);
        int session = 1;
        for (std::size_t l = 0; l < c.lectureSizes.size(); ++l) {
            const int lecture = 100 + static_cast<int>(l);
            plan.teacher(static_cast<int>(l) + 1).lecture(lecture, 10, {static_cast<int>(l) + 1});
            for (int k = 0; k < c.lectureSizes[l]; ++k) plan.session(session++, lecture);
        }
        ManualExecutor loop;
        const EndToEndRun run = solveSchool(loop, plan.build());
        ASSERT_TRUE(run.outcome) << run.error;
        EXPECT_EQ(run.outcome->relaxed, c.relaxed);
        EXPECT_EQ(run.outcome->placed, c.placed);
        EXPECT_EQ(run.outcome->total, 6);
        std::set<std::pair<int, int>> hours;
        for (const auto& entry : run.outcome->schedule.assignments())
            EXPECT_TRUE(hours.insert({entry.slot.dayOfWeek(), entry.slot.startMinute()}).second) << entry.id;
    }
}

// Pigeons into one hole fewer, each free to stay out at a cost: a placement of all but one comes
// at once, while proving that none better exists takes the solver far longer than any test.
std::vector<std::uint8_t> pigeonholeModel(int pigeons) {
    sat::CpModelProto model;
    const int holes = pigeons - 1;
    auto variable = [&model] {
        auto* v = model.add_variables();
        v->add_domain(0);
        v->add_domain(1);
        return model.variables_size() - 1;
    };
    std::vector<std::vector<int>> in(pigeons);
    for (int p = 0; p < pigeons; ++p) {
        auto* choice = model.add_constraints()->mutable_exactly_one();
        for (int h = 0; h < holes; ++h) {
            in[p].push_back(variable());
            choice->add_literals(in[p].back());
        }
        const int out = variable();
        choice->add_literals(out);
        model.mutable_objective()->add_vars(out);
        model.mutable_objective()->add_coeffs(1);
    }
    for (int h = 0; h < holes; ++h) {
        auto* hole = model.add_constraints()->mutable_at_most_one();
        for (int p = 0; p < pigeons; ++p) hole->add_literals(in[p][h]);
    }
    const std::string bytes = model.SerializeAsString();
    return {bytes.begin(), bytes.end()};
}

TEST(CpSatEndToEnd, ACancelAfter300MsEndsALongSolveWithItsBestSolution) {
    ManualExecutor loop;
    const auto executor = ourLibrary();
    bool stop = false;
    std::optional<CpSatSolveResult> result;
    std::string error;
    auto started = startTask(executor->solve(loop, pigeonholeModel(20), 60.0, [&] { return stop; }),
                             [&](TaskOutcome<CpSatSolveResult> outcome) {
                                 if (outcome.ok())
                                     result = outcome.value();
                                 else
                                     error = outcome.errorMessage();
                             });
    // Give the solver real time to find its first placements, then stop it at the first poll.
    std::this_thread::sleep_for(300ms);
    stop = true;
    loop.advance(300ms);
    ASSERT_TRUE(loop.runUntil([&] { return started.isDone(); }, 30s));
    ASSERT_TRUE(result) << error;
    EXPECT_EQ(result->status, "FEASIBLE");
    ASSERT_EQ(result->values.size(), 20u * 20u);
    int unplaced = 0;
    for (int p = 0; p < 20; ++p) unplaced += static_cast<int>(result->values[p * 20 + 19]);
    EXPECT_GE(unplaced, 1);
    EXPECT_LT(unplaced, 20);
}

}  // namespace
}  // namespace morvalen

#endif
