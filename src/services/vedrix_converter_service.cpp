#include "services/vedrix_converter_service.h"

#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

#include "import_export/converted_document.h"
#include "import_export/vedrix/vedrix_reader.h"
#include "interfaces/executor.h"
#include "utils/log_sink.h"

namespace morvalen {

using Json = nlohmann::ordered_json;

Json VedrixConverterService::convertBytes(const std::string& bytes, std::vector<std::string>* warnings) {
    Json school = VedrixReader::parseXmlToSchool(VedrixReader::sourceText(bytes), warnings);
    return convertedEnvelope(convertedMetadata(std::nullopt, std::chrono::system_clock::now()), std::move(school));
}

Task<VedrixConversionResult> VedrixConverterService::convertFile(Executor& executor, std::string sourcePath,
                                                                 std::string outputPath) {
    {
        std::error_code missing;
        if (!std::filesystem::exists(sourcePath, missing)) throw FileSystemError("File not found: " + sourcePath);
    }
    LogSink::write("VedrixConverterService: Processing " + sourcePath);
    std::string failure;
    // Filled by the conversion, read once it has ended.
    auto warnings = std::make_shared<std::vector<std::string>>();
    try {
        auto converting =
            readConvertAndWrite(executor, sourcePath, outputPath, false,
                                [warnings](const std::string& bytes) { return convertBytes(bytes, warnings.get()); });
        co_await converting;
    } catch (const std::exception& error) {
        failure = error.what();
        if (failure.empty()) failure = "unknown error";
    }
    if (!failure.empty()) {
        LogSink::write("VedrixConverterService: Error parsing " + sourcePath + ": " + failure);
        throw FormatError("Error parsing file: " + failure);
    }
    LogSink::write("VedrixConverterService: Successfully converted to " + outputPath);
    co_return VedrixConversionResult{outputPath, VedrixImportResult{std::move(*warnings)}};
}

}  // namespace morvalen
