/*
 * Checks how a profile turns a time collection and a set of sessions into day boundaries, weekly
 * arrays and forbidden cells. A collection reaches the profile directly or through its school, and
 * the boundaries are derived at that moment. Setting an item by name or through the item itself
 * also decides whether it is on the active list. updateArrays condenses an owner's sessions into
 * usage, load, first start and last end, and calculate passes such arrays to the active items,
 * which raise levels in place. The calculating test therefore runs updateArrays first and hands
 * the profile's own arrays back in.
 */
#include "objects/profiles/profile.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "objects/course.h"
#include "objects/profiles/lecture_profile.h"
#include "objects/profiles/max_afternoons_item.h"
#include "objects/profiles/max_consecutive_days_item.h"
#include "objects/profiles/max_daily_stay_item.h"
#include "objects/profiles/max_mornings_item.h"
#include "objects/profiles/professor_profile.h"
#include "objects/profiles/profile_fixtures.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using namespace profile_fixtures;
using Json = nlohmann::ordered_json;

// An empty result covers both an unset value and one of another type, so a mismatch shows up as a
// failed comparison instead of an exception from std::get.
std::optional<MVTime> timeOf(const ProfileValue& value) {
    if (const auto* time = std::get_if<MVTime>(&value)) return *time;
    return std::nullopt;
}

// Matches std::int64_t exactly: a value holding a time gives an empty result, not its minutes.
std::optional<std::int64_t> intOf(const ProfileValue& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;
    return std::nullopt;
}

// A school whose only collection has a 10:30-11:00 slot on day 0 and no lunch slot, and whose
// Break pseudo-lecture has one session there.
std::shared_ptr<School> schoolWithBreakSession() {
    auto collection = std::make_shared<TimeCollection>("Week");
    collection->initialize(5);
    // Day 0 is emptied first so that the four slots below take indices 0 to 3. They join without
    // holes: 08:00 + 90 min = 09:30, + 60 = 10:30, + 30 = 11:00, + 60 = 12:00.
    collection->setNumSlots(0, 0);
    collection->addSlot(0, 8 * 60, 90);
    collection->addSlot(0, 9 * 60 + 30, 60);
    collection->addSlot(0, 10 * 60 + 30, 30);
    collection->addSlot(0, 11 * 60, 60);
    auto school = School::create("School", true);
    school->addTimeCollection(collection);

    // The parts are tied together by IDs: the group lecture points to course lecture -11 and lists
    // session "100", the ID given to the session built below. Changing one of these numbers alone
    // breaks the link that the boundaries are read through.
    auto course = Course::fromJson(Json::parse(R"({
        "id": 1, "name": "First year",
        "courseLectures": [{"id": -11, "name": "Break"}],
        "studentGroups": [{"id": 11, "name": "A", "groupLectures": [
            {"id": 21, "name": "Break", "courseLectureID": "-11", "sessionIDs": ["100"]}]}]
    })"));
    school->addCourse(course);
    course->restoreChildReferences(Json::parse(R"({"studentGroups": [{"id": 11}]})"));
    auto session = std::make_shared<Session>();
    session->id = 100;
    session->day = 0;
    // The hour field is a slot index, not a clock hour: index 2 on day 0 is the 10:30-11:00 slot.
    session->hour = 2;
    school->addSession(session);
    return school;
}

// ensureTimeBoundaries is called explicitly to show that even a direct request leaves the
// boundaries empty. The usage matrix has no rows at all here, because updateArrays has not run.
TEST(Profile, WithoutSchoolOrCollectionNothingIsDerived) {
    LectureProfile profile("Plain");
    EXPECT_EQ(profile.entityKind(), "Profile");
    EXPECT_EQ(profile.getTimeCollection(), nullptr);
    profile.ensureTimeBoundaries();
    EXPECT_EQ(profile.getMorningEnd(), std::nullopt);
    EXPECT_EQ(profile.getAfternoonStart(), std::nullopt);
    EXPECT_EQ(profile.getLunchRangeStart(), std::nullopt);
    EXPECT_TRUE(profile.activeItems().empty());
    EXPECT_TRUE(profile.getUsage().empty());
}

