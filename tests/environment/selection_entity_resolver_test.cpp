#include "environment/selection_entity_resolver.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "objects/course.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/room_category.h"
#include "objects/school.h"
#include "support/tree_school_body.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

struct SelectionEntityResolverTest : ::testing::Test {
    std::shared_ptr<School> school = School::fromJson(testing::treeSchoolBody());
    std::vector<std::string> log;
    LogSink::Writer previous = LogSink::setWriter([this](std::string_view line) { log.emplace_back(line); });
    ~SelectionEntityResolverTest() override { LogSink::setWriter(previous); }

    std::shared_ptr<MVObject> resolve(const std::string& type, const std::optional<std::string>& id) {
        return resolveSelectionEntity(*school, type, id);
    }
};

TEST_F(SelectionEntityResolverTest, EachTypeIsLookedUpInItsOwnList) {
    const struct {
        std::string type;
        std::string id;
        std::string className;
        std::string name;
    } cases[] = {
        {"professor", "2", "Professor", "Ada"},
        {"room", "2", "RoomInstance", "R2"},
        // Category 2 is the category, not room 2.
        {"roomCategory", "2", "RoomCategory", "Labs"},
        {"course", "2", "Course", "Year B"},
        {"groups", "1", "Course", "Year A"},
        {"lectures", "2", "Course", "Year B"},
        {"group", "44", "StudentGroup", "A3"},
        {"course_lecture", "8", "CourseSimpleLecture", "Lab"},
        {"course_multi_lecture", "11", "CourseMultiLecture", "Languages"},
        {"group_lecture", "21", "GroupSimpleLecture", "Maths"},
        {"group_multi_lecture", "15", "GroupMultiLecture", "Languages"},
        {"course_sub_lecture", "112", "CourseSubLecture", "German"},
        {"group_sub_lecture", "151", "GroupSubLecture", "French"},
        {"meeting", "1", "Meeting", "Staff"},
    };
    for (const auto& c : cases) {
        const auto found = resolve(c.type, c.id);
        ASSERT_NE(found, nullptr) << c.type;
        EXPECT_EQ(found->className(), c.className) << c.type;
        EXPECT_EQ(std::to_string(found->id), c.id) << c.type;
        EXPECT_EQ(found->getName(), c.name) << c.type;
    }
    EXPECT_EQ(resolve("roomCategory", "2"), school->findRoomCategoryById(2));
    EXPECT_EQ(resolve("roomCategory", "1"), nullptr);
}

TEST_F(SelectionEntityResolverTest, BranchNodesUnknownTypesAndUnknownIdsGiveNone) {
    EXPECT_EQ(resolve("professor", std::nullopt), nullptr);
    EXPECT_EQ(resolve("professor", ""), nullptr);
    EXPECT_EQ(log.back(), "  entityId is null or empty - branch node selection");
    EXPECT_EQ(resolve("professor", "9"), nullptr);
    EXPECT_EQ(resolve("standby", "1"), nullptr);
    EXPECT_EQ(resolve("timetable", "1"), nullptr);
    EXPECT_EQ(log.back(), "  Unknown entity type: timetable");
}

}  // namespace
}  // namespace morvalen
