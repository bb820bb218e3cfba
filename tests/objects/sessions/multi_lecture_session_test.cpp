/*
 * Tests the session of a multi-lecture, whose branches run side by side, each with its own
 * teachers and rooms. Rooms and teachers can come from two sources: the mappings kept in the
 * session, keyed by branch id as text, and the branches themselves, reached through the bound
 * lecture. Most tests start from the Options fixture, which has one mapped and one unmapped
 * branch, and then change a mapping or a branch to see which source wins. A session that is bound
 * to no lecture serves as the counterpart, since it has mappings but nothing to resolve them with.
 * The last tests cover the stored JSON form and its type checks.
 */
#include "objects/sessions/multi_lecture_session.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "objects/group_multi_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/sessions/resources.h"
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

// Group A's multi-lecture "Options" (25) with branches French (31: mapped to the lab, teacher Ada)
// and German (32: unmapped, own rooms hall and gym, teachers Ben and Ada), and one session of it.
struct Options {
    // Must stay the first member: members are initialised in this order, and the constructor takes
    // its teachers, rooms and groups from here.
    SessionSchool s = makeSessionSchool();
    std::shared_ptr<TestSubLecture> french = std::make_shared<TestSubLecture>("French", 31);
    std::shared_ptr<TestSubLecture> german = std::make_shared<TestSubLecture>("German", 32);
    std::shared_ptr<GroupMultiLecture> multi;
    std::shared_ptr<MultiLectureSession> session = std::make_shared<MultiLectureSession>();

    Options() {
        french->teachers = {s.ada};
        // Ada teaches in both branches, so the tests also see whether a teacher met twice is
        // listed once.
        german->teachers = {s.ben, s.ada};
        german->ownRooms = {s.hall, s.gym};
        multi = s.addMultiLecture({french, german});
        s.school->addSession(session);
        // The session reaches its branches only through this parent, so without it the mapping
        // made next could not be resolved to rooms.
        session->setParentLecture(multi);
        // Only French gets a mapping. German is left without one, so that it has to fall back on
        // its own rooms.
        session->assignRoomToSubLecture(*french, *s.lab);
    }
};

// ---- Length ----

TEST(MultiLectureSessionLength, DurationInMinutesRoundsToSlots) {
    // The values fit minutes divided by 60, halves rounded up, and at least 1: 90 gives 1.5 and so
    // 2, 150 gives 2.5 and so 3, 89 stays below 1.5 and gives 1, and 20 would give 0 but is raised
    // to 1.
    const std::pair<std::int64_t, std::int64_t> cases[] = {{90, 2}, {20, 1}, {30, 1}, {89, 1}, {150, 3}, {600, 10}};
    for (const auto& [minutes, slots] : cases) {
        MultiLectureSession session;
        session.setDuration(minutes);
        EXPECT_EQ(session.length(), slots) << minutes;
        // There are two lengths: setDuration changes the session's own one, read by length(), and
        // leaves the base length behind getLength() at 1.
        EXPECT_EQ(session.getLength(), 1) << minutes;
    }
    MultiLectureSession session;
    session.setOwnLength(4);
    int notified = 0;
    auto connection = session.addListener([&] { ++notified; });
    // Zero and negative values are ignored in both setters. The own length stays 4, and since
    // nothing changed, nobody is notified.
    session.setDuration(0);
    session.setDuration(-30);
    session.setLength(0);
    EXPECT_EQ(session.length(), 4);
    EXPECT_EQ(notified, 0);
    session.setDuration(60);
    EXPECT_EQ(notified, 1);
}

// Shows which of the two lengths each calculation uses. They agree after loading and are then made
// to differ, since equal lengths would hide a mix-up.
TEST(MultiLectureSessionLength, OwnLengthSpansTheIntervalBaseLengthTheDuration) {
    const auto week = sessions_testing::shortWeek();
    const auto session =
        Session::createFromJson(Json::parse(R"({"type": "MultiLectureSession", "length": 2, "day": 0, "hour": 1})"));
    auto multi = std::dynamic_pointer_cast<MultiLectureSession>(session);
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->length(), 2);
    EXPECT_EQ(multi->getLength(), 2);
    multi->setTimeCollection(week);

    // From here the own length is 3 and the base length 2. The interval covers 150 minutes, the
    // span of three slots, while getDuration answers 105 for two, and the JSON stores the own
    // length.
    multi->setLength(3);
    EXPECT_EQ(multi->length(), 3);
    EXPECT_EQ(multi->getLength(), 2);
    EXPECT_EQ(multi->getInterval(), MVInterval(0, 530, 150));
    EXPECT_EQ(multi->getDuration(0, 1), 105);
    EXPECT_EQ(multi->toJson()["length"], 3);
}

