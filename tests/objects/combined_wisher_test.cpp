/*
 * Checks how the wishes and bookings of a session's teachers, rooms and groups merge into one
 * number for a cell, and how the sessions that overlap an interval reduce to a teacher's busy
 * code. The CombinedWisher tests first arrange the school around a judged session, with wishes on
 * the resources and other sessions placed in cells, and then build a wisher and query it. After a
 * later change to the school or a lecture they build a new wisher instead of asking the old one
 * again. The Busier test works without a wisher and starts from a new school for each case.
 */
#include "objects/combined_wisher.h"

#include <gtest/gtest.h>

#include <memory>

#include "objects/busier.h"
#include "objects/course_lecture.h"
#include "objects/meeting.h"
#include "objects/profiles/lecture_profile.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/meeting_session.h"
#include "objects/sessions/multi_session.h"
#include "objects/wisher.h"
#include "sessions/session_fixture.h"
#include "time/time_collection.h"

namespace morvalen {
namespace {

using sessions_testing::makeSessionSchool;
using sessions_testing::SessionSchool;

// Position and status are set together because a position alone does not occupy a cell: a session
// that has a location but is free leaves its resources available.
void place(Session& session, std::int64_t day, std::int64_t slot, SessionStatus status = SessionStatus::fixed) {
    session.setLocation(day, slot);
    session.setStatus(status);
}

// A session of Maths of group A: teachers Ada and Ben, rooms lab and hall, group A.
struct Judged {
    SessionSchool s = makeSessionSchool();
    // Must stay below s, since members are initialised in the order they are declared and this one
    // is made from s.
    std::shared_ptr<SimpleLectureSession> session = s.addSession(s.mathsA);

