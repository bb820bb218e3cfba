/*
 * Checks the Excel export mostly on the in-memory workbook: a test edits the school's JSON, loads
 * it with School::fromJson, builds the workbook and reads back cells, merges, styles and page
 * setup. A few tests call the poster or individual sheet builder directly with hand-made data, to
 * reach cases the sample school lacks. The last test runs the asynchronous export to disk. Rows
 * and columns count from 0, and in a full workbook sheets 0 and 1 are the posters, followed by the
 * sheets of the requested types.
 */
#include "export/excel/excel_export_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "export/excel/individual_sheet_builder.h"
#include "export/excel/poster_sheet_builder.h"
#include "export/pdf/pdf_strings.h"
#include "interfaces/manual_executor.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "objects/session_owner.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "persistence/atomic_file.h"
#include "services/localization/lookup_s.h"
#include "support/await_task.h"
#include "support/document_testing.h"
#include "support/export_school.h"
#include "support/xlsx_reading.h"

namespace morvalen {
namespace {

namespace fs = std::filesystem;
using namespace morvalen::testing;

const std::set<ExportType> workbookKinds = {ExportType::studentGroups, ExportType::professors, ExportType::rooms,
                                            ExportType::meetings};

ExcelStrings englishWords() {
    return ExcelStrings::fromTable(lookupS("en"));
}

std::string cellText(const XlsxSheet& sheet, int row, int col) {
    const auto* cell = sheet.cellAt(row, col);
    return cell ? cell->text : "<none>";
}

// The poster's axis columns: the cells of row 1 after the corner.
std::vector<std::string> axisLabels(const XlsxSheet& sheet) {
    // A sheet without row 1 gives an empty list. The expected lists are written left to right, so
    // this relies on the row's cells being iterated by ascending column.
    std::vector<std::string> labels;
    const auto row = sheet.rows().find(1);
    if (row == sheet.rows().end()) return labels;
    for (const auto& [col, cell] : row->second) {
        if (col > 0) labels.push_back(cell.text);
    }
    return labels;
}

// Looks for an exact match in column 0 and gives -1 if there is none. Callers check for at least
// 2, because rows 0 and 1 hold the poster's head and owners start below it.
int rowOfLabel(const XlsxSheet& sheet, const std::string& label) {
    for (const auto& [row, cells] : sheet.rows()) {
        const auto first = cells.find(0);
        if (first != cells.end() && first->second.text == label) return row;
    }
    return -1;
}

// Reads in binary mode, since an xlsx file is a zip archive and the bytes are compared and
// unpacked as they are.
std::string workbookFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

TEST(ExcelWorkbook, SchoolWithoutGroupsGetsTheCornerAndTheFooter) {
    auto body = exportSchoolBody();
    // Lectures and sessions are emptied along with the groups, so the poster has neither an owner
    // row nor a lesson to place. Only the first course is edited; the assertion on studentGroups()
    // confirms that this leaves the school without groups.
    body["courses"][0]["studentGroups"] = nlohmann::ordered_json::array();
    body["courses"][0]["courseLectures"] = nlohmann::ordered_json::array();
    body["sessions"] = nlohmann::ordered_json::array();
    const auto school = School::fromJson(body);
    ASSERT_TRUE(school->studentGroups().empty());
    const XlsxWorkbook book = ExcelExportService().buildWorkbook(*school, {}, englishWords());
    const XlsxSheet& poster = book.sheet(0);
    EXPECT_EQ(poster.name(), "Students");
    std::vector<std::pair<int, int>> cells;
    for (const auto& [row, columns] : poster.rows())
        for (const auto& entry : columns) cells.emplace_back(row, entry.first);
    // The corner fills rows 0 and 1 of column 0. With no owner rows, row 2 is the empty row and
    // the footer lands in row 3. No axis cell may appear.
    const std::vector<std::pair<int, int>> expected = {{0, 0}, {1, 0}, {3, 0}};
    EXPECT_EQ(cells, expected);
    EXPECT_EQ(cellText(poster, 0, 0), "Student Groups");
    EXPECT_EQ(cellText(poster, 3, 0), "by Morvalen Timetable");
    // The byline is the user's language, in the workbook and in the PDF footers.
    const XlsxWorkbook german = ExcelExportService().buildWorkbook(*school, {}, ExcelStrings::fromTable(lookupS("de")));
    EXPECT_EQ(cellText(german.sheet(0), 3, 0), "erstellt mit Morvalen Timetable");
    EXPECT_EQ(pdf::PdfStrings::from(lookupS("fr")).byline, "réalisé avec Morvalen Timetable");
}

TEST(ExcelWorkbook, NothingPlacedPutsEverySlotOnTheAxis) {
    auto body = exportSchoolBody();
    // Two days of three slots, starting at minute 480 (08:00), 60 minutes each.
    setMainGrid(body, 2, 3, 480, 60);
    // A day and hour of -1 mark a session as not placed.
    for (auto& session : body["sessions"]) {
        session["day"] = -1;
        session["hour"] = -1;
    }
    const auto school = School::fromJson(body);
    const XlsxWorkbook book = ExcelExportService().buildWorkbook(*school, {}, englishWords());
    // The three slots are listed once for Monday (columns 1 to 3) and again for Tuesday (columns 4
    // to 6), which is why the day names are expected in columns 1 and 4.
    const std::vector<std::string> everySlot = {"08:00-09:00", "09:00-10:00", "10:00-11:00",
                                                "08:00-09:00", "09:00-10:00", "10:00-11:00"};
    EXPECT_EQ(axisLabels(book.sheet(0)), everySlot);
    EXPECT_EQ(axisLabels(book.sheet(1)), everySlot);
    EXPECT_EQ(cellText(book.sheet(0), 0, 1), "Monday");
    EXPECT_EQ(cellText(book.sheet(0), 0, 4), "Tuesday");
    EXPECT_EQ(book.sheet(0).merges().size(), 3u);  // the corner and the two days
}

TEST(ExcelWorkbook, NoTypeGivesThePostersOnly) {
    const auto school = exportSchool();
    std::vector<std::pair<int, int>> progress;
    // The empty type set asks for no individual sheets, yet both posters are still built. Progress
    // is reported after each sheet with the total known from the start: (1, 2), then (2, 2).
    const XlsxWorkbook book = ExcelExportService().buildWorkbook(
        *school, {}, englishWords(), [&progress](int done, int total) { progress.emplace_back(done, total); });
    ASSERT_EQ(book.sheetCount(), 2u);
    EXPECT_EQ(book.sheet(0).name(), "Students");
    EXPECT_EQ(book.sheet(1).name(), "Teachers");
    const std::vector<std::pair<int, int>> expected = {{1, 2}, {2, 2}};
    EXPECT_EQ(progress, expected);
}

TEST(ExcelWorkbook, PosterCellsNameTheirLessons) {
    auto body = exportSchoolBody();
    setMainGrid(body, 2, 4, 480, 60);
    // Session 1 (Maths of 1A, taught by Smith and Jones) lasts two slots.
    body["sessions"][0]["length"] = 2;
    const auto school = School::fromJson(body);
    const XlsxWorkbook book = ExcelExportService().buildWorkbook(*school, {}, englishWords());

    const XlsxSheet& groups = book.sheet(0);
    const int row1A = rowOfLabel(groups, "Year 1: 1A");
    // A missing label gives -1 and would make the row lookups below meaningless, so the test stops
    // here.
    ASSERT_GE(row1A, 2);
    // Axis: Monday 08:00 and 09:00 (the double lesson), Tuesday 10:00 (the multi-session), and on
    // each day the slot that starts where a lesson ends.
    const std::vector<std::string> axis = {"08:00-09:00", "09:00-10:00", "10:00-11:00", "10:00-11:00", "11:00-12:00"};
    // Column 3 is Monday 10:00, the slot after the double lesson, and column 4 is Tuesday 10:00.
    // Both carry the same label, so the checks below tell them apart by column number only.
    EXPECT_EQ(axisLabels(groups), axis);
    EXPECT_EQ(cellText(groups, row1A, 1), "Maths");
    // The group holds the two children of the multi-session, one lesson each: joined in one cell.
    EXPECT_EQ(cellText(groups, row1A, 4), "Music\nArt");
    // The merge list also holds the corner and the day names, so the lesson's merge is searched
    // for rather than expected at an index. It must cover columns 1 and 2 (08:00 and 09:00) of
    // this one row.
    bool doubleMerged = false;
    for (const auto& merge : groups.merges())
        doubleMerged |= merge.firstRow == row1A && merge.firstCol == 1 && merge.lastRow == row1A && merge.lastCol == 2;
    EXPECT_TRUE(doubleMerged);
    const XlsxStyle& lesson = groups.styleOf(*groups.cellAt(row1A, 4));
    EXPECT_EQ(lesson.fill, "3F51B5");  // the first lesson's colour stays
    EXPECT_EQ(lesson.fontColor, "FFFFFF");
    // The cell's text contains a line break, which a spreadsheet shows as separate lines only when
    // wrapping is on.
    EXPECT_TRUE(lesson.wrap);

    const XlsxSheet& teachers = book.sheet(1);
    const int jones = rowOfLabel(teachers, "Jones");
    ASSERT_GE(jones, 2);
    // A teacher's cell adds the group below the lesson. The group poster leaves that line out, as
    // its row label already names the group.
    EXPECT_EQ(cellText(teachers, jones, 1), "Maths\nYear 1: 1A");
    // Of the multi-session at Tuesday 10:00, Jones's row shows only the lesson with 1B, while the
    // row of 1A above shows Music and Art.
    EXPECT_EQ(cellText(teachers, jones, 4), "Music\nYear 1: 1B");
}

// A timetable owner that holds one multi-session itself.
class MultiSessionHolder : public MVObject, public SessionOwner {
public:
    explicit MultiSessionHolder(std::shared_ptr<Session> session) : _session(std::move(session)) {}
    // Hands out the same session on each call, so the poster sees one session with several lessons
    // inside it, not its children as separate sessions.
    std::vector<std::shared_ptr<Session>> getSessions() override { return {_session}; }

private:
    std::shared_ptr<Session> _session;
};

TEST(ExcelWorkbook, OneSessionWithTwoLessonsIsMarkedMulti) {
    const auto school = exportSchool();
    const auto multi = sessionOf(*school, 10);
    // The session is given the school's time collection by hand before the poster is built; the
    // axis label checked below, 10:00-11:00, is a slot of such a grid.
    multi->setTimeCollection(school->getTimeCollection());
    const auto holder = std::make_shared<MultiSessionHolder>(multi);
    // The constructor passes no name to MVObject, so the name is set here; the lambda given to
    // buildPosterSheet reads it back for the row label.
    holder->setName("Holder");
    XlsxWorkbook book;
    XlsxSheet& sheet = book.addSheet("P");
    buildPosterSheet(
        "Title", [](const MVObject& owner) { return owner.getName(); }, {holder}, sheet, englishWords(), false);
    // Music, Art and Music again: two distinct lessons.
    EXPECT_EQ(cellText(sheet, 2, 0), "Holder");
    // The repeated Music is listed once, and MULTI follows as a last line because one session
    // carries more than one lesson. Separate sessions sharing a cell are joined without that mark,
    // as PosterCellsNameTheirLessons shows with "Music\nArt".
    EXPECT_EQ(cellText(sheet, 2, 1), "Music\nArt\nMULTI");
    EXPECT_EQ(cellText(sheet, 1, 1), "10:00-11:00");
}

TEST(ExcelWorkbook, PosterFillFollowsTheLectureColour) {
    auto body = exportSchoolBody();
    // The override is given with a leading '#'; the style is expected to hold the six bare hex
    // digits, with white text on this dark fill.
    body["courses"][0]["studentGroups"][0]["groupLectures"][0]["colorOverride"] = "#202020";
    const auto school = School::fromJson(body);
    const XlsxWorkbook book = ExcelExportService().buildWorkbook(*school, {}, englishWords());
    const XlsxSheet& groups = book.sheet(0);
    const int row1A = rowOfLabel(groups, "Year 1: 1A");
    const auto* maths = groups.cellAt(row1A, 1);
    // The pointer is dereferenced in the next lines, so an absent cell must end the test here.
    ASSERT_NE(maths, nullptr);
    EXPECT_EQ(maths->text, "Maths");
    EXPECT_EQ(groups.styleOf(*maths).fill, "202020");
    EXPECT_EQ(groups.styleOf(*maths).fontColor, "FFFFFF");
}

TEST(ExcelWorkbook, IndividualSheetMergesALessonAndCutsItAtTheLastRow) {
    TimeCollectionData grid;
    grid.id = "1";
    grid.numberOfDays = 2;
    for (int k = 0; k < 4; ++k) {
        // Slot k starts at 480 + 60k minutes: k = 0 is 08:00 and k = 3 is 11:00, so the grid ends
        // at 12:00.
        const std::int64_t start = 480 + 60 * k;
        grid.timeSlots.push_back({k, std::to_string(8 + k) + ":00", std::to_string(9 + k) + ":00", start, 60});
    }
    // Builds a lesson that starts on a slot boundary. Its length in minutes is free, so it can
    // span several slots or run past the end of the grid.
    const auto placed = [](std::int64_t day, std::int64_t slot, std::int64_t minutes, std::string lecture) {
        SessionData session;
        session.lectureName = std::move(lecture);
        session.studentGroupName = "1A";
        session.professorName = "Smith";
        session.backgroundColor = "#1A237E";
        session.fontColor = "#FFFFFF";
        session.dayOfWeek = day;
        session.timeSlot = slot;
        session.startMinutes = 480 + 60 * slot;
        session.slotDurationMinutes = 60;
        session.durationMinutes = minutes;
        return session;
    };
    TimetableData timetable;
    // Maths covers slots 0 to 2 of the first day. Art starts at slot 2 (600 minutes, 10:00) of the
    // second day and would need slots 2 to 4, but the last slot is 3.
    timetable.sessions = {placed(0, 0, 180, "Maths"), placed(1, 2, 180, "Art")};

    XlsxWorkbook book;
    XlsxSheet& sheet = book.addSheet("1A");
    buildIndividualSheet(sheet, timetable, {grid}, ExportType::studentGroups, englishWords());
    EXPECT_EQ(cellText(sheet, 0, 0), "Time");
    EXPECT_EQ(cellText(sheet, 0, 1), "Monday");
    // The grid's own texts are "8:00" and "9:00"; the sheet pads the hours to two digits.
    EXPECT_EQ(cellText(sheet, 1, 0), "08:00-09:00");
    EXPECT_EQ(cellText(sheet, 4, 0), "11:00-12:00");
    EXPECT_EQ(cellText(sheet, 1, 1), "Maths\nSmith");  // the group's own name is left out
    ASSERT_EQ(sheet.merges().size(), 2u);
    // A slot's row is its number plus 1 and a day's column its number plus 1, because of the head
    // row and the time column. Maths starts at (1, 1), which is B2, and its three rows end at (3,
    // 1), which is B4.
    EXPECT_EQ(XlsxWorkbook::cellRef(sheet.merges()[0].firstRow, sheet.merges()[0].firstCol), "B2");
    EXPECT_EQ(XlsxWorkbook::cellRef(sheet.merges()[0].lastRow, sheet.merges()[0].lastCol), "B4");
    // Three hours from 10:00 on a grid that ends at 12:00: cut at the last row.
    EXPECT_EQ(XlsxWorkbook::cellRef(sheet.merges()[1].firstRow, sheet.merges()[1].firstCol), "C4");
    // Uncut, the merge would end at row 5 (C6), below the last slot. It stops at row 4, which is
    // C5.
    EXPECT_EQ(XlsxWorkbook::cellRef(sheet.merges()[1].lastRow, sheet.merges()[1].lastCol), "C5");
    // Row 4 is the 11:00 slot, so buildIndividualSheet itself writes no footer; the footers
    // checked in EverySheetEndsWithTheFooterBelowAnEmptyRow appear in workbooks made by
    // buildWorkbook.
    EXPECT_EQ(sheet.maxRow(), 4);
    const XlsxStyle& style = sheet.styleOf(*sheet.cellAt(1, 1));
    EXPECT_EQ(style.fill, "1A237E");
    EXPECT_EQ(style.fontColor, "FFFFFF");
    EXPECT_EQ(style.fontSize, 10);
}

TEST(ExcelWorkbook, CollidingLessonsNeverGiveOverlappingMerges) {
    TimeCollectionData grid;
    grid.id = "1";
    grid.numberOfDays = 1;
    for (int k = 0; k < 4; ++k)
        grid.timeSlots.push_back({k, std::to_string(8 + k) + ":00", std::to_string(9 + k) + ":00", 480 + 60 * k, 60});
    TimetableData timetable;
    // All three lessons fall in the same day column: the first covers rows 1 to 3, the second rows
    // 2 to 3 inside it, and the third row 1 alone. Their names, such as "L0-180", show slot and
    // minutes.
    for (const auto& [slot, minutes] :
         std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 180}, {1, 120}, {0, 60}}) {
        SessionData session;
        session.lectureName = "L" + std::to_string(slot) + "-" + std::to_string(minutes);
        session.backgroundColor = "#E3F2FD";
        session.fontColor = "#000000";
        session.timeSlot = slot;
        session.startMinutes = 480 + 60 * slot;
        session.slotDurationMinutes = 60;
        session.durationMinutes = minutes;
        timetable.sessions.push_back(session);
    }
    XlsxWorkbook book;
    XlsxSheet& sheet = book.addSheet("T");
    buildIndividualSheet(sheet, timetable, {grid}, ExportType::professors, englishWords());
    // Only the first lesson is merged. A merge for the second would overlap it, and Excel reports
    // a workbook with overlapping merges as damaged; the third takes a single row and needs none.
    ASSERT_EQ(sheet.merges().size(), 1u);
    EXPECT_EQ(sheet.merges()[0].firstRow, 1);
    EXPECT_EQ(sheet.merges()[0].lastRow, 3);
    EXPECT_EQ(cellText(sheet, 1, 1), "L0-60");  // a later lesson in the same cell replaces the earlier
}

