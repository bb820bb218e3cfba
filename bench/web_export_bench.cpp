// The web timetable export over whole schools: the placed demo school (tests/data) and the large
// generated bench school, all owner kinds. A plain program printing, per school, the items, the
// wall time of one export, the files written and their bytes.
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
#include "interfaces/directories.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "persistence/application_factory.h"
#include "persistence/document_file.h"
#include "services/export/export_orchestrator.h"
#include "solver_cpsat/oss_licenses.h"
#include "time/time_collection.h"

using namespace morvalen;
namespace fs = std::filesystem;

namespace {

class BenchDirectories : public Directories {
public:
    explicit BenchDirectories(fs::path root) : _root(std::move(root)) {}
    fs::path applicationSupport() const override { return _root / "support"; }
    fs::path documents() const override { return _root; }
    fs::path temporary() const override { return _root; }

private:
    fs::path _root;
};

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

void measure(const std::string& label, const School& school, const fs::path& scratch) {
    BenchDirectories directories(scratch);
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
    const fs::path scratch = fs::temp_directory_path() / ("mv-web-export-bench-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    const auto demo = loadDocument(std::string(MV_SOURCE_DIR) + "/tests/data/demo_school_placed.mvx");
    measure("demo", *demo, scratch);
    const auto large = bench::makeBenchSchool(bench::shapeOf(bench::BenchSize::large));
    layRoundRobin(*large);
    measure("large", *large, scratch);
    fs::remove_all(scratch);
    return 0;
}
