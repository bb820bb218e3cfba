/*
 * Checks parseDocumentText from two sides: its own limits on nesting and element count, and its
 * agreement with the plain nlohmann parser. Limit and syntax failures are compared through the
 * FormatError message. Agreement is tested by running both parsers over the same texts and
 * comparing either the typed dumps of their trees or their error messages.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "persistence/document_file.h"

namespace morvalen {
namespace {

// Two levels give "[[]]", which is valid JSON; the count must not be negative, as it is cast to an
// unsigned size.
std::string bracketsNested(int levels) {
    const auto count = static_cast<std::size_t>(levels);
    return std::string(count, '[') + std::string(count, ']');
}

// An empty result means the text was parsed. Only FormatError is turned into text, so an exception
// of another type escapes and fails the calling test.
std::string documentParseFailure(const std::string& text) {
    try {
        parseDocumentText(text);
    } catch (const FormatError& error) {
        return error.what();
    }
    return "";
}

TEST(DocumentParseTest, DepthIsMeasuredOutsideStringsOnly) {
    EXPECT_EQ(documentParseFailure(bracketsNested(maxDocumentNesting)), "");
    EXPECT_EQ(documentParseFailure(bracketsNested(maxDocumentNesting + 1)),
              "Invalid JSON format: nesting deeper than 256 levels");
    // Brackets inside texts, also after an escaped quote, are no nesting.
    const std::string inText = "{\"a\": \"\\\"" + bracketsNested(400) + "\", \"b\": [\"\\\\\", \"]]]\"]}";
    const auto parsed = parseDocumentText(inText);
    // The string before this one is an escaped backslash. Its closing quote must not be read as
    // escaped, or the brackets here would count as structure.
    EXPECT_EQ(parsed["b"][1], "]]]");
    // One unescaped quote plus 400 opening and 400 closing brackets make 801 characters.
    EXPECT_EQ(parsed["a"].get<std::string>().size(), 801u);
}

TEST(DocumentParseTest, ADocumentOfTooManyElementsIsRefusedBeforeAnythingIsBuilt) {
    std::string text = "[";
    text.reserve(maxDocumentElements * 3 + 8);
    // With a limit of 1000 this adds 501 empty arrays, and the last one and the outer array make
    // 503. Arrays alone stay below such a limit, so the refusal depends on the count taking in
    // more than them.
    for (std::size_t i = 0; i < maxDocumentElements / 2 + 1; ++i) text += "[],";
    text += "[]]";
    EXPECT_EQ(documentParseFailure(text),
              "Invalid JSON format: more than " + std::to_string(maxDocumentElements) + " elements");
}

TEST(DocumentParseTest, SyntaxErrorsAreStillTheParsersToReport) {
    // Only the start of the message is compared, which shows that the structure checks let
    // unfinished text through to the parser.
    EXPECT_TRUE(documentParseFailure("{\"school\": ").starts_with("Invalid JSON format: [json.exception.parse_error"));
    EXPECT_TRUE(documentParseFailure("{\"a\": \"open").starts_with("Invalid JSON format: [json.exception.parse_error"));
    EXPECT_EQ(parseDocumentText(R"({"k": [1, {"x": null}], "t": "]"})").dump(), R"({"k":[1,{"x":null}],"t":"]"})");
}

// A tree's text with the kind of every number marked: dump() writes 7 the same whether it is held
// signed or unsigned, and the readers tell the two apart.
std::string typedDumpOf(const nlohmann::ordered_json& value) {
    if (value.is_structured()) {
        std::string text = value.is_object() ? "{" : "[";
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (value.is_object()) text += nlohmann::ordered_json(it.key()).dump() + ":";
            // The comma after the last element is harmless because both trees are written this
            // way: [1, -2] becomes "[1u,-2i,]".
            text += typedDumpOf(*it) + ",";
        }
        return text + (value.is_object() ? "}" : "]");
    }
    // This test must come before the next one, since is_number_integer is also true for unsigned
    // values.
    if (value.is_number_unsigned()) return value.dump() + "u";
    if (value.is_number_integer()) return value.dump() + "i";
    if (value.is_number_float()) return value.dump() + "f";
    return value.dump();
}

// The document parser builds its tree its own way; it must be the plain parser's tree, member
// order, number kinds and repeated keys included, and fail where the plain parser fails.
TEST(DocumentParseTest, BuildsThePlainParsersTreeAndFailsWhereItFails) {
    std::vector<std::string> texts = {
        R"({"b": 1, "a": [true, false, null], "c": {}, "d": [], "e": [[], [{}], {"x": []}]})",
        R"({"k": 1, "j": 2, "k": 3, "k": {"n": [1]}, "j": "last"})",
        R"({"a": {"q": 1, "q": 2}, "b": [{"q": 3, "r": 4, "q": 5}]})",
        R"([18446744073709551615, -9223372036854775808, 1.5e300, -0.0, 7, 3.0])",
        R"({"\u00e9t\u00e9": "caf\u00e9 \ud83d\ude00", "": "", "esc": "a\"b\\c\n"})",
        R"("just a text")",
        "  42  ",
        "null",
        R"([1, 2,])",
        R"({"a": 1} trailing)",
        R"({"a" 1})",
        "",
        R"({"a": [1, 2})",
        R"("\ud800")",
        R"(["\udc00", "\ud800\u0041"])",
        "\xEF\xBB\xBF{\"after a byte-order mark\": 1}",
        "[\"Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80\", \"\x7F\"]",
        "[\"\xFF\"]",
        "[\"\xC0\x80\"]",
        "[\"\xED\xA0\x80\"]",
        "[\"\xF4\x90\x80\x80\"]",
        "[\"tab\tinside\"]",
        R"([-0, 1E5, 1e-400, 4.9e-324, 18446744073709551616, -9223372036854775809, 0.1, 123456789.123456789e-3])",
        R"([1e400])",
        R"([01])",
        R"([1.])",
        R"([-])",
        R"([tru])",
        R"({"a": nul})",
    };
    // An object large enough to be indexed, with keys repeated early, late and more than once.
    std::string large = "{";
    // Keys k0 to k14 come twice, as i runs past 44, and k3 a third time below. Its values are 3,
    // 48 and then "last".
    for (int i = 0; i < 60; ++i) large += "\"k" + std::to_string(i % 45) + "\": " + std::to_string(i) + ", ";
    texts.push_back(large + "\"k3\": \"last\"}");
    for (const auto& text : texts) {
        std::string expected;
        // The plain parser supplies the expected result, so no tree is written by hand. The base
        // exception is caught because 1e400 raises out_of_range, not parse_error.
        try {
            expected = typedDumpOf(nlohmann::ordered_json::parse(text));
        } catch (const nlohmann::ordered_json::exception& error) {
            expected = std::string("Invalid JSON format: ") + error.what();
        }
        std::string built;
        try {
            built = typedDumpOf(parseDocumentText(text));
        } catch (const FormatError& error) {
            built = error.what();
        }
        EXPECT_EQ(built, expected) << text;
    }
}

}  // namespace
}  // namespace morvalen
