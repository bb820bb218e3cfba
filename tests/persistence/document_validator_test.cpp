/*
 * Probes the limits that validateSchoolJson sets on a parsed school map, mostly with one value at
 * the limit and one just past it. guardMessage turns the verdict into a string, so acceptance and
 * refusal are compared in the same way.
 */
#include "persistence/document_validator.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;

// An empty string means the map was accepted. Another exception type is not caught here and fails
// the test.
std::string guardMessage(const Json& map) {
    try {
        DocumentValidator::validateSchoolJson(map);
    } catch (const DocumentValidationException& e) {
        return e.message();
    }
    return "";
}

Json listOf(std::size_t n) {
    return Json(std::vector<int>(n, 0));
}

Json nested(int levels) {
    // levels = depth of the innermost value below the map at level 0.
    Json inner = 1;
    // Starts at 1 because the map itself puts its value at level 1: nested(1) is {"a": 1},
    // nested(3) is {"a": [[1]]}.
    for (int i = 1; i < levels; ++i) inner = Json::array({inner});
    return Json{{"a", inner}};
}

TEST(DocumentValidator, ListLimits) {
    EXPECT_EQ(guardMessage(Json{{"rooms", listOf(100001)}}), "Too many entries in \"rooms\": 100001 (max 100000).");
    EXPECT_EQ(guardMessage(Json{{"rooms", listOf(100000)}}), "");
    EXPECT_EQ(guardMessage(Json{{"rooms", "x"}}), "Field \"rooms\" must be a list but was string.");
    EXPECT_EQ(guardMessage(Json{{"rooms", nullptr}, {"unknown", "x"}}), "");
}

TEST(DocumentValidator, TotalOverElevenListsOnly) {
    Json map;
    for (auto key : {"professors", "rooms", "courses", "sessions", "meetings"}) map[key] = listOf(100000);
    EXPECT_EQ(guardMessage(map), "");
    // Five lists of 100000 reach the total of 500000 exactly, so this single entry tips it while
    // each list stays within its own limit.
    map["standBys"] = listOf(1);
    EXPECT_EQ(guardMessage(map), "Document contains too many entities: 500001 (max 500000).");
    map.erase("standBys");
    map["other"] = listOf(1);  // not one of the counted lists
    EXPECT_EQ(guardMessage(map), "");
}

TEST(DocumentValidator, DepthAndTextLength) {
    EXPECT_EQ(guardMessage(nested(64)), "");
    EXPECT_EQ(guardMessage(nested(65)), "Document is nested too deeply (max 64 levels).");
    EXPECT_EQ(guardMessage(Json{{"t", std::string(1048576, 'a')}}), "");
    EXPECT_EQ(guardMessage(Json{{"t", std::string(1048577, 'a')}}),
              "A text field exceeds the maximum length of 1048576 characters.");
    // Length counts characters, not bytes: 600000 two-byte letters pass.
    std::string wide;
    // Gives 1200000 bytes, which a byte count would refuse.
    for (int i = 0; i < 600000; ++i) wide += "\xC3\xA9";
    EXPECT_EQ(guardMessage(Json{{"t", wide}}), "");
}

TEST(DocumentValidator, TextForm) {
    EXPECT_EQ(DocumentValidationException("m").toString(), "DocumentValidationException: m");
}

}  // namespace
}  // namespace morvalen
