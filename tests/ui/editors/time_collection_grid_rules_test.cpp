/*
 * Checks the rules of the time collection grid without a window: how slots map to pixels, and how
 * double taps, slot types and divider drags change a collection. Helpers build a collection from
 * (start, duration) pairs in minutes since midnight and read it back in the same form, so a case
 * compares whole days. Rules that change the grid say through their result whether they did, and
 * listeners count the notifications. With all days equal an edit on one day reaches every day, so
 * the cases set that switch to suit. The drag tests work with a school too, since a secondary
 * collection is bounded by its main one.
 */
#include "ui/editors/time_collection_grid_rules.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "generated/s.h"
#include "objects/school.h"
#include "services/localization/lookup_s.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"
#include "ui/editors/time_grid_geometry.h"

namespace morvalen {
namespace {

using GridSlots = std::vector<std::pair<std::int64_t, std::int64_t>>;  // start, duration

// Reads one day back in the form the cases are written in, so a failure shows plain minutes.
GridSlots gridSlotsOf(const TimeCollection& collection, int day) {
    GridSlots out;
    for (const auto& slot : collection.getTimeSlotsForDay(day)) {
        out.emplace_back(slot->getStartMinutes(), slot->getDurationMinutes());
    }
    return out;
}

// Gives every day the same slots. Each day is emptied first, as addSlot only adds to what
// initialize has laid out.
void gridReshape(TimeCollection& collection, const GridSlots& slots) {
    collection.batchEdit([&] {
        for (int day = 0; day < collection.getDays(); ++day) {
            collection.setNumSlots(day, 0);
            for (const auto& [start, duration] : slots) collection.addSlot(day, start, duration);
        }
    });
}

std::shared_ptr<TimeCollection> gridCollection(const GridSlots& slots, bool allEqual = true) {
    auto collection = std::make_shared<TimeCollection>("Grid");
    collection->initialize(5);
    // Set before the slots are filled in; gridReshape writes each day itself, so all five days
    // start out the same either way.
    collection->setAllEqual(allEqual);
    gridReshape(*collection, slots);
    return collection;
}

TEST(TimeGridGeometry, DrawsTwelveHoursAtLeastFromTheStartHour) {
    auto collection = std::make_shared<TimeCollection>("Late");
    // The start time has to be set before initialize, which lays out the slots from it.
    collection->setStartHour(8);
    collection->setStartMinute(30);
    collection->initialize(5);           // 08:30 … 16:30
    collection->extendLastSlot(0, -30);  // every day ends at 16:00
    // The width of 1060 is 60 for the time labels and 200 for each of five days.
    const TimeGridGeometry geometry(*collection, 1060);
    EXPECT_EQ(geometry.firstHour(), 8);
    // The hours from 08:00 to 16:00 are only 480 minutes, so the minimum of twelve hours decides.
    EXPECT_EQ(geometry.spanMinutes(), 720);
    // Twelve hours need thirteen lines, as both ends get one.
    ASSERT_EQ(geometry.hourLineCount(), 13);
    EXPECT_EQ(geometry.hourLabel(0), "8:00");
    EXPECT_EQ(geometry.hourLabel(12), "20:00");
    // The first slot starts at 08:30 but the lines at the full hour, so it lies 30 pixels below
    // the first one, at one pixel a minute.
    EXPECT_DOUBLE_EQ(geometry.slotRect(0, 0)->y - geometry.hourLineY(0), 30);
    EXPECT_DOUBLE_EQ(geometry.slotRect(0, 0)->height, 60);
    // The 30 is the day header above the grid and the 20 is room below the last line.
    EXPECT_DOUBLE_EQ(geometry.height(), 30 + 720 + 20);
    EXPECT_DOUBLE_EQ(geometry.columnWidth(), 200);
    // An even share would be (400 - 60) / 5 = 68, so the minimum width of 150 applies and the grid
    // is wider than asked.
    EXPECT_DOUBLE_EQ(TimeGridGeometry(*collection, 400).columnWidth(), 150);

    // A day longer than 12 hours widens the span, not wrapped at 24.
    collection->extendLastSlot(0, 300);
    const TimeGridGeometry longer(*collection, 1060);
    // The day ended at 16:00, and 300 minutes more take it to 21:00, so the span is 780 and no
    // longer the minimum.
    EXPECT_EQ(longer.spanMinutes(), 21 * 60 - 8 * 60);
    EXPECT_EQ(longer.hourLabel(longer.hourLineCount() - 1), "21:00");
}

TEST(TimeGridGeometry, HitTestFindsTheSlotItsFractionAndTheBottomStrip) {
    auto collection = gridCollection({{480, 60}, {540, 30}});
    const TimeGridGeometry geometry(*collection, 1060);
    // The middle of the second column: 60 for the labels, 200 for Monday and half of Tuesday.
    const double tuesday = 60 + 200 + 100;
    // Six pixels below the header, in a slot 60 pixels high, gives the fraction 0.1.
    const auto top = geometry.hitTest(tuesday, 30 + 6);
    ASSERT_TRUE(top.has_value());
    EXPECT_EQ(top->day, 1);
    EXPECT_EQ(top->slot, 0);
    EXPECT_NEAR(top->fraction, 0.1, 1e-9);
    EXPECT_FALSE(top->onDivider);
    // This point is 25 pixels into a slot of 30, so within the strip at its bottom, where a drag
    // can begin.
    const auto strip = geometry.hitTest(tuesday, 30 + 60 + 25);
    ASSERT_TRUE(strip.has_value());
    EXPECT_EQ(strip->slot, 1);
    EXPECT_TRUE(strip->onDivider);
    EXPECT_FALSE(geometry.hitTest(30, 100).has_value());            // the time labels
    EXPECT_FALSE(geometry.hitTest(tuesday, 10).has_value());        // the day header
    EXPECT_FALSE(geometry.hitTest(tuesday, 30 + 200).has_value());  // below the last slot
}

TEST(TimeCollectionGridRules, SlotsAreLabelledByTheirType) {
    const S en = lookupS("en");
    EXPECT_EQ(slotTypeLabel(en, slotTypeLective), "Lective");
    EXPECT_EQ(slotTypeLabel(en, slotTypeBreak), "Break");
    EXPECT_EQ(slotTypeLabel(en, slotTypeLunch), "Lunch");
}

TEST(TimeCollectionGridRules, DoubleTapMergesAtTheEdgesAndSplitsInTheMiddle) {
    // The lengths sit at the limits of splitting: 45 does not halve evenly, 10 is still split and
    // 9 is not.
    const GridSlots day = {{480, 60}, {540, 45}, {585, 10}, {595, 9}, {604, 56}};
    struct Case {
        int slot;
        double fraction;
        bool changes;
        GridSlots expected;
    };
    const std::vector<Case> cases = {
        {0, 0.1, false, day},                                          // first slot: no previous
        {4, 0.9, false, day},                                          // last slot: no next
        {1, 0.1, true, {{480, 105}, {585, 10}, {595, 9}, {604, 56}}},  // into the previous
        {0, 0.9, true, {{480, 105}, {585, 10}, {595, 9}, {604, 56}}},  // with the next
        {1, 0.5, true, {{480, 60}, {540, 22}, {562, 23}, {585, 10}, {595, 9}, {604, 56}}},
        {2, 0.5, true, {{480, 60}, {540, 45}, {585, 5}, {590, 5}, {595, 9}, {604, 56}}},
        {3, 0.5, false, day},  // 9 minutes stay whole
        {1, 0.2, true, {{480, 60}, {540, 22}, {562, 23}, {585, 10}, {595, 9}, {604, 56}}},
        {1, 0.8, true, {{480, 60}, {540, 22}, {562, 23}, {585, 10}, {595, 9}, {604, 56}}},
    };
    // Each case gets a new collection with all days equal switched off, so no case sees another's
    // edit and day 1 can prove it was left alone.
    for (const Case& c : cases) {
        auto collection = gridCollection(day, false);
        int notified = 0;
        const auto connection = collection->addListener([&] { ++notified; });
        // Fractions 0.1 and 0.9 merge, while 0.2 and 0.8 already split. An odd length gives the
        // extra minute to the second part: 45 from 540 becomes 22 from 540 and 23 from 562.
        EXPECT_EQ(applySlotDoubleTap(*collection, 0, c.slot, c.fraction), c.changes) << c.slot << " at " << c.fraction;
        EXPECT_EQ(gridSlotsOf(*collection, 0), c.expected) << c.slot << " at " << c.fraction;
        EXPECT_EQ(gridSlotsOf(*collection, 1), day) << "another day stays";
        // A refused tap must not notify, or views would redraw for nothing.
        EXPECT_EQ(notified, c.changes ? 1 : 0);
    }
}

TEST(TimeCollectionGridRules, AllDaysEqualSplitsMergesAndTypesEveryDay) {
    auto collection = gridCollection({{480, 60}, {540, 60}, {600, 60}});
    int notified = 0;
    const auto connection = collection->addListener([&] { ++notified; });
    ASSERT_TRUE(applySlotDoubleTap(*collection, 0, 1, 0.5));
    EXPECT_EQ(notified, 1) << "one notification for all five days";
    for (int day = 0; day < 5; ++day) {
        EXPECT_EQ(gridSlotsOf(*collection, day), (GridSlots{{480, 60}, {540, 30}, {570, 30}, {600, 60}})) << day;
    }
    // Tapping near the top of 09:30 merges it into 09:00 again. The tap is on day 3 where the
    // split was on day 0, as either may lead.
    ASSERT_TRUE(applySlotDoubleTap(*collection, 3, 2, 0.1));
    for (int day = 0; day < 5; ++day) {
        EXPECT_EQ(gridSlotsOf(*collection, day), (GridSlots{{480, 60}, {540, 60}, {600, 60}})) << day;
    }

    notified = 0;
    ASSERT_TRUE(applySlotType(*collection, 1, 2, slotTypeLunch));
    EXPECT_EQ(notified, 1) << "one notification for all five days";
    // In these lists 2 is lunch and 1 is a break; slots that were never given a type read 0.
    for (int day = 0; day < 5; ++day) EXPECT_EQ(collection->slotTypes()[day], (std::vector<SlotType>{0, 0, 2})) << day;
    // A second lunch is refused without a word, on every day.
    notified = 0;
    // Each day already has its lunch in slot 2, so the rule refuses another one, changes nothing
    // and tells nobody.
    EXPECT_FALSE(applySlotType(*collection, 1, 0, slotTypeLunch));
    for (int day = 0; day < 5; ++day) EXPECT_EQ(collection->slotTypes()[day], (std::vector<SlotType>{0, 0, 2})) << day;
    EXPECT_EQ(notified, 0);
    // The limit is on lunch alone: a break in the same slot is accepted beside it.
    EXPECT_TRUE(applySlotType(*collection, 1, 0, slotTypeBreak));
    for (int day = 0; day < 5; ++day) EXPECT_EQ(collection->slotTypes()[day], (std::vector<SlotType>{1, 0, 2})) << day;
}

TEST(TimeCollectionGridRules, WithoutAllDaysEqualATypeChangesTheTappedDayOnly) {
    auto collection = gridCollection({{480, 60}, {540, 60}, {600, 60}}, false);
    ASSERT_TRUE(applySlotType(*collection, 1, 2, slotTypeLunch));
    EXPECT_EQ(collection->slotTypes()[1], (std::vector<SlotType>{0, 0, 2}));
    for (const int day : {0, 2, 3, 4}) EXPECT_EQ(collection->slotTypes()[day], (std::vector<SlotType>{0, 0, 0})) << day;
}

TEST(TimeCollectionGridRules, DividerEndsSnapToFiveMinutesOfTheDay) {
    struct Case {
        double pixels;
        std::int64_t end;
    };
    // The end moves by the pixels and then goes to the nearest step: 540 + 7 = 547 gives 545, and
    // 548 gives 550. The tie at -2.5, which is 537.5, goes down to 535.
    for (const Case& c : std::vector<Case>{{7, 545}, {8, 550}, {-2, 540}, {-2.5, 535}, {0, 540}, {-7, 535}}) {
        EXPECT_EQ(snappedDividerEnd(540, c.pixels, 1), c.end) << c.pixels;
    }
    EXPECT_EQ(snappedDividerEnd(540, 14, 2), 545);  // 7 minutes at two pixels a minute
    // No movement at all still snaps, because the steps are counted from midnight and not from the
    // old end.
    EXPECT_EQ(snappedDividerEnd(543, 0, 1), 545);   // an end off the 5-minute steps lands on one
}

TEST(TimeCollectionGridRules, FeedbackNamesTheSlotsTimes) {
    auto collection = gridCollection({{480, 55}});
    const S en = lookupS("en");
    EXPECT_EQ(dragFeedbackText(en, *collection, 0, 0), "Time: 08:00 - 08:55 (55m)");
    // The day has one slot, so index 1 has no feedback rather than an empty text.
    EXPECT_FALSE(dragFeedbackText(en, *collection, 0, 1).has_value());
    // Midnight at the end of a day is shown as 00:00, unlike the hour labels of the geometry,
    // which go on counting.
    EXPECT_EQ(formatGridMinutes(1440), "00:00");
    EXPECT_EQ(formatGridMinutes(605), "10:05");
}

// A school whose main and secondary collections have the same hours, so the secondary one starts
// with no room to grow. The end at 14:00, or 840, is the bound the drags run into.
struct GridDragSchool {
    std::shared_ptr<School> school = School::create("S");
    std::shared_ptr<TimeCollection> main = school->getTimeCollection();
    std::shared_ptr<TimeCollection> secondary = std::make_shared<TimeCollection>("Secondary");

