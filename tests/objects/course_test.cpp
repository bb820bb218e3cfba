/*
 * Checks how a course is read from and written to JSON, and how its lectures and groups behave
 * once it belongs to a school. Reading alone gives a course without a school. A second step ties
 * it to one, binds its children to the course and the school's week and brings in the Lunch and
 * Break lectures, which is why the counts after loading are higher than the data suggests. The
 * other tests cover sorting on events, notifications during loading and the release of references.
 */
#include "objects/course.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "objects/course_lecture.h"
#include "objects/course_simple_lecture.h"
#include "objects/course_tree_fixture.h"
#include "objects/group_lecture.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "objects/student_group.h"
#include "objects/wisher.h"
#include "utils/log_sink.h"
#include "utils/text.h"

namespace morvalen {
namespace {

using namespace morvalen::testing;

TEST(Course, ReaderDefaults) {
    auto course = Course::fromJson(Json::parse(R"({"name": "First year", "courseLectures": [{"id": 5}]})"));
    EXPECT_EQ(course->getName(), "First year");
    EXPECT_EQ(course->getColor(), "#0000FF");
    EXPECT_TRUE(course->schoolTime);
    EXPECT_TRUE(course->active);
    EXPECT_FALSE(course->isLoading());
    EXPECT_EQ(course->cycle, std::nullopt);
    EXPECT_EQ(course->getSchool(), nullptr);
    ASSERT_EQ(course->courseLectures().size(), 1u);
    // The entry names no type, and such a lecture is read as a simple one.
    EXPECT_NE(std::dynamic_pointer_cast<CourseSimpleLecture>(course->courseLectures()[0]), nullptr);
}

TEST(Course, ReaderFailsOnValuesOfTheWrongType) {
    // Values are not converted, so the text "1" is no valid ID. Mistakes inside a lecture or a
    // group also reach the caller of the course reader, and the failing text is printed with the
    // check.
    for (const char* json : {R"({"id": "1"})", R"({"courseLectures": [3]})", R"({"studentGroups": {}})",
                             R"({"studentGroups": [{"roomIDs": [1]}]})", R"({"color": 1})",
                             R"({"courseLectures": [{"sessionsPerWeek": "2"}]})"}) {
        EXPECT_THROW(Course::fromJson(Json::parse(json)), TypeError) << json;
    }
}

TEST(Course, TopLevelBranchIsKeptAsASimpleLectureWithAWarning) {
    LogCapture log;
    auto course = Course::fromJson(
        Json::parse(R"({"courseLectures": [{"id": 8, "name": "French", "type": "sub", "sessionsPerWeek": 2}]})"));
    // The word "skipping" does not mean that the lecture is lost: it stays in the list as a simple
    // lecture, with its ID 8 and its two sessions a week.
    EXPECT_TRUE(log.contains("WARNING: Unexpected CourseSubLecture at top level, skipping"));
    ASSERT_EQ(course->courseLectures().size(), 1u);
    auto lecture = course->courseLectures()[0];
    EXPECT_NE(std::dynamic_pointer_cast<CourseSimpleLecture>(lecture), nullptr);
    EXPECT_EQ(lecture->id, 8);
    EXPECT_EQ(lecture->sessionsPerWeek(), 2);
}

TEST(Course, FeederIdsNameOnlyNormalGroupsOfTheCourse) {
    auto course = Course::fromJson(Json::parse(R"({"studentGroups": [
        {"id": 11, "name": "A"},
        {"id": 12, "name": "B"},
        {"id": 13, "name": "Opt1", "kind": "diversification", "feederGroupIds": [12, 14, 11, 99, 13]},
        {"id": 14, "name": "Opt2", "kind": "diversification", "feederGroupIds": [13]}
    ]})"));
    const auto groups = course->studentGroups();
    // Of 12, 14, 11, 99 and 13, the first and third are normal groups and stay in the order given.
    // 14 is a diversification group, 99 is not in the course and 13 is the group itself. The last
    // group names only 13 and so ends up with no feeders.
    EXPECT_EQ(groups[2]->feederGroupIds, (std::vector<std::int64_t>{12, 11}));
    EXPECT_TRUE(groups[3]->feederGroupIds.empty());
}

TEST(Course, WriterKeyOrder) {
    auto course = std::make_shared<Course>("First year");
    const std::vector<std::string> keys = {"id",
                                           "name",
                                           "cycle",
                                           "tutorTime",
                                           "color",
                                           "courseLectures",
                                           "studentGroups",
                                           "comments",
                                           "schoolID",
                                           "loading",
                                           "schoolTime",
                                           "timeCollectionID",
                                           "description",
                                           "courseCode",
                                           "active",
                                           "imported",
                                           "additional",
                                           "importParameters"};
    // This course has no school, lectures or groups, yet their keys are written all the same.
    EXPECT_EQ(keysOf(course->toJson()), keys);

    course->addDiversificationTopic("Languages");
    const auto withTopics = keysOf(course->toJson());
    ASSERT_EQ(withTopics.size(), keys.size() + 1);
    // The topics key appears once there is a topic. It goes in after the groups and moves the
    // comments from index 7 to 8.
    EXPECT_EQ(withTopics[7], "diversificationTopics");
    EXPECT_EQ(withTopics[8], "comments");
}

TEST(Course, JsonRoundTripOfALoadedCourse) {
    auto school = School::create();
    Json map = twoGroupCourse();
    map["cycle"] = "Primary";
    map["tutorTime"] = 2;
    map["color"] = "#123456";
    map["comments"] = Json::parse(R"([{"day": 1, "hour": 2, "comment": "note"}])");
    map["diversificationTopics"] = Json::parse(R"([{"id": 1, "name": "Languages"}])");
    map["description"] = "d";
    map["courseCode"] = "1Y";
    map["active"] = false;
    map["importParameters"] = Json::parse(R"({"src": "fet"})");
    auto course = loadCourse(*school, map);
    const Json out = course->toJson();
    // Both IDs are written as text and come from the school that the course was loaded into.
    EXPECT_EQ(out["schoolID"], std::to_string(school->id));
    EXPECT_EQ(out["timeCollectionID"], std::to_string(school->getTimeCollection()->id));
    EXPECT_EQ(out["comments"], map["comments"]);
    EXPECT_EQ(out["diversificationTopics"], map["diversificationTopics"]);
    EXPECT_EQ(out["courseLectures"].size(), 4u);  // with Lunch and Break
    EXPECT_EQ(out["courseLectures"][0]["type"], "simple");

    auto again = School::create();
    // The written course already holds Lunch and Break, so loading it again must not add a second
    // pair.
    EXPECT_EQ(loadCourse(*again, out)->toJson(), out);
}

TEST(Course, ChildrenSortByTrimmedLowerCaseName) {
    auto course = Course::fromJson(Json::parse(R"({"name": "Groups", "studentGroups": [
        {"id": 11, "name": " b"}, {"id": 12, "name": "A"}, {"id": 13, "name": "c"}]})"));
    // Loading keeps the file's order; the next event about a group sorts the list.
    EXPECT_EQ(namesOf(course->studentGroups()), (std::vector<std::string>{" b", "A", "c"}));
    auto school = School::create();
    school->addCourse(course);
    course->restoreChildReferences(Json::object());
    // The event is given to the group, not the course, so this also shows that it is passed up to
    // the parent, which then sorts its list.
    course->studentGroups()[2]->processMVObjectEventString("change");
    EXPECT_EQ(namesOf(course->studentGroups()), (std::vector<std::string>{"A", " b", "c"}));

