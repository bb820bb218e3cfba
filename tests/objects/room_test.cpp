/*
 * Checks a room alone and inside a school: the any-room sentinel, the JSON form, the links to
 * groups, categories, meetings and users, and the wisher. A room stores its links as id strings
 * and resolves them through its school, so tests that need the linked objects add the room to a
 * school first. Captured log lines are compared in full, so rewording a warning fails here.
 */
#include "objects/room.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/room_category.h"
#include "objects/school.h"
#include "objects/student_group.h"
#include "objects/wisher.h"
#include "support/json_keys.h"
#include "time/time_collection.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;

using testing::keysOf;

TEST(Room, AnyRoomSentinelsAreDistinctButEqual) {
    auto first = Room::any();
    auto second = Room::any();
    // Each call makes a new object, so code must compare by value or ask isSentinel; comparing
    // pointers would miss a match.
    EXPECT_NE(first, second);
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(first->hashCode(), second->hashCode());
    EXPECT_EQ(first->id, -10);
    EXPECT_EQ(first->getName(), "Any Room");
    EXPECT_TRUE(first->isSentinel());
    EXPECT_EQ(first->getSchool(), nullptr);
    EXPECT_EQ(first->toString(), "RoomInstance(id: -10, name: Any Room, students: 0)");
}

TEST(Room, AddMeetingRecordsEachMeetingOnceAndNothingOnTheSentinel) {
    Meeting meeting("Staff");
    meeting.id = 3;
    auto sentinel = Room::any();
    // The sentinel answers true yet records nothing, so the result alone does not prove that the
    // meeting was stored.
    EXPECT_TRUE(sentinel->addMeeting(meeting));
    EXPECT_TRUE(sentinel->meetingIDs().empty());

    RoomInstance room("Hall");
    int notified = 0;
    auto connection = room.addListener([&] { ++notified; });
    EXPECT_TRUE(room.addMeeting(meeting));
    // A repeat returns false and does not notify, which is why the counter below stays at 1.
    EXPECT_FALSE(room.addMeeting(meeting));
    EXPECT_EQ(room.meetingIDs(), std::vector<std::string>{"3"});
    EXPECT_EQ(notified, 1);
}

TEST(Room, StoredAnyIdMinusOneIsMigrated) {
    LogCapture capture;
    // The old id is replaced during the read, so the finished room already has -10. One read logs
    // two lines, and only the second names the room.
    auto migrated = Room::fromJson(Json::parse(R"({"id": -1, "name": "Anywhere"})"));
    EXPECT_EQ(migrated->id, -10);
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                   "WARNING: Migrating room ID from -1 to -10 (ANY constant fix)",
                                   "WARNING: Room \"Anywhere\": Migrated ANY constant from -1 to -10",
                               }));
    // Drops the earlier lines, so the next check sees only what reading the current id logs, which
    // is nothing.
    capture.clear();
    EXPECT_EQ(Room::fromJson(Json::parse(R"({"id": -10})"))->id, -10);
    EXPECT_TRUE(capture.lines().empty());
}

TEST(Room, EmptyMapReadsAsDefaults) {
    // No key is required. Even this read gives the room a wisher, while an unset link stays
    // nullopt instead of becoming an empty string.
    auto room = Room::fromJson(Json::object());
    EXPECT_EQ(room->getName(), "");
    EXPECT_EQ(room->id, 0);
    EXPECT_EQ(room->roomType, "classroom");
    EXPECT_TRUE(room->active);
    EXPECT_EQ(room->numStudents, 0);
    EXPECT_TRUE(room->sessionIDs().empty());
    EXPECT_TRUE(room->userIDs().empty());
    EXPECT_EQ(room->groupID, std::nullopt);
    EXPECT_NE(room->getWisher(), nullptr);
}

TEST(Room, NewRoomWritesExactlyItsKeysInOrder) {
    const Json written = RoomInstance("Lab").toJson();
    EXPECT_EQ(keysOf(written),
              (std::vector<std::string>{"id", "name", "numStudents", "categoryID", "groupID", "roomType", "active",
                                        "description", "sessionIDs", "meetingIDs", "userIDs", "comments", "imported",
                                        "additional", "importParameters"}));
    // Unset links are written as null and not left out, so the key list is the same whether or not
    // they are set.
    EXPECT_TRUE(written["categoryID"].is_null());
    EXPECT_TRUE(written["groupID"].is_null());
    EXPECT_EQ(written["roomType"], "classroom");
}

