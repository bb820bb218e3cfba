/*
 * Builds an XLSX workbook in memory and returns it as the bytes of a ZIP archive. Sheets store
 * sparse cells, merges, widths and heights, while their styles go to one registry shared by the
 * workbook, whose indexes become the style numbers in the XML. Encoding first renders the XML
 * parts as strings and then packs them with libzip. The parts refer to each other by sheet number,
 * relationship id and style position, so the methods that write them must count in the same way.
 * Rows and columns count from 0 in the code and from 1 in cell references.
 */
#include "export/excel/xlsx_writer.h"

#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <functional>
#include <set>

#include "exceptions/errors.h"
#include "utils/text.h"

namespace morvalen {
namespace {

constexpr std::string_view xmlDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
constexpr std::string_view mainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view relationshipsNamespace = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view officeRelationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

void appendInt(std::string& out, long long value) {
    // The longest 64-bit value takes 20 characters with its sign, so the conversion cannot run out
    // of room.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

// Whole values without a decimal point ("12"), others in the shortest form that reads back ("10.5").
void appendNumber(std::string& out, double value) {
    // Below 1e15 a whole double converts to an integer exactly; larger and non-finite values take
    // the other path.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
        appendInt(out, static_cast<long long>(value));
        return;
    }
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

// Characters that XML does not allow are removed before escaping. Quotes need escaping only inside
// attribute values, so callers pass true there and false for element text.
void appendEscaped(std::string& out, std::string_view text, bool quotes) {
    const std::string safe = xmlSafeText(text);
    for (const char c : safe) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                if (quotes) {
                    out += "&quot;";
                } else {
                    out += c;
                }
                break;
            default:
                out += c;
        }
    }
}

// Both indexes count from 0, so row 0 and column 0 give "A1".
void appendCellRef(std::string& out, int row, int col) {
    out += XlsxWorkbook::columnLetters(col);
    appendInt(out, static_cast<long long>(row) + 1);
}

const char* hAlignWord(XlsxHAlign align) {
    switch (align) {
        case XlsxHAlign::left:
            return "left";
        case XlsxHAlign::center:
            return "center";
        case XlsxHAlign::right:
            return "right";
    }
    // Reached only by a value outside the enumerators; it gives the attribute a valid word.
    return "left";
}

const char* vAlignWord(XlsxVAlign align) {
    switch (align) {
        case XlsxVAlign::top:
            return "top";
        case XlsxVAlign::center:
            return "center";
        case XlsxVAlign::bottom:
            return "bottom";
    }
    return "top";
}

// The text belongs to the error object, so it is copied into the string here. Callers must build
// the message before they release the error, archive or source.
std::string zipFailure(zip_error_t* error) {
    return std::string("Cannot build the XLSX archive: ") + zip_error_strerror(error);
}

std::string zipFailure(zip_t* archive) {
    return zipFailure(zip_get_error(archive));
}

}  // namespace

std::string toString(XlsxHAlign align) {
    return std::string("XlsxHAlign.") + hAlignWord(align);
}

std::string toString(XlsxVAlign align) {
    return std::string("XlsxVAlign.") + vAlignWord(align);
}

// Equal styles must give equal hashes, or indexOf would register the same style twice. A missing
// colour adds 0 but still takes its turn, so the same colour as fill or as font leads to different
// sums.
std::size_t XlsxStyle::hashCode() const {
    std::size_t hash = 17;
    const auto mix = [&hash](std::size_t value) { hash = hash * 31 + value; };
    mix(fill ? std::hash<std::string>{}(*fill) : 0);
    mix(fontColor ? std::hash<std::string>{}(*fontColor) : 0);
    mix(bold);
    mix(std::hash<double>{}(fontSize));
    mix(wrap);
    mix(static_cast<std::size_t>(hAlign));
    mix(static_cast<std::size_t>(vAlign));
    mix(border);
    return hash;
}

// The default style takes index 0, the number a cell has in the file when it names no style.
XlsxStyleRegistry::XlsxStyleRegistry() {
    _styles.emplace_back();
    _indexes.emplace(_styles.front(), 0);
}

