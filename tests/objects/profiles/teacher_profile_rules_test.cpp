/*
 * Runs the teacher rules directly, without a profile, on small hand-made weeks. Each rule receives
 * a limit, per-day summaries of what is already placed and a level matrix, and raises cells of
 * that matrix in place: to 2 where a further session is forbidden, to 1 where it is only
 * discouraged. The tests start from zeros and read the result back as a set of cells or of fully
 * blocked days. Since levels stay raised, a matrix is reused only when the previous call left it
 * untouched or when the combined effect is wanted.
 */
#include "objects/profiles/teacher_profile_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

#include "objects/profiles/profile.h"
#include "objects/profiles/profile_fixtures.h"
#include "objects/profiles/profile_rules.h"
#include "time/time_collection.h"

namespace morvalen {
namespace {

using namespace profile_fixtures;
using Cells = std::set<std::pair<int, int>>;

// Returns a temporary, so expectations over several days can be built by passing the result
// straight to merge.
Cells slotsOf(int day, std::initializer_list<int> slots) {
    Cells out;
    for (const int s : slots) out.emplace(day, s);
    return out;
}

// Free days are closed once no more are left than the limit demands. With four days used, the one
// free day is needed for limit 1 and day 4 is blocked. With three used, two are free, so one may
// still be taken under limit 1, but neither under limit 2.
TEST(TeacherRules, FreeDaysProtectTheLastFreeDays) {
    const auto collection = week();
    const DayTimes fourUsed = times({480, 480, 480, 480, std::nullopt});
    const DayTimes threeUsed = times({480, 480, 480, std::nullopt, std::nullopt});
    struct Case {
        std::int64_t value;
        const DayTimes& used;
        std::set<int> blocked;
    };
    const Case cases[] = {
        {1, fourUsed, {4}}, {1, threeUsed, {}}, {2, threeUsed, {3, 4}}, {0, fourUsed, {}}, {-1, fourUsed, {}},
    };
    for (const auto& c : cases) {
        auto levels = levelsFor(*collection);
        // One array serves as first starts and last ends, since the expected days follow from
        // which entries are empty. Zero and -1 both switch the rule off.
        teacher_rules::freeDays(c.value, levels, c.used, c.used);
        EXPECT_EQ(blockedDays(levels), c.blocked) << c.value;
    }
}

TEST(TeacherRules, FreeMorningsRaiseTheMorningSlotsOfFreeMornings) {
    const auto collection = week(5, 6);  // 08:00 … 13:00
    // Mornings used on days 0, 1 and 3; day 2 starts exactly at the morning end, so its morning is free.
    const DayTimes firstStart = times({480, 540, 720, 600, std::nullopt});
    auto levels = levelsFor(*collection);
    // Days 2 and 4 have free mornings, exactly the two that are demanded, so their morning slots
    // close. The other days start at 08:00, 09:00 and 10:00, before the 12:00 boundary, and stay
    // open.
    teacher_rules::freeMornings(2, at(12), *collection, levels, firstStart, firstStart);
    Cells expected = slotsOf(2, {0, 1, 2, 3});
    expected.merge(slotsOf(4, {0, 1, 2, 3}));  // slot 4 (12:00) is no morning slot
    EXPECT_EQ(cellsAt(levels, 2), expected);

    auto noBoundary = levelsFor(*collection);
    // Without a morning end there is no telling which slots belong to the morning, so the rule
    // leaves the matrix alone.
    teacher_rules::freeMornings(2, std::nullopt, *collection, noBoundary, firstStart, firstStart);
    EXPECT_TRUE(cellsAt(noBoundary, 2).empty());
}

TEST(TeacherRules, FreeAfternoonsStopAtTheFirstSlotEndingByTheAfternoonStart) {
    auto collection = std::make_shared<TimeCollection>("Week");
    collection->initialize(2);
    for (int d = 0; d < 2; ++d) collection->setNumSlots(d, 0);
    collection->addSlot(0, 12 * 60, 60);       // ends 13:00
    collection->addSlot(0, 13 * 60, 60);       // ends 14:00: not after 14:00, stops the walk
    collection->addSlot(0, 14 * 60, 60);       // an afternoon slot
    collection->addSlot(1, 12 * 60, 90);       // ends 13:30
    collection->addSlot(1, 13 * 60 + 30, 60);  // 13:30-14:30: an afternoon slot
    collection->addSlot(1, 23 * 60, 60);       // ends 24:00, read 00:00: stops the walk at once
    auto levels = levelsFor(*collection);
    // The slots of a day are walked from the last one backwards. On day 0 the slot ending at 15:00
    // is raised and the one ending at 14:00 stops the walk. On day 1 the last slot reads as ending
    // at 00:00, so the walk stops before it reaches 13:30-14:30. DayTimes(2) holds two empty
    // entries, meaning both afternoons are free.
    teacher_rules::freeAfternoons(2, at(14), *collection, levels, DayTimes(2));
    EXPECT_EQ(cellsAt(levels, 2), slotsOf(0, {2}));

    // A day whose last session ends exactly at the afternoon start has a free afternoon.
    auto exact = levelsFor(*collection);
    // Day 1 ends at 15:00 and so has used its afternoon. That leaves one free afternoon for a
    // demand of one, and only day 0 is protected.
    teacher_rules::freeAfternoons(1, at(14), *collection, exact, times({14 * 60, 15 * 60}));
    EXPECT_EQ(cellsAt(exact, 2), slotsOf(0, {2}));
}

TEST(TeacherRules, SessionsPerDay) {
    const auto collection = week();
    auto most = levelsFor(*collection);
    // A day closes when its load has reached the limit, not only when it is above: loads 4 and 5
    // are blocked, while 3 leaves room for one more.
    teacher_rules::maxSessionsDay(4, *collection, most, {4, 3, 5, 0, 0});
    EXPECT_EQ(blockedDays(most), (std::set<int>{0, 2}));

    // Minimum 2 with loads 2, 2, 1, 0, 0: 5 placed, 5 short; 10 slots in all fill exactly.
    auto least = levelsFor(*collection);
    teacher_rules::minSessionsDay(2, 10, least, {2, 2, 1, 0, 0});
    EXPECT_EQ(blockedDays(least), (std::set<int>{0, 1}));
    auto loose = levelsFor(*collection);
    // One more session to place than before: 5 placed and 5 short make 10 of 11, so one is spare
    // and may go on a day that already has its minimum.
    teacher_rules::minSessionsDay(2, 11, loose, {2, 2, 1, 0, 0});
    EXPECT_TRUE(blockedDays(loose).empty());

    for (const std::int64_t off : {0, -1}) {
        auto levels = levelsFor(*collection);
        // Both rules share a matrix here because neither may touch it. The loads are chosen to
        // trigger them if a limit of 0 or -1 were taken literally.
        teacher_rules::maxSessionsDay(off, *collection, levels, {9, 9, 9, 9, 9});
        teacher_rules::minSessionsDay(off, 0, levels, {0, 0, 0, 0, 0});
        EXPECT_TRUE(cellsAt(levels, 2).empty()) << off;
    }
}

TEST(TeacherRules, GapHelpersCountOnlyFreeTeachingSlots) {
    const auto collection = week(1, 8);
    const UsageMatrix used = usage(1, 8, {{0, 1}, {0, 4}});
    // Gaps are free slots between the first and last used slot, here 2 and 3. Placing at 2 leaves
    // only 3, and placing at 6 stretches the day and adds 5 to make three. Slot 0 joins slot 1
    // without a new gap, and slot 4 is already used.
    EXPECT_EQ(dayGapSlots(used, *collection, 0), 2);
    EXPECT_EQ(gapSlotsAfterPlacing(used, *collection, 0, 2), 1);
    EXPECT_EQ(gapSlotsAfterPlacing(used, *collection, 0, 6), 3);
    EXPECT_EQ(gapSlotsAfterPlacing(used, *collection, 0, 0), 2);
    EXPECT_EQ(gapSlotsAfterPlacing(used, *collection, 0, 4), 2);
    EXPECT_EQ(dayGapSlots(usage(1, 8, {}), *collection, 0), 0);
    EXPECT_EQ(dayGapSlots(used, *collection, 3), 0);  // a day beyond the matrix

    collection->setSlotType(0, 2, slotTypeBreak);
    EXPECT_EQ(dayGapSlots(used, *collection, 0), 1);
    EXPECT_EQ(gapSlotsAfterPlacing(used, *collection, 0, 2), 1);  // a break slot changes nothing
}

TEST(TeacherRules, GapLimits) {
    const auto collection = week(2, 8);
    // With slots 2 and 3 used, placing at 0 or 5 leaves one gap, at 6 two and at 7 three, while 1
    // and 4 leave none. The raised sets below are those whose count is above the maximum or below
    // the minimum.
    const UsageMatrix used = usage(2, 8, {{0, 2}, {0, 3}});
    struct Case {
        bool maximum;
        std::int64_t value;
        Cells raised;
    };
    const Case cases[] = {
        {true, 0, slotsOf(0, {0, 5, 6, 7})},  // each would open a gap; day 1 is unused
        {true, 1, slotsOf(0, {6, 7})},
        {true, -1, {}},
        {false, 1, slotsOf(0, {1, 4})},  // each would leave the day without a gap
        {false, 0, {}},
    };
    for (const auto& c : cases) {
        auto levels = levelsFor(*collection);
        if (c.maximum) {
            teacher_rules::maxGaps(c.value, *collection, levels, used);
        } else {
            teacher_rules::minGaps(c.value, *collection, levels, used);
        }
        EXPECT_EQ(cellsAt(levels, 2), c.raised) << (c.maximum ? "max " : "min ") << c.value;
    }

    collection->setSlotType(0, 5, slotTypeBreak);
    collection->setSlotType(0, 0, slotTypeLunch);
    auto levels = levelsFor(*collection);
    // Slot 6 is still raised although slot 5 is now a break, because slot 4 remains a free
    // teaching slot between it and the run.
    teacher_rules::maxGaps(0, *collection, levels, used);
    EXPECT_EQ(cellsAt(levels, 2), slotsOf(0, {6, 7}));  // break and lunch slots are never raised
}

TEST(TeacherRules, MaxContinuousSessionsMarksAroundRunsOfExactlyTheLimit) {
    struct Case {
        std::int64_t limit;
        std::vector<std::pair<int, int>> used;
        // A value of -1 means the case has no break slot.
        int breakSlot;
        Cells raised;
    };
    const Case cases[] = {
        {2, {{0, 2}, {0, 3}}, -1, slotsOf(0, {1, 4})},
        {2, {{0, 0}, {0, 1}}, -1, slotsOf(0, {2})},  // no slot before slot 0
        {2, {{0, 5}, {0, 6}}, -1, slotsOf(0, {4})},  // slot 7 is the day's last slot
        {1, {{0, 3}}, -1, slotsOf(0, {2, 4})},
        {2, {{0, 1}, {0, 2}, {0, 4}}, 3, slotsOf(0, {3})},           // the break does not end the run
        {2, {{0, 1}, {0, 2}, {0, 3}}, -1, {}},                       // a longer run is not marked
        {2, {{0, 1}, {0, 2}, {0, 5}, {0, 6}}, -1, slotsOf(0, {3})},  // the second run counts on
        {0, {{0, 2}, {0, 3}}, -1, {}},
    };
    for (const auto& c : cases) {
        // Each case gets its own collection, because setting a slot type changes it and would
        // carry over into the next case.
        const auto collection = week(1, 8);
        if (c.breakSlot >= 0) collection->setSlotType(0, c.breakSlot, slotTypeBreak);
        const UsageMatrix used = usage(1, 8, c.used);
        // The load is counted from the flags so that the two inputs agree with each other, as the
        // rule receives both.
        std::int64_t load = 0;
        for (const bool flag : used[0]) load += flag ? 1 : 0;
        auto levels = levelsFor(*collection);
        teacher_rules::maxContinuousSessions(c.limit, collection.get(), levels, {load}, used);
        // The message reads the first used pair, so a case with an empty list of used slots would
        // be undefined behaviour.
        EXPECT_EQ(cellsAt(levels, 2), c.raised) << "limit " << c.limit << ", first used " << c.used.begin()->second;
    }
}

TEST(TeacherRules, WeeklyStayRoundsUpOnlyBeyondFiveMinutes) {
    // 365 minutes are six hours and five minutes and count as 6; 366 count as 7. In the third line
    // the middle day has an end but no start and is skipped, leaving 240 + 60 = 300 minutes, or 5
    // hours.
    EXPECT_EQ(profile_rules::roundedWeeklyStayHours(times({0}), times({6 * 60 + 5})), 6);
    EXPECT_EQ(profile_rules::roundedWeeklyStayHours(times({0}), times({6 * 60 + 6})), 7);
    EXPECT_EQ(profile_rules::roundedWeeklyStayHours(times({480, std::nullopt, 600}), times({720, 900, 660})), 5);
}

TEST(TeacherRules, StayMaxClosesEverythingOutsideTheSpansOnceExceeded) {
    const auto collection = week();  // 08:00 … 16:00
    // Four days 08:00-13:00 (20 h) plus day 4 10:00-10:05 or 10:00-10:06.
    const DayTimes firstStart = times({480, 480, 480, 480, 600});
    auto levels = levelsFor(*collection);
    // Four days of 300 minutes plus 5 make 1205, which rounds to 20 and does not exceed the limit.
    // The matrix stays at zero and can be used again below, where 1206 minutes round to 21.
    teacher_rules::stayMax(20, *collection, levels, firstStart, times({780, 780, 780, 780, 605}));
    EXPECT_TRUE(cellsAt(levels, 2).empty());

    teacher_rules::stayMax(20, *collection, levels, firstStart, times({780, 780, 780, 780, 606}));
    Cells expected;
    for (int d = 0; d < 4; ++d) expected.merge(slotsOf(d, {5, 6, 7}));
    expected.merge(slotsOf(4, {0, 1, 2, 3, 4, 5, 6, 7}));  // 10:00-11:00 ends after 10:06
    EXPECT_EQ(cellsAt(levels, 2), expected);

    auto withFreeDay = levelsFor(*collection);
    // Four hours exceed the limit of one. The arrays cover just two days of a five-day matrix, and
    // days 2 to 4, beyond their end, are closed like the free day 1. Day 0 keeps its slots from
    // 08:00 to 12:00 open.
    teacher_rules::stayMax(1, *collection, withFreeDay, times({480, std::nullopt}), times({720, std::nullopt}));
    EXPECT_EQ(blockedDays(withFreeDay), (std::set<int>{1, 2, 3, 4}));
}

TEST(TeacherRules, StayMinDiscouragesOnlyInsideTheSpans) {
    const auto collection = week();
    auto levels = levelsFor(*collection);
    levels[0][2] = 2;  // a cell above the level stays
    // 19 hours: days 0 to 3 08:00-12:45, day 4 free.
    const DayTimes firstStart = times({480, 480, 480, 480, std::nullopt});
    const DayTimes lastEnd = times({765, 765, 765, 765, std::nullopt});
    // Four days of 285 minutes are 1140, or 19 hours, one short of the demand. Slots inside the
    // existing spans would not lengthen the stay, so they are discouraged with level 1, while
    // slots that could extend a day keep level 0.
    teacher_rules::stayMin(20, *collection, levels, firstStart, lastEnd);
    Cells inside;
    for (int d = 0; d < 4; ++d) inside.merge(slotsOf(d, {1, 2, 3}));  // start after 08:00, end before 12:45
    // This cell already held 2, and the rule raises levels but does not lower them, so it is
    // missing from the cells at level 1.
    inside.erase({0, 2});
    EXPECT_EQ(cellsAt(levels, 1), inside);
    EXPECT_EQ(levels[0][2], 2);

    auto met = levelsFor(*collection);
    teacher_rules::stayMin(19, *collection, met, firstStart, lastEnd);
    EXPECT_TRUE(cellsAt(met, 1).empty());
}

TEST(TeacherRules, MaxDailyStayForbidsSlotsThatStretchTheSpan) {
    auto collection = week(1, 10);
    collection->moveStart(0, 6 * 60);  // 06:00 … 15:00
    auto levels = levelsFor(*collection);
    // The day runs from 08:00 to 13:00, and a slot is judged by the span it would create. A span
    // of exactly 360 minutes is still allowed, so only longer ones are forbidden; the last slot,
    // 15:00-16:00, would make 8 hours.
    teacher_rules::maxDailyStay(360, *collection, levels, times({480}), times({780}));
    // 06:00-07:00 (7 h) and 14:00-15:00 (7 h) go; 07:00-08:00 and 13:00-14:00 (6 h) stay.
    EXPECT_EQ(cellsAt(levels, 2), slotsOf(0, {0, 8, 9}));

    auto off = levelsFor(*collection);
    // Both ends of the range mean no limit: zero as well as 1439, the last minute of a day.
    teacher_rules::maxDailyStay(0, *collection, off, times({480}), times({780}));
    teacher_rules::maxDailyStay(1439, *collection, off, times({480}), times({780}));
    EXPECT_TRUE(cellsAt(off, 2).empty());
}

TEST(TeacherRules, MismatchedShapesAreReadDefensively) {
    // The teacher's arrays follow a 5-day main week of 8 slots; the session's collection has 7 days,
    // one of them with 12 slots and one empty.
    auto collection = week(7, 8);
    collection->setNumSlots(2, 12);
    collection->setNumSlots(3, 0);
    auto levels = levelsFor(*collection);
    // Day 3 is used at slot 4 although the collection has no slots on that day, so a rule that
    // trusted the usage matrix would index an empty row.
    const UsageMatrix used = usage(5, 8, {{2, 1}, {2, 6}, {3, 4}});
    const DayTimes firstStart = times({std::nullopt, std::nullopt, 540, 720, std::nullopt});
    const DayTimes lastEnd = times({std::nullopt, std::nullopt, 900, 780, std::nullopt});
    const std::vector<std::int64_t> load = {0, 0, 2, 1, 0};
    // The rules run one after another on the same matrix, with limits strict enough to take
    // effect, so that their loops meet the long row, the empty row and the two days that the
    // arrays do not cover.
    teacher_rules::maxGaps(0, *collection, levels, used);
    teacher_rules::minGaps(3, *collection, levels, used);
    teacher_rules::maxContinuousSessions(1, collection.get(), levels, load, used);
    teacher_rules::freeDays(5, levels, firstStart, lastEnd);
    teacher_rules::freeMornings(5, at(12), *collection, levels, firstStart, lastEnd);
    teacher_rules::freeAfternoons(5, at(13), *collection, levels, lastEnd);
    teacher_rules::maxSessionsDay(1, *collection, levels, load);
    teacher_rules::minSessionsDay(1, 3, levels, load);
    teacher_rules::stayMax(1, *collection, levels, firstStart, lastEnd);
    teacher_rules::stayMin(40, *collection, levels, firstStart, lastEnd);
    teacher_rules::maxDailyStay(60, *collection, levels, firstStart, lastEnd);
    EXPECT_EQ(levels.size(), 7u);
    EXPECT_EQ(levels[2].size(), 12u);
    EXPECT_TRUE(levels[3].empty());
    // Day 2 is closed by the limit of one session, having a load of 2. Day 3 is absent because
    // blockedDays does not count a day without cells as blocked.
    EXPECT_EQ(blockedDays(levels), (std::set<int>{0, 1, 2, 4, 5, 6}));
}

}  // namespace
}  // namespace morvalen
