#include <gtest/gtest.h>

#include "objects/relations/lecture_relation.h"
#include "objects/room.h"
#include "support/cluster_solver_fixture.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using namespace morvalen::testing;
using solver::TimeSlot;

// Teacher 1 teaches lecture 21 of group 11 (sessions 1-4, session 4 two slots long); teacher 2
// teaches lecture 22 of group 12 (sessions 5, 6); lecture 23 of group 11 is taught by teacher 2
// (session 7).
SchoolPlan placementPlan() {
    SchoolPlan plan;
    plan.teacher(1).teacher(2).room(1).room(2).group(11).group(12);
    plan.lecture(21, 11, {1}).lecture(22, 12, {2}).lecture(23, 11, {2});
    plan.session(1, 21).session(2, 21).session(3, 21).session(4, 21, -1, -1, 2);
    plan.session(5, 22).session(6, 22).session(7, 23);
    return plan;
}

TEST(ClusterSolverSpan, StretchesOnlyOverFollowingTeachingSlots) {
    // 08:00, 09:00, 10:00, a break at 11:00, 11:45, then a 5-minute gap before 12:50, 13:50.
    const std::vector<GridSlot> slots = {{480, 60}, {540, 60}, {600, 60}, {660, 45, 1},
                                         {705, 60}, {770, 60}, {830, 60}};
    Board board(placementPlan().grid(gridJson(5, slots)).build());
    const auto twoSlots = board.session(4);
    const auto oneSlot = board.session(1);
    const auto& school = *board.school;
    struct Case {
        int start;
        std::optional<TimeSlot> expected;
    };
    const std::vector<Case> cases = {
        {480, TimeSlot(0, 480, 120)}, {600, std::nullopt},  // runs into the break
        {705, std::nullopt},                                // the second slot starts five minutes late
        {830, std::nullopt},                                // last slot of the day
        {500, TimeSlot(0, 500, 60)},                        // not a grid start: the slot itself
    };
    for (const auto& c : cases) {
        EXPECT_EQ(board.solver.spanOf(*twoSlots, TimeSlot(0, c.start, 60), school), c.expected) << c.start;
    }
    EXPECT_EQ(board.solver.spanOf(*oneSlot, TimeSlot(0, 600, 60), school), TimeSlot(0, 600, 60));

    LogCapture log;
    EXPECT_FALSE(board.fits(4, TimeSlot(0, 600, 60)));
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"[CS] ✗ Span does not fit  slot=d0@600  session=V1SessionAdapter(4, 90min)"});
}

TEST(ClusterSolverConflicts, OneGroupLectureKeepsOffADayUnlessDiversificationMain) {
    for (const bool diverMain : {false, true}) {
        auto plan = placementPlan();
        if (diverMain) {
            plan.courseLecture(1021)["diverRole"] = "main";
            plan.courseLecture(1021)["diverTopicId"] = 1;
        }
        Board board(plan.build());
        ASSERT_EQ(board.school->findGroupLectureById(std::int64_t{21})->courseLecture()->isDiverMain(), diverMain);
        board.place(1, 0, 0);
        EXPECT_EQ(board.fits(2, 0, 7), diverMain) << "08:00 and 15:00, main " << diverMain;
        EXPECT_FALSE(board.fits(2, 0, 0)) << "overlapping, same teacher and group";
        EXPECT_TRUE(board.fits(2, 1, 0));
    }
}

TEST(ClusterSolverConflicts, DiversificationMainAndFeederCommonMayNotOverlap) {
    // Group 19 gathers students of feeder group 11: its main lecture and the feeder's common
    // lecture share no group id, yet the same students sit in both.
    SchoolPlan plan;
    plan.room(1).room(2);
    withDiversifiedFeeder(plan);
    Board board(plan.build());
    board.place(1, 0, 2);
    EXPECT_FALSE(board.fits(3, 0, 2));
    EXPECT_TRUE(board.fits(3, 0, 3));
    EXPECT_TRUE(board.fits(3, 1, 2));
}

TEST(ClusterSolverConflicts, APlacedMeetingHoldsItsTeacherWhenALectureHasItsSessionsId) {
    // Teacher 1's meeting session 22 shares its id with lecture 22 (teacher 2, group 12).
    auto plan = placementPlan();
    plan.meeting(5, {1}, {22});
    Board board(plan.build());
    board.schedule.assign("22", board.at(0, 0));
    EXPECT_FALSE(board.fits(1, 0, 0)) << "teacher 1 is in the meeting";
    EXPECT_TRUE(board.fits(5, 0, 0)) << "teacher 2 and group 12 are free";
    EXPECT_TRUE(board.fits(1, 0, 1));
}

