/*
 * Exercises the settings model of a time collection by building collections, opening the model on
 * one, choosing values through setters and calling apply. Setters change the model alone; apply
 * validates the choices and then either writes to the collections or returns false and leaves an
 * error text. Changes to a school's main collection are carried to the collections beside it,
 * while a secondary one is bounded by the main hours. Times are minutes since midnight, so 480 is
 * 08:00 and 1440 is the end of the day.
 */
#include "ui/editors/time_collection_settings_model.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "generated/s.h"
#include "objects/school.h"
#include "services/localization/lookup_s.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"

namespace morvalen {
namespace {

using SettingsSlots = std::vector<std::pair<std::int64_t, std::int64_t>>;  // start, duration

// Copies the slots into plain number pairs, so two days compare by value and a list taken before
// apply can be held against the one after it.
SettingsSlots settingsSlotsOf(const TimeCollection& collection, int day) {
    SettingsSlots out;
    for (const auto& slot : collection.getTimeSlotsForDay(day)) {
        out.emplace_back(slot->getStartMinutes(), slot->getDurationMinutes());
    }
    return out;
}

// A collection of `days` days of `count` hourly slots from start (minutes), types lective.
std::shared_ptr<TimeCollection> settingsCollection(const char* name, std::int64_t start, int count, int days = 5) {
    auto collection = std::make_shared<TimeCollection>(name);
    // The start is split into hour and minute, so 540 gives 9 and 0. The session count goes in
    // after initialize, which a rebuild shows to yield eight slots a day by default.
    collection->setStartHour(start / 60);
    collection->setStartMinute(start % 60);
    collection->initialize(days);
    collection->setSessionsPerDay(count);
    return collection;
}

// A school whose main collection runs 08:00 - 14:00 and one beside it.
struct SettingsSchool {
    std::shared_ptr<School> school = School::create("S", true);
    std::shared_ptr<TimeCollection> main = settingsCollection("Main", 480, 6);
    std::shared_ptr<TimeCollection> other;

