#pragma once

#include <string>

#include "import_export/fet/fet_importer.h"
#include "interfaces/task.h"

namespace morvalen {

class Executor;

// Turns a FET ".fet" project file into a new document of our own format, which the import wizard
// then opens like a saved one.
class FetConverterService {
public:
    static constexpr const char* notFetMessage =
        "This does not look like a FET .fet project file (no <fet>/Days_List/Activities_List found).";

    // Reads the source on a worker, converts it and writes the document to outputPath
    // atomically. Fails with "File not found: " + path, notFetMessage, the XML reader's error, a
    // file-size or document-size refusal, or the write's error; nothing is written then.
    static Task<ConversionResult<FetImportResult>> convertFile(Executor& executor, std::string sourcePath,
                                                               std::string outputPath);

    // The conversion of a source text already read (steps after reading): recognise, parse, build.
    // Returns the envelope to write and the import result.
    static FetImportResult convertText(const std::string& text, const std::string& sourcePath,
                                       nlohmann::ordered_json& envelope);
};

// What convertFile answers.
using FetConversionResult = ConversionResult<FetImportResult>;

}  // namespace morvalen
