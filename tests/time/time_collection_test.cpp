/*
 * Checks how a time collection keeps a grid of days and slots, answers questions about it and
 * travels through JSON. The grid tests start from initialize(), edit slots in place and then
 * compare totals, ends and matrices. The JSON tests separate three outcomes of fromJson(): a
 * defaulted or repaired grid, a state error after validation, and an exception for badly typed or
 * damaged keys. Times are minutes from midnight. Messages and log lines are compared as literal
 * text, so rewording one breaks tests here.
 */
#include "time/time_collection.h"
#include "time/time_collection_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;

// Runs the action and turns the expected exception into its text, so one comparison covers both
// the type and the message. An exception of another type is not caught here and fails the calling
// test instead.
template <typename Error>
std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& e) {
        // The text is copied into the returned string before the exception object goes away.
        return e.what();
    }
    // Returned when nothing was thrown, so a missing error shows up as a readable mismatch.
    return "<no error>";
}

using time_testing::dayOf;
using time_testing::FakeSchool;

TEST(TimeCollection, NewCollectionHasNoDaysAndIsInvalid) {
    TimeCollection c;
    EXPECT_EQ(c.getName(), "No name");
    EXPECT_EQ(c.getDays(), 0);
    EXPECT_FALSE(c.isValid());
    EXPECT_EQ(c.validate(), std::vector<std::string>{"TimeCollection has 0 days"});
    // Counting and listing calls answer an unknown day with zero or an empty list, while
    // getInterval() below throws for the same day.
    EXPECT_EQ(c.getNumSlots(0), 0);
    EXPECT_TRUE(c.getTimeSlotsForDay(0).empty());
    EXPECT_EQ(c.maxSlotsPerDay(), 0);
    // The upper bound in the message is the day count minus one, so with no days it reads -1 and
    // the range becomes "0--1".
    EXPECT_EQ(messageOf<ArgumentError>([&] { c.getInterval(0, 0); }), "Invalid day: 0 (must be 0--1)");
    // With no slots to measure, the end and the average fall back to fixed values, 20:00 and 60
    // minutes.
    EXPECT_EQ(c.getAfternoonEnd().toString(), "20:00");
    EXPECT_EQ(c.getAverageSlotDuration(), 60);
    EXPECT_EQ(TimeCollection("Week A").getName(), "Week A");
}

TEST(TimeCollection, InitializeBuildsEightDefaultSlotsPerDayAndNotifies) {
    TimeCollection c("Main");
    int calls = 0;
    auto connection = c.addListener([&] { ++calls; });
    c.initialize(5);
    // Building five days with forty slots must reach listeners as one change, not one per day or
    // slot.
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(c.getDays(), 5);
    EXPECT_TRUE(c.isValid());
    EXPECT_EQ(c.workingDays(), std::vector<bool>(5, true));
    EXPECT_EQ(c.getWeekTotalSlots(), 40);
    const auto slot = c.getInterval(3, 7);
    // Slot 7 starts after seven one-hour slots: 480 + 420 = 900, or 15:00. It ends at 16:00, which
    // is the afternoon end checked below.
    EXPECT_EQ(*slot, MVInterval(3, 480 + 7 * 60, 60));
    EXPECT_EQ(c.getSlotType(3, 7), slotTypeLective);
    EXPECT_EQ(c.getMorningStart().toString(), "08:00");
    EXPECT_EQ(c.getAfternoonEnd().toString(), "16:00");
    // The collection's own interval: a change to it is a change of the grid.
    slot->setDurationMinutes(30);
    EXPECT_EQ(c.getTimeSlotsForDay(3)[7]->getDuration(), 30);
}

TEST(TimeCollection, RangeTestNamesTheDayFirstThenTheSlot) {
    TimeCollection c;
    c.initialize(5);
    EXPECT_EQ(messageOf<ArgumentError>([&] { c.getInterval(5, 0); }), "Invalid day: 5 (must be 0-4)");
    // Both arguments are out of range here, and the day is the one reported, so the day has to be
    // tested before the slot.
    EXPECT_EQ(messageOf<ArgumentError>([&] { c.getInterval(-1, 99); }), "Invalid day: -1 (must be 0-4)");
    EXPECT_EQ(messageOf<ArgumentError>([&] { c.getSlotType(0, 8); }), "Invalid slot: 8 (must be 0-7)");
    // These queries do not throw for a bad position: they answer false, 0 or -1, so callers may
    // probe without checking the range first.
    EXPECT_FALSE(c.isBreakSlotAt(9, 9));
    EXPECT_EQ(c.getNumSlots(-1), 0);
    EXPECT_EQ(c.getSlotContainingHour(7, 500), -1);
}

