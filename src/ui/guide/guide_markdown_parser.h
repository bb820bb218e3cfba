#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvalen {

// The user guide's small Markdown dialect, GTK-free: headings, paragraphs, bulleted and numbered
// lists, block quotes, pipe tables, asset images, rules, and bold, italic and code spans. What it
// does not recognise is paragraph text.
enum class GuideBlockKind { heading, paragraph, list, table, image, quote, rule };

struct GuideBlock {
    GuideBlockKind kind = GuideBlockKind::paragraph;
    // The heading's, paragraph's or quote's text, or the image's path.
    std::string text;
    // The image's alternative text.
    std::string caption;
    int level = 0;
    bool ordered = false;
    std::vector<std::string> items;
    // Every row as long as the longest.
    std::vector<std::vector<std::string>> rows;
};

enum class GuideSpanStyle { plain, bold, italic, code };

struct GuideSpan {
    std::string text;
    GuideSpanStyle style = GuideSpanStyle::plain;
    friend bool operator==(const GuideSpan&, const GuideSpan&) = default;
};

class GuideMarkdownParser {
public:
    GuideMarkdownParser() = delete;

    static std::vector<GuideBlock> parse(std::string_view source);
    // Styles do not nest; a marker without its closing twin is plain text.
    static std::vector<GuideSpan> inlineSpans(std::string_view text);
    // "1." … for a numbered list, "•" for a bulleted one.
    static std::string listMarker(const GuideBlock& list, std::size_t position);
};

// The guide of a language: the candidates are the code when it is one of the eight, else "en",
// then "en"; the first file that can be read under guideFolder ("…/user-guide-<code>.md") wins.
// None when no file can be read.
struct GuideSource {
    std::string languageCode;
    std::string text;
};
std::optional<GuideSource> loadGuideSource(const std::string& guideFolder, const std::string& languageCode);
// Whether the guide is blank after trimming (the dialog then says it is not available).
bool guideIsBlank(const std::optional<GuideSource>& source);

}  // namespace morvalen
