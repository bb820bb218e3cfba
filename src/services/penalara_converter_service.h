#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "import_export/importer.h"
#include "interfaces/task.h"

namespace morvalen {

class Executor;

// Turns a Peñalara GHC XML file into a new document of our own format, which the import wizard
// then opens like a saved one.
class PenalaraConverterService {
public:
    // Reads the source on a worker, converts it and writes the document to outputPath
    // atomically; the result names outputPath and the warnings. Fails with "File not found: " +
    // path, or with "Error parsing GHC file: " + the error of reading, parsing, building or
    // writing; nothing is written then.
    static Task<ConversionResult<ImportNotes>> convertFile(Executor& executor, std::string sourcePath,
                                                           std::string outputPath);

    // The envelope of the converted document made from the file's bytes, its warnings into
    // `warnings` when given; throws the error that convertFile wraps.
    static nlohmann::ordered_json convertBytes(const std::string& bytes, std::vector<std::string>* warnings = nullptr);

    // Latin-1 when the head declares an 8859, 1252, Latin or ANSI encoding; otherwise UTF-8, or
    // Latin-1 when the bytes are not valid UTF-8.
    static std::string _decode(std::string_view bytes);
};

// What convertFile answers.
using PenalaraConversionResult = ConversionResult<ImportNotes>;

}  // namespace morvalen