// Returns the position of an equal style or appends a new one. Styles are not removed or reordered
// here, so an index stored in a cell keeps its meaning.
int XlsxStyleRegistry::indexOf(const XlsxStyle& style) {
    const auto found = _indexes.find(style);
    if (found != _indexes.end()) return found->second;
    const int index = static_cast<int>(_styles.size());
    _styles.push_back(style);
    _indexes.emplace(style, index);
    return index;
}

// The registry is only pointed to, so it must outlive the sheet.
XlsxSheet::XlsxSheet(std::string name, XlsxStyleRegistry& registry) : _name(std::move(name)), _registry(&registry) {}

// Replaces a cell already at that position, text and style together. An empty text still makes a
// cell, which is how blank areas get borders and fills.
void XlsxSheet::setCell(int row, int col, std::string text, const XlsxStyle& style) {
    _rows[row][col] = XlsxCell{std::move(text), _registry->indexOf(style)};
    if (row > _maxRow) _maxRow = row;
    if (col > _maxCol) _maxCol = col;
}

// Only records the range and widens the sheet's bounds; the style of the covered cells comes from
// separate setCell calls.
void XlsxSheet::merge(int firstRow, int firstCol, int lastRow, int lastCol) {
    _merges.push_back({firstRow, firstCol, lastRow, lastCol});
    if (lastRow > _maxRow) _maxRow = lastRow;
    if (lastCol > _maxCol) _maxCol = lastCol;
}

void XlsxSheet::setColWidth(int col, double width) {
    _colWidths[col] = width;
}

