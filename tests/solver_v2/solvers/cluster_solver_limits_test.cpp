/*
 * Checks the solver's hard limits one predicate at a time, where a result of true means the
 * candidate slot is refused. The tests build a small school, put a limit on a profile of teacher 1
 * or of lecture 21, place some sessions and then ask about a further session without placing it.
 * Teacher limits run from one table that is also replayed without a profile, while lecture limits
 * have tests of their own. The profile is attached and filled before the question is asked,
 * because the predicates reach the limits through the board's school and its schedule.
 */
#include <gtest/gtest.h>

#include <functional>

#include "objects/profiles/lecture_profile.h"
#include "objects/profiles/max_afternoons_item.h"
#include "objects/profiles/max_consecutive_days_item.h"
#include "objects/profiles/max_mornings_item.h"
#include "objects/profiles/min_days_between_sessions_item.h"
#include "objects/profiles/professor_profile.h"
#include "objects/profiles/session_distance_item.h"
#include "support/cluster_solver_fixture.h"
#include "time/mv_time.h"

namespace morvalen {
namespace {

using namespace morvalen::testing;
using solver::TimeSlot;

// Teacher 1 teaches lecture 21 (group 11: one-slot sessions 101-112) and lecture 22 (group 12:
// two-slot sessions 201, 202).
SchoolPlan limitPlan() {
    SchoolPlan plan;
    plan.teacher(1).group(11).group(12).lecture(21, 11, {1}).lecture(22, 12, {1});
    for (int id = 101; id <= 112; ++id) plan.session(id, 21);
    plan.session(201, 22, -1, -1, 2).session(202, 22, -1, -1, 2);
    return plan;
}

// Registers an empty profile and attaches it to teacher 1 before any limit is set. Callers write
// the limit through the returned pointer afterwards, so the tests rely on the teacher seeing later
// changes to the same object.
std::shared_ptr<ProfessorProfile> giveProfile(School& school) {
    auto profile = school.addProfessorProfile(std::make_shared<ProfessorProfile>("Limits"));
    school.findProfessorById(1)->setProfile(profile);
    return profile;
}

using LimitTest = std::function<bool(Board&, const solver::Session&, const TimeSlot&)>;

struct Placed {
    int id;
    TimeSlot slot;
};

// One row of the teacher table: the limit is written into the profile, the placed sessions go on
// the board, and the test is asked about the candidates. The flag in a candidate is the answer
// expected with the profile attached; without it the expected answer is false.
struct TeacherCase {
    std::string name;
    std::function<void(ProfessorProfile&)> limit;
    std::vector<Placed> placed;
    LimitTest test;
    std::vector<std::pair<std::pair<int, TimeSlot>, bool>> candidates;  // (session, slot) → refused
};

TEST(ClusterSolverTeacherLimits, TableOfLimits) {
    // These wrappers give predicates with different parameter lists one signature, so that a table
    // row can name any of them.
    const LimitTest perDay = [](Board& b, const solver::Session& x, const TimeSlot& t) {
        return b.solver._violatesMaxSessionsPerDay(b.schedule, x, t);
    };
    // The weekly count takes no slot, since the day and hour of the candidate cannot change the
    // total. A maximum of 0 switches this limit off, as the row with two placed sessions shows.
    const LimitTest perWeek = [](Board& b, const solver::Session& x, const TimeSlot&) {
        return b.solver._violatesMaxSessions(b.schedule, x);
    };
    // The candidate may join two runs. With days 0, 1 and 3 taken, day 2 gives a run of four and
    // breaks a limit of 3, while day 4 only gives the run 3-4.
    const LimitTest consecutive = [](Board& b, const solver::Session& x, const TimeSlot& t) {
        return b.solver._violatesMaxConsecutiveDays(b.schedule, x, t);
    };
    // The stay is measured in minutes from the first start to the last end, free hours included.
    // From 08:00, a lesson at 13:00 ends at 14:00 and uses exactly the permitted 360; one at 14:00
    // makes 420. The two-slot session 201 at 13:00 ends at 15:00 and is refused as well.
    const LimitTest dailyStay = [](Board& b, const solver::Session& x, const TimeSlot& t) {
        return b.solver._violatesMaxDailyPermanence(b.schedule, x, t, *b.school);
    };
    // Days 0 to 3 are taken in a five-day week, so a lesson on day 4 would use up the last free
    // day. Another lesson on day 0 takes no new day and passes.
    const LimitTest freeDays = [](Board& b, const solver::Session& x, const TimeSlot& t) {
        return b.solver._violatesFreeDays(b.schedule, x, t, *b.school);
    };
    // A lesson starting exactly at the morning end, 13:00, leaves the morning free; one at 09:00
    // on day 4 takes the last free morning.
    const LimitTest freeMornings = [](Board& b, const solver::Session& x, const TimeSlot& t) {
        return b.solver._violatesFreeMornings(b.schedule, x, t, *b.school);
    };
    // A lesson uses the afternoon if it runs past the afternoon start, even when it begins
    // earlier. Session 104 runs 12:00-13:30 and takes day 3. On day 4 a lesson from 12:00 to 13:00
    // only touches the boundary and passes, but the two-slot session 201 from 12:00 to 14:00 does
    // not.
    const LimitTest freeAfternoons = [](Board& b, const solver::Session& x, const TimeSlot& t) {
        return b.solver._violatesFreeAfternoons(b.schedule, x, t, *b.school);
    };
    const LimitTest lunch = [](Board& b, const solver::Session& x, const TimeSlot& t) {
        return b.solver._violatesLunchTime(b.schedule, x, t, *b.school);
    };
    // Only lessons that touch form a run: 09:00 follows a lesson ending at 09:00, but 545 is 09:05
    // and starts a new run. A two-slot lesson counts as two, so 201 at 08:00 plus a lesson at
    // 10:00 makes three.
    const LimitTest continuous = [](Board& b, const solver::Session& x, const TimeSlot& t) {
        return b.solver._violatesMaxContinuousSessions(b.schedule, x, t, *b.school);
    };
    // Here 0 is a real limit, unlike the weekly session count. Lessons at 08:00 and 10:00 leave
    // 09:00 empty and are refused. After the two-slot session 201, 10:00 is adjacent and 11:00
    // leaves the gap.
    const LimitTest gaps = [](Board& b, const solver::Session& x, const TimeSlot& t) {
        return b.solver._violatesMaxGaps(b.schedule, x, t, *b.school);
    };
    // This limit is given in hours, the daily one in minutes. Daily stays are added up, waiting
    // time included: 08:00 and 10:00 on one day make three hours, one lesson on each of two days
    // makes two, and a two-slot lesson on the second day brings the total to three.
    const LimitTest weeklyStay = [](Board& b, const solver::Session& x, const TimeSlot& t) {
        return b.solver._violatesWeeklyStayMax(b.schedule, x, t, *b.school);
    };
    // The window is 120 minutes long and the school asks for a 45-minute pause. With 12:00-13:00
    // taken, a lesson from 13:00 to 13:30 leaves only 30 minutes and is refused; one at 14:00 lies
    // outside the window and leaves 60.
    const auto lunchRange = [](ProfessorProfile& p) {
        p.setLunchRangeStart(MVTime::fromHoursMinutes(12, 0));
        p.setLunchRangeEnd(MVTime::fromHoursMinutes(14, 0));
    };

    const std::vector<TeacherCase> cases = {
        {"sessions per day 3",
         [](ProfessorProfile& p) { p.setMaxDailySessions(3); },
         {{101, hour(1, 8)}, {102, hour(1, 9)}, {103, hour(1, 10)}},
         perDay,
         {{{104, hour(1, 13)}, true}, {{104, hour(2, 8)}, false}}},
        {"sessions per week off at 0",
         [](ProfessorProfile& p) { p.maxSessions = 0; },
         {{101, hour(0, 8)}, {102, hour(1, 8)}},
         perWeek,
         {{{103, hour(2, 8)}, false}}},
        {"sessions per week 2",
         [](ProfessorProfile& p) { p.maxSessions = 2; },
         {{101, hour(0, 8)}, {102, hour(1, 8)}},
         perWeek,
         {{{103, hour(2, 8)}, true}}},
        {"consecutive days 3",
         [](ProfessorProfile& p) { p.maxConsecutiveDays = 3; },
         {{101, hour(0, 8)}, {102, hour(1, 8)}, {103, hour(3, 8)}},
         consecutive,
         {{{104, hour(2, 8)}, true}, {{104, hour(4, 8)}, false}}},
        {"daily stay 06:00",
         [](ProfessorProfile& p) { p.setMaxDailyPermanenceHours(360); },
         {{101, hour(0, 8)}},
         dailyStay,
         {{{102, hour(0, 13)}, false}, {{102, hour(0, 14)}, true}}},
        {"daily stay counts a two-slot span",
         [](ProfessorProfile& p) { p.setMaxDailyPermanenceHours(360); },
         {{101, hour(0, 8)}},
         dailyStay,
         {{{201, hour(0, 13)}, true}}},
        {"one free day",
         [](ProfessorProfile& p) { p.setFreeDays(1); },
         {{101, hour(0, 8)}, {102, hour(1, 8)}, {103, hour(2, 8)}, {104, hour(3, 8)}},
         freeDays,
         {{{105, hour(4, 8)}, true}, {{105, hour(0, 10)}, false}}},
        {"one free morning",
         [](ProfessorProfile& p) {
             p.setFreeMornings(1);
             p.setMorningEnd(MVTime::fromHoursMinutes(13, 0));
             p.setAfternoonStart(MVTime::fromHoursMinutes(14, 0));
         },
         {{101, hour(0, 8)}, {102, hour(1, 8)}, {103, hour(2, 8)}, {104, hour(3, 12)}},
         freeMornings,
         {{{105, hour(4, 9)}, true}, {{105, hour(4, 13)}, false}}},
        {"one free afternoon",
         [](ProfessorProfile& p) {
             p.setFreeAfternoons(1);
             p.setMorningEnd(MVTime::fromHoursMinutes(13, 0));
             p.setAfternoonStart(MVTime::fromHoursMinutes(13, 0));
         },
         {{101, hour(0, 14)}, {102, hour(1, 14)}, {103, hour(2, 14)}, {104, hour(3, 12, 90)}},
         freeAfternoons,
         {{{105, hour(4, 12)}, false}, {{105, hour(4, 13)}, true}, {{201, hour(4, 12)}, true}}},
        {"lunch window",
         lunchRange,
         {{101, hour(0, 12)}},
         lunch,
         {{{102, TimeSlot(0, 780, 30)}, true}, {{102, hour(0, 14)}, false}}},
        {"a two-slot lesson across lunch counts both slots",
         lunchRange,
         {},
         lunch,
         {{{201, hour(0, 12)}, true}, {{101, hour(0, 12)}, false}}},
        {"back-to-back 1",
         [](ProfessorProfile& p) { p.setMaxContinuousSessions(1); },
         {{101, hour(0, 8)}},
         continuous,
         {{{102, hour(0, 9)}, true}, {{102, TimeSlot(0, 545, 60)}, false}}},
        {"back-to-back counts a two-slot lesson as two",
         [](ProfessorProfile& p) { p.setMaxContinuousSessions(2); },
         {{201, hour(0, 8)}},
         continuous,
         {{{101, hour(0, 10)}, true}, {{101, hour(0, 11)}, false}}},
        {"no gaps",
         [](ProfessorProfile& p) { p.setMaxGaps(0); },
         {{101, hour(0, 8)}},
         gaps,
         {{{102, hour(0, 10)}, true}, {{102, hour(0, 9)}, false}}},
        {"no gaps after a two-slot lesson",
         [](ProfessorProfile& p) { p.setMaxGaps(0); },
         {{201, hour(0, 8)}},
         gaps,
         {{{101, hour(0, 10)}, false}, {{101, hour(0, 11)}, true}}},
        {"weekly stay 2 hours",
         [](ProfessorProfile& p) { p.setMaxPermanenceHours(2); },
         {{101, hour(0, 8)}},
         weeklyStay,
         {{{102, hour(0, 10)}, true}, {{102, hour(1, 8)}, false}, {{201, hour(1, 8)}, true}}},
    };
    for (const auto& c : cases) {
        // The second pass proves that the refusal comes from the profile: with the same placements
        // and candidates but no profile, no predicate may refuse, not even lunch with the school's
        // pause set.
        for (const bool withProfile : {true, false}) {
            // A new board per pass keeps placements and limits from leaking into the next one.
            Board board(limitPlan().lunchPause(45).build());
            if (withProfile) c.limit(*giveProfile(*board.school));
            for (const auto& placed : c.placed) board.place(placed.id, placed.slot);
            for (const auto& [candidate, refused] : c.candidates) {
                // Candidates are only asked about, never placed, so their order in a row does not
                // matter.
                const auto session = board.session(candidate.first);
                EXPECT_EQ(c.test(board, *session, candidate.second), refused && withProfile)
                    << c.name << " at " << candidate.second.toString() << (withProfile ? "" : " without a profile");
            }
        }
    }
}

// The run is counted over day numbers within one week. Days 4 and 0 are not neighbours here,
// whereas the session distance further down does go round the week.
TEST(ClusterSolverTeacherLimits, LongestRunOfDays) {
    EXPECT_EQ(ProbeSolver::_maxConsecutiveRun({}), 0);
    EXPECT_EQ(ProbeSolver::_maxConsecutiveRun({3}), 1);
    EXPECT_EQ(ProbeSolver::_maxConsecutiveRun({0, 1, 2, 3}), 4);
    EXPECT_EQ(ProbeSolver::_maxConsecutiveRun({0, 1, 3, 4}), 2);  // no wrap
    EXPECT_EQ(ProbeSolver::_maxConsecutiveRun({0, 4}), 1);
}

// ---- Lecture limits ----

template <typename Item>
void setItem(const std::shared_ptr<Item>& item, std::int64_t value, bool enabled = true) {
    item->setValue(ProfileValue(value));
    item->setEnabled(enabled);
}

// Attaches the profile to lecture 21 only, so lecture 22 of the same teacher stays without these
// limits.
std::shared_ptr<LectureProfile> giveLectureProfile(School& school) {
    auto profile = std::make_shared<LectureProfile>("Spread");
    school.addLectureProfile(profile);
    school.findGroupLectureById(std::int64_t{21})->setLectureProfile(profile);
    return profile;
}

TEST(ClusterSolverLectureLimits, DaysBetweenAndConsecutiveDays) {
    struct Case {
        std::int64_t value;
        bool enabled;
        int day;
        bool refused;
    };
    // The value is the smallest permitted difference between day numbers, not the number of free
    // days between. With a lesson on day 0, a value of 2 refuses day 1 and accepts day 2. A
    // disabled item or a value of 0 refuses nothing.
    for (const auto& c : std::vector<Case>{
             {2, true, 1, true}, {2, true, 2, false}, {3, true, 2, true}, {3, false, 1, false}, {0, true, 1, false}}) {
        Board board(limitPlan().build());
        setItem(giveLectureProfile(*board.school)->minDaysBetweenSessionsItem(), c.value, c.enabled);
        board.place(101, hour(0, 8));
        EXPECT_EQ(board.solver._violatesMinDaysBetween(board.schedule, *board.session(102), hour(c.day, 8)), c.refused)
            << c.value << " day " << c.day;
    }
    Board board(limitPlan().build());
    // Days 0 and 1 already fill the limit of 2. Day 2 would make a run of three, while day 3
    // stands apart and leaves the longest run at two.
    setItem(giveLectureProfile(*board.school)->maxConsecutiveDaysItem(), 2);
    board.place(101, hour(0, 8));
    board.place(102, hour(1, 8));
    EXPECT_TRUE(board.solver._violatesLectureMaxConsecutiveDays(board.schedule, *board.session(103), hour(2, 8)));
    EXPECT_FALSE(board.solver._violatesLectureMaxConsecutiveDays(board.schedule, *board.session(103), hour(3, 8)));
    // Another lecture of the same teacher does not count.
    EXPECT_FALSE(board.solver._violatesLectureMaxConsecutiveDays(board.schedule, *board.session(201), hour(2, 8)));
}

TEST(ClusterSolverLectureLimits, MorningsAndAfternoonsSplitAtTheLunchSlot) {
    auto slots = hourSlots();
    slots[5].type = slotTypeLunch;  // 13:00
    Board board(limitPlan().grid(gridJson(5, slots)).build());
    auto profile = giveLectureProfile(*board.school);
    setItem(profile->maxMorningsItem(), 2);
    // The afternoon item has a value but is disabled, so at first only the morning limit can
    // refuse.
    setItem(profile->maxAfternoonsItem(), 1, false);
    board.place(101, hour(0, 9));
    board.place(102, hour(1, 9));
    // Two mornings are used up, so 12:00 would be the third. The lunch slot's start is the
    // boundary: 13:00 no longer counts as a morning and passes while the afternoon limit is off.
    EXPECT_TRUE(board.solver._violatesLectureMorningAfternoon(board.schedule, *board.session(103), hour(2, 12)));
    EXPECT_FALSE(board.solver._violatesLectureMorningAfternoon(board.schedule, *board.session(103), hour(2, 13)));
    setItem(profile->maxAfternoonsItem(), 1);
    board.place(103, hour(2, 13));  // at the morning end: an afternoon session
    EXPECT_TRUE(board.solver._violatesLectureMorningAfternoon(board.schedule, *board.session(104), hour(3, 14)));
}

TEST(ClusterSolverLectureLimits, DistanceRunsRoundTheWeek) {
    struct Case {
        std::int64_t value;
        TimeSlot placed;
        TimeSlot candidate;
        bool refused;
    };
    // A position is day × 8 + slot, so day 4 at 15:00 is 4 × 8 + 7 = 39. The distance has to
    // exceed the value: two positions apart is refused at 2 and accepted at 1. This differs from
    // the days between sessions, where an equal difference is enough. A candidate outside the grid
    // has no position and is not refused.
    const std::vector<Case> cases = {
        {1, hour(4, 15), hour(0, 8), true},   // position 39 and 0 are neighbours on a 5 × 8 ring
        {2, hour(1, 10), hour(1, 12), true},  // positions 10 and 12
        {1, hour(1, 10), hour(1, 12), false},
        {1, hour(1, 10), TimeSlot(1, 1200, 60), false},  // in no grid slot
    };
    for (const auto& c : cases) {
        Board board(limitPlan().build());
        setItem(giveLectureProfile(*board.school)->sessionDistanceItem(), c.value);
        board.place(101, c.placed);
        EXPECT_EQ(
            board.solver._violatesSessionDistance(board.schedule, *board.session(102), c.candidate, *board.school),
            c.refused)
            << c.value << " " << c.candidate.toString();
    }
}

}  // namespace
}  // namespace morvalen