// Despite the method's name, the second argument is a minute of the day. A slot owns its start but
// not its end: 540 closes slot 0 and opens slot 1, so it belongs to slot 1, and 960 closes the
// last slot and belongs to none.
TEST(TimeCollection, SlotContainingMinuteUsesHalfOpenRanges) {
    TimeCollection c;
    c.initialize(1);
    EXPECT_EQ(c.getSlotContainingHour(0, 540), 1);
    EXPECT_EQ(c.getSlotContainingHour(0, 539), 0);
    EXPECT_EQ(c.getSlotContainingHour(0, 480), 0);
    EXPECT_EQ(c.getSlotContainingHour(0, 479), -1);
    EXPECT_EQ(c.getSlotContainingHour(0, 960), -1);
}

TEST(TimeCollection, BreakSlotsCountInTimesButNotInTeachingTotals) {
    TimeCollection c;
    c.initialize(2);
    // The last slot of both days becomes a break, which shows that a break still decides when the
    // day ends and still weighs in the average.
    c.setSlotType(1, 7, slotTypeBreak);
    c.setSlotType(0, 7, slotTypeBreak);
    c.getInterval(1, 7)->setDurationMinutes(90);  // day 1 now ends at 16:30
    EXPECT_TRUE(c.isBreakSlotAt(1, 7));
    EXPECT_FALSE(c.isBreakSlotAt(1, 6));
    EXPECT_EQ(c.getAfternoonEnd().toString(), "16:30");
    EXPECT_EQ(c.getAverageSlotDuration(), 62);  // (15 * 60 + 90) / 16 = 61.875
    // Two of the 16 slots are breaks, leaving 14. The weekly stay counts those 14 hours and leaves
    // out both the 60 and the 90 minute break.
    EXPECT_EQ(c.getTeachingSlotsPerWeek(), 14);
    EXPECT_EQ(c.getWeeklyStayMinutes(), 14 * 60);
}

TEST(TimeCollection, AverageRoundsHalvesAwayFromZeroAndOnlyLastSlotsGiveTheEnd) {
    TimeCollection c;
    c.initialize(1);
    // Setting the count to 0 empties the default day, so the slots added below are the whole grid.
    c.setNumSlots(0, 0);
    c.addSlot(0, 1380, 10);
    c.addSlot(0, 1390, 50);  // ends at 24:00
    // The last slot ends at 1390 + 50 = 1440, which is printed as a clock time and so wraps to
    // 00:00.
    EXPECT_EQ(c.getAfternoonEnd().toString(), "00:00");
    c.addSlot(0, 600, 15);  // out of order: the grid does not mind
    c.addSlot(0, 600, 15);
    EXPECT_EQ(c.getAverageSlotDuration(), 23);  // 90 / 4 = 22.5
    // The end is taken from the last slot in list order, 600 + 15 = 615, although an earlier entry
    // runs until 1440. Code that adds slots out of order changes the reported end.
    EXPECT_EQ(c.getAfternoonEnd().toString(), "10:15");
}

TEST(TimeCollection, WorkingMatrixHoldsEmptyValuesPerSlot) {
    TimeCollection c;
    c.initialize(2);
    c.setNumSlots(1, 3);
    // The matrix follows the real slot count of each day, here 8 and 3, and is not padded to a
    // rectangle. The extra parentheses keep the commas inside the braces from splitting the macro
    // arguments.
    EXPECT_EQ(c.getWorkingMatrix<int>(), (std::vector<std::vector<int>>{std::vector<int>(8, 0), {0, 0, 0}}));
    EXPECT_EQ(c.getWorkingMatrix<bool>()[1], std::vector<bool>(3, false));
    EXPECT_EQ(c.getWorkingMatrix<std::optional<int>>()[0].size(), 8u);
    // For strings there is one row per day, but the rows themselves are empty even though the days
    // have 8 and 3 slots.
    EXPECT_EQ(c.getWorkingMatrix<std::string>(), (std::vector<std::vector<std::string>>(2)));
}

