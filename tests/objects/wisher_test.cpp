/*
 * Checks a grid of wishes, indexed by day and then slot, against the time collection that gives it
 * its shape. Binding a collection fills an empty grid with zeros, setWish changes one cell and
 * tells the listeners, and timeChanged throws the values away and shapes the grid anew. Queries by
 * interval go through the bound collection to find the covered slots and then read the cells. The
 * JSON reader does not throw on the faults tried here: it logs a line and puts in a default.
 */
#include "objects/wisher.h"

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "objects/wish_change.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using Grid = Wisher::Grid;

// The caller must hold on to the returned pointer, because a wisher does not keep its collection
// alive; a temporary passed straight to setTimeCollection would be gone at once.
std::shared_ptr<TimeCollection> week(int days) {
    auto collection = std::make_shared<TimeCollection>("Week");
    collection->initialize(days);  // eight 60-minute slots from 08:00
    return collection;
}

// Counts the calls made while the action runs. The listener writes to a local by reference, so it
// must not outlive this function; the connection is a local for the same span.
int countNotifications(Wisher& wisher, const std::function<void()>& action) {
    int count = 0;
    Connection connection = wisher.addListener([&] { ++count; });
    action();
    return count;
}

TEST(Wisher, BindingShapesAnEmptyGridOnly) {
    Wisher wisher;
    EXPECT_TRUE(wisher.getWishes().empty());
    EXPECT_EQ(wisher.getTimeCollection(), nullptr);

    auto collection = week(5);
    wisher.setTimeCollection(collection);
    EXPECT_EQ(wisher.getTimeCollection(), collection);
    EXPECT_EQ(wisher.getWishes(), Grid(5, std::vector<std::int64_t>(8, 0)));
    // The first four pairs lie one step outside the 5 by 8 grid, on either side of each index; (4,
    // 7) is the last real cell. Reading outside gives 0, the same as a cell without a wish.
    for (auto [day, slot] : {std::pair{5, 0}, {0, 8}, {-1, 0}, {0, -1}, {4, 7}}) {
        EXPECT_EQ(wisher.getWish(day, slot), 0) << day << "," << slot;
    }

    // A grid read from a file keeps its own shape until the owner asks for a reshape.
    auto read = Wisher::fromJson(nlohmann::ordered_json::parse(R"({"wishes": [[1], [2, 2], []]})"));
    read->setTimeCollection(collection);
    EXPECT_EQ(read->getWishes(), (Grid{{1}, {2, 2}, {}}));
    // The reshape replaces the three uneven rows by 5 rows of 8 zeros, yet listeners hear nothing
    // of it.
    EXPECT_EQ(countNotifications(*read, [&] { read->timeChanged(); }), 0);
    EXPECT_EQ(read->getWishes(), Grid(5, std::vector<std::int64_t>(8, 0)));
}

TEST(Wisher, SetWishStoresAndNotifiesOrWarnsOutOfRange) {
    auto collection = week(5);
    Wisher wisher;
    wisher.setTimeCollection(collection);
    LogCapture log;

    EXPECT_EQ(countNotifications(wisher, [&] { wisher.setWish(1, 3, 2); }), 1);
    EXPECT_EQ(wisher.getWish(1, 3), 2);
    wisher.setWish(1, 4, 7);  // any integer is stored
    EXPECT_EQ(wisher.getWish(1, 4), 7);
    EXPECT_TRUE(log.lines().empty());

    // Day 0 has slots 0 to 7, so slot 8 is the first one refused. A refused write calls no
    // listener and leaves one warning.
    EXPECT_EQ(countNotifications(wisher, [&] { wisher.setWish(0, 8, 2); }), 0);
    EXPECT_EQ(countNotifications(wisher, [&] { wisher.setWish(5, 0, 2); }), 0);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "WARNING: Wisher.setWish: Invalid slot index 8 for day 0 (valid range: 0-7)",
                               "WARNING: Wisher.setWish: Invalid day index 5 (valid range: 0-4)",
                           }));
    log.clear();
    // The upper bound in the warning is the number of days less one, so a wisher without days
    // prints "0--1", that is from 0 to -1.
    Wisher empty;
    empty.setWish(0, 0, 1);
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"WARNING: Wisher.setWish: Invalid day index 0 (valid range: 0--1)"});

    // A reshape drops every earlier value, even on an unchanged collection.
    wisher.timeChanged();
    EXPECT_EQ(wisher.getWishes(), Grid(5, std::vector<std::int64_t>(8, 0)));
}

