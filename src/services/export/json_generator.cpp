/*
 * Writes the manifest, the time collections and the timetables as JSON files below a given export
 * directory. The three methods are independent of each other and share asExportError, which gives
 * every standard exception one error type and a prefix naming the step.
 */
#include "services/export/json_generator.h"

#include <exception>

#include <nlohmann/json.hpp>

#include "services/export/export_error.h"
#include "services/export/export_files.h"

namespace morvalen {

using namespace export_files;

namespace {

// Runs the write at once and rethrows a std::exception as an ExportError with the prefix in front
// of its text. Anything not derived from std::exception passes through unchanged.
template <typename F>
void asExportError(const std::string& prefix, F&& write) {
    try {
        write();
    } catch (const std::exception& error) {
        throw ExportError(ExportErrorType::fileSystem, prefix + failureText(error));
    }
}

}  // namespace

void JsonGenerator::generateManifest(const std::filesystem::path& directory, const ManifestData& manifest) const {
    asExportError("Failed to generate manifest.json: ",
                  [&] { writeBytes(directory / "manifest.json", jsonText(manifest.toJson())); });
}

void JsonGenerator::generateTimeCollections(const std::filesystem::path& directory,
                                            const std::vector<TimeCollectionData>& timeCollections) const {
    asExportError("Failed to generate time collections: ", [&] {
        const auto folder = directory / "timecollections";
        createFolders(folder);
        for (const auto& collection : timeCollections) {
            // The id makes the file name, as in "tc_12.json" for id 12, so ids must be unique
            // within the list. The first failure ends the loop, and files already written stay.
            writeBytes(folder / ("tc_" + collection.id + ".json"), jsonText(collection.toJson()));
        }
    });
}

void JsonGenerator::generateTimetables(const std::filesystem::path& directory,
                                       const std::vector<TimetableData>& timetables) const {
    asExportError("Failed to generate timetables: ", [&] {
        const auto folder = directory / "timetables";
        createFolders(folder);
        for (const auto& timetable : timetables) {
            writeBytes(folder / ("tt_" + timetable.id + ".json"), jsonText(timetable.toJson()));
        }
    });
}

}  // namespace morvalen