TEST(ExcelWorkbook, EverySheetEndsWithTheFooterBelowAnEmptyRow) {
    const auto school = exportSchool();
    const XlsxWorkbook book = ExcelExportService().buildWorkbook(*school, workbookKinds, englishWords());
    // Two posters, two groups, two teachers, two rooms.
    ASSERT_EQ(book.sheetCount(), 8u);
    // The colon of "Year 1: 1A" is not allowed in a sheet name and is dropped here, while the
    // printed header checked below keeps it.
    EXPECT_EQ(book.sheet(2).name(), "Year 1 1A");
    for (std::size_t n = 0; n < book.sheetCount(); ++n) {
        const XlsxSheet& sheet = book.sheet(n);
        SCOPED_TRACE(sheet.name());
        const int last = sheet.maxRow();
        EXPECT_EQ(cellText(sheet, last, 0), "by Morvalen Timetable");
        // The footer row holds that one cell, and the row above it must have no entry at all, not
        // just empty texts.
        EXPECT_EQ(sheet.rows().at(last).size(), 1u);
        EXPECT_EQ(sheet.rows().count(last - 1), 0u);
        EXPECT_EQ(sheet.styleOf(*sheet.cellAt(last, 0)).fontColor, "9E9E9E");
        // Every page is headed with its owner. A timetable prints on one page; the posters print
        // at their size or a little less, over as many pages as they take, their heads repeated.
        ASSERT_TRUE(sheet.pageSetup().has_value());
        const XlsxPageSetup& setup = *sheet.pageSetup();
        EXPECT_TRUE(setup.landscape);
        // The first two sheets are the posters. A value of 0 leaves that direction free to take as
        // many pages as it needs, so posters go by their scale; timetables are fitted to one page
        // each way.
        EXPECT_EQ(setup.fitToWidth, n < 2 ? 0 : 1);
        EXPECT_EQ(setup.fitToHeight, n < 2 ? 0 : 1);
        // A poster repeats its two head rows and its label column on each printed page. A
        // timetable on a single page has nothing to repeat.
        EXPECT_EQ(setup.titleRows, n < 2 ? 2 : 0);
        EXPECT_EQ(setup.titleColumns, n < 2 ? 1 : 0);
        // The order is that of the sheets: posters, groups, teachers, rooms. The school yields no
        // meeting sheet although workbookKinds asks for meetings.
        const std::vector<std::string> owners = {"Students", "Teachers", "Year 1: 1A", "Year 1: 1B",
                                                 "Smith",    "Jones",    "R1",         "R2"};
        EXPECT_EQ(setup.header, owners[n]);
        if (n < 2) {
            EXPECT_GE(setup.scale, 75);
            EXPECT_LE(setup.scale, 100);
        }
    }
}

