#include "services/penalara_converter_service.h"

#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

#include "import_export/converted_document.h"
#include "import_export/penalara/ghc_parser.h"
#include "interfaces/executor.h"
#include "utils/log_sink.h"
#include "utils/text.h"

namespace morvalen {

using Json = nlohmann::ordered_json;

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string declaredEncoding(std::string_view bytes) {
    std::string head;
    for (const char c : bytes.substr(0, 200)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > 0x7F) {
            head += "\xEF\xBF\xBD";
        } else {
            head += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + 32 : byte);
        }
    }
    for (std::size_t at = head.find("encoding"); at != std::string::npos; at = head.find("encoding", at + 1)) {
        std::size_t i = at + 8;
        while (i < head.size() && isSpace(head[i])) ++i;
        if (i >= head.size() || head[i] != '=') continue;
        ++i;
        while (i < head.size() && isSpace(head[i])) ++i;
        if (i >= head.size() || (head[i] != '"' && head[i] != '\'')) continue;
        const std::size_t end = head.find_first_of("\"'", i + 1);
        if (end == std::string::npos || end == i + 1) continue;
        return head.substr(i + 1, end - i - 1);
    }
    return {};
}

// The wrapped error's own text, without the layers that named its kind.
std::string errorText(const std::exception& error) {
    return error.what();
}

}  // namespace

std::string PenalaraConverterService::_decode(std::string_view bytes) {
    const std::string declared = declaredEncoding(bytes);
    for (const char* latin : {"8859", "1252", "latin", "ansi"}) {
        if (!declared.empty() && text::contains(declared, latin)) return decodeLatin1(bytes);
    }
    return decodeUtf8OrLatin1(bytes);
}

Json PenalaraConverterService::convertBytes(const std::string& bytes, std::vector<std::string>* warnings) {
    GhcParser parser(_decode(bytes));
    Json school = parser.parse();
    if (warnings) *warnings = parser.warnings();
    Json metadata = convertedMetadata(std::nullopt, std::chrono::system_clock::now());
    metadata["source"] = "penalara-ghc";
    return convertedEnvelope(std::move(metadata), std::move(school));
}

Task<PenalaraConversionResult> PenalaraConverterService::convertFile(Executor& executor, std::string sourcePath,
                                                                     std::string outputPath) {
    {
        std::error_code missing;
        if (!std::filesystem::exists(sourcePath, missing)) throw FileSystemError("File not found: " + sourcePath);
    }
    LogSink::write("PenalaraConverterService: Processing " + sourcePath);
    std::string failure;
    // Filled by the conversion, read once it has ended.
    auto warnings = std::make_shared<std::vector<std::string>>();
    try {
        auto converting =
            readConvertAndWrite(executor, sourcePath, outputPath, false,
                                [warnings](const std::string& bytes) { return convertBytes(bytes, warnings.get()); });
        co_await converting;
    } catch (const std::exception& error) {
        failure = errorText(error);
        if (failure.empty()) failure = "unknown error";
    }
    if (!failure.empty()) {
        LogSink::write("PenalaraConverterService: Error parsing " + sourcePath + ": " + failure);
        throw FormatError("Error parsing GHC file: " + failure);
    }
    LogSink::write("PenalaraConverterService: Converted to " + outputPath);
    co_return PenalaraConversionResult{outputPath, PenalaraImportResult{std::move(*warnings)}};
}

}  // namespace morvalen
