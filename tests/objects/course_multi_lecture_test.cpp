/*
 * Follows changes to a course lecture that is split into sub-lectures down to the branches in the
 * student groups. A test changes the course side through addSubLecture, updateSubLecture or
 * deleteSubLecture, then reads the group side to see whether names, IDs and back references kept
 * in step. The ID checks rest on the fixture's data, where the sub-lectures are 6 and 7 and the
 * groups are 11, 12 and 13. Other tests build a lecture by hand to see what happens with a new
 * group, without a school and through JSON.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "objects/course_tree_fixture.h"
#include "support/multi_lecture_school.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;
using testing::idsOf;
using testing::keysOf;
using testing::MultiLectureSchool;
using testing::namesOf;

// The list's order is kept, so comparing the result checks sorting as well as content.
std::vector<std::string> names(const std::vector<std::shared_ptr<GroupSubLecture>>& branches) {
    return namesOf(branches);
}

TEST(CourseMultiLecture, AThirdSubLectureBranchesIntoEveryGroup) {
    MultiLectureSchool fixture;
    LogCapture log;
    auto german = std::make_shared<CourseSubLecture>("German");
    fixture.languages->addSubLecture(german);

    // The new sub-lecture gets 10, while the three group branches made by the same call get 100,
    // 101 and 102 below, so the two kinds do not share one run of numbers.
    EXPECT_EQ(german->id, 10);
    EXPECT_TRUE(log.contains("INFO: CourseMultiLecture 5 (Languages): Assigned ID 10 to sublecture \"German\""));
    EXPECT_EQ(idsOf(fixture.languages->subLectures()), (std::vector<std::int64_t>{6, 7, 10}));
    std::vector<std::int64_t> branchIds;
    for (std::int64_t groupId : {11, 12, 13}) {
        auto multi = fixture.multiOf(groupId);
        // German sorts after English and French, so index 2 is the new branch. The assertion ends
        // the test before that index is read from a shorter list.
        ASSERT_EQ(names(multi->subLectures()), (std::vector<std::string>{"English", "French", "German"}));
        auto branch = multi->subLectures()[2];
        branchIds.push_back(branch->id);
        EXPECT_TRUE(branch->isDoOptional());
        EXPECT_TRUE(branch->subProfessorIDs().empty());
        EXPECT_TRUE(branch->subRoomIDs().empty());
        // The link to the course side is held twice, as the ID in text and as a resolved object,
        // and both must name the same sub-lecture.
        EXPECT_EQ(branch->courseSubLectureID, "10");
        EXPECT_EQ(branch->getCourseSubLecture(), german);
        EXPECT_EQ(branch->getGroupMultiLecture(), multi);
        EXPECT_EQ(branch->studentGroup(), fixture.school->findStudentGroupById(groupId));
    }
    EXPECT_EQ(branchIds, (std::vector<std::int64_t>{100, 101, 102}));
    EXPECT_TRUE(log.contains("INFO: Created GroupSubLecture \"German\" for group \"B\""));
}

TEST(CourseMultiLecture, RenameAndDeleteSkipGroupsWithoutTheMultiLecture) {
    Json body = testing::multiLectureBody();
    // The third group stays in the course without a group lecture, so renaming, adding and
    // deleting have to pass over it instead of failing.
    body["courses"][0]["studentGroups"][2]["groupLectures"] = Json::array();  // C has none
    MultiLectureSchool fixture(body);
    auto english = fixture.languages->subLectures()[0];
    auto french = fixture.languages->subLectures()[1];

    // The qualified call runs the base class version even if a derived class overrides setName.
    // The groups are then brought up to date by updateSubLecture, which also moves the renamed
    // branch from first to last place.
    english->MVObject::setName("Spanish");
    fixture.languages->updateSubLecture(english);
    EXPECT_EQ(names(fixture.multiOf(11)->subLectures()), (std::vector<std::string>{"French", "Spanish"}));
    EXPECT_EQ(names(fixture.multiOf(12)->subLectures()), (std::vector<std::string>{"French", "Spanish"}));

    auto german = std::make_shared<CourseSubLecture>("German");
    fixture.languages->addSubLecture(german);
    EXPECT_EQ(fixture.multiOf(12)->subLectures().size(), 3u);

    int notified = 0;
    // Attached after the rename and the add, so the count covers the deletions alone.
    auto connection = fixture.languages->addListener([&] { ++notified; });
    fixture.languages->deleteSubLecture(french);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(idsOf(fixture.languages->subLectures()), (std::vector<std::int64_t>{6, 10}));
    EXPECT_EQ(names(fixture.multiOf(11)->subLectures()), (std::vector<std::string>{"German", "Spanish"}));
    fixture.languages->deleteSubLecture(french);  // no longer there
    EXPECT_EQ(notified, 1);
}

TEST(CourseMultiLecture, NewGroupLectureMirrorsTheSubLecturesInNameOrder) {
    auto school = School::create("", true);
    auto course = std::make_shared<Course>("Second year");
    school->addCourse(course);
    auto multi = std::make_shared<CourseMultiLecture>("Options");
    multi->id = 5;
    // The course is set before the sub-lectures are added, since a sub-lecture that cannot reach a
    // school keeps ID 0.
    multi->setCourse(course);
    // Insertion order would show as b, A, a in the group, while name order gives A, a, b.
    for (const char* name : {"b", "A", "a"}) multi->addSubLecture(std::make_shared<CourseSubLecture>(name));
    auto group = std::make_shared<StudentGroup>("D");
    group->setCourse(course);

    LogCapture log;
    auto made = std::dynamic_pointer_cast<GroupMultiLecture>(multi->getNewGroupLecture(group));
    ASSERT_NE(made, nullptr);
    // The group lecture comes back without an ID and is listed by the course lecture as "0",
    // although its branches already have IDs of their own.
    EXPECT_EQ(made->id, 0);
    EXPECT_EQ(made->courseLectureID(), "5");
    EXPECT_EQ(names(made->subLectures()), (std::vector<std::string>{"A", "a", "b"}));
    for (const auto& branch : made->subLectures()) {
        EXPECT_GT(branch->id, 0);
        EXPECT_EQ(branch->courseSubLectureID, std::to_string(branch->getCourseSubLecture()->id));
    }
    EXPECT_EQ(multi->groupLectureIDs(), std::vector<std::string>{"0"});
    EXPECT_EQ(group->getLectures().size(), 1u);
    EXPECT_TRUE(log.contains("INFO: CourseMultiLecture 5 (Options): getNewGroupLecture for group \"D\""));
    EXPECT_TRUE(log.contains("INFO: CourseMultiLecture 5 (Options): Adding initial GroupMultiLecture ID \"0\" (0)"));
}

TEST(CourseMultiLecture, SubLectureWithoutSchoolKeepsIdZero) {
    // With no course there is no school to give out IDs. The sub-lecture is still added, and a
    // warning tells that its ID is missing.
    CourseMultiLecture multi("Options");
    LogCapture log;
    auto branch = std::make_shared<CourseSubLecture>("Drama");
    multi.addSubLecture(branch);
    EXPECT_EQ(branch->id, 0);
    EXPECT_EQ(multi.subLectures().size(), 1u);
    EXPECT_TRUE(log.contains("WARNING: CourseSubLecture \"Drama\" added without School reference - ID not assigned"));
}

TEST(CourseMultiLecture, JsonKeepsTheSubLecturesInFileOrder) {
    MultiLectureSchool fixture;
    const Json written = fixture.languages->toJson();
    auto keys = keysOf(written);
    ASSERT_GE(keys.size(), 3u);
    // The ordered JSON type keeps keys as they were inserted, so their place can be checked: the
    // three keys of this kind of lecture come last.
    EXPECT_EQ(std::vector<std::string>(keys.end() - 3, keys.end()),
              (std::vector<std::string>{"type", "subLectureIDs", "subLectures"}));
    EXPECT_EQ(written["type"], "multi");
    EXPECT_EQ(written["subLectureIDs"], Json::parse(R"(["6", "7"])"));
    EXPECT_EQ(written["subLectures"][0]["type"], "sub");
    EXPECT_EQ(keysOf(written["subLectures"][0]).back(), "type");

    auto read = CourseMultiLecture::fromJson(written);
    EXPECT_EQ(read->id, 5);
    EXPECT_EQ(namesOf(read->subLectures()), (std::vector<std::string>{"English", "French"}));
    // Comparing the dumped text checks key order along with the values.
    EXPECT_EQ(read->toJson().dump(), written.dump());

    Json broken = written;
    // A number where an object belongs fails the whole read; the entry is not passed over.
    broken["subLectures"].push_back(3);
    EXPECT_THROW(CourseMultiLecture::fromJson(broken), TypeError);
}

}  // namespace
}  // namespace morvalen