// The morning ends at the earliest lunch start of the week and the afternoon starts at the latest
// lunch end. With lunch at 12:00-13:00 on one day and 13:00-14:00 on another, that gives 12:00 and
// 14:00, although neither day has a two-hour lunch.
TEST(Profile, BoundariesComeFromTheLunchSlotsOfAllDays) {
    const auto collection = week();
    collection->setSlotType(0, 4, slotTypeLunch);  // Monday 12:00-13:00
    collection->setSlotType(1, 5, slotTypeLunch);  // Tuesday 13:00-14:00
    LectureProfile profile;
    profile.applyTimeCollection(collection);
    EXPECT_EQ(profile.getMorningEnd(), at(12));
    EXPECT_EQ(profile.getAfternoonStart(), at(14));
    EXPECT_EQ(profile.getLunchRangeStart(), at(12));
    EXPECT_EQ(profile.getLunchRangeEnd(), at(12));

    // A lunch range set earlier survives; the boundaries are derived again.
    LectureProfile ranged;
    ranged.setLunchRangeStart(at(11));
    ranged.setLunchRangeEnd(at(15));
    // 09:00 differs from what the collection yields, so reading 12:00 afterwards proves that the
    // old boundary was replaced and not merely kept.
    ranged.setMorningEnd(at(9));
    ranged.applyTimeCollection(collection);
    EXPECT_EQ(ranged.getMorningEnd(), at(12));
    EXPECT_EQ(ranged.getLunchRangeStart(), at(11));
    EXPECT_EQ(ranged.getLunchRangeEnd(), at(15));
}

TEST(Profile, WithoutLunchSlotsTheBreakSessionGivesTheBoundaries) {
    const auto school = schoolWithBreakSession();
    ProfessorProfile profile("Teacher");
    // Setting the school is enough: the profile takes over the school's collection and derives the
    // boundaries from the break session, whose slot start becomes the morning end and whose slot
    // end becomes the afternoon start.
    profile.setSchool(school);
    EXPECT_EQ(profile.getMorningEnd(), at(10, 30));
    EXPECT_EQ(profile.getAfternoonStart(), at(11));
    EXPECT_EQ(profile.getTimeCollection(), school->getTimeCollection());

    // Neither lunch slot nor pseudo-lecture session: no boundaries, the lunch range stays.
    const auto bare = week();
    ProfessorProfile other;
    // Both boundaries are filled in beforehand so that the empty results below show them being
    // cleared, not just never set.
    other.setMorningEnd(at(12));
    other.setAfternoonStart(at(13));
    other.setLunchRangeEnd(at(13));
    other.applyTimeCollection(bare);
    EXPECT_EQ(other.getMorningEnd(), std::nullopt);
    EXPECT_EQ(other.getAfternoonStart(), std::nullopt);
    EXPECT_EQ(other.getLunchRangeEnd(), at(13));

    // ensureTimeBoundaries derives only when a boundary is missing.
    other.setMorningEnd(at(12));
    other.setAfternoonStart(at(13));
    // With this collection a derivation yields empty boundaries, as seen above, so a morning end
    // still at 12:00 means that none took place.
    other.ensureTimeBoundaries();
    EXPECT_EQ(other.getMorningEnd(), at(12));
}