namespace {

// What the spreadsheet programs draw a row of one 11-point line in, and the room around a cell's
// text, in points.
constexpr double xlsxDefaultRowHeight = 15;
constexpr double xlsxCellPadding = 4;
// A column width counts characters of the 11-point default font.
constexpr double xlsxDefaultWidth = 8.43;

// Counts UTF-8 code points by skipping continuation bytes, so a two-byte letter counts as one
// character.
std::size_t xlsxCharacterCount(std::string_view line) {
    std::size_t count = 0;
    for (const char c : line) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

// The lines a cell's text takes in a column of that width: its explicit lines, each wrapped when
// the style wraps. Words are not measured, so a wrapped line is counted generously.
int xlsxLineCount(const std::string& text, const XlsxStyle& style, double width) {
    // A width of 12 holds 11 characters at 11 points, and 7 at 16 points (121 / 16, rounded down).
    // The lower bounds prevent a division by zero for tiny widths or font sizes.
    const double perLine = std::max(1.0, std::floor((width - 1) * 11 / std::max(1.0, style.fontSize)));
    int lines = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        const std::string_view line(text.data() + start, (end == std::string::npos ? text.size() : end) - start);
        const double characters = static_cast<double>(xlsxCharacterCount(line));
        // With 11 characters per line, a line of 25 takes 3 rows. An empty line still counts as
        // one, so text ending in a newline gets a last blank line.
        lines += style.wrap && characters > perLine ? static_cast<int>(std::ceil(characters / perLine)) : 1;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace

// Estimates heights from the texts, so it has to run after the cells, widths and merges are set;
// later changes are not picked up. Cells within one row are settled first, because merges over
// several rows need those heights to know what is lacking. Rows holding only empty texts get no
// height unless such a merge covers them.
void XlsxSheet::fitRowHeights() {
    const auto widthOf = [this](int col) {
        const auto found = _colWidths.find(col);
        return found == _colWidths.end() ? xlsxDefaultWidth : found->second;
    };
    const auto heightOf = [](const std::string& text, const XlsxStyle& style, double width) {
        // Two lines at 11 points need 2 * 11 * 1.3 + 4 = 32.6 points.
        return xlsxLineCount(text, style, width) * style.fontSize * 1.3 + xlsxCellPadding;
    };
    const auto mergeAt = [this](int row, int col) -> const XlsxMerge* {
        for (const auto& merge : _merges)
            if (merge.firstRow == row && merge.firstCol == col) return &merge;
        return nullptr;
    };
    std::map<int, double> heights;
    // The pointers lead into _merges, which must not change while this method runs.
    std::vector<std::pair<const XlsxMerge*, double>> tall;
    for (const auto& [row, cells] : _rows) {
        for (const auto& [col, cell] : cells) {
            if (cell.text.empty()) continue;
            const XlsxStyle& style = styleOf(cell);
            const XlsxMerge* merge = mergeAt(row, col);
            double width = 0;
            // A merged cell wraps over its combined width: three columns of 12 give 36.
            for (int c = col; c <= (merge ? merge->lastCol : col); ++c) width += widthOf(c);
            const double need = std::max(xlsxDefaultRowHeight, heightOf(cell.text, style, width));
            // Put off until the heights of the single rows are known.
            if (merge && merge->lastRow > merge->firstRow) {
                tall.emplace_back(merge, need);
            } else {
                heights[row] = std::max(heights[row], need);
            }
        }
    }
    // A cell over several rows grows them alike by what they lack together.
    for (const auto& [merge, need] : tall) {
        double have = 0;
        for (int r = merge->firstRow; r <= merge->lastRow; ++r) {
            // The lookup creates a 0 entry for a row without text of its own, which then starts
            // from the default height.
            if (heights[r] == 0) heights[r] = xlsxDefaultRowHeight;
            have += heights[r];
        }
        if (have >= need) continue;
        // Two rows of 15 for a need of 40 lack 10, so each grows by 5 to 20. Later merges see the
        // heights already raised by earlier ones.
        const double extra = (need - have) / (merge->lastRow - merge->firstRow + 1);
        for (int r = merge->firstRow; r <= merge->lastRow; ++r) heights[r] += extra;
    }
    for (const auto& [row, height] : heights) {
        // Rounds up to a quarter point, so the row is never lower than the need: 32.6 becomes
        // 32.75.
        if (height > 0) _rowHeights[row] = std::ceil(height * 4) / 4;
    }
}

// Gives nullptr for a position that was not set, and creates no entry while looking.
const XlsxCell* XlsxSheet::cellAt(int row, int col) const {
    const auto r = _rows.find(row);
    if (r == _rows.end()) return nullptr;
    const auto c = r->second.find(col);
    return c == r->second.end() ? nullptr : &c->second;
}

// Throws std::out_of_range for an index beyond the registry, so the cell should come from a sheet
// of the same workbook.
const XlsxStyle& XlsxSheet::styleOf(const XlsxCell& cell) const {
    return _registry->styles().at(static_cast<std::size_t>(cell.styleIndex));
}

// The registry lives on the heap so that its address, which the sheets hold, does not depend on
// where the workbook object is.
XlsxWorkbook::XlsxWorkbook() : _registry(std::make_unique<XlsxStyleRegistry>()) {}

// Sheets are held by pointer, so the returned reference stays valid when more sheets are added.
XlsxSheet& XlsxWorkbook::addSheet(std::string name) {
    _sheets.push_back(std::make_unique<XlsxSheet>(std::move(name), *_registry));
    return *_sheets.back();
}

// Keeps what XML 1.0 allows: forbidden characters are dropped, while malformed UTF-8 becomes the
// replacement character U+FFFD. The result is valid UTF-8 whatever bytes come in.
std::string xmlSafeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            // Tab, newline and carriage return are the only characters below 0x20 that XML 1.0
            // accepts.
            if (lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r') out += static_cast<char>(lead);
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t cp = 0;
        char32_t minimum = 0;
        // 0xC0 and 0xC1 could only begin overlong forms, so they match no branch. Like stray
        // continuation bytes and leads above 0xF4, they leave length at 0 and count as malformed.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1F;
            minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0F;
            minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07;
            minimum = 0x10000;
        }
        // A sequence cut off by the end of the text is malformed, and this test also keeps the
        // loop below within the bytes.
        bool valid = length > 0 && i + length <= size;
        for (std::size_t k = 1; valid && k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) {
                valid = false;
            } else {
                // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC,
                // the euro sign.
                cp = (cp << 6) | (bytes[i + k] & 0x3F);
            }
        }
        // The minimum catches overlong forms, such as E0 80 80, which decodes to 0 but needs at
        // least 0x800. Surrogates and values above 0x10FFFF are not characters either.
        if (valid && (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) valid = false;
        if (!valid) {
            // One replacement per malformed lead byte; its continuation bytes are taken as their own.
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        // These two are well-formed UTF-8 but not allowed in XML, so they vanish without a
        // replacement.
        if (cp != 0xFFFE && cp != 0xFFFF) out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

// Leaves quotes as they are, so the result fits element text and not an attribute value.
std::string XlsxWorkbook::escapeText(std::string_view text) {
    std::string out;
    appendEscaped(out, text, false);
    return out;
}

std::string XlsxWorkbook::headerText(std::string_view name) {
    auto points = text::decodeUtf8(xmlSafeText(name));
    // Counted in code points, so the cut never splits a character: a name of 250 becomes 199
    // characters and an ellipsis.
    constexpr std::size_t longest = 200;
    if (points.size() > longest) {
        points.resize(longest - 1);
        points.push_back(U'\u2026');
    }
    // Size before font: digits right after the font code would be read as part of a size.
    std::string header = "&C&12&\"-,Bold\"";
    // Going byte by byte works because the bytes of multi-byte UTF-8 characters never equal an
    // ASCII character.
    for (const char c : text::encodeUtf8(points)) {
        // A single ampersand starts a formatting code in a header; two stand for the character
        // itself.
        if (c == '&') {
            header += "&&";
        } else if (c == '\n' || c == '\r' || c == '\t') {
            header += ' ';
        } else {
            header += c;
        }
    }
    return header;
}

// The letters have no zero digit, hence the n - 1 in both steps. Column 27 gives n = 28: first "B"
// with n = 1 left, then "A", so "AB". A negative column gives an empty string.
std::string XlsxWorkbook::columnLetters(int col) {
    std::string letters;
    long long n = static_cast<long long>(col) + 1;
    while (n >= 1) {
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
        n = (n - 1) / 26;
    }
    return letters;
}

std::string XlsxWorkbook::cellRef(int row, int col) {
    std::string ref;
    appendCellRef(ref, row, col);
    return ref;
}

std::string XlsxWorkbook::_contentTypes() const {
    std::string xml(xmlDeclaration);
    xml +=
        R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
        R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)";
    // These names must match the sheet paths made in parts(), which also count from 1.
    for (std::size_t n = 1; n <= _sheets.size(); ++n) {
        xml += R"(<Override PartName="/xl/worksheets/sheet)";
        appendInt(xml, static_cast<long long>(n));
        xml += R"(.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)";
    }
    xml += "</Types>";
    return xml;
}

std::string XlsxWorkbook::_workbookXml() const {
    std::string xml(xmlDeclaration);
    xml.append("<workbook xmlns=\"").append(mainNamespace).append("\" xmlns:r=\"").append(officeRelationships);
    xml += "\"><sheets>";
    for (std::size_t n = 1; n <= _sheets.size(); ++n) {
        xml += "<sheet name=\"";
        appendEscaped(xml, _sheets[n - 1]->name(), true);
        xml += "\" sheetId=\"";
        appendInt(xml, static_cast<long long>(n));
        // The id must lead to the same sheet in _workbookRels, where sheet n also has rId n.
        xml += "\" r:id=\"rId";
        appendInt(xml, static_cast<long long>(n));
        xml += "\"/>";
    }
    xml += "</sheets>";
    // Rows and columns repeated on every printed page: the spreadsheet's print titles, one
    // defined name per sheet that has them.
    std::string titles;
    for (std::size_t n = 0; n < _sheets.size(); ++n) {
        const auto& setup = _sheets[n]->pageSetup();
        if (!setup || (setup->titleRows <= 0 && setup->titleColumns <= 0)) continue;
        std::string quoted = "'";
        // An apostrophe inside a quoted sheet name is doubled: Ann's becomes 'Ann''s'.
        for (const char c : _sheets[n]->name()) quoted += c == '\'' ? std::string("''") : std::string(1, c);
        quoted += "'!";
        std::string ranges;
        // The setup holds counts, so the last column is one less as an index. One column and two
        // rows on a sheet named Plan give 'Plan'!$A:$A,'Plan'!$1:$2.
        if (setup->titleColumns > 0) {
            ranges += quoted + "$A:$" + columnLetters(setup->titleColumns - 1);
        }
        if (setup->titleRows > 0) {
            if (!ranges.empty()) ranges += ",";
            ranges += quoted + "$1:$" + std::to_string(setup->titleRows);
        }
        titles += "<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"";
        // This attribute counts sheets from 0, unlike the ids above, which start at 1.
        appendInt(titles, static_cast<long long>(n));
        titles += "\">";
        // The ranges contain the sheet name, which may hold characters that need escaping.
        appendEscaped(titles, ranges, false);
        titles += "</definedName>";
    }
    if (!titles.empty()) xml += "<definedNames>" + titles + "</definedNames>";
    xml += "</workbook>";
    return xml;
}

std::string XlsxWorkbook::_workbookRels() const {
    std::string xml(xmlDeclaration);
    xml.append("<Relationships xmlns=\"").append(relationshipsNamespace).append("\">");
    for (std::size_t n = 1; n <= _sheets.size(); ++n) {
        xml += "<Relationship Id=\"rId";
        appendInt(xml, static_cast<long long>(n));
        xml.append("\" Type=\"").append(officeRelationships).append("/worksheet\" Target=\"worksheets/sheet");
        appendInt(xml, static_cast<long long>(n));
        xml += ".xml\"/>";
    }
    xml += "<Relationship Id=\"rId";
    // The styles take the first id after the sheets: with three sheets that is rId4.
    appendInt(xml, static_cast<long long>(_sheets.size()) + 1);
    xml.append("\" Type=\"").append(officeRelationships).append("/styles\" Target=\"styles.xml\"/>");
    xml += "</Relationships>";
    return xml;
}

// Fonts and cell formats get one entry per registered style, in registry order, so a cell's style
// index is directly its format number. Fills and borders are listed only for styles that have them
// and therefore need numbers of their own.
std::string XlsxWorkbook::_stylesXml() const {
    const auto& styles = _registry->styles();
    std::string xml(xmlDeclaration);
    xml.append("<styleSheet xmlns=\"").append(mainNamespace).append("\">");

    xml += "<fonts count=\"";
    appendInt(xml, static_cast<long long>(styles.size()));
    xml += "\">";
    for (const auto& style : styles) {
        xml += "<font><sz val=\"";
        appendNumber(xml, style.fontSize);
        xml += "\"/>";
        if (style.bold) xml += "<b/>";
        // The two digits in front make the colour opaque in the ARGB form, so the stored colour
        // has to be the six RGB digits alone.
        xml += "<color rgb=\"FF";
        appendEscaped(xml, style.fontColor.value_or("000000"), true);
        xml += "\"/><name val=\"Calibri\"/></font>";
    }
    xml += "</fonts>";

    // The counts are needed before the lists, because they stand in the opening tags.
    long long filled = 0;
    long long bordered = 0;
    for (const auto& style : styles) {
        if (style.fill) ++filled;
        if (style.border) ++bordered;
    }
    xml += "<fills count=\"";
    appendInt(xml, 2 + filled);
    // Spreadsheet programs reserve the first two fills for these patterns, so the styles' own
    // fills start at 2.
    xml += "\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>";
    for (const auto& style : styles) {
        if (!style.fill) continue;
        xml += "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FF";
        appendEscaped(xml, *style.fill, true);
        xml += "\"/><bgColor indexed=\"64\"/></patternFill></fill>";
    }
    xml += "</fills>";

    xml += "<borders count=\"";
    appendInt(xml, 1 + bordered);
    xml += "\"><border><left/><right/><top/><bottom/><diagonal/></border>";
    for (const auto& style : styles) {
        if (!style.border) continue;
        xml += "<border>";
        for (const char* side : {"left", "right", "top", "bottom"}) {
            xml.append("<").append(side).append(R"( style="thin"><color rgb="FFBFBFBF"/></)").append(side).append(">");
        }
        xml += "<diagonal/></border>";
    }
    xml += "</borders>";

    xml += R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)";

    xml += "<cellXfs count=\"";
    appendInt(xml, static_cast<long long>(styles.size()));
    xml += "\">";
    // These counters must follow the order in which the fills and borders were written above.
    // Three styles with a fill, none and a fill get the fill ids 2, 0 and 3.
    long long nextFill = 2;
    long long nextBorder = 1;
    for (std::size_t index = 0; index < styles.size(); ++index) {
        const auto& style = styles[index];
        const long long fillId = style.fill ? nextFill++ : 0;
        const long long borderId = style.border ? nextBorder++ : 0;
        xml += "<xf numFmtId=\"0\" fontId=\"";
        appendInt(xml, static_cast<long long>(index));
        xml += "\" fillId=\"";
        appendInt(xml, fillId);
        xml += "\" borderId=\"";
        appendInt(xml, borderId);
        xml += R"(" xfId="0" applyFont="1" applyAlignment="1")";
        if (fillId != 0) xml += R"( applyFill="1")";
        if (borderId != 0) xml += R"( applyBorder="1")";
        xml.append("><alignment horizontal=\"").append(hAlignWord(style.hAlign));
        xml.append("\" vertical=\"").append(vAlignWord(style.vAlign)).append("\"");
        if (style.wrap) xml += R"( wrapText="1")";
        xml += "/></xf>";
    }
    xml += "</cellXfs>";
    xml += R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)";
    xml += "</styleSheet>";
    return xml;
}

