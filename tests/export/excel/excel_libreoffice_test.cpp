// The workbook in a real spreadsheet program: Debian's LibreOffice Calc, headless, with a private
// profile, converts every sheet to CSV; what arrives there is what a school sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "export/excel/excel_export_service.h"
#include "export/excel/excel_format_utils.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "services/export/extractors/timetable_extractor.h"
#include "services/localization/lookup_s.h"
#include "support/csv_table.h"
#include "support/demo_fixture.h"
#include "support/document_testing.h"
#include "utils/text.h"

namespace morvalen {
namespace {

namespace fs = std::filesystem;

// The tests skip themselves when this program is absent, and the shell commands below start it by
// this full path.
const char* sofficePath = "/usr/bin/soffice";

using testing::CsvTable;

// Wraps the text in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and opens it again, so a'b becomes 'a'\''b'.
std::string calcShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Returns the status from std::system, which is 0 when the command succeeded. Output is thrown
// away, so callers attach the command to their assertion where the text helps.
int runQuietly(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// A file that cannot be opened reads as empty text, so the callers' checks for pages or rows fail
// rather than this function.
std::string calcFileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// SetUp builds the workbook from the demo school, has Calc convert it and leaves one parsed table
// per sheet in sheets, keyed by sheet name. A skip or a failed assertion in SetUp keeps the test
// body from running, so a body can rely on a finished conversion. Each test gets its own fixture
// object and converts anew.
class WorkbookInCalc : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(sofficePath))
            GTEST_SKIP() << "LibreOffice Calc is not installed (scripts/install-deps adds it)";
        school = testing::loadPlacedDemoSchool(std::string(MV_TEST_DATA_DIR) + "/demo_school_placed.mvx");
        ASSERT_TRUE(school);
        ASSERT_FALSE(school->professors().empty());
        // The rename comes before createItems and buildWorkbook, so that items, poster labels and
        // sheet names all carry the awkward name.
        school->professors().front()->setName(awkwardName);
        const ExcelExportService service;
        const std::set<ExportType> kinds = {ExportType::studentGroups, ExportType::professors, ExportType::rooms,
                                            ExportType::meetings};
        // The items are made from the same school and types as the workbook, so they stand for its
        // sheets after the two posters, in the same order.
        items = service.createItems(*school, kinds);
        const XlsxWorkbook book = service.buildWorkbook(*school, kinds, ExcelStrings::fromTable(lookupS("en")));
        workbook = scratch.path() / "timetable.xlsx";
        ExcelExportService::writeWorkbook(workbook.string(), book.encode());

        const fs::path out = scratch.path() / "csv";
        // The separate profile directory keeps this run apart from a LibreOffice already open
        // under the user's own profile. The timeout ends a hanging conversion after 300 seconds,
        // which then shows as a non-zero status. The final -1 of the filter options asks for every
        // sheet, each in a file of its own.
        const std::string command =
            "timeout 300 " + std::string(sofficePath) + " --headless --norestore -env:UserInstallation=file://" +
            (scratch.path() / "profile").string() +
            " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1'"
            " --outdir " +
            calcShellQuoted(out.string()) + " " + calcShellQuoted(workbook.string());
        ASSERT_EQ(runQuietly(command), 0) << command;
        const std::string prefix = "timetable-";
        for (const auto& entry : fs::directory_iterator(out)) {
            std::string name = entry.path().filename();
            // Anything in the folder that is not a sheet of this workbook is passed over.
            if (name.rfind(prefix, 0) != 0 || entry.path().extension() != ".csv") continue;
            // Cuts the prefix and the four characters of ".csv". "timetable-Teachers.csv" has 22
            // characters, so 22 - 10 - 4 = 8 are taken from position 10: "Teachers".
            name = name.substr(prefix.size(), name.size() - prefix.size() - 4);
            sheets[name] = testing::parseCsv(calcFileText(entry.path()));
        }
    }

