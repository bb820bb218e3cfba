/*
 * Rebuilds a school's main time collection from the slot boundaries of its other collections and
 * checks the resulting grid, the reported outcome and the wishes carried over. A test shapes the
 * main grid, adds other collections, sets wishes and then calls preview or rebuild; preview
 * reports the outcome, and rebuild also applies it. Times are minutes after midnight, so 480 is
 * 08:00. Wishes are addressed by day and slot index, so they have to be set after the old grid is
 * in place and before the rebuild renumbers the slots.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "exceptions/errors.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/wisher.h"
#include "services/time/main_collection_rebuilder.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"

namespace morvalen {
namespace {

using Slots = std::vector<std::pair<std::int64_t, std::int64_t>>;  // start, duration

std::shared_ptr<TimeCollection> collectionOf(const char* name, const Slots& slots, int days = 5) {
    auto collection = std::make_shared<TimeCollection>(name);
    collection->initialize(days);
    for (int day = 0; day < days; ++day) {
        // The day is emptied first, so it ends up with the given slots alone, whatever initialize
        // put there.
        collection->setNumSlots(day, 0);
        for (const auto& [start, duration] : slots) collection->addSlot(day, start, duration);
    }
    return collection;
}

// The main collection replaced by the given slots, so tests control the old grid.
void reshapeMain(School& school, const Slots& slots) {
    auto main = school.getTimeCollection();
    main->batchEdit([&] {
        for (int day = 0; day < main->getDays(); ++day) {
            // Emptying the day drops the old slots; otherwise the given ones would be added beside
            // them.
            main->setNumSlots(day, 0);
            for (const auto& [start, duration] : slots) main->addSlot(day, start, duration);
        }
    });
}

// Intervals are held through pointers, so they are flattened to start and duration pairs that can
// be compared by value.
Slots slotsOfDay(const TimeCollection& collection, int day) {
    Slots out;
    for (const auto& interval : collection.getTimeSlotsForDay(day)) {
        out.emplace_back(interval->getStartMinutes(), interval->getDurationMinutes());
    }
    return out;
}

TEST(MainCollectionRebuilder, OnlyMainCollectionListsEverythingRemovedAndRebuildChangesNothing) {
    auto school = School::create("S");
    MainCollectionRebuilder rebuilder(*school);
    // The combined boundaries come from the other collections only. With none present they are
    // empty, even though the main collection has slots.
    EXPECT_TRUE(rebuilder.combinedBoundaries().empty());
    const RebuildOutcome preview = rebuilder.preview();
    EXPECT_TRUE(preview.addedBoundaries.empty());
    EXPECT_EQ(preview.removedBoundaries.size(), 9u);  // 8 hourly slots from 08:00: 480 … 960
    EXPECT_TRUE(preview.changesAnything());
    // The outcome lists the nine boundaries as removed, yet the rebuild must leave the grid as it
    // was: with no other collection there is nothing to build from, and the school would lose its
    // whole week.
    const Slots before = slotsOfDay(*school->getTimeCollection(), 0);
    const RebuildOutcome outcome = rebuilder.rebuild();
    EXPECT_EQ(outcome.removedBoundaries, preview.removedBoundaries);
    EXPECT_EQ(slotsOfDay(*school->getTimeCollection(), 0), before);
}

TEST(MainCollectionRebuilder, SameBoundariesChangeNothing) {
    auto school = School::create("S");
    // Main has the boundaries 480, 540 and 600. Other supplies 480 and 600, Third supplies 540 and
    // 600, so only their union equals the main grid.
    reshapeMain(*school, {{480, 60}, {540, 60}});
    school->addTimeCollection(collectionOf("Other", {{480, 120}}));
    school->addTimeCollection(collectionOf("Third", {{540, 60}}));
    const RebuildOutcome preview = MainCollectionRebuilder(*school).preview();
    EXPECT_TRUE(preview.addedBoundaries.empty());
    EXPECT_TRUE(preview.removedBoundaries.empty());
    EXPECT_FALSE(preview.changesAnything());
}

TEST(MainCollectionRebuilder, GapBetweenOtherSlotsBecomesItsOwnSlotOnEveryDay) {
    auto school = School::create("S");
    school->addTimeCollection(collectionOf("Other", {{480, 60}, {600, 60}}));
    auto main = school->getTimeCollection();
    // The break is put on Monday's 10:00 slot, which exists before and after the rebuild. It shows
    // below that slot types are not carried over.
    main->setSlotType(0, 2, slotTypeBreak);
    MainCollectionRebuilder rebuilder(*school);
    const RebuildOutcome preview = rebuilder.preview();
    EXPECT_EQ(preview.addedBoundaries, std::vector<std::int64_t>{});
    // The other collection gives 480, 540, 600 and 660. The default hourly grid has these already,
    // so nothing is added and only its boundaries after 660 go.
    EXPECT_EQ(preview.removedBoundaries, (std::vector<std::int64_t>{720, 780, 840, 900, 960}));
    rebuilder.rebuild();
    for (int day = 0; day < main->getDays(); ++day) {
        // The other collection has no slot from 540 to 600, but neighbouring boundaries are joined
        // without holes, so the gap becomes a slot of the main grid.
        EXPECT_EQ(slotsOfDay(*main, day), (Slots{{480, 60}, {540, 60}, {600, 60}})) << "day " << day;
        EXPECT_EQ(main->slotTypes()[day], (std::vector<SlotType>{0, 0, 0})) << "day " << day;
    }
}

TEST(MainCollectionRebuilder, WishesFollowTheirTimesOfDay) {
    auto school = School::create("S");
    // Old grid: 08:00-10:00, 10:00-11:00, 11:00-12:00, 12:00-13:00.
    reshapeMain(*school, {{480, 120}, {600, 60}, {660, 60}, {720, 60}});
    // New boundaries: 480, 540, 600, 720, 780.
    school->addTimeCollection(collectionOf("Other", {{480, 60}, {540, 60}, {600, 120}, {720, 60}}));
    auto teacher = school->addProfessor(std::make_shared<Professor>("Ada"));
    auto room = school->addRoom(std::make_shared<RoomInstance>("Lab"));
    auto group = school->getTimeCollection();
    teacher->getWisher()->setWish(0, 0, 2);  // 08:00-10:00 splits in two
    teacher->getWisher()->setWish(0, 1, 1);  // 10:00-11:00 and 11:00-12:00 merge into 10:00-12:00
    teacher->getWisher()->setWish(0, 2, 2);
    room->getWisher()->setWish(1, 3, 1);  // 12:00-13:00 is kept as it stands

    MainCollectionRebuilder rebuilder(*school);
    const RebuildOutcome outcome = rebuilder.rebuild();
    // The teacher set three cells and the room one. The count is of old cells that found a place,
    // so the split and the merge do not alter it.
    EXPECT_EQ(outcome.keptPreferenceCount, 4);  // cells, not wishers
    ASSERT_EQ(slotsOfDay(*group, 0), (Slots{{480, 60}, {540, 60}, {600, 120}, {720, 60}}));
    // The old 480 to 600 wish of 2 lands on both halves. The merged slot 600 to 720 covers old
    // wishes of 1 and 2 and ends with 2, and 720 to 780 had no wish.
    EXPECT_EQ(teacher->getWisher()->getWishes()[0], (std::vector<std::int64_t>{2, 2, 2, 0}));
    EXPECT_EQ(room->getWisher()->getWishes()[1], (std::vector<std::int64_t>{0, 0, 0, 1}));
    // The room's wish was set on day 1, so day 0 must stay empty.
    EXPECT_EQ(room->getWisher()->getWishes()[0], (std::vector<std::int64_t>{0, 0, 0, 0}));
}

TEST(MainCollectionRebuilder, TouchingRecordDoesNotReachTheNextSlot) {
    auto school = School::create("S");
    reshapeMain(*school, {{480, 60}, {540, 60}});
    school->addTimeCollection(collectionOf("Other", {{480, 30}, {510, 30}, {540, 60}}));
    auto teacher = school->addProfessor(std::make_shared<Professor>("Ada"));
    // The wish covers 480 to 540. The new slots 480 to 510 and 510 to 540 overlap it and take the
    // 1, while the slot from 540 shares only an end point and stays 0.
    teacher->getWisher()->setWish(2, 0, 1);
    MainCollectionRebuilder(*school).rebuild();
    EXPECT_EQ(teacher->getWisher()->getWishes()[2], (std::vector<std::int64_t>{1, 1, 0}));
}

TEST(MainCollectionRebuilder, WishesOnTimesTheRebuildDropsAreNotCountedKept) {
    auto school = School::create("S");
    // Main 08:00-14:00 hourly; the other ends at 13:00, so 13:00-14:00 goes.
    reshapeMain(*school, {{480, 60}, {540, 60}, {600, 60}, {660, 60}, {720, 60}, {780, 60}});
    school->addTimeCollection(collectionOf("Other", {{480, 120}, {600, 180}}));
    auto teacher = school->addProfessor(std::make_shared<Professor>("Ada"));
    teacher->getWisher()->setWish(0, 1, 2);  // 09:00-10:00, inside the new run
    teacher->getWisher()->setWish(0, 5, 2);  // 13:00-14:00, dropped
    MainCollectionRebuilder rebuilder(*school);
    // The preview has to find the same count while the old grid is still in place, as it is what a
    // user would see before deciding.
    EXPECT_EQ(rebuilder.preview().keptPreferenceCount, 1);
    const RebuildOutcome outcome = rebuilder.rebuild();
    EXPECT_EQ(outcome.keptPreferenceCount, 1);
    // The new boundaries are 480, 600 and 780, giving two slots. The wish for 540 to 600 now
    // covers the whole slot from 480 to 600.
    EXPECT_EQ(teacher->getWisher()->getWishes()[0], (std::vector<std::int64_t>{2, 0}));
}

TEST(MainCollectionRebuilder, ADayOffInEveryCollectionStaysEmpty) {
    auto school = School::create("S");
    auto main = school->getTimeCollection();
    auto other = collectionOf("Other", {{480, 60}, {540, 60}});
    // Days are counted from 0, so 4 is Friday. It is emptied in both collections, whereas day 3 is
    // emptied in main alone and gets its slots back from the other one.
    other->setNumSlots(4, 0);
    school->addTimeCollection(other);
    main->setNumSlots(4, 0);
    main->setNumSlots(3, 0);  // Thursday is taught in the other collection only
    MainCollectionRebuilder(*school).rebuild();
    EXPECT_EQ(slotsOfDay(*main, 3), (Slots{{480, 60}, {540, 60}}));
    EXPECT_TRUE(slotsOfDay(*main, 4).empty());
}

TEST(MainCollectionRebuilder, SchoolWithoutCollectionsIsAStateError) {
    auto school = School::create("S", true);
    // The second argument of create leaves the school without a time collection. Both calls below
    // need a main collection and throw when there is none.
    ASSERT_TRUE(school->timeCollections().empty());
    MainCollectionRebuilder rebuilder(*school);
    EXPECT_THROW(rebuilder.preview(), StateError);
    EXPECT_THROW(rebuilder.rebuild(), StateError);
}

}  // namespace
}  // namespace morvalen
