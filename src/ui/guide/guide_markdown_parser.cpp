/*
 * Turns the guide's Markdown text into a flat list of blocks, splits a block's text into styled
 * spans on request, and picks the language file to read. The parser walks the source's lines with
 * one index: it tries the block forms in a fixed order, lets the multi-line forms consume the
 * lines that belong to them, and falls back to a paragraph. Inline markers stay in the block texts
 * until a caller passes those texts to inlineSpans. Loading a guide and testing it for blankness
 * are separate functions that do no parsing.
 */
#include "ui/guide/guide_markdown_parser.h"

#include <algorithm>
#include <regex>
#include <utility>

#include "persistence/atomic_file.h"

namespace morvalen {

namespace {

// Compiled once, on first use.
const std::regex& bulletPattern() {
    // Group 1 is the marker and group 2 the item's text: "  12. Save" gives "12." and "Save".
    // Leading blanks are allowed, so it is matched against the untrimmed line.
    static const std::regex pattern(R"(^\s*([-*]|\d+\.)\s+(.*)$)");
    return pattern;
}
const std::regex& tableRulePattern() {
    // Matches a separator row such as "|---|:--:|". At least one character must stand between the
    // outer bars, so "||" counts as an ordinary row.
    static const std::regex pattern(R"(^\|[\s:|-]+\|$)");
    return pattern;
}
const std::regex& headingPattern() {
    // Blanks must follow the one to six hashes; "#tag" does not match and ends up as paragraph
    // text.
    static const std::regex pattern(R"(^(#{1,6})\s+(.*)$)");
    return pattern;
}
const std::regex& imagePattern() {
    static const std::regex pattern(R"(^!\[(.*)\]\(([^)]*)\)\s*$)");
    return pattern;
}
const std::regex& quotePrefix() {
    static const std::regex pattern(R"(^>\s?)");
    return pattern;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string trim(std::string_view text) {
    std::size_t start = 0;
    std::size_t end = text.size();
    while (start < end && isSpace(text[start])) ++start;
    while (end > start && isSpace(text[end - 1])) --end;
    return std::string(text.substr(start, end - start));
}

bool startsWith(const std::string& text, std::string_view prefix) {
    // compare clips the range to the text's length, so a text shorter than the prefix simply
    // compares unequal.
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string join(const std::vector<std::string>& pieces) {
    std::string text;
    for (const auto& piece : pieces) {
        // The space depends on the text gathered so far, so empty pieces at the front add none.
        if (!text.empty()) text += ' ';
        text += piece;
    }
    return text;
}

// Whether a line may continue a paragraph already begun. Blank lines and lines that look like the
// start of another block end it, even when that block's full pattern would not match them.
bool isProse(const std::string& line) {
    const std::string t = trim(line);
    if (t.empty()) return false;
    for (std::string_view prefix : {"|", "#", ">", "---", "!["}) {
        if (startsWith(t, prefix)) return false;
    }
    return !std::regex_match(line, bulletPattern());
}

std::vector<std::string> splitLines(std::string_view source) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const auto end = source.find('\n', start);
        if (end == std::string_view::npos) {
            // What follows the last line feed is a line too: "a\n" gives "a" and "", and an empty
            // source gives one empty line.
            lines.emplace_back(source.substr(start));
            break;
        }
        lines.emplace_back(source.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace

std::vector<GuideBlock> GuideMarkdownParser::parse(std::string_view source) {
    std::vector<GuideBlock> blocks;
    const auto lines = splitLines(source);
    std::size_t i = 0;
    // Holds iterators into the string last matched, so the groups are copied into the block while
    // that string is alive.
    std::smatch match;
    while (i < lines.size()) {
        const std::string& line = lines[i];
        const std::string trimmed = trim(line);
        if (trimmed.empty()) {
            ++i;
            continue;
        }
        // Exactly three dashes make a rule; "----" falls through to the paragraph branch.
        if (trimmed == "---") {
            blocks.push_back(GuideBlock{GuideBlockKind::rule, {}, {}, 0, false, {}, {}});
            ++i;
            continue;
        }
        if (std::regex_match(trimmed, match, imagePattern())) {
            GuideBlock block;
            block.kind = GuideBlockKind::image;
            block.text = match[2].str();
            block.caption = match[1].matched ? match[1].str() : std::string();
            blocks.push_back(std::move(block));
            ++i;
            continue;
        }
        if (std::regex_match(trimmed, match, headingPattern())) {
            GuideBlock block;
            block.kind = GuideBlockKind::heading;
            block.level = static_cast<int>(match[1].length());
            block.text = trim(match[2].str());
            blocks.push_back(std::move(block));
            ++i;
            continue;
        }
        if (startsWith(trimmed, "|")) {
            std::vector<std::vector<std::string>> rows;
            while (i < lines.size()) {
                const std::string row = trim(lines[i]);
                if (!startsWith(row, "|")) break;
                ++i;
                // Separator rows are dropped wherever they stand; a table made only of them is
                // consumed but yields no block.
                if (std::regex_match(row, tableRulePattern())) continue;
                // "| a | b |" becomes " a | b " here, which the loop below cuts at the inner bar
                // into "a" and "b". The closing bar goes first, as it would otherwise add an empty
                // last cell.
                std::string inner = row.substr(1);
                if (!inner.empty() && inner.back() == '|') inner.pop_back();
                std::vector<std::string> cells;
                std::size_t start = 0;
                while (true) {
                    const auto bar = inner.find('|', start);
                    cells.push_back(trim(std::string_view(inner).substr(
                        start, bar == std::string::npos ? std::string::npos : bar - start)));
                    if (bar == std::string::npos) break;
                    start = bar + 1;
                }
                rows.push_back(std::move(cells));
            }
            if (!rows.empty()) {
                std::size_t longest = 0;
                for (const auto& row : rows) longest = std::max(longest, row.size());
                // Short rows are padded with empty cells, which keeps the promise that the rows of
                // a block are equally long.
                for (auto& row : rows) row.resize(longest);
                GuideBlock block;
                block.kind = GuideBlockKind::table;
                block.rows = std::move(rows);
                blocks.push_back(std::move(block));
            }
            continue;
        }
        if (startsWith(trimmed, ">")) {
            std::vector<std::string> pieces;
            while (i < lines.size()) {
                const std::string quoted = trim(lines[i]);
                if (!startsWith(quoted, ">")) break;
                pieces.push_back(
                    std::regex_replace(quoted, quotePrefix(), "", std::regex_constants::format_first_only));
                ++i;
            }
            GuideBlock block;
            block.kind = GuideBlockKind::quote;
            // A bare ">" gives an empty piece; trimming removes the space that such a piece leaves
            // at the end.
            block.text = trim(join(pieces));
            blocks.push_back(std::move(block));
            continue;
        }
        if (std::regex_match(line, match, bulletPattern())) {
            GuideBlock block;
            block.kind = GuideBlockKind::list;
            const std::string marker = match[1].str();
            // The first marker decides for the whole list; later items may use the other kind
            // without starting a new block.
            block.ordered = marker != "-" && marker != "*";
            // Indentation is not recorded, so an indented bullet becomes one more item on the same
            // level.
            while (i < lines.size() && std::regex_match(lines[i], match, bulletPattern())) {
                std::vector<std::string> pieces{match[2].str()};
                ++i;
                // An item goes on over indented, non-blank lines that are not bullets themselves.
                // An unindented line ends the list.
                while (i < lines.size() && !trim(lines[i]).empty() && !std::regex_match(lines[i], bulletPattern()) &&
                       !lines[i].empty() && isSpace(lines[i][0]) && lines[i][0] != '\n') {
                    pieces.push_back(trim(lines[i]));
                    ++i;
                }
                block.items.push_back(join(pieces));
            }
            blocks.push_back(std::move(block));
            continue;
        }
        // The first line is taken without asking isProse: a line such as "#tag" or "----" reaches
        // this point although isProse refuses it, and the index must still move on or the outer
        // loop would not end.
        std::vector<std::string> pieces{trimmed};
        ++i;
        while (i < lines.size() && isProse(lines[i])) {
            pieces.push_back(trim(lines[i]));
            ++i;
        }
        GuideBlock block;
        block.kind = GuideBlockKind::paragraph;
        block.text = join(pieces);
        blocks.push_back(std::move(block));
    }
    return blocks;
}

std::vector<GuideSpan> GuideMarkdownParser::inlineSpans(std::string_view text) {
    std::vector<GuideSpan> spans;
    std::string plain;
    std::size_t i = 0;
    while (i < text.size()) {
        std::string_view marker;
        // The double star is tested before the single one, otherwise "**b**" would be read as
        // italic markers.
        if (text.substr(i, 2) == "**") {
            marker = "**";
        } else if (text[i] == '`') {
            marker = "`";
        } else if (text[i] == '*') {
            marker = "*";
        }
        if (!marker.empty()) {
            const auto close = text.find(marker, i + marker.size());
            if (close != std::string_view::npos) {
                // Plain text gathered so far goes out first, to keep the spans in reading order;
                // exchange empties the buffer in the same step.
                if (!plain.empty()) spans.push_back({std::exchange(plain, {}), GuideSpanStyle::plain});
                const auto style = marker == "**"  ? GuideSpanStyle::bold
                                   : marker == "`" ? GuideSpanStyle::code
                                                   : GuideSpanStyle::italic;
                spans.push_back({std::string(text.substr(i + marker.size(), close - i - marker.size())), style});
                i = close + marker.size();
                continue;
            }
        }
        // Without a closing twin just one character is taken as plain, and the next one is
        // examined afresh: "**a*" gives a plain "*" and then an italic "a".
        plain += text[i];
        ++i;
    }
    if (!plain.empty()) spans.push_back({plain, GuideSpanStyle::plain});
    return spans;
}

std::string GuideMarkdownParser::listMarker(const GuideBlock& list, std::size_t position) {
    // position counts from 0. The numbers written in the source are not kept, so a list that
    // starts at "3." is shown from "1.".
    return list.ordered ? std::to_string(position + 1) + "." : "•";
}

std::optional<GuideSource> loadGuideSource(const std::string& guideFolder, const std::string& languageCode) {
    static const std::vector<std::string> known{"en", "es", "ca", "de", "fr", "it", "et", "pt"};
    std::vector<std::string> candidates;
    // "de" gives the candidates "de" and "en"; an unlisted code gives "en" alone, so the same file
    // is not tried twice.
    candidates.push_back(std::find(known.begin(), known.end(), languageCode) != known.end() ? languageCode : "en");
    if (candidates.front() != "en") candidates.push_back("en");
    for (const auto& code : candidates) {
        try {
            // The returned code is that of the file actually read, which may differ from the one
            // asked for. The size limit handed over is 8 MiB.
            return GuideSource{code, readFileCapped(guideFolder + "/user-guide-" + code + ".md", 8u << 20)};
        } catch (...) {
            // The next candidate.
        }
    }
    return std::nullopt;
}

bool guideIsBlank(const std::optional<GuideSource>& source) {
    return !source || trim(source->text).empty();
}

}  // namespace morvalen
