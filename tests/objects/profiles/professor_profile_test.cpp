/*
 * Checks a ProfessorProfile: eleven rule items plus plain settings, their JSON form, the checks of
 * their values and their effect on a level grid. Values arrive through setters or fromJson, each
 * item judges its own value against the time collection, and the items that remain active take
 * part in calculate(). When a profile is read, an enabled flag that is present overrides that
 * judgement. The daily stay differs from the other items because it is held as a time of day but
 * stored as minutes, so out-of-range minutes need handling of their own. The last test runs the
 * whole path, from owner data through updateArrays() to blocked cells.
 */
#include "objects/profiles/professor_profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "objects/profiles/free_afternoons_item.h"
#include "objects/profiles/free_days_item.h"
#include "objects/profiles/free_mornings_item.h"
#include "objects/profiles/max_continuous_sessions_item.h"
#include "objects/profiles/max_daily_stay_item.h"
#include "objects/profiles/max_gaps_item.h"
#include "objects/profiles/max_sessions_day_item.h"
#include "objects/profiles/min_gaps_item.h"
#include "objects/profiles/min_sessions_day_item.h"
#include "objects/profiles/profile_fixtures.h"
#include "objects/profiles/stay_max_item.h"
#include "objects/profiles/stay_min_item.h"
#include "objects/school.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using namespace profile_fixtures;
using Json = nlohmann::ordered_json;

// The order matters: the expected key list below is built by walking this array, so it has to
// match the order in which the profile writes its items.
const char* const itemKeys[] = {"freeAfternoons",
                                "freeDays",
                                "freeMornings",
                                "maxGaps",
                                "minGaps",
                                "maxPermanenceHours",
                                "minPermanenceHours",
                                "maxDailyPermanenceHours",
                                "maxContinuousSessions",
                                "maxDailySessions",
                                "minDailySessions"};

TEST(ProfessorProfile, NewProfileWritesItsFiftyFourKeys) {
    ProfessorProfile profile("Full time");
    EXPECT_TRUE(profile.activeItems().empty());
    ASSERT_EQ(profile.items().size(), 11u);
    const Json json = profile.toJson();
    // The total is 2 for id and name, 11 * 4 = 44 for the items, 1 for the exact centre setting
    // and 7 trailing keys: 54.
    EXPECT_EQ(json.size(), 54u);

    std::vector<std::string> expected = {"id", "name"};
    for (const char* key : itemKeys) {
        const std::string k = key;
        // The empty suffix stands for the value itself. These items store it under the bare key,
        // not under a "_value" key as lecture profiles do.
        for (const std::string& suffix :
             {std::string(), std::string("_must"), std::string("_severity"), std::string("_enabled")}) {
            expected.push_back(k + suffix);
        }
        // This setting is written between two items, directly after the four keys of the daily
        // stay, so it has to be inserted inside the loop.
        if (k == "maxDailyPermanenceHours") expected.push_back("exactCenterPermanenceHours");
    }
    for (const char* key : {"maxSessions", "maxConsecutiveDays", "compactSessions", "balancedDays", "imported",
                            "additional", "importParameters"}) {
        expected.push_back(key);
    }
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) keys.push_back(key);
    EXPECT_EQ(keys, expected);

    for (const char* key : itemKeys) {
        const std::string k = key;
        // An unset item holds -1, but the daily stay holds a time of day and starts at 23:59,
        // which is 23 * 60 + 59 = 1439 minutes.
        EXPECT_EQ(json[k], k == "maxDailyPermanenceHours" ? 1439 : -1) << k;
        EXPECT_EQ(json[k + "_must"], false) << k;
        EXPECT_EQ(json[k + "_severity"], 1) << k;
        EXPECT_EQ(json[k + "_enabled"], true) << k;
    }
    EXPECT_EQ(json["exactCenterPermanenceHours"], 0);
    EXPECT_EQ(json["maxSessions"], -1);
    EXPECT_EQ(json["maxConsecutiveDays"], 0);
}

