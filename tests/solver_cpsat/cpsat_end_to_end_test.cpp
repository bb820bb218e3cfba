// Schools solved by our own libmvsolver.so, loaded the way the program loads it.

#include <gtest/gtest.h>

#ifdef MV_SOLVER_LIBRARY

#include <chrono>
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
