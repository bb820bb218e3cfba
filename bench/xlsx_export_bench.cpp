// The timetable workbook over whole schools: the placed demo school (tests/data) and the large
// generated bench school, every owner kind. A plain program printing, per school, the sheets, the
// wall times of building the workbook, encoding it and writing the file, and the file's bytes.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "bench/support/export_schools.h"
#include "export/excel/excel_export_service.h"
#include "objects/school.h"
#include "services/localization/lookup_s.h"

using namespace morvalen;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

long long millisSince(Clock::time_point began) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began).count();
}

void measure(const std::string& label, const School& school, const fs::path& scratch) {
    const ExcelExportService service;
    const auto strings = ExcelStrings::fromTable(lookupS("en"));
    const std::set<ExportType> kinds = {ExportType::studentGroups, ExportType::professors, ExportType::rooms,
                                        ExportType::meetings};
    auto began = Clock::now();
    const XlsxWorkbook book = service.buildWorkbook(school, kinds, strings);
    const long long build = millisSince(began);
    began = Clock::now();
    const std::string bytes = book.encode();
    const long long encode = millisSince(began);
    began = Clock::now();
    ExcelExportService::writeWorkbook((scratch / (label + ".xlsx")).string(), bytes);
    const long long write = millisSince(began);
    std::cout << label << ": sheets " << book.sheetCount() << ", sessions " << school.sessions().size() << ", build "
              << build << " ms, encode " << encode << " ms, write " << write << " ms, total " << build + encode + write
              << " ms, bytes " << bytes.size() << "\n";
}

}  // namespace

// With a folder argument the workbooks stay there for a look; otherwise they go with the scratch.
int main(int argc, char** argv) {
    const bool keep = argc > 1;
    const fs::path scratch = keep ? fs::path(argv[1]) : bench::makeScratchDirectory("xlsx-export-bench");
    fs::create_directories(scratch);
    bench::forEachExportSchool(MV_SOURCE_DIR, [&](const std::string& label, const std::shared_ptr<School>& school) {
        measure(label, *school, scratch);
    });
    if (!keep) fs::remove_all(scratch);
    return 0;
}