TEST(ProfessorProfile, RoundTripKeepsEveryItemAndSetting) {
    ProfessorProfile profile("Part time");
    profile.id = 3;
    profile.setFreeDays(1);
    profile.setFreeMornings(2);
    profile.setMaxGaps(0);
    profile.setMinGaps(1);
    profile.setMaxPermanenceHours(25);
    profile.setMinPermanenceHours(10);
    // The number is in minutes despite the name of the setter: 90 becomes the time 1:30, and
    // reading it back gives 1 * 60 + 30 = 90.
    profile.setMaxDailyPermanenceHours(90);
    profile.setMaxContinuousSessions(3);
    profile.setMaxDailySessions(5);
    profile.setMinDailySessions(2);
    profile.minGapsItem()->isMust = true;
    profile.stayMaxItem()->severity = 4;
    // Disabling this item leaves ten of eleven active after the round trip. That includes items
    // never given a value, since their enabled keys are written as true.
    profile.freeAfternoonsItem()->setEnabled(false);
    profile.exactCenterPermanenceHours = 12;
    profile.compactSessions = true;
    profile.maxSessions = 20;
    profile.maxConsecutiveDays = 4;
    profile.setImportParameter("origin", "untis");

    const Json json = profile.toJson();
    EXPECT_EQ(json["maxDailyPermanenceHours"], 90);
    EXPECT_EQ(json["minGaps_must"], true);
    const auto read = ProfessorProfile::fromJson(json);
    EXPECT_EQ(read->toJson(), json);
    EXPECT_EQ(read->maxDailyPermanenceHours(), 90);
    EXPECT_EQ(read->maxDailyStayItem()->getValue(), ProfileValue(at(1, 30)));
    EXPECT_TRUE(read->minGapsItem()->isMust);
    EXPECT_EQ(read->stayMaxItem()->severity, 4);
    EXPECT_EQ(read->activeItems().size(), 10u);  // every item but the disabled one
}

TEST(ProfessorProfile, ReadingAppliesTheEnabledFlagLast) {
    // Missing maxGaps reads as 0, a valid value that activates the item.
    const auto gaps = ProfessorProfile::fromJson(Json::object());
    EXPECT_EQ(gaps->maxGaps(), 0);
    EXPECT_EQ(gaps->maxSessions, -1);
    // A missing key does not always give the value of a new profile. maxSessions keeps -1, but the
    // daily stay reads as 0 instead of 1439, and maxGaps as 0 instead of -1.
    EXPECT_EQ(gaps->maxDailyPermanenceHours(), 0);
    bool maxGapsActive = false;
    for (const auto* item : gaps->activeItems()) maxGapsActive = maxGapsActive || item == gaps->maxGapsItem().get();
    EXPECT_TRUE(maxGapsActive);

    // The keys combine value and flag in different ways: a value out of range with the flag on, a
    // valid value with the flag off, a valid value without a flag, and an explicit -1 without a
    // flag.
    const auto flags = ProfessorProfile::fromJson(Json::parse(R"({
        "freeDays": 9, "freeDays_enabled": true,
        "maxDailySessions": 4, "maxDailySessions_enabled": false,
        "minDailySessions": 2, "maxGaps": -1, "maxSessions": -7
    })"));
    const auto& active = flags->activeItems();
    // Membership is tested by address, because the active list points at the profile's own items.
    const auto isActive = [&](const BaseProfileItem* item) {
        return std::find(active.begin(), active.end(), item) != active.end();
    };
    EXPECT_TRUE(isActive(flags->freeDaysItem().get()));  // out of range, but the flag wins
    EXPECT_FALSE(isActive(flags->maxSessionsDayItem().get()));
    EXPECT_TRUE(isActive(flags->minSessionsDayItem().get()));  // its own check decides
    // An explicit -1 keeps the item off, whereas leaving the key out would read as 0 and switch it
    // on.
    EXPECT_FALSE(isActive(flags->maxGapsItem().get()));
    EXPECT_EQ(flags->maxSessions, -7);  // taken unchanged

    EXPECT_THROW(ProfessorProfile::fromJson(Json::parse(R"({"freeDays": "2"})")), TypeError);
    EXPECT_THROW(ProfessorProfile::fromJson(Json::parse(R"({"compactSessions": 1})")), TypeError);
    EXPECT_THROW(ProfessorProfile::fromJson(Json::parse(R"({"importParameters": "x"})")), TypeError);
}

