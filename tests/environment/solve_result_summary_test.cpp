#include "environment/solve_result_summary.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/solver_school.h"

namespace morvalen {
namespace {

using testing::gridJson;
using testing::GridSlot;
using testing::SchoolPlan;
using Json = nlohmann::ordered_json;

std::shared_ptr<Session> sessionOf(const School& school, int id) {
    return school.findSessionById(std::to_string(id));
}

SolvableSessions mapOf(const School& school, const std::vector<int>& ids) {
    SolvableSessions map;
    for (int id : ids) map.add(std::to_string(id), sessionOf(school, id));
    return map;
}

std::string describe(const School& school, int sessionId) {
    return sessionOf(school, sessionId)->getLecture()->getDescription();
}

// Five days of 08:00, 09:00, a break at 10:00, 11:00, 12:00: no run of three teaching slots.
Json brokenGrid() {
    return gridJson(5, {{480, 60}, {540, 60}, {600, 30, 1}, {630, 60}, {690, 60}});
}

TEST(SolveResultSummaryTest, StatusTextByPlacedAndStuckSessions) {
    const auto school = SchoolPlan()
                            .grid(brokenGrid())
                            .teacher(1)
                            .group(1)
                            .lecture(1, 1, {1})
                            .session(10, 1, -1, -1, 3)
                            .lecture(2, 1, {1})
                            .session(20, 2, -1, -1, 2)
                            .build();
    const std::string stuck = describe(*school, 10);
    struct Case {
        int placed;
        int total;
        std::vector<int> sessions;
        std::string text;
    };
    const Case cases[] = {
        {0, 5, {10}, "Solver could not find a valid placement for any session."},
        {4, 4, {10}, "4 session(s) scheduled."},
        {1, 2, {20, 10}, "1 session(s) placed (best attempt); 1 could not be placed. First blocked session: " + stuck},
        {1,
         2,
         {20},
         "1 session(s) placed (best attempt); 1 left unplaced. Each remaining session still has free slots — their "
         "combination could not be solved. Try Solve again or place some manually."},
    };
    for (const auto& c : cases) {
        const auto summary =
            composeSolveSummary(c.placed, c.total, school, mapOf(*school, c.sessions), {}, {}, std::nullopt);
        EXPECT_EQ(summary.text, c.text);
        EXPECT_EQ(summary.stats, (SolveStats{0, c.placed, c.total}));
        EXPECT_TRUE(summary.moved.empty());
    }
}

TEST(SolveResultSummaryTest, WishesAndTakenSlotsMakeASessionStuck) {
    // Three-slot runs exist only on day 0, where the lecture's teacher is busy in slot 1.
    auto plan = SchoolPlan().grid(gridJson(1, testing::hourSlots(3))).teacher(1).group(1).group(2);
    plan.lecture(1, 1, {1}).session(10, 1, -1, -1, 3).lecture(2, 2, {1}).session(20, 2, 0, 1, 1, 0);
    const auto school = plan.build();
    EXPECT_EQ(firstTrulyStuckSession(school, mapOf(*school, {20, 10})), describe(*school, 10));
    sessionOf(*school, 20)->setLocation(-1, -1);
    EXPECT_EQ(firstTrulyStuckSession(school, mapOf(*school, {10})), std::nullopt);
}

TEST(SolveResultSummaryTest, RelaxedNoteFollowsTheStatus) {
    EXPECT_EQ(infeasibilityNote(2, true, "OPTIMAL"),
              "Proven impossible: this is the most any timetable can place. Solving again will not help; a constraint "
              "has to be relaxed.");
    EXPECT_EQ(infeasibilityNote(2, true, "FEASIBLE"),
              "A complete timetable is impossible here — a constraint has to be relaxed. The search stopped early, so "
              "more sessions may still fit.");
    EXPECT_EQ(infeasibilityNote(0, true, "OPTIMAL"), std::nullopt);
    EXPECT_EQ(infeasibilityNote(2, false, "OPTIMAL"), std::nullopt);

    const auto school = SchoolPlan().teacher(1).group(1).lecture(1, 1, {1}).session(10, 1).build();
    const auto summary = composeSolveSummary(1, 3, school, {}, {}, {}, CpSatSummaryInfo{true, "OPTIMAL"});
    EXPECT_EQ(summary.text,
              "1 session(s) placed (best attempt); 2 left unplaced. Each remaining session still has free "
              "slots — their combination could not be solved. Try Solve again or place some manually. "
              "Proven impossible: this is the most any timetable can place. Solving again will not "
              "help; a constraint has to be relaxed.");
}

TEST(SolveResultSummaryTest, CollisionPairsCountSharedTeachersAndRealRoomsOnce) {
    // Slot 2 starts at 09:30 and overlaps slot 1 (09:00) by minutes, not by index.
    const Json grid = gridJson(2, {{480, 60}, {540, 60}, {570, 60}});
    struct Case {
        const char* name;
        std::vector<int> teachersB;
        std::vector<int> roomsB;
        int hourB;
        int collisions;
    };
    const Case cases[] = {
        {"same room, overlapping minutes", {2}, {1}, 2, 1},
        {"teacher and room shared", {1}, {1}, 1, 1},
        {"only the group shared", {2}, {2}, 1, 0},
        {"any-room placeholder shared", {2}, {-10}, 1, 0},
        {"back to back", {1}, {1}, 0, 0},
    };
    for (const auto& c : cases) {
        auto plan = SchoolPlan().grid(grid).teacher(1).teacher(2).room(1).room(2).group(1);
        plan.lecture(1, 1, {1}, {1}).session(10, 1, 0, 1, 1, 0).lecture(2, 1, c.teachersB, c.roomsB);
        plan.session(20, 2, 0, c.hourB, 1, 0);
        EXPECT_EQ(countBoardCollisionPairs(*plan.build()), c.collisions) << c.name;
    }
}

TEST(SolveResultSummaryTest, MovedListComparesTheSnapshotWithThePresentPositions) {
    const auto school = SchoolPlan()
                            .teacher(1)
                            .group(1)
                            .lecture(1, 1, {1})
                            .session(10, 1, 0, 0)
                            .session(11, 1, 1, 2)
                            .session(12, 1, -1, -1)
                            .build();
    const SoftSnapshot snapshot{{"10", 0, 0}, {"11", 0, 3}, {"12", 2, 2}, {"99", 1, 1}};
    const SessionFinder find = [&](const std::string& id) { return school->findSessionById(id); };
    const auto summary = composeSolveSummary(3, 3, school, {}, snapshot, find, std::nullopt);
    const std::string desc = describe(*school, 10);
    EXPECT_EQ(summary.moved, (std::vector<MovedPlacement>{{desc, 0, 3, 1, 2}, {desc, 2, 2, -1, -1}}));
    EXPECT_EQ(summary.text, "3 session(s) scheduled. 2 of your placed session(s) were moved to fit the timetable.");
}

}  // namespace
}  // namespace morvalen
