/*
 * Chains raw bytes through source text and a parsed school to the finished envelope in
 * convertBytes, which convertFile hands as a callback to the shared helper that works on paths.
 */
#include "services/vedrix_converter_service.h"

#include <nlohmann/json.hpp>

#include "import_export/converted_document.h"
#include "import_export/vedrix/vedrix_reader.h"

namespace morvalen {

using Json = nlohmann::ordered_json;

Json VedrixConverterService::convertBytes(const std::string& bytes, std::vector<std::string>* warnings) {
    Json school = VedrixReader::parseXmlToSchool(VedrixReader::sourceText(bytes), warnings);
    return convertedEnvelope(convertedMetadata(std::nullopt, std::chrono::system_clock::now()), std::move(school));
}

Task<VedrixConversionResult> VedrixConverterService::convertFile(Executor& executor, std::string sourcePath,
                                                                 std::string outputPath) {
    // The pointer to convertBytes does not carry its default argument, so the helper has to pass a
    // warnings pointer itself. This is no coroutine: the helper's task is returned as is.
    return convertNamingFailures(executor, std::move(sourcePath), std::move(outputPath), "VedrixConverterService",
                                 "Error parsing file: ", "Successfully converted to", &convertBytes);
}

}  // namespace morvalen
