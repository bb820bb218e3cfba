#include "services/timetabler_converter_service.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "import_export/converted_document.h"
#include "interfaces/executor.h"
#include "utils/log_sink.h"

namespace morvalen {

using Json = nlohmann::ordered_json;

TimetablerImportResult TimetablerConverterService::convertBytes(std::string_view bytes, const std::string& sourcePath,
                                                                Json& envelope) {
    const std::string textValue = isValidUtf8(bytes) ? std::string(bytes) : decodeLatin1(bytes);
    if (!TimetablerCsvParser::looksLikeTimetabler(textValue)) throw FormatError(notTimetablerMessage);
    const TimetablerData data = TimetablerCsvParser::parse(textValue);
    std::string schoolName = fileStem(sourcePath);
    if (schoolName.empty()) schoolName = "Imported (TimeTabler)";
    TimetablerImporter importer;
    TimetablerImportResult result = importer.build(data, schoolName);
    envelope =
        convertedEnvelope(convertedMetadata("timetabler-csv", std::chrono::system_clock::now()), result.school.get());
    return result;
}

Task<TimetablerConversionResult> TimetablerConverterService::convertFile(Executor& executor, std::string sourcePath,
                                                                         std::string outputPath) {
    TimetablerImportResult result;
    auto converting =
        readConvertAndWrite(executor, sourcePath, outputPath, false, [&result, sourcePath](const std::string& bytes) {
            Json envelope;
            result = convertBytes(bytes, sourcePath, envelope);
            return envelope;
        });
    co_await converting;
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
    co_return TimetablerConversionResult{outputPath, std::move(result)};
}

}  // namespace morvalen