TEST(Wisher, TimeChangedWithoutCollectionKeepsTheGrid) {
    auto wisher = Wisher::fromJson(nlohmann::ordered_json::parse(R"({"wishes": [[1, 2]]})"));
    wisher->timeChanged();
    EXPECT_EQ(wisher->getWishes(), (Grid{{1, 2}}));
    // The collection is not owned: once its owner lets it go the wisher is unbound.
    auto collection = week(2);
    Wisher bound;
    bound.setTimeCollection(collection);
    collection.reset();
    EXPECT_EQ(bound.getTimeCollection(), nullptr);
    // With the collection gone there is no shape to take, so the two days from the earlier binding
    // stay.
    bound.timeChanged();
    EXPECT_EQ(bound.getWishes().size(), 2u);
}

TEST(Wisher, WishForIntervalTakesTheStrongestCoveredCell) {
    // Day 0: 08:00-09:00, a gap, 10:00-11:00, 11:00-12:00, 23:00-24:00.
    auto collection = TimeCollection::fromJson(nlohmann::ordered_json::parse(R"({
        "intervals": [[{"day": 0, "startMinutes": 480, "durationMinutes": 60},
                       {"day": 0, "startMinutes": 600, "durationMinutes": 60},
                       {"day": 0, "startMinutes": 660, "durationMinutes": 60},
                       {"day": 0, "startMinutes": 1380, "durationMinutes": 60}]],
        "slotTypes": [[0, 0, 0, 0]]})"));
    Wisher wisher;
    EXPECT_EQ(wisher.getWishForInterval(MVInterval(0, 600, 120)), 0);  // no collection yet
    wisher.setTimeCollection(collection);
    // Slot 0 keeps its 0, so the slots read 0, 1, 2, 2 in the cases below.
    wisher.setWish(0, 1, 1);
    wisher.setWish(0, 2, 2);
    wisher.setWish(0, 3, 2);

    const struct {
        MVInterval interval;
        std::int64_t expected;
    } cases[] = {
        {MVInterval(0, 600, 120), 2},  // slots 1 and 2 read 1 and 2
        {MVInterval(0, 600, 60), 1},   // ends where slot 2 begins: slot 1 only
        {MVInterval(0, 550, 60), 0},   // starts in the gap
        {MVInterval(0, 480, 150), 1},  // 08:00-10:30 spans the gap: slots 0 and 1
        {MVInterval(0, 1380, 60), 2},  // ends at midnight: still its own slot
        {MVInterval(1, 600, 60), 0},   // no such day in the grid
        {MVInterval(-1, 600, 60), 0},  // unscheduled
        {MVInterval(0, 300, 60), 0},   // before every slot
    };
    // Asked with the covered slots already found: those the bound collection finds give the same
    // answer; slots said to be found in another collection are found again in the bound one.
    const auto other = week(1);
    // An interval's end is exclusive, hence the minus one: 10:00 for 60 minutes ends at 660, which
    // belongs to slot 2, while 659 is still in slot 1. At midnight it turns 1440 into 1439, inside
    // the slot that starts at 1380. The case from 550 shows that the start decides: its last
    // minute, 609, lies in slot 1 with wish 1, yet the answer is 0.
    for (const auto& c : cases) {
        EXPECT_EQ(wisher.getWishForInterval(c.interval), c.expected) << c.interval.format();
        const auto day = static_cast<int>(c.interval.getDay());
        const int first = collection->getSlotContainingHour(day, c.interval.getStartMinutes());
        const int last = collection->getSlotContainingHour(day, c.interval.getEndMinutes() - 1);
        EXPECT_EQ(wisher.getWishForSlots(c.interval, *collection, first, last), c.expected) << c.interval.format();
        // Slot 3 holds a 2, so taking these indexes at their word would answer 2 in the cases that
        // expect 0 or 1.
        EXPECT_EQ(wisher.getWishForSlots(c.interval, *other, 3, 3), c.expected) << c.interval.format();
    }

    // Values above 2 are no wishes and are passed over.
    wisher.setWish(0, 2, 4);
    // Slots 1 and 2 now read 1 and 4; the 4 does not count, so the answer is 1 and not 4, nor 2 by
    // clamping.
    EXPECT_EQ(wisher.getWishForInterval(MVInterval(0, 600, 120)), 1);
}

