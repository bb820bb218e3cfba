#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "import_export/timetabler/timetabler_importer.h"
#include "interfaces/task.h"

namespace morvalen {

class Executor;

// Turns a TimeTabler CSV export into a new document of our own format, which the import wizard
// then opens like a saved one.
class TimetablerConverterService {
public:
    static constexpr const char* notTimetablerMessage =
        "This does not look like a TimeTabler CSV (no TC/SB/RM basic-data lines or Day,Period,\xE2\x80\xA6,C lesson "
        "rows found).";

    // Reads the source on a worker, converts it and writes the document to outputPath
    // atomically. Fails with "File not found: " + path, notTimetablerMessage, a file-size,
    // row-count, grid, build-size or document-size refusal, or the write's error; nothing is
    // written then.
    static Task<ConversionResult<TimetablerImportResult>> convertFile(Executor& executor, std::string sourcePath,
                                                                      std::string outputPath);

    // The steps after reading: decode (UTF-8, else Latin-1), recognise, parse, build. Returns the
    // envelope to write and the import result.
    static TimetablerImportResult convertBytes(std::string_view bytes, const std::string& sourcePath,
                                               nlohmann::ordered_json& envelope);
};

// What convertFile answers.
using TimetablerConversionResult = ConversionResult<TimetablerImportResult>;

}  // namespace morvalen
