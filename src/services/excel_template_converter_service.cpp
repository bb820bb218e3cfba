/*
 * Converts a filled .xlsx template into a document file, and writes the blank template.
 * convertFile reads the bytes through runBlocking, hands them to convertBytes for checking,
 * parsing and building, and passes the resulting envelope to a second runBlocking call that writes
 * it. The write comes last, so a failure in an earlier step leaves outputPath untouched. Nothing
 * is kept between calls.
 */
#include "services/excel_template_converter_service.h"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "import_export/converted_document.h"
#include "import_export/excel_template/excel_template_builder.h"
#include "import_export/excel_template/xlsx_reader.h"
#include "interfaces/executor.h"
#include "persistence/atomic_file.h"
#include "utils/log_sink.h"

namespace morvalen {

using Json = nlohmann::ordered_json;

namespace {

// The workbook's bytes, or every failure of reading them replaced by the user's message.
std::string readWorkbookBytes(const std::string& sourcePath) {
    std::error_code error;
    // This overload of exists returns false when the status cannot be read, so that case also ends
    // as "File not found". The throw stands outside the try and keeps its own message.
    if (!std::filesystem::exists(sourcePath, error)) throw FileSystemError("File not found: " + sourcePath);
    try {
        return readFileCapped(sourcePath, maxImportSourceBytes);
    } catch (const std::exception& failure) {
        LogSink::write("ExcelTemplateConverterService: could not read " + sourcePath + ": " + failure.what());
        throw FormatError(ExcelTemplateConverterService::unreadableMessage);
    }
}

}  // namespace

ExcelTemplateImportResult ExcelTemplateConverterService::convertBytes(const std::string& bytes,
                                                                      const std::string& sourcePath, Json& envelope) {
    XlsxSheets workbook;
    try {
        workbook = XlsxReader::read(bytes);
    } catch (const std::exception& failure) {
        LogSink::write("ExcelTemplateConverterService: could not read " + sourcePath + ": " + failure.what());
        throw FormatError(unreadableMessage);
    }
    // Checked before parsing, so a readable but unrelated workbook gets the message about missing
    // tabs instead of a list of validation errors.
    if (!ExcelTemplateParser::looksLikeTemplate(workbook)) throw FormatError(notTemplateMessage);
    const ExcelTemplateData data = ExcelTemplateParser::parse(workbook);
    ExcelTemplateValidation validation = ExcelTemplateValidator::validate(data);
    if (!validation.isValid()) throw ExcelTemplateValidationException(std::move(validation));
    std::string schoolName = fileStem(sourcePath);
    if (schoolName.empty()) schoolName = "Imported (template)";
    ExcelTemplateImporter importer;
    ExcelTemplateImportResult result = importer.build(data, schoolName);
    // Assigned only after the checks and the build have succeeded; on a throw the caller's
    // envelope keeps its old value.
    envelope =
        convertedEnvelope(convertedMetadata("excel-template", std::chrono::system_clock::now()), result.school.get());
    return result;
}

Task<ExcelTemplateConversionResult> ExcelTemplateConverterService::convertFile(Executor& executor,
                                                                               std::string sourcePath,
                                                                               std::string outputPath) {
    // Copies the path instead of moving it, because convertBytes needs sourcePath again after the
    // wait.
    auto readWork = [sourcePath] { return readWorkbookBytes(sourcePath); };
    auto reading = runBlocking(executor, std::move(readWork));
    const std::string bytes = co_await reading;
    Json envelope;
    ExcelTemplateImportResult result = convertBytes(bytes, sourcePath, envelope);
    // Must precede the write: a throw here ends the coroutine with no output file created or
    // replaced.
    refuseUnopenableDocument(envelope);
    auto writeWork = [outputPath, envelope = std::move(envelope)] { writeConvertedDocument(outputPath, envelope); };
    auto writing = runBlocking(executor, std::move(writeWork));
    co_await writing;

    std::string line = "ExcelTemplateConverterService: imported ";
    line.append(std::to_string(result.teacherCount)).append(" teachers, ");
    line.append(std::to_string(result.roomCount)).append(" rooms, ");
    line.append(std::to_string(result.courseCount)).append(" courses, ");
    line.append(std::to_string(result.groupCount)).append(" groups, ");
    line.append(std::to_string(result.lectureCount)).append(" lectures (");
    line.append(std::to_string(result.optionalCount)).append(" optional, ");
    line.append(std::to_string(result.sessions)).append(" sessions) -> ");
    line.append(outputPath);
    LogSink::write(line);
    // result is moved only now, since the log line above reads its counts.
    co_return ExcelTemplateConversionResult{outputPath, std::move(result)};
}

Task<void> ExcelTemplateConverterService::writeTemplate(Executor& executor, std::string path) {
    // The template is built here, before the work is handed over; the work itself only writes the
    // finished bytes.
    auto work = [path, bytes = ExcelTemplateBuilder::build()] { writeFileAtomically(path, bytes); };
    auto writing = runBlocking(executor, std::move(work));
    co_await writing;
}

}  // namespace morvalen
