/*
 * Checks a LectureProfile as a set of five rule items plus plain options, and how both travel
 * through JSON. An item carries a value, a must flag, a severity and an enabled flag, and
 * activeItems() lists the items in force. Two things decide whether an item is listed: the check
 * of its value, which can depend on the number of days in the applied time collection, and the
 * enabled flag, which has the last word when a profile is read. The tests cover the written keys,
 * the round trip, that reading order, the limits of each item and the names used for lookup.
 */
#include "objects/profiles/lecture_profile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "objects/profiles/max_afternoons_item.h"
#include "objects/profiles/max_consecutive_days_item.h"
#include "objects/profiles/max_mornings_item.h"
#include "objects/profiles/min_days_between_sessions_item.h"
#include "objects/profiles/profile_fixtures.h"
#include "objects/profiles/session_distance_item.h"
#include "support/json_keys.h"

namespace morvalen {
namespace {

using namespace profile_fixtures;
using Json = nlohmann::ordered_json;

using testing::keysOf;

TEST(LectureProfile, NewProfileWritesItsThirtyEightKeys) {
    LectureProfile profile("Spread");
    profile.id = 4;
    ASSERT_EQ(profile.items().size(), 5u);
    for (const auto& item : profile.items()) {
        EXPECT_EQ(item->getValue(), ProfileValue(std::int64_t{-1})) << item->className();
        EXPECT_TRUE(item->isEnabled()) << item->className();
        EXPECT_EQ(item->getProfile(), &profile);
    }
    // Enabled and active are different states. Each item above reports isEnabled() as true, but a
    // value of -1 means the rule is not set, so a new profile has no active item.
    EXPECT_TRUE(profile.activeItems().empty());

    const Json json = profile.toJson();
    // The list is spelled out in full because the order is part of the check: id and name, four
    // keys for each of the five items, then 16 options, which gives 2 + 20 + 16 = 38.
    const std::vector<std::string> expected = {"id",
                                               "name",
                                               "maxConsecutiveDays_value",
                                               "maxConsecutiveDays_must",
                                               "maxConsecutiveDays_severity",
                                               "maxConsecutiveDays_enabled",
                                               "maxAfternoons_value",
                                               "maxAfternoons_must",
                                               "maxAfternoons_severity",
                                               "maxAfternoons_enabled",
                                               "maxMornings_value",
                                               "maxMornings_must",
                                               "maxMornings_severity",
                                               "maxMornings_enabled",
                                               "minDaysBetweenSessions_value",
                                               "minDaysBetweenSessions_must",
                                               "minDaysBetweenSessions_severity",
                                               "minDaysBetweenSessions_enabled",
                                               "sessionDistance_value",
                                               "sessionDistance_must",
                                               "sessionDistance_severity",
                                               "sessionDistance_enabled",
                                               "distributeDays",
                                               "concentrateDays",
                                               "preferredTimeOfDay",
                                               "allowDoubleSessions",
                                               "allowTripleSessions",
                                               "maxSessionDuration",
                                               "minSessionDuration",
                                               "preferredSessionDuration",
                                               "allowRoomSplit",
                                               "allowProfessorSplit",
                                               "priority",
                                               "difficulty",
                                               "ludic",
                                               "imported",
                                               "additional",
                                               "importParameters"};
    EXPECT_EQ(keysOf(json), expected);
    EXPECT_EQ(json["priority"], 5);
    EXPECT_EQ(json["id"], 4);
    EXPECT_EQ(json["name"], "Spread");
    EXPECT_EQ(json["maxMornings_value"], -1);
    EXPECT_EQ(json["maxMornings_severity"], 1);
    EXPECT_EQ(json["importParameters"], Json::object());
}

TEST(LectureProfile, RoundTripKeepsItemsAndOptions) {
    LectureProfile profile("Dense");
    profile.id = 9;
    profile.maxAfternoonsItem()->setValue(ProfileValue(std::int64_t{2}));
    profile.maxAfternoonsItem()->isMust = true;
    profile.maxAfternoonsItem()->severity = 3;
    // This is the one item missing from the four active items expected after reading. The three
    // items left at -1 do count there, because their enabled keys are written as true and override
    // the value check.
    profile.sessionDistanceItem()->setEnabled(false);
    profile.preferredTimeOfDay = "Morning";
    profile.allowDoubleSessions = true;
    profile.maxSessionDuration = 3;
    profile.priority = 2;
    profile.ludic = 1;
    profile.setAdditional("note");
    profile.setImportParameter("source", "fet");

    const Json json = profile.toJson();
    const auto read = LectureProfile::fromJson(json);
    // Writing the read profile again has to give the same document. This one comparison covers the
    // options and import data set above, which are not checked one by one.
    EXPECT_EQ(read->toJson(), json);
    EXPECT_EQ(read->id, 9);
    // The writer always writes the enabled keys, so the read profile's active items are its enabled items.
    EXPECT_EQ(read->activeItems().size(), 4u);
}

TEST(LectureProfile, ReadingAppliesTheValueBeforeTheEnabledFlag) {
    // While being read a profile has no collection: D is 0, so two mornings are out of range.
    const auto enabled =
        LectureProfile::fromJson(Json::parse(R"({"maxMornings_value": 2, "maxMornings_enabled": true})"));
    // The assertion has to stop the test if the list is empty, because the next line indexes its
    // first element.
    ASSERT_EQ(enabled->activeItems().size(), 1u);
    // The active list holds plain pointers to the profile's own items, so the comparison is by
    // identity, not by value.
    EXPECT_EQ(enabled->activeItems()[0], enabled->maxMorningsItem().get());

    // Without the flag the value check decides: 2 mornings exceed the 0 days of a profile that has
    // no collection, so the item stays off. The same value with the flag set to true was active
    // above.
    const auto unflagged = LectureProfile::fromJson(Json::parse(R"({"maxMornings_value": 2})"));
    EXPECT_TRUE(unflagged->activeItems().empty());

    // The consecutive-days limit does not depend on the number of days.
    const auto consecutive = LectureProfile::fromJson(Json::parse(R"({"maxConsecutiveDays_value": 3})"));
    ASSERT_EQ(consecutive->activeItems().size(), 1u);
    EXPECT_EQ(consecutive->activeItems()[0], consecutive->maxConsecutiveDaysItem().get());

    // Missing keys leave the defaults of a new profile for the options, such as priority 5, and
    // reading does not fail on a missing name or id.
    const auto empty = LectureProfile::fromJson(Json::object());
    EXPECT_EQ(empty->priority, 5);
    EXPECT_EQ(empty->getName(), "");
    EXPECT_EQ(empty->id, 0);

    // A number given as text, a flag given as 1 and a list in place of a map each fail the read
    // with a TypeError; none of them falls back to a default.
    EXPECT_THROW(LectureProfile::fromJson(Json::parse(R"({"maxMornings_value": "2"})")), TypeError);
    EXPECT_THROW(LectureProfile::fromJson(Json::parse(R"({"maxMornings_enabled": 1})")), TypeError);
    EXPECT_THROW(LectureProfile::fromJson(Json::parse(R"({"importParameters": []})")), TypeError);
}

TEST(LectureProfile, LimitsOfTheItemsOnAFiveDayWeek) {
    LectureProfile profile;
    const auto collection = week(5);
    // The collection has to be applied before the values are checked, because several limits are
    // derived from its number of days.
    profile.applyTimeCollection(collection);
    struct Case {
        BaseProfileItem* item;
        std::int64_t value;
        std::string check;
    };
    // With five days, up to 5 mornings pass but only 4 afternoons. Days between sessions is a
    // difference of day indexes, so its maximum is 4 - 0 = 4. Consecutive days stop at 4 as well,
    // while session distance accepts 1000. A 0 in this table is reported as "deactivated", which
    // is a state of its own and not a range error.
    const Case cases[] = {
        {profile.maxMorningsItem().get(), 5, ""},
        {profile.maxMorningsItem().get(), 6, "profile_error_too_many_max_mornings"},
        {profile.maxMorningsItem().get(), 0, "deactivated"},
        {profile.maxAfternoonsItem().get(), 4, ""},
        {profile.maxAfternoonsItem().get(), 5, "profile_error_too_many_max_afternoons"},
        {profile.minDaysBetweenSessionsItem().get(), 4, ""},  // Monday and Friday
        {profile.minDaysBetweenSessionsItem().get(), 5, "profile_error_too_many_days_between_sessions"},
        {profile.minDaysBetweenSessionsItem().get(), 0, "deactivated"},
        {profile.maxConsecutiveDaysItem().get(), 4, ""},
        {profile.maxConsecutiveDaysItem().get(), 5, "profile_error_too_many_consecutive_days"},
        {profile.sessionDistanceItem().get(), 1000, ""},
        {profile.sessionDistanceItem().get(), 0, "deactivated"},
    };
    for (const auto& c : cases) {
        // setValue accepts a value outside the limits without throwing; checkValue reports the
        // problem afterwards as a message key, or as an empty string when the value is valid. Each
        // row overwrites the value left by the row before it.
        c.item->setValue(ProfileValue(c.value));
        EXPECT_EQ(c.item->checkValue(), c.check) << c.item->className() << " " << c.value;
    }

    // Without a collection the days-between item is simply off.
    LectureProfile loose;
    // A value of 1 lies below the maximum of 4 on a five-day week, so it is the absent collection,
    // not the size of the value, that leads to "deactivated".
    loose.minDaysBetweenSessionsItem()->setValue(ProfileValue(std::int64_t{1}));
    EXPECT_EQ(loose.minDaysBetweenSessionsItem()->checkValue(), "deactivated");
}

TEST(LectureProfile, NamesOfTheItems) {
    LectureProfile profile;
    // For this item getName() and className() differ in word order. The lookup by name at the end
    // of this test uses the getName() form, so changing one to match the other would break
    // callers.
    EXPECT_EQ(profile.maxConsecutiveDaysItem()->getName(), "MaxDaysConsecutiveItem");
    EXPECT_EQ(profile.maxConsecutiveDaysItem()->className(), "MaxConsecutiveDaysItem");
    EXPECT_EQ(profile.minDaysBetweenSessionsItem()->getDescription(), "Minimum Days Between Sessions");
    EXPECT_EQ(profile.minDaysBetweenSessionsItem()->getName(), "MinDaysBetweenSessionsItem");
    EXPECT_EQ(profile.sessionDistanceItem()->getDescription(), "Session Distance");
    // The names the profile screens read by.
    for (const char* name : {"MaxDaysConsecutiveItem", "MaxAfternoonsItem", "MaxMorningsItem",
                             "MinDaysBetweenSessionsItem", "SessionDistanceItem"}) {
        EXPECT_EQ(profile.getValue(name), ProfileValue(std::int64_t{-1})) << name;
    }
}

}  // namespace
}  // namespace morvalen
