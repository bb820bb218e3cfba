/*
 * Exercises the session classes through their common base: a concrete class is chosen from stored
 * JSON, positions are turned into minutes with the help of a time collection, and rooms, teachers
 * and groups are found through the session or its parent. Several tests count listener calls and
 * compare the result of getResources, because some setters announce a change and renew that cached
 * object while plain field writes do not. Lecture sessions differ from the other kinds in how they
 * keep rooms. Time collections are held in a local of the test, as the session does not keep them
 * alive.
 */
#include "objects/sessions/session.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "objects/group_simple_lecture.h"
#include "objects/meeting.h"
#include "objects/room.h"
#include "objects/sessions/meeting_session.h"
#include "objects/sessions/multi_lecture_session.h"
#include "objects/sessions/multi_session.h"
#include "objects/sessions/resources.h"
#include "objects/sessions/simple_lecture_session.h"
#include "objects/sessions/stand_by_session.h"
#include "support/json_keys.h"
#include "support/session_school.h"
#include "time/time_collection.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using sessions_testing::Json;
using sessions_testing::makeSessionSchool;
using sessions_testing::shortWeek;

// The id is set by hand because sessions match rooms by id when one is taken away, so two separate
// objects with id 7 can stand for the same room.
std::shared_ptr<RoomInstance> roomWithId(const std::string& name, std::int64_t id) {
    auto room = std::make_shared<RoomInstance>(name);
    room->id = id;
    return room;
}

using testing::keysOf;

// ---- The kind factory ----

TEST(SessionFactory, PicksTheKindByTypeThenByKeys) {
    struct Case {
        const char* stored;
        const char* kind;
    };
    // A type naming a kind other than StandBySession wins over the keys, so a SimpleLectureSession
    // with a meetingID stays one. When the keys decide, a null lectureID or meetingID counts as
    // absent, but a null subLectureRoomMappings still selects MultiLectureSession: there the
    // presence of the key is enough. With both references set, the lecture is preferred to the
    // meeting.
    const Case cases[] = {
        {R"({"type": "SimpleLectureSession"})", "SimpleLectureSession"},
        {R"({"type": "SimpleLectureSession", "meetingID": "4"})", "SimpleLectureSession"},
        {R"({"type": "MultiLectureSession"})", "MultiLectureSession"},
        {R"({"type": "MeetingSession", "lectureID": "4"})", "MeetingSession"},
        {R"({"type": "MultiSession", "subLectureRoomMappings": {}})", "MultiSession"},
        // A stored plain session is decided by its keys.
        {R"({"type": "StandBySession", "lectureID": "4"})", "SimpleLectureSession"},
        {R"({"type": "StandBySession", "lectureID": 4, "meetingID": "2"})", "SimpleLectureSession"},
        {R"({"type": "StandBySession", "meetingID": "2"})", "MeetingSession"},
        {R"({"type": "StandBySession", "lectureID": null, "meetingID": null})", "StandBySession"},
        {R"({"type": "StandBySession", "subLectureRoomMappings": {}})", "StandBySession"},
        // Without a known type the mappings key comes first, then the keys as above.
        {R"({"subLectureRoomMappings": {}, "lectureID": "4"})", "MultiLectureSession"},
        {R"({"type": "Lesson", "subLectureRoomMappings": null})", "MultiLectureSession"},
        {R"({"lectureID": "4"})", "SimpleLectureSession"},
        {R"({"type": null, "meetingID": 9})", "MeetingSession"},
        {R"({})", "StandBySession"},
    };
    for (const auto& c : cases) {
        const auto session = Session::createFromJson(Json::parse(c.stored));
        ASSERT_NE(session, nullptr) << c.stored;
        EXPECT_EQ(session->className(), c.kind) << c.stored;
        // The entity kind is the same for all rows; only className tells the concrete classes
        // apart.
        EXPECT_EQ(session->entityKind(), "Session") << c.stored;
    }
}

