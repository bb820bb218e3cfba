/*
 * Checks what a teacher derives from sessions: the session list, slot and minute totals, usage of
 * an interval, the wish grid and the summary rows. Sessions reach a teacher through listed
 * lectures, listed meetings and lectures that list the teacher, in that order, and a session met
 * twice is kept once. The session list follows edits on each read, whereas the total of minutes is
 * cached and needs a refresh after a session or course is changed directly. Placement and status
 * matter for usage and time in school, but not for the total.
 */
#include "objects/professor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/meeting.h"
#include "objects/school.h"
#include "objects/sessions/meeting_session.h"
#include "objects/sessions/multi_session.h"
#include "objects/stand_by.h"
#include "objects/student_group.h"
#include "objects/wisher.h"
#include "sessions/session_fixture.h"
#include "time/time_collection.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using sessions_testing::idsOf;
using sessions_testing::Json;
using sessions_testing::makeSessionSchool;
using sessions_testing::SessionSchool;
using Ids = std::vector<std::string>;
using Texts = std::vector<std::string>;

// Tests pass another status when they need a session that has a place but, being free, does not
// hold the teacher there, or one that is locked or autolocated.
void place(Session& session, std::int64_t day, std::int64_t slot, SessionStatus status = SessionStatus::fixed) {
    session.setLocation(day, slot);
    session.setStatus(status);
}

// Flattens summary rows into plain strings for comparison. std::get throws if a cell holds
// anything but a string, so a number in a row fails the test instead of being converted.
std::vector<Texts> texts(const std::vector<SummaryRow>& rows) {
    std::vector<Texts> out;
    for (const auto& row : rows) {
        Texts cells;
        for (const auto& cell : row) cells.push_back(std::get<std::string>(cell));
        out.push_back(cells);
    }
    return out;
}

// Registers the session with the school first, then links it both ways: the session names the
// meeting as its parent and the meeting lists the session. A length of 0 is allowed and is used by
// the summary test.
std::shared_ptr<MeetingSession> addMeetingSession(const SessionSchool& s, const std::shared_ptr<Meeting>& meeting,
                                                  std::int64_t length = 1) {
    auto session = std::make_shared<MeetingSession>();
    s.school->addSession(session);
    session->setParentLecture(meeting);
    session->setBaseLength(length);
    meeting->addSession(session);
    return session;
}

TEST(ProfessorSessions, WithoutSchoolEverythingIsEmpty) {
    Professor professor("Ada");
    professor.id = 4;
    LogCapture log;
    EXPECT_TRUE(professor.getSessions().empty());
    EXPECT_TRUE(log.contains("WARNING: Professor 4: Cannot access sessions - school reference is null"));
    EXPECT_EQ(professor.getNumSessionSlots(), 0);
    EXPECT_EQ(professor.getInSchoolMinutes(), 0);
    // The interval is day 0, starting at minute 480 (08:00) and lasting 60 minutes.
    EXPECT_EQ(professor.getBusy(MVInterval(0, 480, 60)), 10);  // no grid to judge in
}

TEST(ProfessorSessions, SessionsComeFromLecturesTeachingListsAndMeetings) {
    auto s = makeSessionSchool();
    const auto maths = s.addSession(s.mathsA);
    const auto art = s.addSession(s.artA);
    s.ada->addLecture(s.mathsA);
    // Art lists Ada without Ada listing it.
    s.artA->addProfessorID(std::to_string(s.ada->id));
    // The call before this one also put Art on Ada's own list. Removing it there alone leaves the
    // one-way link the test needs.
    s.ada->removeLectureDirectly(*s.artA);
    auto staff = s.school->addMeeting(std::make_shared<Meeting>("Staff"));
    const auto meeting = addMeetingSession(s, staff);
    staff->addProfessor(s.ada);

    // Maths comes through Ada's own list, the meeting next, and Art last because only the lecture
    // side knows of her. Maths also lists her, yet its session is not repeated.
    EXPECT_EQ(idsOf(s.ada->getSessions()), (std::vector<std::int64_t>{maths->id, meeting->id, art->id}));
    // Only the lectures and meetings the teacher lists feed the id list and the total.
    EXPECT_EQ(s.ada->sessionIDs(), (Ids{std::to_string(maths->id), std::to_string(meeting->id)}));
    // Maths 60 + meeting 60. Art's session would make it 180, but Ada does not list Art.
    EXPECT_EQ(s.ada->getNumSessions(), 120);
    // Listed lectures, meetings, then every lecture listing the teacher: Maths comes twice.
    EXPECT_EQ(idsOf(s.ada->getAssignments()), (std::vector<std::int64_t>{21, staff->id, 21, 22}));
}

// Past a few dozen sessions the duplicates are found another way: the list must stay the same.
TEST(ProfessorSessions, ATeacherWithManySessionsHasEachOnceInFirstSeenOrder) {
    auto s = makeSessionSchool();
    std::vector<std::int64_t> expected;
    for (int i = 0; i < 70; ++i) expected.push_back(s.addSession(s.mathsA)->id);
    // Listed by the teacher and listing the teacher: every Maths session is met twice.
    s.ada->addLecture(s.mathsA);
    s.artA->addProfessorID(std::to_string(s.ada->id));
    // Art (22) follows Maths (21) in her list, so its session is expected last, as number 71.
    expected.push_back(s.addSession(s.artA)->id);

    EXPECT_EQ(idsOf(s.ada->getSessions()), expected);
}

