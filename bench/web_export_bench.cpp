// The web timetable export over whole schools: the placed demo school (tests/data) and the large
// generated bench school, all owner kinds. A plain program printing, per school, the items, the
// wall time of one export, the files written and their bytes.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "bench/support/export_schools.h"
#include "objects/school.h"
#include "services/export/export_orchestrator.h"
#include "solver_cpsat/oss_licenses.h"

using namespace morvalen;
namespace fs = std::filesystem;

namespace {

void measure(const std::string& label, const School& school, const fs::path& scratch) {
    bench::ScratchDirectories directories(scratch);
    AssetTextBundle assets(MV_SOURCE_DIR);
    ExportOrchestrator orchestrator(assets, directories);
    const fs::path target = scratch / label;
    fs::remove_all(target);
    const ExportConfig config{
        {ExportType::studentGroups, ExportType::professors, ExportType::rooms, ExportType::meetings}, target.string()};
    const auto began = std::chrono::steady_clock::now();
    const auto result = orchestrator.exportNow(config, school);
    const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    if (!result.success) {
        std::cout << label << ": failed: " << result.errorMessage.value_or("") << "\n";
        return;
    }
    std::uintmax_t files = 0;
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(target)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        bytes += entry.file_size();
    }
    std::cout << label << ": items " << result.itemCount << ", sessions " << school.sessions().size() << ", time "
              << wall.count() << " ms, files " << files << ", bytes " << bytes << "\n";
}

}  // namespace

int main() {
    const fs::path scratch = bench::makeScratchDirectory("web-export-bench");
    bench::forEachExportSchool(MV_SOURCE_DIR, [&](const std::string& label, const std::shared_ptr<School>& school) {
        measure(label, *school, scratch);
    });
    fs::remove_all(scratch);
    return 0;
}