TEST(ClusterSolverConflicts, APlacedTwoHourMeetingHoldsItsTeacherForBothHours) {
    auto plan = placementPlan();
    plan.meeting(5, {1}, {60});
    auto body = plan.body();
    for (auto& session : body["sessions"]) {
        if (session["id"] == 60) session["length"] = 2;
    }
    Board board(School::fromJson(body));
    board.schedule.assign("60", board.at(0, 0));
    EXPECT_FALSE(board.fits(1, 0, 0));
    EXPECT_FALSE(board.fits(1, 0, 1)) << "the meeting's second hour";
    EXPECT_TRUE(board.fits(1, 0, 2));
}

TEST(ClusterSolverConflicts, AMovableMeetingHoldsItsTeachersAndRoomAndKeepsToItsWishes) {
    // Meeting 5 (session 60) of teachers 1 and 2 in room 1; lecture 24 (teacher 3, group 13)
    // lists room 1 as well. The meeting may not be held at 11:00, teacher 2 cannot come at 12:00.
    auto plan = placementPlan();
    plan.teacher(3).group(13).lecture(24, 13, {3}, {1}).session(8, 24).session(9, 24).meeting(5, {1, 2}, {60});
    auto body = plan.body();
    body["meetings"][0]["roomIDs"] = {"1"};
    Board board(School::fromJson(body));
    board.school->findProfessorById(2)->setWisher(wisherWith(*board.school, {{0, 4, 2}}));
    board.school->meetings().front()->setWisher(wisherWith(*board.school, {{0, 3, 2}, {0, 6, 1}}));
    board.place(1, 0, 0);  // teacher 1's lesson
    board.place(5, 0, 1);  // teacher 2's lesson
    board.place(8, 0, 2);  // in room 1
    const std::vector<std::pair<int, bool>> hours = {{0, false}, {1, false}, {2, false}, {3, false},
                                                     {4, false}, {5, true},  {6, true}};
    for (const auto& [slot, fits] : hours) EXPECT_EQ(board.fits(60, 0, slot), fits) << "hour " << slot;
    const auto meeting = board.session(60);
    EXPECT_EQ(board.solver.getWishPenalty(*meeting, board.at(0, 6), *board.school), 1) << "discouraged";
    EXPECT_EQ(board.solver.getWishPenalty(*meeting, board.at(0, 5), *board.school), 0);
    EXPECT_EQ(board.solver.getDesigualPenalty(*meeting, board.at(0, 5), board.schedule), 0);

    // Placed, it holds its teachers and its room against the lessons.
    board.place(60, 1, 5);
    EXPECT_FALSE(board.fits(2, 1, 5)) << "teacher 1";
    EXPECT_FALSE(board.fits(6, 1, 5)) << "teacher 2";
    EXPECT_FALSE(board.fits(9, 1, 5)) << "room 1";
    EXPECT_TRUE(board.fits(2, 1, 6));
    EXPECT_TRUE(board.fits(9, 1, 6));
}

TEST(ClusterSolverConflicts, TeachersGroupsRoomsAndUnknownSessions) {
    Board board(placementPlan().build());
    const auto room = board.school->findRoomById(1);
    board.place(5, 0, 0, room);
    EXPECT_TRUE(board.fits(1, 0, 0)) << "nothing shared and no room given";
    EXPECT_FALSE(board.fits(1, TimeSlot(0, 480, 60), room)) << "same room";
    EXPECT_TRUE(board.fits(1, TimeSlot(0, 480, 60), board.school->findRoomById(2)));
    EXPECT_FALSE(board.fits(6, TimeSlot(0, 510, 60))) << "same lecture of group 12";
    EXPECT_FALSE(board.fits(7, 0, 0)) << "teacher 2 is busy";
    board.place(1, 1, 0);
    EXPECT_FALSE(board.fits(7, 1, 0)) << "group 11 is busy";
    EXPECT_TRUE(board.fits(7, 1, 1));

    // A placed id the school does not know never conflicts.
    board.schedule.assign("999", TimeSlot(2, 480, 60));
    EXPECT_TRUE(board.fits(7, 2, 0));

    // The "Any Room" placeholder is no room: sessions standing "in" it never collide through it
    // (a school whose lectures list only the placeholder was placed one session per slot).
    const auto anyRoom = RoomInstance::any();
    board.place(6, 3, 0, anyRoom);
    EXPECT_TRUE(board.fits(1, board.at(3, 0), anyRoom));
    const auto colliders =
        board.solver.collidersAt(*board.session(1), board.at(3, 0), board.schedule, anyRoom, {"6"}, *board.school);
    ASSERT_TRUE(colliders.has_value());
    EXPECT_TRUE(colliders->empty());
}

