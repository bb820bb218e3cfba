/*
 * Checks how the teachers, groups, rooms, lecture or meeting and week code that a session occupies
 * are collected into one Resources object. The container's own rules come first, then what each
 * kind of session contributes, then how a multi-session merges its children. Nested and
 * self-containing multi-sessions are built by loading child ids and resolving them against the
 * school, which lets the tests reach the cycle and depth limits. Where a limit is hit, the
 * captured log is checked along with the partial result.
 */
#include "objects/sessions/resources.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "objects/course_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/sessions/meeting_session.h"
#include "objects/sessions/multi_session.h"
#include "objects/sessions/simple_lecture_session.h"
#include "objects/sessions/stand_by_session.h"
#include "objects/student_group.h"
#include "support/session_school.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using sessions_testing::Json;
using sessions_testing::makeSessionSchool;
using sessions_testing::namesOf;
using sessions_testing::SessionSchool;
using sessions_testing::TestSubLecture;
using Names = std::vector<std::string>;

// Gives a multi-session the children a document would: ids first, then resolution.
void storeChildren(const SessionSchool& s, MultiSession& multi, const std::vector<std::shared_ptr<Session>>& children) {
    // addSession would take over the children of a nested multi-session instead of nesting it.
    // Going through ids is what makes nesting and cycles possible here.
    Json ids = Json::array();
    for (const auto& child : children) ids.push_back(std::to_string(child->id));
    // The current id and week pattern are written back in because fromJson would otherwise set a
    // missing weekPattern to its default of 2.
    multi.fromJson(Json{{"id", multi.id}, {"weekPattern", multi.weekPattern}, {"childSessionIDs", ids}});
    // Ids are looked up in the school, so each child must already be registered there when this
    // runs.
    multi.resolveChildSessions(*s.school);
}

// Counts lines, not occurrences: a line holding the text twice counts once. Needed where a message
// must appear exactly once, which contains() cannot tell.
std::size_t linesContaining(const LogCapture& capture, const std::string& part) {
    std::size_t count = 0;
    for (const auto& line : capture.lines()) count += line.find(part) != std::string::npos ? 1 : 0;
    return count;
}

// ---- The container ----

TEST(Resources, ListsHoldEachObjectOnceByIdentity) {
    Resources resources;
    auto ada = std::make_shared<Professor>("Ada");
    auto twin = std::make_shared<Professor>("Ada's twin");  // same id 0, another object
    // Equality is by object, not by id: both professors have id 0 and both stay, while the
    // repeated ada and the null are ignored.
    resources.addProfessor(ada);
    resources.addProfessor(nullptr);
    resources.addProfessor(ada);
    resources.addProfessor(twin);
    EXPECT_EQ(namesOf(resources.professors()), (Names{"Ada", "Ada's twin"}));
    EXPECT_TRUE(resources.hasProfessor(twin));
    EXPECT_FALSE(resources.hasProfessor(nullptr));

    auto lab = std::make_shared<RoomInstance>("Lab");
    resources.addRoom(lab);
    // The returned list is the live one, so this push bypasses the duplicate check and lab is now
    // in it twice. deleteRoom therefore has to remove every copy, not just the first.
    resources.getRooms().push_back(lab);  // a reader adding to the list itself
    resources.deleteRoom(lab);
    EXPECT_TRUE(resources.rooms().empty());
    resources.deleteProfessor(ada);
    EXPECT_EQ(namesOf(resources.professors()), (Names{"Ada's twin"}));

    // The read-only view is a copy.
    auto copy = resources.professors();
    copy.clear();
    EXPECT_EQ(resources.professors().size(), 1u);
    EXPECT_EQ(resources.week, 0);
}

TEST(Resources, WeekCodeOfAWeekPattern) {
    // The code is not the pattern itself: 0 becomes 1, 1 becomes 2, and anything else, including
    // negative values, becomes 0. Comparing a pattern directly with Resources::week would mix up
    // the weeks.
    EXPECT_EQ(MultiSession::weekCode(0), 1);
    EXPECT_EQ(MultiSession::weekCode(1), 2);
    EXPECT_EQ(MultiSession::weekCode(2), 0);
    EXPECT_EQ(MultiSession::weekCode(-3), 0);
    EXPECT_EQ(MultiSession::weekCode(9), 0);
}

// ---- Simple kinds ----

TEST(SessionResourcesOfKinds, LectureSessionTakesGroupTeachersAndInheritedRooms) {
    auto s = makeSessionSchool();
    const auto session = s.addSession(s.mathsA);
    const auto resources = session->getResources();
    EXPECT_EQ(namesOf(resources->professors()), (Names{"Ada", "Ben"}));
    EXPECT_EQ(resources->groups(), (std::vector<std::shared_ptr<StudentGroup>>{s.groupA}));
    // No room was assigned to the session, so these come from its lecture.
    EXPECT_EQ(namesOf(resources->rooms()), (Names{"Lab", "Hall"}));
    EXPECT_EQ(resources->getLecture(), s.mathsA);
    EXPECT_EQ(resources->getMeeting(), nullptr);
    EXPECT_EQ(resources->week, 0);

    // The same object until the session notifies.
    EXPECT_EQ(session->getResources(), resources);
    // A status change notifies, and that discards the cached Resources, so the next call builds a
    // new object. Code that holds on to an old result will not see later changes.
    session->setStatus(SessionStatus::fixed);
    EXPECT_NE(session->getResources(), resources);
}

