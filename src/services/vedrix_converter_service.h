#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "import_export/importer.h"
#include "interfaces/task.h"

namespace morvalen {

class Executor;

// Turns a Vedrix ".hor" file (a ZIP archive with the timetable's XML, or the XML itself) into a
// new document of our own format, which the import wizard then opens like a saved one.
class VedrixConverterService {
public:
    // Reads the source on a worker, converts it and writes the document to outputPath
    // atomically; the result names outputPath and the warnings. Fails with "File not found: " + path, or with
    // "Error parsing file: " + the error of reading, unpacking, parsing, building or writing;
    // nothing is written then.
    static Task<ConversionResult<ImportNotes>> convertFile(Executor& executor, std::string sourcePath,
                                                           std::string outputPath);

    // The envelope of the converted document made from the file's bytes, its warnings into
    // `warnings` when given; throws the error that convertFile wraps.
    static nlohmann::ordered_json convertBytes(const std::string& bytes, std::vector<std::string>* warnings = nullptr);
};

// What convertFile answers.
using VedrixConversionResult = ConversionResult<ImportNotes>;

}  // namespace morvalen
