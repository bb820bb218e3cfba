#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "persistence/document_file.h"

namespace morvalen {
namespace {

std::string bracketsNested(int levels) {
    const auto count = static_cast<std::size_t>(levels);
    return std::string(count, '[') + std::string(count, ']');
}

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
    EXPECT_EQ(parsed["b"][1], "]]]");
    EXPECT_EQ(parsed["a"].get<std::string>().size(), 801u);
}

TEST(DocumentParseTest, ADocumentOfTooManyElementsIsRefusedBeforeAnythingIsBuilt) {
    std::string text = "[";
    text.reserve(maxDocumentElements * 3 + 8);
    for (std::size_t i = 0; i < maxDocumentElements / 2 + 1; ++i) text += "[],";
    text += "[]]";
    EXPECT_EQ(documentParseFailure(text),
              "Invalid JSON format: more than " + std::to_string(maxDocumentElements) + " elements");
}

TEST(DocumentParseTest, SyntaxErrorsAreStillTheParsersToReport) {
    EXPECT_TRUE(documentParseFailure("{\"school\": ").starts_with("Invalid JSON format: [json.exception.parse_error"));
    EXPECT_TRUE(documentParseFailure("{\"a\": \"open").starts_with("Invalid JSON format: [json.exception.parse_error"));
    EXPECT_EQ(parseDocumentText(R"({"k": [1, {"x": null}], "t": "]"})").dump(), R"({"k":[1,{"x":null}],"t":"]"})");
}

}  // namespace
}  // namespace morvalen