    // Holds the characters that XML, CSV and sheet names treat specially: an apostrophe, an
    // ampersand, angle brackets and double quotes.
    const std::string awkwardName = "O'Brien & <Sons> \"Jr\"";
    document_testing::ScratchDirectory scratch;
    std::shared_ptr<School> school;
    std::vector<ExportItem> items;
    fs::path workbook;
    std::map<std::string, CsvTable> sheets;
};

TEST_F(WorkbookInCalc, EverySheetArrivesWithItsLessons) {
    std::set<std::string> expected = {"Students", "Teachers"};
    // The posters' names are taken before those of the items. They are entered in lower case
    // because sanitizeSheetName tells names apart without regard to case.
    std::set<std::string> used = {"students", "teachers"};
    std::vector<std::string> itemSheets;
    for (const auto& item : items) {
        // The items must be named in the workbook's order, since a suffix such as " (2)" depends
        // on the names that came before.
        itemSheets.push_back(sanitizeSheetName(item.name, used));
        expected.insert(itemSheets.back());
    }
    std::set<std::string> converted;
    // The names are collected before the lookups by sheets["..."] below, which would add an empty
    // table for a missing sheet and hide its absence.
    for (const auto& [name, table] : sheets) converted.insert(name);
    EXPECT_EQ(converted, expected);

    // The teacher's awkward name arrives intact as the poster's row label and as a sheet name.
    bool labelFound = false;
    for (const auto& row : sheets["Teachers"]) labelFound |= !row.empty() && row[0] == awkwardName;
    EXPECT_TRUE(labelFound);
    // Only the apostrophe is replaced, by a space; the other special characters are allowed in a
    // sheet name.
    EXPECT_TRUE(converted.count("O Brien & <Sons> \"Jr\""));

    // Each sheet's last line is the footer.
    for (const auto& [name, table] : sheets) {
        ASSERT_FALSE(table.empty()) << name;
        EXPECT_EQ(table.back().at(0), "by Morvalen Timetable") << name;
    }

    // A group's sheet shows each of its lessons in its day's column on its time's row.
    const ExportItem& group = items.front();
    // Groups come first among the items, so the first entry of itemSheets is the name of this
    // group's sheet.
    ASSERT_EQ(group.type, ExportType::studentGroups);
    const CsvTable& grid = sheets[itemSheets.front()];
    ASSERT_GE(grid.size(), 2u);
    // The expected lessons are taken from the school's data, not from the converted file, and are
    // then looked up in the table Calc wrote.
    const auto timetable = TimetableExtractor().extractTimetable(group);
    ASSERT_FALSE(timetable.sessions.empty());
    const std::vector<std::string> dayNames = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday"};
    int checked = 0;
    for (const auto& session : timetable.sessions) {
        // Lessons without a name or a start time, and those after Friday, cannot be looked up by
        // the five day names and are left out. The count at the end makes sure that at least one
        // was compared.
        if (!session.lectureName || !session.startMinutes || session.dayOfWeek >= 5) continue;
        const auto& header = grid[0];
        // The distance from the start of the head row is the column. If the day is missing it
        // equals the row's size, which the next assertion catches.
        const auto column = std::find(header.begin(), header.end(), dayNames[session.dayOfWeek]) - header.begin();
        ASSERT_LT(static_cast<std::size_t>(column), header.size());
        const std::int64_t start = *session.startMinutes;
        // Pads hours and minutes to two digits: 485 minutes give 485 / 60 = 8 and 485 % 60 = 5,
        // hence "08:05".
        const std::string hhmm = (start / 60 < 10 ? "0" : "") + std::to_string(start / 60) + ":" +
                                 (start % 60 < 10 ? "0" : "") + std::to_string(start % 60);
        // Row labels are ranges such as "08:00-09:00". Matching the start with its dash at the
        // beginning of the label finds the lesson's first row and ignores where the slot ends.
        const auto row = std::find_if(grid.begin(), grid.end(), [&hhmm](const auto& line) {
            return !line.empty() && line[0].rfind(hhmm + "-", 0) == 0;
        });
        ASSERT_NE(row, grid.end()) << hhmm;
        // The name is searched for inside the cell, because the cell also holds further lines such
        // as the teacher.
        EXPECT_NE(row->at(static_cast<std::size_t>(column)).find(*session.lectureName), std::string::npos)
            << *session.lectureName << " at " << hhmm;
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

// One word of a printed page and where it stands (points from the page's top left corner).
struct CalcPdfWord {
    std::string text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};
using CalcPdfPage = std::vector<CalcPdfWord>;

// Reads a number from a tag: xMin="56.8" gives 56.8, since std::stod stops at the closing quote.
// The 2 skips the equals sign and the opening quote. A missing attribute reads as 0.
double calcAttribute(const std::string& tag, const std::string& name) {
    const auto at = tag.find(name + "=\"");
    return at == std::string::npos ? 0 : std::stod(tag.substr(at + name.size() + 2));
}

// The words of every page, as pdftotext's bounding-box output lists them.
std::vector<CalcPdfPage> calcPdfWords(const fs::path& html) {
    const std::string text = calcFileText(html);
    std::vector<CalcPdfPage> pages;
    // Stops at each '<' in turn. Only opening page and word tags are handled; closing tags and
    // other elements match neither branch. A word belongs to the page opened last.
    for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
        if (text.compare(at, 6, "<page ") == 0) {
            pages.emplace_back();
        } else if (text.compare(at, 6, "<word ") == 0 && !pages.empty()) {
            const auto close = text.find('>', at);
            const auto end = text.find("</word>", close);
            const std::string tag = text.substr(at, close - at);
            // The word is kept as it stands in the file, with character entities left undecoded.
            // The tests look only for plain words, which hold none.
            pages.back().push_back(CalcPdfWord{text.substr(close + 1, end - close - 1), calcAttribute(tag, "xMin"),
                                               calcAttribute(tag, "yMin"), calcAttribute(tag, "xMax"),
                                               calcAttribute(tag, "yMax")});
        }
    }
    return pages;
}

// Compares whole words, so "Time" in a timetable's head is not mistaken for the "Timetable" of the
// footer. The test below relies on that to tell the two kinds of page apart.
bool calcPageHas(const CalcPdfPage& page, const std::string& word) {
    return std::any_of(page.begin(), page.end(), [&](const CalcPdfWord& w) { return w.text == word; });
}

TEST(WorkbookPrintedByCalc, EachWeekFitsOnePageAcrossAndNoTwoLinesOverlap) {
    if (!fs::exists(sofficePath)) GTEST_SKIP() << "LibreOffice Calc is not installed (scripts/install-deps adds it)";
    document_testing::ScratchDirectory scratch;
    auto school = testing::loadPlacedDemoSchool(std::string(MV_TEST_DATA_DIR) + "/demo_school_placed.mvx");
    ASSERT_TRUE(school);
    const ExcelExportService service;
    // Groups alone are enough here; the two posters are added in any case and are checked on the
    // same pages.
    const std::set<ExportType> kinds = {ExportType::studentGroups};
    const auto groups = service.createItems(*school, kinds);
    ASSERT_GT(groups.size(), 3u);
    const fs::path workbook = scratch.path() / "timetable.xlsx";
    ExcelExportService::writeWorkbook(
        workbook.string(), service.buildWorkbook(*school, kinds, ExcelStrings::fromTable(lookupS("en"))).encode());

    const fs::path out = scratch.path() / "pdf";
    const std::string convert = "timeout 300 " + std::string(sofficePath) +
                                " --headless --norestore -env:UserInstallation=file://" +
                                (scratch.path() / "profile").string() + " --convert-to pdf --outdir " +
                                calcShellQuoted(out.string()) + " " + calcShellQuoted(workbook.string());
    ASSERT_EQ(runQuietly(convert), 0) << convert;
    const fs::path pdf = out / "timetable.pdf";
    ASSERT_TRUE(fs::exists(pdf));
    const fs::path words = scratch.path() / "words.html";
    // The option -bbox makes pdftotext list every word with its box instead of plain text. The
    // program has to be on the path, as only LibreOffice's presence is tested above.
    ASSERT_EQ(runQuietly("pdftotext -bbox " + calcShellQuoted(pdf.string()) + " " + calcShellQuoted(words.string())),
              0);
    const auto pages = calcPdfWords(words);
    ASSERT_FALSE(pages.empty());

    const std::vector<std::string> week = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday"};
    int groupPages = 0;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const CalcPdfPage& page = pages[p];
        SCOPED_TRACE("page " + std::to_string(p + 1));
        // The heads repeat on every page: a poster's title or a timetable's "Time" column.
        const bool groupPage = calcPageHas(page, "Time");
        // "Student" comes from the group poster's title and "Professors" from the teachers' one. A
        // page with none of the three words has lost its repeated head.
        EXPECT_TRUE(groupPage || calcPageHas(page, "Student") || calcPageHas(page, "Professors"));
        // A group's whole week across; a poster's page at least one whole day.
        if (groupPage) {
            for (const auto& day : week) EXPECT_TRUE(calcPageHas(page, day)) << day;
        } else {
            EXPECT_TRUE(std::any_of(week.begin(), week.end(), [&](const auto& day) { return calcPageHas(page, day); }));
        }
        if (groupPage) {
            ++groupPages;
            // "Timetable" is the last word of the footer line, so finding it proves that the table
            // ended on this page.
            EXPECT_TRUE(calcPageHas(page, "Timetable")) << "a group's week ends on its own page with the footer";
        }
        // No line of a cell is printed over another line.
        for (std::size_t i = 0; i < page.size(); ++i) {
            // Starting at i + 1 compares each pair once and never a word with itself.
            for (std::size_t j = i + 1; j < page.size(); ++j) {
                const CalcPdfWord& a = page[i];
                const CalcPdfWord& b = page[j];
                // The shared width and height of two boxes; a negative value means they are apart
                // in that direction.
                const double across = std::min(a.xMax, b.xMax) - std::max(a.xMin, b.xMin);
                const double down = std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin);
                const double lower = std::min(a.yMax - a.yMin, b.yMax - b.yMin);
                // Boxes of neighbouring lines may touch a little, so an overlap counts from 30
                // percent of the lower box. With two boxes 10 points high the limit is 3: one at
                // 100 to 110 and one at 106 to 116 share 4 and fail, while 108 to 118 shares 2 and
                // passes.
                EXPECT_FALSE(across > 0.5 && down > 0.3 * lower)
                    << "\"" << a.text << "\" overlaps \"" << b.text << "\"";
            }
        }
    }
    // With one page per group expected, a timetable that spills onto a second page with its head
    // repeated makes the count too high.
    EXPECT_EQ(groupPages, static_cast<int>(groups.size())) << "one page per group";
}