TEST(TimeCollection, ValidateListsEveryProblemInOrder) {
    TimeCollection c;
    c.initialize(3);
    c.setNumSlots(1, 0);
    c.setNumSlots(2, 0);
    // Validation goes on after the first bad day, and the messages come in day order. Day 0 keeps
    // its slots and adds nothing.
    EXPECT_EQ(c.validate(), (std::vector<std::string>{"Day 1 has 0 slots", "Day 2 has 0 slots"}));
}

// ---- JSON ----

TEST(TimeCollectionJson, WithoutIntervalsOrDaysGivesSevenDefaultDays) {
    // An empty object is enough to load: absent keys take defaults and the grid gets seven days,
    // unlike a newly constructed collection, which has none.
    auto c = TimeCollection::fromJson(Json::object());
    EXPECT_EQ(c->getName(), "No name");
    EXPECT_EQ(c->id, 0);
    ASSERT_EQ(c->getDays(), 7);
    for (int d = 0; d < 7; ++d) {
        ASSERT_EQ(c->getNumSlots(d), 8);
        EXPECT_EQ(*c->getInterval(d, 0), MVInterval(d, 480, 60));
        EXPECT_EQ(*c->getInterval(d, 7), MVInterval(d, 900, 60));
    }
    EXPECT_EQ(c->getTeachingSlotsPerWeek(), 56);
}

TEST(TimeCollectionJson, StartComesFromStartHourOrFromTheFirstSlot) {
    struct Case {
        const char* json;
        const char* start;
    };
    // An hour in the JSON wins over the first slot, as the last case shows with 10:00 against a
    // slot at 08:15. Without an hour the first slot decides, 495 minutes being 08:15. A
    // startMinute without startHour is ignored, so the third case stays at 08:00.
    for (const Case& c : {
             Case{R"({"startHour": 9})", "09:00"},
             Case{R"({"startHour": 9, "startMinute": 30})", "09:30"},
             Case{R"({"startMinute": 30})", "08:00"},
             Case{R"({"intervals": [[{"day":0,"startMinutes":495,"durationMinutes":45}]], "slotTypes": [[0]]})",
                  "08:15"},
             Case{R"({"startHour": 10, "intervals": [[{"day":0,"startMinutes":495,"durationMinutes":45}]],
                      "slotTypes": [[0]]})",
                  "10:00"},
         }) {
        auto collection = TimeCollection::fromJson(Json::parse(c.json));
        EXPECT_EQ(collection->getMorningStart().toString(), c.start) << c.json;
    }
    // The default day is built from the stored start and duration, so with 45 minute slots from
    // 09:00 the eighth starts at 540 + 315 = 855.
    auto c = TimeCollection::fromJson(Json::parse(R"({"startHour": 9, "slotDuration": 45, "days": 2})"));
    EXPECT_EQ(dayOf(*c, 1).front(), std::make_pair(std::int64_t{540}, std::int64_t{45}));
    EXPECT_EQ(dayOf(*c, 1).back(), std::make_pair(std::int64_t{540 + 7 * 45}, std::int64_t{45}));
}

// The repair day is independent of the stored settings: although the JSON says 07:00 and 30
// minutes, day 1 gets nine one-hour slots from 08:00, the last at 960. Day 0 has a slot, so it
// keeps its slot and its break type.
TEST(TimeCollectionJson, EmptyDayIsRepairedWithTheFixedRepairDay) {
    LogCapture log;
    auto c = TimeCollection::fromJson(Json::parse(R"({
        "id": 3, "name": "Week", "startHour": 7, "slotDuration": 30,
        "intervals": [[{"day":0,"startMinutes":420,"durationMinutes":30}], []],
        "slotTypes": [[1], []]})"));
    ASSERT_TRUE(c->isValid());
    EXPECT_EQ(c->getName(), "Week");
    EXPECT_EQ(c->getNumSlots(1), 9);
    EXPECT_EQ(*c->getInterval(1, 0), MVInterval(1, 480, 60));
    EXPECT_EQ(*c->getInterval(1, 8), MVInterval(1, 960, 60));
    EXPECT_EQ(c->getSlotType(0, 0), slotTypeBreak);
    EXPECT_EQ(c->getSlotType(1, 4), slotTypeLective);
    // The count in the second warning matches the number of days in the collection, while a single
    // day was empty.
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"WARNING: TimeCollection 3: Day 1 has 0 slots, will initialize with defaults",
                                        "WARNING: TimeCollection 3: Repaired 2 days with default slots"}));
}