TEST(Room, RoundTripKeepsEveryKey) {
    const Json stored = Json::parse(R"({
        "id": 4, "name": "Lab", "numStudents": 24, "categoryID": "4", "groupID": "7", "roomType": "lab",
        "active": false, "description": "second floor", "sessionIDs": ["1"], "meetingIDs": ["2"],
        "userIDs": ["3"], "comments": [{"day": 1, "hour": 2, "comment": "closed"}], "imported": true,
        "additional": "x", "importParameters": {"code": "L1"}
    })");
    auto room = Room::fromJson(stored);
    EXPECT_EQ(room->toJson().dump(), stored.dump());

    Json withAlias = stored;
    // The extra key does not fail the read, but it is dropped and a save no longer contains it.
    withAlias["alias"] = "L";
    EXPECT_EQ(Room::fromJson(withAlias)->toJson().dump(), stored.dump());
}

TEST(Room, GroupAndCategoryChangeTheValueHash) {
    auto room = Room::fromJson(Json::parse(R"({"id": 2, "name": "Lab", "categoryID": "4", "groupID": "7"})"));
    // The hash follows the room's values, so a room kept in a container keyed by it could not be
    // found again after such an edit.
    const auto before = room->hashCode();
    StudentGroup group("1A");
    group.id = 9;
    room->setGroup(group);
    EXPECT_EQ(room->toJson()["groupID"], "9");
    EXPECT_NE(room->hashCode(), before);

    auto category = std::make_shared<RoomCategory>("Labs");
    category->id = 5;
    // Setting a category updates both sides, the room's categoryID and the category's own list.
    // The second call must not list room 2 twice.
    room->setCategory(category);
    room->setCategory(category);
    EXPECT_EQ(room->categoryID, std::optional<std::string>("5"));
    EXPECT_EQ(category->roomIDs(), std::vector<std::string>{"2"});
    // Null is a valid argument and clears the link.
    room->setCategory(nullptr);
    EXPECT_EQ(room->categoryID, std::nullopt);
    EXPECT_EQ(room->getCategory(), nullptr);
    // The groupID is still "9", but the room has no school in which to look it up.
    EXPECT_EQ(room->getGroup(), nullptr);
}

TEST(Room, WronglyTypedValuesFailTheRead) {
    // There is no loose conversion: the number 1 does not count as true, nor "20" as 20.
    for (const char* text : {R"({"sessionIDs": [1]})", R"({"numStudents": "20"})", R"({"comments": [3]})",
                             R"({"groupID": 7})", R"({"active": 1})"}) {
        EXPECT_THROW(Room::fromJson(Json::parse(text)), TypeError) << text;
    }
}

TEST(Room, UsersAndLiberation) {
    RoomInstance room("Hall");
    MVObject lecture("Maths");
    lecture.id = 8;
    int notified = 0;
    auto connection = room.addListener([&] { ++notified; });
    room.use(lecture);
    room.use(lecture);
    EXPECT_EQ(room.userIDs(), std::vector<std::string>{"8"});
    EXPECT_EQ(notified, 1);
    MVObject stranger("Other");
    stranger.id = 99;
    // Id 99 never used the room, yet liberate notifies all the same, unlike a repeated use; the
    // counter goes from 1 to 2.
    room.liberate(stranger);
    EXPECT_EQ(notified, 2);
    room.liberate(lecture);
    EXPECT_TRUE(room.userIDs().empty());
}

