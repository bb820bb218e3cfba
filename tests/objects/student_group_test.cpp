/*
 * Checks a student group on its own and as part of a course: which rooms and lectures it accepts,
 * how it is read from and written to JSON, and how its links to teachers, rooms and sessions are
 * kept and released. Many links have two sides, such as a tutor id on the group and a group id on
 * the teacher, and the tests look at both. A group read as part of a course reaches the school
 * through that course until setSchool gives it one of its own, which matters for the teacher
 * lookup.
 */
#include "objects/student_group.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/course_tree_fixture.h"
#include "objects/group_simple_lecture.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/stand_by_session.h"
#include "objects/wisher.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using namespace morvalen::testing;

// The two arguments are the two things addLecture compares when it looks for duplicates. An id
// left at 0 marks a lecture that has none yet, so several of these can be added to one group.
std::shared_ptr<GroupSimpleLecture> lectureFor(std::optional<std::string> courseLectureId, std::int64_t id = 0) {
    auto lecture = std::make_shared<GroupSimpleLecture>("L");
    lecture->id = id;
    lecture->setCourseLectureID(std::move(courseLectureId));
    return lecture;
}

TEST(StudentGroup, SetRoomGivesARoomOnlyToAGroupWithoutOneAndNeverTheSentinel) {
    auto school = School::create();
    auto lab = addRoom(*school, "Lab");
    auto hall = addRoom(*school, "Hall");
    auto group = std::make_shared<StudentGroup>("A");
    group->id = 11;

    // Refused although the group has no room yet, so it is the sentinel itself that is turned down
    // and not a second room.
    EXPECT_FALSE(group->setRoom(Room::any()));
    EXPECT_TRUE(group->roomIDs().empty());

    int notified = 0;
    auto connection = group->addListener([&] { ++notified; });
    EXPECT_TRUE(group->setRoom(lab));
    // The link is recorded on both sides: the room stores the id of the group as text.
    EXPECT_EQ(lab->groupID, "11");
    EXPECT_EQ(notified, 1);

    // The group already has a room, so nothing may change: its list still names only the first
    // one, the other room gets no group id, and no listener is called.
    EXPECT_FALSE(group->setRoom(hall));
    EXPECT_FALSE(group->setRoom(Room::any()));
    EXPECT_EQ(group->roomIDs(), std::vector<std::string>{std::to_string(lab->id)});
    EXPECT_EQ(hall->groupID, std::nullopt);
    EXPECT_EQ(notified, 1);
}

TEST(StudentGroup, AddLectureRefusesDuplicatesByIdAndByCourseLecture) {
    auto group = std::make_shared<StudentGroup>("A");
    LogCapture log;

    EXPECT_TRUE(group->addLecture(lectureFor("5", 21)));
    // The id 22 is new, but course lecture 5 is already taken by lecture 21.
    EXPECT_FALSE(group->addLecture(lectureFor("5", 22)));
    EXPECT_TRUE(
        log.contains("WARNING: StudentGroup A: Duplicate GroupLecture for CourseLecture 5 - a GroupLecture "
                     "for this CourseLecture already exists in group"));
    // The reverse case: course lecture 6 is new, but the id 21 is in use.
    EXPECT_FALSE(group->addLecture(lectureFor("6", 21)));
    EXPECT_TRUE(log.contains("WARNING: StudentGroup A: Duplicate GroupLecture ID 21 - already exists in group"));

    // New lectures not yet linked to a course lecture are never duplicates.
    EXPECT_TRUE(group->addLecture(lectureFor("0")));
    EXPECT_TRUE(group->addLecture(lectureFor("0")));
    EXPECT_TRUE(group->addLecture(lectureFor(std::nullopt)));
    // One lecture linked to course lecture 5, two with "0" and one without any link make 4; the
    // two refused ones left nothing behind.
    ASSERT_EQ(group->getLectures().size(), 4u);
    EXPECT_EQ(group->getLectures().back()->studentGroup(), group);
}

