#include "validation/checks/placement_checks.h"

#include <functional>

#include <gtest/gtest.h>

#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/sessions/meeting_session.h"
#include "objects/sessions/multi_session.h"
#include "objects/wisher.h"
#include "validation/checks/check_test_support.h"

namespace morvalen {
namespace {

using check_testing::CheckTest;
using check_testing::descriptionsOf;
using check_testing::titlesOf;

struct Collisions : CheckTest {
    CollisionsCheck check;

    std::vector<TimetableProblem> walk() {
        check.beginRun();
        auto& runContext = freshContext();
        std::vector<TimetableProblem> all;
        for (const auto& session : s.school->sessions())
            for (auto& problem : check.check(session, runContext)) all.push_back(std::move(problem));
        return all;
    }

    std::shared_ptr<MultiSession> multi(std::int64_t pattern, const std::string& room) {
        auto session = std::make_shared<MultiSession>();
        s.school->addSession(session);
        session->weekPattern = pattern;
        session->day = 0;
        session->hour = 1;
        session->status = SessionStatus::fixed;
        session->roomID = room;
        return session;
    }
};

TEST_F(Collisions, OverlappingSessionsOfOneTeacherEachGetAProblem) {
    // Art A is taught by Cleo alone and books no room.
    auto first = placed(s.artA, 0, 2, 2);
    auto second = placed(s.artA, 0, 3, 2);
    const auto problems = walk();
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(titlesOf(problems), (std::vector<std::string>{"Scheduling Conflict", "Scheduling Conflict"}));
    EXPECT_EQ(descriptionsOf(problems),
              (std::vector<std::string>{
                  "Session collides with another session (shared resource) on Monday, period 3, 10:00–11:00",
                  "Session collides with another session (shared resource) on Monday, period 4, 11:00–12:00"}));
    EXPECT_EQ(problems[0].severity(), ProblemSeverity::error);
    EXPECT_EQ(problems[0].source(), s.artA);

    second->status = SessionStatus::free;
    EXPECT_TRUE(walk().empty());
}

TEST_F(Collisions, TouchingSessionsAndSessionsWithoutSharedResourcesDoNotCollide) {
    placed(s.artA, 0, 1)->roomID = "-10";       // 09:00-10:00, the any-room placeholder
    placed(s.artA, 0, 2);                       // 10:00-11:00
    placed(s.mathsB, 0, 1, 2)->roomID = "-10";  // another group, no teacher
    EXPECT_TRUE(walk().empty());
}

TEST_F(Collisions, OneGroupOrOneTeacherThroughAMultiSessionCollidesOncePerPair) {
    // Two lessons of group B at one time: one pair, one problem from each side.
    placed(s.mathsB, 1, 0);
    placed(s.mathsB, 1, 0);
    EXPECT_EQ(walk().size(), 2u);
    for (const auto& session : s.school->sessions()) s.school->removeSession(std::to_string(session->id));

    // Cleo teaches Art A inside a placed multi-session (its child unplaced) and Maths B at that time.
    s.mathsB->addProfessorID(std::to_string(s.cleo->id));
    auto joint = s.addMulti();
    auto child = s.addSession(s.artA);
    joint->addSession(child);
    joint->day = 2;
    joint->hour = 0;
    joint->status = SessionStatus::fixed;
    placed(s.mathsB, 2, 0);
    const auto problems = walk();
    EXPECT_EQ(titlesOf(problems), (std::vector<std::string>{"Scheduling Conflict", "Scheduling Conflict"}));

    // A multi-session never collides with its own children, placed alongside it or not.
    child->day = 2;
    child->hour = 0;
    child->status = SessionStatus::fixed;
    EXPECT_EQ(walk().size(), 4u) << "the child meets Maths B too, but not its own multi-session";
}

TEST_F(Collisions, WeekPatternsEvenAndOddNeverMeet) {
    const struct {
        std::int64_t a, b;
        std::size_t problems;
    } cases[] = {{0, 1, 0}, {0, 2, 2}, {1, 2, 2}, {1, 1, 2}};
    for (const auto& c : cases) {
        for (const auto& session : s.school->sessions()) s.school->removeSession(std::to_string(session->id));
        multi(c.a, "1");
        multi(c.b, "1");
        EXPECT_EQ(walk().size(), c.problems) << c.a << " and " << c.b;
    }
}

TEST_F(Collisions, RoomIdTextsMeetOnlyWhenEqual) {
    // Room ids are the texts they are: equal texts share a room, "007" is not room "7".
    const struct {
        const char* a;
        const char* b;
        std::size_t problems;
    } cases[] = {{"R1", "R1", 2}, {"R1", "R2", 0}, {"7", "7", 2}, {"007", "7", 0}, {"R1", "7", 0}};
    for (const auto& c : cases) {
        for (const auto& session : s.school->sessions()) s.school->removeSession(std::to_string(session->id));
        multi(2, c.a);
        multi(2, c.b);
        EXPECT_EQ(walk().size(), c.problems) << c.a << " and " << c.b;
    }
}

TEST_F(Collisions, RoomsOfTheGroupLectureAreBookedByItsSessions) {
    // Maths A lists Lab and Hall; Maths B's session (another group, no teacher) sits in the Lab by
    // its own room.
    placed(s.mathsA, 1, 0)->roomID = "3";
    placed(s.mathsB, 1, 0)->roomID = "1";
    EXPECT_EQ(walk().size(), 2u);
    s.school->isUseRooms = false;
    EXPECT_TRUE(walk().empty()) << "without rooms only teachers and groups collide";
}

TEST_F(Collisions, EverySessionHoldsItsOwnLecturesTeachersWhereverItStandsInTheList) {
    // Lectures alternate in the school's list: Cleo's Art, then Maths of B (another group, no
    // teacher) at the same hour, twice.
    placed(s.artA, 0, 1);
    placed(s.mathsB, 0, 1);
    placed(s.mathsB, 0, 2);
    placed(s.artA, 0, 2);
    EXPECT_TRUE(walk().empty()) << "Maths of B holds no teacher of the Art lesson before it";
    // Cleo takes Maths of B too: both of its sessions meet hers, each from both sides.
    ASSERT_TRUE(s.mathsB->addProfessorID(std::to_string(s.cleo->id)));
    EXPECT_EQ(walk().size(), 4u);
}

TEST_F(Collisions, MinutesDecideOnTheGridAndSlotsOffIt) {
    // Two sessions of Art A (Cleo's), in this order in the list. Slot 40 lies beyond the week's
    // grid: such a session has no minutes and meets only others without, by slots.
    const struct {
        std::int64_t hourA, lengthA, hourB, lengthB;
        std::size_t problems;
    } cases[] = {
        {1, 3, 2, 1, 2},    // the longer one, starting first, spans the other
        {2, 1, 1, 3, 2},    // the same, listed the other way round
        {1, 1, 2, 1, 0},    // touching
        {2, 1, 0, 1, 0},    // apart, the later one listed first
        {40, 1, 40, 1, 2},  // off the grid, one slot
        {40, 2, 41, 1, 2},  // off the grid, slots overlapping
        {40, 1, 41, 1, 0},  // off the grid, side by side
        {40, 1, 0, 1, 0},   // one off the grid, one on it
    };
    for (const auto& c : cases) {
        for (const auto& session : s.school->sessions()) s.school->removeSession(std::to_string(session->id));
        placed(s.artA, 0, c.hourA, c.lengthA);
        placed(s.artA, 0, c.hourB, c.lengthB);
        EXPECT_EQ(walk().size(), c.problems) << c.hourA << "+" << c.lengthA << " and " << c.hourB << "+" << c.lengthB;
    }
}

TEST_F(Collisions, ASessionTheSchoolDoesNotListMeetsThoseItDoes) {
    placed(s.artA, 0, 2);
    ASSERT_TRUE(walk().empty());
    // Bound to Art A and placed on the same slot, but in no list of the school.
    auto stray = std::make_shared<SimpleLectureSession>();
    stray->setLecture(s.artA);
    stray->day = 0;
    stray->hour = 2;
    stray->status = SessionStatus::fixed;
    EXPECT_EQ(check.check(stray, *context).size(), 1u);
    stray->hour = 3;
    EXPECT_TRUE(check.check(stray, *context).empty());
}

TEST_F(Collisions, ManySessionsAreIndexedNotComparedPairwise) {
    // 2,000 sessions of one teacher, one per slot and day of a long grid, none overlapping.
    for (int i = 0; i < 2000; ++i) placed(s.artA, i % 5, i / 5);
    EXPECT_TRUE(walk().empty());
}

TEST_F(CheckTest, MeetingWithoutTeacherRoomAndTooLong) {
    auto meeting = s.school->addMeeting(std::make_shared<Meeting>("Staff"));
    auto session = std::make_shared<MeetingSession>();
    s.school->addSession(session);
    session->setParentLecture(meeting);
    session->setBaseLength(9);
    MeetingValidationCheck check;
    const auto problems = run(check, session);
    EXPECT_EQ(titlesOf(problems),
              (std::vector<std::string>{"Meeting without Professor", "Meeting has no room", "Meeting too long"}));
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[2].description(), "Meeting duration (9) exceeds daily limit (8).");
    EXPECT_EQ(problems[0].entityType(), "meeting") << "the record names the meeting";
    EXPECT_TRUE(run(check, placed(s.artA, 0, 0)).empty());
}

TEST_F(CheckTest, PlacedFreeSessionIsAWishedPosition) {
    auto session = placed(s.mathsA, 1, 2, 1, SessionStatus::free);
    UnfixedDroppedSessionCheck check;
    const auto problems = run(check, session);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].title(), "Session in a wished position");
    EXPECT_EQ(problems[0].description(),
              s.mathsA->getDescription() +
                  " (Tuesday, period 3, 10:00–11:00) is a wished position (status: Free). The solver will keep it "
                  "here when "
                  "possible, or move it if needed. Fix it to lock the position.");
    EXPECT_EQ(problems[0].severity(), ProblemSeverity::info);
    EXPECT_EQ(problems[0].source(), s.mathsA);
    EXPECT_EQ(problems[0].entityType(), "group_lecture");
    for (auto status : {SessionStatus::fixed, SessionStatus::locked, SessionStatus::autolocated}) {
        session->status = status;
        EXPECT_TRUE(run(check, session).empty());
    }
}

