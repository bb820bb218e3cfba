/*
 * Builds small workbooks in memory, encodes each to xlsx bytes and reads the zip archive back to
 * check the XML parts inside. Most expectations sit in one table: a case holds a function that
 * fills a new workbook and a list of XPath queries with the text each should give. One loop runs
 * the whole table, so a new feature of the writer usually needs a new case rather than a new test.
 * The tests after the loop cover what those queries do not reach: entry order and compression, the
 * raw form of the XML, repeated encoding and the static text helpers.
 */
#include "export/excel/xlsx_writer.h"

#include <gtest/gtest.h>

#include <zip.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/xlsx_reading.h"

namespace morvalen {
namespace {

using testing::XmlReadBack;
using testing::ZipReadBack;

// Results are compared as text, so a count is written as "1" and a number in the exact spelling
// the writer gives it: a width of 12.0 is expected as "12".
struct PartCheck {
    std::string part;
    std::string xpath;  // a count(...) when `count` is set, else a string value
    std::string expected;
};

// The builder gets an empty workbook and has to add its own sheets. The name goes into the failure
// trace, which ties a failed query to its case.
struct WriterCase {
    std::string name;
    std::function<void(XlsxWorkbook&)> build;
    std::vector<PartCheck> checks;
};

// Part numbers follow the order of the addSheet calls and start at 1, whatever the sheets are
// called.
const std::string sheet1Part = "xl/worksheets/sheet1.xml";
const std::string sheet2Part = "xl/worksheets/sheet2.xml";
const std::string stylesPart = "xl/styles.xml";

// The first two members stay unset and the third turns bold on, so this style needs a font but no
// fill. The fill counts below depend on that.
const XlsxStyle boldStyle{std::nullopt, std::nullopt, true};
const XlsxStyle blueStyle{"0000FF"};

// Row and column arguments count from zero, while cell references, row numbers and XPath positions
// count from one: setCell(2, 1) is read back as B3 in the row with r="3". The s attribute is a
// zero-based index into cellXfs, so s="1" means the entry that XPath calls xf[2].
std::vector<WriterCase> writerCases() {
    return {
        {"one empty sheet",
         [](XlsxWorkbook& book) { book.addSheet("S"); },
         {{stylesPart, "count(/m:styleSheet/m:fonts/m:font)", "1"},
          {stylesPart, "/m:styleSheet/m:fonts/@count", "1"},
          {stylesPart, "count(/m:styleSheet/m:fills/m:fill)", "2"},
          {stylesPart, "/m:styleSheet/m:fills/m:fill[2]/m:patternFill/@patternType", "gray125"},
          {stylesPart, "count(/m:styleSheet/m:borders/m:border)", "1"},
          {stylesPart, "count(/m:styleSheet/m:cellXfs/m:xf)", "1"},
          {stylesPart, "/m:styleSheet/m:fonts/m:font/m:name/@val", "Calibri"},
          {sheet1Part, "count(/m:worksheet/m:dimension)", "0"},
          {sheet1Part, "count(/m:worksheet/m:cols)", "0"},
          {sheet1Part, "count(/m:worksheet/m:sheetData)", "1"},
          {sheet1Part, "count(/m:worksheet/m:sheetData/*)", "0"},
          {"xl/workbook.xml", "/m:workbook/m:sheets/m:sheet/@name", "S"},
          {"xl/workbook.xml", "/m:workbook/m:sheets/m:sheet/@r:id", "rId1"},
          {"xl/_rels/workbook.xml.rels", "/pr:Relationships/pr:Relationship[2]/@Target", "styles.xml"},
          {"xl/_rels/workbook.xml.rels", "/pr:Relationships/pr:Relationship[2]/@Id", "rId2"},
          {"[Content_Types].xml", "/ct:Types/ct:Override[3]/@PartName", "/xl/worksheets/sheet1.xml"},
          {"_rels/.rels", "/pr:Relationships/pr:Relationship/@Target", "xl/workbook.xml"},
          {sheet1Part, "count(/m:worksheet/m:sheetPr)", "0"},
          {sheet1Part, "count(/m:worksheet/m:pageSetup)", "0"},
          {"xl/workbook.xml", "count(/m:workbook/m:definedNames)", "0"}}},
        {"escaped text in an inline string",
         [](XlsxWorkbook& book) { book.addSheet("S").setCell(2, 1, "a<b & c>d"); },
         {{sheet1Part, "/m:worksheet/m:sheetData/m:row/@r", "3"},
          {sheet1Part, "/m:worksheet/m:sheetData/m:row/m:c/@r", "B3"},
          {sheet1Part, "count(/m:worksheet/m:sheetData/m:row/m:c/@s)", "0"},
          {sheet1Part, "/m:worksheet/m:sheetData/m:row/m:c/@t", "inlineStr"},
          {sheet1Part, "/m:worksheet/m:sheetData/m:row/m:c/m:is/m:t", "a<b & c>d"},
          {sheet1Part, "/m:worksheet/m:dimension/@ref", "A1:B3"}}},
        {"empty styled cell",
         [](XlsxWorkbook& book) { book.addSheet("S").setCell(0, 0, "", boldStyle); },
         {{sheet1Part, "/m:worksheet/m:sheetData/m:row/m:c/@r", "A1"},
          {sheet1Part, "/m:worksheet/m:sheetData/m:row/m:c/@s", "1"},
          {sheet1Part, "count(/m:worksheet/m:sheetData/m:row/m:c/@t)", "0"},
          {sheet1Part, "count(/m:worksheet/m:sheetData/m:row/m:c/node())", "0"}}},
        {"column letters",
         [](XlsxWorkbook& book) {
             auto& sheet = book.addSheet("S");
             // These columns lie on the edges of the letter scheme: 25 is Z, 26 is AA, 701 is ZZ
             // (26 + 26 * 26 - 1) and 702 is AAA. They are set out of order because the row must
             // list its cells by column.
             for (int col : {702, 25, 701, 26}) sheet.setCell(0, col, "x");
         },
         {{sheet1Part, "/m:worksheet/m:sheetData/m:row/m:c[1]/@r", "Z1"},
          {sheet1Part, "/m:worksheet/m:sheetData/m:row/m:c[2]/@r", "AA1"},
          {sheet1Part, "/m:worksheet/m:sheetData/m:row/m:c[3]/@r", "ZZ1"},
          {sheet1Part, "/m:worksheet/m:sheetData/m:row/m:c[4]/@r", "AAA1"}}},
        {"one style on two sheets, the default without s",
         [](XlsxWorkbook& book) {
             // Blue takes style index 1, after the default at 0. Its fillId is 2 because two fills
             // exist even in an unstyled workbook, and its colour is written with FF in front for
             // full opacity.
             book.addSheet("A").setCell(0, 0, "x", blueStyle);
             auto& second = book.addSheet("B");
             // A separate object with equal contents must resolve to the index given on the first
             // sheet, as styles are shared by the whole workbook. That leaves cellXfs with 2
             // entries, not 3.
             second.setCell(0, 0, "y", XlsxStyle{"0000FF"});
             // An explicit default style counts as no style, so this cell gets no s attribute.
             second.setCell(0, 1, "z", XlsxStyle{});
         },
         {{sheet1Part, "/m:worksheet/m:sheetData/m:row/m:c/@s", "1"},
          {sheet2Part, "/m:worksheet/m:sheetData/m:row/m:c[1]/@s", "1"},
          {sheet2Part, "count(/m:worksheet/m:sheetData/m:row/m:c[2]/@s)", "0"},
          {stylesPart, "count(/m:styleSheet/m:cellXfs/m:xf)", "2"},
          {stylesPart, "/m:styleSheet/m:cellXfs/m:xf[2]/@fillId", "2"},
          {stylesPart, "/m:styleSheet/m:cellXfs/m:xf[2]/@applyFill", "1"},
          {stylesPart, "/m:styleSheet/m:fills/m:fill[3]/m:patternFill/m:fgColor/@rgb", "FF0000FF"},
          {"xl/workbook.xml", "/m:workbook/m:sheets/m:sheet[2]/@sheetId", "2"}}},
        {"bold alone gives a second font, one colour twice two fills",
         [](XlsxWorkbook& book) {
             auto& sheet = book.addSheet("S");
             // Each of the four styles brings its own font, even where two fonts would look alike:
             // with the default that makes 5.
             sheet.setCell(0, 0, "a", boldStyle);
             sheet.setCell(0, 1, "b", XlsxStyle{"ABCDEF"});
             // The colour repeats but the style is new, so it gets a fill of its own: two standing
             // fills plus two make 4, and this style, xf[4], has fillId 3.
             sheet.setCell(0, 2, "c", XlsxStyle{"ABCDEF", std::nullopt, true});
             // The members not named keep their defaults, so this is the one style here with a
             // border. It points at border 1, the entry after the default one.
             sheet.setCell(0, 3, "d", XlsxStyle{.border = true});
         },
         {{stylesPart, "count(/m:styleSheet/m:fonts/m:font)", "5"},
          {stylesPart, "count(/m:styleSheet/m:fonts/m:font[2]/m:b)", "1"},
          {stylesPart, "count(/m:styleSheet/m:fonts/m:font[1]/m:b)", "0"},
          {stylesPart, "/m:styleSheet/m:fills/@count", "4"},
          {stylesPart, "count(/m:styleSheet/m:fills/m:fill)", "4"},
          {stylesPart, "/m:styleSheet/m:cellXfs/m:xf[4]/@fillId", "3"},
          {stylesPart, "/m:styleSheet/m:borders/@count", "2"},
          {stylesPart, "/m:styleSheet/m:cellXfs/m:xf[5]/@borderId", "1"},
          {stylesPart, "/m:styleSheet/m:borders/m:border[2]/m:left/@style", "thin"},
          {stylesPart, "count(/m:styleSheet/m:cellXfs/m:xf[2]/@applyBorder)", "0"}}},
        {"widths in column order",
         [](XlsxWorkbook& book) {
             auto& sheet = book.addSheet("S");
             // The later column is set first, yet the col elements must come in ascending order.
             // Index 3 is written as min and max 4. Widths alone do not create a dimension, since
             // no cell is set.
             sheet.setColWidth(3, 12.0);
             sheet.setColWidth(0, 10.5);
         },
         {{sheet1Part, "count(/m:worksheet/m:cols/m:col)", "2"},
          {sheet1Part, "/m:worksheet/m:cols/m:col[1]/@min", "1"},
          {sheet1Part, "/m:worksheet/m:cols/m:col[1]/@width", "10.5"},
          {sheet1Part, "/m:worksheet/m:cols/m:col[2]/@min", "4"},
          {sheet1Part, "/m:worksheet/m:cols/m:col[2]/@max", "4"},
          {sheet1Part, "/m:worksheet/m:cols/m:col[2]/@width", "12"},
          {sheet1Part, "/m:worksheet/m:cols/m:col[2]/@customWidth", "1"},
          {sheet1Part, "count(/m:worksheet/m:dimension)", "0"}}},
        {"rows fit their tallest cell, wrapped at the column's width and shared by a merge",
         [](XlsxWorkbook& book) {
             auto& sheet = book.addSheet("S");
             const XlsxStyle lines{std::nullopt, std::nullopt, false, 10, true};
             const XlsxStyle small{std::nullopt, std::nullopt, false, 9, true};
             sheet.setColWidth(1, 12);
             sheet.setCell(0, 0, "08:00");
             // Three lines at size 10 give 43, and the four lines further down give 56 in total,
             // which fits 13 a line plus 4 for the cell. The single line in the first column has
             // no effect because the tallest cell decides.
             sheet.setCell(0, 1, "Maths\n5A\nAnna Berg", lines);
             // Empty text asks for no height, so row 2 is written without ht although it has a
             // cell.
             sheet.setCell(1, 0, "", lines);
             // This text has no line break, so its extra height comes from wrapping alone: 30
             // characters do not fit a column 12 wide.
             sheet.setCell(2, 1, std::string(30, 'x'), small);
             sheet.setCell(3, 0, "a\nb\nc\nd", lines);
             // The merged rows share the 56 that four lines need, 28 each. Row 5 holds no cell and
             // must still be written to carry its half.
             sheet.merge(3, 0, 4, 0);
             // Runs last because it measures the cells, widths and merges set before it.
             sheet.fitRowHeights();
         },
         {{sheet1Part, "/m:worksheet/m:sheetData/m:row[1]/@ht", "43"},
          {sheet1Part, "/m:worksheet/m:sheetData/m:row[1]/@customHeight", "1"},
          {sheet1Part, "count(/m:worksheet/m:sheetData/m:row[2]/@ht)", "0"},
          {sheet1Part, "/m:worksheet/m:sheetData/m:row[3]/@ht", "39.25"},
          {sheet1Part, "/m:worksheet/m:sheetData/m:row[4]/@ht", "28"},
          {sheet1Part, "/m:worksheet/m:sheetData/m:row[5]/@ht", "28"},
          {sheet1Part, "count(/m:worksheet/m:sheetData/m:row[5]/m:c)", "0"}}},
        {"page set-up and print titles",
         [](XlsxWorkbook& book) {
             book.addSheet("Plain");
             // Landscape, one page wide, 0 for as many pages high as needed, then 2 title rows and
             // 1 title column, which become $1:$2 and $A:$A. The plain sheet goes first so that
             // localSheetId, which counts from zero, must be 1. Apostrophes enclose the sheet name
             // in a reference, so the one inside the name is doubled.
             book.addSheet("O'Neil & Co").setPageSetup(XlsxPageSetup{true, 1, 0, 2, 1});
         },
         {{sheet2Part, "/m:worksheet/m:sheetPr/m:pageSetUpPr/@fitToPage", "1"},
          {sheet2Part, "/m:worksheet/m:pageSetup/@orientation", "landscape"},
          {sheet2Part, "/m:worksheet/m:pageSetup/@fitToWidth", "1"},
          {sheet2Part, "/m:worksheet/m:pageSetup/@fitToHeight", "0"},
          {sheet2Part, "name(/m:worksheet/*[1])", "sheetPr"},
          {sheet2Part, "name(/m:worksheet/*[last()])", "pageSetup"},
          {sheet1Part, "count(/m:worksheet/m:pageSetup)", "0"},
          {"xl/workbook.xml", "count(/m:workbook/m:definedNames/m:definedName)", "1"},
          {"xl/workbook.xml", "/m:workbook/m:definedNames/m:definedName/@name", "_xlnm.Print_Titles"},
          {"xl/workbook.xml", "/m:workbook/m:definedNames/m:definedName/@localSheetId", "1"},
          {"xl/workbook.xml", "/m:workbook/m:definedNames/m:definedName",
           "'O''Neil & Co'!$A:$A,'O''Neil & Co'!$1:$2"}}},
        {"a printed header, a scale and page breaks between columns",
         [](XlsxWorkbook& book) {
             // Both fit values are 0, so the sheet is not fitted to pages: sheetPr and fitToWidth
             // are absent and the scale is written instead.
             XlsxPageSetup setup{true, 0, 0, 2, 1};
             // An ampersand starts a formatting code in a header, so a literal one has to come out
             // doubled.
             setup.header = "R&D: 5A";
             setup.scale = 85;
             // Breaks are sorted, repeats merged and 0 dropped: {7, 0, 3, 7} leaves 3 and 7, and
             // both count attributes say 2.
             setup.columnBreaks = {7, 0, 3, 7};
             // A default set-up still writes margins, with 0.5 at the top against 0.8 on the sheet
             // with a header, but no header, breaks or scale.
             book.addSheet("Plain").setPageSetup(XlsxPageSetup{});
             book.addSheet("S").setPageSetup(setup);
         },
         {{sheet2Part, "/m:worksheet/m:headerFooter/m:oddHeader", "&C&12&\"-,Bold\"R&&D: 5A"},
          {sheet2Part, "/m:worksheet/m:pageSetup/@scale", "85"},
          {sheet2Part, "count(/m:worksheet/m:pageSetup/@fitToWidth)", "0"},
          {sheet2Part, "count(/m:worksheet/m:sheetPr)", "0"},
          {sheet2Part, "/m:worksheet/m:pageMargins/@top", "0.8"},
          {sheet2Part, "/m:worksheet/m:colBreaks/@count", "2"},
          {sheet2Part, "/m:worksheet/m:colBreaks/@manualBreakCount", "2"},
          {sheet2Part, "/m:worksheet/m:colBreaks/m:brk[1]/@id", "3"},
          {sheet2Part, "/m:worksheet/m:colBreaks/m:brk[2]/@id", "7"},
          {sheet2Part, "/m:worksheet/m:colBreaks/m:brk[2]/@man", "1"},
          {sheet2Part, "name(/m:worksheet/*[last()])", "colBreaks"},
          {sheet1Part, "count(/m:worksheet/m:headerFooter)", "0"},
          {sheet1Part, "count(/m:worksheet/m:colBreaks)", "0"},
          {sheet1Part, "count(/m:worksheet/m:pageSetup/@scale)", "0"},
          {sheet1Part, "/m:worksheet/m:pageMargins/@top", "0.5"}}},
        {"a merge raises the dimension",
         [](XlsxWorkbook& book) {
             auto& sheet = book.addSheet("S");
             sheet.setCell(0, 0, "x");
             // The arguments are first row, first column, last row, last column. Only A1 has a
             // cell, so the D2 in the dimension comes from the merge.
             sheet.merge(0, 0, 1, 3);
         },
         {{sheet1Part, "/m:worksheet/m:mergeCells/@count", "1"},
          {sheet1Part, "/m:worksheet/m:mergeCells/m:mergeCell/@ref", "A1:D2"},
          {sheet1Part, "/m:worksheet/m:dimension/@ref", "A1:D2"}}},
        {"sheet name with ampersand and quotation mark",
         [](XlsxWorkbook& book) { book.addSheet("R&D \"lab\" 'x'"); },
         {{"xl/workbook.xml", "/m:workbook/m:sheets/m:sheet/@name", "R&D \"lab\" 'x'"}}},
        {"a cell set twice keeps the second",
         [](XlsxWorkbook& book) {
             auto& sheet = book.addSheet("S");
             sheet.setCell(1, 1, "first", boldStyle);
             // The second call replaces the whole cell and not just its text: it passes no style,
             // so the earlier bold goes too.
             sheet.setCell(1, 1, "second");
         },
         {{sheet1Part, "count(/m:worksheet/m:sheetData/m:row/m:c)", "1"},
          {sheet1Part, "/m:worksheet/m:sheetData/m:row/m:c/m:is/m:t", "second"},
          {sheet1Part, "count(/m:worksheet/m:sheetData/m:row/m:c/@s)", "0"}}},
        {"characters XML cannot hold are dropped",
         [](XlsxWorkbook& book) {
             // The literals are split because a hex escape takes in every hex digit after it, so
             // "\x01A" would be one character. Control characters and U+FFFF are dropped and the
             // tab stays. The lone lead byte C3 is malformed UTF-8 rather than a forbidden
             // character, so it becomes U+FFFD.
             book.addSheet(std::string("5\x01") + "A")
                 .setCell(0, 0, std::string("a\x01\x1F") + "b\tc\xEF\xBF\xBF\xC3" + "d");
         },
         {{sheet1Part, "/m:worksheet/m:sheetData/m:row/m:c/m:is/m:t",
           "ab\tc\xEF\xBF\xBD"
           "d"},
          {"xl/workbook.xml", "/m:workbook/m:sheets/m:sheet/@name", "5A"}}},
    };
}

TEST(XlsxWriter, PartsReadBackAsWritten) {
    for (const auto& c : writerCases()) {
        SCOPED_TRACE(c.name);
        // A new workbook for each case keeps sheet numbers and style indexes independent of the
        // cases before it.
        XlsxWorkbook book;
        c.build(book);
        const ZipReadBack zip(book.encode());
        for (const auto& check : c.checks) {
            const XmlReadBack part(zip.entry(check.part));
            EXPECT_EQ(part.text(check.xpath), check.expected) << check.part << " " << check.xpath;
        }
    }
}

TEST(XlsxWriter, ArchiveHoldsSixDeflatedEntriesInOrder) {
    XlsxWorkbook book;
    book.addSheet("S");
    const ZipReadBack zip(book.encode());
    const std::vector<std::string> expected = {"[Content_Types].xml", "_rels/.rels",
                                               "xl/workbook.xml",     "xl/_rels/workbook.xml.rels",
                                               "xl/styles.xml",       "xl/worksheets/sheet1.xml"};
    // Comparing the whole list fixes the order and also rules out extra entries.
    EXPECT_EQ(zip.names(), expected);
    for (const auto& name : expected) EXPECT_EQ(zip.method(name), ZIP_CM_DEFLATE) << name;
    // Each part is the declaration immediately followed by the root, with no white space between.
    const std::string part = zip.entry("xl/workbook.xml");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(part.rfind(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><workbook xmlns=)", 0), 0u);
    EXPECT_EQ(part.find('\n'), std::string::npos);
    // A parser sees no difference between an empty pair of tags and a self-closing one, so the raw
    // text is searched.
    EXPECT_NE(zip.entry("xl/worksheets/sheet1.xml").find("<sheetData></sheetData>"), std::string::npos);
}

TEST(XlsxWriter, EncodingTwiceGivesTheSameParts) {
    XlsxWorkbook book;
    book.addSheet("S").setCell(0, 0, "x", blueStyle);
    // Encoding must leave the workbook as it was, or the second archive would differ, for instance
    // through styles registered twice. The parts are compared rather than the archive bytes.
    const ZipReadBack first(book.encode());
    const ZipReadBack second(book.encode());
    for (const auto& name : first.names()) EXPECT_EQ(first.entry(name), second.entry(name)) << name;
    // The last row is a zero-based index, so 0 means that one row is in use.
    EXPECT_EQ(book.sheet(0).maxRow(), 0);
    // The default style and the blue one.
    EXPECT_EQ(book.styles().size(), 2u);
}

TEST(XlsxWriter, HelpersAndTextForms) {
    EXPECT_EQ(XlsxWorkbook::columnLetters(0), "A");
    EXPECT_EQ(XlsxWorkbook::cellRef(2, 1), "B3");
    EXPECT_EQ(XlsxWorkbook::escapeText("a<b & \"c\">d'"), "a&lt;b &amp; \"c\"&gt;d'");
    // A header's font size comes before its font, so a name's leading digits stay text.
    EXPECT_EQ(XlsxWorkbook::headerText("12B & 12C\nx"), "&C&12&\"-,Bold\"12B && 12C x");
    // 300 letters are cut to 199 plus an ellipsis, 200 characters in all. The formatting prefix is
    // not part of that count.
    const std::string longName(300, 'n');
    const std::string cut = XlsxWorkbook::headerText(longName);
    EXPECT_EQ(cut, "&C&12&\"-,Bold\"" + std::string(199, 'n') + "\u2026");
    EXPECT_EQ(toString(XlsxHAlign::center), "XlsxHAlign.center");
    EXPECT_EQ(toString(XlsxVAlign::bottom), "XlsxVAlign.bottom");
    EXPECT_EQ(XlsxStyle{"AA"}, XlsxStyle{"AA"});
    EXPECT_EQ(XlsxStyle{"AA"}.hashCode(), XlsxStyle{"AA"}.hashCode());
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    EXPECT_FALSE((XlsxStyle{"AA"} == XlsxStyle{"AA", "AA"}));
    // Surrogates written as UTF-8, overlong forms and stray continuation bytes are malformed.
    EXPECT_EQ(xmlSafeText("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    // C0 AF is an overlong form of the slash. Each malformed byte gives its own U+FFFD, so two
    // bytes give two.
    EXPECT_EQ(xmlSafeText("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(xmlSafeText("\xF0\x9F\x98\x80 \xC3\xA9"), "\xF0\x9F\x98\x80 \xC3\xA9");
}

}  // namespace
}  // namespace morvalen