TEST(ProfessorProfile, DailyStayOutsideTheDayIsRepairedOnReading) {
    struct Case {
        std::int64_t stored;
        std::int64_t read;
        bool warned;
    };
    // Minutes from 0 to 1439 pass unchanged. Anything above is cut to 1439 and anything below
    // raised to 0, with a warning only when the value changed. The pair 1439 and 1440 pins the
    // upper edge.
    const Case cases[] = {{0, 0, false},      {90, 90, false},      {1439, 1439, false},
                          {1440, 1439, true}, {100000, 1439, true}, {-30, 0, true}};
    for (const auto& c : cases) {
        // A fresh capture for each case keeps a warning from one case out of the next, and it has
        // to exist before the profile is read.
        LogCapture log;
        const auto profile = ProfessorProfile::fromJson(
            Json{{"id", 8}, {"name", "Odd"}, {"maxDailyPermanenceHours", c.stored}, {"freeDays", 2}});
        EXPECT_EQ(profile->maxDailyPermanenceHours(), c.read) << c.stored;
        EXPECT_EQ(profile->freeDays(), 2) << "the rest of the profile is kept";
        // Comparing with the expected flag checks both directions: repaired values must warn, and
        // valid ones must not.
        EXPECT_EQ(log.containsSubstring("WARNING: ProfessorProfile 8 (\"Odd\"): maxDailyPermanenceHours"), c.warned)
            << c.stored;
    }
    // The setter itself refuses minutes that make no time of day.
    ProfessorProfile profile;
    // The error is caught by hand because its text is checked too: 1440 / 60 gives hour 24, one
    // past the last valid hour. ADD_FAILURE reports the case in which nothing is thrown.
    try {
        profile.setMaxDailyPermanenceHours(1440);
        ADD_FAILURE() << "no error";
    } catch (const ArgumentError& error) {
        EXPECT_STREQ(error.what(), "Hour must be 0-23, got 24");
    }
    // The setter does not clamp as reading does: the same -30 that reads as 0 ends up as 30
    // minutes here.
    profile.setMaxDailyPermanenceHours(-30);  // hour 0, minute 30
    EXPECT_EQ(profile.maxDailyPermanenceHours(), 30);
}

TEST(ProfessorProfile, ChecksOfTheTeacherItems) {
    auto school = School::create("School");  // five days of eight 60-minute slots from 08:00
    ProfessorProfile profile;
    // The school supplies the time collection, and the limits tested below follow from its days
    // and slots.
    profile.setSchool(school);
    // Items without a value report "deactivated". The daily stay is the exception, because its
    // starting value of 23:59 passes as a real limit.
    for (const auto& item : profile.items()) {
        EXPECT_EQ(item->checkValue(), item->className() == "MaxDailyStayItem" ? "" : "deactivated")
            << item->className();
    }
    struct Case {
        BaseProfileItem* item;
        std::int64_t value;
        std::string check;
    };
    // The stay limits come from the week: 5 days * 8 slots of 60 minutes give 40 teaching hours,
    // so 41 is too many. Zero depends on the item: at most 0 gaps is a real restriction and valid,
    // while at least 0 gaps demands nothing and counts as deactivated. The message keys have to
    // match letter for letter, including the double underscore in the one for free afternoons.
    const Case cases[] = {
        {profile.freeDaysItem().get(), 5, ""},
        {profile.freeDaysItem().get(), 6, "profile_error_too_many_free_days"},
        {profile.freeDaysItem().get(), 0, "deactivated"},
        {profile.freeAfternoonsItem().get(), 6, "profile_error_too_many__free_afternoons"},
        {profile.freeMorningsItem().get(), 6, "profile_error_too_many_free_mornings"},
        {profile.maxGapsItem().get(), 0, ""},
        {profile.maxGapsItem().get(), -1, "deactivated"},
        {profile.minGapsItem().get(), 0, "deactivated"},
        {profile.stayMaxItem().get(), 40, ""},  // 40 teaching hours
        {profile.stayMaxItem().get(), 41, "profile_error_too_many_stay_max"},
        {profile.stayMinItem().get(), 41, "profile_error_too_many_stay_min"},
        {profile.maxContinuousSessionsItem().get(), 5, ""},
        {profile.maxContinuousSessionsItem().get(), 6, "profile_error_too_many_continuous_sessions"},
        {profile.maxSessionsDayItem().get(), 1, ""},
        {profile.minSessionsDayItem().get(), 0, "deactivated"},
    };
    for (const auto& c : cases) {
        c.item->setValue(ProfileValue(c.value));
        EXPECT_EQ(c.item->checkValue(), c.check) << c.item->className() << " " << c.value;
    }

    // The stored boundaries against the school collection's start and end.
    profile.setFreeMornings(1);
    // The first slot starts at 08:00, so a morning that ends at 08:00 would contain no slot. The
    // count of 1 is within range, which leaves the boundary as the only thing to report.
    profile.setMorningEnd(at(8));
    EXPECT_EQ(profile.freeMorningsItem()->checkValue(), "profile_error_wrong_morning_end");
    profile.setFreeAfternoons(1);
    // Eight 60-minute slots from 08:00 end at 16:00, so an afternoon that starts then would be
    // empty.
    profile.setAfternoonStart(at(16));
    EXPECT_EQ(profile.freeAfternoonsItem()->checkValue(), "profile_error_wrong_afternoon_start");

    // Midnight is zero minutes, and for this item that takes the role that 0 has for free days:
    // the rule is off.
    profile.maxDailyStayItem()->setValue(ProfileValue(at(0)));
    EXPECT_EQ(profile.maxDailyStayItem()->checkValue(), "deactivated");
}