// Once an empty day triggers the repair, type lists are fixed as well. Day 0 loses its two stored
// types for nine lective ones, day 1 has two slots but one type and gets two, and day 2 had no
// list at all. Without an empty day the same mismatch is an error, as the next test shows.
TEST(TimeCollectionJson, RepairRebuildsMissingAndMismatchedTypeLists) {
    LogCapture log;
    auto c = TimeCollection::fromJson(Json::parse(R"({"id": 8,
        "intervals": [[], [{"day":1,"startMinutes":480,"durationMinutes":60},
                           {"day":1,"startMinutes":540,"durationMinutes":60}], []],
        "slotTypes": [[2, 2], [1]]})"));
    ASSERT_TRUE(c->isValid());
    EXPECT_EQ(c->slotTypes(),
              (std::vector<std::vector<SlotType>>{std::vector<SlotType>(9, 0), {0, 0}, std::vector<SlotType>(9, 0)}));
    EXPECT_TRUE(log.contains("WARNING: TimeCollection 8: Repaired 3 days with default slots"));
}

TEST(TimeCollectionJson, InvalidResultFailsWithTheStateError) {
    struct Case {
        const char* json;
        const char* logged;
        const char* error;
    };
    // The detail goes to the log and the exception carries just the id. An explicit empty list or
    // a day count of 0 gives no days and fails, whereas leaving both keys out gives seven.
    for (const Case& c : {
             Case{R"({"id": 4, "intervals": [[{"day":0,"startMinutes":480,"durationMinutes":60},
                                              {"day":0,"startMinutes":540,"durationMinutes":60}]],
                      "slotTypes": [[0]]})",
                  "error: TimeCollection 4: Validation failed after loading: Day 0: slotTypes length (1) != "
                  "intervals length (2)",
                  "TimeCollection 4 is invalid after deserialization"},
             Case{R"({"id": 5, "intervals": [[{"day":0,"startMinutes":480,"durationMinutes":60}]]})",
                  "error: TimeCollection 5: Validation failed after loading: slotTypes length (0) != "
                  "intervals "
                  "length (1)",
                  "TimeCollection 5 is invalid after deserialization"},
             Case{R"({"id": 6, "intervals": []})",
                  "error: TimeCollection 6: Validation failed after loading: TimeCollection has 0 days",
                  "TimeCollection 6 is invalid after deserialization"},
             Case{R"({"id": 7, "days": 0})",
                  "error: TimeCollection 7: Validation failed after loading: TimeCollection has 0 days",
                  "TimeCollection 7 is invalid after deserialization"},
         }) {
        LogCapture log;
        EXPECT_EQ(messageOf<StateError>([&] { TimeCollection::fromJson(Json::parse(c.json)); }), c.error) << c.json;
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.logged}) << c.json;
    }
}

// Damage inside the intervals list is recoverable: one logged error, then the default week. Types
// and intervals must be replaced together, or the stored lists would no longer match the new
// slots.
TEST(TimeCollectionJson, UnreadableIntervalsFallBackToSevenDefaultDays) {
    for (const char* json : {
             R"({"id": 2, "intervals": [[{"day":"0"}]], "slotTypes": [[1]]})",
             R"({"id": 2, "intervals": [[7]], "slotTypes": [[1]]})",
             R"({"id": 2, "intervals": [{"day":0}], "slotTypes": [[1]]})",
         }) {
        LogCapture log;
        auto c = TimeCollection::fromJson(Json::parse(json));
        EXPECT_EQ(c->getDays(), 7) << json;
        EXPECT_EQ(c->getSlotType(0, 0), slotTypeLective) << json;  // the stored types were replaced too
        ASSERT_EQ(log.lines().size(), 1u) << json;
        EXPECT_TRUE(log.lines()[0].starts_with("error: TimeCollection 2: Failed to load intervals: ")) << json;
        EXPECT_TRUE(log.lines()[0].ends_with(". Initializing with defaults.")) << json;
    }
}