TEST(ExcelWorkbook, ATimetableTooLongForOnePageRunsOnDownRatherThanShrink) {
    auto tall = exportSchoolBody();
    // Sixty slots of 10 minutes run from 08:00 to 18:00; the usual grid below has eight slots of
    // 45 minutes and ends at 14:00.
    testing::setMainGrid(tall, 5, 60, 8 * 60, 10);
    auto usual = exportSchoolBody();
    testing::setMainGrid(usual, 5, 8, 8 * 60, 45);
    for (const bool isTall : {true, false}) {
        const auto school = School::fromJson(isTall ? tall : usual);
        const XlsxWorkbook book = ExcelExportService().buildWorkbook(*school, {ExportType::rooms}, englishWords());
        ASSERT_EQ(book.sheetCount(), 4u);
        // Sheet 2 is the first room, after the two posters.
        const XlsxPageSetup& setup = *book.sheet(2).pageSetup();
        EXPECT_EQ(setup.header, "R1");
        EXPECT_EQ(setup.fitToWidth, 1);
        // The width stays fitted to one page in both cases. Only the tall grid gets a free height,
        // and then its head row is repeated so that later pages still name the days.
        EXPECT_EQ(setup.fitToHeight, isTall ? 0 : 1) << "sixty rows on one page would print at half size";
        EXPECT_EQ(setup.titleRows, isTall ? 1 : 0);
    }
}

