/*
 * Turns a folder of Untis GPU text files into one converted document. convertFile reads the folder
 * through runBlocking, parses and builds the school in the coroutine itself, checks the envelope
 * and then writes it through runBlocking again. UntisGpuFolder carries the decoded texts from the
 * reading step to the conversion, which therefore needs no file access. A failure at any step ends
 * the coroutine before the steps that follow it.
 */
#include "services/untis_gpu_converter_service.h"

#include <filesystem>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "import_export/converted_document.h"
#include "interfaces/executor.h"
#include "persistence/atomic_file.h"
#include "utils/log_sink.h"

namespace morvalen {

using Json = nlohmann::ordered_json;

namespace fs = std::filesystem;

namespace {

// "GPU003" for GPU003.TXT in any case; none for other names.
std::optional<std::string> gpuKeyOf(const std::string& fileName) {
    // Upper-cases ASCII letters by hand, so the result does not depend on the locale.
    std::string upper;
    for (const char c : fileName) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    // Eight characters are the shortest match: three for the prefix, one digit and four for the
    // extension. The check also keeps the offsets below in range.
    if (upper.size() < 8 || upper.compare(0, 3, "GPU") != 0 || upper.compare(upper.size() - 4, 4, ".TXT") != 0) {
        return std::nullopt;
    }
    // Seven characters are prefix and extension; the rest must be digits. "gpu010.txt" has ten
    // characters, so three are taken and the key is "GPU010". The digits are kept as written:
    // "GPU1.TXT" gives "GPU1", which is not "GPU001".
    const std::string digits = upper.substr(3, upper.size() - 7);
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    return "GPU" + digits;
}

std::string folderNameOf(const std::string& folder) {
    fs::path path = fs::path(folder).lexically_normal();
    std::string name = path.filename().string();
    // A trailing slash leaves an empty file name after normalising, so "data/export/" takes
    // "export" from its parent path.
    if (name.empty()) name = path.parent_path().filename().string();
    // Dot names say nothing about the school; clearing them makes convertFolder use its fixed
    // name.
    if (name == "." || name == "..") name.clear();
    return name;
}

}  // namespace

std::string UntisGpuConverterService::_decode(std::string_view bytes) {
    return decodeUtf8OrLatin1(bytes);
}

UntisGpuFolder UntisGpuConverterService::readFolder(const std::string& sourcePath) {
    std::error_code error;
    std::string folder = sourcePath;
    // A path that is not a directory stands for its parent folder, whether or not the file itself
    // exists. A bare file name has an empty parent, which the next step turns into the current
    // folder.
    if (!fs::is_directory(sourcePath, error)) folder = fs::path(sourcePath).parent_path().string();
    if (folder.empty()) folder = ".";
    if (!fs::is_directory(folder, error)) throw FileSystemError("Folder not found: " + folder);

    std::map<std::string, fs::path> files;
    fs::directory_iterator entries(folder, error);
    if (error) throw FileSystemError("Cannot list " + folder + ": " + error.message());
    for (const auto& entry : entries) {
        std::error_code kindError;
        // Links are followed: a link to a file counts as that file.
        if (!fs::is_regular_file(entry.path(), kindError)) continue;
        // Keys ignore case, so where two names differ only in case, the one listed later replaces
        // the earlier.
        if (const auto key = gpuKeyOf(entry.path().filename().string())) files[*key] = entry.path();
    }
    // Either the timetable or the lessons will do; the other files are optional and stay empty
    // when absent.
    if (!files.contains("GPU001") && !files.contains("GPU002")) throw FormatError(notUntisMessage);

    // An absent file gives none, which keeps it apart from a file that is present but empty. A
    // file over the size cap is refused by the read.
    const auto read = [&](const char* key) -> std::optional<std::string> {
        const auto found = files.find(key);
        if (found == files.end()) return std::nullopt;
        return _decode(readFileCapped(found->second.string(), maxImportSourceBytes));
    };
    UntisGpuFolder result;
    result.folder = folder;
    result.texts.classes = read("GPU003");
    result.texts.teachers = read("GPU004");
    result.texts.rooms = read("GPU005");
    result.texts.subjects = read("GPU006");
    result.texts.lessons = read("GPU002");
    result.texts.timetable = read("GPU001");
    result.texts.students = read("GPU010");
    // The map is sorted, so the names of the unused files come out in key order whatever order the
    // folder was listed in.
    for (const auto& [key, path] : files) {
        const bool taken = key == "GPU001" || key == "GPU002" || key == "GPU003" || key == "GPU004" ||
                           key == "GPU005" || key == "GPU006" || key == "GPU010";
        if (!taken) result.texts.otherFiles.push_back(key);
    }
    return result;
}

UntisImportResult UntisGpuConverterService::convertFolder(const UntisGpuFolder& folder, Json& envelope) {
    const UntisGpuData data = UntisGpuParser::parse(folder.texts);
    std::string schoolName = folderNameOf(folder.folder);
    if (schoolName.empty()) schoolName = "Imported (Untis)";
    UntisGpuImporter importer;
    UntisImportResult result = importer.build(data, schoolName);
    envelope =
        convertedEnvelope(convertedMetadata(std::nullopt, std::chrono::system_clock::now()), result.school.get());
    return result;
}

Task<UntisConversionResult> UntisGpuConverterService::convertFile(Executor& executor, std::string sourcePath,
                                                                  std::string outputPath) {
    // The work holds its own copy of the path, independent of the coroutine's parameters.
    auto readWork = [sourcePath] { return readFolder(sourcePath); };
    auto reading = runBlocking(executor, std::move(readWork));
    const UntisGpuFolder folder = co_await reading;
    Json envelope;
    UntisImportResult result = convertFolder(folder, envelope);
    // Comes before the write, so a refused document leaves nothing at outputPath.
    refuseUnopenableDocument(envelope);
    // The envelope moves into the work and must not be used in this coroutine afterwards.
    auto writeWork = [outputPath, envelope = std::move(envelope)] { writeConvertedDocument(outputPath, envelope); };
    auto writing = runBlocking(executor, std::move(writeWork));
    co_await writing;

    std::string line = "UntisGpuConverterService: imported ";
    line.append(std::to_string(result.teacherCount)).append(" teachers, ");
    line.append(std::to_string(result.roomCount)).append(" rooms, ");
    line.append(std::to_string(result.classCount)).append(" classes, ");
    line.append(std::to_string(result.lectureCount)).append(" lectures (");
    line.append(std::to_string(result.placedCount)).append(" placed, ");
    line.append(std::to_string(result.unplacedCount)).append(" unplaced), ");
    line.append(std::to_string(result.studentsRead)).append(" students read -> ");
    line.append(outputPath);
    LogSink::write(line);
    // The result is moved out last, after the log line has read its counts.
    co_return UntisConversionResult{outputPath, std::move(result)};
}

}  // namespace morvalen