// The schema fixes the order of the elements within a worksheet, so the blocks below cannot be
// rearranged freely.
std::string XlsxWorkbook::_sheetXml(const XlsxSheet& sheet) const {
    std::string xml(xmlDeclaration);
    xml.reserve(256 + sheet.rows().size() * 64);
    xml.append("<worksheet xmlns=\"").append(mainNamespace).append("\">");
    const auto& setup = sheet.pageSetup();
    // Without this flag the page counts in pageSetup have no effect.
    if (setup && setup->fitsToPages()) xml += R"(<sheetPr><pageSetUpPr fitToPage="1"/></sheetPr>)";
    if (sheet.maxRow() >= 0 && sheet.maxCol() >= 0) {
        xml += "<dimension ref=\"A1:";
        appendCellRef(xml, sheet.maxRow(), sheet.maxCol());
        xml += "\"/>";
    }
    xml += R"(<sheetViews><sheetView workbookViewId="0"/></sheetViews>)";
    if (!sheet.colWidths().empty()) {
        xml += "<cols>";
        for (const auto& [col, width] : sheet.colWidths()) {
            xml += "<col min=\"";
            // Each width gets its own entry, with the same 1-based column as first and last.
            appendInt(xml, static_cast<long long>(col) + 1);
            xml += "\" max=\"";
            appendInt(xml, static_cast<long long>(col) + 1);
            xml += "\" width=\"";
            appendNumber(xml, width);
            xml += "\" customWidth=\"1\"/>";
        }
        xml += "</cols>";
    }
    xml += "<sheetData>";
    // Rows with cells, and rows that only have a height (the lower rows of a tall merged cell).
    std::set<int> rowIndexes;
    for (const auto& [row, cells] : sheet.rows())
        if (!cells.empty()) rowIndexes.insert(row);
    for (const auto& [row, height] : sheet.rowHeights()) rowIndexes.insert(row);
    // A named empty map lets the choice below bind a reference to an existing object instead of
    // copying the cells.
    static const std::map<int, XlsxCell> noCells;
    for (const int row : rowIndexes) {
        const auto found = sheet.rows().find(row);
        const auto& cells = found == sheet.rows().end() ? noCells : found->second;
        xml += "<row r=\"";
        appendInt(xml, static_cast<long long>(row) + 1);
        if (const auto height = sheet.rowHeights().find(row); height != sheet.rowHeights().end()) {
            // The leading quote closes the attribute before it, and the last value stays open for
            // the quote written after this block.
            xml += "\" ht=\"";
            appendNumber(xml, height->second);
            xml += "\" customHeight=\"1";
        }
        xml += "\">";
        for (const auto& [col, cell] : cells) {
            xml += "<c r=\"";
            appendCellRef(xml, row, col);
            xml += "\"";
            if (cell.styleIndex != 0) {
                xml += " s=\"";
                appendInt(xml, cell.styleIndex);
                xml += "\"";
            }
            // Still written without text, because the cell may carry a style, as the covered cells
            // of a merge do.
            if (cell.text.empty()) {
                xml += "/>";
                continue;
            }
            // The text is stored in the cell itself, so no shared string table is needed. The
            // space attribute keeps leading and trailing blanks.
            xml += R"( t="inlineStr"><is><t xml:space="preserve">)";
            appendEscaped(xml, cell.text, false);
            xml += "</t></is></c>";
        }
        xml += "</row>";
    }
    xml += "</sheetData>";
    if (!sheet.merges().empty()) {
        xml += "<mergeCells count=\"";
        appendInt(xml, static_cast<long long>(sheet.merges().size()));
        xml += "\">";
        for (const auto& merge : sheet.merges()) {
            xml += "<mergeCell ref=\"";
            appendCellRef(xml, merge.firstRow, merge.firstCol);
            xml += ":";
            appendCellRef(xml, merge.lastRow, merge.lastCol);
            xml += "\"/>";
        }
        xml += "</mergeCells>";
    }
    if (setup) {
        // A header needs room, so the top margin grows from 0.5 to 0.8 inches.
        xml += setup->header.empty()
                   ? R"(<pageMargins left="0.4" right="0.4" top="0.5" bottom="0.5" header="0.3" footer="0.3"/>)"
                   : R"(<pageMargins left="0.4" right="0.4" top="0.8" bottom="0.5" header="0.3" footer="0.3"/>)";
        xml += "<pageSetup orientation=\"";
        xml += setup->landscape ? "landscape" : "portrait";
        xml += "\"";
        // Fitting to pages goes before a fixed scale; the scale is written only when no fitting is
        // set and it is above 0.
        if (setup->fitsToPages()) {
            xml += " fitToWidth=\"";
            appendInt(xml, setup->fitToWidth);
            xml += "\" fitToHeight=\"";
            appendInt(xml, setup->fitToHeight);
            xml += "\"";
        } else if (setup->scale > 0) {
            xml += " scale=\"";
            appendInt(xml, setup->scale);
            xml += "\"";
        }
        xml += "/>";
        if (!setup->header.empty()) {
            xml += "<headerFooter><oddHeader>";
            // Header codes are handled first and XML second, so A&B becomes A&&B and then
            // A&amp;&amp;B in the file.
            appendEscaped(xml, headerText(setup->header), false);
            xml += "</oddHeader></headerFooter>";
        }
        // Sorts the breaks and removes duplicates, so that the counts match the list. A break at
        // column 0 has nothing before it and is skipped.
        std::set<int> breaks;
        for (const int col : setup->columnBreaks)
            if (col > 0) breaks.insert(col);
        if (!breaks.empty()) {
            xml += "<colBreaks count=\"";
            appendInt(xml, static_cast<long long>(breaks.size()));
            xml += "\" manualBreakCount=\"";
            appendInt(xml, static_cast<long long>(breaks.size()));
            xml += "\">";
            for (const int col : breaks) {
                xml += "<brk id=\"";
                // The id is the 0-based column that begins the new page, so the day starts
                // returned by buildPosterSheet fit without a shift.
                appendInt(xml, col);
                xml += R"(" max="1048575" man="1"/>)";
            }
            xml += "</colBreaks>";
        }
    }
    xml += "</worksheet>";
    return xml;
}