TEST_F(CheckTest, SessionOnASlotItsTeacherHoldsElsewhereIsForbidden) {
    placed(s.artA, 2, 5);
    auto second = placed(s.artA, 2, 5);
    ForbiddenSlotCheck check;
    const auto problems = run(check, second);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].title(), "Session placed on a forbidden slot");
    EXPECT_EQ(problems[0].severity(), ProblemSeverity::error);
    EXPECT_EQ(problems[0].description(), s.artA->getDescription() +
                                             " (Wednesday, period 6, 13:00–14:00) is on a forbidden (red) slot. Move "
                                             "it to a valid slot "
                                             "or adjust wishes before starting the solver.");
    EXPECT_TRUE(run(check, placed(s.artA, 3, 5)).empty());
}

// A teacher's "possible" wish (1) makes the slot discouraged: a warning of its own kind, while a
// good slot of the same teacher raises nothing and an impossible one is the forbidden error.
TEST_F(CheckTest, ASessionOnItsTeachersDiscouragedSlotIsAWarning) {
    ASSERT_NE(s.cleo->getWisher(), nullptr);
    s.cleo->getWisher()->setWish(1, 3, 1);
    s.cleo->getWisher()->setWish(1, 4, 2);
    ForbiddenSlotCheck check;
    const auto problems = run(check, placed(s.artA, 1, 3, 1, SessionStatus::free));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].title(), "Session placed on a discouraged slot");
    EXPECT_EQ(problems[0].severity(), ProblemSeverity::warning);
    EXPECT_EQ(problems[0].problemType(), ProblemType::sessionOnDiscouragedSlot);
    EXPECT_EQ(problems[0].description(), s.artA->getDescription() +
                                             " (Tuesday, period 4, 11:00\u201312:00) is on a discouraged (yellow) "
                                             "slot. Consider moving it to a preferred slot, or adjust the wishes.");
    EXPECT_EQ(problems[0].entityType(), "Session");
    EXPECT_TRUE(run(check, placed(s.artA, 1, 2, 1, SessionStatus::free)).empty());
    const auto forbidden = run(check, placed(s.artA, 1, 4, 1, SessionStatus::free));
    ASSERT_EQ(forbidden.size(), 1u);
    EXPECT_EQ(forbidden[0].problemType(), ProblemType::sessionOnForbiddenSlot);
}

