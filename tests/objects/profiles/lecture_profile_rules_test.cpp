#include "objects/profiles/lecture_profile_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

#include "objects/profiles/profile_fixtures.h"
#include "time/time_collection.h"

namespace morvalen {
namespace {

using namespace profile_fixtures;

// firstStart with a session at 09:00 on each listed day of `days`.
DayTimes daysWithSessions(int days, const std::vector<int>& used) {
    DayTimes out(days);
    for (const int d : used) out[d] = at(9);
    return out;
}

TEST(LectureRules, MaxConsecutiveDaysBlocksTheDaysThatWouldLengthenARun) {
    struct Case {
        std::int64_t value;
        std::vector<int> used;
        std::set<int> blocked;
    };
    const Case cases[] = {
        {1, {1, 3}, {0, 2, 4}}, {2, {0, 2}, {1}},    // the day between two used days would join them
        {2, {1, 2}, {0, 3}},    {3, {2, 3, 4}, {}},  // the last window is not examined
        {3, {0, 1, 2}, {3}},    {3, {0, 1, 3}, {2}},
        {3, {0, 2, 3}, {1}},    {4, {0, 1, 2, 3}, {}},  // above 3 nothing is blocked
        {0, {1, 3}, {}},
    };
    const auto collection = week();
    for (const auto& c : cases) {
        auto levels = levelsFor(*collection);
        lecture_rules::maxConsecutiveDays(c.value, *collection, levels, daysWithSessions(5, c.used));
        EXPECT_EQ(blockedDays(levels), c.blocked) << "value " << c.value;
        // Blocking raises whole days, nothing else.
        EXPECT_EQ(cellsAt(levels, 2).size(), c.blocked.size() * 8) << "value " << c.value;
    }
}

TEST(LectureRules, MaxMorningsRaisesEveryMorningSlotOnlyWhenTheCountIsReachedExactly) {
    const auto collection = week();  // 08:00 … 15:00
    const MVTime morningEnd = at(12);
    const DayTimes twoMornings = times({8 * 60, std::nullopt, 9 * 60, 13 * 60, std::nullopt});

    auto levels = levelsFor(*collection);
    lecture_rules::maxMornings(2, morningEnd, *collection, levels, twoMornings);
    std::set<std::pair<int, int>> mornings;
    for (int d = 0; d < 5; ++d)
        for (int s = 0; s < 4; ++s) mornings.emplace(d, s);  // 08:00 to 11:00 start before 12:00
    EXPECT_EQ(cellsAt(levels, 2), mornings);

    for (const std::int64_t value : {1, 3}) {
        auto untouched = levelsFor(*collection);
        lecture_rules::maxMornings(value, morningEnd, *collection, untouched, twoMornings);
        EXPECT_TRUE(cellsAt(untouched, 2).empty()) << value;
    }
    auto noBoundary = levelsFor(*collection);
    lecture_rules::maxMornings(2, std::nullopt, *collection, noBoundary, twoMornings);
    EXPECT_TRUE(cellsAt(noBoundary, 2).empty());
}

TEST(LectureRules, MaxAfternoonsWalksBackFromTheLastSlot) {
    const auto collection = week();
    const MVTime afternoonStart = at(13);
    // Day 0 ends 14:00 (an afternoon), day 2 ends exactly 13:00 (not one).
    const DayTimes lastEnd = times({14 * 60, std::nullopt, 13 * 60, std::nullopt, std::nullopt});
    auto levels = levelsFor(*collection);
    lecture_rules::maxAfternoons(1, afternoonStart, *collection, levels, lastEnd);
    std::set<std::pair<int, int>> afternoons;
    for (int d = 0; d < 5; ++d)
        for (int s = 5; s < 8; ++s) afternoons.emplace(d, s);  // 13:00-14:00 and later end after 13:00
    EXPECT_EQ(cellsAt(levels, 2), afternoons);
}

TEST(LectureRules, ValueZeroOnMorningsAndAfternoonsBlocksWhileNoDayIsUsed) {
    // Active through its enabled flag with value 0: the count 0 equals the value.
    const auto collection = week();
    auto levels = levelsFor(*collection);
    lecture_rules::maxMornings(0, at(10), *collection, levels, DayTimes(5));
    EXPECT_EQ(cellsAt(levels, 2).size(), 5u * 2);
    auto afternoon = levelsFor(*collection);
    lecture_rules::maxAfternoons(0, at(14), *collection, afternoon, DayTimes(5));
    EXPECT_EQ(cellsAt(afternoon, 2).size(), 5u * 2);  // 14:00-15:00 and 15:00-16:00
}

TEST(LectureRules, MinDaysBetweenSessionsBlocksNeighbourDays) {
    const auto collection = week();
    auto levels = levelsFor(*collection);
    // The value is the least difference of day indexes: 2 keeps Wednesday's neighbours free.
    lecture_rules::minDaysBetweenSessions(2, levels, {0, 0, 1, 0, 0});
    EXPECT_EQ(blockedDays(levels), (std::set<int>{1, 3}));

    auto wide = levelsFor(*collection);
    lecture_rules::minDaysBetweenSessions(3, wide, {1, 0, 0, 0, 0});
    EXPECT_EQ(blockedDays(wide), (std::set<int>{1, 2}));

    auto different = levelsFor(*collection);  // 1: on different days, which any other day is
    lecture_rules::minDaysBetweenSessions(1, different, {0, 0, 1, 0, 0});
    EXPECT_TRUE(blockedDays(different).empty());

    auto huge = levelsFor(*collection);  // a value far beyond the week stays bounded
    lecture_rules::minDaysBetweenSessions(1'000'000'000'000, huge, {0, 0, 1});
    EXPECT_EQ(blockedDays(huge), (std::set<int>{0, 1, 3, 4}));

    for (const auto value : {std::optional<std::int64_t>{}, std::optional<std::int64_t>{0}}) {
        auto none = levelsFor(*collection);
        lecture_rules::minDaysBetweenSessions(value, none, {0, 0, 1, 0, 0});
        EXPECT_TRUE(blockedDays(none).empty());
    }
}

TEST(LectureRules, SessionDistanceWalksAcrossDaysAndRoundTheWeek) {
    const auto collection = week();
    {
        auto levels = levelsFor(*collection);
        lecture_rules::sessionDistance(2, *collection, levels, daysWithSessions(5, {0}), usage(5, 8, {{0, 0}}));
        EXPECT_EQ(cellsAt(levels, 2), (std::set<std::pair<int, int>>{{0, 1}, {0, 2}, {4, 6}, {4, 7}}));
    }
    {
        auto levels = levelsFor(*collection);
        lecture_rules::sessionDistance(1, *collection, levels, daysWithSessions(5, {4}), usage(5, 8, {{4, 7}}));
        EXPECT_EQ(cellsAt(levels, 2), (std::set<std::pair<int, int>>{{4, 6}, {0, 0}}));
    }
    {
        // Across a day boundary in the middle of the week.
        auto levels = levelsFor(*collection);
        lecture_rules::sessionDistance(1, *collection, levels, daysWithSessions(5, {2}), usage(5, 8, {{2, 7}}));
        EXPECT_EQ(cellsAt(levels, 2), (std::set<std::pair<int, int>>{{2, 6}, {3, 0}}));
    }
    {
        // A distance longer than the week covers it all and stays bounded.
        auto levels = levelsFor(*collection);
        lecture_rules::sessionDistance(1'000'000'000'000, *collection, levels, daysWithSessions(5, {1}),
                                       usage(5, 8, {{1, 3}}));
        EXPECT_EQ(cellsAt(levels, 2).size(), 40u);
    }
    {
        auto levels = levelsFor(*collection);
        lecture_rules::sessionDistance(0, *collection, levels, daysWithSessions(5, {0}), usage(5, 8, {{0, 0}}));
        EXPECT_TRUE(cellsAt(levels, 2).empty());
    }
}

TEST(LectureRules, UnevenShapesNeverReadOrWritePastAnEnd) {
    // The session's collection has a short day and more days than the owner's arrays.
    auto collection = week(6, 8);
    collection->setNumSlots(1, 3);
    auto levels = levelsFor(*collection);
    const UsageMatrix shortUsage = usage(2, 8, {{0, 7}, {1, 6}});  // day 1 flags a slot the day lacks
    const DayTimes firstStart = times({8 * 60, 9 * 60});
    lecture_rules::sessionDistance(2, *collection, levels, firstStart, shortUsage);
    // Day 1 slot 6 does not exist, so it spreads nothing; day 0 slot 7 reaches day 1 slots 0 and 1.
    EXPECT_EQ(cellsAt(levels, 2), (std::set<std::pair<int, int>>{{0, 5}, {0, 6}, {1, 0}, {1, 1}}));

    lecture_rules::maxConsecutiveDays(1, *collection, levels, firstStart);
    lecture_rules::minDaysBetweenSessions(4, levels, {1, 2});
    lecture_rules::maxMornings(2, at(12), *collection, levels, firstStart);
    EXPECT_EQ(blockedDays(levels), (std::set<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(levels[1].size(), 3u);
    EXPECT_EQ(levels[5].size(), 8u);
}

}  // namespace
}  // namespace morvalen
