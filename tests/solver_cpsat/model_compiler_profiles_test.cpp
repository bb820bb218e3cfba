/*
 * Compiles small hand-built schools and checks how the limits in teacher and lecture profiles
 * become constraints, named variables and objective terms of a CP-SAT model. A test builds a
 * school from a plan, attaches a profile to a teacher or group lecture, sets limits and compiles.
 * It then reads the resulting proto or asks whether given placements, written as session, day and
 * start minute, fit into a solution. The profile stays shared with the school, so a limit changed
 * later takes effect at the next compile, and earlier limits hold until they are switched off.
 */
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "objects/group_lecture.h"
#include "objects/professor.h"
#include "objects/profiles/lecture_profile.h"
#include "objects/profiles/professor_profile.h"
#include "solver_cpsat/model_compiler_fixture.h"
#include "time/mv_time.h"

namespace morvalen {
namespace {

using namespace morvalen::testing;

// Status passed last to session(): the session keeps its slot and gets no variables of its own,
// but still counts toward its teacher's limits.
constexpr int fixedMark = 0;

// The teacher must already be in the plan, as the look-up result is used unchecked. The pointer
// returned is the one the school hands back, so edits through it reach the next compile.
std::shared_ptr<ProfessorProfile> teacherProfile(School& school, int teacher = 1) {
    auto profile = school.addProfessorProfile(std::make_shared<ProfessorProfile>("P"));
    school.findProfessorById(teacher)->setProfile(profile);
    return profile;
}

std::shared_ptr<LectureProfile> lectureProfile(School& school, int groupLecture = 21) {
    auto profile = std::make_shared<LectureProfile>("L");
    school.addLectureProfile(profile);
    school.findGroupLectureById(std::int64_t{groupLecture})->setLectureProfile(profile);
    return profile;
}

// Value and enabled flag are separate: a disabled item can carry a value of 2 and still add no
// constraint.
void setItem(const std::shared_ptr<BaseProfileItem>& item, std::int64_t value, bool enabled = true) {
    item->setValue(value);
    item->setEnabled(enabled);
}

// The linear constraints whose first variable's name starts with the prefix.
std::vector<const sat::ConstraintProto*> linears(const sat::CpModelProto& proto, const std::string& prefix = "") {
    // These pointers lead into the proto passed in, so the compiled model has to outlive the list.
    std::vector<const sat::ConstraintProto*> found;
    for (const auto& c : proto.constraints()) {
        // The type is tested first because vars(0) only means something for a linear constraint,
        // which must have at least one variable. Calling rfind from position 0 makes it a
        // starts-with test, so the empty prefix matches every name.
        if (c.has_linear() && proto.variables(c.linear().vars(0)).name().rfind(prefix, 0) == 0) found.push_back(&c);
    }
    return found;
}

TEST(ModelCompilerTeacherProfile, ConsecutiveDayWindowsAndImpossibleBounds) {
    SchoolPlan plan;
    plan.grid(gridJson(5, hourSlots(1))).teacher(1).group(11).lecture(21, 11, {1}).session(1, 21);
    const auto school = plan.build();
    auto profile = teacherProfile(*school);
    profile->maxConsecutiveDays = 1;
    const auto model = compileSchool(*school);
    const auto windows = linears(model.proto(), "p1u_");
    // A limit of 1 means no two neighbouring days may both be used, so each window spans 2 days,
    // and 5 days give 5 - 2 + 1 = 4 windows.
    ASSERT_EQ(windows.size(), 4u);
    for (std::size_t w = 0; w < windows.size(); ++w) {
        const auto& linear = windows[w]->linear();
        ASSERT_EQ(linear.vars_size(), 2);
        EXPECT_EQ(model.proto().variables(linear.vars(0)).name(), "p1u_d" + std::to_string(w));
        EXPECT_EQ(model.proto().variables(linear.vars(1)).name(), "p1u_d" + std::to_string(w + 1));
        EXPECT_EQ(linear.domain(0), 0);
        EXPECT_EQ(linear.domain(1), 1);
    }

    // More free days than days: a valid but unsatisfiable range.
    profile->maxConsecutiveDays = 0;
    profile->setFreeDays(7);
    const auto impossible = compileSchool(*school);
    const auto bounds = linears(impossible.proto(), "p1u_");
    // Just the free-days bound is left: a consecutive-days limit of 0 builds no windows.
    ASSERT_EQ(bounds.size(), 1u);
    // Seven free days out of five would leave -2 days to use. CP-SAT rejects a domain whose lower
    // end is above its upper end, so the conflict has to show as an unsatisfiable constraint, not
    // as a malformed one.
    EXPECT_LE(bounds[0]->linear().domain(0), bounds[0]->linear().domain(1));
    EXPECT_FALSE(CpModelChecker(impossible.proto()).feasibleWith({}));
}

TEST(ModelCompilerTeacherProfile, FixedSessionsCountTowardTheLimits) {
    SchoolPlan plan;
    plan.grid(gridJson(2, hourSlots(3))).teacher(1).group(11).group(12);
    plan.lecture(21, 11, {1}).lecture(22, 12, {1}).session(1, 21).session(9, 22, 0, 0, 1, fixedMark);
    const auto school = plan.build();
    auto profile = teacherProfile(*school);
    // Session 9 stands on Monday at 08:00 and uses up Monday's single place, while Tuesday is
    // still open.
    profile->setMaxDailySessions(1);
    auto model = compileSchool(*school);
    EXPECT_FALSE(allows(model, {{"1", {0, 600}}})) << "Monday is full with the fixed lesson";
    EXPECT_TRUE(allows(model, {{"1", {1, 600}}}));

    // A fixed 08:00 lesson and a movable one at 10:00 leave a gap.
    profile->setMaxDailySessions(-1);
    // The daily limit was just set to -1, which switches it off, so only the gap rule decides
    // here: 10:00 leaves 09:00 empty, 09:00 does not.
    profile->setMaxGaps(0);
    model = compileSchool(*school);
    EXPECT_FALSE(allows(model, {{"1", {0, 600}}}));
    EXPECT_TRUE(allows(model, {{"1", {0, 540}}}));

    // Fixed lessons alone over a limit forbid adding more but keep the model solvable.
    profile->setMaxGaps(-1);
    profile->maxSessions = 1;
    // Best effort is needed here: the fixed lesson already uses the one allowed session, so a
    // strict model, which must place session 1, would have no solution.
    model = compileSchool(*school, true);
    EXPECT_FALSE(allows(model, {{"1", {1, 480}}}));
    EXPECT_TRUE(allows(model, {}));
}

TEST(ModelCompilerTeacherProfile, MinimumDailySessionsNeedEnoughCandidates) {
    // Teacher 1 has two sessions; on Tuesday only one of them may stand.
    SchoolPlan plan;
    plan.grid(gridJson(2, hourSlots(2))).teacher(1).group(11).group(12);
    plan.lecture(21, 11, {1}).lecture(22, 12, {1}).session(1, 21).session(2, 22);
    auto body = plan.body();
    // One row per day and one column per slot, where 2 forbids the slot: lecture 22 may use all of
    // Monday and nothing on Tuesday. It has to be written before the school is read from the JSON.
    body["courses"][0]["courseLectures"][1]["wisher"] =
        Json{{"wishes", Json::array({Json::array({0, 0}), Json::array({2, 2})})}};
    const auto school = School::fromJson(body);
    teacherProfile(*school)->setMinDailySessions(2);
    const auto model = compileSchool(*school);
    // Session 1 alone on Tuesday makes a day of one, below the minimum of 2. With both on Monday,
    // Tuesday stays empty, and an empty day does not break the minimum.
    EXPECT_FALSE(allows(model, {{"1", {1, 480}}, {"2", {0, 480}}}));
    EXPECT_TRUE(allows(model, {{"1", {0, 540}}, {"2", {0, 480}}}));
}

TEST(ModelCompilerAdjacency, GapsCountTeachingSlotsOnly) {
    // Six slots; the teacher can only be busy in slots 0 and 4 (the rest forbidden by wish).
    for (const bool breakInSlot2 : {false, true}) {
        std::vector<GridSlot> slots = {{480, 60}, {540, 60}, {600, 60}, {660, 60}, {720, 60}, {780, 60}};
        // Type 1 turns the slot into a break but keeps its index, so the names ending in k4 and k5
        // below are the same in both rounds.
        if (breakInSlot2) slots[2].type = 1;
        SchoolPlan plan;
        plan.grid(gridJson(1, slots)).teacher(1).group(11).group(12);
        plan.lecture(21, 11, {1}).lecture(22, 12, {1}).session(1, 21).session(2, 22);
        const auto school = plan.build();
        school->findProfessorById(1)->setWisher(wisherWith(*school, {{0, 1, 2}, {0, 2, 2}, {0, 3, 2}, {0, 5, 2}}));
        teacherProfile(*school)->setMaxGaps(2);
        const auto model = compileSchool(*school);
        const auto& proto = model.proto();
        EXPECT_GE(varIndex(proto, "p1pre_d0k5"), 0);
        // varIndex gives -1 for a name the model lacks. The teacher cannot be busy in slot 5, and
        // no such variable is made there.
        EXPECT_EQ(varIndex(proto, "p1suf_d0k5"), -1);
        EXPECT_GE(varIndex(proto, "p1sp_d0k4"), 0);
        // Between slots 0 and 4 lie slots 1, 2 and 3: three gaps against a limit of 2. With slot 2
        // as a break only two count, so the placement fits.
        EXPECT_EQ(allows(model, {{"1", {0, 480}}, {"2", {0, 720}}}), breakInSlot2);
    }
}

TEST(ModelCompilerAdjacency, RunsStayLunchAndBalance) {
    SchoolPlan plan;
    plan.grid(gridJson(1, hourSlots(6, 600))).teacher(1);
    for (int id = 1; id <= 4; ++id) plan.group(10 + id).lecture(20 + id, 10 + id, {1}).session(id, 20 + id);
    const auto school = plan.build();
    auto profile = teacherProfile(*school);
    profile->setMaxContinuousSessions(2);
    auto model = compileSchool(*school);
    // 10:00, 11:00 and 12:00 form a run of three. Below, the free hour at 12:00 splits the same
    // four lessons into two runs of two.
    EXPECT_FALSE(allows(model, {{"1", {0, 600}}, {"2", {0, 660}}, {"3", {0, 720}}, {"4", {0, 900}}}));
    EXPECT_TRUE(allows(model, {{"1", {0, 600}}, {"2", {0, 660}}, {"3", {0, 780}}, {"4", {0, 840}}}));

    // Lunch window 12:00-14:00 and a pause of 45: at most 75 of its 120 minutes are taught when
    // the teacher also works before and after it.
    profile->setMaxContinuousSessions(0);
    profile->setLunchRangeStart(MVTime::fromMinutes(720));
    profile->setLunchRangeEnd(MVTime::fromMinutes(840));
    model = compileSchool(*school);
    bool found = false;
    for (const auto* c : linears(model.proto())) {
        // In this model the lunch rule is the linear constraint that depends on a single literal,
        // so this picks it out without relying on constraint order.
        if (c->enforcement_literal_size() != 1) continue;
        found = true;
        EXPECT_EQ(model.proto().variables(c->enforcement_literal(0)).name(), "p1lx_d0");
        EXPECT_EQ(std::vector<std::int64_t>(c->linear().coeffs().begin(), c->linear().coeffs().end()),
                  (std::vector<std::int64_t>{60, 60}));
        EXPECT_EQ(c->linear().domain(1), 75);
    }
    // Without this check the loop would pass even if no lunch constraint had been built.
    EXPECT_TRUE(found);
    // Lessons at 12:00 and 13:00 teach 120 minutes of the window, over 75, with work at 11:00 and
    // 14:00 around it. The next placement teaches only 60 of them.
    EXPECT_FALSE(allows(model, {{"1", {0, 660}}, {"2", {0, 720}}, {"3", {0, 780}}, {"4", {0, 840}}}));
    EXPECT_TRUE(allows(model, {{"1", {0, 660}}, {"2", {0, 720}}, {"3", {0, 840}}, {"4", {0, 900}}}));

    // Balanced days on a single day add nothing.
    profile->setLunchRangeStart(std::nullopt);
    profile->balancedDays = true;
    EXPECT_EQ(varIndex(compileSchool(*school).proto(), "p1_peak"), -1);
}

TEST(ModelCompilerAdjacency, TheTeachingLoadCountsBusySlotsAndKeepsEveryPlacement) {
    // One day of five hours; a daily stay of 180 minutes leaves the teacher three of them. The
    // teacher's lessons: a fixed one at 08:00, a double (session 2) and two singles (3 and 4), so
    // the movable load is 4 slots in the 4 open ones, one more than the stay allows.
    SchoolPlan plan;
    plan.grid(gridJson(1, hourSlots(5))).teacher(1);
    for (int id = 1; id <= 4; ++id) plan.group(10 + id).lecture(20 + id, 10 + id, {1});
    plan.session(1, 21, 0, 0, 1, fixedMark).session(2, 22, -1, -1, 2).session(3, 23).session(4, 24);
    const auto school = plan.build();
    auto profile = teacherProfile(*school);
    profile->setMaxDailyPermanenceHours(180);

    const auto strict = compileSchool(*school);
    const auto load = linears(strict.proto(), "p1b_");
    ASSERT_EQ(load.size(), 1u);
    EXPECT_EQ(load[0]->linear().vars_size(), 4) << "the fixed lesson's hour is not counted";
    // The double needs two slots and the singles one each: 2 + 1 + 1 = 4. As the fixed lesson
    // starts at 08:00, a stay of 180 minutes ends by 11:00 and cannot hold them.
    EXPECT_EQ(load[0]->linear().domain(0), 4);
    EXPECT_FALSE(CpModelChecker(strict.proto()).feasibleWith({}));

    // Left out, a session takes the slots it covers off the load: the double counts twice.
    const auto best = compileSchool(*school, true);
    const auto relaxed = linears(best.proto(), "p1b_");
    ASSERT_EQ(relaxed.size(), 1u);
    std::map<std::string, std::int64_t> leftOutWeights;
    for (int i = 0; i < relaxed[0]->linear().vars_size(); ++i) {
        const auto& name = best.proto().variables(relaxed[0]->linear().vars(i)).name();
        // The constraint mixes busy-slot and left-out variables, so the suffix separates them;
        // collecting them in a map makes the comparison independent of term order.
        if (name.ends_with("_np")) leftOutWeights[name] = relaxed[0]->linear().coeffs(i);
    }
    EXPECT_EQ(leftOutWeights, (std::map<std::string, std::int64_t>{{"s2_np", 2}, {"s3_np", 1}, {"s4_np", 1}}));
    // 08:00 to 11:00 is exactly 180 minutes. Adding a lesson at 11:00, as in the last case,
    // stretches the day to 240.
    EXPECT_TRUE(allows(best, {{"2", {0, 540}}}));
    EXPECT_TRUE(allows(best, {{"3", {0, 540}}, {"4", {0, 600}}}));
    EXPECT_FALSE(allows(best, {{"2", {0, 540}}, {"3", {0, 660}}})) << "the stay still holds";

    // With a limit that leaves every hour, every placement stays allowed.
    profile->setMaxDailyPermanenceHours(0);
    // In a day of five slots at most three can lie empty between two lessons, so a limit of 4
    // never binds.
    profile->setMaxGaps(4);
    const auto open = compileSchool(*school);
    EXPECT_TRUE(allows(open, {{"2", {0, 540}}, {"3", {0, 660}}, {"4", {0, 720}}}));
    EXPECT_TRUE(allows(open, {{"3", {0, 540}}, {"2", {0, 600}}, {"4", {0, 720}}}));
}

TEST(ModelCompilerLectureProfile, DaysApartDistanceAndPreferredTime) {
    SchoolPlan plan;
    plan.grid(gridJson(5, hourSlots(2))).teacher(1).group(11).lecture(21, 11, {1}).session(1, 21).session(2, 21);
    const auto school = plan.build();
    auto profile = lectureProfile(*school);
    setItem(profile->minDaysBetweenSessionsItem(), 2);
    auto model = compileSchool(*school);
    EXPECT_FALSE(allows(model, {{"1", {0, 480}}, {"2", {1, 480}}}));
    EXPECT_TRUE(allows(model, {{"1", {0, 480}}, {"2", {2, 480}}}));
    setItem(profile->minDaysBetweenSessionsItem(), 2, false);
    EXPECT_TRUE(allows(compileSchool(*school), {{"1", {0, 480}}, {"2", {1, 480}}})) << "disabled item";

    // The week wraps: Friday's last slot and Monday's first are one apart.
    setItem(profile->sessionDistanceItem(), 2);
    model = compileSchool(*school);
    // Counting slots through the week, Friday 09:00 is number 9 of 0 to 9 and Monday 08:00 is 0,
    // so around the wrap they are 1 apart, less than 2. Thursday 08:00 is number 6, which is 4
    // away.
    EXPECT_FALSE(allows(model, {{"1", {4, 540}}, {"2", {0, 480}}}));
    EXPECT_TRUE(allows(model, {{"1", {3, 480}}, {"2", {0, 480}}}));

    setItem(profile->sessionDistanceItem(), 0, false);
    profile->preferredTimeOfDay = "Morning";
    profile->setMorningEnd(MVTime::fromMinutes(540));
    // Both bounds at 09:00 leave no time between morning and afternoon: 08:00 meets the preference
    // and costs nothing, 09:00 misses it.
    profile->setAfternoonStart(MVTime::fromMinutes(540));
    model = compileSchool(*school);
    const auto& objective = model.proto().objective();
    // Two sessions times five days make 10 penalised candidates.
    ASSERT_EQ(objective.vars_size(), 10) << "every 09:00 candidate of both sessions";
    std::set<int> afternoon;
    for (const char* key : {"1", "2"}) {
        for (int day = 0; day < 5; ++day) afternoon.insert(litAt(model, key, day, 540));
    }
    // Objective terms may come in any order, so each variable is looked up in the set of 09:00
    // literals instead of being compared by position.
    for (int i = 0; i < objective.vars_size(); ++i) {
        EXPECT_EQ(objective.coeffs(i), 3);
        EXPECT_EQ(afternoon.count(objective.vars(i)), 1u);
    }
}

}  // namespace
}  // namespace morvalen
