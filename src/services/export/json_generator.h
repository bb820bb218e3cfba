#pragma once

#include <filesystem>
#include <vector>

#include "services/export/export_records.h"
#include "services/export/manifest_data.h"

namespace morvalen {

// Writes the JSON files of a web export; each failure is a fileSystem ExportError.
class JsonGenerator {
public:
    void generateManifest(const std::filesystem::path& directory, const ManifestData& manifest) const;
    void generateTimeCollections(const std::filesystem::path& directory,
                                 const std::vector<TimeCollectionData>& timeCollections) const;
    void generateTimetables(const std::filesystem::path& directory, const std::vector<TimetableData>& timetables) const;
};

}  // namespace morvalen