// One run of text of a printed page as pdftohtml's XML lists it: where it stands (points from the
// page's top left corner), its font size and its text.
struct CalcPrintedText {
    double top = 0;
    double left = 0;
    double size = 0;
    std::string text;
};
using CalcPrintedPage = std::vector<CalcPrintedText>;

// Turns the inside of a text element into plain text. Tags are removed before entities are
// decoded; the other way round, a decoded "<Sons>" would be taken for a tag and lost.
std::string calcXmlText(std::string raw) {
    std::string plain;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '<') {
            // Jumps to the end of the tag, and the loop's increment then steps past it. An
            // unclosed tag ends the text.
            i = raw.find('>', i);
            if (i == std::string::npos) break;
            continue;
        }
        plain += raw[i];
    }
    // The ampersand's entity comes last, so "&amp;lt;" ends as "&lt;" and is not decoded twice
    // into "<".
    const std::vector<std::pair<std::string, std::string>> entities = {
        {"&lt;", "<"},  {"&gt;", ">"},   {"&quot;", "\""}, {"&apos;", "'"},
        {"&#39;", "'"}, {"&#34;", "\""}, {"&amp;", "&"}};
    for (const auto& [entity, character] : entities) {
        // The search goes on behind the character just put in, so a replacement is not examined
        // again for the same entity.
        for (auto at = plain.find(entity); at != std::string::npos; at = plain.find(entity, at + character.size()))
            plain.replace(at, entity.size(), character);
    }
    return plain;
}

