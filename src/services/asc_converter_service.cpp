/*
 * Converts the bytes of a timetable export into an import result and the JSON envelope to be
 * saved. convertFile() hands convertBytes() to the shared read-and-write helper; convertBytes()
 * decodes to text, checks the format, parses and builds. The methods are static and share no
 * state, so each conversion depends only on its arguments. Errors pass out as exceptions, and the
 * envelope is assigned only after the build has succeeded.
 */
#include "services/asc_converter_service.h"

#include <nlohmann/json.hpp>

#include "import_export/asc/asc_xml_parser.h"
#include "import_export/asc/code_pages.h"
#include "import_export/convert_file.h"
#include "import_export/converted_document.h"
#include "interfaces/executor.h"
#include "utils/log_sink.h"
#include "utils/text.h"
#include "xml/strict_xml.h"

namespace morvalen {

using Json = nlohmann::ordered_json;

namespace {

bool isWordByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The encoding named by the first `encoding=` and a quoted value in the lower-cased head; "" when
// there is none.
std::string declaredEncoding(std::string_view bytes) {
    const std::string head = declarationHead(bytes);
    for (std::size_t at = head.find("encoding="); at != std::string::npos; at = head.find("encoding=", at + 1)) {
        // Skips the 9 characters of "encoding=" to reach the quote. An unquoted or empty value is
        // passed over and the search goes on, so encoding="windows-1250" yields windows-1250.
        const std::size_t quote = at + 9;
        if (quote >= head.size() || (head[quote] != '"' && head[quote] != '\'')) continue;
        const std::size_t end = head.find_first_of("\"'", quote + 1);
        if (end == std::string::npos || end == quote + 1) continue;
        return head.substr(quote + 1, end - quote - 1);
    }
    return {};
}

AscTimetable parseWithRetry(const std::string& textValue) {
    try {
        return AscXmlParser::parse(textValue);
    } catch (const XmlRefusedError&) {
        // This handler must stay ahead of the general one, so that a refusal goes straight out and
        // is not parsed a second time.
        throw;
    } catch (const std::exception&) {
        // aSc writes bare ampersands into names; the repaired text passes the same strict reader.
        return AscXmlParser::parse(AscConverterService::_escapeBareAmpersands(textValue));
    }
}

}  // namespace

std::string AscConverterService::_decode(std::string_view bytes) {
    const std::string declared = declaredEncoding(bytes);
    const auto has = [&](std::string_view part) { return text::contains(declared, part); };
    const auto utf8OrWestern = [&] {
        // Valid UTF-8 is returned unchanged. A lone byte 0xE9 between ASCII letters is not valid,
        // so the whole text is read as cp1252, where that byte is é.
        return isValidUtf8(bytes) ? std::string(bytes) : decodeWindowsCodePage(bytes, "cp1252");
    };
    if (has("utf-8") || has("utf8")) return utf8OrWestern();
    if (has("1250") || has("8859-2")) return decodeWindowsCodePage(bytes, "cp1250");
    if (has("1251")) return decodeWindowsCodePage(bytes, "cp1251");
    if (has("1252") || has("8859-1") || has("ansi")) return decodeWindowsCodePage(bytes, "cp1252");
    // Reached with no declared encoding or one not listed above; the bytes themselves then decide.
    return utf8OrWestern();
}

std::string AscConverterService::_escapeBareAmpersands(std::string_view textValue) {
    std::string out;
    out.reserve(textValue.size());
    for (std::size_t i = 0; i < textValue.size(); ++i) {
        if (textValue[i] != '&') {
            out += textValue[i];
            continue;
        }
        std::size_t j = i + 1;
        if (j < textValue.size() && textValue[j] == '#') ++j;
        const std::size_t wordStart = j;
        while (j < textValue.size() && isWordByte(textValue[j])) ++j;
        // A reference needs at least one word character and a closing semicolon: "&amp;" and
        // "&#38;" stay, while "A & B", "&;" and a final "&" are escaped. Only the ampersand is
        // written here; the loop then copies the characters after it as usual.
        const bool reference = j > wordStart && j < textValue.size() && textValue[j] == ';';
        out += reference ? "&" : "&amp;";
    }
    return out;
}

AscImportResult AscConverterService::convertBytes(const std::string& bytes, const std::string& sourcePath,
                                                  Json& envelope) {
    const std::string textValue = _decode(bytes);
    // Checked before parsing, so a file of another kind gets this message and not a parser error.
    if (!AscXmlParser::looksLikeAsc(textValue)) throw FormatError(notAscMessage);
    const AscTimetable data = parseWithRetry(textValue);
    std::string schoolName = fileStem(sourcePath);
    if (schoolName.empty()) schoolName = "Imported (aSc)";
    AscImporter importer;
    AscImportResult result = importer.build(data, schoolName);
    // The envelope is made from the school that the result still owns, so this must come before
    // the result is returned.
    envelope =
        convertedEnvelope(convertedMetadata(std::nullopt, std::chrono::system_clock::now()), result.school.get());
    return result;
}

Task<AscConversionResult> AscConverterService::convertFile(Executor& executor, std::string sourcePath,
                                                           std::string outputPath) {
    AscConversionResult converted =
        co_await convertAndWrite<AscImportResult>(executor, sourcePath, outputPath, false, &convertBytes);
    const AscImportResult& result = converted.result;
    // Runs only after the helper has finished; a failed conversion throws at the wait and logs no
    // counts.
    logImportCounts("AscConverterService", result, "grades", result.gradeCount, result.classCount, outputPath);
    co_return converted;
}

}  // namespace morvalen
