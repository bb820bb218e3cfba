#include "export/excel/excel_export_service.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <system_error>

#include "exceptions/errors.h"
#include "export/excel/excel_format_utils.h"
#include "export/excel/individual_sheet_builder.h"
#include "export/excel/poster_sheet_builder.h"
#include "interfaces/executor.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "objects/student_group.h"
#include "persistence/atomic_file.h"

namespace morvalen {
namespace {

// Printed sizes as spreadsheet programs print them: a width unit is about the width of a digit
// of the 11 pt default font, and the narrower of A4 and Letter in landscape, less the margins,
// holds about 734 pt.
constexpr double pointsPerWidthUnit = 5.6;
constexpr double columnPadding = 3.75;
constexpr double defaultColumnWidth = 8.43;
constexpr double printableWidth = 734;
// No sheet is printed below this share of its size, so that its 8 pt footer stays at 6 pt.
constexpr int smallestScale = 75;

double printedWidth(const XlsxSheet& sheet, int col) {
    const auto found = sheet.colWidths().find(col);
    return (found == sheet.colWidths().end() ? defaultColumnWidth : found->second) * pointsPerWidthUnit + columnPadding;
}

// A poster prints its days across as many pages as they need, whole days to a page where they
// fit, its title rows and its owners' column on every page; squeezed onto one page across, a
// school's week would be too small to read.
XlsxPageSetup posterPageSetup(const XlsxSheet& sheet, const std::vector<int>& dayStarts, std::string header) {
    XlsxPageSetup setup;
    setup.landscape = true;
    setup.titleRows = 2;
    setup.titleColumns = 1;
    setup.header = std::move(header);
    if (dayStarts.empty() || sheet.colWidths().empty()) return setup;
    const int end = sheet.colWidths().rbegin()->first + 1;
    std::vector<std::pair<int, int>> days;
    for (std::size_t d = 0; d < dayStarts.size(); ++d) {
        days.emplace_back(dayStarts[d], d + 1 < dayStarts.size() ? dayStarts[d + 1] : end);
    }
    const auto widthOf = [&sheet](int first, int last) {
        double width = 0;
        for (int col = first; col < last; ++col) width += printedWidth(sheet, col);
        return width;
    };
    const double titles = printedWidth(sheet, 0);
    double widestDay = 0;
    for (const auto& [first, last] : days) widestDay = std::max(widestDay, widthOf(first, last));
    int scale = 100;
    if (titles + widestDay > printableWidth) {
        scale = std::max(smallestScale, static_cast<int>(std::floor(100 * printableWidth / (titles + widestDay))));
    }
    setup.scale = scale;
    const double room = printableWidth * 100 / scale - titles;
    double used = 0;
    for (const auto& [first, last] : days) {
        const double width = widthOf(first, last);
        if (used > 0 && used + width > room) {
            setup.columnBreaks.push_back(first);
            used = 0;
        }
        if (width <= room) {
            used += width;
            continue;
        }
        // A day wider than a page even at the smallest scale breaks between its slots.
        for (int col = first; col < last; ++col) {
            const double column = printedWidth(sheet, col);
            if (used > 0 && used + column > room) {
                setup.columnBreaks.push_back(col);
                used = 0;
            }
            used += column;
        }
    }
    return setup;
}

// A timetable prints on one page, unless that page would shrink it below the smallest scale (a
// long day of tall cells): then it keeps its width on the page and runs on to a second page
// down, its day names repeated.
XlsxPageSetup timetablePageSetup(const XlsxSheet& sheet, std::string header) {
    constexpr double defaultRowHeight = 15;
    constexpr double printableHeight = 518;  // the lower of A4 and Letter, less the margins
    double width = 0;
    for (int col = 0; col <= sheet.maxCol(); ++col) width += printedWidth(sheet, col);
    double height = 0;
    for (int row = 0; row <= sheet.maxRow(); ++row) {
        const auto found = sheet.rowHeights().find(row);
        height += found == sheet.rowHeights().end() ? defaultRowHeight : found->second;
    }
    const double scale =
        std::min({1.0, printableWidth / std::max(width, 1.0), printableHeight / std::max(height, 1.0)});
    XlsxPageSetup setup{true, 1, 1, 0, 0};
    if (scale * 100 < smallestScale) {
        setup.fitToHeight = 0;
        setup.titleRows = 1;
    }
    setup.header = std::move(header);
    return setup;
}

}  // namespace

std::vector<ExportItem> ExcelExportService::createItems(const School& school, const std::set<ExportType>& types) const {
    return createExportItems(school, types);
}

XlsxWorkbook ExcelExportService::buildWorkbook(const School& school, const std::set<ExportType>& types,
                                               const ExcelStrings& strings, const Progress& progress) const {
    const auto items = createItems(school, types);
    const auto timeCollections = _timeCollections.extractTimeCollections(items);
    const auto timetables = _timetables.extractTimetables(items);
    std::map<std::string, const TimeCollectionData*> collectionById;
    for (const auto& collection : timeCollections) collectionById.emplace(collection.id, &collection);

    XlsxWorkbook workbook;
    std::set<std::string> used;
    const int total = static_cast<int>(items.size()) + 2;
    const auto report = [&progress, total](int done) {
        if (progress) progress(done, total);
    };

    std::vector<std::shared_ptr<MVObject>> groups;
    for (const auto& group : school.studentGroups()) groups.push_back(group);
    XlsxSheet& groupPoster = workbook.addSheet(sanitizeSheetName(strings.studentsPosterTitle, used));
    const auto groupDays = buildPosterSheet(
        strings.studentGroupsLabel, [](const MVObject& owner) { return owner.getDescription(); }, groups, groupPoster,
        strings, false);
    report(1);

    std::vector<std::shared_ptr<MVObject>> teachers;
    for (const auto& teacher : school.professors()) teachers.push_back(teacher);
    XlsxSheet& teacherPoster = workbook.addSheet(sanitizeSheetName(strings.teachersPosterTitle, used));
    const auto teacherDays = buildPosterSheet(
        strings.professorsLabel, [](const MVObject& owner) { return owner.getName(); }, teachers, teacherPoster,
        strings, true);
    report(2);

    for (std::size_t j = 0; j < items.size(); ++j) {
        const TimetableData& timetable = timetables.at(j);
        std::vector<TimeCollectionData> collections;
        for (const auto& id : timetable.timeCollectionIds) {
            const auto found = collectionById.find(id);
            if (found != collectionById.end()) collections.push_back(*found->second);
        }
        buildIndividualSheet(workbook.addSheet(sanitizeSheetName(items[j].name, used)), timetable, collections,
                             items[j].type, strings);
        report(static_cast<int>(j) + 3);
    }

    // Printed, every page says whose it is in its header (the sheet's tab is not printed). An
    // item's timetable fits one page; the posters run over as many pages as their days and owners
    // need, their heads repeated on every page. Only the posters name print titles: an item's sheet
    // never spans two pages, and a print title on each of a school's hundred sheets makes
    // LibreOffice take a minute to open the workbook.
    for (std::size_t n = 0; n < workbook.sheetCount(); ++n) {
        XlsxSheet& sheet = workbook.sheet(n);
        sheet.setCell(sheet.maxRow() + 2, 0, strings.byline, excel_styles::footerStyle);
        sheet.fitRowHeights();
        if (n >= 2) sheet.setPageSetup(timetablePageSetup(sheet, items[n - 2].name));
    }
    groupPoster.setPageSetup(posterPageSetup(groupPoster, groupDays, strings.studentsPosterTitle));
    teacherPoster.setPageSetup(posterPageSetup(teacherPoster, teacherDays, strings.teachersPosterTitle));
    return workbook;
}

void ExcelExportService::writeWorkbook(const std::string& outputPath, const std::string& bytes) {
    const std::filesystem::path parent = std::filesystem::path(outputPath).parent_path();
    if (!parent.empty()) {
        std::error_code error;
        std::filesystem::create_directories(parent, error);
        if (error) throw FileSystemError("Cannot create " + parent.string() + ": " + error.message());
    }
    writeFileAtomically(outputPath, bytes);
}

Task<std::string> ExcelExportService::exportWorkbook(Executor& executor, std::shared_ptr<School> school,
                                                     std::set<ExportType> types, ExcelStrings strings,
                                                     std::string outputPath, Progress progress) {
    if (!school) throw StateError("No school to export");
    std::string bytes = buildWorkbook(*school, types, strings, progress).encode();
    auto work = [outputPath, bytes = std::move(bytes)] { writeWorkbook(outputPath, bytes); };
    auto writing = runBlocking(executor, std::move(work));
    co_await writing;
    co_return outputPath;
}

}  // namespace morvalen
