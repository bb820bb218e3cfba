#include <gtest/gtest.h>

#include "objects/student_group.h"
#include "services/diversification/control_matrix.h"
#include "support/solver_school.h"

namespace morvalen {
namespace {

using namespace morvalen::testing;

// Groups 11 and 12 feed diversification group 13. Lecture 21 is common in 11; 24 is the
// diversification group's lecture of topic 3; 31 and 32 are topic 1 and 2 lectures of the feeders.
std::shared_ptr<School> diverSchool() {
    SchoolPlan plan;
    plan.grid(gridJson(2, hourSlots(3))).teacher(1).group(11).group(12).group(13);
    plan.groupJson(13)["kind"] = "diversification";
    plan.groupJson(13)["feederGroupIds"] = Json::array({11, 12});
    plan.lecture(21, 11, {1}).lecture(24, 13, {1}).lecture(31, 11, {1}).lecture(32, 12, {1});
    const std::vector<std::tuple<int, std::string, int>> roles = {
        {1024, "substitute", 3}, {1031, "main", 1}, {1032, "main", 2}};
    for (const auto& [id, role, topic] : roles) {
        plan.courseLecture(id)["diverRole"] = role;
        plan.courseLecture(id)["diverTopicId"] = topic;
    }
    plan.session(1, 21).session(4, 24, 0, 1).session(5, 31, 1, 0).session(6, 32);
    return plan.build();
}

TEST(ControlMatrix, CommonLectureAgainstATopicOfTheDiversificationGroup) {
    const auto school = diverSchool();
    const auto common = school->findSessionById("1");
    auto matrices = ControlMatrix::forSchool(*school);
    ASSERT_EQ(matrices.size(), 1u);
    const auto& matrix = matrices[0];
    ASSERT_EQ(matrix.feeders().size(), 2u);
    EXPECT_EQ(matrix.canPlace(*common, 0, 1), DiverPlacementVerdict::blockedCommonOnTyped);
    EXPECT_EQ(toString(matrix.canPlace(*common, 0, 2)), "DiverPlacementVerdict.allowed");
    EXPECT_TRUE(matrix.violations().empty());

    common->setLocation(0, 1);
    EXPECT_EQ(ControlMatrix::forSchool(*school)[0].violations(),
              (std::vector<DiverViolation>{{0, "commonAndDiver", 1}}));
    EXPECT_EQ(matrix.canPlace(*school->findSessionById("4"), 0, 1), DiverPlacementVerdict::blockedByCommon);
    EXPECT_TRUE(matrix.violations().empty()) << "a matrix is a snapshot until recomputed";
}

TEST(ControlMatrix, TwoTopicsInOneSlotAndASessionNeverBlocksItself) {
    const auto school = diverSchool();
    const auto matrix = ControlMatrix::forSchool(*school)[0];
    const auto topic1 = school->findSessionById("5");
    const auto topic2 = school->findSessionById("6");
    EXPECT_EQ(matrix.canPlace(*topic1, 1, 0), DiverPlacementVerdict::allowed);
    EXPECT_EQ(matrix.canPlace(*topic2, 1, 0), DiverPlacementVerdict::blockedTopicMismatch);
    EXPECT_EQ(matrix.canPlace(*topic2, 1, 1), DiverPlacementVerdict::allowed);
    topic2->setLocation(1, 0);
    auto fresh = ControlMatrix::forSchool(*school)[0];
    EXPECT_EQ(fresh.violations(), (std::vector<DiverViolation>{{1, "multipleTopics", 0}}));
    topic2->setLocation(-1, -1);
    fresh.recompute();
    EXPECT_TRUE(fresh.violations().empty());
}

}  // namespace
}  // namespace morvalen
