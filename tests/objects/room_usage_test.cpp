#include "objects/room.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "objects/course_lecture.h"
#include "objects/group_simple_lecture.h"
#include "objects/meeting.h"
#include "objects/school.h"
#include "objects/sessions/meeting_session.h"
#include "objects/sessions/multi_session.h"
#include "objects/student_group.h"
#include "sessions/session_fixture.h"
#include "time/time_collection.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using sessions_testing::idsOf;
using sessions_testing::Json;
using sessions_testing::makeSessionSchool;
using sessions_testing::SessionSchool;
using IdList = std::vector<std::int64_t>;

void place(Session& session, std::int64_t day, std::int64_t slot, SessionStatus status = SessionStatus::fixed) {
    session.setLocation(day, slot);
    session.setStatus(status);
}

// A fresh room object over the same school, so the cache of the fixture's room plays no part.
std::shared_ptr<RoomInstance> reread(const SessionSchool& s, const std::shared_ptr<RoomInstance>& room,
                                     const std::vector<std::string>& sessionIds = {}) {
    Json map = room->toJson();
    map["sessionIDs"] = sessionIds;
    auto copy = Room::fromJson(map);
    copy->setSchool(s.school);
    return copy;
}

TEST(RoomUsage, RoomWithoutSchoolWarnsOnceForEachSourceExceptTheSentinel) {
    RoomInstance room("Lab");
    room.id = 4;
    LogCapture log;
    EXPECT_TRUE(room.getSessions().empty());
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "WARNING: Room 4: Cannot access sessions - school reference is null",
                               "WARNING: Room 4: Cannot access users - school reference is null",
                               "WARNING: Room 4: Cannot access meetings - school reference is null",
                           }));
    log.clear();
    EXPECT_TRUE(Room::any()->getSessions().empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST(RoomUsage, SessionsComeFromOwnIdsLecturesWithInheritanceAndMeetings) {
    auto s = makeSessionSchool();
    // Maths of A lists the lab; Art of A lists no room, its course lecture lists the gym.
    s.artA->courseLecture()->addRoomID(std::to_string(s.gym->id));
    const auto maths = s.addSession(s.mathsA);
    const auto mathsInGym = s.addSession(s.mathsA);
    mathsInGym->setAssignedRoom(s.gym);
    const auto art = s.addSession(s.artA);
    auto staff = s.school->addMeeting(std::make_shared<Meeting>("Staff"));
    auto meeting = std::make_shared<MeetingSession>();
    s.school->addSession(meeting);
    meeting->setParentLecture(staff);
    meeting->setAssignedRoom(s.hall);  // its own room does not matter
    staff->addSession(meeting);
    staff->assignRoom(s.lab);

    // The lab: its own id list (listed once, at its first place), Maths, the meeting; not the
    // session of Maths that sits in the gym.
    EXPECT_EQ(idsOf(reread(s, s.lab, {std::to_string(maths->id)})->getSessions()), (IdList{maths->id, meeting->id}));
    // The gym: Art by its course lecture; the Maths session with its own room does not come from
    // Maths, which lists other rooms.
    EXPECT_EQ(idsOf(reread(s, s.gym)->getSessions()), (IdList{art->id}));
    EXPECT_EQ(idsOf(reread(s, s.gym, {std::to_string(mathsInGym->id)})->getSessions()),
              (IdList{mathsInGym->id, art->id}));
}

TEST(RoomUsage, MultiSessionIsInTheRoomOnlyThroughItsChildren) {
    auto s = makeSessionSchool();
    auto elsewhere = std::make_shared<MultiSession>();
    s.school->addSession(elsewhere);
    const auto inGym = s.addSession(s.mathsA);
    inGym->setAssignedRoom(s.gym);
    ASSERT_TRUE(elsewhere->addSession(inGym));
    elsewhere->setAssignedRoom(s.lab);

    auto here = std::make_shared<MultiSession>();
    s.school->addSession(here);
    ASSERT_TRUE(here->addSession(s.addSession(s.mathsA)));  // inherits Maths' rooms

    EXPECT_EQ(idsOf(reread(s, s.lab)->getSessions()), (IdList{here->id}));
}

TEST(RoomUsage, CacheStaysUntilTheRoomClearsIt) {
    auto s = makeSessionSchool();
    const auto session = s.addSession(s.mathsA);
    EXPECT_EQ(idsOf(s.lab->getSessions()), (IdList{session->id}));
    session->setAssignedRoom(s.gym);
    EXPECT_EQ(idsOf(s.lab->getSessions()), (IdList{session->id}));
    s.lab->free();
    EXPECT_TRUE(s.lab->getSessions().empty());
}

TEST(RoomUsage, ASessionGivenARoomOfItsOwnIsListedThereUntilItLeaves) {
    auto s = makeSessionSchool();
    // Maths of B lists no room, and neither does its group or course lecture: only the session's
    // own choice puts it into a room.
    const auto session = s.addSession(s.mathsB);
    session->assignRoom(s.gym);
    EXPECT_EQ(idsOf(s.gym->getSessions()), (IdList{session->id}));
    EXPECT_EQ(s.gym->sessionIDs(), (std::vector<std::string>{std::to_string(session->id)}));
    // Kept by a save and reopen of the room.
    EXPECT_EQ(idsOf(reread(s, s.gym, Room::fromJson(s.gym->toJson())->sessionIDs())->getSessions()),
              (IdList{session->id}));

    session->assignRoom(s.hall);
    EXPECT_TRUE(s.gym->getSessions().empty());
    EXPECT_EQ(idsOf(s.hall->getSessions()), (IdList{session->id}));

    session->removeRoom(s.hall);
    EXPECT_TRUE(s.hall->getSessions().empty());
    EXPECT_TRUE(s.hall->sessionIDs().empty());
    EXPECT_EQ(session->getAssignedRoom(), nullptr);
}

TEST(RoomUsage, NumSessionsCountsMinutesAndSkipsUnplacedLunchAndBreak) {
    auto s = makeSessionSchool();
    const auto maths = s.addSession(s.mathsA, 2);  // unplaced: 2 × 60
    EXPECT_EQ(reread(s, s.lab)->getNumSessions(), 120);
    EXPECT_EQ(reread(s, s.lab)->getNumSessionSlots(), 2);
    maths->setBaseLength(0);
    EXPECT_EQ(reread(s, s.lab)->getNumSessionSlots(), 1);

    // A pseudo-lecture (negative id) of group B in the gym.
    auto lunch = std::make_shared<GroupSimpleLecture>("Lunch");
    lunch->id = -10;
    s.groupB->addLecture(lunch);
    lunch->addRoomID(std::to_string(s.gym->id));
    const auto session = s.addSession(lunch);
    EXPECT_EQ(reread(s, s.gym)->getNumSessions(), 0);
    const auto week = sessions_testing::shortWeek();
    session->setTimeCollection(week);
    place(*session, 0, 3);  // 45 minutes
    EXPECT_EQ(reread(s, s.gym)->getNumSessions(), 45);
}

TEST(RoomUsage, UsageKeepsPlacedSessionsOfTheWeekAskedFor) {
    auto s = makeSessionSchool();
    const auto fixedOne = s.addSession(s.mathsA);
    place(*fixedOne, 0, 1);
    const auto locked = s.addSession(s.mathsA);
    place(*locked, 0, 1, SessionStatus::locked);
    place(*s.addSession(s.mathsA), 0, 1, SessionStatus::free);
    place(*s.addSession(s.mathsA), 0, 2);
    const auto alternating = [&](std::int64_t pattern) {
        auto multi = std::make_shared<MultiSession>();
        s.school->addSession(multi);
        multi->addSession(s.addSession(s.mathsA));
        multi->evenOdd = true;
        multi->weekPattern = pattern;
        place(*multi, 0, 1, SessionStatus::autolocated);
        return multi;
    };
    const auto odd = alternating(1);
    const auto every = alternating(2);

    const MVInterval slot(0, 540, 60);
    // Locked sessions hold the room as they hold a teacher.
    EXPECT_EQ(idsOf(s.lab->getUsageForInterval(slot, 0)), (IdList{fixedOne->id, locked->id, every->id}));
    EXPECT_EQ(idsOf(s.lab->getUsageForInterval(slot, 1)), (IdList{fixedOne->id, locked->id, odd->id, every->id}));
    EXPECT_EQ(idsOf(s.lab->getUsageForInterval(slot, 2)), (IdList{fixedOne->id, locked->id, odd->id, every->id}));
}

TEST(RoomUsage, LecturesAndAssignments) {
    auto s = makeSessionSchool();
    s.addSession(s.mathsA);
    auto staff = s.school->addMeeting(std::make_shared<Meeting>("Staff"));
    staff->assignRoom(s.lab);
    const auto lab = reread(s, s.lab);
    EXPECT_EQ(idsOf(lab->getLectures()), (IdList{21}));
    EXPECT_EQ(idsOf(lab->getAssignments()), (IdList{21, staff->id}));
    EXPECT_EQ(lab->getNumAssignments(), 2);
    EXPECT_EQ(lab->getTimeCollections(), std::vector<std::shared_ptr<TimeCollection>>{s.school->getTimeCollection()});
}

TEST(RoomUsage, ReleaseUnlinksSessionsMeetingsAndUsers) {
    auto s = makeSessionSchool();
    const auto session = s.addSession(s.mathsA);
    session->roomID = std::to_string(s.lab->id);
    session->setAssignedRoom(s.lab);
    auto staff = s.school->addMeeting(std::make_shared<Meeting>("Staff"));
    staff->assignRoom(s.lab);
    // A user whose id is also a teacher's (Ben, 2): it must resolve as the lecture.
    auto sport = std::make_shared<GroupSimpleLecture>("Sport");
    sport->id = 2;
    s.groupB->addLecture(sport);
    sport->addRoomID(std::to_string(s.lab->id));
    s.lab->use(*sport);
    ASSERT_EQ(s.lab->getUsers(), (std::vector<std::shared_ptr<MVObject>>{sport}));

    s.lab->releaseResources();
    EXPECT_EQ(session->roomID, std::nullopt);
    EXPECT_TRUE(staff->roomIDs().empty());
    EXPECT_TRUE(sport->roomIDs().empty());
    EXPECT_TRUE(s.lab->userIDs().empty());
    EXPECT_TRUE(s.lab->meetingIDs().empty());
    EXPECT_TRUE(s.lab->sessionIDs().empty());
}

}  // namespace
}  // namespace morvalen
