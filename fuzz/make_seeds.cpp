// Writes the seeds no test fixture holds: the program's own blank spreadsheet template (an XLSX
// workbook, so also a ZIP archive) and a small saved document (a new school with its defaults).
// Usage: fuzz_make_seeds DIRECTORY
#include <fstream>
#include <iostream>

#include "import_export/excel_template/excel_template_builder.h"
#include "objects/school.h"
#include "persistence/document_contents.h"
#include "persistence/document_metadata.h"

namespace {

bool writeSeed(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: fuzz_make_seeds DIRECTORY\n";
        return 2;
    }
    using namespace morvalen;
    const std::string directory = argv[1];
    const auto school = School::create("Seed School");
    const bool written =
        writeSeed(directory + "/template.xlsx", ExcelTemplateBuilder::build()) &&
        writeSeed(directory + "/new_school.mvx", DocumentContents::savedText(DocumentMetadata(), *school));
    return written ? 0 : 1;
}
