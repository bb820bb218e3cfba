#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "export/excel/excel_strings.h"
#include "export/excel/xlsx_writer.h"
#include "interfaces/task.h"
#include "services/export/export_item.h"
#include "services/export/extractors/time_collection_extractor.h"
#include "services/export/extractors/timetable_extractor.h"

namespace morvalen {

class Executor;
class School;

// The timetable workbook: the student-group poster, the teacher poster and one sheet per export
// item of the chosen kinds, each ending with a footer line. Failures pass on unchanged.
class ExcelExportService {
public:
    using Progress = std::function<void(int done, int total)>;

    // Builds the workbook, then writes it to outputPath (missing folders are made) so that the
    // path holds the earlier file or the whole new one, never a part: the write is the one wait,
    // done off the executor's thread. Answers the path.
    Task<std::string> exportWorkbook(Executor& executor, std::shared_ptr<School> school, std::set<ExportType> types,
                                     ExcelStrings strings, std::string outputPath, Progress progress = {});

    // The whole workbook in memory, reporting (done, total) after each sheet.
    XlsxWorkbook buildWorkbook(const School& school, const std::set<ExportType>& types, const ExcelStrings& strings,
                               const Progress& progress = {}) const;

    // Makes the parent folders and replaces the file atomically; throws OsFileError or
    // FileSystemError.
    static void writeWorkbook(const std::string& outputPath, const std::string& bytes);

    std::vector<ExportItem> createItems(const School& school, const std::set<ExportType>& types) const;

private:
    TimeCollectionExtractor _timeCollections;
    TimetableExtractor _timetables;
};

}  // namespace morvalen
