/*
 * Tests the checks that look for timetables that cannot work before solving starts: lectures with
 * too few usable days, sessions with no slot left, and faulty diversification setups. A SchoolPlan
 * collects grid, teachers, groups, lectures and sessions, and build turns it into a school. A
 * ValidationContext is then made for that school and passed to the check with the entity to judge.
 * Many tests loop over a failing case and a near twin that passes, so that one changed detail
 * explains the difference.
 */
#include "validation/checks/solvability_checks.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "objects/group_lecture.h"
#include "objects/school.h"
#include "objects/school_lookups.h"
#include "objects/student_group.h"
#include "support/solver_school.h"
#include "validation/validation_context.h"

namespace morvalen {
namespace {

using testing::SchoolPlan;

TEST(LectureSolvabilityCheckTest, TooFewDaysWithAFreeRunForTheRemainingSessions) {
    // The three double sessions need three different days with both slots free. Days 0 and 1
    // qualify in both rounds, and day 4 joins them only when the teacher is free there, so the
    // count is 2 or 3.
    for (const bool fourthDayFree : {false, true}) {
        // Two-slot days; the teacher is busy at slot 0 of days 2, 3 and (unless freed) 4.
        auto plan = SchoolPlan().grid(testing::gridJson(5, testing::hourSlots(2))).teacher(1).group(1).group(2);
        plan.lecture(1, 1, {1}).session(10, 1, -1, -1, 2).session(11, 1, -1, -1, 2).session(12, 1, -1, -1, 2);
        // This lecture belongs to another group and shares only teacher 1 with the lecture under
        // test, so the teacher alone closes these slots.
        plan.lecture(2, 2, {1}).session(20, 2, 2, 0, 1, 0).session(21, 2, 3, 0, 1, 0);
        if (!fourthDayFree) plan.session(22, 2, 4, 0, 1, 0);
        const auto school = plan.build();
        ValidationContext context(school);
        LectureSolvabilityCheck check;
        // The check is given the single group lecture, not the school, so lecture 2 is never
        // judged here.
        const auto problems = check.check(school->findGroupLectureById(1), context);
        if (fourthDayFree) {
            EXPECT_TRUE(problems.empty());
            continue;
        }
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].title(), "Lecture impossible to complete");
        EXPECT_EQ(problems[0].description(),
                  "3 session(s) still need a slot but only 2 day(s) remain available under the current profile "
                  "constraints and fixed placements. Loosen the profile or move fixed sessions to make a feasible "
                  "solution.");
    }
}

// The days of each length are counted only as far as its sessions need them; a count that falls
// short is still the exact number of days.
TEST(LectureSolvabilityCheckTest, EachLengthIsCountedAsFarAsItsSessionsNeedAndExactlyWhenShort) {
    // An empty description stands for a case in which no problem is expected.
    struct Case {
        int singles;
        std::string description;
    };
    // With the pair, 4 singles make 5 sessions for 5 days, which works when the pair takes day 0
    // or 1. A fifth single makes 6 sessions, and the message must then name all 5 days, not a
    // smaller count at which counting might have stopped.
    const std::vector<Case> cases{
        {4, ""},
        {5,
         "6 session(s) still need a slot but only 5 day(s) remain available under the current profile "
         "constraints and fixed placements. Loosen the profile or move fixed sessions to make a feasible "
         "solution."},
    };
    for (const auto& [singles, description] : cases) {
        // Two-slot days; the teacher is busy at slot 0 of days 2, 3 and 4, so the pair fits on two
        // days and a single session on all five.
        auto plan = SchoolPlan().grid(testing::gridJson(5, testing::hourSlots(2))).teacher(1).group(1).group(2);
        plan.lecture(1, 1, {1}).session(10, 1, -1, -1, 2);
        // Ids start at 11 because the pair already has id 10.
        for (int session = 0; session < singles; ++session) plan.session(11 + session, 1, -1, -1, 1);
        plan.lecture(2, 2, {1}).session(20, 2, 2, 0, 1, 0).session(21, 2, 3, 0, 1, 0).session(22, 2, 4, 0, 1, 0);
        const auto school = plan.build();
        ValidationContext context(school);
        LectureSolvabilityCheck check;
        const auto problems = check.check(school->findGroupLectureById(1), context);
        if (description.empty()) {
            EXPECT_TRUE(problems.empty()) << singles;
            continue;
        }
        ASSERT_EQ(problems.size(), 1u) << singles;
        EXPECT_EQ(problems[0].description(), description);
    }
}