TEST(Profile, ValuesByName) {
    LectureProfile profile;
    const auto collection = week();  // the profile does not own it
    profile.applyTimeCollection(collection);

    // Through the class name only with setValue; getValue knows the description and the name.
    profile.setValue("MaxConsecutiveDays", "3");
    // The value is read through the item because getValue does not know the name used for setting.
    // An unknown name gives a default-constructed ProfileValue, not an exception.
    EXPECT_EQ(intOf(profile.maxConsecutiveDaysItem()->getValue()), 3);
    EXPECT_EQ(profile.getValue("MaxConsecutiveDays"), ProfileValue{});
    EXPECT_EQ(intOf(profile.getValue("maxdaysconsecutive")), 3);
    EXPECT_EQ(intOf(profile.getValue("MaxDaysConsecutiveItem")), 3);
    // Storing a usable value also puts the item on the active list, without a separate call to
    // setEnabled.
    EXPECT_EQ(profile.activeItems().size(), 1u);

    // A text that is no integer stores -1, which switches the item off.
    profile.setValue("MaxAfternoons", "2");
    EXPECT_EQ(profile.activeItems().size(), 2u);
    profile.setValue("MaxAfternoonsItem", "x");
    EXPECT_EQ(intOf(profile.maxAfternoonsItem()->getValue()), -1);
    EXPECT_EQ(profile.activeItems().size(), 1u);

    // Three spellings reach the same item: the description with spaces, the name with the Item
    // suffix and the name without it. The -1 is the value of an item that has not been set.
    for (const char* name : {"Minimum Days Between Sessions", "MinDaysBetweenSessionsItem", "MinDaysBetweenSessions"}) {
        EXPECT_EQ(intOf(profile.getValue(name)), -1) << name;
    }
    EXPECT_EQ(intOf(profile.getValue("SessionDistance")), -1);
    EXPECT_EQ(profile.getValue("Nothing"), ProfileValue{});

    // Boundary names match exactly; a malformed time changes nothing and logs.
    profile.setValue("morningEnd", "11:15");
    EXPECT_EQ(timeOf(profile.getValue("morningEnd")), at(11, 15));
    // Item names ignore case, as "maxdaysconsecutive" showed above, but boundary names do not.
    EXPECT_EQ(profile.getValue("morningend"), ProfileValue{});
    // The capture starts after the valid assignments, so the single expected line can only come
    // from the malformed time.
    LogCapture log;
    profile.setValue("afternoonStart", "noon");
    EXPECT_EQ(profile.getAfternoonStart(), std::nullopt);
    // The count is asserted, not merely expected, because the next line indexes the first entry
    // and must not run on an empty list.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.lines()[0].starts_with("Error in Profile.setValue: ")) << log.lines()[0];
}

TEST(Profile, TeacherNamesAndTheTimeItem) {
    ProfessorProfile profile;
    // Three spellings are accepted for items: a lower-case first letter, capitals with the Item
    // suffix, and words separated by a space. The zero for gaps is a real limit and is kept apart
    // from the unset -1.
    profile.setValue("freeDays", "2");
    profile.setValue("FREEMORNINGSITEM", "1");
    profile.setValue("Max Gaps", "0");
    EXPECT_EQ(profile.freeDays(), 2);
    EXPECT_EQ(profile.freeMornings(), 1);
    EXPECT_EQ(profile.maxGaps(), 0);
    EXPECT_EQ(intOf(profile.getValue("maxGaps")), 0);

    profile.setValue("MaxDailyStay", "06:30");
    // The result is in minutes: 06:30 is 6 * 60 + 30 = 390. Text that is no time leaves the item
    // as it was, unlike the integer items, where such text stores -1.
    EXPECT_EQ(profile.maxDailyPermanenceHours(), 390);
    LogCapture log;
    profile.setValue("MaxDailyStayItem", "6h");  // the item keeps its time
    EXPECT_EQ(profile.maxDailyPermanenceHours(), 390);
    EXPECT_TRUE(log.containsSubstring("Error in Profile.setValue: "));

    // "maxSessions" is the profile's own setting, by exact name.
    profile.setValue("maxSessions", "12");
    EXPECT_EQ(profile.maxSessions, 12);
    // A negative number and a text that is no number end in the same stored value, -1. The 12 set
    // before makes the first change visible.
    for (const char* text : {"-3", "x"}) {
        profile.setValue("maxSessions", text);
        EXPECT_EQ(profile.maxSessions, -1) << text;
    }
    // The 7 is a marker: had the capitalised name matched, the setting would now be 3. Reading is
    // narrower than writing, since getValue returns nothing even for the exact name.
    profile.maxSessions = 7;
    profile.setValue("MAXSESSIONS", "3");
    EXPECT_EQ(profile.maxSessions, 7);
    EXPECT_EQ(profile.getValue("maxSessions"), ProfileValue{});
}

// Both setValue and setEnabled decide anew whether the item is active, and the later call wins. A
// forced-on item therefore drops out when it receives 9, returns with 2, and leaves again when
// disabled although its value is still 2.
TEST(Profile, ActivationFollowsTheLatestValueOrFlag) {
    LectureProfile profile;
    const auto collection = week();  // the profile does not own it
    profile.applyTimeCollection(collection);
    auto& item = *profile.maxMorningsItem();
    item.setEnabled(true);  // enabling does not check the value
    EXPECT_EQ(profile.activeItems().size(), 1u);
    item.setEnabled(true);  // at most once
    EXPECT_EQ(profile.activeItems().size(), 1u);
    item.setValue(ProfileValue(std::int64_t{9}));  // out of range for five days
    EXPECT_TRUE(profile.activeItems().empty());
    item.setValue(ProfileValue(std::int64_t{2}));
    EXPECT_EQ(profile.activeItems().size(), 1u);
    item.setEnabled(false);
    EXPECT_TRUE(profile.activeItems().empty());
}

