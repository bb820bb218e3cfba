/*
 * Exercises the edits of a week grid in which each day has a list of intervals and a parallel list
 * of slot types that must keep the same length. The tests check the slots after an edit and how
 * often listeners are told. They also cover the limit that a school's main collection sets on the
 * others, and which edits make the monitor recalculate. Refused edits must leave the grid
 * untouched and silent, and a batch gathers the notifications of its edits into one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "time/time_collection.h"
#include "time/time_collection_test_support.h"
#include "time/time_monitor.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using time_testing::dayOf;
using time_testing::FakeSchool;
using time_testing::Slots;

// A collection with days of default slots from 08:00 and a listener that counts notifications.
class EditingTest : public ::testing::Test {
protected:
    void SetUp() override {
        grid = std::make_shared<TimeCollection>("Main");
        // Gives two days of eight one-hour slots, 480 to 960, on which the indexes and minutes in
        // the tests below rest. It runs before the listener is added, so it is not counted.
        grid->initialize(2);
        connection = grid->addListener([this] { ++notifications; });
        notifications = 0;
    }

    std::shared_ptr<TimeCollection> grid;
    Connection connection;
    int notifications = 0;
};

// ---- Slot counts ----

TEST_F(EditingTest, SetNumSlotsAppendsFromTheLastEndOrRemovesFromTheEnd) {
    grid->setNumSlots(0, 5);  // 08:00 to 13:00
    // The three new slots start where the fifth ends: 480 + 5 * 60 = 780.
    grid->setNumSlots(0, 8);
    EXPECT_EQ(dayOf(*grid, 0),
              (Slots{{480, 60}, {540, 60}, {600, 60}, {660, 60}, {720, 60}, {780, 60}, {840, 60}, {900, 60}}));
    // An appended interval must carry the index of its own day.
    EXPECT_EQ(grid->getInterval(0, 7)->getDay(), 0);
    grid->setNumSlots(1, 10);
    grid->setNumSlots(1, 8);
    EXPECT_EQ(dayOf(*grid, 1), dayOf(*grid, 0));
    // The types have to shrink along with the intervals, or later indexes would point to the wrong
    // slot.
    EXPECT_EQ(grid->slotTypes()[1].size(), 8u);
    grid->setNumSlots(1, 8);  // unchanged, still announced
    EXPECT_EQ(notifications, 5);
}

TEST_F(EditingTest, SetNumSlotsFillsAnEmptyDayFromEightWhateverTheStartHour) {
    grid->setStartHour(10);
    grid->setNumSlots(1, 0);
    grid->setNumSlots(1, 2);
    // An empty day has no last end to go on from, so filling starts at 480 and not at the 600 of
    // the start hour set above.
    EXPECT_EQ(dayOf(*grid, 1), (Slots{{480, 60}, {540, 60}}));
}

TEST(TimeCollectionEditing, AppendedSlotsStopAtTheMainCollectionsEnd) {
    struct Case {
        std::int64_t mainExtension;  // the main day of six slots ends at 14:00 plus this
        Slots expected;
    };
    const Slots six{{480, 60}, {540, 60}, {600, 60}, {660, 60}, {720, 60}, {780, 60}};
    Slots sevenWithShortLast = six;
    sevenWithShortLast.emplace_back(840, 30);
    // Six slots end at 840. With 30 extra minutes the main day ends at 870, so the seventh slot is
    // cut from 60 to 30 minutes. With 3 extra it ends at 843, and a slot of 3 minutes would be
    // below the minimum of 5, so none is added.
    for (const Case& c : {Case{30, sevenWithShortLast}, Case{3, six}}) {
        auto school = std::make_shared<FakeSchool>();
        auto main = std::make_shared<TimeCollection>("Main");
        auto other = std::make_shared<TimeCollection>("Other");
        main->initialize(1);
        main->setNumSlots(0, 6);
        main->extendLastSlot(0, c.mainExtension);
        other->initialize(1);
        other->setNumSlots(0, 0);
        other->setSchool(school);
        main->setSchool(school);
        // The limit is reached through the school, so both collections must be listed before the
        // slots are appended below.
        school->collections = {main, other};
        other->setNumSlots(0, 8);
        EXPECT_EQ(dayOf(*other, 0), c.expected) << c.mainExtension;
        EXPECT_EQ(other->slotTypes()[0].size(), c.expected.size());

        // The main collection itself is never clamped.
        main->setNumSlots(0, 9);
        EXPECT_EQ(main->getNumSlots(0), 9);
    }
}

TEST_F(EditingTest, SessionsPerDaySkipsEmptyDaysAndWorkingDaysOnlyCountsEntries) {
    grid->setNumSlots(1, 0);
    // Sets the count on days that have slots; a day emptied on purpose stays empty.
    grid->setSessionsPerDay(3);
    EXPECT_EQ(grid->getNumSlots(0), 3);
    EXPECT_EQ(grid->getNumSlots(1), 0);

    notifications = 0;
    grid->setWorkingDays({false, false});  // same number of days: nothing at all
    EXPECT_EQ(notifications, 0);
    EXPECT_EQ(grid->getNumSlots(0), 3);
    grid->setWorkingDays({true, false, true});
    EXPECT_EQ(notifications, 1);
    // The false entry is not kept: the list's length alone sets the number of days. The grid is
    // rebuilt with default slots, so day 1, emptied above, has eight again.
    EXPECT_EQ(grid->workingDays(), std::vector<bool>(3, true));
    EXPECT_EQ(grid->getNumSlots(1), 8);
}

// ---- Dividers ----

TEST_F(EditingTest, SplittingALunchSlotGivesTwoLunchSlots) {
    grid->setSlotType(0, 4, slotTypeLunch);
    const auto lunch = grid->getInterval(0, 4);
    int intervalCalls = 0;
    // Counts what the interval itself announces, apart from the grid. A listener that reads the
    // grid from here must find the ninth slot already in place.
    auto intervalConnection = lunch->addListener([&] {
        ++intervalCalls;
        EXPECT_EQ(grid->getNumSlots(0), 9);  // the split is complete when the interval announces itself
    });
    notifications = 0;
    grid->insertSlotDivider(0, 4, 30);
    EXPECT_EQ(dayOf(*grid, 0)[4], std::make_pair(std::int64_t{720}, std::int64_t{30}));
    EXPECT_EQ(dayOf(*grid, 0)[5], std::make_pair(std::int64_t{750}, std::int64_t{30}));
    EXPECT_EQ(grid->getInterval(0, 5)->getDay(), 0);
    // Both halves inherit the type, so a split may leave two lunch slots in a day although
    // setSlotType refuses a second one.
    EXPECT_EQ(grid->slotTypes()[0], (std::vector<SlotType>{0, 0, 0, 0, 2, 2, 0, 0, 0}));
    EXPECT_EQ(intervalCalls, 1);
    EXPECT_EQ(notifications, 1);
}

TEST_F(EditingTest, MergingKeepsTheFirstSlotsStartAndType) {
    grid->setSlotType(0, 2, slotTypeBreak);
    grid->setSlotType(0, 3, slotTypeLunch);
    // Shortens slot 3 to 660 to 690, leaving a gap before slot 4 at 720.
    grid->getInterval(0, 3)->setDurationMinutes(30);
    grid->mergeSlots(0, 2, 3);
    EXPECT_EQ(grid->getNumSlots(0), 7);
    // The merged slot runs from 600 to the second slot's end at 690, so it lasts 90 minutes. The
    // slot after it keeps its start at 720, and the gap stays.
    EXPECT_EQ(dayOf(*grid, 0)[2], std::make_pair(std::int64_t{600}, std::int64_t{90}));
    EXPECT_EQ(dayOf(*grid, 0)[3], std::make_pair(std::int64_t{720}, std::int64_t{60}));
    EXPECT_EQ(grid->slotTypes()[0], (std::vector<SlotType>{0, 0, 1, 0, 0, 0, 0}));
}

TEST_F(EditingTest, MovingADividerShiftsEveryLaterSlot) {
    // Slot 1 shrinks from 60 to 5 minutes, the smallest allowed, and every later slot starts 55
    // minutes earlier: slot 7 goes from 900 to 845.
    grid->moveSlotDivider(0, 1, -55);
    EXPECT_EQ(dayOf(*grid, 0)[1], std::make_pair(std::int64_t{540}, std::int64_t{5}));
    EXPECT_EQ(dayOf(*grid, 0)[2], std::make_pair(std::int64_t{545}, std::int64_t{60}));
    EXPECT_EQ(dayOf(*grid, 0)[7], std::make_pair(std::int64_t{845}, std::int64_t{60}));
    grid->moveSlotDivider(0, 7, 600);  // no end is consulted
    // 845 + 60 + 600 = 1505, which lies beyond midnight at 1440.
    EXPECT_EQ(grid->getInterval(0, 7)->getEndMinutes(), 1505);
    // The other day keeps its slots, although the days still count as equal.
    EXPECT_EQ(dayOf(*grid, 1)[2], std::make_pair(std::int64_t{600}, std::int64_t{60}));
}

// ---- Lengthening the last slot ----

TEST(TimeCollectionEditing, ExtendLastSlotStopsExactlyAtTheMainEnd) {
    auto school = std::make_shared<FakeSchool>();
    auto main = std::make_shared<TimeCollection>("Main");
    auto other = std::make_shared<TimeCollection>("Other");
    main->initialize(2);
    main->setNumSlots(0, 6);
    main->setNumSlots(1, 6);
    main->extendLastSlot(0, 30);  // allEqual: both main days end at 14:30
    // The rest of the test needs a main end of 870 on both days, so it stops here if that fails.
    ASSERT_EQ(main->getInterval(1, 5)->getEndMinutes(), 870);
    other->initialize(2);
    other->setNumSlots(0, 6);
    other->setNumSlots(1, 6);
    other->setSchool(school);
    school->collections = {main, other};
    int calls = 0;
    auto connection = other->addListener([&] { ++calls; });

    other->extendLastSlot(0, 60);  // would end at 15:00
    // 840 + 60 = 900 is cut to 870, so the slot from 780 lasts 90 minutes. Both days change, with
    // one notification for the two.
    EXPECT_EQ(dayOf(*other, 0).back(), std::make_pair(std::int64_t{780}, std::int64_t{90}));
    EXPECT_EQ(dayOf(*other, 1).back(), std::make_pair(std::int64_t{780}, std::int64_t{90}));
    EXPECT_EQ(calls, 1);

    other->extendLastSlot(0, 30);  // already at the main end: unchanged, still announced
    EXPECT_EQ(dayOf(*other, 0).back(), std::make_pair(std::int64_t{780}, std::int64_t{90}));
    EXPECT_EQ(calls, 2);

    other->extendLastSlot(0, 0);
    // A change of zero returns without notifying, unlike the call above that was cut down to
    // nothing.
    EXPECT_EQ(calls, 2);

    other->extendLastSlot(0, -86);  // would leave 4 minutes: left alone
    EXPECT_EQ(dayOf(*other, 0).back().second, 90);
    // 90 - 85 leaves exactly the minimum of 5 minutes. Going below it is not an error, the call
    // just has no effect.
    other->extendLastSlot(0, -85);
    EXPECT_EQ(dayOf(*other, 0).back().second, 5);
}

TEST_F(EditingTest, ExtendLastSlotOfOneDayWhenDaysDiffer) {
    grid->setAllEqual(false);
    grid->extendLastSlot(1, 15);
    EXPECT_EQ(dayOf(*grid, 0).back().second, 60);
    EXPECT_EQ(dayOf(*grid, 1).back().second, 75);
    // The grid has days 0 and 1, and the index counts as soon as days may differ.
    EXPECT_THROW(grid->extendLastSlot(2, 15), IndexError);
    grid->setAllEqual(true);  // the first day wins
    EXPECT_EQ(dayOf(*grid, 1).back().second, 60);
    grid->extendLastSlot(7, 15);  // with all days equal, the day is not looked at
    EXPECT_EQ(dayOf(*grid, 1).back().second, 75);
}

// ---- Days, starts and types ----

TEST_F(EditingTest, SetAllEqualCopiesTheFirstDayWithEachDaysIndex) {
    grid->setAllEqual(false);
    EXPECT_EQ(notifications, 1);  // nothing moved, still announced
    // With the days no longer equal, this changes day 0 alone, so the next setAllEqual has
    // something to copy.
    grid->mergeSlots(0, 0, 1);
    grid->setSlotType(0, 0, slotTypeLunch);
    grid->setAllEqual(true);
    EXPECT_TRUE(grid->allEqual());
    EXPECT_EQ(dayOf(*grid, 1), dayOf(*grid, 0));
    EXPECT_EQ(grid->slotTypes()[1], grid->slotTypes()[0]);
    EXPECT_EQ(grid->getInterval(1, 0)->getDay(), 1);
    // If the days shared intervals, changing one day's slot would change the other day too, and
    // the day index could not differ.
    EXPECT_NE(grid->getInterval(1, 0), grid->getInterval(0, 0));  // copies, not shared intervals
}

TEST_F(EditingTest, MoveStartMovesOnlyThatDay) {
    // The day moves as a whole by 600 - 480 = 120 minutes, so the last slot goes from 900 to 1020
    // and the durations stay.
    grid->moveStart(1, 600);
    EXPECT_EQ(dayOf(*grid, 1).front(), std::make_pair(std::int64_t{600}, std::int64_t{60}));
    EXPECT_EQ(dayOf(*grid, 1).back(), std::make_pair(std::int64_t{1020}, std::int64_t{60}));
    EXPECT_EQ(dayOf(*grid, 0).front().first, 480);
}

TEST_F(EditingTest, StartHourAndMinuteMoveNoSlot) {
    grid->setStartHour(9);
    grid->setStartMinute(45);
    EXPECT_EQ(grid->getMorningStart().toString(), "09:45");
    EXPECT_EQ(dayOf(*grid, 0).front().first, 480);
    EXPECT_EQ(notifications, 2);
    grid->initialize(1);  // later default slots use it
    // 9 * 60 + 45 = 585. The start hour and minute matter only when default slots are made afresh.
    EXPECT_EQ(dayOf(*grid, 0).front().first, 585);
}

TEST_F(EditingTest, OneLunchSlotPerDay) {
    grid->setSlotType(0, 4, slotTypeLunch);
    grid->setSlotType(0, 4, slotTypeLunch);  // the slot's own type is no other lunch
    // The rule holds for each day by itself, so day 1 may have its own lunch.
    grid->setSlotType(1, 5, slotTypeLunch);
    grid->setSlotType(0, 5, 7);  // any integer is taken
    EXPECT_EQ(grid->getSlotType(0, 5), 7);
    // Slot 4 has to give up lunch first, otherwise the next line would be refused.
    grid->setSlotType(0, 4, slotTypeBreak);
    grid->setSlotType(0, 6, slotTypeLunch);
    EXPECT_EQ(grid->slotTypes()[0], (std::vector<SlotType>{0, 0, 0, 0, 1, 7, 2, 0}));
}

TEST_F(EditingTest, AddSlotTestsNothingAndIgnoresUnknownDays) {
    grid->addSlot(99, 600, 30);
    EXPECT_EQ(notifications, 0);
    // Goes to the end of the day although it starts before all others, lasts under 5 minutes and,
    // the second time, repeats a slot and adds a second lunch. The checks of the other edits do
    // not apply here.
    grid->addSlot(1, 300, 2, slotTypeLunch);
    grid->addSlot(1, 300, 2, slotTypeLunch);
    EXPECT_EQ(notifications, 2);
    EXPECT_EQ(dayOf(*grid, 1).back(), std::make_pair(std::int64_t{300}, std::int64_t{2}));
    EXPECT_EQ(grid->slotTypes()[1].back(), slotTypeLunch);
    EXPECT_EQ(grid->getNumSlots(1), 10);
}

TEST(TimeCollectionEditing, RefusalsChangeNothingAndNotifyNobody) {
    struct Case {
        const char* what;
        std::function<void(TimeCollection&)> edit;
        bool stateError;
        const char* message;
    };
    // Each case gives one bad edit, the kind of error and its exact message. The cases rely on the
    // grid built in the loop: three days, lunch in slot 4 of day 0, and day 2 empty. Moving the
    // start of day 2 to 5000 is wrong in two ways and shows that the empty day is reported before
    // the range.
    const std::vector<Case> cases = {
        {"setNumSlots day", [](TimeCollection& c) { c.setNumSlots(3, 8); }, false, "Invalid day: 3 (must be 0-2)"},
        {"setNumSlots count", [](TimeCollection& c) { c.setNumSlots(0, -1); }, false,
         "Slot count must not be negative, got -1"},
        {"divider at start", [](TimeCollection& c) { c.insertSlotDivider(0, 0, 0); }, false,
         "Invalid divider position: 0 (must be between 0 and 60)"},
        {"divider at end", [](TimeCollection& c) { c.insertSlotDivider(0, 0, 60); }, false,
         "Invalid divider position: 60 (must be between 0 and 60)"},
        {"divider too close", [](TimeCollection& c) { c.insertSlotDivider(0, 0, 3); }, false,
         "Both resulting slots must be at least 5 minutes"},
        {"divider too close to end", [](TimeCollection& c) { c.insertSlotDivider(0, 0, 56); }, false,
         "Both resulting slots must be at least 5 minutes"},
        {"divider slot", [](TimeCollection& c) { c.insertSlotDivider(0, 8, 30); }, false,
         "Invalid slot: 8 (must be 0-7)"},
        {"merge gap", [](TimeCollection& c) { c.mergeSlots(0, 2, 4); }, false,
         "Can only merge adjacent slots (slot2 must be slot1 + 1)"},
        {"merge past end", [](TimeCollection& c) { c.mergeSlots(0, 7, 8); }, false, "Invalid slot: 8 (must be 0-7)"},
        {"divider move", [](TimeCollection& c) { c.moveSlotDivider(0, 1, -56); }, false,
         "Resulting slot too small (min 5 min)"},
        {"move start day", [](TimeCollection& c) { c.moveStart(3, 600); }, false, "Invalid day: 3"},
        {"move start empty day", [](TimeCollection& c) { c.moveStart(2, 5000); }, true,
         "Cannot move start of day with no slots"},
        {"move start range", [](TimeCollection& c) { c.moveStart(0, 1440); }, false,
         "Start time must be between 0 and 1439 minutes"},
        {"move start negative", [](TimeCollection& c) { c.moveStart(0, -1); }, false,
         "Start time must be between 0 and 1439 minutes"},
        {"start hour", [](TimeCollection& c) { c.setStartHour(24); }, false, "Start hour must be between 0 and 23"},
        {"start minute", [](TimeCollection& c) { c.setStartMinute(-1); }, false,
         "Start minute must be between 0 and 59"},
        {"second lunch", [](TimeCollection& c) { c.setSlotType(0, 5, slotTypeLunch); }, true,
         "Day 0 already has a lunch slot"},
        {"slot type range", [](TimeCollection& c) { c.setSlotType(1, -1, slotTypeBreak); }, false,
         "Invalid slot: -1 (must be 0-7)"},
    };
    for (const Case& c : cases) {
        auto grid = std::make_shared<TimeCollection>("Main");
        grid->initialize(3);
        grid->setSlotType(0, 4, slotTypeLunch);
        grid->setNumSlots(2, 0);
        // The whole stored form is compared afterwards, so a change made before the refusal would
        // show up in any field.
        const auto before = grid->toJson();
        int calls = 0;
        auto connection = grid->addListener([&] { ++calls; });
        try {
            c.edit(*grid);
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const StateError& e) {
            EXPECT_TRUE(c.stateError) << c.what;
            EXPECT_EQ(e.message(), c.message) << c.what;
        } catch (const ArgumentError& e) {
            EXPECT_FALSE(c.stateError) << c.what;
            EXPECT_EQ(e.message(), c.message) << c.what;
        }
        EXPECT_EQ(grid->toJson(), before) << c.what;
        EXPECT_EQ(calls, 0) << c.what;
    }
}

// ---- Recalculation ----

TEST(TimeCollectionEditing, GridEditsAskTheMonitorToRecalculate) {
    struct Case {
        const char* what;
        std::function<void(TimeCollection&)> edit;
        bool recalculates;
    };
    // The flag tells whether the edit itself starts a recalculation. Those marked false change
    // slots or start values without one, while setAllEqual(false) starts one although no slot
    // moves.
    const std::vector<Case> cases = {
        {"setNumSlots", [](TimeCollection& c) { c.setNumSlots(0, 7); }, true},
        {"insertSlotDivider", [](TimeCollection& c) { c.insertSlotDivider(0, 0, 30); }, true},
        {"mergeSlots", [](TimeCollection& c) { c.mergeSlots(0, 0, 1); }, true},
        {"moveSlotDivider", [](TimeCollection& c) { c.moveSlotDivider(0, 0, 10); }, true},
        {"setAllEqual", [](TimeCollection& c) { c.setAllEqual(false); }, true},
        {"moveStart", [](TimeCollection& c) { c.moveStart(0, 500); }, true},
        {"setSlotType", [](TimeCollection& c) { c.setSlotType(0, 0, slotTypeBreak); }, true},
        {"extendLastSlot", [](TimeCollection& c) { c.extendLastSlot(0, 10); }, false},
        {"setStartHour", [](TimeCollection& c) { c.setStartHour(9); }, false},
        {"setStartMinute", [](TimeCollection& c) { c.setStartMinute(9); }, false},
        {"addSlot", [](TimeCollection& c) { c.addSlot(0, 1000, 30); }, false},
        {"initialize", [](TimeCollection& c) { c.initialize(1); }, false},
    };
    for (const Case& c : cases) {
        TimeMonitor monitor;
        auto first = std::make_shared<TimeCollection>("A");
        auto second = std::make_shared<TimeCollection>("B");
        first->initialize(1);
        second->initialize(1);
        ASSERT_TRUE(monitor.addCollection(first));
        ASSERT_TRUE(monitor.addCollection(second));
        // Created after both collections were added, so that what adding them logs is not taken
        // for the edit's doing.
        LogCapture log;
        c.edit(*second);
        EXPECT_EQ(log.containsSubstring("TimeMonitor: Calculating collision matrix"), c.recalculates) << c.what;
    }
}

// ---- Batches ----

TEST_F(EditingTest, BatchSendsOneNotificationAtTheEnd) {
    grid->batchEdit([&] {
        grid->setNumSlots(0, 6);
        grid->setSlotType(0, 1, slotTypeBreak);
        grid->batchEdit([&] { grid->moveStart(1, 500); });  // nested: adds nothing
        // Still true after the nested batch has ended: only the end of the outermost batch sends
        // the notification.
        EXPECT_TRUE(grid->isInBatch());
        EXPECT_EQ(notifications, 0);
    });
    EXPECT_FALSE(grid->isInBatch());
    EXPECT_EQ(notifications, 1);

    grid->batchEdit([] {});  // nothing asked for: nothing sent
    EXPECT_EQ(notifications, 1);
}

TEST_F(EditingTest, FailedBatchStillAnnouncesItsCompletedEditsThenRethrows) {
    // Slots 1 and 3 are not adjacent, so the merge is refused and the error passes through
    // batchEdit to the caller.
    EXPECT_THROW(grid->batchEdit([&] { grid->mergeSlots(0, 1, 3); }), ArgumentError);
    EXPECT_EQ(notifications, 0);  // the only edit was refused: nothing changed

    const auto partlyDone = [&] {
        grid->setNumSlots(0, 4);
        grid->mergeSlots(0, 1, 3);
    };
    EXPECT_THROW(grid->batchEdit(partlyDone), ArgumentError);
    // The first edit is kept, not rolled back, so listeners must hear of it even though the batch
    // failed.
    EXPECT_EQ(grid->getNumSlots(0), 4);
    EXPECT_EQ(notifications, 1);
    // The batch must be closed on the error path too, or later edits would stay silent.
    EXPECT_FALSE(grid->isInBatch());

    grid->batchEdit([] {});  // nothing left pending
    EXPECT_EQ(notifications, 1);
    grid->setNumSlots(0, 5);  // notifications flow normally again
    EXPECT_EQ(notifications, 2);
}

}  // namespace
}  // namespace morvalen
