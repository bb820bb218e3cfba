/*
 * Converts the bytes of a TimeTabler CSV into a school and the JSON envelope that stores it, then
 * logs what was imported. convertFile hands convertBytes to convertAndWrite as the conversion
 * step, so convertBytes touches no file itself and uses the source path just for a name.
 */
#include "services/timetabler_converter_service.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "import_export/convert_file.h"
#include "import_export/converted_document.h"
#include "interfaces/executor.h"
#include "utils/log_sink.h"

namespace morvalen {

using Json = nlohmann::ordered_json;

TimetablerImportResult TimetablerConverterService::convertBytes(std::string_view bytes, const std::string& sourcePath,
                                                                Json& envelope) {
    const std::string textValue = decodeUtf8OrLatin1(bytes);
    // Checked before parsing, so that a foreign file gets this clear message instead of a parser's
    // complaint.
    if (!TimetablerCsvParser::looksLikeTimetabler(textValue)) throw FormatError(notTimetablerMessage);
    const TimetablerData data = TimetablerCsvParser::parse(textValue);
    // The school is named after the source file; the fixed name steps in when the path yields no
    // stem.
    std::string schoolName = fileStem(sourcePath);
    if (schoolName.empty()) schoolName = "Imported (TimeTabler)";
    TimetablerImporter importer;
    TimetablerImportResult result = importer.build(data, schoolName);
    // The envelope is made from the school that result still owns, so this must come before result
    // is handed on.
    envelope =
        convertedEnvelope(convertedMetadata("timetabler-csv", std::chrono::system_clock::now()), result.school.get());
    return result;
}

Task<TimetablerConversionResult> TimetablerConverterService::convertFile(Executor& executor, std::string sourcePath,
                                                                         std::string outputPath) {
    // A failure leaves the coroutine here, so the line below is logged only for a finished
    // conversion.
    TimetablerConversionResult converted =
        co_await convertAndWrite<TimetablerImportResult>(executor, sourcePath, outputPath, false, &convertBytes);
    const TimetablerImportResult& result = converted.result;
    std::string line = "TimetablerConverterService: imported ";
    line.append(std::to_string(result.teacherCount)).append(" teachers, ");
    line.append(std::to_string(result.roomCount)).append(" rooms, ");
    line.append(std::to_string(result.yearCount)).append(" years, ");
    line.append(std::to_string(result.groupCount)).append(" groups, ");
    line.append(std::to_string(result.lectureCount)).append(" lectures (");
    line.append(std::to_string(result.optionalCount)).append(" optional, ");
    line.append(std::to_string(result.placedCount)).append(" placed) -> ");
    line.append(outputPath);
    LogSink::write(line);
    co_return converted;
}

}  // namespace morvalen
