/*
 * Checks how a course lecture is read from and written to JSON, and how it keeps in step with the
 * group lectures that perform it. The reader repairs a bad distribution or colour and logs it, but
 * throws TypeError for other values of the wrong type. The lecture stores the ids of its group
 * lectures as text, and asking for the objects compares that list with the school and may rewrite
 * it. Because repairs show in the log as well as in the result, many tests capture the log before
 * the call they check.
 */
#include "objects/course_lecture.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "objects/course.h"
#include "objects/course_simple_lecture.h"
#include "objects/course_sub_lecture.h"
#include "objects/course_tree_fixture.h"
#include "objects/group_lecture.h"
#include "objects/group_simple_lecture.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/student_group.h"
#include "utils/log_sink.h"
#include "utils/text.h"

namespace morvalen {
namespace {

using namespace morvalen::testing;

std::shared_ptr<CourseSimpleLecture> read(const char* json) {
    return CourseSimpleLecture::fromJson(Json::parse(json));
}

TEST(CourseLecture, ReaderDefaults) {
    auto lecture = read(R"({"name": "Maths"})");
    EXPECT_EQ(lecture->getName(), "Maths");
    EXPECT_EQ(lecture->id, 0);
    EXPECT_EQ(lecture->lectureType, "theory");
    EXPECT_EQ(lecture->sessionsPerWeek(), 1);
    EXPECT_EQ(lecture->getDistribution(), std::vector<std::int64_t>{1});
    EXPECT_EQ(lecture->getColor(), "#3F51B5");
    EXPECT_EQ(lecture->diverRole, DiverRole::common);
    EXPECT_TRUE(lecture->active);
    EXPECT_FALSE(lecture->optional);
    // A wisher is made even when the JSON has none, while a missing alias stays absent instead of
    // becoming an empty text.
    ASSERT_NE(lecture->getWisher(), nullptr);
    EXPECT_EQ(lecture->getAlias(), std::nullopt);
}

TEST(CourseLecture, ReaderRepairsADistributionThatDoesNotFit) {
    struct Case {
        const char* json;
        std::vector<std::int64_t> distribution;
        const char* line;
    };
    // A list is kept when it holds integers that add up to the count, as 2 + 2 = 4 does. With [2,
    // 1] the sum is 3, so four single slots replace it. The list [1.5, 0.5] adds up to 2 but is
    // still refused, because its entries are not integers.
    const Case cases[] = {
        {R"({"id": 5, "sessionsPerWeek": 4, "distribution": [2, 1]})",
         {1, 1, 1, 1},
         "WARNING: CourseLecture 5: Distribution sum (3) does not match sessions per week (4). Resetting to "
         "default."},
        {R"({"id": 5, "sessionsPerWeek": 4, "distribution": [2, 2]})", {2, 2}, nullptr},
        {R"({"id": 5, "sessionsPerWeek": 3})", {1, 1, 1}, nullptr},
        {R"({"id": 5, "sessionsPerWeek": 2, "distribution": "2"})", {1, 1}, nullptr},
        {R"({"id": 5, "sessionsPerWeek": 2, "distribution": [1.5, 0.5]})", {1, 1}, nullptr},
        // No sessions a week: the empty list it was written with reads back.
        {R"({"id": 5, "sessionsPerWeek": 0, "distribution": []})", {}, nullptr},
        {R"({"id": 5, "sessionsPerWeek": 0})", {}, nullptr},
    };
    for (const auto& c : cases) {
        LogCapture log;
        auto lecture = read(c.json);
        EXPECT_EQ(lecture->getDistribution(), c.distribution) << c.json;
        // A null line means that the log is not checked for that case, not that it stays empty:
        // the case with the text "2" does log, as tested below.
        if (c.line) {
            EXPECT_TRUE(log.contains(c.line)) << c.json;
        }
    }
    LogCapture log;
    read(R"({"id": 5, "sessionsPerWeek": 2, "distribution": "2"})");
    ASSERT_EQ(log.lines().size(), 1u);
    // Only the two ends of the line are compared, because the middle carries the text of the
    // underlying error.
    EXPECT_TRUE(text::startsWith(log.lines()[0], "error: CourseLecture 5: Failed to parse distribution: "));
    EXPECT_TRUE(text::endsWith(log.lines()[0], ". Using default."));
}

TEST(CourseLecture, ReaderRepairsABadColour) {
    // A text that is no hex colour and a value that is no text are repaired alike, with one log
    // line each.
    for (const char* json : {R"({"id": 5, "color": "blue"})", R"({"id": 5, "color": 12})"}) {
        LogCapture log;
        auto lecture = read(json);
        EXPECT_EQ(lecture->getColor(), "#3F51B5") << json;
        ASSERT_EQ(log.lines().size(), 1u) << json;
    }
    LogCapture log;
    read(R"({"id": 5, "color": "blue"})");
    EXPECT_TRUE(log.contains("WARNING: CourseLecture 5: Invalid color in JSON: blue, using default"));
    // A valid colour is accepted in lower case and given back in upper case.
    EXPECT_EQ(read(R"({"color": "#00ff00"})")->getColor(), "#00FF00");
}

TEST(CourseLecture, DiversificationRoleAndTopic) {
    struct Case {
        const char* json;
        DiverRole role;
        std::optional<std::int64_t> topic;
    };
    // The topic is kept only beside a role other than common. A missing role, or "Main" with a
    // capital, reads as common, and the topic 3 is then dropped.
    const Case cases[] = {
        {R"({"diverRole": "main", "diverTopicId": 3})", DiverRole::main, 3},
        {R"({"diverRole": "substitute", "diverTopicId": null})", DiverRole::substitute, std::nullopt},
        {R"({"diverTopicId": 3})", DiverRole::common, std::nullopt},
        {R"({"diverRole": "Main", "diverTopicId": 3})", DiverRole::common, std::nullopt},
    };
    for (const auto& c : cases) {
        auto lecture = read(c.json);
        EXPECT_EQ(lecture->diverRole, c.role) << c.json;
        EXPECT_EQ(lecture->diverTopicId, c.topic) << c.json;
    }
}

TEST(CourseLecture, ReaderFailsOnValuesOfTheWrongType) {
    // Each of these stops the reading, since no default is put in their place.
    for (const char* json :
         {R"({"relationIDs": [1]})", R"({"roomIDs": "1"})", R"({"groupLectureIDs": [2]})",
          R"({"sessionsPerWeek": "2"})", R"({"optional": 1})", R"({"name": 3})", R"({"importParameters": [1]})"}) {
        EXPECT_THROW(read(json), TypeError) << json;
    }
}

TEST(CourseLecture, WriterKeyOrder) {
    CourseSimpleLecture lecture("Maths");
    // A common lecture writes neither the role nor the topic, so the two keys are absent from this
    // list.
    const std::vector<std::string> common = {
        "id",       "name",       "timeCollectionID", "relationIDs", "lectureType", "sessionsPerWeek", "distribution",
        "optional", "seminar",    "groupLectureIDs",  "roomIDs",     "color",       "active",          "wisher",
        "imported", "additional", "importParameters", "alias",       "type"};
    EXPECT_EQ(keysOf(lecture.toJson()), common);
    EXPECT_EQ(lecture.toJson()["type"], "simple");

    lecture.diverRole = DiverRole::main;
    lecture.diverTopicId = 3;
    const auto keys = keysOf(lecture.toJson());
    // The two extra keys go in after "optional", at positions 8 and 9, and push "seminar" and the
    // rest back by two.
    ASSERT_EQ(keys.size(), common.size() + 2);
    EXPECT_EQ(keys[8], "diverRole");
    EXPECT_EQ(keys[9], "diverTopicId");
    EXPECT_EQ(lecture.toJson()["diverRole"], "main");

    CourseSubLecture branch("French");
    EXPECT_EQ(branch.toJson()["type"], "sub");
    EXPECT_EQ(keysOf(branch.toJson()).back(), "type");
}

TEST(CourseLecture, JsonRoundTrip) {
    CourseSimpleLecture lecture("Maths");
    // The values set here differ from the reader's defaults, so one that is written but not read
    // back makes the two JSON texts differ.
    lecture.id = 5;
    lecture.setAlias("Ma");
    lecture.setSeminar("Sciences");
    lecture.lectureType = "lab";
    lecture.optional = true;
    lecture.diverRole = DiverRole::substitute;
    lecture.diverTopicId = 2;
    lecture.relationIDs = {"8"};
    lecture.addRoomID("3");
    lecture.addGroupLectureID("21");
    lecture.setColor(MVColor::fromHex("#112233"));
    lecture.setImportParameter("src", "fet");
    const Json out = lecture.toJson();
    auto back = CourseSimpleLecture::fromJson(out);
    EXPECT_EQ(back->toJson(), out);
    // Comparing JSON with JSON would miss a value the writer leaves out, so these two are also
    // checked on the object.
    EXPECT_EQ(back->seminar(), "Sciences");
    EXPECT_EQ(back->getAlias(), "Ma");
}

TEST(CourseLecture, RoomAndGroupLectureIdLists) {
    CourseSimpleLecture lecture("Maths");
    auto lab = std::make_shared<RoomInstance>("Lab");
    lab->id = 3;
    auto hall = std::make_shared<RoomInstance>("Hall");
    hall->id = 4;
    lecture.assignRoom(lab);
    // The list keeps the first room: once the lab is assigned, assigning the hall does not add its
    // id 4, and removing "4" below finds nothing.
    lecture.assignRoom(hall);
    EXPECT_EQ(lecture.roomIDs(), std::vector<std::string>{"3"});
    EXPECT_FALSE(lecture.addRoomID("3"));
    EXPECT_FALSE(lecture.removeRoomID("4"));

    LogCapture log;
    EXPECT_TRUE(lecture.addGroupLectureID("21"));
    // An id is listed once. Adding it again returns false and logs a line, and so does removing an
    // id that is not listed.
    EXPECT_FALSE(lecture.addGroupLectureID("21"));
    EXPECT_EQ(lecture.groupLectureIDs(), std::vector<std::string>{"21"});
    EXPECT_TRUE(log.contains("INFO: CourseLecture 0: GroupLecture 21 already registered"));
    EXPECT_FALSE(lecture.removeGroupLectureID("22"));
    EXPECT_TRUE(log.contains("INFO: CourseLecture 0 (Maths): GroupLecture 22 not found in list"));
    EXPECT_TRUE(lecture.removeGroupLectureID("21"));
    EXPECT_TRUE(lecture.groupLectureIDs().empty());
}

TEST(CourseLecture, DescriptionWithoutACourse) {
    CourseSimpleLecture lecture("Maths");
    // The question mark takes the place of the course when there is none.
    EXPECT_EQ(lecture.getDescription(), "?: Maths");
}

TEST(CourseLecture, NewGroupLectureIsRegisteredAsZeroAndAddedToTheGroup) {
    auto lecture = std::make_shared<CourseSimpleLecture>("Maths");
    lecture->id = 5;
    auto group = std::make_shared<StudentGroup>("A");
    LogCapture log;
    // One call makes the object, lists it in the lecture and adds it to the group, so the caller
    // must not add it again.
    auto made = lecture->getNewGroupLecture(group);
    ASSERT_NE(std::dynamic_pointer_cast<GroupSimpleLecture>(made), nullptr);
    EXPECT_EQ(made->getName(), "Maths");
    EXPECT_EQ(made->id, 0);
    EXPECT_EQ(made->courseLectureID(), "5");
    // The new object still has id 0, so the lecture records "0". Such an entry goes stale once the
    // object gets a real id, and has to be replaced later.
    EXPECT_EQ(lecture->groupLectureIDs(), std::vector<std::string>{"0"});
    EXPECT_EQ(group->getLectures(), std::vector<std::shared_ptr<GroupLecture>>{made});
    EXPECT_EQ(made->studentGroup(), group);
    EXPECT_TRUE(log.contains("INFO: CourseLecture 5 (Maths): getNewGroupLecture for group \"A\""));
    EXPECT_TRUE(log.contains("INFO: CourseLecture 5 (Maths): Adding initial GroupLecture ID \"0\" (0) - Before: []"));
    EXPECT_TRUE(log.contains("INFO: CourseLecture 5 (Maths): After adding: [0]"));
}

TEST(CourseLecture, GroupLecturesSelfHealFromTheSchool) {
    auto school = School::create();
    Json map = twoGroupCourse();
    // The third group performs the lecture with id 25, which the lecture's own list does not
    // contain.
    map["studentGroups"].push_back(Json::parse(R"({"id": 13, "name": "C", "groupLectures": [
        {"id": 25, "name": "Maths", "courseLectureID": "5"}]})"));
    auto course = loadCourse(*school, map);
    auto maths = course->getLecture(5);
    ASSERT_EQ(maths->groupLectureIDs(), (std::vector<std::string>{"21", "23"}));

    LogCapture log;
    // This getter can change the lecture: it finds two of the three group lectures the school
    // holds, rebuilds the stored list and logs both steps.
    EXPECT_EQ(idsOf(maths->groupLectures()), (std::vector<std::int64_t>{21, 23, 25}));
    EXPECT_TRUE(
        log.contains("INFO: CourseLecture 5 (Maths): Self-healing _groupLectureIDs - found 2/3 "
                     "GroupLectures. Rebuilding list..."));
    EXPECT_TRUE(log.contains("INFO: CourseLecture 5 (Maths): Rebuilt _groupLectureIDs from 2 to 3 entries"));
    EXPECT_EQ(maths->groupLectureIDs(), (std::vector<std::string>{"21", "23", "25"}));

    // Once whole, nothing is printed.
    log.clear();
    EXPECT_EQ(maths->groupLectures().size(), 3u);
    EXPECT_TRUE(log.lines().empty());
}

TEST(CourseLecture, GroupLecturesReplaceAStaleIdEvenWhenTheCountMatches) {
    auto school = School::create();
    Json map = twoGroupCourse();
    // Two stored ids match two group lectures in number, but "0" belongs to none of them.
    // Comparing the counts alone would leave 23 out.
    map["courseLectures"][0]["groupLectureIDs"] = Json::parse(R"(["21", "0"])");
    auto course = loadCourse(*school, map);
    auto maths = course->getLecture(5);
    EXPECT_EQ(idsOf(maths->groupLectures()), (std::vector<std::int64_t>{21, 23}));
    EXPECT_EQ(maths->groupLectureIDs(), (std::vector<std::string>{"21", "23"}));
}

TEST(CourseLecture, GroupLecturesOfALectureSomeGroupsDoNotTakeKeepTheStoredList) {
    auto school = School::create();
    Json map = twoGroupCourse();
    // The second group no longer takes the lecture, so a single id is the complete list and must
    // come through unchanged.
    map["studentGroups"][1]["groupLectures"].erase(0);
    map["courseLectures"][0]["groupLectureIDs"] = Json::parse(R"(["21"])");
    auto course = loadCourse(*school, map);
    auto maths = course->getLecture(5);
    LogCapture log;
    EXPECT_EQ(idsOf(maths->groupLectures()), (std::vector<std::int64_t>{21}));
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(maths->groupLectureIDs(), (std::vector<std::string>{"21"}));
}

TEST(CourseLecture, RenamingReachesTheGroupLectures) {
    auto school = School::create();
    auto course = loadCourse(*school, twoGroupCourse());
    auto maths = course->getLecture(5);
    // The surrounding spaces are trimmed before the name is stored and passed on.
    maths->setName("  Algebra ");
    maths->setAlias("Alg");
    for (const auto& lecture : maths->groupLectures()) {
        // The qualified call reads the name stored in the base class, so the check cannot be met
        // by a name that GroupLecture works out in some other way.
        EXPECT_EQ(lecture->MVObject::getName(), "Algebra");
        EXPECT_EQ(lecture->getAlias(), "Alg");
    }
    EXPECT_EQ(maths->getName(), "Algebra");
}

}  // namespace
}  // namespace morvalen
