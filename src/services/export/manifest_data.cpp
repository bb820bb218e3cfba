/*
 * Turns the manifest structs of an export into JSON. ManifestData::toJson calls the toJson of the
 * branding and of each item, so one call on the root gives the whole tree, with keys in the order
 * assigned here.
 */
#include "services/export/manifest_data.h"

#include <nlohmann/json.hpp>

namespace morvalen {

using Json = nlohmann::ordered_json;

Json ManifestItem::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["name"] = name;
    json["type"] = type;
    json["timetableFile"] = timetableFile;
    // The key is left out when there is no course.
    if (course) json["course"] = *course;
    return json;
}

Json SchoolBranding::toJson() const {
    Json json = Json::object();
    // A missing logo still gets its key, with null as the value.
    json["logoFile"] = logoFile ? Json(*logoFile) : Json(nullptr);
    json["colorPalette"] = colorPalette.toJson();
    return json;
}

Json ManifestData::toJson() const {
    Json json = Json::object();
    json["version"] = version;
    json["exportDate"] = exportDate;
    json["schoolName"] = schoolName;
    json["branding"] = branding.toJson();
    json["items"] = Json::array();
    for (const auto& item : items) json["items"].push_back(item.toJson());
    json["timeCollectionFiles"] = Json::array();
    for (const auto& file : timeCollectionFiles) json["timeCollectionFiles"].push_back(file);
    return json;
}

}  // namespace morvalen
