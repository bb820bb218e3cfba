/*
 * Checks that a comment on a timetable cell refuses negative positions, compares and hashes by
 * value, and survives being written to JSON and read back. Bad input fails at two levels: the
 * reader reports missing or mistyped fields as FormatError, and the constructor behind it reports
 * negative cells as ArgumentError. The tests pin the order of these checks, because the first
 * failure decides which message the user gets.
 */
#include "objects/comment.h"

#include <gtest/gtest.h>

#include <unordered_set>
#include <nlohmann/json.hpp>

#include "exceptions/errors.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;

TEST(Comment, ConstructorRefusesNegativeCellsDayFirst) {
    const Comment c("Exam", 1, 2);
    EXPECT_EQ(c.day(), 1);
    EXPECT_EQ(c.hour(), 2);
    EXPECT_EQ(c.comment(), "Exam");
    EXPECT_EQ(c.toString(), "Comment(day: 1, hour: 2, comment: 'Exam')");

    try {
        // Both values are bad here, so the message shows which one is checked first.
        Comment("x", -1, -1);
        FAIL();
    } catch (const ArgumentError& e) {
        EXPECT_STREQ(e.what(), "Day must be non-negative");
    }
    try {
        Comment("x", 0, -1);
        FAIL();
    } catch (const ArgumentError& e) {
        EXPECT_STREQ(e.what(), "Hour must be non-negative");
    }
}

TEST(Comment, EqualityAndHash) {
    EXPECT_EQ(Comment("a", 1, 2), Comment("a", 1, 2));
    EXPECT_FALSE(Comment("a", 1, 2) == Comment("b", 1, 2));
    EXPECT_FALSE(Comment("a", 1, 2) == Comment("a", 2, 1));
    // Equal comments must hash alike for the set to drop the duplicate: three go in and two
    // remain.
    std::unordered_set<Comment> set{Comment("a", 1, 2), Comment("a", 1, 2), Comment("b", 1, 2)};
    EXPECT_EQ(set.size(), 2u);
}

TEST(Comment, JsonRoundTrip) {
    const Comment c("Exam \"final\"", 3, 0);
    // Comparing the dumped text also fixes the order of the keys, which ordered_json keeps as they
    // were inserted.
    EXPECT_EQ(c.toJson().dump(), R"({"day":3,"hour":0,"comment":"Exam \"final\""})");
    EXPECT_EQ(Comment::fromJson(c.toJson()), c);
}

TEST(Comment, ReaderRefusalsInOrder) {
    // Presence is checked for the three fields before any type: {"day":"x"} complains about the
    // missing hour, not about the text in day. A null counts as present and fails on its type. The
    // last number is 2^64 - 1, which fits an unsigned 64-bit integer but not a signed one.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"hour":1,"comment":"x"})", "Missing required field: day"},
        {R"({"day":"x"})", "Missing required field: hour"},
        {R"({"day":1,"hour":1})", "Missing required field: comment"},
        {R"({"day":1.0,"hour":1,"comment":"x"})", "Field \"day\" must be an integer, got double"},
        {R"({"day":null,"hour":null,"comment":null})", "Field \"day\" must be an integer, got Null"},
        {R"({"day":1,"hour":null,"comment":"x"})", "Field \"hour\" must be an integer, got Null"},
        {R"({"day":1,"hour":"2","comment":"x"})", "Field \"hour\" must be an integer, got String"},
        {R"({"day":1,"hour":2,"comment":5})", "Field \"comment\" must be a string, got int"},
        {R"({"day":18446744073709551615,"hour":2,"comment":"x"})",
         "Field \"day\": the number 18446744073709551615 is outside the 64-bit integer range"},
    };
    for (const auto& [text, message] : cases) {
        try {
            Comment::fromJson(Json::parse(text));
            ADD_FAILURE() << text;
        } catch (const FormatError& e) {
            EXPECT_EQ(e.message(), message) << text;
        }
    }
    EXPECT_THROW(Comment::fromJson(Json::array()), FormatError);
}

TEST(Comment, ReaderPassesNegativeCellsOnAsArgumentErrors) {
    try {
        // The value -1 is a valid integer, so the reader lets it through and the constructor's own
        // error reaches the caller unchanged.
        Comment::fromJson(Json::parse(R"({"day":-1,"hour":0,"comment":"x"})"));
        FAIL();
    } catch (const ArgumentError& e) {
        EXPECT_STREQ(e.what(), "Day must be non-negative");
    }
}

}  // namespace
}  // namespace morvalen