// Every page's texts with their sizes, read with pdftohtml at a zoom of 1 (points).
std::vector<CalcPrintedPage> calcPrintedPages(const fs::path& xml) {
    const std::string text = calcFileText(xml);
    // Kept across pages, so that a text can use a font listed on an earlier page. A font that was
    // never listed reads as size 0, which the minimum size check then reports.
    std::map<std::string, double> fontSizes;
    std::vector<CalcPrintedPage> pages;
    for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
        const auto close = text.find('>', at);
        if (close == std::string::npos) break;
        const std::string tag = text.substr(at, close - at);
        const auto attribute = [&tag](const std::string& name) {
            // The leading space keeps a name from matching the end of a longer one. The 3 covers
            // that space, the equals sign and the opening quote: for top="30" the value starts 3 +
            // 3 = 6 characters after the space.
            const auto from = tag.find(" " + name + "=\"");
            // An absent attribute gives empty text, on which std::stod throws, so an unexpected
            // tag ends the test instead of reading as 0.
            if (from == std::string::npos) return std::string();
            const auto start = from + name.size() + 3;
            return tag.substr(start, tag.find('"', start) - start);
        };
        if (tag.rfind("<page ", 0) == 0) {
            pages.emplace_back();
        } else if (tag.rfind("<fontspec ", 0) == 0) {
            fontSizes[attribute("id")] = std::stod(attribute("size"));
        } else if (tag.rfind("<text ", 0) == 0 && !pages.empty()) {
            // The content may hold nested tags such as bold. They stay in the text taken here and
            // are stripped by calcXmlText; the outer scan meets them too, but no branch matches
            // them.
            const auto end = text.find("</text>", close);
            pages.back().push_back(CalcPrintedText{std::stod(attribute("top")), std::stod(attribute("left")),
                                                   fontSizes[attribute("font")],
                                                   calcXmlText(text.substr(close + 1, end - close - 1))});
        }
    }
    return pages;
}