TEST(StudentGroup, NormalGroupWritesNeitherKindNorFeeders) {
    StudentGroup group("A");
    EXPECT_EQ(keysOf(group.toJson()),
              (std::vector<std::string>{"id", "name", "groupLectures", "professorIDs", "tutorProfessorID", "roomIDs",
                                        "complete", "autoFillWeekGaps", "color", "timeCollectionID", "wisher",
                                        "imported", "additional", "importParameters"}));

    // A diversification group writes two more keys, placed directly after groupLectures, while a
    // normal group leaves them out altogether.
    group.kind = GroupKind::diversification;
    group.feederGroupIds = {11, 12};
    const Json out = group.toJson();
    const auto keys = keysOf(out);
    // Stops the test before keys[4] could be read past the end.
    ASSERT_GE(keys.size(), 5u);
    EXPECT_EQ(keys[2], "groupLectures");
    EXPECT_EQ(keys[3], "kind");
    EXPECT_EQ(keys[4], "feederGroupIds");
    EXPECT_EQ(out["kind"], "diversification");
    EXPECT_EQ(out["feederGroupIds"], Json::parse("[11, 12]"));
}

TEST(StudentGroup, JsonRoundTripKeepsEveryStoredField) {
    const Json map = Json::parse(R"({
        "id": 11, "name": "A",
        "groupLectures": [{"id": 21, "name": "Maths", "courseLectureID": "5", "numStudents": 25,
                           "sessionIDs": ["1", "2"], "professorIDs": ["3"], "roomIDs": ["4"],
                           "checking": true, "numSynchronisations": 1, "colorOverride": "#00FF00",
                           "active": false, "notes": "n", "imported": true, "additional": "x",
                           "importParameters": {"k": "v"}}],
        "kind": "diversification", "feederGroupIds": [],
        "professorIDs": ["3", "7"], "tutorProfessorID": "3", "roomIDs": ["4"],
        "complete": false, "autoFillWeekGaps": true, "color": "#123456", "timeCollectionID": "2",
        "wisher": {"wishes": [[2, 0, 0], [0, 1, 2]]},
        "imported": true, "additional": "extra", "importParameters": {"src": "fet"}
    })");
    // The values are chosen to differ from the defaults where possible, such as complete false and
    // autoFillWeekGaps true, so a field that was not read would show up in the comparison.
    auto group = StudentGroup::fromJson(map);
    const Json out = group->toJson();
    for (const auto& [key, value] : map.items()) {
        // Left out of the direct comparison because the writer adds a type to each lecture that
        // the input does not have.
        if (key == "groupLectures") continue;
        EXPECT_EQ(out[key], value) << key;
    }
    // Keys and their order match the input. That includes feederGroupIds, which is written for a
    // diversification group even when it is empty.
    EXPECT_EQ(keysOf(out), keysOf(map));
    ASSERT_EQ(out["groupLectures"].size(), 1u);
    EXPECT_EQ(out["groupLectures"][0]["type"], "simple");
    // Once written, the form is stable: reading and writing it again gives the same document,
    // lectures included.
    EXPECT_EQ(StudentGroup::fromJson(out)->toJson(), out);
    EXPECT_EQ(group->getLectures().front()->studentGroup(), group);
    // The wishes are a grid, and (1, 2) is the third entry of the second row [0, 1, 2], hence 2.
    EXPECT_EQ(group->getWisher()->getWish(1, 2), 2) << "the students' unavailable times are kept";
}

