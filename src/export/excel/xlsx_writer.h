#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace morvalen {

// A small writer of .xlsx workbooks (transitional SpreadsheetML): text cells as inline strings,
// cell styles, merged ranges and column widths. It writes exactly the parts it needs and reads
// nothing; the timetable workbook and the blank import template are built with it.

enum class XlsxHAlign { left, center, right };
enum class XlsxVAlign { top, center, bottom };

// "XlsxHAlign.left", "XlsxVAlign.top", ...
std::string toString(XlsxHAlign align);
std::string toString(XlsxVAlign align);

// A cell's look, compared by value. Colours are six hexadecimal digits RRGGBB without "#".
struct XlsxStyle {
    std::optional<std::string> fill;       // none: no fill
    std::optional<std::string> fontColor;  // none: black
    bool bold = false;
    double fontSize = 11;
    bool wrap = false;
    XlsxHAlign hAlign = XlsxHAlign::left;
    XlsxVAlign vAlign = XlsxVAlign::top;
    bool border = false;  // thin light-grey line on all four sides

    friend bool operator==(const XlsxStyle&, const XlsxStyle&) = default;
    std::size_t hashCode() const;
};

struct XlsxStyleHash {
    std::size_t operator()(const XlsxStyle& style) const noexcept { return style.hashCode(); }
};

// The distinct styles of one workbook in the order of first use; index 0 is the default style.
class XlsxStyleRegistry {
public:
    XlsxStyleRegistry();
    // The index of an equal style, registering the style first when it is new.
    int indexOf(const XlsxStyle& style);
    const std::vector<XlsxStyle>& styles() const noexcept { return _styles; }

private:
    std::vector<XlsxStyle> _styles;
    std::unordered_map<XlsxStyle, int, XlsxStyleHash> _indexes;
};

struct XlsxCell {
    std::string text;
    int styleIndex = 0;
};

// Inclusive, 0-based.
struct XlsxMerge {
    int firstRow = 0;
    int firstCol = 0;
    int lastRow = 0;
    int lastCol = 0;
};

// How a sheet prints: the orientation, how many pages across and down its used range is shrunk
// to (0: as many as it takes), and how many of its first rows and columns repeat on every page.
// A sheet that does not fit to pages prints at `scale` percent (0: the program's own 100) and
// starts a new page at each of `columnBreaks` (0-based columns). `header`, when not empty, is
// printed centred and bold at the top of every page: whose sheet it is, which the sheet's tab
// never shows on paper.
struct XlsxPageSetup {
    bool landscape = false;
    int fitToWidth = 0;
    int fitToHeight = 0;
    int titleRows = 0;
    int titleColumns = 0;
    std::string header;
    int scale = 0;
    std::vector<int> columnBreaks;

    bool fitsToPages() const noexcept { return fitToWidth > 0 || fitToHeight > 0; }
};

// One worksheet. Rows and columns are 0-based and must not be negative; nothing is checked.
class XlsxSheet {
public:
    XlsxSheet(std::string name, XlsxStyleRegistry& registry);

    const std::string& name() const noexcept { return _name; }

    // Replaces any cell at (row, col); the style's index is fixed now, so indexes follow the
    // order in which distinct styles are first used anywhere in the workbook.
    void setCell(int row, int col, std::string text, const XlsxStyle& style = XlsxStyle{});
    // Overlaps, corner order and cells inside the range are not tested.
    void merge(int firstRow, int firstCol, int lastRow, int lastCol);
    // In the spreadsheet's character-width units; does not move maxRow or maxCol.
    void setColWidth(int col, double width);
    // Gives every row that holds text the height its tallest cell needs: its lines, explicit and
    // wrapped at the column's width, at its font's size; a merged cell shares its need among the
    // rows it covers. Spreadsheet programs never grow rows on opening, so a two-line cell in a
    // row left at one line would print over the row below.
    void fitRowHeights();
    void setPageSetup(const XlsxPageSetup& setup) { _pageSetup = setup; }

    // The highest row and column used by a cell or a merge so far; -1 on a new sheet.
    int maxRow() const noexcept { return _maxRow; }
    int maxCol() const noexcept { return _maxCol; }

    // The cell at (row, col), or null.
    const XlsxCell* cellAt(int row, int col) const;
    const std::map<int, std::map<int, XlsxCell>>& rows() const noexcept { return _rows; }
    const std::vector<XlsxMerge>& merges() const noexcept { return _merges; }
    const std::map<int, double>& colWidths() const noexcept { return _colWidths; }
    const std::map<int, double>& rowHeights() const noexcept { return _rowHeights; }
    const std::optional<XlsxPageSetup>& pageSetup() const noexcept { return _pageSetup; }
    // The style a cell's index stands for.
    const XlsxStyle& styleOf(const XlsxCell& cell) const;

private:
    std::string _name;
    XlsxStyleRegistry* _registry;
    std::map<int, std::map<int, XlsxCell>> _rows;
    std::vector<XlsxMerge> _merges;
    std::map<int, double> _colWidths;
    std::map<int, double> _rowHeights;
    std::optional<XlsxPageSetup> _pageSetup;
    int _maxRow = -1;
    int _maxCol = -1;
};

// A workbook in memory; encode() gives the bytes of the .xlsx file. Sheets live as long as the
// workbook and keep their addresses.
class XlsxWorkbook {
public:
    XlsxWorkbook();
    XlsxWorkbook(XlsxWorkbook&&) noexcept = default;
    XlsxWorkbook& operator=(XlsxWorkbook&&) noexcept = default;
    XlsxWorkbook(const XlsxWorkbook&) = delete;
    XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

    // Appends an empty sheet; the name is kept as given (callers make it a valid, unique name).
    XlsxSheet& addSheet(std::string name);
    std::size_t sheetCount() const { return _sheets.size(); }
    XlsxSheet& sheet(std::size_t index) { return *_sheets.at(index); }
    const XlsxSheet& sheet(std::size_t index) const { return *_sheets.at(index); }
    const std::vector<XlsxStyle>& styles() const { return _registry->styles(); }

    // The whole file (a ZIP archive) for the present content; changes nothing. Throws StateError
    // when the archive cannot be built.
    std::string encode() const;

    // The parts as encode() writes them, in entry order: (entry name, XML text).
    std::vector<std::pair<std::string, std::string>> parts() const;

    // Cell text as written: characters XML 1.0 cannot hold are dropped (malformed UTF-8 becomes
    // U+FFFD), then "&", "<" and ">" are escaped.
    static std::string escapeText(std::string_view text);
    // A page header's text for the centre section: "&" starts a control code there, so a literal
    // one is doubled; the name is cut to keep the whole header within the 255 characters
    // spreadsheet programs accept.
    static std::string headerText(std::string_view name);
    // Column letters, bijective base 26: 0 → "A", 25 → "Z", 26 → "AA".
    static std::string columnLetters(int col);
    // (2, 1) → "B3".
    static std::string cellRef(int row, int col);

private:
    std::string _contentTypes() const;
    std::string _workbookXml() const;
    std::string _workbookRels() const;
    std::string _stylesXml() const;
    std::string _sheetXml(const XlsxSheet& sheet) const;

    std::unique_ptr<XlsxStyleRegistry> _registry;
    std::vector<std::unique_ptr<XlsxSheet>> _sheets;
};

// Keeps what XML 1.0 can hold: drops C0 controls other than tab, line feed and carriage return
// and U+FFFE/U+FFFF; malformed UTF-8 (also encoded surrogates) becomes U+FFFD.
std::string xmlSafeText(std::string_view text);

}  // namespace morvalen