// Each read follows what changed since the last one: the lecture's sessions, the teacher's
// lectures and meetings, and the id list the teacher keeps of them.
TEST(ProfessorSessions, EachReadSeesTheEditsMadeSinceTheLastOne) {
    auto s = makeSessionSchool();
    s.ada->addLecture(s.mathsA);
    const auto first = s.addSession(s.mathsA);
    EXPECT_EQ(idsOf(s.ada->getSessions()), (std::vector<std::int64_t>{first->id}));

    // Added after a read has already taken place, so a session list remembered from that read
    // would miss it.
    const auto second = s.addSession(s.mathsA);
    EXPECT_EQ(idsOf(s.ada->getSessions()), (std::vector<std::int64_t>{first->id, second->id}));
    EXPECT_EQ(s.ada->sessionIDs(), (Ids{std::to_string(first->id), std::to_string(second->id)}));

    // Removes the second session through the lecture, without telling the teacher, and both the
    // session list and the id list must still drop it.
    s.mathsA->deleteLastSession();
    EXPECT_EQ(idsOf(s.ada->getSessions()), (std::vector<std::int64_t>{first->id}));
    EXPECT_EQ(s.ada->sessionIDs(), (Ids{std::to_string(first->id)}));

    auto staff = s.school->addMeeting(std::make_shared<Meeting>("Staff"));
    const auto meeting = addMeetingSession(s, staff);
    staff->addProfessor(s.ada);
    EXPECT_EQ(idsOf(s.ada->getSessions()), (std::vector<std::int64_t>{first->id, meeting->id}));

    s.ada->deleteMeeting(staff);
    EXPECT_EQ(idsOf(s.ada->getSessions()), (std::vector<std::int64_t>{first->id}));
    EXPECT_EQ(s.ada->sessionIDs(), (Ids{std::to_string(first->id)}));
}

TEST(ProfessorSessions, TotalMinutesCountWhatTheTeacherIsHeldFor) {
    auto s = makeSessionSchool();
    // Meetings alone give no total.
    auto staff = s.school->addMeeting(std::make_shared<Meeting>("Staff"));
    addMeetingSession(s, staff);
    staff->addProfessor(s.ada);
    // The same meeting does count once a lecture is listed: it is one of the two 60s in the sum
    // below.
    EXPECT_EQ(s.ada->getNumSessions(), 0);

    s.ada->addLecture(s.mathsA);
    const auto unplaced = s.addSession(s.mathsA, 2);  // 2 × 60
    const auto placed = s.addSession(s.mathsA);
    place(*placed, 0, 0, SessionStatus::free);  // counts whatever its status: 60
    s.ada->setTutor(*s.groupA);
    s.course->tutorTime = 30;
    // The tutor time was written straight into the course, so the refresh is what makes the total
    // pick it up.
    s.ada->refreshSessions();
    // Unplaced lecture session 120, placed one 60, staff meeting 60, tutoring 30: 270 in all.
    EXPECT_EQ(s.ada->getNumSessions(), 120 + 60 + 60 + 30);

    // The cached total stays until something the teacher does clears it.
    unplaced->setBaseLength(3);
    EXPECT_EQ(s.ada->getNumSessions(), 270);
    s.ada->refreshSessions();
    // The longer session now gives 3 × 60 = 180 in place of 120, so 270 grows to 330.
    EXPECT_EQ(s.ada->getNumSessions(), 330);
}

TEST(ProfessorSessions, UsageIgnoresTheWeekCodeAndCountsLockedSessions) {
    auto s = makeSessionSchool();
    const auto fixedOne = s.addSession(s.mathsA);
    place(*fixedOne, 0, 1);
    const auto locked = s.addSession(s.mathsA);
    place(*locked, 0, 1, SessionStatus::locked);
    const auto freeOne = s.addSession(s.mathsA);
    place(*freeOne, 0, 1, SessionStatus::free);
    const auto elsewhere = s.addSession(s.mathsA);
    place(*elsewhere, 0, 2);
    auto alternating = std::make_shared<MultiSession>();
    s.school->addSession(alternating);
    alternating->setParentLecture(s.mathsA);
    // Marks the session as belonging to alternating weeks. It must nevertheless be reported for
    // each week code tried below.
    alternating->evenOdd = true;
    alternating->weekPattern = 1;
    s.mathsA->addSessionID(std::to_string(alternating->id));
    place(*alternating, 0, 1, SessionStatus::autolocated);

    // Minute 540 is 09:00, which is slot 1 of the day. The free session in that slot and the fixed
    // one in slot 2 have to stay out of the result.
    const MVInterval slot(0, 540, 60);
    const std::vector<std::int64_t> expected{fixedOne->id, locked->id, alternating->id};
    for (std::int64_t week : {0, 1, 2}) EXPECT_EQ(idsOf(s.ada->getUsageForInterval(slot, week)), expected) << week;
}