    explicit SettingsSchool(std::shared_ptr<TimeCollection> second) : other(std::move(second)) {
        // The main collection is added before the other, and the tests rely on the school treating
        // it as the one that sets the hours.
        school->addTimeCollection(main);
        school->addTimeCollection(other);
    }
};

TEST(TimeCollectionSettingsModel, OpensOnTheNearestFiveMinutesWithinTheHoursOffered) {
    struct Case {
        int hour, minute, days;
        int wantHour, wantMinute, wantDays;
    };
    // Minutes round first and the hour is clamped afterwards: 7:58 carries to 8:00, while 7:57 is
    // nearer to 7:55. 23:58 rounds to 24:00, so the minute becomes 0 before the hour drops to 21.
    // A clamp alone keeps the minute, as 5:30 becomes 6:30. Days are held between 5 and 7.
    for (const Case& c : std::vector<Case>{{7, 58, 5, 8, 0, 5},
                                           {7, 57, 6, 7, 55, 6},
                                           {5, 30, 4, 6, 30, 5},
                                           {22, 10, 8, 21, 10, 7},
                                           {23, 58, 7, 21, 0, 7}}) {
        auto collection = std::make_shared<TimeCollection>("C");
        collection->setStartHour(c.hour);
        collection->setStartMinute(c.minute);
        collection->initialize(c.days);
        const TimeCollectionSettingsModel model(collection, nullptr);
        EXPECT_EQ(model.startHour(), c.wantHour) << c.hour << ":" << c.minute;
        EXPECT_EQ(model.startMinute(), c.wantMinute) << c.hour << ":" << c.minute;
        EXPECT_EQ(model.days(), c.wantDays) << c.days;
        EXPECT_FALSE(model.daysFixed());
    }
    EXPECT_EQ(TimeCollectionSettingsModel::hourChoices().front(), 6);
    EXPECT_EQ(TimeCollectionSettingsModel::hourChoices().back(), 21);
    EXPECT_EQ(TimeCollectionSettingsModel::minuteChoices().size(), 12u);
}

TEST(TimeCollectionSettingsModel, FourDaysOpenAsFiveSoApplyRebuildsThem) {
    auto collection = settingsCollection("C", 480, 6, 4);
    TimeCollectionSettingsModel model(collection, nullptr);
    // No setter is called: the model's five days already differ from the collection's four, which
    // is enough for a rebuild. The new day has the default eight slots, not the six set up here.
    ASSERT_TRUE(model.apply(lookupS("en")));
    EXPECT_EQ(collection->getDays(), 5);
    EXPECT_EQ(collection->getNumSlots(4), 8);
}

TEST(TimeCollectionSettingsModel, AStartChangeOnMainShiftsEveryCollectionByTheSameMinutes) {
    // Starts an hour after main, so the test can tell a shift by equal minutes from copying main's
    // start.
    auto later = settingsCollection("Later", 540, 4);  // 09:00 - 13:00
    later->setSlotType(0, 2, slotTypeBreak);
    SettingsSchool s(later);
    s.main->setSlotType(1, 3, slotTypeLunch);
    int mainHeard = 0;
    int laterHeard = 0;
    const auto mainConnection = s.main->addListener([&] { ++mainHeard; });
    const auto laterConnection = later->addListener([&] { ++laterHeard; });
    TimeCollectionSettingsModel model(s.main, s.school);
    // 08:00 becomes 08:30, a shift of 30 minutes, so the later collection must go from 540 to 570.
    model.setStartMinute(30);
    ASSERT_TRUE(model.apply(lookupS("en")));
    EXPECT_EQ(mainHeard, 1) << "one time change per collection";
    EXPECT_EQ(laterHeard, 1);
    EXPECT_EQ(settingsSlotsOf(*s.main, 4),
              (SettingsSlots{{510, 60}, {570, 60}, {630, 60}, {690, 60}, {750, 60}, {810, 60}}));
    EXPECT_EQ(settingsSlotsOf(*later, 0), (SettingsSlots{{570, 60}, {630, 60}, {690, 60}, {750, 60}}));
    EXPECT_EQ(later->getMorningStart().toString(), "09:30");
    EXPECT_EQ(s.main->getMorningStart().toString(), "08:30");
    // A pure shift keeps the slot types, unlike a change of the day count, which resets them to
    // lective.
    EXPECT_EQ(later->slotTypes()[0], (std::vector<SlotType>{0, 0, 1, 0}));
    EXPECT_EQ(s.main->slotTypes()[1], (std::vector<SlotType>{0, 0, 0, 2, 0, 0}));
}

TEST(TimeCollectionSettingsModel, MoreDaysOnMainRebuildEveryCollection) {
    SettingsSchool s(settingsCollection("Other", 480, 4));
    TimeCollectionSettingsModel model(s.main, s.school);
    EXPECT_EQ(model.dayChoices(), (std::vector<int>{5, 6, 7}));
    model.setDays(6);
    ASSERT_TRUE(model.apply(lookupS("en")));
    // The two collections had six and four slots a day; the rebuild gives both eight, and the
    // start stays at 480.
    for (const auto& collection : s.school->timeCollections()) {
        ASSERT_EQ(collection->getDays(), 6) << collection->getName();
        for (int day = 0; day < 6; ++day) {
            EXPECT_EQ(collection->getNumSlots(day), 8);
            EXPECT_EQ(collection->slotTypes()[day], std::vector<SlotType>(8, slotTypeLective));
        }
        EXPECT_EQ(settingsSlotsOf(*collection, 5).front(), (std::pair<std::int64_t, std::int64_t>{480, 60}));
    }
}

TEST(TimeCollectionSettingsModel, ASecondaryCollectionStaysInsideTheMainHours) {
    const S en = lookupS("en");
    SettingsSchool s(settingsCollection("Other", 480, 5));  // 08:00 - 13:00 under 08:00 - 14:00
    TimeCollectionSettingsModel model(s.other, s.school);
    EXPECT_TRUE(model.daysFixed());
    EXPECT_EQ(model.dayChoices(), std::vector<int>{5});
    const auto before = settingsSlotsOf(*s.other, 0);

    // 07:55 is 475, five minutes before main's 480, so the start check refuses it.
    model.setStartHour(7);
    model.setStartMinute(55);
    EXPECT_FALSE(model.apply(en));
    EXPECT_EQ(model.error(), "Start time cannot be earlier than Main Collection (08:00)");
    model.setStartHour(9);
    EXPECT_FALSE(model.error().has_value()) << "a choice clears the error";
    // Five sessions from 09:05 run from 545 to 845, past main's end at 840.
    model.setStartMinute(5);
    EXPECT_FALSE(model.apply(en));
    EXPECT_EQ(model.error(), "Resulting end time would exceed Main Collection end (14:00)");
    EXPECT_EQ(settingsSlotsOf(*s.other, 0), before);
    // From 09:00 the day ends at exactly 840. Equal to main's end is allowed, and the last slot
    // starts at 780.
    model.setStartMinute(0);
    EXPECT_FALSE(model.error().has_value());
    ASSERT_TRUE(model.apply(en));
    EXPECT_EQ(settingsSlotsOf(*s.other, 0).back(), (std::pair<std::int64_t, std::int64_t>{780, 60}));
    EXPECT_EQ(settingsSlotsOf(*s.main, 0).front(), (std::pair<std::int64_t, std::int64_t>{480, 60}))
        << "the main collection is not touched";
}

TEST(TimeCollectionSettingsModel, NoDayMayEndAfterMidnight) {
    const S en = lookupS("en");
    struct Case {
        int hour;
        int days;
    };
    // 21:00 with eight default 60-minute slots ends at 05:00 the next day; a start-only shift of
    // 13 hours moves 14:00 to 03:00.
    for (const Case& c : std::vector<Case>{{21, 6}, {21, 5}}) {
        // Each case gets a fresh school, so a refusal is judged against untouched collections.
        SettingsSchool s(settingsCollection("Other", 480, 4));
        const auto before = settingsSlotsOf(*s.main, 0);
        TimeCollectionSettingsModel model(s.main, s.school);
        model.setStartHour(c.hour);
        model.setDays(c.days);
        EXPECT_FALSE(model.apply(en));
        EXPECT_EQ(model.error(), "The day would end after midnight");
        // A refused apply must leave the days, the start and the slots as they were, not half
        // changed.
        EXPECT_EQ(s.main->getDays(), 5);
        EXPECT_EQ(s.main->getMorningStart().toString(), "08:00");
        EXPECT_EQ(settingsSlotsOf(*s.main, 0), before);
    }
    SettingsSchool fits(settingsCollection("Other", 480, 4));
    TimeCollectionSettingsModel model(fits.main, fits.school);
    // 1080 plus six hours is 1440, the latest end allowed. The other collection moves by the same
    // ten hours and ends at 1320.
    model.setStartHour(18);  // 18:00 - 24:00 exactly
    ASSERT_TRUE(model.apply(en));
    EXPECT_EQ(settingsSlotsOf(*fits.main, 0).back(), (std::pair<std::int64_t, std::int64_t>{1380, 60}));
}

}  // namespace
}  // namespace morvalen