TEST(Profile, UpdateArraysSummarisesPlacedSessions) {
    auto owner = std::make_shared<FakeOwner>(week());
    owner->add(1, 3, 2);                              // fixed, 11:00-13:00
    owner->add(1, 0, 1, SessionStatus::locked);       // 08:00-09:00
    owner->add(2, 6, 3, SessionStatus::autolocated);  // runs past the row's end: load 3, two flags
    owner->add(3, 0, 1, SessionStatus::free);
    owner->add(3, 1, 1, SessionStatus::busy);
    owner->add(3, 2, 1, SessionStatus::unscheduled);
    owner->add(7, 0);   // beyond the week
    owner->add(0, -1);  // unplaced
    LectureProfile profile;
    // Fixed, locked and autolocated sessions count; free, busy and unscheduled ones do not, and
    // positions outside the week are skipped. Day 1 has slots 3 and 4 plus slot 0, so its load is
    // 2 + 1 = 3 and its span runs from 08:00 to 13:00.
    profile.updateArrays(*owner);

    const UsageMatrix usage = profile.getUsage();
    ASSERT_EQ(usage.size(), 5u);
    EXPECT_EQ(usage[1], (std::vector<bool>{true, false, false, true, true, false, false, false}));
    EXPECT_EQ(usage[2], (std::vector<bool>{false, false, false, false, false, false, true, true}));
    EXPECT_EQ(usage[3], std::vector<bool>(8, false));
    EXPECT_EQ(profile.load(), (std::vector<std::int64_t>{0, 3, 3, 0, 0}));
    // A day without counted sessions has an empty entry. Zero could not serve as the marker,
    // because it is a valid time, midnight.
    EXPECT_EQ(profile.firstStart(), times({std::nullopt, 8 * 60, 14 * 60, std::nullopt, std::nullopt}));
    EXPECT_EQ(profile.lastEnd(), times({std::nullopt, 13 * 60, 16 * 60, std::nullopt, std::nullopt}));
}

TEST(Profile, UpdateArraysShapes) {
    // An owner without a collection: five days of eight slots.
    FakeOwner none(nullptr);
    LectureProfile profile;
    profile.updateArrays(none);
    EXPECT_EQ(profile.getUsage(), UsageMatrix(5, std::vector<bool>(8, false)));

    // Every row has the length of day 0.
    auto uneven = week(3, 4);
    uneven->setNumSlots(1, 9);
    auto owner = std::make_shared<FakeOwner>(uneven);
    owner->add(1, 7);  // slot 7 exists on day 1 but lies beyond the row
    // The same profile is used again with another shape: the 5 by 8 matrix is replaced by one of 3
    // by 4. The session adds to the load of day 1 but sets no flag, so load and flag count can
    // differ.
    profile.updateArrays(*owner);
    EXPECT_EQ(profile.getUsage(), UsageMatrix(3, std::vector<bool>(4, false)));
    EXPECT_EQ(profile.load(), (std::vector<std::int64_t>{0, 1, 0}));

    // A session ending at midnight ends at 00:00.
    auto late = std::make_shared<TimeCollection>("Late");
    late->initialize(1);
    late->setNumSlots(0, 0);
    late->addSlot(0, 23 * 60, 60);
    auto lateOwner = std::make_shared<FakeOwner>(late);
    lateOwner->add(0, 0);
    profile.updateArrays(*lateOwner);
    // 23:00 plus 60 minutes is minute 1440, which wraps to 0. The last end of such a day is
    // therefore smaller than its first start, which matters to code that subtracts or compares the
    // two.
    EXPECT_EQ(profile.lastEnd(), times({0}));
}