TEST(ExcelWorkbook, APosterBreaksItsPagesBetweenDays) {
    // Nothing placed: the posters' axis holds every slot of the week.
    const auto unplaced = [](nlohmann::ordered_json body) {
        // The body is taken by value, so the caller's JSON stays as it was. A day of -1 is enough
        // to leave a session unplaced; the hour is not touched.
        for (auto& session : body["sessions"]) session["day"] = -1;
        return body;
    };
    auto body = unplaced(exportSchoolBody());
    // Five days of ten slots: one day to a page across, printed a little smaller than its size.
    testing::setMainGrid(body, 5, 10, 8 * 60, 45);
    const auto school = School::fromJson(body);
    const XlsxWorkbook book = ExcelExportService().buildWorkbook(*school, {}, englishWords());
    for (std::size_t n = 0; n < 2; ++n) {
        const XlsxSheet& poster = book.sheet(n);
        SCOPED_TRACE(poster.name());
        const XlsxPageSetup& setup = *poster.pageSetup();
        // Each day after the first begins a page: at its day name's column.
        std::vector<int> dayColumns;
        // A day's name stands in row 0 at its first column. Column 0 is the corner, and cells
        // without text are passed over. With ten slots a day the names stand at columns 1, 11, 21,
        // 31 and 41.
        for (const auto& [col, cell] : poster.rows().at(0))
            if (col > 0 && !cell.text.empty()) dayColumns.push_back(col);
        ASSERT_EQ(dayColumns.size(), 5u);
        // The first day needs no break, as it begins the first page: the expected breaks are 11,
        // 21, 31 and 41.
        EXPECT_EQ(setup.columnBreaks, std::vector<int>(dayColumns.begin() + 1, dayColumns.end()));
        EXPECT_LT(setup.scale, 100);
        EXPECT_GE(setup.scale, 75);
    }

    // Two days of three slots: the whole week fits across one page at full size.
    auto small = unplaced(exportSchoolBody());
    testing::setMainGrid(small, 2, 3, 8 * 60, 60);
    // The school is a temporary that may be gone after this statement, so the workbook has to keep
    // its own texts for the checks below.
    const XlsxWorkbook narrow = ExcelExportService().buildWorkbook(*School::fromJson(small), {}, englishWords());
    EXPECT_TRUE(narrow.sheet(0).pageSetup()->columnBreaks.empty());
    EXPECT_EQ(narrow.sheet(0).pageSetup()->scale, 100);
}