TEST(LectureSolvabilityCheckTest, BreakAndLunchLecturesAreNeverImpossible) {
    // Six pauses of a five-day week: a teaching lecture so spread needs a sixth day.
    for (const int courseLectureId : {-11, -10, 1001}) {
        auto plan = SchoolPlan().grid(testing::gridJson(5, testing::hourSlots(3))).group(1);
        // The lecture has no teacher, so the shortage comes from the number of days alone.
        plan.lecture(1, 1, {}, {}, courseLectureId);
        for (int session = 10; session < 16; ++session) plan.session(session, 1);
        const auto school = plan.build();
        ValidationContext context(school);
        LectureSolvabilityCheck check;
        const auto problems = check.check(school->findGroupLectureById(1), context);
        EXPECT_EQ(problems.size(), courseLectureId < 0 ? 0u : 1u) << courseLectureId;
    }
}

}  // namespace
}  // namespace morvalen

namespace morvalen {
namespace {

// The topics are judged from roles and weekly session numbers alone, so the plan places no
// sessions at all.
TEST(DiverConfigurationCheckTest, UnbalancedAndIncompleteTopics) {
    auto plan = SchoolPlan().teacher(1).group(1);
    plan.lecture(1, 1, {1}).lecture(2, 1, {1}).lecture(3, 1, {1}).lecture(4, 1, {1});
    const auto school = plan.build();
    const auto course = school->findCourseById(1);
    const auto lectures = course->courseLectures();
    ASSERT_EQ(lectures.size(), 4u);
    // A topic has to be added first, because the id it returns is what ties a lecture's role to
    // it.
    const auto balanced = course->addDiversificationTopic("Science");
    const auto inert = course->addDiversificationTopic("Arts");
    for (int i = 0; i < 2; ++i) {
        // The lectures are shared objects, so a change made through this list reaches the course
        // that the check reads later.
        lectures[i]->setSessionsPerWeek(3);
        course->setLectureDiverRole(lectures[i], DiverRole::main, balanced.id);
    }
    // The two main lectures add up to 2 × 3 = 6 hours against these 4, so the topic is complete
    // but uneven.
    lectures[2]->setSessionsPerWeek(4);
    course->setLectureDiverRole(lectures[2], DiverRole::substitute, balanced.id);
    // Arts gets a main lecture and no substituted one, so it is reported as incomplete and not as
    // unbalanced.
    course->setLectureDiverRole(lectures[3], DiverRole::main, inert.id);

    ValidationContext context(school);
    DiverConfigurationCheck check;
    std::vector<std::string> texts;
    for (const auto& problem : check.check(school, context))
        texts.push_back(problem.title() + ": " + problem.description());
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Diversification hours unbalanced: Topic Science: 6 h of main lectures vs 4 h substituted — "
                         "the difference becomes free slots for the affected students",
                         "Diversification topic incomplete: Topic Arts in Course 1 needs at least one main lecture "
                         "and one substituted lecture"}));
}

}  // namespace
}  // namespace morvalen

