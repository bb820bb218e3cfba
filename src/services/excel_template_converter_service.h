#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "import_export/excel_template/excel_template_importer.h"
#include "import_export/excel_template/excel_template_validator.h"
#include "interfaces/task.h"

namespace morvalen {

class Executor;

// Turns a filled spreadsheet template (.xlsx) into a new document of our own format, and writes
// the blank template that users fill in.
class ExcelTemplateConverterService {
public:
    static constexpr const char* unreadableMessage =
        "Could not read this as an .xlsx workbook. Download the Morvalen template, fill it in, and save it as .xlsx.";
    static constexpr const char* notTemplateMessage =
        "This workbook has no Teachers / Rooms / Courses / Lectures tab \xE2\x80\x94 use the Morvalen import "
        "template.";

    // Reads the workbook on a worker, converts it and writes the document to outputPath
    // atomically. Fails with "File not found: " + path, unreadableMessage (the reason goes to the
    // log), notTemplateMessage, ExcelTemplateValidationException when lectures name teachers,
    // rooms or courses the workbook does not list, a build-size or document-size refusal, or the
    // write's error; nothing is written then.
    static Task<ConversionResult<ExcelTemplateImportResult>> convertFile(Executor& executor, std::string sourcePath,
                                                                         std::string outputPath);

    // The steps after reading the file's bytes. Returns the envelope to write and the import result.
    static ExcelTemplateImportResult convertBytes(const std::string& bytes, const std::string& sourcePath,
                                                  nlohmann::ordered_json& envelope);

    // Writes the blank template to path on a worker, atomically: a failed write leaves an
    // existing file as it was.
    static Task<void> writeTemplate(Executor& executor, std::string path);
};

// What convertFile answers.
using ExcelTemplateConversionResult = ConversionResult<ExcelTemplateImportResult>;

}  // namespace morvalen
