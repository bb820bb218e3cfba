/*
 * Checks the rules of a lecture profile by placing sessions of Art A and comparing the reported
 * problems with exact texts. The fixture attaches one profile to Art A, and each test switches on
 * the items it needs before it calls the inherited run. That call clears the groups' session
 * caches, begins a new run and builds a new context, so a test can change limits or sessions
 * between two calls. Item settings stay on the shared profile until they are changed, and a later
 * run in the same test still sees them.
 */
#include "validation/checks/lecture_profile_check.h"

#include <gtest/gtest.h>

#include "objects/profiles/lecture_profile.h"
#include "objects/profiles/max_afternoons_item.h"
#include "objects/profiles/max_consecutive_days_item.h"
#include "objects/profiles/max_mornings_item.h"
#include "objects/profiles/min_days_between_sessions_item.h"
#include "objects/profiles/session_distance_item.h"
#include "time/mv_time.h"
#include "validation/checks/check_test_support.h"

namespace morvalen {
namespace {

using check_testing::CheckTest;
using check_testing::descriptionsOf;
using check_testing::titlesOf;

struct LectureProfileRules : CheckTest {
    std::shared_ptr<LectureProfile> profile = std::make_shared<LectureProfile>("Spread");
    LectureProfileCheck check;

    // The base fixture is constructed first, so the school is ready here. Art A gets the profile
    // and Maths A stays without one, which the last test relies on.
    LectureProfileRules() {
        s.school->addLectureProfile(profile);
        s.artA->setLectureProfile(profile);
    }

    // Sets the value and enables the item together, because a disabled item reports nothing
    // whatever its value.
    template <typename Item>
    static void limit(const std::shared_ptr<Item>& item, std::int64_t value) {
        item->setValue(ProfileValue(value));
        item->setEnabled(true);
    }
};

TEST_F(LectureProfileRules, MorningsAndAfternoonsAreCountedByDayAgainstTheBoundaries) {
    // The default week: one-hour slots from 08:00. Morning ends at 12:00, afternoon starts at 13:00.
    profile->setMorningEnd(MVTime::fromHoursMinutes(12, 0));
    profile->setAfternoonStart(MVTime::fromHoursMinutes(13, 0));
    placed(s.artA, 0, 0);     // 08:00-09:00: a morning
    placed(s.artA, 1, 3);     // 11:00-12:00: a morning
    placed(s.artA, 2, 4);     // 12:00-13:00: starts at the morning's end, ends at the afternoon's start
    placed(s.artA, 3, 5);     // 13:00-14:00: an afternoon
    // Slots 3 to 5 begin before 12:00 and end after 13:00, so day 4 counts on both sides: mornings
    // on days 0, 1 and 4, afternoons on days 3 and 4.
    placed(s.artA, 4, 3, 3);  // 11:00-14:00: both
    placed(s.artA, 2, 6, 1, SessionStatus::free);  // does not count

    struct Case {
        std::int64_t mornings, afternoons;
        std::vector<std::string> descriptions;
    };
    // The counts stay at 3 and 2 throughout. Limits of 2/1 are exceeded, 3/2 are just met, and 0/0
    // report nothing, so zero means no limit.
    for (const Case& c :
         {Case{2, 1, {"Has sessions in 3 mornings, max is 2", "Has sessions in 2 afternoons, max is 1"}},
          Case{3, 2, {}}, Case{0, 0, {}}}) {
        limit(profile->maxMorningsItem(), c.mornings);
        limit(profile->maxAfternoonsItem(), c.afternoons);
        const auto problems = run(check, s.artA);
        EXPECT_EQ(descriptionsOf(problems), c.descriptions) << c.mornings << "/" << c.afternoons;
        if (problems.size() == 2) {
            EXPECT_EQ(titlesOf(problems),
                      (std::vector<std::string>{"Too many morning sessions", "Too many afternoon sessions"}));
            EXPECT_EQ(problems[0].problemType(), ProblemType::profileMorningsUsed);
            EXPECT_EQ(problems[1].problemType(), ProblemType::profileAfternoonsUsed);
            EXPECT_EQ(problems[1].entityId(), std::to_string(s.artA->id));
        }
    }
    // A disabled item says nothing; so does a profile whose grid has no lunch to split the day.
    limit(profile->maxMorningsItem(), 1);
    profile->maxMorningsItem()->setEnabled(false);
    EXPECT_TRUE(run(check, s.artA).empty());
    // Enabled again so that the cleared morning end alone explains the silence: three mornings
    // would exceed the limit of 1.
    profile->maxMorningsItem()->setEnabled(true);
    profile->setMorningEnd(std::nullopt);
    EXPECT_TRUE(run(check, s.artA).empty());
}

TEST_F(LectureProfileRules, ConsecutiveDaysAndDaysBetween) {
    for (int day : {0, 1, 2, 4}) placed(s.artA, day, 0);
    // If this session counted, days 0 to 4 would form a run of five instead of three.
    placed(s.artA, 3, 0, 1, SessionStatus::free);  // does not count
    limit(profile->maxConsecutiveDaysItem(), 2);
    limit(profile->minDaysBetweenSessionsItem(), 2);
    const auto problems = run(check, s.artA);
    EXPECT_EQ(titlesOf(problems),
              (std::vector<std::string>{"Too many consecutive days", "Sessions too close together"}));
    // Days 0 and 1 as well as 1 and 2 are too close, yet the item reports one pair. Days 2 and 4
    // are exactly 2 apart and meet the minimum.
    EXPECT_EQ(descriptionsOf(problems),
              (std::vector<std::string>{"Sessions on 3 consecutive days, max is 2",
                                        "Sessions on days 1 and 2 (1 days apart, min is 2)"}));
    EXPECT_EQ(problems[0].entityType(), "GroupLecture");
    EXPECT_EQ(problems[0].severity(), ProblemSeverity::error);
}

TEST_F(LectureProfileRules, SlotDistanceWrapsAroundTheWeek) {
    // The default week: 5 days of 8 slots. Day 0 slot 0 and day 4 slot 7 are one slot apart.
    placed(s.artA, 0, 0);
    // Counted through the week this is slot 39 of 40, so going over the end to slot 0 takes one
    // step. The distance must exceed the limit, so 1 against 1 is a problem.
    placed(s.artA, 4, 7);
    limit(profile->sessionDistanceItem(), 1);
    EXPECT_EQ(descriptionsOf(run(check, s.artA)),
              (std::vector<std::string>{"Two sessions are only 1 slot(s) apart; the profile requires more than 1"}));
}

TEST_F(LectureProfileRules, NothingWithoutProfileOrSettledSessions) {
    placed(s.artA, 0, 0, 1, SessionStatus::free);
    limit(profile->maxConsecutiveDaysItem(), 1);
    EXPECT_TRUE(run(check, s.artA).empty());
    placed(s.mathsA, 0, 0);
    // Two days in a row would exceed the limit of 1 if the profile applied to this lecture.
    placed(s.mathsA, 1, 0);
    EXPECT_TRUE(run(check, s.mathsA).empty()) << "Maths A has no profile";
}

}  // namespace
}  // namespace morvalen
