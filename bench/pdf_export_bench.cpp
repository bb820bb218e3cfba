// The PDF export of every individual timetable: the placed demo school (tests/data, about 100
// pages) and the large generated bench school, one file per object and one combined file. A plain
// program printing, per school and mode, the pages, the seconds per 100 pages, the bytes per page
// and the font loads of the run (one per driver).
//
// The generated school comes unplaced; its sessions are laid round-robin over the grid (overlaps
// allowed), which is all an export needs.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "bench/support/bench_schools.h"
#include "export/pdf/pdf_generator.h"
#include "interfaces/directories.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "persistence/application_factory.h"
#include "persistence/document_file.h"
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

void measure(const std::string& label, const std::shared_ptr<School>& school, const fs::path& scratch, bool combine) {
    BenchDirectories directories(scratch);
    const fs::path target = scratch / (label + (combine ? "_combined" : "_single"));
    fs::remove_all(target);
    const int loadsBefore = pdf::PDFStyleManager::fontLoadCount();
    pdf::PDFGenerator generator(school, pdf::PdfStrings::current(), MV_BUILD_DIR, &directories);
    int pages = 0;
    const auto began = std::chrono::steady_clock::now();
    for (const auto type : {pdf::ExportType::studentGroups, pdf::ExportType::professors, pdf::ExportType::rooms,
                            pdf::ExportType::standBy, pdf::ExportType::meetings}) {
        pdf::PDFExportConfig config;
        config.exportType = type;
        config.saveLocation = (target / "out").string();
        config.combinePdfs = combine;
        pages += static_cast<int>(generator.getItemsForExport(type).size());
        try {
            generator.generatePDFs(config);
        } catch (const pdf::PDFGenerationException& error) {
            std::cout << label << ": failed: " << error.toString() << "\n";
            return;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::uintmax_t files = 0;
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(target)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        bytes += entry.file_size();
    }
    std::printf("%s %s: pages %d, files %ju, %.2f s, %.2f s per 100 pages, %.0f bytes per page, font loads %d\n",
                label.c_str(), combine ? "combined" : "single", pages, files, seconds,
                pages > 0 ? seconds * 100 / pages : 0.0, pages > 0 ? static_cast<double>(bytes) / pages : 0.0,
                pdf::PDFStyleManager::fontLoadCount() - loadsBefore);
}

}  // namespace

int main() {
    const fs::path scratch = fs::temp_directory_path() / ("mv-pdf-export-bench-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    const auto demo = loadDocument(std::string(MV_SOURCE_DIR) + "/tests/data/demo_school_placed.mvx");
    measure("demo", demo, scratch, false);
    measure("demo", demo, scratch, true);
    const auto large = bench::makeBenchSchool(bench::shapeOf(bench::BenchSize::large));
    layRoundRobin(*large);
    measure("large", large, scratch, false);
    measure("large", large, scratch, true);
    fs::remove_all(scratch);
    return 0;
}
