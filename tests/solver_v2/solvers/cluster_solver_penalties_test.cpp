/*
 * Checks the softer side of placement: the points a candidate slot costs for wishes, spread and
 * profile preferences, the sessions that would have to move to free a slot, and the rooms open to
 * a session. The tests share one plan, place a few sessions and query the solver about a session
 * without placing it there. A penalty of 0 means no objection, and higher numbers make a slot less
 * attractive. The collider query has two kinds of answer, a list of movable sessions or no list at
 * all when something immovable is in the way.
 */
#include <gtest/gtest.h>

#include "objects/profiles/lecture_profile.h"
#include "objects/profiles/professor_profile.h"
#include "support/cluster_solver_fixture.h"
#include "time/mv_time.h"

namespace morvalen {
namespace {

using namespace morvalen::testing;
using solver::TimeSlot;

// Teacher 1: lecture 21 (group 11: sessions 1-4; session 4 two slots long) and lecture 22
// (group 12: sessions 5-7). Teacher 2: lecture 23 (group 13: session 8). Rooms 1-3; room 3 is
// not usable (negative capacity).
SchoolPlan penaltyPlan() {
    SchoolPlan plan;
    plan.teacher(1).teacher(2).room(1).room(2).room(3, "classroom", -1).group(11).group(12).group(13);
    plan.lecture(21, 11, {1}).lecture(22, 12, {1}).lecture(23, 13, {2});
    plan.session(1, 21).session(2, 21).session(3, 21).session(4, 21, -1, -1, 2);
    plan.session(5, 22).session(6, 22).session(7, 22).session(8, 23);
    return plan;
}

TEST(ClusterSolverPenalties, WishCostsAPointForPossibleOrImpossible) {
    // Wishes 1 and 2 cost the same single point, so this score cannot tell a discouraged slot from
    // a forbidden one; _isForbiddenByWisher makes that distinction. Wish 4 costs nothing.
    for (const auto& [wish, penalty] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 1}, {4, 0}}) {
        Board board(penaltyPlan().build());
        // The triple is day, slot index and wish. Slot 2 of the hourly grid from 08:00 is 10:00,
        // the hour asked about below.
        board.school->findProfessorById(1)->setWisher(wisherWith(*board.school, {{0, 2, wish}}));
        EXPECT_EQ(board.solver.getWishPenalty(*board.session(1), hour(0, 10), *board.school), penalty) << wish;
    }
}

TEST(ClusterSolverPenalties, SpreadPushesALectureToAnotherTimeOfDay) {
    Board board(penaltyPlan().build());
    board.place(1, hour(0, 9));
    const auto session = board.session(2);
    // The point is charged when another session of the same group lecture starts at this time on a
    // different day.
    EXPECT_EQ(board.solver.getDesigualPenalty(*session, hour(2, 9), board.schedule), 1);
    EXPECT_EQ(board.solver.getDesigualPenalty(*session, hour(2, 10), board.schedule), 0);
    // The same day does not count towards the spread.
    EXPECT_EQ(board.solver.getDesigualPenalty(*session, hour(0, 9), board.schedule), 0);
    // Session 5 belongs to lecture 22, so the 09:00 lesson of lecture 21 does not count, although
    // the teacher is the same.
    EXPECT_EQ(board.solver.getDesigualPenalty(*board.session(5), hour(2, 9), board.schedule), 0);
}

TEST(ClusterSolverPenalties, CompactBalancedAndPreferredHalfDay) {
    Board board(penaltyPlan().build());
    auto profile = board.school->addProfessorProfile(std::make_shared<ProfessorProfile>("Compact"));
    board.school->findProfessorById(1)->setProfile(profile);
    profile->compactSessions = true;
    board.place(1, hour(0, 9));
    board.place(5, hour(0, 10));
    const auto candidate = board.session(6);
    // The teacher's day runs from 09:00 to 11:00. A lesson at 11:00 joins it, while 12:00 or 07:00
    // (minute 420) leaves an empty hour and costs 2. Day 1 has no lessons yet, so no hole can
    // arise there.
    EXPECT_EQ(board.solver.getProfilePenalty(*candidate, hour(0, 11), board.schedule, *board.school), 0);
    EXPECT_EQ(board.solver.getProfilePenalty(*candidate, hour(0, 12), board.schedule, *board.school), 2);
    EXPECT_EQ(board.solver.getProfilePenalty(*candidate, TimeSlot(0, 420, 60), board.schedule, *board.school), 2);
    EXPECT_EQ(board.solver.getProfilePenalty(*candidate, hour(1, 12), board.schedule, *board.school), 0);

    // Each preference is switched off before the next is tried, so the expected number comes from
    // one preference alone.
    profile->compactSessions = false;
    profile->balancedDays = true;
    // This is the teacher's third lesson on day 0, with none on other days, so adding a fourth
    // there costs 3.
    board.place(2, hour(0, 14));
    EXPECT_EQ(board.solver.getProfilePenalty(*candidate, hour(0, 8), board.schedule, *board.school), 3);

    profile->balancedDays = false;
    auto lectureProfile = std::make_shared<LectureProfile>("Mornings");
    board.school->addLectureProfile(lectureProfile);
    board.school->findGroupLectureById(std::int64_t{22})->setLectureProfile(lectureProfile);
    lectureProfile->setMorningEnd(MVTime::fromHoursMinutes(13, 0));
    lectureProfile->setAfternoonStart(MVTime::fromHoursMinutes(14, 0));
    struct Case {
        std::string preference;
        int start;
        int penalty;
    };
    // The start time alone decides, and the boundary is the morning end at 780 (13:00), not the
    // afternoon start at 14:00. A lesson from 779 still counts as morning although it runs on past
    // 13:00. Letter case is ignored, and an unknown preference costs nothing.
    for (const auto& c : std::vector<Case>{{"MORNING", 780, 3},
                                           {"morning", 779, 0},
                                           {"afternoon", 779, 3},
                                           {"afternoon", 780, 0},
                                           {"evening", 779, 0}}) {
        lectureProfile->preferredTimeOfDay = c.preference;
        EXPECT_EQ(board.solver.getProfilePenalty(*candidate, TimeSlot(3, c.start, 60), board.schedule, *board.school),
                  c.penalty)
            << c.preference << " " << c.start;
    }
}

