#include "export/excel/excel_export_service.h"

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
    buildPosterSheet(
        strings.studentGroupsLabel, [](const MVObject& owner) { return owner.getDescription(); }, groups,
        workbook.addSheet(sanitizeSheetName(strings.studentsPosterTitle, used)), strings, false);
    report(1);

    std::vector<std::shared_ptr<MVObject>> teachers;
    for (const auto& teacher : school.professors()) teachers.push_back(teacher);
    buildPosterSheet(
        strings.professorsLabel, [](const MVObject& owner) { return owner.getName(); }, teachers,
        workbook.addSheet(sanitizeSheetName(strings.teachersPosterTitle, used)), strings, true);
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

    // Printed, a sheet's week stays on one page across; an item's timetable fits one page, and the
    // two posters grow downwards as they need, their heads repeated on every page. Only the
    // posters name print titles: an item's sheet never spans two pages, and a print title on each
    // of a school's hundred sheets makes LibreOffice take a minute to open the workbook.
    for (std::size_t n = 0; n < workbook.sheetCount(); ++n) {
        XlsxSheet& sheet = workbook.sheet(n);
        sheet.setCell(sheet.maxRow() + 2, 0, strings.byline, excel_styles::footerStyle);
        sheet.fitRowHeights();
        const bool poster = n < 2;
        sheet.setPageSetup(XlsxPageSetup{true, 1, poster ? 0 : 1, poster ? 2 : 0, poster ? 1 : 0});
    }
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
