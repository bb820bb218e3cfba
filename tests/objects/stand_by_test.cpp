/*
 * Checks the JSON form of a StandBy in both directions: writing gives a fixed set of keys in a
 * fixed order, while reading fills missing keys with empty values and throws TypeError for a value
 * of the wrong type.
 */
#include "objects/stand_by.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;

TEST(StandBy, WritesExactlyItsFiveKeys) {
    StandBy standBy("Supervision");
    standBy.id = 3;
    // Set only to show that the alias is left out of the written text.
    standBy.setAlias("S");
    EXPECT_EQ(standBy.toJson().dump(),
              R"({"id":3,"name":"Supervision","imported":false,"additional":"","importParameters":{}})");
}

TEST(StandBy, ReaderDefaultsAndTurnsParametersIntoText) {
    auto onlyId = StandBy::fromJson(Json::parse(R"({"id": 4})"));
    EXPECT_EQ(onlyId->id, 4);
    EXPECT_EQ(onlyId->getName(), "");
    EXPECT_FALSE(onlyId->imported());
    EXPECT_EQ(onlyId->additional(), "");

    auto read = StandBy::fromJson(
        Json::parse(R"({"id": 4, "name": "Yard", "imported": true, "additional": "x", "importParameters": {"n": 5}})"));
    EXPECT_EQ(read->getImportParameters(), (ImportParameters{{"n", "5"}}));
    // The two differ in name and parameters, yet share id 4, which is enough for equality.
    EXPECT_TRUE(read->equals(onlyId.get()));
    EXPECT_TRUE(read->getSessions().empty());

    for (const char* text : {R"({"id": "4"})", R"({"name": 1})", R"({"importParameters": []})"}) {
        EXPECT_THROW(StandBy::fromJson(Json::parse(text)), TypeError) << text;
    }
}

}  // namespace
}  // namespace morvalen
