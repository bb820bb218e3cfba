/*
 * Compiles small schools into CP-SAT models and asks whether chosen timetables fit them. A
 * SchoolPlan builds the school, compileSchool turns it into a model, and allows fixes each
 * session's candidate literals to a placement while the auxiliary variables stay open, so a
 * refusal means that no choice of those variables helps. Placements give day and start minute,
 * with 480 for 08:00. A session left out, or set to a minute where it has no candidate, gets 0 for
 * all its candidate literals, so expected refusals need times that exist in the grid. Some tests
 * also count constraints to hold the model's size down.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "objects/group_lecture.h"
#include "objects/professor.h"
#include "objects/profiles/professor_profile.h"
#include "objects/relations/lecture_relation.h"
#include "solver_cpsat/model_compiler_fixture.h"

namespace morvalen {
namespace {

using namespace morvalen::testing;

// Given as the last argument of SchoolPlan::session, it pins the session to its day and slot. Such
// sessions are not named in placements; they act through what they forbid to the movable ones.
constexpr int fixedState = 0;
using Placement = std::map<std::string, std::pair<int, int>>;

TEST(ModelCompilerConflicts, OnlyStrictOverlapsOfASharedTeacherAreForbidden) {
    // Teacher 1 in three groups: session 1 is two slots long, 2 and 3 one slot; 09:00 to 13:00.
    SchoolPlan plan;
    // Four slots from minute 540 start at 540, 600, 660 and 720. The three groups differ, so the
    // teacher is the one resource the sessions share.
    plan.grid(gridJson(1, hourSlots(4, 540))).teacher(1).group(11).group(12).group(13);
    plan.lecture(21, 11, {1}).lecture(22, 12, {1}).lecture(23, 13, {1});
    plan.session(1, 21, -1, -1, 2).session(2, 22).session(3, 23);
    const auto model = compileSchool(*plan.build());
    EXPECT_FALSE(allows(model, {{"1", {0, 540}}, {"2", {0, 600}}, {"3", {0, 720}}})) << "09-11 / 10-11";
    // Session 1 ends at 660, exactly when session 2 starts. Touching ends are no overlap, and the
    // next line checks the same for the reverse order.
    EXPECT_TRUE(allows(model, {{"1", {0, 540}}, {"2", {0, 660}}, {"3", {0, 720}}})) << "09-11 / 11-12";
    EXPECT_TRUE(allows(model, {{"2", {0, 540}}, {"3", {0, 600}}, {"1", {0, 660}}})) << "09-10 / 10-11";
    EXPECT_FALSE(allows(model, {{"2", {0, 540}}, {"3", {0, 540}}, {"1", {0, 600}}}));
    // One at-most-one per moment of the teacher's day (09:00, 10:00, 11:00, 12:00) instead of a
    // clause per overlapping pair.
    int atMostOne = 0;
    for (const auto& constraint : model.proto().constraints()) atMostOne += constraint.has_at_most_one() ? 1 : 0;
    // Each group has a single session, and the total of 4 shows that no further sets are added for
    // the groups.
    EXPECT_EQ(atMostOne, 4);
}

TEST(ModelCompilerConflicts, EveryPlacementIsAcceptedExactlyWhenNoTwoSessionsOfAResourceOverlap) {
    // 09:00 to 15:00. Session 1 (three slots) holds group 11 and teachers 1 and 2, so it stands in
    // its teachers' sets by a literal of its own where several of its candidates run; group 11's
    // sessions (1 and 3) all hold teacher 2 too, so the group's sets are teacher 2's.
    SchoolPlan plan;
    plan.grid(gridJson(1, hourSlots(6, 540))).teacher(1).teacher(2).group(11).group(12);
    plan.lecture(21, 11, {1, 2}).lecture(22, 12, {1}).lecture(23, 11, {2}).lecture(24, 12, {2});
    plan.session(1, 21, -1, -1, 3).session(2, 22, -1, -1, 2).session(3, 23).session(4, 24);
    const auto model = compileSchool(*plan.build());
    const std::vector<std::string> keys{"1", "2", "3", "4"};
    // Lengths are in slots and run parallel to keys; the pairs below are indexes into both. Pair
    // {1, 2}, sessions 2 and 3, is absent because they share neither group nor teacher and may run
    // at the same time.
    const std::vector<int> lengths{3, 2, 1, 1};
    // Pairs sharing a group or a teacher.
    const std::set<std::pair<int, int>> sharing{{0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3}};
    const auto names = varNames(model.proto());
    // Searching backwards from position 0 can match at the start of a name alone, so this is a
    // prefix test. It makes sure that the model checked below really contains session 1's own
    // literals.
    EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const std::string& n) { return n.rfind("o_s1_", 0) == 0; }));
    std::vector<std::vector<int>> starts;
    for (const auto& key : keys) {
        starts.emplace_back();
        for (const auto& candidate : sessionOf(model, key).candidates) starts.back().push_back(candidate.startMinute);
    }
    // Three slots fit into six at four starts: 540, 600, 660 and 720. With five starts for session
    // 2 and six each for sessions 3 and 4, the loops try 4 × 5 × 6 × 6 = 720 placements.
    ASSERT_EQ(starts[0].size(), 4u);
    int accepted = 0;
    int refused = 0;
    for (const int a : starts[0]) {
        for (const int b : starts[1]) {
            for (const int c : starts[2]) {
                for (const int d : starts[3]) {
                    const std::vector<int> at{a, b, c, d};
                    bool clash = false;
                    for (const auto& [i, j] : sharing) {
                        // Two half-open spans overlap when each starts before the other ends.
                        // Session 1 at 540 ends at 720: session 2 at 660 clashes, while at 720 the
                        // second comparison fails and both may stand.
                        clash = clash || (at[i] < at[j] + 60 * lengths[j] && at[j] < at[i] + 60 * lengths[i]);
                    }
                    Placement placement;
                    for (std::size_t k = 0; k < keys.size(); ++k) placement[keys[k]] = {0, at[k]};
                    EXPECT_EQ(allows(model, placement), !clash) << a << " " << b << " " << c << " " << d;
                    (clash ? refused : accepted) += 1;
                }
            }
        }
    }
    // Both outcomes must have occurred, or the equality above would say nothing about one of them.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

TEST(ModelCompilerDaySpread, SessionsOfOneLectureTakeDifferentDaysAndAvoidFixedOnes) {
    // The same placements are tried twice, since sessions of a main diversification lecture may
    // share a day and those of an ordinary lecture may not.
    for (const bool diverMain : {false, true}) {
        SchoolPlan plan;
        plan.grid(gridJson(5, hourSlots(3))).teacher(1).group(11).lecture(21, 11, {1});
        // Session 4 is pinned to day 2 at 08:00. The placements below never make two sessions
        // overlap, so a refusal comes from the shared day and not from the teacher or the group.
        plan.session(1, 21).session(2, 21).session(3, 21).session(4, 21, 2, 0, 1, fixedState);
        if (diverMain) {
            plan.courseLecture(1021)["diverRole"] = "main";
            plan.courseLecture(1021)["diverTopicId"] = 1;
        }
        const auto model = compileSchool(*plan.build());
        EXPECT_EQ(allows(model, {{"1", {0, 480}}, {"2", {0, 540}}, {"3", {1, 480}}}), diverMain);
        EXPECT_EQ(allows(model, {{"1", {0, 480}}, {"2", {2, 540}}, {"3", {1, 480}}}), diverMain)
            << "Wednesday is fixed";
        EXPECT_TRUE(allows(model, {{"1", {0, 480}}, {"2", {3, 540}}, {"3", {1, 480}}}));
    }
}

TEST(ModelCompilerDaySpread, GrowsWithTheCandidatesNotWithTheirPairs) {
    // Four sessions of one lecture, 5 days of 4 slots: a clause per same-day pair of candidates
    // would be 6 pairs × 5 days × 16 = 480 constraints; one literal per session and day is 80
    // implications and 5 at-most-ones, beside about 45 for the exactly-ones and the resources.
    SchoolPlan plan;
    plan.grid(gridJson(5, hourSlots(4))).useRooms(false).teacher(1).group(11).lecture(21, 11, {1});
    for (int id = 1; id <= 4; ++id) plan.session(id, 21);
    const auto model = compileSchool(*plan.build());
    // The estimate is about 80 + 5 + 45 = 130, so 200 leaves room for small changes but is far
    // below the 480 that pairwise clauses would need.
    EXPECT_LT(model.numConstraints(), 200);
    EXPECT_TRUE(allows(model, {{"1", {0, 480}}, {"2", {1, 540}}, {"3", {2, 480}}, {"4", {4, 660}}}));
    EXPECT_FALSE(allows(model, {{"1", {3, 480}}, {"2", {3, 660}}}));
}

TEST(ModelCompilerRelations, TheSixKindsOrderTheirLectures) {
    // Lecture A (course lecture 1021, group 11) against lecture B (1022, group 12).
    struct Case {
        std::string kind;
        bool enabled;
        // Day and start minute of lecture A, then of lecture B.
        std::pair<int, int> a;
        std::pair<int, int> b;
        bool allowed;
    };
    // The Always orders are strict, so equal starts break them, while the Never orders accept
    // equal starts. The day outweighs the minute: A on day 1 at 480 is later than B on day 0 at
    // 540. The last case repeats that refused placement with the relation switched off and must be
    // allowed.
    const std::vector<Case> cases = {
        {"AlwaysBefore", true, {0, 480}, {0, 540}, true},   {"AlwaysBefore", true, {0, 540}, {0, 540}, false},
        {"AlwaysBefore", true, {1, 480}, {0, 540}, false},  {"AlwaysAfter", true, {0, 540}, {0, 480}, true},
        {"AlwaysAfter", true, {0, 480}, {0, 480}, false},   {"NeverBefore", true, {0, 480}, {0, 480}, true},
        {"NeverBefore", true, {0, 480}, {0, 540}, false},   {"NeverAfter", true, {0, 540}, {0, 480}, false},
        {"NeverAfter", true, {0, 480}, {0, 480}, true},     {"NeverSameDay", true, {0, 480}, {0, 540}, false},
        {"NeverSameDay", true, {0, 480}, {1, 480}, true},   {"AlwaysSameDay", true, {0, 480}, {0, 540}, true},
        {"AlwaysSameDay", true, {0, 480}, {1, 480}, false}, {"AlwaysBefore", false, {1, 480}, {0, 540}, true},
    };
    for (const auto& c : cases) {
        SchoolPlan plan;
        // Separate teachers and groups let the two sessions run at the same time, so the relation
        // is the one thing that can refuse a case.
        plan.grid(gridJson(2, hourSlots(2))).teacher(1).teacher(2).group(11).group(12);
        plan.lecture(21, 11, {1}).lecture(22, 12, {2}).session(1, 21).session(2, 22);
        const auto school = plan.build();
        auto relation = LectureRelation::createOfType(c.kind);
        relation->lecture1ID = "1021";
        relation->lecture2ID = "1022";
        relation->enabled = c.enabled;
        school->addLectureRelation(relation);
        const auto model = compileSchool(*school);
        EXPECT_EQ(allows(model, {{"1", c.a}, {"2", c.b}}), c.allowed)
            << c.kind << " A d" << c.a.first << "@" << c.a.second << " B d" << c.b.first << "@" << c.b.second;
    }
}

TEST(ModelCompilerRelations, FixedSessionsBindTheMovableSideAndDisjointDaysAddNothing) {
    SchoolPlan plan;
    plan.grid(gridJson(2, hourSlots(3))).teacher(1).teacher(2).group(11).group(12);
    // Session 2 is pinned to day 0, slot 1, which is 09:00. A's session therefore has to start at
    // 08:00 on the first day.
    plan.lecture(21, 11, {1}).lecture(22, 12, {2}).session(1, 21).session(2, 22, 0, 1, 1, fixedState);
    const auto school = plan.build();
    auto relation = LectureRelation::createOfType("AlwaysBefore");
    relation->lecture1ID = "1021";
    relation->lecture2ID = "1022";
    school->addLectureRelation(relation);
    const auto model = compileSchool(*school);
    EXPECT_TRUE(allows(model, {{"1", {0, 480}}}));
    EXPECT_FALSE(allows(model, {{"1", {0, 540}}})) << "same start as the fixed B";
    EXPECT_FALSE(allows(model, {{"1", {1, 480}}}));

    // AlwaysSameDay between lectures whose candidates share no day adds no constraint.
    SchoolPlan apart;
    apart.grid(gridJson(2, hourSlots(1))).teacher(1).teacher(2).group(11).group(12);
    apart.lecture(21, 11, {1}).lecture(22, 12, {2}).session(1, 21).session(2, 22);
    const auto split = apart.build();
    // Each entry is day, slot and level, with 2 for forbidden. A day has one slot here, so teacher
    // 1 loses day 1 and teacher 2 loses day 0, which leaves one candidate per lecture, on
    // different days.
    split->findProfessorById(1)->setWisher(wisherWith(*split, {{1, 0, 2}}));
    split->findProfessorById(2)->setWisher(wisherWith(*split, {{0, 0, 2}}));
    // The count has to be taken before the relation joins the school, as the second compile reads
    // the same school again.
    const int before = compileSchool(*split).numConstraints();
    auto sameDay = LectureRelation::createOfType("AlwaysSameDay");
    sameDay->lecture1ID = "1021";
    sameDay->lecture2ID = "1022";
    split->addLectureRelation(sameDay);
    // No pair of candidates could meet this relation. The unchanged count shows that it is left
    // out rather than making the whole model infeasible.
    EXPECT_EQ(compileSchool(*split).numConstraints(), before);
}

TEST(ModelCompilerWishes, DiscouragedSlotsCostAndHintsFollowPositions) {
    SchoolPlan plan;
    plan.grid(gridJson(1, hourSlots(3))).teacher(1).group(11).lecture(21, 11, {1});
    // Session 1 has no position yet and is two slots long. Session 2 is movable and currently
    // stands at 10:00.
    plan.session(1, 21, -1, -1, 2).session(2, 21, 0, 2);
    auto body = plan.body();
    // The course lecture's wish grid: 08:00 and 09:00 discouraged, 10:00 forbidden.
    body["courses"][0]["courseLectures"][0]["wisher"] = Json{{"wishes", Json::array({Json::array({1, 1, 2})})}};
    const auto school = School::fromJson(body);
    const auto model = compileSchool(*school);
    const auto& proto = model.proto();
    ASSERT_EQ(sessionOf(model, "1").candidates.size(), 1u) << "09:00-11:00 touches the forbidden 10:00";
    std::map<int, std::int64_t> terms;
    for (int i = 0; i < proto.objective().vars_size(); ++i)
        terms[proto.objective().vars(i)] = proto.objective().coeffs(i);
    // A candidate costs 1 however many discouraged slots it covers: session 1 at 08:00 runs over
    // both 08:00 and 09:00 and still has coefficient 1. Session 2 pays 1 at either start.
    EXPECT_EQ(terms,
              (std::map<int, std::int64_t>{
                  {litAt(model, "1", 0, 480), 1}, {litAt(model, "2", 0, 480), 1}, {litAt(model, "2", 0, 540), 1}}));
    // Session 1 has no position to suggest, and session 2's 10:00 is not among its candidates, so
    // neither gives a hint.
    EXPECT_EQ(proto.solution_hint().vars_size(), 0) << "session 2 stands on a forbidden slot";
}

// Group 11 feeds diversification group 13. Lectures: 21 common in 11, 22 substitute topic 1
// in 11, 23 substitute topic 2 in 11, 24 main topic 1 in 13, 25 in group 12; one teacher each.
// No sessions yet.
SchoolPlan diversificationTopicsPlan() {
    SchoolPlan plan;
    plan.grid(gridJson(1, hourSlots(5))).teacher(1).teacher(2).teacher(3).teacher(4).teacher(5);
    plan.group(11).group(12).group(13);
    plan.groupJson(13)["kind"] = "diversification";
    // This link makes group 11's lectures compete with those of group 13; group 12 is left out of
    // it and serves as the control.
    plan.groupJson(13)["feederGroupIds"] = Json::array({11});
    // With a different teacher for each lecture, no teacher clash can be the cause of a refusal.
    plan.lecture(21, 11, {1}).lecture(22, 11, {2}).lecture(23, 11, {3}).lecture(24, 13, {4}).lecture(25, 12, {5});
    plan.courseLecture(1022)["diverRole"] = "substitute";
    plan.courseLecture(1022)["diverTopicId"] = 1;
    plan.courseLecture(1023)["diverRole"] = "substitute";
    plan.courseLecture(1023)["diverTopicId"] = 2;
    plan.courseLecture(1024)["diverRole"] = "main";
    plan.courseLecture(1024)["diverTopicId"] = 1;
    return plan;
}

TEST(ModelCompilerDiversification, SubstitutesMayShareTheMainLectureOfTheirTopicOnly) {
    SchoolPlan plan = diversificationTopicsPlan();
    plan.session(1, 21).session(2, 22).session(3, 23).session(4, 24).session(5, 25);
    const auto model = compileSchool(*plan.build());
    // The arguments are start minutes by role, mapped to sessions 4, 1, 2, 3 and 5. Each call puts
    // one session beside the main lecture at 480 and spreads the others, so the verdict belongs to
    // that one pair.
    const auto at = [](int main, int common, int topic1, int topic2, int other) {
        return Placement{
            {"4", {0, main}}, {"1", {0, common}}, {"2", {0, topic1}}, {"3", {0, topic2}}, {"5", {0, other}}};
    };
    EXPECT_TRUE(allows(model, at(480, 540, 480, 600, 660)));
    EXPECT_FALSE(allows(model, at(480, 540, 600, 480, 660))) << "another topic";
    EXPECT_FALSE(allows(model, at(480, 480, 540, 600, 660))) << "the feeder's common lecture";
    EXPECT_TRUE(allows(model, at(480, 540, 600, 660, 480))) << "group 12 feeds nothing";
}

TEST(ModelCompilerDiversification, ImmovableSessionsBlockOtherTagsAndAreNeverBlockedByEachOther) {
    // As above, with the common lecture 21 and the topic 2 substitute 23 both fixed at 08:00 (a
    // clash of two immovable sessions, which the model leaves to validation) and the main
    // lecture 24 two slots long.
    SchoolPlan plan = diversificationTopicsPlan();
    plan.session(1, 21, 0, 0, 1, fixedState).session(2, 22).session(3, 23, 0, 0, 1, fixedState);
    // Two slots let the main lecture reach over a later start: at 600 it runs until 720, so a
    // substitute at 660 falls inside it.
    plan.session(4, 24, -1, -1, 2).session(5, 25);
    const auto model = compileSchool(*plan.build());
    // Sessions 1 and 3 are immovable and therefore not in the placement. Session 5 stays at 08:00
    // beside them throughout, which is allowed because group 12 is not a feeder.
    const auto at = [](int main, int topic1) {
        return Placement{{"4", {0, main}}, {"2", {0, topic1}}, {"5", {0, 480}}};
    };
    EXPECT_TRUE(allows(model, at(600, 600))) << "one topic at 10:00, the immovable ones alone at 08:00";
    EXPECT_TRUE(allows(model, at(600, 660))) << "its own topic inside the main lecture's span";
    // Here everything just touches: the main lecture starts at 540, when the immovable sessions
    // end, and ends at 660, when the topic 1 substitute starts.
    EXPECT_TRUE(allows(model, at(540, 660)));
    EXPECT_FALSE(allows(model, at(480, 660))) << "the main lecture over the immovable ones at 08:00";
    EXPECT_FALSE(allows(model, at(600, 480))) << "topic 1 beside the immovable common lecture";
}

TEST(ModelCompilerTinySchool, AValidTimetableSatisfiesEveryConstraintAndAClashDoesNot) {
    // Two groups, two teachers, five sessions on two days of three slots, with a teacher profile.
    SchoolPlan plan;
    plan.grid(gridJson(2, hourSlots(3))).teacher(1).teacher(2).group(11).group(12);
    plan.lecture(21, 11, {1}).lecture(22, 12, {1}).lecture(23, 11, {2}).lecture(24, 12, {2});
    plan.session(1, 21).session(2, 21).session(3, 22).session(4, 23).session(5, 24, 0, 2, 1, fixedState);
    const auto school = plan.build();
    auto profile = school->addProfessorProfile(std::make_shared<ProfessorProfile>("P"));
    school->findProfessorById(1)->setProfile(profile);
    // The profile's limits have to be in place before the compile below, which turns them into
    // constraints.
    profile->setMaxGaps(0);
    profile->setMaxDailySessions(2);
    profile->balancedDays = true;
    const auto model = compileSchool(*school);
    const CpModelChecker checker(model.proto());

    // Hand-checked: teacher 1 Mon 08, 09 and Tue 08; group 11's lecture 21 on two days; teacher 2
    // teaches group 11 Tue 09 and is fixed Mon 10 with group 12.
    const Placement valid = {{"1", {0, 480}}, {"3", {0, 540}}, {"2", {1, 480}}, {"4", {1, 540}}};
    // Fixes the candidate literals and searches for values of the auxiliary variables, so the
    // result is a full assignment that can be checked and decoded.
    const auto solution = checker.complete(placementValues(model, valid));
    ASSERT_TRUE(solution);
    EXPECT_TRUE(checker.violations(*solution).empty());
    // The four movable sessions come back; session 5 is fixed and is not part of the decoded
    // answer.
    EXPECT_EQ(model.decode(*solution).size(), 4u);

    // Each entry breaks a rule the valid timetable keeps. In the last one teacher 1 has Tuesday
    // 08:00 and 10:00 with 09:00 empty, one gap where the profile permits none, although no two
    // sessions overlap.
    const std::vector<Placement> invalid = {
        {{"1", {0, 480}}, {"3", {0, 480}}, {"2", {1, 480}}, {"4", {1, 540}}},       // teacher 1 twice at once
        {{"1", {0, 480}}, {"3", {1, 540}}, {"2", {0, 540}}, {"4", {1, 480}}},       // lecture 21 twice on Monday
        {{"1", {0, 480}}, {"3", {0, 660 - 60}}, {"2", {1, 480}}, {"4", {1, 540}}},  // group 12 meets fixed 10:00
        {{"1", {0, 480}}, {"3", {1, 600}}, {"2", {1, 480}}, {"4", {0, 540}}},       // teacher 1 gap on Tuesday
    };
    for (std::size_t i = 0; i < invalid.size(); ++i) {
        const auto values = placementValues(model, invalid[i]);
        // The auxiliary variables stay free, so this demands that no values for them can rescue
        // the placement.
        EXPECT_FALSE(checker.feasibleWith(values)) << "case " << i;
    }
}

}  // namespace
}  // namespace morvalen
