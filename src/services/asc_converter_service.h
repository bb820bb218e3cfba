#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "import_export/asc/asc_importer.h"
#include "interfaces/task.h"

namespace morvalen {

class Executor;

// Turns an aSc Timetables XML export into a new document of our own format, which the import
// wizard then opens like a saved one.
class AscConverterService {
public:
    static constexpr const char* notAscMessage =
        "This does not look like an aSc Timetables XML export (no <timetable>/ascttversion found).";

    // Reads the source on a worker, converts it and writes the document to outputPath
    // atomically. Fails with "File not found: " + path, notAscMessage, the XML reader's error, a
    // file-size, build-size or document-size refusal, or the write's error; nothing is written
    // then.
    static Task<ConversionResult<AscImportResult>> convertFile(Executor& executor, std::string sourcePath,
                                                               std::string outputPath);

    // The steps after reading: decode, recognise, parse (once more with bare ampersands escaped
    // when the first parse fails, but never after a refusal), build. Returns the envelope to
    // write and the import result.
    static AscImportResult convertBytes(const std::string& bytes, const std::string& sourcePath,
                                        nlohmann::ordered_json& envelope);

    // The file's bytes as text by the character set its XML declaration names: UTF-8 (Windows-1252
    // when not valid UTF-8), Windows-1250, -1251 or -1252.
    static std::string _decode(std::string_view bytes);
    // Every "&" that does not begin an entity or character reference becomes "&amp;".
    static std::string _escapeBareAmpersands(std::string_view text);
};

// What convertFile answers.
using AscConversionResult = ConversionResult<AscImportResult>;

}  // namespace morvalen