TEST(Profile, CalculateRunsOnlyActiveItemsAndRefusesChangesWhileRunning) {
    const auto collection = week();
    auto owner = std::make_shared<FakeOwner>(collection);
    owner->add(1, 0);
    owner->add(3, 0);
    LectureProfile profile;
    profile.applyTimeCollection(collection);
    profile.updateArrays(*owner);
    auto levels = levelsFor(*collection);
    profile.maxConsecutiveDaysItem()->setValue(ProfileValue(std::int64_t{1}));
    // With days 1 and 3 in use and a limit of one day in a row, each remaining day would be too
    // much: day 0 or day 4 would make a run of two, day 2 a run of three.
    profile.calculate(*owner, *collection, levels, profile.firstStart(), profile.lastEnd(), profile.load(),
                      profile.getUsage());
    EXPECT_EQ(blockedDays(levels), (std::set<int>{0, 2, 4}));

    // An enabled item with value -1 is active but changes nothing.
    auto untouched = levelsFor(*collection);
    profile.maxConsecutiveDaysItem()->setEnabled(false);
    profile.maxMorningsItem()->setEnabled(true);
    ASSERT_EQ(profile.activeItems().size(), 1u);
    profile.calculate(*owner, *collection, untouched, profile.firstStart(), profile.lastEnd(), profile.load(),
                      profile.getUsage());
    EXPECT_TRUE(cellsAt(untouched, 2).empty());

    // An item that switches another item on while the profile is calculated.
    class Meddler : public MaxMorningsItem {
    public:
        // Keeps a reference to an item owned by the profile, so it must not be used after the
        // profile is gone.
        explicit Meddler(ProfileItem& victim) : _victim(victim) {}
        void calculateFull(MVObject&, const TimeCollection&, LevelMatrix&, const DayTimes&, const DayTimes&,
                           const std::vector<std::int64_t>&, const UsageMatrix&) override {
            _victim.setEnabled(true);
        }

    private:
        ProfileItem& _victim;
    };
    // The victim is not active at this point, so enabling it would really change the active list
    // during the run, which is what makes calculate end in a StateError.
    Meddler meddler(*profile.sessionDistanceItem());
    profile.activate(&meddler);
    EXPECT_THROW(profile.calculate(*owner, *collection, untouched, profile.firstStart(), profile.lastEnd(),
                                   profile.load(), profile.getUsage()),
                 StateError);
    // The profile was given a plain pointer to a local object that is destroyed before the
    // profile, so it is taken off the list before the scope ends.
    profile.deActivate(&meddler);
}

TEST(ProfileItem, JsonAndTextForms) {
    ProfessorProfile profile;
    // Json is the ordered variant, whose objects compare their keys in sequence, so the order of
    // keys in the expected text matters. 1439 minutes is 23:59, the value of a fresh item.
    const Json item = profile.maxDailyStayItem()->toJson();
    EXPECT_EQ(item, Json::parse(R"({"type": "MaxDailyStayItem", "isMust": false, "enabled": true, "severity": 1,
        "priority": 0, "value": {"minutes": 1439}, "maxDailyStayMinutes": 1439, "timeValue": {"minutes": 1439}})"));
    EXPECT_EQ(profile.maxDailyStayItem()->toString(), "MaxDailyStayItem: max 23:59 daily stay");
    EXPECT_EQ(profile.freeDaysItem()->toString(), "FreeDaysItem: -1 (enabled)");
    profile.freeDaysItem()->setEnabled(false);
    EXPECT_EQ(profile.freeDaysItem()->toString(), "FreeDaysItem: -1 (disabled)");

    LectureProfile lecture;
    // A fresh item reports itself as enabled although its value is -1 and it is not yet on the
    // profile's active list. The morning end is written as 0 because no collection has supplied
    // one.
    EXPECT_EQ(lecture.maxMorningsItem()->toJson(),
              Json::parse(R"({"type": "MaxMorningsItem", "isMust": false, "enabled": true, "severity": 1,
                  "priority": 0, "value": -1, "numMornings": -1, "timeMorningEnd": 0})"));
    EXPECT_EQ(lecture.minDaysBetweenSessionsItem()->toString(), "MinDaysBetweenSessionsItem: deactivated");
    lecture.sessionDistanceItem()->setValue(ProfileValue(std::int64_t{2}));
    EXPECT_EQ(lecture.sessionDistanceItem()->toString(), "SessionDistanceItem: min 2 slots between sessions");
}

}  // namespace
}  // namespace morvalen
