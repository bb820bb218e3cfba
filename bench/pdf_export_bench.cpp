// The PDF export of every individual timetable: the placed demo school (tests/data, about 100
// pages) and the large generated bench school, one file per object and one combined file. A plain
// program printing, per school and mode, the pages, the seconds per 100 pages, the bytes per page
// and the font loads of the run (one per driver).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "bench/support/export_schools.h"
#include "export/pdf/pdf_generator.h"
#include "objects/school.h"

using namespace morvalen;
namespace fs = std::filesystem;

namespace {

void measure(const std::string& label, const std::shared_ptr<School>& school, const fs::path& scratch, bool combine) {
    bench::ScratchDirectories directories(scratch);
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
    const fs::path scratch = bench::makeScratchDirectory("pdf-export-bench");
    bench::forEachExportSchool(MV_SOURCE_DIR, [&](const std::string& label, const std::shared_ptr<School>& school) {
        measure(label, school, scratch, false);
        measure(label, school, scratch, true);
    });
    fs::remove_all(scratch);
    return 0;
}