TEST(Wisher, ReaderToleratesEveryFault) {
    LogCapture log;
    auto wisher = Wisher::fromJson(nlohmann::ordered_json::parse(R"({"wishes": [[0, 1.0, "x"], 5]})"));
    // Faulty entries keep their place, so later slots and days do not shift: "x" becomes a 0 in
    // slot 2 and the 5 becomes an empty day 1. The real 1.0 is read as 1 without a warning.
    EXPECT_EQ(wisher->getWishes(), (Grid{{0, 1, 0}, {}}));
    EXPECT_EQ(wisher->getTimeCollection(), nullptr);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "WARNING: Wisher.fromJson: Invalid slot value type String, defaulting to good (0)",
                               "WARNING: Wisher.fromJson: Invalid day data type int, using empty list",
                           }));

    const std::pair<const char*, const char*> faults[] = {
        {R"({})", "WARNING: Wisher.fromJson: wishes field is missing or null, creating empty wisher"},
        {R"({"wishes": null})", "WARNING: Wisher.fromJson: wishes field is missing or null, creating empty wisher"},
        {R"({"wishes": {"a": 1}})",
         "WARNING: Wisher.fromJson: wishes field is not a List (type: Map), creating empty wisher"},
        {R"({"wishes": "0,1"})",
         "WARNING: Wisher.fromJson: wishes field is not a List (type: String), creating empty wisher"},
    };
    for (const auto& [text, line] : faults) {
        log.clear();
        EXPECT_TRUE(Wisher::fromJson(nlohmann::ordered_json::parse(text))->getWishes().empty()) << text;
        EXPECT_EQ(log.lines(), std::vector<std::string>{line}) << text;
    }

    // An array in place of the outer object takes another path: it is logged as an error rather
    // than a warning, and still gives an empty wisher.
    log.clear();
    EXPECT_TRUE(Wisher::fromJson(nlohmann::ordered_json::array())->getWishes().empty());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.lines()[0].starts_with("error: Wisher.fromJson: Error deserializing wishes data: "));
}

TEST(Wisher, ReaderTruncatesRealsAndHoldsHugeNumbersAtTheEdge) {
    auto wisher = Wisher::fromJson(
        nlohmann::ordered_json::parse(R"({"wishes": [[2.9, -1.7, 1e300, 18446744073709551615, true, null]]})"));
    const auto max = std::numeric_limits<std::int64_t>::max();
    // Reals are cut towards zero, so 2.9 gives 2 and -1.7 gives -1. 1e300 and 2^64 - 1 do not fit
    // a signed 64-bit integer and stop at its maximum, where a plain cast could not be relied on.
    // The boolean and the null count as 0.
    EXPECT_EQ(wisher->getWishes(), (Grid{{2, -1, max, max, 0, 0}}));
}

TEST(Wisher, JsonRoundTrip) {
    auto collection = week(2);
    SimpleWisher wisher;
    wisher.setTimeCollection(collection);
    wisher.setWish(1, 7, 2);
    wisher.setWish(0, 0, 1);
    const auto json = wisher.toJson();
    // The outer list is the days: the wish for day 1, slot 7 ends the second row.
    EXPECT_EQ(json.dump(), R"({"wishes":[[1,0,0,0,0,0,0,0],[0,0,0,0,0,0,0,2]]})");
    EXPECT_EQ(Wisher::fromJson(json)->getWishes(), wisher.getWishes());
    EXPECT_EQ(Wisher().toJson().dump(), R"({"wishes":[]})");
}

TEST(WishChange, ValuesAndTextForms) {
    EXPECT_EQ(CellPosition(1, 2), CellPosition(1, 2));
    EXPECT_FALSE(CellPosition(1, 2) == CellPosition(2, 1));
    // Equal positions must hash alike for hashed containers to find them. Unequal ones may
    // collide, so nothing is asked about them.
    EXPECT_EQ(std::hash<CellPosition>{}(CellPosition(1, 2)), std::hash<CellPosition>{}(CellPosition(1, 2)));
    EXPECT_EQ(CellPosition(1, 2).toString(), "CellPosition(day: 1, slot: 2)");

    // The position (0, 1) is given twice and kept once, which is why three arguments make two
    // cells.
    const WishChange change({CellPosition(0, 1), CellPosition(0, 2), CellPosition(0, 1)},
                            {{CellPosition(0, 1), 0}, {CellPosition(0, 2), 1}}, 2);
    EXPECT_EQ(change.cells.size(), 2u);
    EXPECT_EQ(change.oldValues.at(CellPosition(0, 2)), 1);
    EXPECT_EQ(change.toString(), "WishChange(cells: 2, newValue: 2)");
}

}  // namespace
}  // namespace morvalen