// Each text holds one value of the wrong type, and the read throws instead of converting: 1.5 is
// not rounded to an hour and true is not taken as length 1. References are more lenient, since a
// numeric roomID is accepted and turned into text.
TEST(SessionFactory, WronglyTypedKeysFailTheRead) {
    for (const char* stored : {R"({"type": 3})", R"({"day": "2"})", R"({"hour": 1.5})", R"({"length": true})",
                               R"({"status": "1"})", R"({"type": "MultiSession", "weekPattern": "2"})",
                               R"({"type": "MultiSession", "childSessionIDs": "4"})", R"({"name": 4})"}) {
        EXPECT_THROW(Session::createFromJson(Json::parse(stored)), TypeError) << stored;
    }
}

// Equality goes by id across concrete classes: a lecture session and a multi session are equal
// while both have id 8, and stop being so when one becomes 9.
TEST(SessionFactory, KindsOfEqualIdAreEqualSessions) {
    SimpleLectureSession lecture;
    MultiSession multi;
    lecture.id = 8;
    multi.id = 8;
    EXPECT_TRUE(lecture.equals(&multi));
    multi.id = 9;
    EXPECT_FALSE(lecture.equals(&multi));
}

// ---- Status and stored form ----

TEST(SessionStatus, StoredIndexRoundTripsAndStrayValuesReadAsFree) {
    // The valid indices are 0 to 5, and each must come back unchanged from both the enum and the
    // written JSON, so reordering the enum would change the meaning of stored data.
    for (int index = 0; index <= 5; ++index) {
        const auto session = Session::createFromJson(Json{{"status", index}});
        EXPECT_EQ(indexOf(session->status), index);
        EXPECT_EQ(session->toJson()["status"], index);
    }
    // A number outside 0 to 5 falls back to free, with 6 as the first value past the end. This
    // differs from a status of the wrong type, such as the text "1", which makes the read throw.
    EXPECT_EQ(Session::createFromJson(Json{{"status", 7}})->status, SessionStatus::free);
    EXPECT_EQ(Session::createFromJson(Json{{"status", 6}})->status, SessionStatus::free);
    EXPECT_EQ(Session::createFromJson(Json{{"status", -1}})->status, SessionStatus::free);
    // A stored session without a status was placed by hand.
    EXPECT_EQ(Session::createFromJson(Json::object())->status, SessionStatus::fixed);
    // An explicit null is treated like a missing key and gives fixed, while a session constructed
    // in code starts out free.
    EXPECT_EQ(Session::createFromJson(Json{{"status", nullptr}})->status, SessionStatus::fixed);
    EXPECT_EQ(StandBySession().status, SessionStatus::free);
    EXPECT_EQ(toString(SessionStatus::autolocated), "SessionStatus.autolocated");
}

TEST(SessionJson, WritesTheBaseKeysThenThePositionInOrder) {
    SimpleLectureSession session;
    session.id = 14;
    session.setName("2");
    session.day = 3;
    session.hour = 1;
    session.setBaseLength(2);
    session.status = SessionStatus::locked;
    session.roomID = "7";
    // Set only to show that it leaves no trace: the expected keys below have no meetingID, whereas
    // lectureID, which was never set, is written as null.
    session.meetingID = "5";

    const Json stored = session.toJson();
    // The comparison covers the order of the keys as well as their presence, so a new key has to
    // be entered here at the place where it is written.
    EXPECT_EQ(keysOf(stored),
              (std::vector<std::string>{"id", "sort", "name", "valid", "deleted", "alias", "importParameters", "day",
                                        "hour", "length", "status", "roomID", "lectureID"}));
    EXPECT_EQ(stored["day"], 3);
    EXPECT_EQ(stored["length"], 2);
    // The status is stored as its index, and locked has index 3.
    EXPECT_EQ(stored["status"], 3);
    EXPECT_EQ(stored["roomID"], "7");
    EXPECT_TRUE(stored["lectureID"].is_null());
    EXPECT_EQ(stored["name"], "2");
}