TEST(ClusterSolverConflicts, AMultiSlotSessionBlocksItsWholeSpan) {
    Board board(placementPlan().build());
    board.place(4, 0, 0);  // teacher 1, 08:00-10:00
    EXPECT_FALSE(board.fits(7, 0, 1)) << "group 11 busy at 09:00 through the span";
    EXPECT_TRUE(board.fits(7, 0, 2));
}

TEST(ClusterSolverRelations, OrderOfTheRelatedCourseLectures) {
    struct Case {
        std::string kind;
        bool enabled;
        bool sameTimeFits;
        bool earlierFits;
        bool laterFits;
    };
    // Session 1 (course lecture 1021, first role) against a placed session 5 (1022) at Tue 10:00.
    const std::vector<Case> cases = {
        {"AlwaysBefore", true, false, true, false}, {"NeverBefore", true, true, false, true},
        {"AlwaysAfter", true, false, false, true},  {"NeverAfter", true, true, true, false},
        {"NeverSameDay", true, false, true, false},  // the later candidate is on the same day
        {"AlwaysSameDay", true, true, true, true},  {"AlwaysBefore", false, true, true, true},
    };
    for (const auto& c : cases) {
        Board board(placementPlan().build());
        auto relation = LectureRelation::createOfType(c.kind);
        relation->lecture1ID = "1021";
        relation->lecture2ID = "1022";
        relation->enabled = c.enabled;
        board.school->addLectureRelation(relation);
        board.place(5, 1, 2);
        EXPECT_EQ(board.solver._checkRelations(board.schedule, *board.session(1), board.at(1, 2), *board.school),
                  c.sameTimeFits)
            << c.kind;
        EXPECT_EQ(board.solver._checkRelations(board.schedule, *board.session(1), board.at(0, 7), *board.school),
                  c.earlierFits)
            << c.kind;
        EXPECT_EQ(board.solver._checkRelations(board.schedule, *board.session(1), board.at(1, 3), *board.school),
                  c.laterFits)
            << c.kind;
    }
}

TEST(ClusterSolverWishes, OnlyImpossibleForbidsAndTakenMarksNeverCount) {
    for (const auto& [wish, forbidden] :
         std::vector<std::pair<int, bool>>{{0, false}, {1, false}, {2, true}, {4, false}}) {
        Board board(placementPlan().build());
        board.school->findProfessorById(1)->setWisher(wisherWith(*board.school, {{0, 1, wish}}));
        // A slot over grid slots 0 and 1 meets the wish of slot 1.
        EXPECT_EQ(board.solver._isForbiddenByWisher(*board.session(1), TimeSlot(0, 500, 60), *board.school), forbidden)
            << wish;
        EXPECT_FALSE(board.solver._isForbiddenByWisher(*board.session(1), board.at(0, 0), *board.school));
    }
    Board board(placementPlan().build());
    const auto groupWisher = board.school->findStudentGroupById(11)->getWisher();
    ASSERT_NE(groupWisher, nullptr);
    groupWisher->setWish(2, 3, 2);
    EXPECT_FALSE(board.fits(1, 2, 3));
    EXPECT_TRUE(board.fits(5, 2, 3)) << "group 12 has no such wish";
}

TEST(ClusterSolverTrace, OnlyTheFirstThirtyChecksWriteALine) {
    Board board(placementPlan().build());
    board.place(1, 0, 0);
    LogCapture log;
    EXPECT_FALSE(board.fits(2, 0, 3));
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"[CS] ✗ Conflict  slot=d0@660  session=V1SessionAdapter(2, 60min)"});
    log.clear();
    for (int i = 0; i < 29; ++i) EXPECT_TRUE(board.fits(2, 1, 0));
    EXPECT_EQ(board.solver.checkCount(), 30);
    EXPECT_FALSE(board.fits(2, 0, 1));
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace morvalen