// ---- Rooms and teachers of the branches ----

TEST(MultiLectureSessionRooms, MappedAndOwnRoomsOfTheBranches) {
    Options o;
    // The school lists its rooms by name: gym, hall, lab.
    EXPECT_EQ(namesOf(o.session->getAllRooms()), (Names{"Gym", "Hall", "Lab"}));
    // Without a branch, or with null for one, the question is about the whole session and gives
    // the same rooms as getAllRooms.
    EXPECT_EQ(namesOf(o.session->getRooms()), (Names{"Gym", "Hall", "Lab"}));
    EXPECT_EQ(namesOf(o.session->getRooms(nullptr)), (Names{"Gym", "Hall", "Lab"}));
    EXPECT_EQ(namesOf(o.session->getRooms(o.french)), (Names{"Lab"}));
    // For a single unmapped branch the rooms come in the branch's own order, hall before gym, not
    // in the name order of the school.
    EXPECT_EQ(namesOf(o.session->getRooms(o.german)), (Names{"Hall", "Gym"}));
    EXPECT_EQ(o.session->getSubLecture(o.s.hall), o.german);
    EXPECT_EQ(o.session->getSubLecture(o.s.lab), o.french);
    // French is mapped: its own rooms no longer count.
    o.french->ownRooms = {o.s.gym};
    EXPECT_EQ(o.session->getSubLecture(o.s.gym), o.german);
    EXPECT_EQ(o.session->getSubLecture(std::make_shared<RoomInstance>("Elsewhere")), nullptr);

    // An empty mapping counts as none.
    o.session->deleteRoomForSubLecture(*o.s.lab, *o.french);
    EXPECT_EQ(namesOf(o.session->getRooms(o.french)), (Names{"Gym"}));
    EXPECT_EQ(namesOf(o.session->getAllRooms()), (Names{"Gym", "Hall"}));
}

TEST(MultiLectureSessionRooms, UnreadableBranchesAndMissingSchoolGiveNothing) {
    Options o;
    // A branch that cannot be read is skipped without failing the whole query: the lab of French
    // is still found, and Ada still counts as a teacher through French, while Ben is gone.
    o.german->broken = true;
    EXPECT_EQ(namesOf(o.session->getAllRooms()), (Names{"Lab"}));
    EXPECT_TRUE(o.session->getRooms(o.german).empty());
    EXPECT_EQ(o.session->getSubLecture(o.s.hall), nullptr);
    EXPECT_EQ(namesOf(o.session->getResources()->professors()), (Names{"Ada"}));

    MultiLectureSession unbound;
    // The mapping can be written without a lecture or a school, because it holds only ids. Turning
    // those ids back into rooms and branches is what fails, and the answers are then empty or
    // null.
    unbound.assignRoomToSubLecture(*o.french, *o.s.lab);
    EXPECT_TRUE(unbound.getAllRooms().empty());
    EXPECT_TRUE(unbound.getRooms(o.french).empty());
    EXPECT_TRUE(unbound.getSubLectures().empty());
    EXPECT_EQ(unbound.getSubLecture(o.s.lab), nullptr);
}