    // A delete event changes nothing.
    auto lectures =
        Course::fromJson(Json::parse(R"({"name": "Lectures", "courseLectures": [{"name": "b"}, {"name": "A"}]})"));
    school->addCourse(lectures);
    lectures->processMVObjectEvent(MVObjectEvent{MVObjectEventType::delete_, lectures->courseLectures()[0].get()});
    EXPECT_EQ(namesOf(lectures->courseLectures())[0], "b");
    lectures->processMVObjectEvent(MVObjectEvent{MVObjectEventType::change, lectures->courseLectures()[0].get()});
    // Plain character order would put Break and Lunch before the small b. Comparing in lower case
    // puts b ahead of break, so it comes second.
    EXPECT_EQ(namesOf(lectures->courseLectures()), (std::vector<std::string>{"A", "b", "Break", "Lunch"}));
}

TEST(Course, LegacyLectureTeachersGoToGroupLecturesWithoutTeachers) {
    auto school = School::create();
    auto ada = addTeacher(*school, "Ada");
    auto ben = addTeacher(*school, "Ben");
    Json map = twoGroupCourse();
    // Teachers stored on the course lecture are handed down to its group lectures on loading.
    // Group lecture 21 names none and receives both, while 23 already names Ben and keeps him
    // alone.
    map["courseLectures"][0]["professorIDs"] = Json::array({std::to_string(ada->id), std::to_string(ben->id)});
    map["studentGroups"][1]["groupLectures"][0]["professorIDs"] = Json::array({std::to_string(ben->id)});
    auto course = loadCourse(*school, map);
    const auto groups = course->studentGroups();
    EXPECT_EQ(groups[0]->getLecture(21)->professorIDs(),
              (std::vector<std::string>{std::to_string(ada->id), std::to_string(ben->id)}));
    EXPECT_EQ(groups[1]->getLecture(23)->professorIDs(), std::vector<std::string>{std::to_string(ben->id)});
    // Group lecture 22 belongs to a different course lecture, so it receives nobody.
    EXPECT_TRUE(groups[0]->getLecture(22)->professorIDs().empty());
    // The teacher's own list is filled as well, and leaves out 23, which did not take her.
    EXPECT_EQ(ada->lectureIDs(), std::vector<std::string>{"21"});

    // Teacher IDs must be text here, and a number makes the whole load fail.
    map["courseLectures"][0]["professorIDs"] = Json::array({3});
    EXPECT_THROW(loadCourse(*School::create(), map), TypeError);
}