namespace morvalen {
namespace {

using testing::gridJson;
using testing::hourSlots;

TEST(UnplaceableSessionCheckTest, ASessionWithNoSlotLeftIsAnErrorOfItsLecture) {
    // Alone, and in a walk whose maps already hold the lecture's sessions.
    for (const auto& [slotsPerDay, inWalk] : {std::pair{1, false}, std::pair{2, false}, std::pair{1, true}}) {
        // One day; teacher 1 and group 11 are busy at slot 0 with a fixed session.
        auto plan = SchoolPlan().grid(gridJson(1, hourSlots(slotsPerDay))).teacher(1).group(11);
        const auto school = plan.lecture(21, 11, {1}).session(1, 21, 0, 0, 1, 0).session(5, 21).build();
        // Declared outside the if so that the lookup scope is still open when the check runs; a
        // scope local to that block would end before it.
        std::optional<SchoolLookupScope> walk;
        if (inWalk) {
            walk.emplace(*school);
            // Asking for the sessions here fills the lookup before the check runs. Both must be
            // found, the fixed one and the unplaced one.
            ASSERT_EQ(SchoolLookups::of(*school)->sessionsOf(*school->findGroupLectureById(21)).size(), 2u);
        }
        ValidationContext context(school);
        UnplaceableSessionCheck check;
        const auto problems = check.check(school, context);
        if (slotsPerDay == 2) {
            EXPECT_TRUE(problems.empty());
            continue;
        }
        ASSERT_EQ(problems.size(), 1u);
        const auto& problem = problems[0];
        EXPECT_EQ(problem.title(), "Impossible to place");
        EXPECT_EQ(problem.description(),
                  "L21 — G11 has no slot left: every slot on its timetable is either blocked by a wish or already "
                  "busy with something it needs. Free a slot, or relax the wishes, before solving.");
        EXPECT_EQ(problem.severity(), ProblemSeverity::error);
        EXPECT_EQ(problem.problemType(), ProblemType::lectureSessionImpossibleToPlace);
        // The problem belongs to the lecture, so its source and id are those of lecture 21 and not
        // those of session 5, which cannot be placed.
        EXPECT_EQ(problem.source(), school->findGroupLectureById(21));
        EXPECT_EQ(problem.entityId(), "21");
        EXPECT_EQ(problem.entityType(), "group_lecture");
    }
}

// A free session already standing somewhere is judged as an unplaced one: where it stands
// counts only when that slot is legal, and a place outside the grid is no slot at all.
TEST(UnplaceableSessionCheckTest, WhereAFreeSessionStandsDecidesNothingByItself) {
    // The day and hour say where session 5 stands; the fixed session 1 holds slot 0 of day 0 in
    // each case.
    struct StandingCase {
        int slotsPerDay;
        int day;
        int hour;
        bool unplaceable;
    };
    // The result follows the slots per day and not the position: with two slots there is a legal
    // place wherever the session stands, and with one there is none.
    const std::vector<StandingCase> cases{
        // On the fixed session's slot: the other slot of the day is still free.
        {2, 0, 0, false},
        // On the fixed session's slot, and the day has no other.
        {1, 0, 0, true},
        // On its own free slot.
        {2, 0, 1, false},
        // Outside the grid: the day's one slot is taken.
        {1, 3, 7, true},
        {1, 0, 5, true},
    };
    for (const auto& [slotsPerDay, day, hour, unplaceable] : cases) {
        auto plan = SchoolPlan().grid(gridJson(1, hourSlots(slotsPerDay))).teacher(1).group(11);
        const auto school = plan.lecture(21, 11, {1}).session(1, 21, 0, 0, 1, 0).session(5, 21, day, hour).build();
        ValidationContext context(school);
        UnplaceableSessionCheck check;
        const auto problems = check.check(school, context);
        ASSERT_EQ(problems.size(), unplaceable ? 1u : 0u) << slotsPerDay << " " << day << " " << hour;
        if (unplaceable) {
            EXPECT_EQ(problems[0].entityId(), "21");
        }
    }
}

// The two lectures have different groups and teachers, so an ordinary comparison of either finds
// no clash. Only the feeder link makes students of group 13 attend both.
TEST(DiverMatrixViolationCheckTest, ACommonLectureMeetingATopicIsAnErrorOfTheDiversificationGroup) {
    for (const bool clash : {false, true}) {
        // Group 13 is fed by 11; lecture 21 is common in 11, lecture 24 a topic lecture of 13 at (0, 1).
        auto plan = SchoolPlan().grid(gridJson(2, hourSlots(3))).teacher(1).teacher(2).group(11).group(13);
        // The group and lecture JSON has to be edited before build, which creates the school from
        // it.
        plan.groupJson(13)["kind"] = "diversification";
        plan.groupJson(13)["feederGroupIds"] = testing::Json::array({11});
        plan.lecture(21, 11, {1}).lecture(24, 13, {2});
        // The role and topic are set on the course lecture, and 1024 is the one behind group
        // lecture 24. Lecture 21 gets no role and so stays common.
        plan.courseLecture(1024)["diverRole"] = "substitute";
        plan.courseLecture(1024)["diverTopicId"] = 3;
        // Slot 1 puts both lectures in the same hour, slot 2 keeps them apart. Neither session is
        // given a status, just like the free session 5 above, so the check judges sessions that
        // are merely standing somewhere too.
        plan.session(1, 21, 0, clash ? 1 : 2).session(4, 24, 0, 1);
        const auto school = plan.build();
        ValidationContext context(school);
        DiverMatrixViolationCheck check;
        const auto problems = check.check(school, context);
        if (!clash) {
            EXPECT_TRUE(problems.empty());
            continue;
        }
        ASSERT_EQ(problems.size(), 1u);
        const auto& problem = problems[0];
        EXPECT_EQ(problem.title(), "Diversification band violated");
        EXPECT_EQ(
            problem.description(),
            "In the cluster of G13, Monday, period 2, 9:00\u201310:00 mixes a common lecture with an ámbito or two "
            "topics — some diversification student is double-booked");
        EXPECT_EQ(problem.severity(), ProblemSeverity::error);
        EXPECT_EQ(problem.problemType(), ProblemType::none);
        EXPECT_EQ(problem.source(), school->findStudentGroupById(13));
        EXPECT_EQ(problem.entityId(), "13");
        EXPECT_EQ(problem.entityType(), "group");
    }
}

}  // namespace
}  // namespace morvalen