TEST(MultiLectureSessionRooms, MappingEditsNotifyAsStated) {
    Options o;
    int notified = 0;
    auto connection = o.session->addListener([&] { ++notified; });
    // The lab is already mapped to French by the fixture. Assigning it again changes nothing and
    // stays silent.
    o.session->assignRoomToSubLecture(*o.french, *o.s.lab);
    EXPECT_EQ(notified, 0);
    o.session->assignRoomToSubLecture(*o.german, *o.s.gym);
    EXPECT_EQ(notified, 1);
    // Without a mapping for the branch: nothing, no notification.
    MultiLectureSession other;
    auto otherConnection = other.addListener([&] { ++notified; });
    other.deleteRoomForSubLecture(*o.s.lab, *o.french);
    EXPECT_EQ(notified, 1);
    // With one: notifies even when the room was not in it.
    o.session->deleteRoomForSubLecture(*o.s.hall, *o.german);
    EXPECT_EQ(notified, 2);
    o.session->deleteRoomForSubLecture(*o.s.gym, *o.german);
    EXPECT_EQ(notified, 3);
    ASSERT_EQ(o.session->subLectureRoomMappings.size(), 2u);
    // Removing the last room leaves the entry for German in place, second after French in the
    // order of assignment. Code that counts entries must therefore not take each of them for a
    // mapped branch.
    EXPECT_TRUE(o.session->subLectureRoomMappings[1].second.empty());
}

TEST(MultiLectureSessionTeachers, MappingAndOwnLectureAnswerForTeachers) {
    Options o;
    EXPECT_FALSE(o.session->hasProfessor(nullptr));
    EXPECT_TRUE(o.session->hasProfessor(o.s.ben));  // through the multi-lecture's branches
    EXPECT_FALSE(o.session->hasProfessor(o.s.cleo));
    // Both sides are ids as text: branch 31 is French and teacher 3 is Cleo. She teaches in
    // neither branch, so a positive answer can only come from the mapping.
    o.session->subLectureProfessorMappings = {{"31", "3"}};
    EXPECT_TRUE(o.session->hasProfessor(o.s.cleo));
    EXPECT_EQ(o.session->getSubLectureForProfessor(o.s.cleo), o.french);
    // The search for a teacher's branch looks at the mapping only. Ada teaches in both branches
    // but is not mapped, so the result is null.
    EXPECT_EQ(o.session->getSubLectureForProfessor(o.s.ada), nullptr);

    MultiLectureSession unbound;
    unbound.subLectureProfessorMappings = {{"31", "3"}};
    // Comparing ids needs no school, so hasProfessor works on an unbound session. Finding the
    // branch needs the lecture and gives null.
    EXPECT_TRUE(unbound.hasProfessor(o.s.cleo));
    EXPECT_FALSE(unbound.hasProfessor(o.s.ada));
    EXPECT_EQ(unbound.getSubLectureForProfessor(o.s.cleo), nullptr);
}

TEST(MultiLectureSessionTeachers, PrioritiesDefaultToSession) {
    Options o;
    // Only German, branch 32, has an entry. French has none and so gets the default.
    o.session->roomPriorities = {{"32", RoomPriority::course}};
    EXPECT_EQ(o.session->getRoomPriority(*o.german), RoomPriority::course);
    EXPECT_EQ(o.session->getRoomPriority(*o.french), RoomPriority::session);
    EXPECT_EQ(roomPriorityFromInt(codeOf(RoomPriority::global)), RoomPriority::global);
    // A code that belongs to no priority becomes session instead of an error, which lets stored
    // data with unknown codes still load.
    EXPECT_EQ(roomPriorityFromInt(77), RoomPriority::session);
    EXPECT_EQ(toString(RoomPriority::lecture), "RoomPriority.lecture");
}

// ---- Binding ----

TEST(MultiLectureSessionBinding, OnlyLecturesBindAndReleaseEmptiesTheMaps) {
    Options o;
    EXPECT_EQ(o.session->getLecture(), o.multi);
    EXPECT_EQ(o.session->getTimeCollection(), o.s.school->getTimeCollection());
    EXPECT_EQ(o.session->getSubLectures().size(), 2u);

    LogCapture capture;
    // A meeting is refused with both a warning and an exception, and the check comes before the
    // change, so the old lecture stays bound.
    EXPECT_THROW(o.session->setLecture(std::make_shared<Meeting>("Staff")), ArgumentError);
    EXPECT_TRUE(capture.contains("WARNING: MultiLectureSession.setLecture called with non-Lecture object"));
    EXPECT_EQ(o.session->getLecture(), o.multi);

    // Fills the other two maps, since the fixture only sets a room mapping. Otherwise their being
    // empty after the release would prove nothing.
    o.session->subLectureProfessorMappings = {{"31", "1"}};
    o.session->roomPriorities = {{"31", RoomPriority::lecture}};
    o.session->releaseResources();
    EXPECT_TRUE(o.session->subLectureRoomMappings.empty());
    EXPECT_TRUE(o.session->subLectureProfessorMappings.empty());
    EXPECT_TRUE(o.session->roomPriorities.empty());

    o.session->setParentLecture(nullptr);
    EXPECT_EQ(o.session->getLecture(), nullptr);
}