TEST(ProfessorSessions, SlotsAndMinutesInSchool) {
    auto s = makeSessionSchool();
    s.addSession(s.mathsA, 0);  // unplaced; length 0 counts as one slot
    const auto pair = s.addSession(s.mathsA, 2);
    place(*pair, 0, 3);  // 11:00 to 13:00
    const auto early = s.addSession(s.artA);
    place(*early, 0, 0);  // Ada does not teach Art
    const auto first = s.addSession(s.mathsA);
    place(*first, 0, 0, SessionStatus::locked);  // 08:00 to 09:00
    const auto later = s.addSession(s.mathsA);
    place(*later, 1, 6, SessionStatus::autolocated);
    const auto free = s.addSession(s.mathsA);
    place(*free, 1, 0, SessionStatus::free);

    // Slots are counted whatever the status and whether placed or not: the unplaced session of
    // length 0, the pair, then first, later and free. Art's session is left out.
    EXPECT_EQ(s.ada->getNumSessionSlots(), 1 + 2 + 1 + 1 + 1);
    // Day 0 runs from the first start to the last end, 08:00 to 13:00, so the gap between 09:00
    // and 11:00 is included: 300. Day 1 has only the autolocated hour, 60; counting the free
    // session in slot 0 would stretch that day.
    EXPECT_EQ(s.ada->getInSchoolMinutes(), 300 + 60);
    EXPECT_EQ(s.ada->getTimeCollections(), std::vector<std::shared_ptr<TimeCollection>>{s.school->getTimeCollection()});
}

TEST(ProfessorSessions, RefreshingReshapesAWishGridThatNoLongerFitsTheWeek) {
    auto s = makeSessionSchool();
    auto wisher = Wisher::fromJson(Json::parse(R"({"wishes": [[2]]})"));
    s.ada->setWisher(wisher);
    // Attaching the wisher leaves its one-day grid alone; only the refresh reshapes it.
    ASSERT_EQ(wisher->getWishes().size(), 1u);
    s.ada->refreshSessions();
    ASSERT_EQ(wisher->getWishes().size(), 5u);
    EXPECT_EQ(wisher->getWishes()[0].size(), 8u);
    // The loaded 2 at this position is gone, so reshaping starts from zeros rather than carrying
    // old wishes over.
    EXPECT_EQ(wisher->getWish(0, 0), 0);

    wisher->setWish(1, 1, 2);
    s.ada->refreshSessions();  // the shape fits: the wishes stay
    EXPECT_EQ(wisher->getWish(1, 1), 2);
}

TEST(ProfessorSummary, RowsForTutoringLecturesMeetingsAndStandBys) {
    auto s = makeSessionSchool();
    // The stand-by id is loaded before any stand-by exists in the school. The Yard row at the end
    // shows that it is resolved later, when the summary is built.
    auto eve = Professor::fromJson(Json::parse(R"({"name": "Eve", "standByIDs": ["1"]})"));
    s.school->addProfessor(eve);
    s.school->addStandBy(std::make_shared<StandBy>("Yard"));
    eve->setTutor(*s.groupA);
    s.course->tutorTime = 30;

    auto maths = s.mathsA;
    maths->addProfessorID(std::to_string(eve->id));
    // No Maths session is created here, so the 3(3:00) in the row comes from this count: three
    // sessions of 60 minutes.
    maths->numSessions = 3;
    s.artA->setDoOptional(false);
    s.artA->addProfessorID(std::to_string(eve->id));  // not performed: no row

    auto unplacedOnly = s.school->addMeeting(std::make_shared<Meeting>("Staff"));
    addMeetingSession(s, unplacedOnly);
    unplacedOnly->addProfessor(eve);
    // 60 minutes in all, while the last placed session lasts 50.
    const auto week = sessions_testing::shortWeek();
    auto board = s.school->addMeeting(std::make_shared<Meeting>("Board"));
    addMeetingSession(s, board);
    // Length 0 adds nothing to the 60 minutes of the unplaced session, but once placed it still
    // fills one slot of the short week, hence 60(0:50).
    const auto placed = addMeetingSession(s, board, 0);
    placed->setTimeCollection(week);
    place(*placed, 0, 0);
    board->addProfessor(eve);

    // Board precedes Staff although it was added later, as meetings are listed by name. Staff has
    // no placed session, so its cell has no bracketed duration.
    EXPECT_EQ(texts(eve->getSummaryContent()),
              (std::vector<Texts>{
                  {"First year", "StudentGroup: A (ID: 11)", "Tutor", "", "30"},
                  {"First year", "A", "GroupSimpleLecture: Maths (ID: 21)", "Lab Hall", "3(3:00)"},
                  {"Meeting", "", "Board", "", "60(0:50)"},
                  {"Meeting", "", "Staff", "", "60"},
                  {"StandBy", "", "Yard", "", "0(0:00)"},
              }));
}

}  // namespace
}  // namespace morvalen