TEST(ExcelWorkbook, ExportWritesTheWholeFileAndAFailedWriteKeepsTheEarlierOne) {
    document_testing::ScratchDirectory scratch;
    // Neither "new" nor "folder" exists yet, so the export has to create the directories.
    const std::string path = (scratch.path() / "new" / "folder" / "timetable.xlsx").string();
    ManualExecutor executor;
    ExcelExportService service;
    std::vector<std::pair<int, int>> progress;
    const std::string written = awaitTask(
        executor, service.exportWorkbook(executor, exportSchool(), {ExportType::studentGroups}, englishWords(), path,
                                         [&progress](int done, int total) { progress.emplace_back(done, total); }));
    EXPECT_EQ(written, path);
    // Two posters and two group sheets make a total of 4, and the last report must reach it.
    EXPECT_EQ(progress.back(), std::make_pair(4, 4));
    const std::string earlier = workbookFileBytes(path);
    const ZipReadBack zip(earlier);
    // One entry for each of the four sheets, plus five others.
    EXPECT_EQ(zip.names().size(), 5u + 4u);

    // Makes the next write fail at the step named "write". The setter returns the hook that was in
    // place, which is kept so it can be put back.
    const auto previous = setAtomicWriteFaultHook([](std::string_view step, const std::string&) {
        if (step == "write") throw OsFileError("Disk full", 28, "");
    });
    // This export asks for all types and so has other contents than the first; had it replaced the
    // file, the byte comparison below would show it.
    EXPECT_ANY_THROW(
        awaitTask(executor, service.exportWorkbook(executor, exportSchool(), workbookKinds, englishWords(), path)));
    // The hook is not tied to this service object, so it is restored before the test ends;
    // otherwise later writes in the same process would fail too.
    setAtomicWriteFaultHook(previous);
    EXPECT_EQ(workbookFileBytes(path), earlier);
    std::vector<std::string> left;
    // The target must be the only entry left in its folder, which shows that the failed attempt
    // leaves no partial file beside it.
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
        left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"timetable.xlsx"});
}

}  // namespace
}  // namespace morvalen
