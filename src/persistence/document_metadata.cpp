/*
 * Converts document metadata between the open document's fields and its stored JSON object. Both
 * factories first build an object whose three dates are the given time, then overwrite what the
 * path or the JSON supplies. Reading fills gaps with defaults, while writing puts out a complete
 * set of keys, so a sparse map comes back full after one round trip.
 */
#include "persistence/document_metadata.h"

#include <functional>

#include <nlohmann/json.hpp>

#include "utils/iso_time.h"
#include "utils/iso_time_parse.h"
#include "utils/json_read.h"

namespace morvalen {

namespace {

// Only an absent text falls back to now; a text that is there must parse, and the parser's error
// goes on to the caller.
DocumentMetadata::WallTime readDate(const Json& map, std::string_view key, DocumentMetadata::WallTime now) {
    const auto text = readOptionalText(map, key);
    return text ? parseIsoDateTime(*text) : now;
}

// A default-built Json is null, so an unset name is stored as an explicit null and its key is
// kept.
Json textOrNull(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json();
}

}  // namespace

DocumentMetadata::DocumentMetadata(WallTime now) : created(now), lastModified(now), lastAccessed(now) {}

DocumentMetadata DocumentMetadata::create(std::string_view path, WallTime now) {
    DocumentMetadata metadata(now);
    // "/a/b.mvx" gives "b.mvx"; a path without a slash is taken whole, and one ending in a slash
    // gives an empty name.
    const auto slash = path.find_last_of('/');
    metadata.fileName = std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
    metadata.filePath = std::string(path);
    return metadata;
}

DocumentMetadata DocumentMetadata::fromJson(const Json& map, WallTime now) {
    DocumentMetadata metadata(now);
    metadata.fileName = readText(map, "fileName");
    metadata.filePath = readText(map, "filePath");
    metadata.version = readInt(map, "version", 1);
    metadata.applicationVersion = readText(map, "applicationVersion", "1.0.0");
    metadata.formatVersion = readText(map, "formatVersion", "1.0");
    metadata.created = readDate(map, "created", now);
    metadata.lastModified = readDate(map, "lastModified", now);
    metadata.lastAccessed = readDate(map, "lastAccessed", now);
    metadata.fileSize = readInt(map, "fileSize", 0);
    metadata.checksum = readText(map, "checksum");
    metadata.createdBy = readOptionalText(map, "createdBy");
    metadata.lastModifiedBy = readOptionalText(map, "lastModifiedBy");
    // Without such an object the holder stays empty, which toJson writes as an empty object.
    if (const Json* properties = readObject(map, "customProperties")) {
        metadata.customProperties = *properties;
    }
    return metadata;
}

Json DocumentMetadata::toJson() const {
    Json map = Json::object();
    map["version"] = version;
    map["applicationVersion"] = applicationVersion;
    map["formatVersion"] = formatVersion;
    map["created"] = toLocalIsoString(created);
    map["lastModified"] = toLocalIsoString(lastModified);
    map["lastAccessed"] = toLocalIsoString(lastAccessed);
    map["fileSize"] = fileSize;
    map["checksum"] = checksum;
    map["createdBy"] = textOrNull(createdBy);
    map["lastModifiedBy"] = textOrNull(lastModifiedBy);
    map["customProperties"] = customProperties ? customProperties.get() : Json::object();
    return map;
}

std::size_t DocumentMetadata::hashCode() const {
    // Mixes exactly the fields operator== compares, so equal metadata hash alike even when their
    // dates differ. A field added here but not there would break that.
    return std::hash<std::string>{}(fileName) ^ std::hash<std::string>{}(filePath) ^ std::hash<std::int64_t>{}(version);
}

std::string DocumentMetadata::toString() const {
    return "DocumentMetadata(fileName: " + fileName + ", version: " + std::to_string(version) +
           ", lastModified: " + toLocalIsoString(lastModified) + ")";
}

}  // namespace morvalen