// ---- Resources ----

TEST(MultiLectureSessionResources, BranchesGiveTeachersAndRoomsTheLectureItsGroup) {
    Options o;
    // Neither the week pattern, nor the session's own room, nor its children take part.
    o.session->weekPattern = 0;
    // Leaves French without any room and gives the lab to the session itself. If the session's own
    // room counted, the lab would show up in the result below.
    o.session->deleteRoomForSubLecture(*o.s.lab, *o.french);
    o.session->setAssignedRoom(o.s.lab);
    // The child holds a different lecture, s.mathsB. Its data must not leak into the result, which
    // lists group A alone.
    auto ownChild = o.s.addSession(o.s.mathsB);
    ASSERT_TRUE(o.session->addSession(ownChild));

    auto resources = o.session->getResources();
    EXPECT_EQ(namesOf(resources->professors()), (Names{"Ada", "Ben"}));
    EXPECT_EQ(namesOf(resources->rooms()), (Names{"Gym", "Hall"}));
    EXPECT_EQ(resources->groups(), (std::vector<std::shared_ptr<StudentGroup>>{o.s.groupA}));
    EXPECT_EQ(resources->getLecture(), o.multi);
    EXPECT_EQ(resources->week, 0);

    // A teacher mapping replaces the branches' teachers; unknown and non-numeric ids are skipped.
    o.session->subLectureProfessorMappings = {{"31", "3"}, {"32", "x"}, {"33", "99"}};
    // The map is a public field, so assigning to it tells nobody. The notification is sent by hand
    // before the resources are asked for again.
    o.session->notifyListeners();
    resources = o.session->getResources();
    EXPECT_EQ(namesOf(resources->professors()), (Names{"Cleo"}));
}

TEST(MultiLectureSessionResources, DepthAndCycleTestsNameTheKind) {
    Options o;
    const std::string idText = std::to_string(o.session->id);
    LogCapture capture;
    // The limit lies between 10 and 11: depth 11 is refused with an empty result and a log entry,
    // while depth 10 at the end of this test still gives both teachers.
    EXPECT_TRUE(o.session->generateResources(11)->professors().empty());
    EXPECT_TRUE(
        capture.contains("error: Max depth exceeded in resource aggregation for MultiLectureSession " + idText));
    // The path holds the ids of the sessions already visited. Finding its own id there, the
    // session stops and returns an empty result, which keeps a loop of children from recursing
    // without end.
    std::set<std::string> path{idText};
    EXPECT_TRUE(o.session->generateResources(3, &path)->professors().empty());
    EXPECT_TRUE(capture.contains("error: Circular reference detected in MultiLectureSession " + idText));
    EXPECT_EQ(namesOf(o.session->generateResources(10)->professors()), (Names{"Ada", "Ben"}));

    // Without a lecture: an empty result, no lecture.
    MultiLectureSession unbound;
    // The result object itself is still there, so callers may use it without a null check and find
    // only its lecture missing.
    EXPECT_EQ(unbound.getResources()->getLecture(), nullptr);
}

// ---- Stored form ----

