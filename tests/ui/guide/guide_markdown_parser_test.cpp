/*
 * Checks how guide markdown is cut into blocks, how the text of a block is cut into styled spans,
 * and how the guide file of a language is found. The block cases flatten each parsed block to one
 * line, so a table of sources and expected lines covers the dialect. The last test runs the same
 * parser over the guides in the source tree and compares each translation's headings and pictures
 * with the English ones.
 */
#include "ui/guide/guide_markdown_parser.h"

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/document_testing.h"

namespace morvalen {
namespace {

// Each block as one line: kind, then its fields.
std::vector<std::string> describeGuideBlocks(const std::vector<GuideBlock>& blocks) {
    std::vector<std::string> lines;
    for (const auto& b : blocks) {
        switch (b.kind) {
            case GuideBlockKind::heading:
                lines.push_back("h" + std::to_string(b.level) + " " + b.text);
                break;
            case GuideBlockKind::paragraph:
                lines.push_back("p " + b.text);
                break;
            case GuideBlockKind::quote:
                lines.push_back("quote " + b.text);
                break;
            case GuideBlockKind::rule:
                lines.push_back("rule");
                break;
            case GuideBlockKind::image:
                lines.push_back("image " + b.text + " [" + b.caption + "]");
                break;
            case GuideBlockKind::list: {
                std::string line = b.ordered ? "ol" : "ul";
                for (std::size_t i = 0; i < b.items.size(); ++i) {
                    // The marker comes from the parser and not from the source, which is how the
                    // cases show that numbers are counted anew: 3. c and 7. d give ol 1.c 2.d.
                    line += " " + GuideMarkdownParser::listMarker(b, i) + b.items[i];
                }
                lines.push_back(line);
                break;
            }
            case GuideBlockKind::table: {
                std::string line = "table";
                for (const auto& row : b.rows) {
                    // A row opens with a bar and closes each cell with one, so empty cells stay
                    // visible: a row of two empty cells gives |||, as in the case where a lone bar
                    // follows a two-column row.
                    line += " |";
                    for (const auto& cell : row) line += cell + "|";
                }
                lines.push_back(line);
                break;
            }
        }
    }
    return lines;
}

// The first item settles whether a list is ordered: a dash after 1. one becomes item 2, and 10.
// ten after a dash becomes a bullet. A blank line ends the list, while a line indented under an
// item joins it. Malformed starts such as #a or -word become a paragraph.
TEST(GuideMarkdownParserTest, BlocksOfTheDialect) {
    struct Case {
        const char* source;
        std::vector<std::string> blocks;
    };
    const std::vector<Case> cases{
        {"", {}},
        {"  \n\n \r\n", {}},
        {"  ---  ", {"rule"}},
        {"----", {"p ----"}},
        {"#a", {"p #a"}},
        {"####### x", {"p ####### x"}},
        {"![not an image", {"p ![not an image"}},
        {"## Two  **bold** ", {"h2 Two  **bold**"}},
        {"1. one\n- two\n* three", {"ol 1.one 2.two 3.three"}},
        {"3. c\n7. d", {"ol 1.c 2.d"}},
        {"  - indented\n10. ten", {"ul •indented •ten"}},
        {"10. ten", {"ol 1.ten"}},
        {"-word", {"p -word"}},
        {"- item\n  more text\nafter", {"ul •item more text", "p after"}},
        {"- item\n\n- other", {"ul •item", "ul •other"}},
        {"| A | B |\n|---|:-:|\n| 1 |", {"table |A|B| |1||"}},
        {"| a | b\n|", {"table |a|b| |||"}},
        {"|---|", {}},
        {">a\n> b\nc", {"quote a b", "p c"}},
        {"![Plan](img/plan.png)", {"image img/plan.png [Plan]"}},
        {"![](img/x.png)  ", {"image img/x.png []"}},
        {"one\ntwo\n# Head\nthree", {"p one two", "h1 Head", "p three"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describeGuideBlocks(GuideMarkdownParser::parse(c.source)), c.blocks) << c.source;
    }
}

// A marker without its partner stays as text, and markers within a span are kept as they are. In
// the last case the bold closes at the first two of three stars, which leaves b *i as its text and
// one star over.
TEST(GuideMarkdownParserTest, InlineStylesDoNotNest) {
    struct Case {
        const char* text;
        std::vector<GuideSpan> spans;
    };
    const std::vector<Case> cases{
        {"a **b** c", {{"a ", GuideSpanStyle::plain}, {"b", GuideSpanStyle::bold}, {" c", GuideSpanStyle::plain}}},
        {"`x*y*z`", {{"x*y*z", GuideSpanStyle::code}}},
        {"2 * 3", {{"2 * 3", GuideSpanStyle::plain}}},
        {"**a*", {{"*", GuideSpanStyle::plain}, {"a", GuideSpanStyle::italic}}},
        {"*it* and **b *i***",
         {{"it", GuideSpanStyle::italic},
          {" and ", GuideSpanStyle::plain},
          {"b *i", GuideSpanStyle::bold},
          {"*", GuideSpanStyle::plain}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GuideMarkdownParser::inlineSpans(c.text), c.spans) << c.text;
    }
}

TEST(GuideMarkdownParserTest, TheGuideIsReadInTheLanguageOrInEnglish) {
    document_testing::ScratchDirectory directory;
    const std::string folder = directory.file("userguide");
    std::filesystem::create_directories(folder);
    document_testing::writeAll(folder + "/user-guide-en.md", "# Guide");
    document_testing::writeAll(folder + "/user-guide-it.md", "# Guida");
    EXPECT_EQ(loadGuideSource(folder, "it")->languageCode, "it");
    EXPECT_EQ(loadGuideSource(folder, "xx")->languageCode, "en");
    EXPECT_EQ(loadGuideSource(folder, "de")->languageCode, "en");
    EXPECT_FALSE(guideIsBlank(loadGuideSource(folder, "it")));
    document_testing::writeAll(folder + "/user-guide-fr.md", " \n\t\n");
    EXPECT_TRUE(guideIsBlank(loadGuideSource(folder, "fr")));
    std::filesystem::remove(folder + "/user-guide-en.md");
    // The English file was the fallback for de, and it has just been removed, so nothing is left
    // to load.
    EXPECT_FALSE(loadGuideSource(folder, "de").has_value());
    EXPECT_TRUE(guideIsBlank(std::nullopt));
}

// The shipped guides: every language has English's headings levels and pictures, and every
// picture is there.
TEST(GuideMarkdownParserTest, TheShippedGuidesMatchEnglishInShapeAndPictures) {
    const std::string folder = std::string(MV_SOURCE_DIR) + "/assets/userguide";
    const auto shape = [&](const std::string& code) {
        const auto source = loadGuideSource(folder, code);
        // A missing translation would be answered with the English guide, whose shape matches
        // trivially. Comparing the language code exposes that.
        EXPECT_TRUE(source.has_value() && source->languageCode == code) << code;
        std::vector<std::string> marks;
        if (!source) return marks;
        for (const auto& block : GuideMarkdownParser::parse(source->text)) {
            if (block.kind == GuideBlockKind::heading) marks.push_back("h" + std::to_string(block.level));
            if (block.kind == GuideBlockKind::image) {
                marks.push_back("img " + block.text);
                EXPECT_TRUE(std::filesystem::exists(folder + "/" + block.text)) << code << " " << block.text;
            }
        }
        return marks;
    };
    const auto english = shape("en");
    // Two empty lists would be equal as well, so the English guide must first yield more than 20
    // marks.
    EXPECT_GT(english.size(), 20u);
    for (const char* code : {"ca", "de", "es", "et", "fr", "it", "pt"}) {
        EXPECT_EQ(shape(code), english) << code;
    }
}

}  // namespace
}  // namespace morvalen
