#include <algorithm>
#include <map>
#include <tuple>

#include <gtest/gtest.h>

#include "interfaces/clock.h"
#include "interfaces/work_phase.h"
#include "interfaces/yield_hook.h"
#include "objects/relations/lecture_relation.h"
#include "solver_v2/solvers/backtracking_solver.h"
#include "support/solver_school.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using namespace morvalen::testing;
using solver::BacktrackingSolver;
using solver::Schedule;
using solver::SessionCluster;
using solver::SolverConfig;
using solver::TimeSlot;

// Opens the run's steps to the tests.
class ProbeBacktracking : public BacktrackingSolver {
public:
    using BacktrackingSolver::_backtrackFC;
    using BacktrackingSolver::_budgetExhausted;
    using BacktrackingSolver::_conflictPhase;
    using BacktrackingSolver::_ejectionMoves;
    using BacktrackingSolver::_kempePhase;
    using BacktrackingSolver::_nodeBudget;
    using BacktrackingSolver::_nodes;
    using BacktrackingSolver::_prepare;
    using BacktrackingSolver::_repairPhase;
    using BacktrackingSolver::_slots;
    using BacktrackingSolver::_spanFits;
    using BacktrackingSolver::_start;
    using BacktrackingSolver::_swapDue;
    using BacktrackingSolver::_swapperPhase;
    using BacktrackingSolver::Domains;
    using BacktrackingSolver::IndexSet;
};

SessionCluster clusterOf(const School& school, const std::vector<int>& ids) {
    SessionCluster cluster;
    cluster.id = 1;
    for (int id : ids) cluster.sessions.push_back(adapterOf(school, id));
    return cluster;
}

// Sessions 1..count of one lecture-per-session, all taught by teacher 1 to their own group, on
// one day of `slots` hour slots: more sessions than slots make a pigeonhole.
std::shared_ptr<School> pigeonhole(int count, int slots) {
    SchoolPlan plan;
    plan.grid(gridJson(1, hourSlots(slots))).teacher(1).useRooms(false);
    for (int i = 1; i <= count; ++i) {
        plan.group(100 + i).lecture(200 + i, 100 + i, {1}).session(i, 200 + i);
    }
    return plan.build();
}

std::vector<int> ids(int count) {
    std::vector<int> list;
    for (int i = 1; i <= count; ++i) list.push_back(i);
    return list;
}

std::vector<std::string> withPrefix(const LogCapture& log, const std::string& prefix) {
    std::vector<std::string> lines;
    for (const auto& line : log.lines()) {
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
}

TEST(BacktrackingSolverRun, NoTeachingSlotYieldsNothing) {
    auto school = SchoolPlan()
                      .grid(gridJson(5, {{480, 60, 1}, {540, 60, 1}}))
                      .teacher(1)
                      .group(11)
                      .lecture(21, 11, {1})
                      .session(1, 21)
                      .build();
    BacktrackingSolver solver;
    LogCapture log;
    const auto result = solver.solve(clusterOf(*school, {1}), *school, SolverConfig{}, Schedule{}, 5);
    EXPECT_FALSE(result);
    EXPECT_FALSE(solver.bestPartial());
    EXPECT_EQ(withPrefix(log, "[BT]"),
              (std::vector<std::string>{"[BT] 1 session(s) to place, 0 slot(s) available, 0 pre-seeded",
                                        "[BT] No slots available — returning null"}));
}

TEST(BacktrackingSolverRun, EmptyClusterYieldsACopyOfTheInitialSchedule) {
    auto school = SchoolPlan().teacher(1).group(11).lecture(21, 11, {1}).session(1, 21, 0, 0, 1, 1).build();
    Schedule initial;
    initial.assign("1", TimeSlot(0, 480, 60));
    BacktrackingSolver solver;
    LogCapture log;
    const auto result = solver.solve(SessionCluster{}, *school, SolverConfig{}, initial, 5);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->assignedCount(), 1u);
    EXPECT_EQ(result->slotOf("1"), TimeSlot(0, 480, 60));
    EXPECT_TRUE(log.contains("[BT] same-resource FC: 0 sessions, avg 0.0 peers/session"));
    EXPECT_TRUE(log.contains("[BT] Greedy phase succeeded on attempt 1"));
}

TEST(BacktrackingSolverRun, CancelledFromTheStartRunsNoAttemptButLogsThePhase) {
    auto school = pigeonhole(3, 4);
    BacktrackingSolver solver;
    LogCapture log;
    int asked = 0;
    const auto result = solver.solve(clusterOf(*school, ids(3)), *school, SolverConfig{}, Schedule{}, 10, {}, [&asked] {
        ++asked;
        return true;
    });
    EXPECT_FALSE(result);
    EXPECT_EQ(solver.lastRunStats().greedyAttempts, 0);
    EXPECT_EQ(solver.lastRunStats().nodes, 0);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(log.contains("[BT] All 10 greedy attempts failed — falling back to backtracking"));
    EXPECT_TRUE(log.contains("[BT] Backtracking start: 3 sessions, timeout=60s"));
    EXPECT_TRUE(log.containsSubstring("[BT] Backtracking failed in "));
    EXPECT_TRUE(log.containsSubstring("ms (0 restart(s))"));
}

