/*
 * Checks how a time preference goes to JSON text and back, which faults its reader forgives and
 * which end in a TypeError, and how level names are written and looked up.
 */
#include "objects/time_preference.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;

TEST(TimePreference, JsonRoundTripKeepsKeyOrderAndValues) {
    const TimePreference preference{2, 3, PreferenceLevel::veryDifficult, "after lunch"};
    const Json json = preference.toJson();
    EXPECT_EQ(json.dump(), R"({"day":2,"hour":3,"level":"veryDifficult","comment":"after lunch"})");
    EXPECT_EQ(TimePreference::fromJson(json), preference);
    // A default value still writes its four keys; the missing comment goes out as null, not as a
    // dropped key.
    EXPECT_EQ(TimePreference{}.toJson().dump(), R"({"day":0,"hour":0,"level":"possible","comment":null})");
}

TEST(TimePreference, ReaderDefaultsTheLevelAndRefusesWrongTypes) {
    // A level that is unknown, missing or a number falls back to possible, and a missing comment
    // stays nullopt; a bad day, hour or comment throws below instead.
    for (const char* text : {R"({"day": 1, "hour": 2, "level": "sometimes"})", R"({"day": 1, "hour": 2})",
                             R"({"day": 1, "hour": 2, "level": 5})"}) {
        const TimePreference read = TimePreference::fromJson(Json::parse(text));
        EXPECT_EQ(read.level, PreferenceLevel::possible) << text;
        EXPECT_EQ(read.comment, std::nullopt) << text;
    }
    EXPECT_EQ(TimePreference::fromJson(Json::parse(R"({"day": 1, "hour": 2, "level": "impossible"})")).level,
              PreferenceLevel::impossible);

    for (const char* text : {R"({"hour": 2})", R"({"day": null, "hour": 2})", R"({"day": 1.5, "hour": 2})",
                             R"({"day": 1, "hour": "2"})", R"({"day": 1, "hour": 2, "comment": 3})"}) {
        EXPECT_THROW(TimePreference::fromJson(Json::parse(text)), TypeError) << text;
    }
}

TEST(TimePreference, LevelNames) {
    EXPECT_EQ(toString(PreferenceLevel::veryPreferred), "PreferenceLevel.veryPreferred");
    EXPECT_EQ(preferenceLevelNamed("preferred"), PreferenceLevel::preferred);
    // The lookup minds upper and lower case, and takes the bare name, without the prefix that
    // toString puts in front.
    EXPECT_EQ(preferenceLevelNamed("Preferred"), std::nullopt);
}

}  // namespace
}  // namespace morvalen