TEST(MultiLectureSessionJson, ReadsAndWritesTheMappings) {
    // Leaves out requireSameBuilding to check its default, puts branch 32 before 31 to check that
    // the order is kept, and uses the unknown priority code 99.
    const Json stored = Json::parse(R"({
        "type": "MultiLectureSession", "id": 60, "day": 2, "hour": 3, "length": 2, "status": 0,
        "roomID": null, "lectureID": "25", "weekPattern": 1, "evenOdd": false, "childSessionIDs": [],
        "subLectureRoomMappings": {"32": ["3", "2"], "31": []},
        "subLectureProfessorMappings": {"31": "1"},
        "roomPriorities": {"31": 99, "32": 2},
        "allowRoomSharing": true, "dataEnvironmentRef": "env"
    })");
    auto session = std::dynamic_pointer_cast<MultiLectureSession>(Session::createFromJson(stored));
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->subLectureRoomMappings, (MultiLectureSession::RoomMappings{{"32", {"3", "2"}}, {"31", {}}}));
    EXPECT_EQ(session->subLectureProfessorMappings, (MultiLectureSession::ProfessorMappings{{"31", "1"}}));
    EXPECT_EQ(session->roomPriorities,
              (MultiLectureSession::Priorities{{"31", RoomPriority::session}, {"32", RoomPriority::course}}));
    EXPECT_TRUE(session->allowRoomSharing);
    EXPECT_FALSE(session->requireSameBuilding);
    EXPECT_EQ(session->dataEnvironmentRef, "env");
    EXPECT_EQ(session->weekPattern, 1);

    const Json written = session->toJson();
    std::vector<std::string> keys;
    for (const auto& [key, value] : written.items()) keys.push_back(key);
    // The order of the keys is part of the expectation: the JSON type keeps insertion order, so
    // moving a field in the writer makes this comparison fail.
    EXPECT_EQ(keys, (std::vector<std::string>{"id",
                                              "sort",
                                              "name",
                                              "valid",
                                              "deleted",
                                              "alias",
                                              "importParameters",
                                              "day",
                                              "hour",
                                              "length",
                                              "status",
                                              "roomID",
                                              "lectureID",
                                              "type",
                                              "weekPattern",
                                              "evenOdd",
                                              "childSessionIDs",
                                              "subLectureRoomMappings",
                                              "subLectureProfessorMappings",
                                              "roomPriorities",
                                              "allowRoomSharing",
                                              "requireSameBuilding",
                                              "dataEnvironmentRef"}));
    EXPECT_EQ(written["type"], "MultiLectureSession");
    EXPECT_EQ(written["subLectureRoomMappings"], stored["subLectureRoomMappings"]);
    // The unknown code 99 was read as session and is written as 0, so reading and writing once
    // tidies the data and does not restore the input.
    EXPECT_EQ(written["roomPriorities"], Json::parse(R"({"31": 0, "32": 2})"));
    EXPECT_EQ(written["length"], 2);

    // Compares with the first output and not with the input, because only the former already has
    // all keys and the corrected priority. A second pass must then change nothing.
    const auto again = std::dynamic_pointer_cast<MultiLectureSession>(Session::createFromJson(written));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->toJson(), written);
}

TEST(MultiLectureSessionJson, DefaultsAndWrongTypes) {
    // There is no type here: the key subLectureRoomMappings alone, even with null as its value,
    // makes the factory build a MultiLectureSession.
    auto session = std::dynamic_pointer_cast<MultiLectureSession>(
        Session::createFromJson(Json::parse(R"({"subLectureRoomMappings": null})")));
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->length(), 1);
    EXPECT_TRUE(session->subLectureRoomMappings.empty());
    EXPECT_FALSE(session->dataEnvironmentRef.has_value());
    // A missing reference is written as an explicit null, so the key is present in the output
    // either way.
    EXPECT_TRUE(session->toJson()["dataEnvironmentRef"].is_null());

    // Each text has one value of the wrong JSON type, such as a number where an id must be text or
    // an array in place of the object. Unlike an unknown priority code, a wrong type is not
    // replaced by a default but ends the reading with TypeError.
    for (const char* stored : {R"({"subLectureRoomMappings": {"31": [3]}})",
                               R"({"subLectureRoomMappings": {"31": "3"}})", R"({"subLectureRoomMappings": []})",
                               R"({"type": "MultiLectureSession", "subLectureProfessorMappings": {"31": 1}})",
                               R"({"type": "MultiLectureSession", "roomPriorities": {"31": "course"}})",
                               R"({"type": "MultiLectureSession", "allowRoomSharing": "yes"})",
                               R"({"type": "MultiLectureSession", "dataEnvironmentRef": 4})"}) {
        EXPECT_THROW(Session::createFromJson(Json::parse(stored)), TypeError) << stored;
    }
}

}  // namespace
}  // namespace morvalen