TEST(ProfessorProfile, WrongValueTypesAndItemEquality) {
    ProfessorProfile profile;
    const auto collection = week();  // the profile does not own it
    profile.applyTimeCollection(collection);
    // A plain integer item re-checks nothing on a value of another type; a stay item re-checks.
    profile.freeDaysItem()->setEnabled(true);
    profile.freeDaysItem()->setValue(ProfileValue(at(2)));
    // Enabling put the item on the list although it had no valid count, and the value of the wrong
    // type triggered no new check, so it is still there.
    EXPECT_EQ(profile.activeItems().size(), 1u);
    profile.stayMaxItem()->setEnabled(true);
    profile.stayMaxItem()->setValue(ProfileValue(at(2)));
    // The time value is not taken over; the item keeps -1, and checking that value removes it from
    // the active list again.
    EXPECT_EQ(profile.stayMaxItem()->getValue(), ProfileValue(std::int64_t{-1}));
    EXPECT_EQ(profile.activeItems().size(), 1u);  // the stay item was checked and switched off

    ProfessorProfile other;
    profile.setMaxGaps(2);
    other.setMaxGaps(2);
    // Two separate items of this kind are equal when their contents match, and equal items need
    // equal hash codes. Changing only the must flag below is enough to make them differ.
    EXPECT_TRUE(profile.maxGapsItem()->equals(*other.maxGapsItem()));
    EXPECT_EQ(profile.maxGapsItem()->hashCode(), other.maxGapsItem()->hashCode());
    other.maxGapsItem()->isMust = true;
    EXPECT_FALSE(profile.maxGapsItem()->equals(*other.maxGapsItem()));
    EXPECT_TRUE(profile.minSessionsDayItem()->equals(*other.minSessionsDayItem()));
    EXPECT_EQ(profile.minSessionsDayItem()->hashCode(), other.minSessionsDayItem()->hashCode());
    EXPECT_FALSE(profile.freeDaysItem()->equals(*other.freeDaysItem()));  // identity only
    EXPECT_FALSE(profile.maxGapsItem()->equals(*profile.maxSessionsDayItem()));
}

TEST(ProfessorProfile, CalculateThroughTheProfile) {
    auto school = School::create("School");
    const auto collection = school->getTimeCollection();
    auto owner = std::make_shared<FakeOwner>(collection);
    for (int day = 0; day < 4; ++day) owner->add(day, 1, 6);  // 09:00-15:00 on four days: 24 hours
    ProfessorProfile profile;
    profile.setSchool(school);
    profile.setFreeDays(1);
    profile.setMaxPermanenceHours(20);
    ASSERT_EQ(profile.activeItems().size(), 2u);
    // This has to run before calculate(), because it fills the first starts, last ends, load and
    // usage that are passed to it.
    profile.updateArrays(*owner);
    auto levels = levelsFor(*collection);
    profile.calculate(*owner, *collection, levels, profile.firstStart(), profile.lastEnd(), profile.load(),
                      profile.getUsage());
    // Day 4 is the only day without sessions, and one free day is wanted, so all of it is blocked.
    // The other days already add up to 4 * 6 = 24 hours against a limit of 20, so slots 0 and 7,
    // which would stretch the 09:00 to 15:00 stay, are raised too. Slots 1 to 6 lie inside the
    // stay and are left alone.
    std::set<std::pair<int, int>> expected = wholeDays(levels, {4});
    for (int day = 0; day < 4; ++day) {
        expected.emplace(day, 0);
        expected.emplace(day, 7);
    }
    EXPECT_EQ(cellsAt(levels, 2), expected);
}

}  // namespace
}  // namespace morvalen
