/*
 * Tests group lectures that are split into branches, where a group's students are divided among
 * sub-lectures with their own teachers and rooms. The multi-lecture derives much of its state from
 * the branches: whether it is performed, which teachers it has and which rooms it uses. The tests
 * read such lectures from JSON or take them from a prepared school, change a branch or the course
 * side, and check that the multi-lecture, its branches, the sessions and the rooms still agree.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "objects/course_tree_fixture.h"
#include "support/multi_lecture_school.h"
#include "utils/developer_log.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;
using testing::keysOf;
using testing::MultiLectureSchool;
using testing::namesOf;

// The smallest branch a test needs; further keys such as "doOptional" are added to the result
// where a test wants them.
Json branchMap(std::int64_t id, const std::string& name) {
    return Json{{"type", "sub"}, {"id", id}, {"name", name}};
}

TEST(GroupMultiLecture, ReaderKeepsTheFileOrderAndSortingWaitsForLoadingToEnd) {
    Json map = Json::parse(R"({"id": 30, "name": "Options", "sessionIDs": [4, "5"], "doOptional": false})");
    map["subLectures"] = Json::array({branchMap(31, "b"), branchMap(32, "A")});
    auto multi = GroupMultiLecture::fromJson(map);
    EXPECT_EQ(multi->sessionIDs(), (std::vector<std::string>{"4", "5"}));  // numbers taken as text
    EXPECT_EQ(namesOf(multi->subLectures()), (std::vector<std::string>{"b", "A"}));
    for (const auto& branch : multi->subLectures()) EXPECT_EQ(branch->getGroupMultiLecture(), multi);

    // The loading flag is passed on to the branches. While it is set, an added branch goes to the
    // end, as "a" does below.
    multi->setLoading(true);
    for (const auto& branch : multi->subLectures()) EXPECT_TRUE(branch->isLoading());
    // Without a school no id can be drawn, so the branches come with their own.
    const auto numbered = [](const std::string& name, std::int64_t id) {
        auto branch = std::make_shared<GroupSubLecture>(name);
        branch->id = id;
        return branch;
    };
    EXPECT_TRUE(multi->addSubLecture(numbered("a", 33)));
    EXPECT_EQ(namesOf(multi->subLectures()), (std::vector<std::string>{"b", "A", "a"}));
    multi->setLoading(false);
    EXPECT_TRUE(multi->addSubLecture(numbered("C", 34)));
    // The first addition after loading sorts the whole list. Capitals come before small letters,
    // so the result is A, C, a, b and not an alphabetical mix.
    EXPECT_EQ(namesOf(multi->subLectures()), (std::vector<std::string>{"A", "C", "a", "b"}));
}

TEST(GroupMultiLecture, PerformedOnlyWhileABranchIs) {
    // The lecture's own flag says true but both branches say false. The answer follows the
    // branches, and one performed branch is enough to turn it.
    Json map = Json{{"id", 30}, {"doOptional", true}};
    map["subLectures"] = Json::array({branchMap(31, "x"), branchMap(32, "y")});
    map["subLectures"][0]["doOptional"] = false;
    map["subLectures"][1]["doOptional"] = false;
    auto multi = GroupMultiLecture::fromJson(map);
    EXPECT_FALSE(multi->isDoOptional());
    multi->subLectures()[1]->setDoOptional(true);
    EXPECT_TRUE(multi->isDoOptional());
}

TEST(GroupMultiLecture, TheGroupsChoiceReachesEveryBranchAndIsHeardWhenItChangesWhatIsRead) {
    MultiLectureSchool fixture;
    auto multi = fixture.multiOf(11);
    auto english = fixture.branch(11, 0);
    // A teacher is attached so that switching off has something to release.
    english->addProfessor(fixture.teacher(1));
    int notified = 0;
    auto connection = multi->addListener([&] { ++notified; });

    multi->setDoOptional(false);
    EXPECT_FALSE(multi->isDoOptional());
    for (const auto& branch : multi->subLectures()) EXPECT_FALSE(branch->isDoOptional());
    EXPECT_TRUE(english->subProfessorIDs().empty());  // a branch no longer taken lets its teachers go
    // The branches' own changes reach the lecture too; an unchanged choice reaches nobody.
    const int afterOff = notified;
    EXPECT_GE(afterOff, 1);
    multi->setDoOptional(false);
    EXPECT_EQ(notified, afterOff);
    multi->setDoOptional(true);
    EXPECT_TRUE(multi->isDoOptional());
    EXPECT_GT(notified, afterOff);
}

TEST(GroupMultiLecture, AddSubLectureRefusesAnEqualBranch) {
    MultiLectureSchool fixture;
    auto multi = fixture.multiOf(11);
    auto twin = std::make_shared<GroupSubLecture>("Twin");
    // Branches are equal when their ids are, so a different name does not help the twin.
    twin->id = 22;  // English's id
    EXPECT_FALSE(multi->addSubLecture(twin));
    auto fresh = std::make_shared<GroupSubLecture>("Drama");
    EXPECT_TRUE(multi->addSubLecture(fresh));
    // The new branch came without an id and drew 100 from the school. The generator then stands at
    // 101, so the refused twin used up none.
    EXPECT_EQ(fresh->id, 100);
    EXPECT_EQ(fixture.school->idGenerator().nextGroupLectureId(), 101);
}

TEST(GroupMultiLecture, WriterAndReaderOfTheMultiAndSubForms) {
    MultiLectureSchool fixture;
    auto english = fixture.branch(11, 0);
    english->setRoom(fixture.room(2));
    const Json written = fixture.multiOf(11)->toJson();
    auto keys = keysOf(written);
    // The last three keys are the ones specific to this form. "type" is among them, after the keys
    // shared with other group lectures.
    EXPECT_EQ(std::vector<std::string>(keys.end() - 3, keys.end()),
              (std::vector<std::string>{"type", "subLectureIDs", "subLectures"}));
    EXPECT_EQ(written["subLectureIDs"], Json::parse(R"(["22", "23"])"));
    // Compared as text, so key order and value types count: the branch's own id is a number, while
    // ids that refer to other objects are texts.
    EXPECT_EQ(written["subLectures"][0].dump(),
              R"({"type":"sub","id":22,"name":"English","professorIDs":[],"roomIDs":["2"],"doOptional":true,)"
              R"("courseLectureID":"5","groupMultiLectureID":"21","courseSubLectureID":"6"})");

    // An unlinked branch writes null whatever it was read with.
    Json loose = branchMap(90, "Latin");
    loose["courseSubLectureID"] = "99";
    auto unlinked = GroupSubLecture::fromJson(loose);
    // The id read is kept in the field, but the writer takes it from the linked course branch, and
    // without a link there is none.
    EXPECT_EQ(unlinked->courseSubLectureID, "99");
    const Json alone = unlinked->toJson();
    EXPECT_TRUE(alone["courseSubLectureID"].is_null());
    EXPECT_TRUE(alone["courseLectureID"].is_null());
    EXPECT_TRUE(alone["groupMultiLectureID"].is_null());
}

TEST(GroupMultiLecture, ReaderFailsOnWrongTypes) {
    const auto withBranches = [](Json branches) {
        Json map = Json{{"id", 30}};
        map["subLectures"] = std::move(branches);
        return map;
    };
    // Each input spoils one thing in a branch: a number in place of the object, a number in an id
    // list, a text in place of a list, and a number in place of a boolean. One bad branch makes
    // reading the whole lecture fail.
    EXPECT_THROW(GroupMultiLecture::fromJson(withBranches(Json::array({7}))), TypeError);
    EXPECT_THROW(GroupMultiLecture::fromJson(withBranches(Json::parse(R"([{"professorIDs": [3]}])"))), TypeError);
    EXPECT_THROW(GroupMultiLecture::fromJson(withBranches(Json::parse(R"([{"roomIDs": "1"}])"))), TypeError);
    EXPECT_THROW(GroupMultiLecture::fromJson(withBranches(Json::parse(R"([{"doOptional": 1}])"))), TypeError);
    auto kept = GroupSubLecture::fromJson(Json::parse(R"({"professorIDs": ["3", "3"]})"));
    // A branch keeps a repeated teacher id as it was read, unlike the session ids of a simple
    // lecture, where the repeat is dropped.
    EXPECT_EQ(kept->subProfessorIDs(), (std::vector<std::string>{"3", "3"}));
}

TEST(GroupMultiLecture, BranchOfARoomFromItsListOrFromASessionMapping) {
    MultiLectureSchool fixture;
    auto multi = fixture.multiOf(11);
    auto english = fixture.branch(11, 0);
    auto french = fixture.branch(11, 1);
    EXPECT_EQ(multi->getSubLectureByRoom(fixture.room(1)), nullptr);
    EXPECT_FALSE(multi->hasRoom(fixture.room(1)));
    // Room 3 is entered in the session's mapping and not through the branch's own setter, and that
    // alone is enough to find French by it.
    fixture.session(2)->assignRoomToSubLecture(*french, *fixture.room(3));
    EXPECT_EQ(multi->getSubLectureByRoom(fixture.room(3)), french);
    ASSERT_TRUE(english->setRoom(fixture.room(1)));
    EXPECT_EQ(multi->getSubLectureByRoom(fixture.room(1)), english);
    EXPECT_TRUE(multi->hasRoom(fixture.room(1)));
    // Every room any session maps, once each, in the school's room order.
    EXPECT_EQ(testing::idsOf(multi->rooms()), (std::vector<std::int64_t>{1, 3}));
}

TEST(GroupMultiLecture, TeachersOfTheBranches) {
    MultiLectureSchool fixture;
    auto multi = fixture.multiOf(11);
    ASSERT_TRUE(fixture.branch(11, 1)->setProfessor(fixture.teacher(2)));
    ASSERT_TRUE(fixture.branch(11, 0)->setProfessor(fixture.teacher(1)));
    // French got teacher 2 before English got teacher 1, yet the result is 1, 2: the order does
    // not depend on when the teachers were set.
    EXPECT_EQ(testing::idsOf(multi->professors()), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(multi->getSubLecture(fixture.teacher(2)), fixture.branch(11, 1));
    EXPECT_TRUE(multi->hasProfessor(fixture.teacher(1)));
    EXPECT_TRUE(multi->professorIDs().empty());  // the multi-lecture's own list is not touched
}

TEST(GroupMultiLecture, FreeSubLectureGivesBackOnlyRoomsChosenForTheSession) {
    Json body = testing::multiLectureBody();
    // Rooms 2 and 3 start out alike, both holding session 1 and both mapped to a branch there. The
    // one difference is the priority entry for French, so it alone decides what happens to the
    // room.
    body["rooms"][1]["sessionIDs"] = {"1"};
    body["rooms"][2]["sessionIDs"] = {"1"};
    body["sessions"][0]["subLectureRoomMappings"] = Json::parse(R"({"22": ["2"], "23": ["3"]})");
    body["sessions"][0]["roomPriorities"] = Json::parse(R"({"23": 2})");  // French: course level
    MultiLectureSchool fixture(body);
    auto multi = fixture.multiOf(11);
    multi->freeSubLecture(fixture.branch(11, 0));
    multi->freeSubLecture(fixture.branch(11, 1));
    // English has no priority entry, so room 2 counts as chosen for the session and gives it up.
    // French's room comes from the course level and keeps the session.
    EXPECT_TRUE(fixture.room(2)->sessionIDs().empty());
    EXPECT_EQ(fixture.room(3)->sessionIDs(), std::vector<std::string>{"1"});
}

TEST(GroupMultiLecture, BranchNamesFollowTheCourseSide) {
    MultiLectureSchool fixture;
    auto multi = fixture.multiOf(11);
    auto french = fixture.languages->subLectures()[1];
    // The qualified call runs the base class's setter even if a derived class overrides it, so the
    // group side has to learn the new name from updateSubLecture below.
    french->MVObject::setName("Arabic");
    multi->updateSubLecture(french);
    // The renamed branch is also sorted again: "Arabic" now stands before "English", where
    // "French" stood after it.
    EXPECT_EQ(namesOf(multi->subLectures()), (std::vector<std::string>{"Arabic", "English"}));
    multi->deleteSubLecture(french);
    EXPECT_EQ(namesOf(multi->subLectures()), std::vector<std::string>{"English"});
    auto stranger = std::make_shared<CourseSubLecture>("Nobody");
    stranger->id = 77;
    // No branch belongs to course branch 77, so both calls leave the list alone and raise no
    // error.
    multi->updateSubLecture(stranger);
    multi->deleteSubLecture(stranger);
    EXPECT_EQ(multi->subLectures().size(), 1u);
}

}  // namespace
}  // namespace morvalen
