/*
 * Checks that workbook bytes become named sheets of text cells, and which damage is refused with a
 * message. Small helpers write the XML parts and pack them into a ZIP, so a test can shape one
 * detail and leave the rest valid. Other input comes from the project's own writer and, where it
 * is installed, from LibreOffice. Each grid is a full rectangle reaching to the last row and
 * column in use, with trimmed texts and empty strings in the gaps.
 */
#include "import_export/excel_template/xlsx_reader.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "export/excel/xlsx_writer.h"
#include "support/document_testing.h"
#include "support/import_testing.h"

namespace morvalen {
namespace {

namespace fs = std::filesystem;
using ReaderRows = XlsxGrid;

const std::string sheetNs = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
const std::string relNs = "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// The sheet elements passed in use r:id, so the root has to declare the r prefix as well as the
// main namespace.
std::string workbookXml(const std::string& sheets) {
    return "<?xml version=\"1.0\"?><workbook " + sheetNs + " " + relNs + "><sheets>" + sheets + "</sheets></workbook>";
}

std::string relsXml(const std::string& relationships) {
    return "<?xml version=\"1.0\"?><Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           relationships + "</Relationships>";
}

std::string sheetXml(const std::string& rows) {
    return "<?xml version=\"1.0\"?><worksheet " + sheetNs + "><sheetData>" + rows + "</sheetData></worksheet>";
}

// A one-sheet workbook "Data" around the sheet's rows and a shared-string table.
std::string oneSheetBook(const std::string& rows, const std::string& sharedStrings = {}) {
    std::vector<std::pair<std::string, std::string>> parts = {
        {"xl/workbook.xml", workbookXml("<sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/>")},
        {"xl/_rels/workbook.xml.rels", relsXml("<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>")},
        {"xl/worksheets/sheet1.xml", sheetXml(rows)},
    };
    // Without shared strings the part is left out altogether, so these books also show that a
    // workbook may lack it.
    if (!sharedStrings.empty()) parts.emplace_back("xl/sharedStrings.xml", sharedStrings);
    return import_testing::zipOf(parts);
}

TEST(XlsxReading, OurWritersWorkbookReadsBack) {
    XlsxWorkbook book;
    XlsxSheet& zulu = book.addSheet("Zulu");
    // Written with spaces on both sides and read back without them.
    zulu.setCell(0, 0, "  padded  ");
    zulu.setCell(0, 2, "O'Brien & <Sons>");
    // An empty text, which reads the same as a cell that was never written.
    zulu.setCell(1, 1, "");
    zulu.setCell(2, 1, "\xC3\xA9t\xC3\xA9");
    XlsxSheet& alpha = book.addSheet("Alpha");
    alpha.setCell(1, 1, "x");
    book.addSheet("Empty");
    const XlsxSheets sheets = XlsxReader::read(book.encode());
    ASSERT_EQ(sheets.size(), 3u);
    EXPECT_EQ(sheets.entries()[0].first, "Zulu") << "the workbook's order, not sorted";
    EXPECT_EQ(sheets.entries()[1].first, "Alpha");
    // The furthest cells are in row 2 and column 2, so the grid is 3 by 3 and the blank middle row
    // is kept.
    EXPECT_EQ(sheets.entries()[0].second,
              (ReaderRows{{"padded", "", "O'Brien & <Sons>"}, {"", "", ""}, {"", "\xC3\xA9t\xC3\xA9", ""}}));
    // One cell at row 1, column 1 still brings the empty row above it and the empty column before
    // it, so positions stay true.
    EXPECT_EQ(sheets.entries()[1].second, (ReaderRows{{"", ""}, {"", "x"}}));
    EXPECT_TRUE(sheets.entries()[2].second.empty());
}

TEST(XlsxReading, SharedStringsRunsReferencesAndTargets) {
    // The second string is in pieces: " joined ", "runs " and the phonetic "ph" are put together
    // in order and trimmed to "joined runs ph".
    const std::string shared =
        "<sst " + sheetNs +
        "><si><t>plain</t></si><si><r><t xml:space=\"preserve\"> joined </t></r><r><t>runs </t></r>"
        "<rPh><t>ph</t></rPh></si></sst>";
    // A cell's own reference decides its place, so a2 inside row 3 lands in row 2. Cells without a
    // reference, with $ signs or with row 0 are passed over. E3 holds only spaces and does not
    // widen the grid, which stays four columns wide, and the formula in B2 has no stored value and
    // reads as empty.
    const std::string rows =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>2.5</v></c><c r=\"D1\" t=\"s\"><v>1</v></c></row>"
        "<row r=\"3\"><c r=\"C3\" t=\"inlineStr\"><is><t>in</t></is></c><c r=\"E3\" t=\"inlineStr\"><is><t>   "
        "</t></is></c><c><v>no reference</v></c><c r=\"$A$1\"><v>dollar</v></c><c r=\"B0\"><v>row zero</v></c>"
        "<c r=\"a2\" t=\"b\"><v>1</v></c><c r=\"B2\"><f>1+1</f></c></row>";
    const XlsxSheets sheets = XlsxReader::read(oneSheetBook(rows, shared));
    const ReaderRows& grid = *sheets.find("Data");
    EXPECT_EQ(grid, (ReaderRows{{"plain", "2.5", "", "joined runs ph"}, {"1", "", "", ""}, {"", "", "in", ""}}));

    // The result is row then column, both counted from 0, so B3 is (2, 1).
    EXPECT_EQ(XlsxReader::_refToRowCol("B3"), (std::pair<std::int64_t, std::int64_t>{2, 1}));
    // Letters count in base 26 with A as 1: AA is 26 + 1 = 27, which is 26 when counted from 0.
    // Small letters are accepted.
    EXPECT_EQ(XlsxReader::_refToRowCol("aa10"), (std::pair<std::int64_t, std::int64_t>{9, 26}));
    EXPECT_EQ(XlsxReader::_refToRowCol("XFD1048576"), (std::pair<std::int64_t, std::int64_t>{1048575, 16383}));
    // A text that is not a plain reference gives no value and can be skipped, while a proper
    // reference beyond the last column or row throws.
    EXPECT_EQ(XlsxReader::_refToRowCol("$B$3"), std::nullopt);
    EXPECT_EQ(XlsxReader::_refToRowCol("B"), std::nullopt);
    EXPECT_EQ(XlsxReader::_refToRowCol("12"), std::nullopt);
    EXPECT_THROW(XlsxReader::_refToRowCol("XFE1"), FormatError);
    EXPECT_THROW(XlsxReader::_refToRowCol("A1048577"), FormatError);

    // Absolute and relative targets reach one part; without names or relationships the k-th
    // sheet reads sheet k.
    const auto book = import_testing::zipOf({
        {"xl/workbook.xml",
         workbookXml("<sheet name=\"Abs\" r:id=\"a\"/><sheet name=\"Rel\" r:id=\"b\"/><sheet/><sheet name=\"Gone\" "
                     "r:id=\"c\"/><sheet name=\"Abs\" r:id=\"d\"/>")},
        {"xl/_rels/workbook.xml.rels",
         relsXml("<Relationship Id=\"a\" Target=\"/xl/worksheets/sheet2.xml\"/><Relationship Id=\"b\" "
                 "Target=\"worksheets/sheet2.xml\"/><Relationship Id=\"c\" Target=\"worksheets/none.xml\"/>"
                 "<Relationship Id=\"d\" Target=\"worksheets/sheet3.xml\"/>")},
        {"xl/worksheets/", ""},
        {"xl/worksheets/sheet2.xml", sheetXml("<row><c r=\"A1\"><v>two</v></c></row>")},
        {"xl/worksheets/sheet3.xml", sheetXml("<row><c r=\"A1\"><v>three</v></c></row>")},
    });
    const XlsxSheets targets = XlsxReader::read(book);
    // Five sheets are listed but three remain: "Gone" points to a part that is not in the archive,
    // and the second "Abs" takes the place of the first.
    ASSERT_EQ(targets.size(), 3u);
    EXPECT_EQ(targets.entries()[0].first, "Abs");
    EXPECT_EQ(targets.entries()[0].second, (ReaderRows{{"three"}})) << "a later sheet of one name replaces it in place";
    EXPECT_EQ(targets.entries()[1].second, (ReaderRows{{"two"}}));
    EXPECT_EQ(targets.entries()[2].first, "Sheet1");
    EXPECT_EQ(targets.entries()[2].second, (ReaderRows{{"two"}})) << "the second fallback draws sheet2";
}

TEST(XlsxReading, FormatErrorsAndDamage) {
    // Gives the error text, or "read" when nothing was thrown, so a missing error shows up as an
    // ordinary mismatch.
    const auto message = [](const std::string& bytes) {
        try {
            XlsxReader::read(bytes);
        } catch (const std::exception& error) {
            return std::string(error.what());
        }
        return std::string("read");
    };
    EXPECT_EQ(message("not a zip at all"), "Not a valid .xlsx (ZIP) file");
    EXPECT_EQ(message(import_testing::zipOf({{"xl/other.xml", "<a/>"}})),
              "Missing xl/workbook.xml \xE2\x80\x94 not a workbook");
    // Shared strings are counted from 0, so with one string in the table index 1 is already past
    // the end.
    EXPECT_EQ(message(oneSheetBook("<row><c r=\"B2\" t=\"s\"><v>1</v></c></row>",
                                   "<sst " + sheetNs + "><si><t>only</t></si></sst>")),
              "Sheet \"Data\": cell B2 refers to shared string 1, but the workbook has 1.");
    EXPECT_EQ(message(oneSheetBook("<row><c r=\"XFD1048577\"><v>1</v></c></row>")),
              "Sheet \"Data\": the cell reference XFD1048577 lies beyond XFD1048576, the last cell of a worksheet.");
    // The reference itself is valid, but the rectangle up to it would hold 1048576 * 16384 cells,
    // about 17 billion. The limit is on that rectangle, not on the single cell that is filled.
    EXPECT_EQ(message(oneSheetBook("<row><c r=\"XFD1048576\"><v>1</v></c></row>")),
              "Sheet \"Data\": the used range reaches row 1048576 and column 16384; at most 1000000 cells are read.");
    // Two filled corners make a 3 by 3 grid, with the seven cells between them empty.
    const XlsxSheets corners =
        XlsxReader::read(oneSheetBook("<row><c r=\"A1\"><v>1</v></c><c r=\"C3\"><v>2</v></c></row>"));
    EXPECT_EQ(*corners.find("Data"), (ReaderRows{{"1", "", ""}, {"", "", ""}, {"", "", "2"}}));
}

TEST(XlsxReading, ALibreOfficeWorkbookReadsAsStored) {
    const char* soffice = "/usr/bin/soffice";
    // Skips instead of failing where the program is absent, since the test needs a real
    // conversion.
    if (!fs::exists(soffice)) GTEST_SKIP() << "LibreOffice Calc is not installed (scripts/install-deps adds it)";
    document_testing::ScratchDirectory scratch;
    const std::string csv = scratch.file("hours.csv");
    // Covers a whole number, a decimal, an exponent, a missing last field and a text with spaces
    // around it.
    document_testing::writeAll(csv, "Name,Hours,Note\nAnn,4,\nBob,2.5,  spaced  \nAnn,1E-3,x\n");
    // A profile inside the scratch directory keeps the run apart from the user's own settings and
    // from an instance that is already open. The time limit of 300 seconds ends a conversion that
    // hangs.
    const std::string command = "timeout 300 " + std::string(soffice) +
                                " --headless --norestore -env:UserInstallation=file://" +
                                (scratch.path() / "profile").string() + " --convert-to xlsx --outdir " +
                                scratch.path().string() + " " + csv + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // The converter names its result after the CSV file, with the new extension.
    const std::string bytes = document_testing::readAll(scratch.file("hours.xlsx"));
    const XlsxSheets sheets = XlsxReader::read(bytes);
    ASSERT_EQ(sheets.size(), 1u);
    // Numbers read as their stored value, not as typed in the CSV: 1E-3 comes back as "0.001".
    EXPECT_EQ(
        sheets.entries()[0].second,
        (ReaderRows{{"Name", "Hours", "Note"}, {"Ann", "4", ""}, {"Bob", "2.5", "spaced"}, {"Ann", "0.001", "x"}}));
}

}  // namespace
}  // namespace morvalen