TEST(BacktrackingSolverSearch, NodeBudgetEndsTheRestartAndRestoresItsState) {
    // Nine sessions of one teacher in eight slots: forward checking needs about 69000 nodes to
    // prove it, more than the first budget.
    auto school = pigeonhole(9, 8);
    ProbeBacktracking solver;
    Schedule working;
    auto domains = solver._prepare(clusterOf(*school, ids(9)), *school, SolverConfig{}, working, 1, {}, {}, {});
    ASSERT_TRUE(domains);
    const auto before = *domains;
    ProbeBacktracking::IndexSet unassigned;
    unassigned.reset(9);
    solver._nodeBudget = BacktrackingSolver::initialNodeBudget;
    solver._start = systemClock().monotonicNow();
    EXPECT_FALSE(solver._backtrackFC(working, unassigned, *domains));
    EXPECT_TRUE(solver._budgetExhausted);
    EXPECT_EQ(solver._nodes, 50001);
    EXPECT_TRUE(working.isEmpty());
    EXPECT_EQ(unassigned.size(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_TRUE(unassigned.contains(i));
        auto now = (*domains)[static_cast<std::size_t>(i)];
        std::sort(now.begin(), now.end());
        EXPECT_EQ(now, before[static_cast<std::size_t>(i)]) << i;
    }
    EXPECT_EQ(solver.bestPartialPlaced(), 7);
}

TEST(BacktrackingSolverRun, OneSeedOneRunAndTheNodeBudgetEndsItAtTheSameNode) {
    // The pigeonhole needs far more nodes than the budget: the run stops at the budget, however
    // fast the machine, and a second run with the seed does exactly the same. The budget is below
    // the nodes a restart stuck under the greedy attempt's partial may spend.
    auto school = pigeonhole(9, 8);
    struct Seen {
        std::int64_t nodes;
        std::vector<std::pair<std::string, std::string>> partial;
    };
    const auto run = [&](std::uint64_t seed) {
        BacktrackingSolver solver;
        solver.seedRun(seed);
        solver.setRunNodeBudget(900);
        EXPECT_FALSE(solver.solve(clusterOf(*school, ids(9)), *school, SolverConfig{}, Schedule{}, 12));
        Seen seen{solver.lastRunStats().nodes, {}};
        if (solver.bestPartial()) {
            for (const auto& entry : solver.bestPartial()->assignments()) {
                seen.partial.emplace_back(entry.id, entry.slot.toString());
            }
        }
        return seen;
    };
    const auto first = run(3);
    const auto second = run(3);
    EXPECT_EQ(first.nodes, 900);
    EXPECT_EQ(second.nodes, 900);
    EXPECT_EQ(first.partial, second.partial);
    EXPECT_EQ(first.partial.size(), 8u);
}

TEST(BacktrackingSolverSwap, StartsAtFourFifthsOfTheClusterOnce) {
    EXPECT_TRUE(ProbeBacktracking::_swapDue(8, 10));
    EXPECT_FALSE(ProbeBacktracking::_swapDue(7, 10));
    EXPECT_FALSE(ProbeBacktracking::_swapDue(0, 0));

    // Ten sessions in eight slots: the first restart runs out of budget at depth 7, the top-up
    // brings it to 8 of 10 and the swap phase runs once; no restart follows it.
    auto school = pigeonhole(10, 8);
    BacktrackingSolver solver;
    solver.seedSwapRandom(7);
    LogCapture log;
    const auto result = solver.solve(clusterOf(*school, ids(10)), *school, SolverConfig{}, Schedule{}, 1);
    EXPECT_FALSE(result);
    EXPECT_TRUE(log.contains("[BT] Retry 1 topped up: 8/10"));
    const auto swapLines = withPrefix(log, "[SWAP]");
    ASSERT_EQ(swapLines.size(), 4u);
    EXPECT_EQ(swapLines[0], "[SWAP] start: 8/10 placed");
    EXPECT_EQ(swapLines[1].rfind("[SWAP] depth 3: 8/10 placed (", 0), 0u);
    EXPECT_EQ(swapLines[3], "[SWAP] depth 9: 8/10 placed (150001 nodes)");
    EXPECT_FALSE(log.containsSubstring("[BT] Restart 1"));
    EXPECT_TRUE(log.containsSubstring("ms (0 restart(s))"));
    EXPECT_EQ(solver.bestPartialPlaced(), 8);
    EXPECT_TRUE(solver.lastRunStats().swapRan);
}

TEST(BacktrackingSolverSwap, WithoutTheImprovementPhasesTheRepairWalkEndsWithAShortConflictWalkOnly) {
    // A quick placement: after the repair walk only the short min-conflicts walk runs, which never
    // gives up a placed session; no swap depth, ejection move or chain trade follows.
    auto school = pigeonhole(10, 8);
    BacktrackingSolver solver;
    solver.seedRun(3);
    solver.setImprovementPhases(false);
    LogCapture log;
    EXPECT_FALSE(solver.solve(clusterOf(*school, ids(10)), *school, SolverConfig{}, Schedule{}, 1));
    const auto repair = withPrefix(log, "[REPAIR]");
    const auto conflicts = withPrefix(log, "[CONFLICTS]");
    ASSERT_EQ(repair.size(), 1u);
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(conflicts[0].rfind("[CONFLICTS] 8 -> 8/10 placed (", 0), 0u) << conflicts[0];
    const auto moves = std::stoll(conflicts[0].substr(conflicts[0].find('(') + 1));
    EXPECT_GT(moves, 0);
    EXPECT_LE(moves, 10000);
    EXPECT_TRUE(withPrefix(log, "[SWAP] depth").empty());
    EXPECT_TRUE(withPrefix(log, "[EJECT]").empty());
    EXPECT_TRUE(withPrefix(log, "[KEMPE]").empty());
    EXPECT_EQ(solver.bestPartialPlaced(), 8);
}

TEST(BacktrackingSolverSwap, ANodeBudgetEndsEachDepthAtTheSameNode) {
    // The pigeonhole can never be completed: every depth runs to its budget (each of the two
    // missing sessions asks once more after it is spent), on any machine, and the same seed gives
    // the same partial placement.
    auto school = pigeonhole(10, 8);
    struct Seen {
        std::vector<std::string> swapLines;
        std::int64_t swapNodes;
        std::vector<std::pair<std::string, std::string>> partial;
        bool operator==(const Seen&) const = default;
    };
    const auto run = [&] {
        BacktrackingSolver solver;
        solver.seedRun(5);
        solver.setSwapNodeBudget(500);
        LogCapture log;
        EXPECT_FALSE(solver.solve(clusterOf(*school, ids(10)), *school, SolverConfig{}, Schedule{}, 1));
        Seen seen{withPrefix(log, "[SWAP]"), solver.lastRunStats().swapNodes, {}};
        if (solver.bestPartial()) {
            for (const auto& entry : solver.bestPartial()->assignments())
                seen.partial.emplace_back(entry.id, entry.slot.toString());
        }
        return seen;
    };
    const auto first = run();
    ASSERT_EQ(first.swapLines.size(), 4u);
    std::int64_t sum = 0;
    for (std::size_t depth = 1; depth < 4; ++depth) {
        const auto& line = first.swapLines[depth];
        const auto open = line.rfind('(');
        ASSERT_NE(open, std::string::npos) << line;
        const int nodes = std::stoi(line.substr(open + 1));
        EXPECT_GE(nodes, 501) << line;
        EXPECT_LE(nodes, 502) << line;
        sum += nodes;
    }
    EXPECT_EQ(first.swapNodes, sum);
    EXPECT_EQ(first.partial.size(), 8u);
    EXPECT_TRUE(run() == first);
}

// A clock that moves only when the test moves it.
class SwapPhaseClock : public Clock {
public:
    WallTime wallNow() const override { return WallTime{} + now; }
    Duration monotonicNow() const override { return now; }
    Duration now{};
};

TEST(BacktrackingSolverSwap, TheClustersTimeLimitEndsTheSwapPhaseToo) {
    // Two minutes pass at every turn of the swap phase: the phase (its repair walk first) ends
    // at its first move, as the search would, instead of running to its node budgets.
    auto school = pigeonhole(10, 8);
    SwapPhaseClock clock;
    const YieldHook yield([&clock] {
        if (std::string(WorkPhase::current()) == "swap") clock.now += std::chrono::minutes(2);
    });
    BacktrackingSolver solver;
    solver.setClock(clock);
    LogCapture log;
    EXPECT_FALSE(solver.solve(clusterOf(*school, ids(10)), *school, SolverConfig{}, Schedule{}, 1, {}, {}, yield));
    EXPECT_TRUE(log.contains("[SWAP] stopped by the time limit (60s)"));
    EXPECT_TRUE(log.contains("[REPAIR] 8 -> 8/10 placed (0 nodes, last gain at 0)"));
    EXPECT_FALSE(log.containsSubstring("[SWAP] depth"));
    EXPECT_TRUE(solver.lastRunStats().timedOut);
    EXPECT_EQ(solver.bestPartialPlaced(), 8);
}

TEST(BacktrackingSolverSwap, ACancelEndsASwapDepthAtItsNextTurn) {
    // The pigeonhole's swap chains never end before their budget: a cancel asked at the first
    // turn inside a chain (the phase's third turn, after its start and the first missing
    // session's) ends it there, not at the end of the depth's search.
    auto school = pigeonhole(10, 8);
    bool cancel = false;
    int turns = 0;
    const YieldHook yield([&cancel, &turns] {
        if (++turns == 3) cancel = true;
    });
    ProbeBacktracking solver;
    solver.setSwapNodeBudget(100000);
    Schedule schedule;
    ASSERT_TRUE(solver._prepare(
        clusterOf(*school, ids(10)), *school, SolverConfig{}, schedule, 1, {}, [&cancel] { return cancel; }, yield));
    turns = 0;
    for (int k = 0; k < 8; ++k) schedule.assign(std::to_string(k + 1), solver._slots[static_cast<std::size_t>(k)]);
    solver._swapperPhase(schedule);
    EXPECT_TRUE(cancel);
    EXPECT_TRUE(solver.isStopped());
    EXPECT_LE(solver.lastRunStats().swapNodes, 64);
    EXPECT_EQ(schedule.assignedCount(), 8u);
}

TEST(BacktrackingSolverSwap, TheNodeBudgetEndsOnlyASearchThatStopsPlacing) {
    // Eight sessions of one teacher in eight slots, three placed: each missing session takes one
    // node. A budget of one node per depth placed one session per depth (6 of 8); it bounds the
    // search after the last placement, so the first depth places all five.
    auto school = pigeonhole(8, 8);
    ProbeBacktracking solver;
    solver.setSwapNodeBudget(1);
    Schedule schedule;
    ASSERT_TRUE(solver._prepare(clusterOf(*school, ids(8)), *school, SolverConfig{}, schedule, 1, {}, {}, {}));
    for (int k = 0; k < 3; ++k) schedule.assign(std::to_string(k + 1), solver._slots[static_cast<std::size_t>(k)]);
    LogCapture log;
    solver._swapperPhase(schedule);
    EXPECT_EQ(schedule.assignedCount(), 8u);
    EXPECT_TRUE(log.containsSubstring("[SWAP] depth 3: 8/8 placed"));
}

TEST(BacktrackingSolverSwap, AStartAWishMakesImpossibleIsNoCandidateForTheSwapPhase) {
    // Teacher 1 cannot teach in the second slot: no session of theirs may start there, so the
    // top-up and the swap phase never try it; the other starts stay open.
    auto school = pigeonhole(2, 4);
    school->findProfessorById(1)->setWisher(wisherWith(*school, {{0, 1, 2}}));
    ProbeBacktracking solver;
    Schedule schedule;
    ASSERT_TRUE(solver._prepare(clusterOf(*school, ids(2)), *school, SolverConfig{}, schedule, 1, {}, {}, {}));
    ASSERT_EQ(solver._slots.size(), 4u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(solver._spanFits(i, 0));
        EXPECT_FALSE(solver._spanFits(i, 1));
        EXPECT_TRUE(solver._spanFits(i, 2));
        EXPECT_TRUE(solver._spanFits(i, 3));
    }
}

TEST(BacktrackingSolverSwap, AnEjectionMovePutsASessionInPastThreeBlockersThatFitElsewhere) {
    // Session 1 (teachers 1-3, group 11) can start only in the first slot (teacher 1 cannot teach
    // later), where sessions 2-4 each share one of its teachers or its group: three blockers, more
    // than a swap moves. The move puts session 1 in and the three into the second slot.
    SchoolPlan plan;
    plan.grid(gridJson(1, hourSlots(3))).useRooms(false);
    for (int id = 1; id <= 4; ++id) plan.teacher(id);
    plan.group(11).group(12).group(13);
    plan.lecture(201, 11, {1, 2, 3}).session(1, 201).lecture(202, 12, {2}).session(2, 202);
    plan.lecture(203, 13, {3}).session(3, 203).lecture(204, 11, {4}).session(4, 204);
    const auto school = plan.build();
    school->findProfessorById(1)->setWisher(wisherWith(*school, {{0, 1, 2}, {0, 2, 2}}));
    ProbeBacktracking solver;
    Schedule schedule;
    ASSERT_TRUE(solver._prepare(clusterOf(*school, ids(4)), *school, SolverConfig{}, schedule, 1, {}, {}, {}));
    for (const auto* id : {"2", "3", "4"}) schedule.assign(id, solver._slots[0]);
    LogCapture log;
    solver._swapperPhase(schedule);
    EXPECT_TRUE(log.containsSubstring("[SWAP] depth 9: 3/4 placed"));
    solver._ejectionMoves(schedule);
    EXPECT_TRUE(log.contains("[EJECT] 3 -> 4/4 placed"));
    ASSERT_EQ(schedule.assignedCount(), 4u);
    EXPECT_EQ(*schedule.slotOf("1"), solver._slots[0]);
    for (const auto* id : {"2", "3", "4"}) EXPECT_NE(*schedule.slotOf(id), solver._slots[0]) << id;
}

TEST(BacktrackingSolverSwap, EjectionMovesNeverLoseAPlacedSessionAndRepeatWithTheSeed) {
    // Ten sessions of one teacher in eight slots: every move trades one session for another at
    // best, so the count stays at eight, and the same seed walks the same way.
    auto school = pigeonhole(10, 8);
    const auto run = [&] {
        BacktrackingSolver solver;
        solver.seedRun(11);
        solver.setSwapNodeBudget(300);
        LogCapture log;
        EXPECT_FALSE(solver.solve(clusterOf(*school, ids(10)), *school, SolverConfig{}, Schedule{}, 1));
        EXPECT_EQ(withPrefix(log, "[EJECT]").size(), 1u);
        EXPECT_EQ(solver.bestPartialPlaced(), 8);
        EXPECT_GT(solver.lastRunStats().ejectionNodes, 300);
        std::vector<std::pair<std::string, std::string>> partial;
        if (solver.bestPartial()) {
            for (const auto& entry : solver.bestPartial()->assignments())
                partial.emplace_back(entry.id, entry.slot.toString());
        }
        return std::make_pair(withPrefix(log, "[EJECT]"), partial);
    };
    const auto first = run();
    EXPECT_EQ(first.second.size(), 8u);
    EXPECT_TRUE(run() == first);
}

TEST(BacktrackingSolverSwap, TheRepairWalkFollowsAChainLongerThanTheSwapDepths) {
    // Fourteen sessions of one group in fourteen slots; session i may start only in slots i-2 and
    // i-1 (session 1 only in the first), and stands in slot i-2. Session 1 goes in only when every
    // other moves one slot on: thirteen sessions thrown out in a row, beyond the swap phase's
    // depth of nine; the fourteenth move finds the free slot.
    constexpr int count = 14;
    SchoolPlan plan;
    plan.grid(gridJson(1, hourSlots(count))).useRooms(false).group(11);
    for (int i = 1; i <= count; ++i) plan.teacher(i).lecture(200 + i, 11, {i}).session(i, 200 + i);
    const auto school = plan.build();
    for (int i = 1; i <= count; ++i) {
        std::vector<std::array<int, 3>> forbidden;
        for (int slot = 0; slot < count; ++slot) {
            if (slot != i - 1 && slot != std::max(i - 2, 0)) forbidden.push_back({0, slot, 2});
        }
        school->findProfessorById(i)->setWisher(wisherWith(*school, forbidden));
    }
    const auto prepared = [&](ProbeBacktracking& solver, Schedule& schedule) {
        solver.seedRun(5);
        ASSERT_TRUE(solver._prepare(clusterOf(*school, ids(count)), *school, SolverConfig{}, schedule, 1, {}, {}, {}));
        for (int i = 2; i <= count; ++i) {
            schedule.assign(std::to_string(i), solver._slots[static_cast<std::size_t>(i - 2)]);
        }
    };
    {
        ProbeBacktracking solver;
        Schedule schedule;
        prepared(solver, schedule);
        LogCapture log;
        solver._swapperPhase(schedule);
        EXPECT_TRUE(log.containsSubstring("[SWAP] depth 9: 13/14 placed"));
    }
    ProbeBacktracking solver;
    Schedule schedule;
    prepared(solver, schedule);
    LogCapture log;
    EXPECT_EQ(solver._repairPhase(schedule), 1);
    EXPECT_TRUE(log.contains("[REPAIR] 13 -> 14/14 placed (14 nodes, last gain at 13)"));
    for (int i = 1; i <= count; ++i) {
        EXPECT_EQ(schedule.slotOf(std::to_string(i)), solver._slots[static_cast<std::size_t>(i - 1)]) << i;
    }
}

// Two groups with full weeks of three slots: group 11 has sessions 1 (teacher 1), 2 (teacher 2)
// and 3 (teacher 3), group 12 sessions 4 (teacher 1), 5 (teacher 2) and 6 (teacher 3). Group 12
// stands at 4, 5, 6 in slots 0, 1, 2; sessions 2 and 3 of group 11 in slots 2 and 1, so its hole
// is slot 0, where teacher 1 of the missing session 1 teaches session 4.
std::shared_ptr<School> twoFullWeeks() {
    SchoolPlan plan;
    plan.grid(gridJson(1, hourSlots(3))).useRooms(false).group(11).group(12);
    for (int id = 1; id <= 3; ++id) plan.teacher(id);
    for (int id = 1; id <= 3; ++id) {
        plan.lecture(200 + id, 11, {id}).session(id, 200 + id);
        plan.lecture(210 + id, 12, {id}).session(3 + id, 210 + id);
    }
    return plan.build();
}

// Prepares `solver` for sessions 1..count of `school` and puts the listed sessions at their slots.
void prepareWith(ProbeBacktracking& solver, Schedule& schedule, const School& school, int count,
                 const std::vector<std::pair<const char*, std::size_t>>& placed) {
    ASSERT_TRUE(solver._prepare(clusterOf(school, ids(count)), school, SolverConfig{}, schedule, 1, {}, {}, {}));
    for (const auto& [id, slot] : placed) schedule.assign(id, solver._slots[slot]);
}

// No two of the listed sessions overlap in the schedule (lengths in hours, 1 unless listed; all
// on one day of hour slots from 08:00).
void expectNoOverlap(const Schedule& schedule, const std::vector<std::pair<int, int>>& sharing,
                     const std::map<int, int>& lengths) {
    const auto hourOf = [&](int id) {
        const auto slot = schedule.slotOf(std::to_string(id));
        return slot ? (slot->startMinute() - 480) / 60 : -100;
    };
    const auto lengthOf = [&](int id) { return lengths.count(id) ? lengths.at(id) : 1; };
    for (const auto& [a, b] : sharing) {
        const int ha = hourOf(a);
        const int hb = hourOf(b);
        EXPECT_TRUE(ha + lengthOf(a) <= hb || hb + lengthOf(b) <= ha) << a << " and " << b;
    }
}

TEST(BacktrackingSolverSwap, TheConflictAndChainTradeWalksTradeSessionsThroughFullWeeks) {
    // Group 11's hole is slot 0, where teacher 1 of the missing session 1 teaches session 4 of
    // the full group 12: only a trade of sessions between slots puts session 1 in.
    const auto school = twoFullWeeks();
    struct Walk {
        const char* log;
        int (*phase)(ProbeBacktracking&, Schedule&);
    };
    const auto conflicts = [](ProbeBacktracking& solver, Schedule& schedule) {
        return solver._conflictPhase(schedule);
    };
    const auto kempe = [](ProbeBacktracking& solver, Schedule& schedule) { return solver._kempePhase(schedule); };
    for (const Walk& walk : {Walk{"[CONFLICTS] 5 -> 6/6 placed", conflicts}, Walk{"[KEMPE] 5 -> 6/6 placed", kempe}}) {
        const auto run = [&](std::uint64_t seed) {
            ProbeBacktracking solver;
            solver.seedRun(seed);
            Schedule schedule;
            prepareWith(solver, schedule, *school, 6, {{"4", 0}, {"5", 1}, {"6", 2}, {"2", 2}, {"3", 1}});
            LogCapture log;
            EXPECT_EQ(walk.phase(solver, schedule), 1) << walk.log;
            EXPECT_TRUE(log.containsSubstring(walk.log));
            EXPECT_EQ(schedule.assignedCount(), 6u) << walk.log;
            // Each group and each teacher holds every slot once.
            expectNoOverlap(schedule, {{1, 2}, {1, 3}, {2, 3}, {4, 5}, {4, 6}, {5, 6}, {1, 4}, {2, 5}, {3, 6}}, {});
            std::map<std::string, std::string> placed;
            for (const auto& entry : schedule.assignments()) placed[entry.id] = entry.slot.toString();
            return placed;
        };
        EXPECT_EQ(run(3), run(3)) << walk.log;
    }
}

TEST(BacktrackingSolverSwap, AChainTradeMovesTwoHourWindowsAndNeverLosesAPlacedSession) {
    // One day of four hours. Group 11 holds sessions 2 and 3 in hours 0 and 1 and misses the
    // double session 1 of teacher 1, who teaches group 12's sessions 4 and 5 in hours 2 and 3;
    // group 12 has sessions 6 and 7 in hours 0 and 1. The double goes in only when a chain trades
    // two whole hours: one at a time, every single hour leaves it blocked.
    SchoolPlan plan;
    plan.grid(gridJson(1, hourSlots(4))).useRooms(false).group(11).group(12);
    for (int id = 1; id <= 5; ++id) plan.teacher(id);
    plan.lecture(201, 11, {1}).session(1, 201, -1, -1, 2);
    plan.lecture(202, 11, {2}).session(2, 202);
    plan.lecture(203, 11, {3}).session(3, 203);
    plan.lecture(204, 12, {1}).session(4, 204);
    plan.lecture(205, 12, {1}).session(5, 205);
    plan.lecture(206, 12, {4}).session(6, 206);
    plan.lecture(207, 12, {5}).session(7, 207);
    const auto school = plan.build();
    const std::vector<std::pair<int, int>> sharing{{1, 2}, {1, 3}, {2, 3}, {4, 5}, {4, 6}, {4, 7},
                                                   {5, 6}, {5, 7}, {6, 7}, {1, 4}, {1, 5}};
    ProbeBacktracking solver;
    solver.seedRun(11);
    Schedule schedule;
    prepareWith(solver, schedule, *school, 7, {{"2", 0}, {"3", 1}, {"4", 2}, {"5", 3}, {"6", 0}, {"7", 1}});
    EXPECT_EQ(solver._kempePhase(schedule), 1);
    EXPECT_EQ(schedule.assignedCount(), 7u);
    expectNoOverlap(schedule, sharing, {{1, 2}});

    // Where no trade can make room (a third group holding teacher 1 in hours 0 and 1 too), the
    // phase ends at its budget with every session where a valid trade left it.
    plan.group(13).lecture(208, 13, {1}).session(8, 208).lecture(209, 13, {1}).session(9, 209);
    const auto blocked = plan.build();
    ProbeBacktracking stuck;
    stuck.seedRun(11);
    Schedule full;
    prepareWith(stuck, full, *blocked, 9,
                {{"2", 0}, {"3", 1}, {"4", 2}, {"5", 3}, {"6", 0}, {"7", 1}, {"8", 0}, {"9", 1}});
    LogCapture log;
    EXPECT_EQ(stuck._kempePhase(full), 0);
    EXPECT_TRUE(log.containsSubstring("[KEMPE] 8 -> 8/9 placed (100000 chains"));
    EXPECT_EQ(full.assignedCount(), 8u);
    auto all = sharing;
    for (const int other : {4, 5}) {
        all.emplace_back(8, other);
        all.emplace_back(9, other);
    }
    all.emplace_back(8, 9);
    expectNoOverlap(full, all, {{1, 2}});
}

TEST(BacktrackingSolverSwap, TheConflictWalkNeverLosesAPlacedSessionAndStopsWhereItStalls) {
    // Two sessions more than slots, all of one teacher: no assignment places more than the slots
    // hold and none has fewer than two colliding pairs, so the walk leaves the schedule as it
    // found it. A small one spends its whole budget (40,000 + 1,000 moves a session); a larger
    // one ends 100,000 moves after its last drop in collisions, before its budget of 122,000.
    struct Case {
        int days;
        int hours;
        const char* moves;
    };
    for (const Case& c : {Case{1, 8, "(50000 moves"}, Case{8, 10, "(100000 moves"}}) {
        const int slots = c.days * c.hours;
        const int count = slots + 2;
        SchoolPlan plan;
        plan.grid(gridJson(c.days, hourSlots(c.hours))).teacher(1).useRooms(false);
        for (int i = 1; i <= count; ++i) plan.group(100 + i).lecture(200 + i, 100 + i, {1}).session(i, 200 + i);
        const auto school = plan.build();
        ProbeBacktracking solver;
        solver.seedRun(7);
        Schedule schedule;
        ASSERT_TRUE(solver._prepare(clusterOf(*school, ids(count)), *school, SolverConfig{}, schedule, 1, {}, {}, {}));
        for (int i = 1; i <= slots; ++i)
            schedule.assign(std::to_string(i), solver._slots[static_cast<std::size_t>(i - 1)]);
        LogCapture log;
        EXPECT_EQ(solver._conflictPhase(schedule), 0) << slots;
        EXPECT_TRUE(log.containsSubstring("[CONFLICTS] " + std::to_string(slots) + " -> " + std::to_string(slots) +
                                          "/" + std::to_string(count) + " placed " + c.moves))
            << slots;
        ASSERT_EQ(schedule.assignedCount(), static_cast<std::size_t>(slots));
        for (int i = 1; i <= slots; ++i) {
            EXPECT_EQ(schedule.slotOf(std::to_string(i)), solver._slots[static_cast<std::size_t>(i - 1)]) << i;
        }
    }
}

TEST(BacktrackingSolverSwap, TheRepairWalkBudgetCountsFromTheLastGain) {
    // Two groups, each the fourteen-session chain above: each chain takes fourteen moves, so the
    // walk gains at moves 14 and 28. A budget of 20 moves since the last gain lets the second chain
    // finish, where 20 moves in all would have stopped inside it.
    constexpr int length = 14;
    SchoolPlan plan;
    plan.grid(gridJson(1, hourSlots(length))).useRooms(false).group(11).group(12);
    for (int i = 1; i <= 2 * length; ++i) {
        plan.teacher(i).lecture(200 + i, i <= length ? 11 : 12, {i}).session(i, 200 + i);
    }
    const auto school = plan.build();
    for (int i = 1; i <= 2 * length; ++i) {
        const int at = (i - 1) % length + 1;
        std::vector<std::array<int, 3>> forbidden;
        for (int slot = 0; slot < length; ++slot) {
            if (slot != at - 1 && slot != std::max(at - 2, 0)) forbidden.push_back({0, slot, 2});
        }
        school->findProfessorById(i)->setWisher(wisherWith(*school, forbidden));
    }
    ProbeBacktracking solver;
    Schedule schedule;
    solver.seedRun(5);
    ASSERT_TRUE(solver._prepare(clusterOf(*school, ids(2 * length)), *school, SolverConfig{}, schedule, 1, {}, {}, {}));
    for (int i = 1; i <= 2 * length; ++i) {
        const int at = (i - 1) % length + 1;
        if (at >= 2) schedule.assign(std::to_string(i), solver._slots[static_cast<std::size_t>(at - 2)]);
    }
    solver.setRepairNodeBudget(20);
    LogCapture log;
    EXPECT_EQ(solver._repairPhase(schedule), 2);
    EXPECT_TRUE(log.contains("[REPAIR] 26 -> 28/28 placed (28 nodes, last gain at 27)"));
    EXPECT_EQ(solver.lastRunStats().repairNodes, 28);
}

TEST(BacktrackingSolverSwap, ARepairWalkThatNeverGainsStopsAtItsBudgetSinceTheLastGainAndRepeatsWithTheSeed) {
    // Ten sessions of one teacher in eight slots: the walk never gains, so it stops after the
    // 30,000 moves it may make since a gain, and the same seed leaves the same placement.
    auto school = pigeonhole(10, 8);
    const auto run = [&] {
        ProbeBacktracking solver;
        Schedule schedule;
        solver.seedRun(3);
        EXPECT_TRUE(solver._prepare(clusterOf(*school, ids(10)), *school, SolverConfig{}, schedule, 1, {}, {}, {}));
        for (int i = 1; i <= 8; ++i) schedule.assign(std::to_string(i), solver._slots[static_cast<std::size_t>(i - 1)]);
        solver.setRepairNodeBudget(30000);
        LogCapture log;
        EXPECT_EQ(solver._repairPhase(schedule), 0);
        EXPECT_TRUE(log.contains("[REPAIR] 8 -> 8/10 placed (30000 nodes, last gain at 0)"));
        std::vector<std::pair<std::string, std::string>> placed;
        for (const auto& entry : schedule.assignments()) placed.emplace_back(entry.id, entry.slot.toString());
        std::sort(placed.begin(), placed.end());
        return placed;
    };
    const auto first = run();
    EXPECT_EQ(first.size(), 8u);
    EXPECT_EQ(run(), first);
}

TEST(BacktrackingSolverSwap, FailedDoubleSwapsLeaveTheScheduleAsItWas) {
    // One day of two slots. Session 1 (teacher 1, group 12) is missing; each slot holds one
    // session of teacher 1 and one of group 12, so either slot needs a double swap, and none can
    // work: teacher 1 has three sessions for two slots.
    SchoolPlan plan;
    plan.grid(gridJson(1, hourSlots(2))).teacher(1).teacher(2).useRooms(false).group(11).group(12).group(13);
    plan.lecture(201, 12, {1}).session(1, 201).lecture(202, 11, {1}).session(2, 202);
    plan.lecture(203, 12, {2}).session(3, 203).lecture(204, 13, {1}).session(4, 204);
    plan.lecture(205, 12, {2}).session(5, 205);
    const auto school = plan.build();
    ProbeBacktracking solver;
    Schedule schedule;
    ASSERT_TRUE(solver._prepare(clusterOf(*school, ids(5)), *school, SolverConfig{}, schedule, 1, {}, {}, {}));
    ASSERT_EQ(solver._slots.size(), 2u);
    schedule.assign("2", solver._slots[0]);
    schedule.assign("3", solver._slots[0]);
    schedule.assign("4", solver._slots[1]);
    schedule.assign("5", solver._slots[1]);
    const auto placements = [](const Schedule& of) {
        std::map<std::string, int> at;
        for (const auto& entry : of.assignments()) at[entry.id] = entry.slot.startMinute();
        return at;
    };
    const auto before = placements(schedule);
    LogCapture log;
    solver._swapperPhase(schedule);
    EXPECT_EQ(placements(schedule), before);
    EXPECT_TRUE(log.containsSubstring("[SWAP] depth 9: 4/5 placed"));
}

TEST(BacktrackingSolverGreedy, ANodeBudgetEndsTheAttemptsAtTheSamePlacement) {
    // Nine sessions of one teacher in eight slots: every greedy attempt fails after several
    // placements. With a budget of 20 placements the attempts end at the twentieth, on any
    // machine; without one, all 50 run.
    auto school = pigeonhole(9, 8);
    const auto run = [&](std::int64_t greedyBudget) {
        BacktrackingSolver solver;
        solver.seedRun(4);
        if (greedyBudget > 0) solver.setGreedyNodeBudget(greedyBudget);
        solver.setRunNodeBudget(100);
        solver.setSwapNodeBudget(50);
        LogCapture log;
        EXPECT_FALSE(solver.solve(clusterOf(*school, ids(9)), *school, SolverConfig{}, Schedule{}, 50));
        return std::make_tuple(solver.lastRunStats().greedyNodes, solver.lastRunStats().greedyAttempts,
                               log.containsSubstring("[BT] Greedy node budget spent after "));
    };
    const auto bounded = run(20);
    EXPECT_EQ(std::get<0>(bounded), 20);
    EXPECT_GE(std::get<1>(bounded), 2);
    EXPECT_LT(std::get<1>(bounded), 50);
    EXPECT_TRUE(std::get<2>(bounded));
    EXPECT_EQ(run(20), bounded);
    const auto unbounded = run(0);
    EXPECT_EQ(std::get<1>(unbounded), 50);
    EXPECT_GT(std::get<0>(unbounded), 100);
    EXPECT_FALSE(std::get<2>(unbounded));
}

TEST(BacktrackingSolverGreedy, PropagationWipeOutNamesThePeer) {
    // Two days of one slot; group 11 is busy on day 1, so both sessions of lecture 21 need day 0.
    auto school = SchoolPlan()
                      .grid(gridJson(2, hourSlots(1)))
                      .teacher(1)
                      .teacher(2)
                      .group(11)
                      .useRooms(false)
                      .lecture(21, 11, {1})
                      .lecture(22, 11, {2})
                      .session(1, 21)
                      .session(2, 21)
                      .session(3, 22, 1, 0, 1, 1)
                      .build();
    Schedule initial;
    initial.assign("3", TimeSlot(1, 480, 60));
    BacktrackingSolver solver;
    LogCapture log;
    const auto result = solver.solve(clusterOf(*school, {1, 2}), *school, SolverConfig{}, initial, 1);
    EXPECT_FALSE(result);
    EXPECT_TRUE(
        log.contains("[BT] Greedy attempt 1 failed after placing 1/2 sessions: propagation emptied some "
                     "peer domain after placing session #0 (V1SessionAdapter(1, 60min)) at d0@480"));
    ASSERT_TRUE(solver.deadEndSession());
    EXPECT_EQ(solver.deadEndSession()->id(), "2");
    EXPECT_EQ(solver.bestPartialPlaced(), 1);
    EXPECT_TRUE(log.contains("[BT] Search space exhausted — instance unsolvable"));
}

TEST(BacktrackingSolverGreedy, TheFirstAttemptGoesOnWithoutTheSessionWhoseDomainEmptied) {
    // As above, session 2 loses its only day when session 1 takes it; lecture 23 (group 12,
    // teacher 3) has nothing to do with them. The first attempt leaves session 2 out and still
    // places lecture 23, so the run's partial holds three of the four sessions.
    auto school = SchoolPlan()
                      .grid(gridJson(2, hourSlots(1)))
                      .teacher(1)
                      .teacher(2)
                      .teacher(3)
                      .group(11)
                      .group(12)
                      .useRooms(false)
                      .lecture(21, 11, {1})
                      .lecture(22, 11, {2})
                      .lecture(23, 12, {3})
                      .session(1, 21)
                      .session(2, 21)
                      .session(3, 22, 1, 0, 1, 1)
                      .session(4, 23)
                      .session(5, 23)
                      .build();
    Schedule initial;
    initial.assign("3", TimeSlot(1, 480, 60));
    BacktrackingSolver solver;
    LogCapture log;
    EXPECT_FALSE(solver.solve(clusterOf(*school, {1, 2, 4, 5}), *school, SolverConfig{}, initial, 1));
    EXPECT_TRUE(log.containsSubstring("[BT] Greedy attempt 1 failed after placing 1/4 sessions: propagation emptied"));
    EXPECT_TRUE(log.contains("[BT] Greedy attempt 1 went on without 1 session(s): 3/4 placed"));
    EXPECT_EQ(solver.lastRunStats().greedyLeftOut, 1);
    ASSERT_TRUE(solver.bestPartial());
    EXPECT_EQ(solver.bestPartialPlaced(), 3);
    EXPECT_EQ(solver.bestPartial()->slotOf("1"), TimeSlot(0, 480, 60));
    EXPECT_FALSE(solver.bestPartial()->contains("2"));
    ASSERT_TRUE(solver.bestPartial()->slotOf("4"));
    ASSERT_TRUE(solver.bestPartial()->slotOf("5"));
    EXPECT_NE(solver.bestPartial()->slotOf("4")->dayOfWeek(), solver.bestPartial()->slotOf("5")->dayOfWeek());
    ASSERT_TRUE(solver.deadEndSession());
    EXPECT_EQ(solver.deadEndSession()->id(), "2");
}

TEST(BacktrackingSolverSearch, ARestartStuckBelowTheGreedyPartialEndsEarlyTheSameWayEachRun) {
    // Nine sessions of one teacher in eight slots: the first greedy attempt places eight and
    // leaves one out; the search never gets past seven, so the restart ends once it has gone
    // stallLimit nodes without getting deeper, far below its budget, at the same node every run.
    auto school = pigeonhole(9, 8);
    struct Seen {
        std::int64_t nodes;
        int stalled;
        std::vector<std::pair<std::string, std::string>> partial;
        bool operator==(const Seen&) const = default;
    };
    const auto run = [&] {
        BacktrackingSolver solver;
        solver.seedRun(11);
        LogCapture log;
        EXPECT_FALSE(solver.solve(clusterOf(*school, ids(9)), *school, SolverConfig{}, Schedule{}, 1));
        EXPECT_TRUE(log.containsSubstring("[BT] Restart 0 got no deeper than 7/9 in "));
        Seen seen{solver.lastRunStats().nodes, solver.lastRunStats().stalledRestarts, {}};
        if (solver.bestPartial()) {
            for (const auto& entry : solver.bestPartial()->assignments()) {
                seen.partial.emplace_back(entry.id, entry.slot.toString());
            }
        }
        return seen;
    };
    const auto first = run();
    EXPECT_EQ(first.stalled, 1);
    EXPECT_GT(first.nodes, BacktrackingSolver::stallLimit);
    EXPECT_LT(first.nodes, BacktrackingSolver::initialNodeBudget);
    EXPECT_EQ(first.partial.size(), 8u);
    EXPECT_TRUE(run() == first);
}

TEST(BacktrackingSolverRun, CompleteFinalTopUpIsYieldedWithRooms) {
    // Lecture 21's course lecture has the diversification main role but its group is an ordinary
    // one: forward checking still keeps its two sessions on different days, which one day cannot
    // give, while the placement test lets a main lecture share a day. Only the final top-up places
    // both, and that complete result is handed back.
    SchoolPlan plan;
    plan.grid(gridJson(1, hourSlots(2))).room(1).group(11).lecture(21, 11);
    plan.courseLecture(1021)["diverRole"] = "main";
    plan.courseLecture(1021)["diverTopicId"] = 1;
    plan.session(1, 21).session(2, 21);
    auto school = plan.build();
    BacktrackingSolver solver;
    LogCapture log;
    const auto result = solver.solve(clusterOf(*school, {1, 2}), *school, SolverConfig{}, Schedule{}, 1);
    ASSERT_TRUE(result);
    EXPECT_TRUE(log.contains("[BT] Search space exhausted — instance unsolvable"));
    EXPECT_TRUE(log.contains("[BT] Deliverable partial: 2/2 (topped up)"));
    ASSERT_TRUE(result->slotOf("1"));
    ASSERT_TRUE(result->slotOf("2"));
    EXPECT_NE(result->slotOf("1"), result->slotOf("2"));
    EXPECT_TRUE(result->roomOf("1"));
    EXPECT_TRUE(result->roomOf("2"));
}

TEST(BacktrackingSolverRun, EveryTeacherOfASessionIsCharged) {
    // Sessions 1 (teachers 1, 2) and 2 (teachers 3, 2) share only their second teacher, who is
    // already busy at 08:00 with session 3 (placed before the run). With `slots` one-hour slots
    // on one day, no phase may put either at 08:00 or both at one time.
    struct Case {
        int slots;
        bool complete;
    };
    for (const auto& [slots, complete] : {Case{2, false}, Case{3, true}}) {
        SCOPED_TRACE(slots);
        auto school = SchoolPlan()
                          .grid(gridJson(1, hourSlots(slots)))
                          .teacher(1)
                          .teacher(2)
                          .teacher(3)
                          .useRooms(false)
                          .group(11)
                          .group(12)
                          .group(13)
                          .lecture(21, 11, {1, 2})
                          .lecture(22, 12, {3, 2})
                          .lecture(23, 13, {2})
                          .session(1, 21)
                          .session(2, 22)
                          .session(3, 23, 0, 0, 1, 1)
                          .build();
        Schedule initial;
        initial.assign("3", TimeSlot(0, 480, 60));
        BacktrackingSolver solver;
        LogCapture log;
        const auto result = solver.solve(clusterOf(*school, {1, 2}), *school, SolverConfig{}, initial, 3);
        // Forward checking knows the two compete for teacher 2.
        EXPECT_TRUE(log.contains("[BT] same-resource FC: 2 sessions, avg 1.0 peers/session"));
        EXPECT_EQ(result.has_value(), complete);
        if (!result) {
            EXPECT_EQ(solver.bestPartialPlaced(), 1);
            continue;
        }
        EXPECT_FALSE(result->indexed());
        const auto first = result->slotOf("1");
        const auto second = result->slotOf("2");
        ASSERT_TRUE(first && second);
        EXPECT_NE(first->startMinute(), 480);
        EXPECT_NE(second->startMinute(), 480);
        EXPECT_NE(first->startMinute(), second->startMinute());
    }
}

TEST(BacktrackingSolverRun, DiversificationMainAndFeederCommonNeverShareTheirTime) {
    // Session 1 (a common lecture of feeder group 11) and session 3 (diversification main of
    // group 19) hold the same students: with one slot, no phase may put them together.
    SchoolPlan plan;
    plan.grid(gridJson(1, hourSlots(1))).room(1).room(2);
    withDiversifiedFeeder(plan);
    auto school = plan.build();
    BacktrackingSolver solver;
    const auto result = solver.solve(clusterOf(*school, {1, 3}), *school, SolverConfig{}, Schedule{}, 1);
    EXPECT_FALSE(result);
    EXPECT_EQ(solver.bestPartialPlaced(), 1);
}

}  // namespace
}  // namespace morvalen