TEST_F(CheckTest, OnlyASessionInPlaceAtTheSameTimeWithAResourceInCommonTakesTheSlot) {
    auto holder = placed(s.artA, 2, 5);
    auto checked = placed(s.artA, 2, 5, 1, SessionStatus::free);
    ForbiddenSlotCheck check;
    for (auto status : {SessionStatus::fixed, SessionStatus::locked, SessionStatus::autolocated}) {
        holder->status = status;
        EXPECT_EQ(run(check, checked).size(), 1u) << toString(status);
    }
    for (auto status : {SessionStatus::free, SessionStatus::busy, SessionStatus::unscheduled}) {
        holder->status = status;
        EXPECT_TRUE(run(check, checked).empty()) << toString(status);
    }
    // The slot before, or another group's lesson at that very time, takes nothing from it.
    holder->status = SessionStatus::fixed;
    holder->hour = 4;
    placed(s.mathsB, 2, 5);
    EXPECT_TRUE(run(check, checked).empty());
}

// The forbidden-slot and dropped-session checks read a placed session's wishes once for both, cell
// by cell, and read them again once the walk has given way, as the window may have changed them.
TEST_F(CheckTest, PlacedWishesAreWorstOverTheSessionsCellsAndReadAgainAfterGivingWay) {
    struct Case {
        std::string name;
        std::function<std::shared_ptr<Session>(CheckTest&)> arrange;
        // Done after a first reading, while the walk gives way; none for a case read once.
        std::function<void(CheckTest&)> meanwhile;
        std::vector<ProblemType> forbidden;
        std::size_t dropped;
    };
    const std::vector<Case> cases{
        {"the teacher held by another session in the second cell only",
         [](CheckTest& t) {
             t.placed(t.s.artA, 2, 5);
             return t.placed(t.s.artA, 2, 4, 2, SessionStatus::free);
         },
         nullptr,
         {ProblemType::sessionOnForbiddenSlot},
         0},
        {"the second cell discouraged",
         [](CheckTest& t) {
             t.s.cleo->getWisher()->setWish(1, 3, 1);
             return t.placed(t.s.artA, 1, 2, 2, SessionStatus::free);
         },
         nullptr,
         {ProblemType::sessionOnDiscouragedSlot},
         1},
        {"another session in place at that time, with no resource in common",
         [](CheckTest& t) {
             t.placed(t.s.mathsB, 1, 2);
             return t.placed(t.s.artA, 1, 2, 2, SessionStatus::free);
         },
         nullptr,
         {},
         1},
        {"the cell forbidden while the walk gave way",
         [](CheckTest& t) { return t.placed(t.s.artA, 1, 2, 1, SessionStatus::free); },
         [](CheckTest& t) { t.s.cleo->getWisher()->setWish(1, 2, 2); },
         {ProblemType::sessionOnForbiddenSlot},
         0},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        s = sessions_testing::makeSessionSchool();
        const auto session = each.arrange(*this);
        ForbiddenSlotCheck forbidden;
        UnfixedDroppedSessionCheck dropped;
        forbidden.beginRun();
        dropped.beginRun();
        auto& runContext = freshContext();
        // As the walk asks: every check of one session after another.
        const auto read = [&] {
            std::vector<ProblemType> types;
            std::size_t wished = 0;
            for (const auto& other : s.school->sessions()) {
                wished += dropped.check(other, runContext).size();
                for (const auto& problem : forbidden.check(other, runContext)) {
                    if (other == session) types.push_back(problem.problemType());
                }
            }
            return std::pair{types, wished};
        };
        if (each.meanwhile) {
            const auto before = read();
            EXPECT_TRUE(before.first.empty());
            each.meanwhile(*this);
            runContext.countGivingWay();
            runContext.countChange();
        }
        const auto [types, wished] = read();
        EXPECT_EQ(types, each.forbidden);
        EXPECT_EQ(wished, each.dropped);
    }
}

}  // namespace
}  // namespace morvalen
