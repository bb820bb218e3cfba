#include "utils/json_structure.h"

#include <gtest/gtest.h>

#include <string>

namespace morvalen {
namespace {

std::string objectOfKeys(int count) {
    std::string text = "{";
    for (int i = 0; i < count; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
    return text + "}";
}

TEST(JsonStructureTest, MembersAreCountedPerObjectAndOnlyOutsideStrings) {
    const JsonStructureLimits limits{8, 100000, 100};
    struct Case {
        std::string text;
        std::optional<std::string> problem;
    };
    const std::vector<Case> cases{
        {objectOfKeys(100), std::nullopt},
        {objectOfKeys(101), "an object of more than 100 members"},
        // A list may be long; its items are elements, not members.
        {"[" +
             [] {
                 std::string items;
                 for (int i = 0; i < 500; ++i) items += i ? ",1" : "1";
                 return items;
             }() +
             "]",
         std::nullopt},
        // Each object counts its own members: two objects of 60 side by side pass.
        {"[" + objectOfKeys(60) + "," + objectOfKeys(60) + "]", std::nullopt},
        // Members of an inner object do not count for the outer one.
        {"{\"a\":" + objectOfKeys(90) + ",\"b\":" + objectOfKeys(90) + "}", std::nullopt},
        // Commas inside a string, escaped quote included, are no separators.
        {"{\"a\":\"" + std::string(500, ',') + "\\\"" + std::string(500, ',') + "\"}", std::nullopt},
        // An escaped backslash ends its run: the quote after it closes the string, so the commas
        // after it count; three backslashes escape the quote again.
        {"{\"a\":\"x\\\\\"" + std::string(150, ',') + "}", "an object of more than 100 members"},
        {"{\"a\":\"x\\\\\\\"" + std::string(150, ',') + "\"}", std::nullopt},
        // A string left open runs to the end.
        {"{\"a\":\"" + std::string(150, ','), std::nullopt},
        {std::string(9, '[') + std::string(9, ']'), "nesting deeper than 8 levels"},
    };
    for (const auto& c : cases) EXPECT_EQ(jsonStructureProblem(c.text, limits), c.problem) << c.text.substr(0, 80);
    EXPECT_EQ(jsonStructureProblem(objectOfKeys(99000), JsonStructureLimits{64, 1000, 1000000}),
              "more than 1000 elements");
    // Without a member limit, as the document reader asks.
    EXPECT_EQ(jsonStructureProblem(objectOfKeys(5000), 64, 100000), std::nullopt);
}

// The measure gives the counts at which the check starts refusing: a text passes limits equal to
// its counts and fails one below either.
TEST(JsonStructureTest, MeasuredCountsAreWhereTheCheckStartsRefusing) {
    const struct {
        std::string text;
        JsonStructure expected;
    } cases[] = {
        {"", {0, 0}},
        {"12", {0, 0}},
        {"\"a,[{\"", {1, 0}},
        {"[]", {1, 1}},
        {"{\"a\":[1,2,{\"b\":\"x\\\"]\"}],\"c\":null}", {10, 3}},
        {"[[[\"\\\\\"],[]],{}]", {8, 3}},
        {std::string(40, '[') + std::string(40, ']') + "[[]]", {42, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const JsonStructure measured = measureJsonStructure(c.text);
        EXPECT_EQ(measured, c.expected);
        EXPECT_EQ(jsonStructureProblem(c.text, measured.deepestLevel, measured.elements), std::nullopt);
        if (measured.elements > 0) {
            EXPECT_NE(jsonStructureProblem(c.text, 1000, measured.elements - 1), std::nullopt);
        }
        if (measured.deepestLevel > 0) {
            EXPECT_NE(jsonStructureProblem(c.text, measured.deepestLevel - 1, 1000), std::nullopt);
        }
    }
}

}  // namespace
}  // namespace morvalen
