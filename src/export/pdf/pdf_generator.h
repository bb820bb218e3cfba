#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "export/pdf/pdf_export_config.h"
#include "export/pdf/pdf_layout.h"
#include "export/pdf/pdf_log.h"
#include "export/pdf/pdf_strings.h"
#include "export/pdf/pdf_style_manager.h"
#include "interfaces/yield_hook.h"

namespace morvalen {
class Directories;
class MVObject;
class School;
}  // namespace morvalen

namespace morvalen::pdf {

class IndividualTimetableGenerator;

// The PDF export: checks the request and the school, draws one page per object (or one school
// report), optionally combines the pages behind a table of contents, names the files and writes
// them into the chosen folder. Progress is reported after each object; a cancel is honoured
// between objects. One driver serves one export run of the dialog.
class PDFGenerator {
public:
    using Progress = std::function<void(int done, int total)>;

    // assetRoot holds the "assets" folder (fonts); directories give the documents folder and the
    // uploaded logos (none: the XDG folders); the hook runs between pages and objects.
    PDFGenerator(std::shared_ptr<School> school, PdfStrings strings, std::filesystem::path assetRoot,
                 const Directories* directories = nullptr, YieldHook yieldHook = {});
    ~PDFGenerator();

    // The paths written; failures are PDFGenerationExceptions.
    std::vector<std::string> generatePDFs(const PDFExportConfig& config, const Progress& onProgress = {},
                                          const CancellationToken* token = nullptr);
    // One file of the objects of every type, in the order given.
    std::vector<std::string> generateCombinedPDF(const std::vector<ExportType>& exportTypes,
                                                 const PDFExportConfig& config, const Progress& onProgress = {},
                                                 const CancellationToken* token = nullptr);

    PDFStyleManager& styleManager() { return _styles; }
    std::vector<std::shared_ptr<MVObject>> getItemsForExport(ExportType exportType) const;
    static std::string sanitizeFilename(std::string_view text);
    static std::string getItemName(const MVObject& item);
    static std::string getItemLabel(const MVObject& item);
    static int tocEntriesPerPage(const PDFExportConfig& config);

private:
    void _validateConfig(const PDFExportConfig& config);
    void _validateData(const School& school) const;
    std::vector<std::string> _generateIndividualTimetables(const PDFExportConfig& config, const Progress& onProgress,
                                                           const CancellationToken* token);
    std::string _generateSchoolReport(const PDFExportConfig& config, bool forProfessors);
    std::vector<std::string> _generateCombinedPDF(IndividualTimetableGenerator& generator,
                                                  const std::vector<std::shared_ptr<MVObject>>& items,
                                                  const PDFExportConfig& config, const Progress& onProgress,
                                                  const CancellationToken* token,
                                                  std::optional<std::string> fileName = std::nullopt);
    void _addTocPages(PdfDocument& document, const std::vector<std::string>& labels, const PDFExportConfig& config);
    std::string _savePDF(const PdfDocument& document, const PDFExportConfig& config, const std::string& fileName);
    std::filesystem::path _getDefaultSaveLocation() const;
    std::string _getReportFilename(bool forProfessors) const;
    std::string _uniqueName(const std::filesystem::path& folder, const std::string& fileName);

    std::shared_ptr<School> _school;
    PdfStrings _strings;
    std::unique_ptr<Directories> _ownDirectories;
    const Directories* _directories;
    YieldHook _yield;
    PDFStyleManager _styles;
    std::set<std::string> _written;  // paths written by this driver, for unique names
    PdfLogger _log{"PDFGenerator"};
};

}  // namespace morvalen::pdf