TEST(Course, ReLinkingBindsLecturesAndGroupsToTheCourseAndItsWeek) {
    auto school = School::create();
    auto course = loadCourse(*school, twoGroupCourse());
    const auto week = school->getTimeCollection();
    for (const auto& lecture : course->courseLectures()) {
        EXPECT_EQ(lecture->getCourse(), course);
        EXPECT_EQ(lecture->timeCollectionID, std::to_string(week->id));
        // The wishes are there once the lecture is bound to the school's week.
        EXPECT_EQ(lecture->getWisher()->getWishes().size(), 5u);
    }
    for (const auto& group : course->studentGroups()) {
        EXPECT_EQ(group->getCourse(), course);
        EXPECT_EQ(group->getParentMVObject(), course.get());
        // Two come from the data, and Lunch and Break make up the four.
        EXPECT_EQ(group->getLectures().size(), 4u);
        for (const auto& lecture : group->getLectures()) {
            // A group lecture stores its course lecture as an ID, which loading must have resolved
            // to an object. The ID is printed if that did not happen.
            EXPECT_NE(lecture->courseLecture(), nullptr) << lecture->id;
            EXPECT_EQ(lecture->getSchool(), school);
        }
    }
}

TEST(Course, LoadingFlagReachesTheSubtreeAndSilencesSetCycle) {
    auto map = twoGroupCourse();
    // The flag is read from the data and handed down to the lectures, the groups and their group
    // lectures.
    map["loading"] = true;
    auto course = Course::fromJson(map);
    EXPECT_TRUE(course->isLoading());
    EXPECT_TRUE(course->courseLectures()[0]->isLoading());
    EXPECT_TRUE(course->studentGroups()[0]->isLoading());
    EXPECT_TRUE(course->studentGroups()[0]->getLectures()[0]->isLoading());

    int notified = 0;
    auto connection = course->addListener([&] { ++notified; });
    course->setCycle("Primary");
    EXPECT_EQ(course->cycle, "Primary");
    // While loading, the new value is stored but listeners hear nothing.
    EXPECT_EQ(notified, 0);
    course->setLoading(false);
    // Counting starts afresh, so that notifications from setLoading itself do not enter the
    // result.
    notified = 0;
    course->setCycle("Secondary");
    // A single change of the cycle notifies twice, so a listener must cope with more than one call
    // for one change.
    EXPECT_EQ(notified, 2);
}

TEST(Course, ReleaseResourcesLeavesTheLunchAndBreakLecturesAlone) {
    auto school = School::create();
    auto course = loadCourse(*school, twoGroupCourse());
    auto maths = course->getLecture(5);
    maths->addRoomID("3");
    maths->relationIDs = {"4"};
    auto lunch = course->getLecture(School::lunchLectureId);
    // Lunch gets the same room as Maths, so the two can be compared after the release.
    lunch->addRoomID("3");
    const auto groups = course->studentGroups();

    course->releaseResources();
    EXPECT_TRUE(maths->groupLectureIDs().empty());
    EXPECT_TRUE(maths->roomIDs().empty());
    EXPECT_TRUE(maths->relationIDs.empty());
    EXPECT_EQ(lunch->roomIDs(), std::vector<std::string>{"3"});
    // The exemption covers the course's Lunch and Break lectures, not the group's own list, which
    // is emptied completely.
    EXPECT_TRUE(groups[0]->getLectures().empty());
}

}  // namespace
}  // namespace morvalen