    GridDragSchool() {
        const GridSlots hours = {{480, 60}, {540, 60}, {600, 60}, {660, 60}, {720, 60}, {780, 60}};
        gridReshape(*main, hours);  // 08:00 - 14:00
        secondary->initialize(5);
        gridReshape(*secondary, hours);
        school->addTimeCollection(secondary);
    }
};

TEST(TimeCollectionGridRules, ASecondaryCollectionStaysInsideTheMainHours) {
    GridDragSchool s;
    const GridSlots before = gridSlotsOf(*s.secondary, 0);
    // The last slot dragged past 14:00.
    DividerDrag last(s.secondary, 0, 5, 100);
    // moveTo takes the pointer's position, not a distance: from 100 to 110 is ten minutes more,
    // which would end the slot at 14:10.
    EXPECT_EQ(last.moveTo(110), DividerDrag::Step::refused);
    // An inner divider whose shift would push the last slot past 14:00.
    DividerDrag inner(s.secondary, 0, 1, 100);
    // Slots after the divider keep their length and shift, so five minutes more here would end the
    // day at 845.
    EXPECT_EQ(inner.moveTo(105), DividerDrag::Step::refused);
    EXPECT_EQ(gridSlotsOf(*s.secondary, 0), before);

    // Once the last slot is shorter, the inner divider may move by as much.
    EXPECT_EQ(last.moveTo(90), DividerDrag::Step::changed);
    // The drag still counts from its start at 100, so 90 means ten minutes less than 60. Day 4
    // shows it, as all days are equal.
    EXPECT_EQ(gridSlotsOf(*s.secondary, 4).back(), (std::pair<std::int64_t, std::int64_t>{780, 50}));
    // The ten minutes freed at the end are used up exactly: the last slot now runs from 790 for 50
    // minutes and ends at 840 again.
    EXPECT_EQ(inner.moveTo(110), DividerDrag::Step::changed);
    EXPECT_EQ(gridSlotsOf(*s.secondary, 2),
              (GridSlots{{480, 60}, {540, 70}, {610, 60}, {670, 60}, {730, 60}, {790, 50}}));
    // Back where it began: the same end gives no change, only the feedback moves.
    EXPECT_EQ(inner.moveTo(111), DividerDrag::Step::unchanged);

    // The main collection may grow past its own end.
    DividerDrag mainLast(s.main, 0, 5, 0);
    // The last slot runs from 780 for 90 minutes, to 14:30; the bound applies to secondary
    // collections only.
    EXPECT_EQ(mainLast.moveTo(30), DividerDrag::Step::changed);
    EXPECT_EQ(gridSlotsOf(*s.main, 0).back(), (std::pair<std::int64_t, std::int64_t>{780, 90}));
}

TEST(TimeCollectionGridRules, DragsStopAtMidnightAndKeepFiveMinutes) {
    auto collection = gridCollection({{1260, 60}, {1320, 90}}, false);  // 21:00 - 23:30
    DividerDrag last(collection, 0, 1, 0);
    // The slot ended at 1410, and 60 more would be 1470. The end is held at midnight, 1440, so the
    // length is 120 and the step still counts as a change.
    EXPECT_EQ(last.moveTo(60), DividerDrag::Step::changed);
    EXPECT_EQ(gridSlotsOf(*collection, 0), (GridSlots{{1260, 60}, {1320, 120}}));
    // The pointer went further but the end is held at 1440 again, so nothing differs from the step
    // before.
    EXPECT_EQ(last.moveTo(90), DividerDrag::Step::unchanged);
    DividerDrag inner(collection, 0, 0, 0);
    EXPECT_EQ(inner.moveTo(20), DividerDrag::Step::unchanged) << "the last slot already ends at 24:00";
    // Counted from the end at the start of the drag, 1410 - 90 = 1320 is the slot's own start.
    EXPECT_EQ(last.moveTo(-90), DividerDrag::Step::refused) << "would leave no minute";
    // Five pixels less leave the end at 1325, the shortest slot a drag allows. The refusal before
    // did not end the drag.
    EXPECT_EQ(last.moveTo(-85), DividerDrag::Step::changed);
    EXPECT_EQ(gridSlotsOf(*collection, 0), (GridSlots{{1260, 60}, {1320, 5}}));
    EXPECT_EQ(gridSlotsOf(*collection, 1), (GridSlots{{1260, 60}, {1320, 90}})) << "one day only";
}

}  // namespace
}  // namespace morvalen