TEST(SessionResourcesOfKinds, SubLectureWithoutGroupTakesTheMultiLecturesGroup) {
    auto s = makeSessionSchool();
    auto branch = std::make_shared<TestSubLecture>("French", 31);
    // Cleo is set on the branch only. The teachers come from the branch itself, while the group it
    // lacks is taken from the multi-lecture around it.
    branch->teachers = {s.cleo};
    s.addMultiLecture({branch});
    SimpleLectureSession session;
    session.setLecture(branch);
    const auto resources = session.getResources();
    EXPECT_EQ(resources->groups(), (std::vector<std::shared_ptr<StudentGroup>>{s.groupA}));
    EXPECT_EQ(namesOf(resources->professors()), (Names{"Cleo"}));
    EXPECT_EQ(resources->getLecture(), branch);
}

TEST(SessionResourcesOfKinds, CourseLectureSessionTakesEveryGroupOfTheCourse) {
    auto s = makeSessionSchool();
    SimpleLectureSession session;
    // This lecture belongs to a course instead of a single group, so both groups of the course are
    // occupied.
    session.setLecture(s.course->getLecture(5));
    const auto resources = session.getResources();
    EXPECT_EQ(resources->groups(), (std::vector<std::shared_ptr<StudentGroup>>{s.groupA, s.groupB}));
    EXPECT_TRUE(resources->professors().empty());
}

TEST(SessionResourcesOfKinds, DeletedRoomLeavesASimpleLectureSession) {
    auto s = makeSessionSchool();
    SimpleLectureSession session;
    session.setLecture(s.mathsA);
    // The room is recorded twice, as a stored id and as an assigned pointer. Deleting it has to
    // clear both, or one of them would go on naming a room that is gone.
    session.roomID = std::to_string(s.gym->id);
    session.setAssignedRoom(s.gym);
    session.deleteRoom(s.gym);
    EXPECT_EQ(session.roomID, std::nullopt);
    EXPECT_EQ(session.getAssignedRoom(), nullptr);
    EXPECT_EQ(session.getRoom(), nullptr);
}

TEST(SessionResourcesOfKinds, SessionsWithoutLectureOnlyHaveTheirRooms) {
    auto s = makeSessionSchool();
    StandBySession plain;
    plain.setAssignedRoom(s.gym);
    auto resources = plain.generateResources();
    EXPECT_EQ(namesOf(resources->rooms()), (Names{"Gym"}));
    EXPECT_EQ(resources->getLecture(), nullptr);

    SimpleLectureSession lecture;
    // A session without a lecture must answer with an empty Resources object instead of failing.
    EXPECT_TRUE(lecture.getResources()->rooms().empty());
    EXPECT_EQ(lecture.getResources()->getLecture(), nullptr);

    MeetingSession meetingSession;
    // Asked before the meeting is set on purpose: an answer kept from this call would be out of
    // date below, where the meeting and the hall have to appear.
    EXPECT_EQ(meetingSession.getResources()->getMeeting(), nullptr);
    auto meeting = std::make_shared<Meeting>("Staff");
    meeting->setSchool(s.school);
    meetingSession.setLecture(meeting);
    meetingSession.setAssignedRoom(s.hall);
    resources = meetingSession.getResources();
    EXPECT_EQ(resources->getMeeting(), meeting);
    EXPECT_EQ(namesOf(resources->rooms()), (Names{"Hall"}));
    EXPECT_TRUE(resources->professors().empty());
}

// ---- Multi-sessions ----

TEST(MultiSessionResources, WithoutChildrenOwnRoomAndTheWeekCode) {
    auto s = makeSessionSchool();
    // Pairs of week pattern and expected week code; the streamed pattern tells which pair failed.
    for (auto [pattern, week] : {std::pair{0, 1}, std::pair{1, 2}, std::pair{2, 0}}) {
        auto multi = s.addMulti(pattern);
        multi->setAssignedRoom(s.lab);
        const auto resources = multi->getResources();
        EXPECT_EQ(resources->week, week) << pattern;
        EXPECT_EQ(namesOf(resources->rooms()), (Names{"Lab"})) << pattern;
        EXPECT_TRUE(resources->groups().empty());
    }
}