// The page's header: the texts above the top margin, left to right.
std::string calcPageHeader(const CalcPrintedPage& page) {
    std::vector<CalcPrintedText> head;
    for (const auto& run : page)
        if (run.top < 45) head.push_back(run);
    // A header may arrive as several runs, which need not be listed in reading order, so they are
    // sorted by their left edge before being joined.
    std::sort(head.begin(), head.end(), [](const auto& a, const auto& b) { return a.left < b.left; });
    std::string joined;
    for (const auto& run : head) joined += (joined.empty() ? "" : " ") + run.text;
    // Joining can leave double spaces. The owners' names are collapsed the same way in the test,
    // so that both sides compare equal.
    return text::collapseWhitespace(joined);
}

TEST(WorkbookPrintedByCalc, EveryPageNamesItsOwnerInTypeLargeEnoughToRead) {
    if (!fs::exists(sofficePath)) GTEST_SKIP() << "LibreOffice Calc is not installed (scripts/install-deps adds it)";
    document_testing::ScratchDirectory scratch;
    auto school = testing::loadPlacedDemoSchool(std::string(MV_TEST_DATA_DIR) + "/demo_school_placed.mvx");
    ASSERT_TRUE(school);
    ASSERT_FALSE(school->professors().empty());
    const std::string awkwardName = "O'Brien & <Sons> \"Jr\"";
    // Renamed before the items and the workbook are made, so that both use the new name.
    school->professors().front()->setName(awkwardName);
    const ExcelExportService service;
    const std::set<ExportType> kinds = {ExportType::studentGroups, ExportType::professors, ExportType::rooms,
                                        ExportType::meetings};
    const auto items = service.createItems(*school, kinds);
    const fs::path workbook = scratch.path() / "timetable.xlsx";
    ExcelExportService::writeWorkbook(
        workbook.string(), service.buildWorkbook(*school, kinds, ExcelStrings::fromTable(lookupS("en"))).encode());

    const fs::path out = scratch.path() / "pdf";
    const std::string convert = "timeout 300 " + std::string(sofficePath) +
                                " --headless --norestore -env:UserInstallation=file://" +
                                (scratch.path() / "profile").string() + " --convert-to pdf --outdir " +
                                calcShellQuoted(out.string()) + " " + calcShellQuoted(workbook.string());
    ASSERT_EQ(runQuietly(convert), 0) << convert;
    const fs::path pdf = out / "timetable.pdf";
    ASSERT_TRUE(fs::exists(pdf));
    const fs::path xml = scratch.path() / "pages.xml";
    // A zoom of 1 keeps positions and sizes in points, which the header limit of 45 and the
    // smallest size of 6 depend on. pdftohtml adds ".xml" to the output name "pages", giving the
    // file read below.
    ASSERT_EQ(runQuietly("pdftohtml -xml -i -q -zoom 1 -nodrm " + calcShellQuoted(pdf.string()) + " " +
                         calcShellQuoted((scratch.path() / "pages").string())),
              0);
    const auto pages = calcPrintedPages(xml);

    // The owners in sheet order: the two posters, then every item.
    std::vector<std::string> owners = {"Students", "Teachers"};
    for (const auto& item : items) owners.push_back(text::collapseWhitespace(item.name));
    // One counter per owner. An owner that the page loop passes over keeps 0 and fails the count
    // afterwards.
    std::vector<int> pagesOf(owners.size(), 0);
    std::size_t sheet = 0;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        const std::string header = calcPageHeader(pages[p]);
        // Pages run sheet by sheet, so a page names the sheet of the page before or a later one.
        while (sheet < owners.size() && owners[sheet] != header) ++sheet;
        ASSERT_LT(sheet, owners.size()) << "the header \"" << header << "\" names no sheet's owner in order";
        ++pagesOf[sheet];
        // Starts above any size expected in print, so the first run of the page replaces it.
        // Header and footer count towards the smallest size as well.
        double smallest = 1000;
        for (const auto& run : pages[p]) smallest = std::min(smallest, run.size);
        EXPECT_GE(smallest, 6) << header;
    }
    for (std::size_t n = 0; n < owners.size(); ++n) {
        // Each timetable on one page; a poster over several, never squeezed onto one.
        if (n < 2) {
            EXPECT_GT(pagesOf[n], 1) << owners[n];
        } else {
            EXPECT_EQ(pagesOf[n], 1) << owners[n];
        }
    }
    // The teacher with the awkward name is named as typed.
    EXPECT_NE(std::find(owners.begin(), owners.end(), awkwardName), owners.end());

    // Pages for a person to judge: the first of the group poster and a meeting's timetable.
    const fs::path shots = fs::path(MV_BUILD_DIR) / "screenshots";
    // These files go to the build directory instead of the scratch directory, so that they can be
    // looked at after the run.
    fs::create_directories(shots);
    // Overwriting is needed for repeated runs: by default copy_file fails when the target exists.
    fs::copy_file(pdf, shots / "xlsx_in_calc.pdf", fs::copy_options::overwrite_existing);
    // The status of both pdftoppm calls is ignored, as the pictures are only for viewing and a
    // failure to draw them must not fail the test.
    runQuietly("pdftoppm -png -r 60 -f 1 -l 1 -singlefile " + calcShellQuoted(pdf.string()) + " " +
               calcShellQuoted((shots / "xlsx_in_calc_poster_page").string()));
    // PDF pages count from 1, so the number of pages is also the number of the last one.
    runQuietly("pdftoppm -png -r 60 -f " + std::to_string(pages.size()) + " -l " + std::to_string(pages.size()) +
               " -singlefile " + calcShellQuoted(pdf.string()) + " " +
               calcShellQuoted((shots / "xlsx_in_calc_last_page").string()));
}

}  // namespace
}  // namespace morvalen
