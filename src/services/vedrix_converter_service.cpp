#include "services/vedrix_converter_service.h"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "import_export/converted_document.h"
#include "import_export/vedrix/vedrix_reader.h"
#include "interfaces/executor.h"
#include "utils/log_sink.h"

namespace morvalen {

using Json = nlohmann::ordered_json;

Json VedrixConverterService::convertBytes(const std::string& bytes) {
    Json school = VedrixReader::parseXmlToSchool(VedrixReader::sourceText(bytes));
    return convertedEnvelope(convertedMetadata(std::nullopt, std::chrono::system_clock::now()), std::move(school));
}

Task<std::string> VedrixConverterService::convertFile(Executor& executor, std::string sourcePath,
                                                      std::string outputPath) {
    {
        std::error_code missing;
        if (!std::filesystem::exists(sourcePath, missing)) throw FileSystemError("File not found: " + sourcePath);
    }
    LogSink::write("VedrixConverterService: Processing " + sourcePath);
    std::string failure;
    try {
        auto readWork = [sourcePath] { return readImportSourceBytes(sourcePath); };
        auto reading = runBlocking(executor, std::move(readWork));
        const std::string bytes = co_await reading;
        Json envelope = convertBytes(bytes);
        auto writeWork = [outputPath, envelope = std::move(envelope)] { writeConvertedDocument(outputPath, envelope); };
        auto writing = runBlocking(executor, std::move(writeWork));
        co_await writing;
    } catch (const std::exception& error) {
        failure = error.what();
        if (failure.empty()) failure = "unknown error";
    }
    if (!failure.empty()) {
        LogSink::write("VedrixConverterService: Error parsing " + sourcePath + ": " + failure);
        throw FormatError("Error parsing file: " + failure);
    }
    LogSink::write("VedrixConverterService: Successfully converted to " + outputPath);
    co_return outputPath;
}

}  // namespace morvalen