    // Builds a new wisher at each call, so the answer reflects the school as it stands at that
    // moment.
    CombinedWisher wisher() const { return CombinedWisher(session, s.school->getTimeCollection(), s.school); }
};

TEST(CombinedWisher, StrongestWishOfTheResourcesWins) {
    Judged j;
    j.s.ada->getWisher()->setWish(0, 0, 1);
    // Cell (0, 0) holds 1 from Ada and 2 from the lab, and the answer is the maximum 2, not the
    // sum 3.
    j.s.lab->getWisher()->setWish(0, 0, 2);
    j.s.ada->getWisher()->setWish(0, 1, 1);
    const auto combined = j.wisher();
    EXPECT_EQ(combined.getWish(0, 0), 2);
    EXPECT_EQ(combined.getWish(0, 1), 1);
    EXPECT_EQ(combined.getWish(0, 2), 0);
}

TEST(CombinedWisher, ResourceTakenByAnotherPlacedSessionGivesFour) {
    Judged j;
    // Art is group A's too, with another teacher and no room: only the group clashes.
    place(*j.s.addSession(j.s.artA), 1, 2);
    place(*j.s.addSession(j.s.artA), 1, 3, SessionStatus::free);
    // This session holds its own teachers, rooms and group at (2, 3), so without leaving itself
    // out of the search it would read its own cell as taken.
    place(*j.session, 2, 3);  // the judged session's own placement
    const auto combined = j.wisher();
    EXPECT_EQ(combined.getWish(1, 2), CombinedWisher::taken);
    EXPECT_EQ(combined.getWish(1, 3), 0);
    EXPECT_EQ(combined.getWish(2, 3), 0);
    // Cells outside the grid answer 0 whatever holds the resources.
    for (const auto& [day, slot] : {std::pair{-1, 2}, std::pair{5, 2}, std::pair{1, -1}, std::pair{1, 8}}) {
        EXPECT_EQ(combined.getWish(day, slot), 0) << day << "," << slot;
    }
}

TEST(CombinedWisher, RoomsCountForNothingWhenTheSchoolDoesNotUseThem) {
    Judged j;
    j.s.ada->getWisher()->setWish(3, 0, 1);
    j.s.lab->getWisher()->setWish(3, 0, 2);
    auto staff = j.s.school->addMeeting(std::make_shared<Meeting>("Staff"));
    // The lab is the one resource the meeting gets here, so the clash at (3, 1) comes from the
    // room alone and can vanish together with the rooms.
    staff->assignRoom(j.s.lab);
    auto meeting = std::make_shared<MeetingSession>();
    j.s.school->addSession(meeting);
    meeting->setParentLecture(staff);
    staff->addSession(meeting);
    place(*meeting, 3, 1);

    EXPECT_EQ(j.wisher().getWish(3, 0), 2);
    EXPECT_EQ(j.wisher().getWish(3, 1), CombinedWisher::taken);
    // With rooms out of play the lab's 2 no longer covers Ada's 1 at (3, 0), and the meeting in
    // the lab no longer blocks (3, 1).
    j.s.school->isUseRooms = false;
    EXPECT_EQ(j.wisher().getWish(3, 0), 1);
    EXPECT_EQ(j.wisher().getWish(3, 1), 0);
}

TEST(CombinedWisher, LectureProfileClosesDaysThatAlreadyHoldTheLecture) {
    Judged j;
    auto profile = std::make_shared<LectureProfile>("Spread");
    j.s.school->addLectureProfile(profile);
    j.s.mathsA->setLectureProfile(profile);
    // Maths of group B shares no resource with the judged session but is another lecture.
    place(*j.s.addSession(j.s.mathsB), 3, 0);
    place(*j.session, 4, 0, SessionStatus::locked);

    const auto combined = j.wisher();
    // The resource wish leaves the profile out and stays 0, while the full wish adds the closed
    // day and gives 2. Asking for both twice shows that neither query alters the other's answer.
    EXPECT_EQ(combined.getResourceWish(4, 5), 0);
    EXPECT_EQ(combined.getWish(4, 5), 2);  // its own day
    EXPECT_EQ(combined.getResourceWish(4, 5), 0);
    EXPECT_EQ(combined.getWish(4, 5), 2);
    EXPECT_EQ(combined.getWish(3, 5), 0);

    // The main lecture of a diversification keeps its days open.
    j.s.mathsA->courseLecture()->diverRole = DiverRole::main;
    EXPECT_EQ(j.wisher().getWish(4, 5), 0);
}

TEST(Busier, WeekPatternsOfCollidingSessionsCombine) {
    // Day 0 from minute 480 to 540, which is the time of cell (0, 0).
    const MVInterval slot(0, 480, 60);
    struct Case {
        std::vector<std::int64_t> multiPatterns;  // colliding multi-sessions of Ada's lecture
        bool plainSession;                        // a colliding plain lecture session too
        SessionStatus status;
        std::int64_t busy;
    };
    // Pattern 0 fills the even weeks and pattern 1 the odd ones, so both together, or one plain
    // session, give fully busy. Fixed, autolocated and locked sessions count; free and unscheduled
    // ones do not, whatever their pattern.
    const Case cases[] = {
        {{0, 1}, false, SessionStatus::fixed, Busier::busy},
        {{0}, false, SessionStatus::autolocated, Busier::busyEvenWeeks},
        {{1}, false, SessionStatus::locked, Busier::busyOddWeeks},
        {{}, true, SessionStatus::fixed, Busier::busy},
        {{0, 1}, true, SessionStatus::free, Busier::free},
        {{2}, true, SessionStatus::unscheduled, Busier::free},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto s = makeSessionSchool();
        for (const auto pattern : cases[i].multiPatterns) {
            auto multi = std::make_shared<MultiSession>();
            s.school->addSession(multi);
            // The link is made from both sides: the session points to its lecture, and the lecture
            // lists the session's id.
            multi->setParentLecture(s.mathsA);
            multi->weekPattern = pattern;
            s.mathsA->addSessionID(std::to_string(multi->id));
            place(*multi, 0, 0, cases[i].status);
        }
        if (cases[i].plainSession) place(*s.addSession(s.mathsA), 0, 0, cases[i].status);
        // It starts where the interval ends, so an inclusive comparison of the ends would wrongly
        // turn the free cases busy.
        place(*s.addSession(s.mathsA), 0, 1);  // touching, not colliding
        EXPECT_EQ(Busier::getBusy(slot, *s.ada), cases[i].busy) << "case " << i;
        EXPECT_EQ(s.ada->getBusy(slot), cases[i].busy) << "case " << i;
    }
    auto s = makeSessionSchool();
    // Days outside the week answer busy even for a teacher with nothing placed, unlike the
    // combined wisher, which answers 0 there.
    EXPECT_EQ(Busier::getBusy(MVInterval(-1, 480, 60), *s.ada), Busier::busy);
    EXPECT_EQ(Busier::getBusy(MVInterval(5, 480, 60), *s.ada), Busier::busy);
}

}  // namespace
}  // namespace morvalen