// Gives each part as its path in the archive and its text. The paths must agree with those named
// in the content types and relationships.
std::vector<std::pair<std::string, std::string>> XlsxWorkbook::parts() const {
    std::vector<std::pair<std::string, std::string>> parts;
    parts.reserve(5 + _sheets.size());
    parts.emplace_back("[Content_Types].xml", _contentTypes());
    std::string rels(xmlDeclaration);
    rels.append("<Relationships xmlns=\"").append(relationshipsNamespace);
    rels.append("\"><Relationship Id=\"rId1\" Type=\"").append(officeRelationships);
    rels.append("/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    parts.emplace_back("_rels/.rels", std::move(rels));
    parts.emplace_back("xl/workbook.xml", _workbookXml());
    parts.emplace_back("xl/_rels/workbook.xml.rels", _workbookRels());
    parts.emplace_back("xl/styles.xml", _stylesXml());
    for (std::size_t n = 1; n <= _sheets.size(); ++n) {
        parts.emplace_back("xl/worksheets/sheet" + std::to_string(n) + ".xml", _sheetXml(*_sheets[n - 1]));
    }
    return parts;
}

// Each libzip failure is thrown as a StateError once the handles are released. The message is
// always taken first, since it is read from those handles.
std::string XlsxWorkbook::encode() const {
    // The part texts must outlive the archive: libzip reads them when it is closed.
    const auto entries = parts();

    zip_error_t error;
    zip_error_init(&error);
    // An empty buffer in memory that grows as libzip writes the archive into it.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) {
        const std::string message = zipFailure(&error);
        zip_error_fini(&error);
        throw StateError(message);
    }
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        const std::string message = zipFailure(&error);
        // The archive takes over the buffer only when opening succeeds, so here it is still
        // released by hand.
        zip_source_free(buffer);
        zip_error_fini(&error);
        throw StateError(message);
    }
    zip_error_fini(&error);
    // Kept past zip_close, which would otherwise free it with the archive.
    zip_source_keep(buffer);

    // The entries share one timestamp, so the same workbook encoded at another time can give
    // different bytes.
    const std::time_t now = std::time(nullptr);
    for (const auto& [name, text] : entries) {
        // The last argument tells libzip not to free the text, which belongs to `entries`.
        zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
        zip_int64_t index = -1;
        if (source) {
            index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
            // After a successful add the archive owns the source; only a failed add leaves it to
            // be freed here.
            if (index < 0) zip_source_free(source);
        }
        // The index is tested first, so the casts never see -1, and a missing source ends up here
        // as well.
        if (index < 0 || zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) != 0 ||
            zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), now, 0) != 0) {
            const std::string message = zipFailure(archive);
            // Discarding drops the archive with its own hold on the buffer; the free after it
            // gives back the extra hold taken above.
            zip_discard(archive);
            zip_source_free(buffer);
            throw StateError(message);
        }
    }
    if (zip_close(archive) != 0) {
        const std::string message = zipFailure(archive);
        // A failed close leaves the archive open, so it still has to be discarded.
        zip_discard(archive);
        zip_source_free(buffer);
        throw StateError(message);
    }

    std::string bytes;
    zip_stat_t stat;
    zip_stat_init(&stat);
    // Only after the close does the buffer hold the finished archive. Its size is read first, and
    // it must be opened before reading.
    if (zip_source_stat(buffer, &stat) != 0 || zip_source_open(buffer) != 0) {
        const std::string message = zipFailure(zip_source_error(buffer));
        zip_source_free(buffer);
        throw StateError(message);
    }
    bytes.resize(static_cast<std::size_t>(stat.size));
    const zip_int64_t read = zip_source_read(buffer, bytes.data(), stat.size);
    zip_source_close(buffer);
    // Both an error (-1) and a short read count as incomplete.
    const bool complete = read == static_cast<zip_int64_t>(stat.size);
    // Taken before the buffer is freed, because the error is stored in it.
    const std::string message = complete ? std::string() : zipFailure(zip_source_error(buffer));
    zip_source_free(buffer);
    if (!complete) throw StateError(message);
    return bytes;
}

}  // namespace morvalen
