/*
 * Converts the text of a FET file into the program's own document. convertText does the work in
 * memory: recognise, parse, check the grid size, build the school, wrap it in an envelope.
 * convertFile hands that function to convertAndWrite, which deals with the files, and then logs
 * the counts.
 */
#include "services/fet_converter_service.h"

#include <nlohmann/json.hpp>

#include "import_export/convert_file.h"
#include "import_export/converted_document.h"
#include "import_export/fet/fet_xml_parser.h"
#include "interfaces/executor.h"
#include "utils/log_sink.h"

namespace morvalen {

using Json = nlohmann::ordered_json;

FetImportResult FetConverterService::convertText(const std::string& text, const std::string& sourcePath,
                                                 Json& envelope) {
    // Checked before parsing, so a file of another kind gets this message and not a parser error.
    if (!FetXmlParser::looksLikeFet(text)) throw FormatError(notFetMessage);
    const FetData data = FetXmlParser::parse(text);
    const auto dayCount = static_cast<std::int64_t>(data.days.size());
    const auto hourCount = static_cast<std::int64_t>(data.hours.size());
    if (dayCount > fetMaxDays || hourCount > fetMaxHoursPerDay) {
        // Grids beyond what FET itself accepts are not real schools, and the week grid of every
        // teacher, room and group would grow with them.
        throw FormatError("This FET file declares " + std::to_string(dayCount) + " days and " +
                          std::to_string(hourCount) + " hours a day; FET allows at most " + std::to_string(fetMaxDays) +
                          " days and " + std::to_string(fetMaxHoursPerDay) + " hours a day.");
    }
    // The first name that is not empty wins: institution, then source file name, then the fixed
    // text.
    std::string schoolName = data.institutionName;
    if (schoolName.empty()) schoolName = fileStem(sourcePath);
    if (schoolName.empty()) schoolName = "Imported (FET)";
    FetImporter importer;
    FetImportResult result = importer.build(data, schoolName);
    // Assigned last, so the caller's envelope stays unchanged if an earlier step throws. The
    // school is only lent here; result keeps it.
    envelope = convertedEnvelope(convertedMetadata("fet-xml", std::chrono::system_clock::now()), result.school.get());
    return result;
}

Task<FetConversionResult> FetConverterService::convertFile(Executor& executor, std::string sourcePath,
                                                           std::string outputPath) {
    FetConversionResult converted =
        co_await convertAndWrite<FetImportResult>(executor, sourcePath, outputPath, true, &convertText);
    const FetImportResult& result = converted.result;
    logImportCounts("FetConverterService", result, "years", result.yearCount, result.classCount, outputPath);
    co_return converted;
}

}  // namespace morvalen