TEST(SessionJson, ReadsDefaultsAndReferencesAsText) {
    const auto empty = Session::createFromJson(Json::object());
    // Day and hour -1 together mean unplaced, and a missing length reads as one slot.
    EXPECT_EQ(empty->day, -1);
    EXPECT_EQ(empty->hour, -1);
    EXPECT_EQ(empty->getLength(), 1);
    EXPECT_FALSE(empty->roomID.has_value());

    const auto stored = Session::createFromJson(
        Json::parse(R"({"type": "MeetingSession", "id": 3, "day": 0, "hour": 4, "length": 3, "status": 4,
                        "roomID": 7, "lectureID": null, "meetingID": 12})"));
    EXPECT_EQ(stored->id, 3);
    EXPECT_EQ(stored->getHour(), 4);
    EXPECT_EQ(stored->getLength(), 3);
    EXPECT_EQ(stored->roomID, "7");
    EXPECT_EQ(stored->meetingID, "12");
    // The number comes back as text; the meeting reference is not written.
    const Json written = stored->toJson();
    EXPECT_EQ(written["roomID"], "7");
    EXPECT_FALSE(written.contains("meetingID"));
    // No range check: a negative length survives the read.
    EXPECT_EQ(Session::createFromJson(Json{{"length", -2}})->getLength(), -2);
}

// ---- Time ----

TEST(SessionTime, DurationAndIntervalCountOnlyTheSlotsOfTheDay) {
    StandBySession session;
    session.setBaseLength(3);
    // Without a collection a slot counts as 60 minutes, so length 3 gives 180 at any position, and
    // the start is 0 because no slot times are known.
    EXPECT_EQ(session.getDuration(0, 4), 180);
    EXPECT_EQ(session.getStartMinutes(0, 4), 0);

    // A session refers to its collection without owning it.
    const auto week = shortWeek();
    session.setTimeCollection(week);
    // Slots 4 and 5 exist (40 + 35 minutes); slot 6 does not.
    EXPECT_EQ(session.getDuration(0, 4), 75);
    // All three slots from 1 to 3 exist here, so the whole length is summed and nothing is cut
    // off.
    EXPECT_EQ(session.getDuration(0, 1), 150);
    EXPECT_EQ(session.getStartMinutes(0, 3), 635);
    session.setLocation(0, 4);
    const auto interval = session.getInterval();
    ASSERT_TRUE(interval.has_value());
    // Day, start and duration: the interval uses the 75 minutes that fit into the day, not the 180
    // that the length alone would give.
    EXPECT_EQ(*interval, MVInterval(0, 680, 75));

    // Off the grid: no interval, start 0, duration by the length.
    for (auto [day, hour] : {std::pair<std::int64_t, std::int64_t>{0, 6},
                             {2, 0},
                             {1, -1},
                             {-1, 0},
                             {std::int64_t{1} << 32, 0},
                             {0, (std::int64_t{1} << 32) + 1}}) {
        // The pairs leave the grid past the last slot, past the last day and below zero. The two
        // large values would turn into 0 and 1 if cut down to 32 bits and would then hit an
        // existing slot, so positions must be compared at full width.
        session.day = day;
        session.hour = hour;
        EXPECT_FALSE(session.getInterval().has_value()) << day << "," << hour;
        EXPECT_EQ(session.getStartMinutes(day, hour), 0) << day << "," << hour;
        EXPECT_EQ(session.getDuration(day, hour), 180) << day << "," << hour;
    }
}

