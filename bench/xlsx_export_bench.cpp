// The timetable workbook over whole schools: the placed demo school (tests/data) and the large
// generated bench school, every owner kind. A plain program printing, per school, the sheets, the
// wall times of building the workbook, encoding it and writing the file, and the file's bytes.
//
// The generated school comes unplaced; its sessions are laid round-robin over the grid (overlaps
// allowed), which is all an export needs.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "bench/support/bench_schools.h"
#include "export/excel/excel_export_service.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "persistence/application_factory.h"
#include "persistence/document_file.h"
#include "services/localization/lookup_s.h"
#include "time/time_collection.h"

using namespace morvalen;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

std::shared_ptr<School> loadDocument(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return ApplicationFactory::createSchoolFromJson(parseDocumentText(text.str()).at("school"));
}

void layRoundRobin(School& school) {
    const auto grid = school.getTimeCollection();
    if (!grid || grid->getDays() == 0) return;
    std::int64_t next = 0;
    for (const auto& session : school.sessions()) {
        const int day = static_cast<int>(next % grid->getDays());
        const int slots = grid->getNumSlots(day);
        if (slots == 0) continue;
        session->setLocation(day, (next / grid->getDays()) % slots);
        ++next;
    }
}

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
    const fs::path scratch =
        keep ? fs::path(argv[1]) : fs::temp_directory_path() / ("mv-xlsx-export-bench-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    const auto demo = loadDocument(std::string(MV_SOURCE_DIR) + "/tests/data/demo_school_placed.mvx");
    measure("demo", *demo, scratch);
    const auto large = bench::makeBenchSchool(bench::shapeOf(bench::BenchSize::large));
    layRoundRobin(*large);
    measure("large", *large, scratch);
    if (!keep) fs::remove_all(scratch);
    return 0;
}
