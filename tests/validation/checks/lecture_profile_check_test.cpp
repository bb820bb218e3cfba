#include "validation/checks/lecture_profile_check.h"

#include <gtest/gtest.h>

#include "objects/profiles/lecture_profile.h"
#include "objects/profiles/max_consecutive_days_item.h"
#include "objects/profiles/min_days_between_sessions_item.h"
#include "objects/profiles/session_distance_item.h"
#include "validation/checks/check_test_support.h"

namespace morvalen {
namespace {

using check_testing::CheckTest;
using check_testing::descriptionsOf;
using check_testing::titlesOf;

struct LectureProfileRules : CheckTest {
    std::shared_ptr<LectureProfile> profile = std::make_shared<LectureProfile>("Spread");
    LectureProfileCheck check;

    LectureProfileRules() {
        s.school->addLectureProfile(profile);
        s.artA->setLectureProfile(profile);
    }

    template <typename Item>
    static void limit(const std::shared_ptr<Item>& item, std::int64_t value) {
        item->setValue(ProfileValue(value));
        item->setEnabled(true);
    }
};

TEST_F(LectureProfileRules, ConsecutiveDaysAndDaysBetween) {
    for (int day : {0, 1, 2, 4}) placed(s.artA, day, 0);
    placed(s.artA, 3, 0, 1, SessionStatus::free);  // does not count
    limit(profile->maxConsecutiveDaysItem(), 2);
    limit(profile->minDaysBetweenSessionsItem(), 2);
    const auto problems = run(check, s.artA);
    EXPECT_EQ(titlesOf(problems),
              (std::vector<std::string>{"Too many consecutive days", "Sessions too close together"}));
    EXPECT_EQ(descriptionsOf(problems),
              (std::vector<std::string>{"Sessions on 3 consecutive days, max is 2",
                                        "Sessions on days 1 and 2 (1 days apart, min is 2)"}));
    EXPECT_EQ(problems[0].entityType(), "GroupLecture");
    EXPECT_EQ(problems[0].severity(), ProblemSeverity::error);
}

TEST_F(LectureProfileRules, SlotDistanceWrapsAroundTheWeek) {
    // The default week: 5 days of 8 slots. Day 0 slot 0 and day 4 slot 7 are one slot apart.
    placed(s.artA, 0, 0);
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
    placed(s.mathsA, 1, 0);
    EXPECT_TRUE(run(check, s.mathsA).empty()) << "Maths A has no profile";
}

}  // namespace
}  // namespace morvalen