TEST(ClusterSolverColliders, MovableBlockersOnlyAndUnknownSessionsBlock) {
    Board board(penaltyPlan().build());
    board.place(5, hour(0, 8));   // teacher 1
    board.place(8, hour(0, 9));   // teacher 2, group 13
    board.place(2, hour(3, 15));  // same group lecture as session 1, another time
    const auto session = board.session(1);
    // The ids that may be moved. A blocker outside this set makes the whole query return no list.
    const std::set<std::string> all = {"2", "5", "8"};
    auto none = board.solver.collidersAt(*session, hour(1, 8), board.schedule, nullptr, all, *board.school);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());

    auto blockers = board.solver.collidersAt(*session, hour(3, 8), board.schedule, nullptr, all, *board.school);
    ASSERT_TRUE(blockers);
    ASSERT_EQ(blockers->size(), 1u);
    EXPECT_EQ(blockers->front()->id(), "2") << "same lecture, whatever the time";

    // Session 5 holds teacher 1 at 08:00 but is not in the movable set, so there is no list to
    // return.
    EXPECT_FALSE(board.solver.collidersAt(*session, hour(0, 8), board.schedule, nullptr, {"8"}, *board.school));
    // The two-slot session 4 reaches 09:00, where session 8 holds room 1.
    board.schedule.assign("8", hour(0, 9), board.school->findRoomById(1));
    auto byRoom = board.solver.collidersAt(*board.session(4), hour(1, 8), board.schedule, nullptr, all, *board.school);
    ASSERT_TRUE(byRoom);
    EXPECT_TRUE(byRoom->empty());
    // Session 8 shares neither teacher nor group with session 4, so only the room can clash.
    // Session 4 from 08:00 to 10:00 in room 1 meets it in the second hour.
    board.schedule.assign("8", hour(1, 9), board.school->findRoomById(1));
    byRoom = board.solver.collidersAt(*board.session(4), hour(1, 8), board.schedule, board.school->findRoomById(1), all,
                                      *board.school);
    ASSERT_TRUE(byRoom);
    EXPECT_EQ(byRoom->size(), 1u);

    // An id unknown to the school cannot be moved, so it blocks its slot here, while the next hour
    // stays open. The conflict check behind fits differs: there an unknown id never conflicts.
    board.schedule.assign("999", hour(2, 8));
    EXPECT_FALSE(board.solver.collidersAt(*session, hour(2, 8), board.schedule, nullptr, all, *board.school));
    EXPECT_TRUE(board.solver.collidersAt(*session, hour(2, 9), board.schedule, nullptr, all, *board.school));
}

// Keeps the order of the rooms, so the comparisons below check the order as well as the ids.
std::vector<std::int64_t> roomIds(const std::vector<std::shared_ptr<RoomInstance>>& rooms) {
    std::vector<std::int64_t> ids;
    for (const auto& room : rooms) ids.push_back(room->id);
    return ids;
}

TEST(ClusterSolverRooms, AllowedRoomsFreeOverTheWholeSpan) {
    // The default lecture type "theory" never equals the default room type "classroom": rooms are
    // chosen by what the lecture allows, not by type.
    Board board(penaltyPlan().build());
    board.place(8, hour(0, 9), board.school->findRoomById(1));
    const auto& school = *board.school;
    EXPECT_EQ(roomIds(board.solver.findAvailableRooms(*board.session(1), hour(0, 8), board.schedule, school)),
              (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(roomIds(board.solver.findAvailableRooms(*board.session(1), hour(0, 9), board.schedule, school)),
              (std::vector<std::int64_t>{2}));
    // Session 4 covers 08:00-10:00: room 1 is taken in its second hour.
    EXPECT_EQ(roomIds(board.solver.findAvailableRooms(*board.session(4), hour(0, 8), board.schedule, school)),
              (std::vector<std::int64_t>{2}));

    auto plan = penaltyPlan();
    // Course lecture 1021 belongs to lecture 21. Being listed does not make a room usable: room 3
    // still drops out for its negative capacity, and room 1 is missing because it is not listed.
    plan.courseLecture(1021)["roomIDs"] = Json::array({"2", "3"});
    Board allowing(plan.build());
    EXPECT_EQ(roomIds(allowing.solver.findAvailableRooms(*allowing.session(1), hour(0, 8), allowing.schedule,
                                                         *allowing.school)),
              (std::vector<std::int64_t>{2}));
}

}  // namespace
}  // namespace morvalen
