/*
 * Converts the bytes of a GHC XML file into a document envelope. _decode picks the text encoding
 * from the XML declaration, GhcParser builds the school from the decoded text, and convertBytes
 * wraps it with metadata. convertFile hands convertBytes to the shared conversion routine together
 * with the messages for this format.
 */
#include "services/penalara_converter_service.h"

#include <nlohmann/json.hpp>

#include "import_export/converted_document.h"
#include "import_export/penalara/ghc_parser.h"
#include "utils/text.h"

namespace morvalen {

using Json = nlohmann::ordered_json;

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Returns the quoted value after "encoding" and "=", so encoding="iso-8859-1" gives iso-8859-1, or
// an empty string when there is none. A hit without "=", a quote or a value is passed over and the
// search goes on one character later.
std::string declaredEncoding(std::string_view bytes) {
    const std::string head = declarationHead(bytes);
    for (std::size_t at = head.find("encoding"); at != std::string::npos; at = head.find("encoding", at + 1)) {
        // 8 is the length of "encoding".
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

}  // namespace

std::string PenalaraConverterService::_decode(std::string_view bytes) {
    const std::string declared = declaredEncoding(bytes);
    for (const char* latin : {"8859", "1252", "latin", "ansi"}) {
        // A part of the name is enough, so iso-8859-15 is read as Latin-1 too.
        if (!declared.empty() && text::contains(declared, latin)) return decodeLatin1(bytes);
    }
    return decodeUtf8OrLatin1(bytes);
}

Json PenalaraConverterService::convertBytes(const std::string& bytes, std::vector<std::string>* warnings) {
    GhcParser parser(_decode(bytes));
    Json school = parser.parse();
    // Read after parse(), which is the step that can collect them; earlier contents of the
    // caller's list are replaced.
    if (warnings) *warnings = parser.warnings();
    Json metadata = convertedMetadata(std::nullopt, std::chrono::system_clock::now());
    metadata["source"] = "penalara-ghc";
    return convertedEnvelope(std::move(metadata), std::move(school));
}

Task<PenalaraConversionResult> PenalaraConverterService::convertFile(Executor& executor, std::string sourcePath,
                                                                     std::string outputPath) {
    return convertNamingFailures(executor, std::move(sourcePath), std::move(outputPath), "PenalaraConverterService",
                                 "Error parsing GHC file: ", "Converted to", &convertBytes);
}

}  // namespace morvalen