// A key whose own value has the wrong type is not recovered from. Compare "intervals" as an
// object, which throws here, with a list holding a bad entry, which falls back to defaults in the
// test above.
TEST(TimeCollectionJson, WronglyTypedKeysFailTheRead) {
    for (const char* json : {
             R"({"id": "3"})",
             R"({"name": 3})",
             R"({"slotDuration": "60"})",
             R"({"allEqual": 1})",
             R"({"startHour": 8.5})",
             R"({"startMinute": "0"})",
             R"({"intervals": {}})",
             R"({"days": "7"})",
             R"({"slotTypes": 0})",
             R"({"slotTypes": [[0, 1.5]]})",
             R"({"slotTypes": [0]})",
         }) {
        EXPECT_THROW(TimeCollection::fromJson(Json::parse(json)), TypeError) << json;
    }
}

// A bad count is refused before a grid is built from it, which matters for a number like
// 1000000000000. Reading reports a format error, while calling initialize() directly reports an
// argument error.
TEST(TimeCollectionJson, DamagedDayCountIsRefusedInsteadOfBuilt) {
    for (const char* json : {R"({"days": -1})", R"({"days": 1000000000000})"}) {
        EXPECT_THROW(TimeCollection::fromJson(Json::parse(json)), FormatError) << json;
    }
    EXPECT_THROW(TimeCollection().initialize(-1), ArgumentError);
}

TEST(TimeCollectionJson, WritesItsKeysInOrderAndReadsThemBack) {
    auto original = TimeCollection::fromJson(Json::parse(R"({"id": 12, "name": "Afternoon", "days": 2,
        "slotDuration": 50, "allEqual": false, "startHour": 13, "startMinute": 10})"));
    original->setSlotType(1, 3, slotTypeLunch);
    // The ordered JSON type keeps keys in the order they were inserted, which makes the key order
    // below testable.
    const Json json = original->toJson();
    std::vector<std::string> keys;
    for (const auto& item : json.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "slotDuration", "allEqual", "startHour", "startMinute",
                                              "days", "intervals", "slotTypes", "masterID"}));
    EXPECT_TRUE(json["masterID"].is_null());
    EXPECT_EQ(json["days"], 2);
    // Day 1 starts at 13 * 60 + 10 = 790, the same minute as day 0, since slot times are counted
    // within their own day.
    EXPECT_EQ(json["intervals"][1][0].dump(), R"({"day":1,"startMinutes":790,"durationMinutes":50})");
    EXPECT_EQ(json["slotTypes"][1].dump(), "[0,0,0,2,0,0,0,0]");

    auto copy = TimeCollection::fromJson(json);
    // Comparing the written forms covers the edited lunch type too, so a field lost in either
    // direction shows up here.
    EXPECT_EQ(copy->toJson(), json);
}

// ---- Main collection ----

TEST(TimeCollection, MainEndIsTheLatestDayEndOfTheSchoolsFirstCollection) {
    auto school = std::make_shared<FakeSchool>();
    auto main = std::make_shared<TimeCollection>("Main");
    auto other = std::make_shared<TimeCollection>("Other");
    main->initialize(2);
    other->initialize(2);
    EXPECT_EQ(other->mainEnd(), std::nullopt);  // no school
    other->setSchool(school);
    main->setSchool(school);
    EXPECT_EQ(other->mainEnd(), std::nullopt);  // school without collections
    school->collections = {main, other};
    main->setNumSlots(1, 7);
    // Day 0 still ends at 960 and day 1, cut to seven slots, at 900; the later one is reported.
    // The first collection itself gets no value, as the next line shows.
    EXPECT_EQ(other->mainEnd(), 960);
    EXPECT_EQ(main->mainEnd(), std::nullopt);
    main->setNumSlots(0, 0);
    main->setNumSlots(1, 0);
    EXPECT_EQ(other->mainEnd(), std::nullopt);  // an end of 0 counts as none
    // A collection must not keep its school alive: the school holds its collections, so an owning
    // link back would form a cycle and neither would be freed.
    school.reset();
    EXPECT_EQ(other->getSchool(), nullptr);
    EXPECT_EQ(other->mainEnd(), std::nullopt);
}

}  // namespace
}  // namespace morvalen
