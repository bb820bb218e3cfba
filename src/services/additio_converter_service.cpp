/*
 * Turns the bytes of an Additio CSV export into a document envelope and logs what was imported.
 * convertFile hands convertBytes to the shared read, convert and write helper and resumes with the
 * finished result, while convertBytes does the conversion without touching any file itself.
 */
#include "services/additio_converter_service.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "import_export/convert_file.h"
#include "import_export/converted_document.h"
#include "interfaces/executor.h"
#include "utils/log_sink.h"

namespace morvalen {

using Json = nlohmann::ordered_json;

AdditioImportResult AdditioConverterService::convertBytes(std::string_view bytes, const std::string& sourcePath,
                                                          Json& envelope) {
    const std::string textValue = decodeUtf8OrLatin1(bytes);
    // Tested on the decoded text before parsing, so an unrelated file is refused with a clear
    // message.
    if (!AdditioCsvParser::looksLikeAdditio(textValue)) throw FormatError(notAdditioMessage);
    const std::string stem = fileStem(sourcePath);
    const auto groups = AdditioCsvParser::parseAll(textValue, stem);
    // A single group named "5A" names the school "5A"; with several groups, or none, the file's
    // stem is used. The size test also keeps front() away from an empty list.
    const std::string schoolName = groups.size() == 1 ? groups.front().name : stem;
    AdditioImporter importer;
    AdditioImportResult result = importer.buildAll(groups, schoolName);
    // The envelope leaves through the reference parameter, because the return value carries the
    // counts that the summary needs.
    envelope =
        convertedEnvelope(convertedMetadata("additio-csv", std::chrono::system_clock::now()), result.school.get());
    return result;
}

// The paths are taken by value so that they live in the coroutine frame; outputPath is read again
// after the wait.
Task<AdditioConversionResult> AdditioConverterService::convertFile(Executor& executor, std::string sourcePath,
                                                                   std::string outputPath) {
    AdditioConversionResult converted =
        co_await convertAndWrite<AdditioImportResult>(executor, sourcePath, outputPath, false, &convertBytes);
    const AdditioImportResult& result = converted.result;
    // Reached only after success, since a failure is thrown out of the co_await above.
    std::string line = "AdditioConverterService: imported ";
    line.append(std::to_string(result.gradeCount)).append(" grades, ");
    line.append(std::to_string(result.sectionCount)).append(" sections, ");
    line.append(std::to_string(result.lectureCount)).append(" lectures (");
    line.append(std::to_string(result.optionalCount)).append(" optional), ");
    line.append(std::to_string(result.teacherCount)).append(" teachers, ");
    line.append(std::to_string(result.studentTotal)).append(" students -> ");
    line.append(outputPath);
    LogSink::write(line);
    co_return converted;
}

}  // namespace morvalen
