/*
 * Tests the check that two course lectures linked by an always-same-day relation meet on at least
 * one common day. One scenario is changed step by step and the check run again after each change,
 * so each result depends on the state left by the steps before it.
 */
#include "validation/checks/relation_checks.h"

#include <gtest/gtest.h>

#include "objects/relations/always_same_day_relation.h"
#include "objects/relations/never_same_day_relation.h"
#include "validation/checks/check_test_support.h"

namespace morvalen {
namespace {

using check_testing::CheckTest;

using RelationChecks = CheckTest;

TEST_F(RelationChecks, SameDayLecturesMustShareADay) {
    // Course lectures Maths (5: groups A and B) and Art (6: group A).
    auto relation = std::make_shared<AlwaysSameDayRelation>();
    relation->lecture1ID = "5";
    relation->lecture2ID = "6";
    s.school->addLectureRelation(relation);
    placed(s.mathsA, 0, 0);
    placed(s.mathsB, 2, 0);
    auto art = placed(s.artA, 2, 3, 1, SessionStatus::locked);
    AlwaysSameDayRelationCheck check;
    EXPECT_TRUE(run(check, s.school).empty());

    // Maths stands on days 0 and 2, so moving Art from 2 to 3 removes the only shared day. Art is
    // still locked here, which shows that locked sessions count as settled.
    art->day = 3;
    auto problems = run(check, s.school);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].title(), "Related lectures never share a day");
    EXPECT_EQ(problems[0].description(),
              "“Maths” and “Art” must meet on at least one common day, but their sessions never coincide on any day");
    EXPECT_EQ(problems[0].severity(), ProblemSeverity::error);
    EXPECT_EQ(problems[0].entityId(), "5");
    EXPECT_EQ(problems[0].entityType(), "course_lecture");

    art->status = SessionStatus::free;  // only settled sessions count
    EXPECT_TRUE(run(check, s.school).empty());
    art->status = SessionStatus::fixed;
    // Art is fixed on day 3 again, which would be reported, so only the disabled relation can
    // explain the empty result.
    relation->enabled = false;
    EXPECT_TRUE(run(check, s.school).empty());
}

TEST_F(RelationChecks, OtherKindsAndUnknownLecturesGiveNothing) {
    auto other = std::make_shared<NeverSameDayRelation>();
    other->lecture1ID = "5";
    other->lecture2ID = "6";
    s.school->addLectureRelation(other);
    auto unknown = std::make_shared<AlwaysSameDayRelation>();
    unknown->lecture1ID = "5";
    unknown->lecture2ID = "999";
    s.school->addLectureRelation(unknown);
    // Maths and Art share no day, so an always-same-day relation between them would be reported.
    // The empty result shows that the other kind of relation is passed over, and that lecture 999,
    // which cannot be found, is skipped.
    placed(s.mathsA, 0, 0);
    placed(s.artA, 1, 0);
    AlwaysSameDayRelationCheck check;
    EXPECT_TRUE(run(check, s.school).empty());
}

}  // namespace
}  // namespace morvalen
