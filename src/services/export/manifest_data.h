/*
 * Plain value types for an export's manifest, filled by the caller and then serialised from
 * ManifestData down. They check nothing.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "services/export/export_records.h"

namespace morvalen {

struct ManifestItem {
    std::string id;
    std::string name;
    std::string type;
    // Nothing here derives this from id; whoever fills the item keeps the two in step.
    std::string timetableFile;          // "timetables/tt_" + id + ".json"
    std::optional<std::string> course;  // group items only
    nlohmann::ordered_json toJson() const;
};

struct SchoolBranding {
    // Without a value, toJson writes null.
    std::optional<std::string> logoFile;
    ColorData colorPalette{"#1976D2", "#FFFFFF"};
    nlohmann::ordered_json toJson() const;
};

struct ManifestData {
    std::string version = "1.0";
    std::string exportDate;
    std::string schoolName;
    SchoolBranding branding;
    std::vector<ManifestItem> items;
    std::vector<std::string> timeCollectionFiles;
    nlohmann::ordered_json toJson() const;
};

}  // namespace morvalen
