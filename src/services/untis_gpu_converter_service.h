#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "import_export/untis/untis_gpu_importer.h"
#include "interfaces/task.h"

namespace morvalen {

class Executor;

// The GPU files of an Untis export folder, read and decoded.
struct UntisGpuFolder {
    std::string folder;
    UntisGpuTexts texts;
};

// Turns an Untis GPU export folder into a new document of our own format, which the import
// wizard then opens like a saved one.
class UntisGpuConverterService {
public:
    static constexpr const char* notUntisMessage =
        "This folder does not look like an Untis GPU export (no GPU001.TXT timetable or GPU002.TXT lessons "
        "found).";

    // The source is the folder, or any file inside it. Reads the GPU files on a worker, converts
    // them and writes the document to outputPath atomically. Fails with "Folder not found: " +
    // folder, notUntisMessage, a file-size, build-size or document-size refusal, or a read's or the
    // write's error; nothing is written then.
    static Task<ConversionResult<UntisImportResult>> convertFile(Executor& executor, std::string sourcePath,
                                                                 std::string outputPath);

    // The reading steps: find the folder and its GPU files (one level, regular files after
    // following links, names matched without regard to case) and decode them.
    static UntisGpuFolder readFolder(const std::string& sourcePath);
    // The steps after reading: parse and build. Returns the envelope to write and the import result.
    static UntisImportResult convertFolder(const UntisGpuFolder& folder, nlohmann::ordered_json& envelope);

    // Strict UTF-8, else Latin-1: never fails.
    static std::string _decode(std::string_view bytes);
};

// What convertFile answers.
using UntisConversionResult = ConversionResult<UntisImportResult>;

}  // namespace morvalen