TEST(MultiSessionResources, ChildrenOfTwoLecturesAreMergedEachOnce) {
    auto s = makeSessionSchool();
    auto multi = s.addMulti(0);
    auto a = s.addSession(s.mathsA);
    auto b = s.addSession(s.mathsB);
    // A second session of mathsA, so the same teachers and group are offered twice and have to be
    // merged into one entry each.
    auto c = s.addSession(s.mathsA);
    b->assignRoom(s.gym);
    c->assignRoom(s.hall);
    multi->setAssignedRoom(s.lab);
    for (const auto& child : {a, b, c}) ASSERT_TRUE(multi->addSession(child));

    const auto resources = multi->getResources();
    EXPECT_EQ(namesOf(resources->professors()), (Names{"Ada", "Ben"}));
    EXPECT_EQ(resources->groups(), (std::vector<std::shared_ptr<StudentGroup>>{s.groupA, s.groupB}));
    // The multi-session's own room leads, followed by the children's rooms, each listed once.
    EXPECT_EQ(namesOf(resources->rooms()), (Names{"Lab", "Hall", "Gym"}));
    // With children from two lectures, the lecture reported is that of the first child, mathsA.
    // The week code 1 comes from the multi-session's own pattern 0.
    EXPECT_EQ(resources->getLecture(), s.mathsA);
    EXPECT_EQ(resources->week, 1);
}

TEST(MultiSessionResources, OwnChildThroughADocumentIsACycleLoggedOnce) {
    auto s = makeSessionSchool();
    auto multi = s.addMulti();
    auto child = s.addSession(s.artA);
    // The multi-session is listed as its own first child, ahead of a normal one, so the walk meets
    // the cycle before it reaches usable data.
    storeChildren(s, *multi, {multi, child});
    // Confirms that resolution accepted the self-reference; otherwise the checks below would pass
    // without any cycle.
    ASSERT_EQ(multi->getChildSessions(2).size(), 2u);

    LogCapture capture;
    const auto resources = multi->getResources();
    const std::string message = "error: Circular reference detected in MultiSession " + std::to_string(multi->id);
    EXPECT_TRUE(capture.contains(message));
    EXPECT_EQ(linesContaining(capture, "Circular reference"), 1u);
    // Only the repeated branch is skipped. The sibling after it still contributes its teacher and
    // lecture.
    EXPECT_EQ(namesOf(resources->professors()), (Names{"Cleo"}));
    EXPECT_EQ(resources->getLecture(), s.artA);
    // The other readers of the children end too.
    EXPECT_EQ(multi->getGroups(), (std::vector<std::shared_ptr<StudentGroup>>{s.groupA}));

    // Break the cycle so the school can be freed.
    multi->_deleteSessionInstance(multi);
}

TEST(MultiSessionResources, TwoMultiSessionsNamingEachOtherEndToo) {
    auto s = makeSessionSchool();
    auto first = s.addMulti();
    auto second = s.addMulti();
    // Both multi-sessions are already registered, so each can be resolved as the other's child,
    // whichever is stored first.
    storeChildren(s, *first, {second});
    storeChildren(s, *second, {first});
    LogCapture capture;
    EXPECT_TRUE(first->getResources()->professors().empty());
    // The walk goes from first to second and back to first, and the message names the one that is
    // met again.
    EXPECT_TRUE(capture.contains("error: Circular reference detected in MultiSession " + std::to_string(first->id)));
    EXPECT_TRUE(first->getGroups().empty());
    // Cutting one direction is enough to open the ring of shared pointers so that both can be
    // freed.
    first->_deleteSessionInstance(second);
}

TEST(MultiSessionResources, NestingDeeperThanTenAnswersEmpty) {
    auto s = makeSessionSchool();
    // levels[k] is reached at depth k; each level holds the next and a lecture session of its own.
    std::vector<std::shared_ptr<MultiSession>> levels;
    // Twelve levels give depths 0 to 11, one more than the deepest depth that is still read, which
    // is 10.
    for (int k = 0; k < 12; ++k) levels.push_back(s.addMulti());
    auto atTen = s.addSession(s.mathsA);
    // An assigned room replaces those inherited from the lecture, which is why Lab is missing from
    // the rooms expected below.
    atTen->assignRoom(s.hall);
    auto atEleven = s.addSession(s.artA);
    // Each level holds the next one, and the last two also hold a lecture session: atTen sits just
    // inside the limit, atEleven just beyond it.
    for (int k = 0; k < 12; ++k) {
        std::vector<std::shared_ptr<Session>> children;
        if (k + 1 < 12) children.push_back(levels[k + 1]);
        if (k == 10) children.push_back(atTen);
        if (k == 11) children.push_back(atEleven);
        storeChildren(s, *levels[k], children);
    }

    LogCapture capture;
    const auto resources = levels[0]->getResources();
    // Compares the whole log: one error, naming the level that was cut off, and nothing else.
    // Depth is counted from the session that is asked, not from a fixed root.
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"error: Max depth exceeded in resource aggregation for MultiSession " +
                                        std::to_string(levels[11]->id)}));
    // Cleo, the teacher of atEleven's lecture, is absent, while everything down to depth 10 is
    // kept.
    EXPECT_EQ(namesOf(resources->professors()), (Names{"Ada", "Ben"}));
    EXPECT_EQ(namesOf(resources->rooms()), (Names{"Hall"}));
    EXPECT_EQ(resources->getLecture(), s.mathsA);

    // Asked directly, the deepest level is whole.
    EXPECT_EQ(namesOf(levels[11]->generateResources()->professors()), (Names{"Cleo"}));
}

}  // namespace
}  // namespace morvalen