TEST(StudentGroup, ReaderDefaultsAndLenientKeys) {
    struct Case {
        const char* json;
        GroupKind kind;
        const char* color;
    };
    // Only the exact lower-case text selects diversification. Another spelling or a number falls
    // back to normal without an error, and a null color reads like a missing one.
    const Case cases[] = {
        {R"({})", GroupKind::normal, "#00FF00"},
        {R"({"kind": "normal", "color": null})", GroupKind::normal, "#00FF00"},
        {R"({"kind": "Diversification"})", GroupKind::normal, "#00FF00"},
        {R"({"kind": 1})", GroupKind::normal, "#00FF00"},
        {R"({"kind": "diversification", "color": "#ABCDEF"})", GroupKind::diversification, "#ABCDEF"},
    };
    for (const auto& c : cases) {
        auto group = StudentGroup::fromJson(Json::parse(c.json));
        EXPECT_EQ(group->kind, c.kind) << c.json;
        EXPECT_EQ(group->getColor(), c.color) << c.json;
        EXPECT_TRUE(group->complete) << c.json;
        EXPECT_FALSE(group->autoFillWeekGaps) << c.json;
        EXPECT_EQ(group->getSchool(), nullptr) << c.json;
    }
    // Import parameters that are not an object are ignored.
    EXPECT_TRUE(StudentGroup::fromJson(Json::parse(R"({"importParameters": [1]})"))->getImportParameters().empty());
}

// Unlike kind and importParameters, these keys are strict. The expected types differ between
// lists: professorIDs holds texts, so [3] fails, while feederGroupIds holds numbers, so ["1"]
// fails. An error inside a nested lecture makes the read of the whole group fail.
TEST(StudentGroup, ReaderFailsOnValuesOfTheWrongType) {
    for (const char* json :
         {R"({"professorIDs": [3]})", R"({"roomIDs": "4"})", R"({"feederGroupIds": ["1"]})", R"({"complete": "yes"})",
          R"({"groupLectures": [3]})", R"({"groupLectures": [{"sessionIDs": [1]}]})", R"({"id": "11"})"}) {
        EXPECT_THROW(StudentGroup::fromJson(Json::parse(json)), TypeError) << json;
    }
}

TEST(StudentGroup, ReaderWarnsOfOldCourseIdAndKeepsATopLevelBranch) {
    LogCapture log;
    auto group = StudentGroup::fromJson(Json::parse(R"({
        "id": 11, "courseID": "1",
        "groupLectures": [{"type": "sub", "id": 31, "name": "French", "professorIDs": ["3"], "roomIDs": [],
                           "doOptional": true, "courseLectureID": "5", "groupMultiLectureID": "30",
                           "courseSubLectureID": "8"}]
    })"));
    // The old key brings a warning but does not stop the read, and the rest of the group is
    // loaded.
    EXPECT_TRUE(log.contains("WARNING: StudentGroup 11: Migrating from old courseID format. "));
    EXPECT_TRUE(log.contains("WARNING: Unexpected GroupSubLecture at top level, skipping"));
    // Kept as a simple lecture: its teachers and course link survive.
    ASSERT_EQ(group->getLectures().size(), 1u);
    auto lecture = group->getLectures().front();
    // The cast proves the change of class: the entry was stored with type "sub" and comes back as
    // a GroupSimpleLecture.
    EXPECT_NE(std::dynamic_pointer_cast<GroupSimpleLecture>(lecture), nullptr);
    EXPECT_EQ(lecture->id, 31);
    EXPECT_EQ(lecture->professorIDs(), std::vector<std::string>{"3"});
    EXPECT_EQ(lecture->courseLectureID(), "5");
}

TEST(StudentGroup, LinkingToACourseAddsTheMissingLunchAndBreakLecturesOnly) {
    auto school = School::create();
    LogCapture log;
    // Group A brings its own Lunch, linked to course lecture -10, and group B brings no lectures,
    // so one document covers both the partial and the full addition.
    auto course = loadCourse(*school, Json::parse(R"({
        "id": 1, "name": "First year",
        "courseLectures": [{"id": 5, "name": "Maths"}],
        "studentGroups": [
            {"id": 11, "name": "A", "groupLectures": [{"id": 40, "name": "Lunch", "courseLectureID": "-10"}]},
            {"id": 12, "name": "B"}
        ]
    })"));
    const auto groups = course->studentGroups();
    ASSERT_EQ(groups.size(), 2u);
    // Yields the linked course lecture ids in list order, so that both the choice and the order of
    // the added lectures are compared.
    const auto courseLectureIdsOf = [](const StudentGroup& group) {
        std::vector<std::string> ids;
        for (const auto& lecture : group.getLectures()) ids.push_back(lecture->courseLectureID().value_or("none"));
        return ids;
    };
    // A already had its Lunch; neither group gets a lecture of Maths from the link.
    EXPECT_EQ(courseLectureIdsOf(*groups[0]), (std::vector<std::string>{"-10", "-11"}));
    EXPECT_EQ(courseLectureIdsOf(*groups[1]), (std::vector<std::string>{"-10", "-11"}));
    // The Lunch that was read keeps its id 40, which shows that it was not replaced by an added
    // one.
    EXPECT_EQ(groups[0]->getLectures()[0]->id, 40);
    EXPECT_TRUE(log.contains("INFO: Task 16.5.4: Auto-added default lecture Lunch to Group B"));
    EXPECT_TRUE(log.contains("INFO: Task 16.5.4: Auto-added default lecture Break to Group A"));

    // A group read from a document has no school of its own: temporary negative ids, no sessions,
    // and the course lecture keeps "0" for the school's repairs.
    const auto added = groups[1]->getLectures();
    EXPECT_LT(added[0]->id, 0);
    EXPECT_LT(added[1]->id, 0);
    // The temporary ids must differ within a group, because addLecture refuses an id that is
    // already present.
    EXPECT_NE(added[0]->id, added[1]->id);
    EXPECT_TRUE(added[0]->sessionIDs().empty());
    EXPECT_EQ(course->getLecture(School::lunchLectureId)->groupLectureIDs(), std::vector<std::string>{"0"});
    // The group was given no time collection in the document and ends up with the one of the
    // school.
    EXPECT_EQ(groups[1]->getTimeCollection(), school->getTimeCollection());
    EXPECT_EQ(groups[1]->getWisher()->getWishes().size(), 5u);
}

TEST(StudentGroup, GroupReadFromADocumentFindsRoomsAndTutorThroughItsCourseButNoTeachers) {
    auto school = School::create();
    auto ada = addTeacher(*school, "Ada");
    auto lab = addRoom(*school, "Lab");
    Json map = twoGroupCourse();
    // The ids are only known once the teacher and the room are in the school, so they are written
    // into the document before it is loaded.
    map["studentGroups"][0]["professorIDs"] = Json::array({std::to_string(ada->id)});
    map["studentGroups"][0]["tutorProfessorID"] = std::to_string(ada->id);
    map["studentGroups"][0]["roomIDs"] = Json::array({std::to_string(lab->id)});
    auto course = loadCourse(*school, map);
    auto group = course->studentGroups().front();

    // The teacher list stays empty while the group has no school of its own, although
    // hasProfessor, getTutor and getRooms already answer. Code that lists teachers must therefore
    // call setSchool first, as the end of this test does.
    EXPECT_TRUE(group->getProfessors().empty());
    EXPECT_TRUE(group->hasProfessor(ada));
    EXPECT_EQ(group->getTutor(), ada);
    EXPECT_EQ(group->getRooms(), std::vector<std::shared_ptr<RoomInstance>>{lab});
    const auto assignments = group->getEnhancedRoomAssignments();
    ASSERT_EQ(assignments.size(), 1u);
    // The room is named by the group itself, so it counts as its own and not as inherited.
    EXPECT_EQ(assignments[0].source(), RoomAssignmentSource::studentGroup);
    EXPECT_FALSE(assignments[0].inherited());

    group->setSchool(school);
    EXPECT_EQ(group->getProfessors(), std::vector<std::shared_ptr<Professor>>{ada});
}

TEST(StudentGroup, RoomsAreThoseWhoseIdIsWrittenOutInSchoolOrder) {
    auto school = School::create();
    auto lab = addRoom(*school, "Lab");
    auto hall = addRoom(*school, "Hall");
    const auto labId = std::to_string(lab->id);
    const auto hallId = std::to_string(hall->id);
    Json map = twoGroupCourse();
    // A padded or signed id names no room; the rooms come in the school's order, not the list's.
    map["studentGroups"][0]["roomIDs"] = Json::array({labId, "0" + hallId, hallId, "x"});
    map["studentGroups"][1]["roomIDs"] = Json::array({"0" + labId, "+" + hallId});
    const auto groups = loadCourse(*school, map)->studentGroups();
    // Built by walking the rooms of the school, so the test does not depend on where the two new
    // rooms stand in that list.
    std::vector<std::shared_ptr<RoomInstance>> expected;
    for (const auto& room : school->rooms())
        if (room == lab || room == hall) expected.push_back(room);
    // The list held four texts, of which only the plain ids of Lab and Hall count, so each room
    // comes once.
    EXPECT_EQ(groups[0]->getRooms(), expected);
    // Both texts would give a valid id if parsed as numbers, so the match has to compare the text.
    EXPECT_TRUE(groups[1]->getRooms().empty());
}

TEST(StudentGroup, SetTutorMovesTheGroupBetweenTeachers) {
    auto school = School::create();
    auto ada = addTeacher(*school, "Ada");
    auto ben = addTeacher(*school, "Ben");
    auto course = loadCourse(*school, twoGroupCourse());
    auto group = course->studentGroups().front();
    int notified = 0;
    auto connection = group->addListener([&] { ++notified; });

    group->setTutor(ada);
    // Setting the same tutor again notifies a second time, but the teacher still lists the group
    // only once.
    group->setTutor(ada);
    EXPECT_EQ(ada->tutorGroupIDs(), std::vector<std::string>{"11"});
    EXPECT_EQ(notified, 2);
    // Changing the tutor takes the group off the old teacher and enters it with the new one; null
    // then removes it without a successor.
    group->setTutor(ben);
    EXPECT_TRUE(ada->tutorGroupIDs().empty());
    EXPECT_EQ(ben->tutorGroupIDs(), std::vector<std::string>{"11"});
    group->setTutor(nullptr);
    EXPECT_TRUE(ben->tutorGroupIDs().empty());
    EXPECT_EQ(group->tutorProfessorID(), std::nullopt);
}

TEST(StudentGroup, ReleaseResourcesFreesSessionsAndLetsGoOfTeachersAndRooms) {
    auto school = School::create();
    auto ada = addTeacher(*school, "Ada");
    auto lab = addRoom(*school, "Lab");
    auto course = loadCourse(*school, twoGroupCourse());
    auto group = course->studentGroups().front();
    // The links are built from both sides before the release: the group names its teacher and
    // room, and the teacher and room name the group, so leftovers on either side would be found.
    group->setSchool(school);
    group->addProfessor(ada);
    ada->setTutor(*group);
    group->setRoom(lab);
    lab->use(*group);
    auto session = std::make_shared<StandBySession>();
    session->setLocation(2, 3);
    session->setStatus(SessionStatus::fixed);
    school->addSession(session);
    // The session reaches the group only through this lecture, so the release has to free the
    // sessions while it can still get at the lectures.
    group->getLectures().front()->addSession(session);

    group->releaseResources();
    EXPECT_TRUE(group->getLectures().empty());
    EXPECT_TRUE(group->professorIDs().empty());
    EXPECT_TRUE(group->roomIDs().empty());
    // The other side of the links is cleared as well; neither the teacher nor the room still
    // refers to the released group.
    EXPECT_TRUE(ada->tutorGroupIDs().empty());
    EXPECT_TRUE(lab->userIDs().empty());
    // The session itself outlives the lecture that listed it and goes back to being unplaced and
    // free.
    EXPECT_EQ(session->day, -1);
    EXPECT_EQ(session->hour, -1);
    EXPECT_EQ(session->status, SessionStatus::free);
}

}  // namespace
}  // namespace morvalen
