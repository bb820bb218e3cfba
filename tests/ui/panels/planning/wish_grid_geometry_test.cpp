/*
 * Checks the arithmetic that places a week of time slots in a given width and height, and the way
 * back from a point to a cell, a header or a minute. Days become columns, and minutes become a
 * vertical distance through one scale, below a header 60 px high. Horizontal positions count from
 * the first day column, not from the column of time labels. The last test covers the slot value
 * that labels and point lookups hand out.
 */
#include "ui/panels/planning/wish_grid_geometry.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "generated/s.h"
#include "services/localization/app_strings.h"
#include "support/wish_grid_collections.h"
#include "time/time_collection.h"

namespace morvalen {
namespace {

using testing::makeUniformWishGridCollection;
using testing::makeWishGridCollection;

// Only start times are compared, so two labels with the same start but different ends appear here
// as a repeated text.
std::vector<std::string> wishGridLabelTexts(const WishGridGeometry& geometry) {
    std::vector<std::string> texts;
    for (const auto& label : geometry.labels()) texts.push_back(label.slot.startTime());
    return texts;
}

TEST(WishGridGeometryTest, FiveDaysOfEightHoursFillTheWidthAndScaleUpToTheMinimum) {
    const auto week = makeUniformWishGridCollection(5, 8);
    const WishGridGeometry geometry(week.get(), 1000, 540);
    // Five columns of 172 px take 860 of the 1000 px; the other 140 are not given to the days.
    EXPECT_DOUBLE_EQ(geometry.columnWidth(), 172);
    EXPECT_EQ(geometry.longestDay(), 480);
    // (540 - 60) / 480 = 1.0, raised to 1.5: the grid scrolls.
    EXPECT_DOUBLE_EQ(geometry.scale(), 1.5);
    // 60 minutes at 1.5 px each make 90 px, and day 2 starts after two columns, at 2 * 172 = 344.
    EXPECT_DOUBLE_EQ(geometry.cellRect(0, 0)->height, 90);
    EXPECT_DOUBLE_EQ(geometry.cellRect(2, 3)->x, 344);
    EXPECT_DOUBLE_EQ(geometry.cellRect(2, 3)->y, 60 + 3 * 90);
    // 480 minutes take 720 px, and with the header the content is 780 px high, more than the 540
    // available.
    EXPECT_DOUBLE_EQ(geometry.contentHeight(), 480 * 1.5 + 60);
    EXPECT_EQ(wishGridLabelTexts(geometry),
              (std::vector<std::string>{"08:00", "09:00", "10:00", "11:00", "12:00", "13:00", "14:00", "15:00"}));
    const auto labels = geometry.labels();
    EXPECT_DOUBLE_EQ(labels[0].top, 60);
    EXPECT_DOUBLE_EQ(labels[1].top, 150);
    EXPECT_DOUBLE_EQ(labels[2].top, 240);
}

TEST(WishGridGeometryTest, SevenDaysKeepTheirMinimumWidthAndNoDaysLeaveTheTimeColumn) {
    const auto week = makeUniformWishGridCollection(7, 8);
    const WishGridGeometry wide(week.get(), 900, 800);
    EXPECT_DOUBLE_EQ(wide.columnWidth(), 150);
    EXPECT_DOUBLE_EQ(wide.daysWidth(), 1050);  // wider than the space: the day columns scroll

    // A collection without days is valid input: the header height is all that remains, and lookups
    // find no cell.
    const TimeCollection empty;
    const WishGridGeometry none(&empty, 900, 800);
    EXPECT_EQ(none.days(), 0);
    EXPECT_EQ(none.earliestStart(), 0);
    EXPECT_DOUBLE_EQ(none.contentHeight(), 60);
    EXPECT_TRUE(none.labels().empty());
    EXPECT_FALSE(none.cellAt(10, 100).has_value());
}

TEST(WishGridGeometryTest, DaysOfOtherSlotsGiveEveryDistinctTimeOneLabelAndTheirOwnCells) {
    // Each pair is a start and a length in minutes. Day 0 has 08:00-09:00 and 09:00-10:00, day 1
    // has 08:00-08:50 and 08:50-09:40. No two slots agree in both start and end, so there are four
    // labels, two of them reading 08:00.
    const auto week = makeWishGridCollection({{{480, 60}, {540, 60}}, {{480, 50}, {530, 50}}});
    const WishGridGeometry geometry(week.get(), 1000, 100);
    ASSERT_EQ(geometry.uniqueTimeSlots().size(), 4u);
    EXPECT_EQ(wishGridLabelTexts(geometry), (std::vector<std::string>{"08:00", "08:00", "08:50", "09:00"}));
    EXPECT_DOUBLE_EQ(geometry.cellRect(0, 1)->height, 60 * geometry.scale());
    EXPECT_DOUBLE_EQ(geometry.cellRect(1, 1)->height, 50 * geometry.scale());
    // Day 1 has only slots 0 and 1, so there is no rectangle for a third.
    EXPECT_FALSE(geometry.cellRect(1, 2).has_value());
}

TEST(WishGridGeometryTest, PointsFindTheirCellHeaderAndMinute) {
    const auto week = makeUniformWishGridCollection(5, 8);
    const WishGridGeometry geometry(week.get(), 1000, 540);
    // 90 px below the header at 1.5 px a minute: one hour after the earliest start.
    EXPECT_EQ(geometry.minuteAt(60 + 90), 480 + 60);
    // 100 px at 1.5 px a minute is 66.67, rounded down to 66. Away from a label the answer is a
    // slot one minute long, here 09:06-09:07.
    EXPECT_EQ(geometry.timeSlotAt(60 + 100)->startMinutes(), 480 + 66);
    EXPECT_EQ(geometry.timeSlotAt(60 + 100)->endMinutes(), 480 + 67);
    // Inside a label's drawn box the label's own slot.
    EXPECT_EQ(*geometry.timeSlotAt(150 - 5), TimeSlot::fromMinutes(540, 600));
    EXPECT_FALSE(geometry.minuteAt(59).has_value());
    EXPECT_FALSE(geometry.timeSlotAt(20).has_value());

    // The point lies 5 px into the third column and 1 px into the fourth slot, which is day 2,
    // slot 3 when counted from 0.
    EXPECT_EQ(geometry.cellAt(172 * 2 + 5, 60 + 90 * 3 + 1), CellPosition(2, 3));
    EXPECT_EQ(geometry.dayHeaderAt(172 * 4 + 1, 30), 4);
    // Five columns end at 860 px, so 861 is past the last day.
    EXPECT_FALSE(geometry.dayHeaderAt(172 * 5 + 1, 30).has_value());
    EXPECT_FALSE(geometry.cellAt(10, 30).has_value());               // a header
    EXPECT_FALSE(geometry.cellAt(10, 60 + 90 * 8 + 1).has_value());  // past the day's end
}

TEST(WishGridGeometryTest, DayNamesWrapAroundTheWeek) {
    const S texts = appStrings();
    EXPECT_EQ(WishGridGeometry::dayName(texts, 0), "Monday");
    EXPECT_EQ(WishGridGeometry::dayName(texts, 6), "Sunday");
    EXPECT_EQ(WishGridGeometry::dayName(texts, 7), "Monday");
}

TEST(WishGridTimeSlotTest, TextsComeFromTheMinutesAndEqualityIgnoresThem) {
    const auto slot = TimeSlot::fromMinutes(480, 545);
    EXPECT_EQ(slot.timeRange(), "08:00-09:05");
    EXPECT_EQ(slot.toString(), "TimeSlot(08:00-09:05)");
    // The end of the day is written as 24:00 and does not wrap to 00:00, so a slot that ends at
    // midnight still reads as ending after it starts.
    EXPECT_EQ(TimeSlot::formatTime(1440), "24:00");
    EXPECT_EQ(TimeSlot::formatTime(605), "10:05");
    // The texts differ but the minutes match. Equal slots must also have equal hashes, or a hashed
    // container could hold both.
    const TimeSlot other("8", "9", 480, 545);
    EXPECT_EQ(slot, other);
    EXPECT_EQ(slot.hashCode(), other.hashCode());
    EXPECT_FALSE(slot == TimeSlot::fromMinutes(480, 546));
}

}  // namespace
}  // namespace morvalen