TEST(SessionTime, LengthsOfZeroOneAndBeyondTheDay) {
    StandBySession session;
    session.setBaseLength(0);
    EXPECT_EQ(session.getDuration(1, 0), 0);
    const auto week = shortWeek();
    session.setTimeCollection(week);
    // Nothing summed: the length decides, still 0.
    EXPECT_EQ(session.getDuration(1, 0), 0);
    session.setLocation(1, 1);
    // The interval does not take over the zero duration: a session of length 0 still occupies 60
    // minutes from minute 540.
    EXPECT_EQ(session.getInterval(), MVInterval(1, 540, 60));

    session.setBaseLength(1);
    session.setLocation(0, 2);
    // With length 1 the interval is exactly slot 2, which lasts 55 minutes.
    EXPECT_EQ(session.getInterval(), MVInterval(0, 580, 55));

    // Adding this length to an hour would overflow, so the sum has to end at the last slot of the
    // day by another way than computing hour + length. From slot 5, the last one, only its own 35
    // minutes remain.
    session.setBaseLength(std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(session.getDuration(0, 5), 35);
    session.setLocation(0, 5);
    EXPECT_EQ(session.getInterval(), MVInterval(0, 720, 35));
    // Slot 6 does not exist, so the length decides. Multiplied by 60 it no longer fits into 64
    // bits, and the result stays at the largest value instead of wrapping round.
    EXPECT_EQ(session.getDuration(0, 6), std::numeric_limits<std::int64_t>::max());
}

TEST(SessionTime, UnplacedOrWithoutCollectionHasNoInterval) {
    StandBySession session;
    session.setLocation(0, 0);
    // The position is valid, but without a collection there are no slot times to build an interval
    // from. Supplying the collection afterwards is enough; the location need not be set again.
    EXPECT_FALSE(session.getInterval().has_value());
    const auto week = shortWeek();
    session.setTimeCollection(week);
    EXPECT_TRUE(session.getInterval().has_value());
    EXPECT_TRUE(session.isScheduled());
    session.setLocation(-1, -1);
    EXPECT_FALSE(session.isScheduled());
    EXPECT_FALSE(session.getInterval().has_value());
}

// ---- Notification and the resources cache ----

TEST(SessionNotification, NamedSettersNotifyAndRenewTheResources) {
    StandBySession session;
    int notified = 0;
    auto connection = session.addListener([&] { ++notified; });

    const auto first = session.getResources();
    // Two reads with no change in between return the same cached object.
    EXPECT_EQ(session.getResources(), first);
    // None of these four writes notifies or renews the cache, although they change the position,
    // status, length and room. Code that uses them must call a notifying setter itself if
    // listeners are to learn of the change.
    session.day = 2;
    session.status = SessionStatus::fixed;
    session.setBaseLength(4);
    session.setRoomId(9);
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(session.getResources(), first);

    session.setLocation(2, 3);
    EXPECT_EQ(notified, 1);
    const auto second = session.getResources();
    EXPECT_NE(second, first);
    session.setStatus(SessionStatus::locked);
    // Each of the three named setters renews the resources and notifies once, which makes the
    // count 3 after setLocation, setStatus and setLength.
    EXPECT_NE(session.getResources(), second);
    session.setLength(2);
    EXPECT_EQ(notified, 3);
    // The earlier silent call did take effect, with the number 9 stored as text.
    EXPECT_EQ(session.roomID, "9");
}

// ---- Rooms ----

TEST(SessionRooms, AssigningNoneKeepsTheReferenceAndDeleteRoomClearsBoth) {
    MeetingSession session;
    const auto lab = roomWithId("Lab", 7);
    int notified = 0;
    auto connection = session.addListener([&] { ++notified; });

    session.setAssignedRoom(lab);
    EXPECT_EQ(session.roomID, "7");
    // Assigning null drops the room object but leaves roomID at "7", and it still counts as a
    // change, so two assignments give two notifications.
    session.setAssignedRoom(nullptr);
    EXPECT_EQ(session.roomID, "7");
    EXPECT_EQ(session.getAssignedRoom(), nullptr);
    EXPECT_EQ(notified, 2);

    // The new assignment raises the count from 2 to 3. The following calls with another id and
    // with null match nothing and leave it there.
    session.setAssignedRoom(lab);
    session.deleteRoom(roomWithId("Other", 8));
    session.deleteRoom(nullptr);
    EXPECT_EQ(notified, 3);
    // Only the id has to match: this is a different object with another name, yet it clears the
    // room and the reference and notifies.
    session.deleteRoom(roomWithId("Lab again", 7));
    EXPECT_FALSE(session.roomID.has_value());
    EXPECT_EQ(session.getAssignedRoom(), nullptr);
    EXPECT_EQ(notified, 4);
}

TEST(SessionRooms, RemoveRoomNotifiesExceptOnALectureSession) {
    const auto lab = roomWithId("Lab", 7);
    StandBySession plain;
    plain.assignRoom(lab);
    int notified = 0;
    auto connection = plain.addListener([&] { ++notified; });
    plain.removeRoom(roomWithId("Other", 8));
    EXPECT_EQ(notified, 0);
    // Also matched by id, but unlike deleteRoom this keeps roomID and lets go of the room object
    // only.
    plain.removeRoom(roomWithId("Same id", 7));
    EXPECT_EQ(plain.getAssignedRoom(), nullptr);
    EXPECT_EQ(plain.roomID, "7");
    EXPECT_EQ(notified, 1);

    SimpleLectureSession lecture;
    lecture.assignRoom(lab);
    const auto cached = lecture.getResources();
    // The same counter is used for both sessions, so a value still at 1 after the removal proves
    // that the lecture session stayed silent. Its cached resources stay the same object too.
    auto lectureConnection = lecture.addListener([&] { ++notified; });
    lecture.removeRoom(lab);
    EXPECT_EQ(lecture.getAssignedRoom(), nullptr);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(lecture.getResources(), cached);
}

TEST(SessionRooms, LectureSessionKeepsItsOwnRoomSilently) {
    SimpleLectureSession session;
    const auto lab = roomWithId("Lab", 7);
    const auto cached = session.getResources();
    // On a lecture session the room is kept without touching roomID, without marking the resources
    // dirty and without renewing the cache, so getRoom is the place to see the change.
    session.setAssignedRoom(lab);
    EXPECT_FALSE(session.roomID.has_value());
    EXPECT_FALSE(session.resourcesDirty());
    EXPECT_EQ(session.getResources(), cached);
    EXPECT_EQ(session.getRoom(), lab);

    const auto assignments = session.getEnhancedRoomAssignments();
    // The size is asserted first because the lines below index into the list.
    ASSERT_EQ(assignments.size(), 1u);
    EXPECT_EQ(assignments[0].room(), lab);
    EXPECT_EQ(assignments[0].source(), RoomAssignmentSource::session);
    EXPECT_FALSE(assignments[0].inherited());
    EXPECT_EQ(session.getAssignedRooms(), (std::vector<std::shared_ptr<RoomInstance>>{lab}));
}

TEST(SessionRooms, WithoutAnOwnRoomTheParentsRoomsAreInherited) {
    auto s = makeSessionSchool();
    const auto session = s.addSession(s.mathsA);
    // The session has no room of its own, so the two rooms of its lecture are passed on, marked as
    // inherited and with the group lecture as their source.
    const auto assignments = session->getEnhancedRoomAssignments();
    ASSERT_EQ(assignments.size(), 2u);
    for (const auto& assignment : assignments) {
        EXPECT_TRUE(assignment.inherited());
        EXPECT_EQ(assignment.source(), RoomAssignmentSource::groupLecture);
    }
    EXPECT_EQ(sessions_testing::namesOf(session->getAssignedRooms()), (std::vector<std::string>{"Lab", "Hall"}));
    // Inherited rooms show up in getAssignedRooms but not in getRooms, which stays empty here.
    EXPECT_TRUE(session->getRooms().empty());

    // The session's own room replaces them.
    session->assignRoom(s.gym);
    EXPECT_EQ(sessions_testing::namesOf(session->getAssignedRooms()), (std::vector<std::string>{"Gym"}));
}

// ---- Parent link ----

TEST(SessionParent, BindingAdoptsTheParentsCollectionAndCourse) {
    auto s = makeSessionSchool();
    StandBySession session;
    int notified = 0;
    auto connection = session.addListener([&] { ++notified; });
    session.setParentLecture(s.mathsA);
    EXPECT_EQ(session.getTimeCollection(), s.school->getTimeCollection());
    EXPECT_EQ(session.getCourse(), s.course);
    EXPECT_EQ(session.getLecture(), s.mathsA);
    // Only a lower bound, because binding adopts several things and the exact number of
    // notifications is left open.
    EXPECT_GE(notified, 1);

    StandBySession orphan;
    EXPECT_EQ(orphan.getCourse(), nullptr);
    // A null parent is refused with an error, so setLecture cannot be used to undo a link.
    EXPECT_THROW(orphan.setLecture(nullptr), ArgumentError);
}

TEST(LectureSession, SetLectureRecordsTheIdAndRefusesOtherObjects) {
    auto s = makeSessionSchool();
    SimpleLectureSession session;
    session.setLecture(s.artA);
    // setLecture stores the id of the lecture as text and also makes it the parent, which brings
    // the time collection of the school along.
    EXPECT_EQ(session.lectureID, "22");
    EXPECT_EQ(session.getLecture(), s.artA);
    EXPECT_EQ(session.getParentLecture(), s.artA);
    EXPECT_EQ(session.getTimeCollection(), s.school->getTimeCollection());

    LogCapture capture;
    // A Meeting is refused with a warning and an exception, and the lecture set before stays in
    // place.
    EXPECT_THROW(session.setLecture(std::make_shared<Meeting>("Staff")), ArgumentError);
    EXPECT_TRUE(capture.contains("WARNING: LectureSession.setLecture called with non-Lecture object"));
    EXPECT_EQ(session.getLecture(), s.artA);

    // A lecture session bound by its parent only answers the parent when that is a lecture.
    SimpleLectureSession byParent;
    byParent.setParentLecture(s.mathsB);
    EXPECT_EQ(byParent.getLecture(), s.mathsB);
    // setParentLecture does not record the id, in contrast to setLecture above.
    EXPECT_FALSE(byParent.lectureID.has_value());
    byParent.setParentLecture(std::make_shared<Meeting>("Staff"));
    EXPECT_EQ(byParent.getLecture(), nullptr);
}

TEST(LectureSession, DescriptionTeachersGroupsAndRelease) {
    auto s = makeSessionSchool();
    SimpleLectureSession session;
    session.setName("2");
    // Without a lecture the description is the bare name, and teachers and groups are empty lists
    // rather than errors.
    EXPECT_EQ(session.getDescription(), "2");
    EXPECT_TRUE(session.getProfessors().empty());
    EXPECT_TRUE(session.getGroups().empty());

    session.setLecture(s.mathsA);
    EXPECT_EQ(session.getDescription(), s.mathsA->getName() + " - 2");
    EXPECT_EQ(sessions_testing::namesOf(session.getProfessors()), (std::vector<std::string>{"Ada", "Ben"}));
    EXPECT_EQ(session.getGroups(), (std::vector<std::shared_ptr<StudentGroup>>{s.groupA}));
    EXPECT_EQ(session.getItinerary(), nullptr);

    // Releasing clears the stored reference, so the key is still written afterwards but holds
    // null.
    session.releaseResources();
    EXPECT_FALSE(session.lectureID.has_value());
    EXPECT_TRUE(session.toJson()["lectureID"].is_null());
}

TEST(LectureSession, LectureWithoutGroupGivesNoGroups) {
    SimpleLectureSession session;
    // This lecture was never added to a student group; the result must be an empty list, not a
    // list with a null entry.
    auto lecture = std::make_shared<GroupSimpleLecture>("Loose");
    session.setLecture(lecture);
    EXPECT_TRUE(session.getGroups().empty());
}

TEST(MeetingSession, TeachersComeFromTheParentMeeting) {
    MeetingSession session;
    EXPECT_TRUE(session.getProfessors().empty());
    auto s = makeSessionSchool();
    auto meeting = std::make_shared<Meeting>("Staff");
    meeting->setSchool(s.school);
    session.setLecture(meeting);
    // The parent need not be a lecture: a Meeting is returned here as well. It was given no
    // teachers, so the list stays empty after linking.
    EXPECT_EQ(session.getParentLecture(), meeting);
    EXPECT_TRUE(session.getProfessors().empty());
    EXPECT_FALSE(StandBySession().hasProfessor(s.ada));
}

}  // namespace
}  // namespace morvalen