namespace morvalen {
namespace {

TEST(DiverConfigurationCheckTest, ADiversificationGroupWithoutFeedersIsReportedAndAnOrdinaryGroupNever) {
    // Group 11 has no feeders in either round. The round with a fed group 13 expects no problem at
    // all, which shows that a missing feeder list matters only for the diversification kind.
    for (const bool fed : {false, true}) {
        // Group 11 is ordinary (never fed); group 13 is a diversification group.
        auto plan = testing::SchoolPlan().teacher(1).group(11).group(13);
        plan.groupJson(13)["kind"] = "diversification";
        // The empty array keeps the key present, so the case tested is a list without entries and
        // not a missing field.
        plan.groupJson(13)["feederGroupIds"] = fed ? testing::Json::array({11}) : testing::Json::array();
        plan.lecture(21, 11, {1}).lecture(24, 13, {1});
        const auto school = plan.build();
        ValidationContext context(school);
        DiverConfigurationCheck check;
        const auto problems = check.check(school, context);
        if (fed) {
            EXPECT_TRUE(problems.empty());
            continue;
        }
        ASSERT_EQ(problems.size(), 1u);
        const auto& problem = problems[0];
        EXPECT_EQ(problem.title(), "Diversification group without feeder groups");
        EXPECT_EQ(problem.description(), "G13 has no feeder groups selected — no students would attend its lectures");
        // Only a notice, unlike the violated band above, which is an error.
        EXPECT_EQ(problem.severity(), ProblemSeverity::info);
        EXPECT_EQ(problem.problemType(), ProblemType::none);
        EXPECT_EQ(problem.source(), school->findStudentGroupById(13));
        EXPECT_EQ(problem.entityId(), "13");
        EXPECT_EQ(problem.entityType(), "group");
        EXPECT_FALSE(problem.metadata());
    }
}

}  // namespace
}  // namespace morvalen