TEST(Room, UsersResolveAsLecturesNotAsOtherKindsThatShareTheNumber) {
    auto school = School::create();
    auto course = school->addCourse(std::make_shared<Course>("First"));
    auto teacher = std::make_shared<Professor>("Ada");
    teacher->id = 5;
    school->addProfessor(teacher);
    auto room = school->addRoom(std::make_shared<RoomInstance>("Hall"));

    // A user is stored as a bare id that does not tell its kind. Looking up 5 among all the
    // school's objects would find the teacher Ada.
    MVObject unknownUser;
    unknownUser.id = 5;
    room->use(unknownUser);
    // The test does not add lecture -10; the course has it already. The any-room sentinel has the
    // same number, which does no harm because users are looked up as lectures.
    room->use(*course->getLecture(-10));
    MVObject gone;
    gone.id = 99;
    room->use(gone);
    // Id 5 names a teacher but no lecture, so it is dropped like 99; the Lunch lecture stays.
    EXPECT_EQ(room->getUsers(), std::vector<std::shared_ptr<MVObject>>{course->getLecture(-10)});
}

TEST(Room, MissingSchoolWarnsExceptOnSentinels) {
    RoomInstance room("Hall");
    room.id = 3;
    LogCapture capture;
    // Without a school the lists come back empty with one warning each, so a caller that must tell
    // this from an unused room has to check the school itself.
    EXPECT_TRUE(room.getUsers().empty());
    EXPECT_TRUE(room.getMeetings().empty());
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                   "WARNING: Room 3: Cannot access users - school reference is null",
                                   "WARNING: Room 3: Cannot access meetings - school reference is null",
                               }));
    capture.clear();
    EXPECT_TRUE(Room::any()->getUsers().empty());
    EXPECT_TRUE(Room::any()->getMeetings().empty());
    EXPECT_TRUE(capture.lines().empty());
    // Unlike the lists, the time collection has no empty fallback: asking for it without a school
    // throws. The cast to void marks the result as deliberately ignored.
    EXPECT_THROW((void)room.getTimeCollection(), StateError);
}

TEST(Room, MeetingsAndRecordedSessions) {
    auto school = School::create();
    auto room = school->addRoom(std::make_shared<RoomInstance>("Hall"));
    auto meeting = school->addMeeting(std::make_shared<Meeting>("Staff"));
    // A requirement can give a room by name or by id. Deleting the meeting from the room removes
    // both forms and leaves "Gym", which names another room.
    meeting->roomRequirements = {"Hall", std::to_string(room->id), "Gym"};
    room->addMeeting(*meeting);
    EXPECT_EQ(room->getMeetings(), std::vector<std::shared_ptr<Meeting>>{meeting});
    room->deleteMeeting(*meeting);
    EXPECT_TRUE(room->meetingIDs().empty());
    EXPECT_EQ(meeting->roomRequirements, std::vector<std::string>{"Gym"});

    auto read = Room::fromJson(Json::parse(R"({"sessionIDs": ["1", "2", "3"]})"));
    // The argument lists the ids to keep and the result counts those dropped: 3 - 1 = 2, then 0
    // when nothing is left to drop.
    EXPECT_EQ(read->retainSessionIDs({"2"}), 2);
    EXPECT_EQ(read->sessionIDs(), std::vector<std::string>{"2"});
    EXPECT_EQ(read->retainSessionIDs({"2"}), 0);
    read->free();
    EXPECT_TRUE(read->sessionIDs().empty());
}

TEST(Room, ResetControllerReshapesOnlyAMismatchedWisher) {
    auto school = School::create();
    auto room = school->addRoom(std::make_shared<RoomInstance>("Hall"));
    room->getWisher()->setWish(1, 2, Wisher::impossible);
    // The wisher still fits the grid here, so the reset must leave the wish in place.
    room->resetController();
    EXPECT_EQ(room->getWisher()->getWish(1, 2), Wisher::impossible);

    // A grid edit the room has not followed yet (while loading, so the school does not react).
    school->setLoading(true);
    school->getTimeCollection()->setNumSlots(0, 6);
    school->setLoading(false);
    // Day 0 now has 6 slots and the wisher no longer fits, so this reset rebuilds it. The rebuild
    // loses earlier wishes, even on days whose size was not edited: the one at (1, 2) is back to
    // good.
    room->resetController();
    EXPECT_EQ(room->getWisher()->getWishes().size(), 5u);
    EXPECT_EQ(room->getWisher()->getWishes()[0].size(), 6u);
    EXPECT_EQ(room->getWisher()->getWish(1, 2), Wisher::good);
    EXPECT_EQ(room->getColor().hex(), "#FFFFFF");
}

}  // namespace
}  // namespace morvalen
