#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "import_export/additio/additio_importer.h"
#include "interfaces/task.h"

namespace morvalen {

class Executor;

// Turns an Additio CSV roster export into a new document of our own format, which the import
// wizard then opens like a saved one.
class AdditioConverterService {
public:
    static constexpr const char* notAdditioMessage =
        "This does not look like an Additio CSV export (no student/roster columns found).";

    // Reads the source on a worker, converts it and writes the document to outputPath
    // atomically. Fails with "File not found: " + path, notAdditioMessage, a file-size,
    // cell-count, build-size or document-size refusal, or the write's error; nothing is written
    // then.
    static Task<ConversionResult<AdditioImportResult>> convertFile(Executor& executor, std::string sourcePath,
                                                                   std::string outputPath);

    // The steps after reading: decode (UTF-8, else Latin-1), recognise, parse, build. Returns the
    // envelope to write and the import result.
    static AdditioImportResult convertBytes(std::string_view bytes, const std::string& sourcePath,
                                            nlohmann::ordered_json& envelope);
};

// What convertFile answers.
using AdditioConversionResult = ConversionResult<AdditioImportResult>;

}  // namespace morvalen
