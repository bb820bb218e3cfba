/*
 * Pins the rules for reading typed fields from a JSON object: a missing or null field gives the
 * default, and a value of the wrong type throws TypeError. The read functions differ in how much
 * they accept, so several of them are run on the same fields to show the difference.
 */
#include "utils/json_read.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"

namespace morvalen {

TEST(JsonRead, MissingOrNullGivesDefaultAndWrongTypeThrows) {
    const Json m = Json::parse(R"({"a": 3, "b": null, "c": "3", "d": 3.5, "e": true, "f": [1, "2"]})");
    EXPECT_EQ(readInt(m, "a"), 3);
    EXPECT_EQ(readInt(m, "b", 7), 7);
    EXPECT_EQ(readInt(m, "zz", 9), 9);
    EXPECT_THROW(readInt(m, "c"), TypeError);
    EXPECT_THROW(readInt(m, "d"), TypeError);
    // This reader takes the 3.5 that readInt has just refused and cuts it to 3.
    EXPECT_EQ(readNumAsInt(m, "d"), 3);
    EXPECT_DOUBLE_EQ(readDouble(m, "a"), 3.0);
    EXPECT_THROW(readText(m, "a"), TypeError);
    EXPECT_EQ(readText(m, "c"), "3");
    EXPECT_EQ(readOptionalText(m, "b"), std::nullopt);
    EXPECT_TRUE(readBool(m, "e"));
    EXPECT_THROW(readBool(m, "a"), TypeError);
    EXPECT_THROW(readTextList(m, "f"), TypeError);
    // Ids may be numbers or texts, so the 1 becomes "1" in the list that readTextList refuses.
    EXPECT_EQ(readIdTextList(m, "f"), (std::vector<std::string>{"1", "2"}));
    EXPECT_THROW(readList(m, "a"), TypeError);
}

TEST(JsonRead, TruncatesRealsTowardZeroAndRefusesWhatCannotBeHeld) {
    const Json m = Json::parse(R"({"p": 37.9, "n": -2.7, "huge": 1e300})");
    EXPECT_EQ(readNumAsInt(m, "p"), 37);
    EXPECT_EQ(readNumAsInt(m, "n"), -2);
    EXPECT_THROW(readNumAsInt(m, "huge"), TypeError);
}

TEST(JsonRead, NumbersPastSixtyFourBitsNameTheirKeyAndValue) {
    // The length is one past the signed maximum and still fits an unsigned 64-bit number; the day
    // fits neither and is parsed as a real. Both must end in the same message.
    const Json m = Json::parse(R"({"length": 9223372036854775808, "day": 100000000000000000000, "real": 1e30})");
    for (const char* key : {"length", "day"}) {
        EXPECT_THAT([&] { (void)readInt(m, key); },
                    ::testing::ThrowsMessage<TypeError>(
                        ::testing::AllOf(::testing::StartsWith("Field \"" + std::string(key) + "\": the number "),
                                         ::testing::EndsWith(" is outside the 64-bit integer range"))));
    }
    EXPECT_THAT([&] { (void)readNumAsInt(m, "real"); },
                ::testing::ThrowsMessage<TypeError>(
                    ::testing::StrEq("Field \"real\": the number 1e+30 is outside the 64-bit integer range")));
}

TEST(JsonRead, ValueTextOfScalars) {
    EXPECT_EQ(jsonValueText(Json(7)), "7");
    EXPECT_EQ(jsonValueText(Json(false)), "false");
    EXPECT_EQ(jsonValueText(Json(nullptr)), "null");
    EXPECT_EQ(jsonValueText(Json("x")), "x");
}

TEST(JsonRead, ReadingFromSomethingThatIsNoMapThrows) {
    // An array has no keys, but that is not treated as a missing field with a default.
    EXPECT_THROW(readInt(Json::array(), "a"), TypeError);
}

}  // namespace morvalen
