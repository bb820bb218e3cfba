#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "utils/owned_json.h"

namespace morvalen {

// The "metadata" object of a document file: the save counter, dates and carried-along values.
// fileName and filePath belong to the open document and are never written.
class DocumentMetadata {
public:
    using WallTime = std::chrono::system_clock::time_point;

    // Every date is `now`; everything else by default.
    explicit DocumentMetadata(WallTime now = std::chrono::system_clock::now());

    std::string fileName;
    std::string filePath;
    std::int64_t version = 1;
    std::string applicationVersion = "1.0.0";
    std::string formatVersion = "1.0";
    WallTime created;
    WallTime lastModified;
    WallTime lastAccessed;
    std::int64_t fileSize = 0;
    std::string checksum;
    std::optional<std::string> createdBy;
    std::optional<std::string> lastModifiedBy;
    // A JSON object; empty holder means the empty map.
    OwnedJson customProperties;

    // fileName is the path's last segment, the three dates are `now`.
    static DocumentMetadata create(std::string_view path, WallTime now = std::chrono::system_clock::now());
    // Reads the stored form; missing or null keys take the defaults (a missing date is `now`).
    // Throws TypeError for a value of the wrong type and FormatError for a date that does not parse.
    static DocumentMetadata fromJson(const nlohmann::ordered_json& map,
                                     WallTime now = std::chrono::system_clock::now());
    // The eleven stored keys from "version" to "customProperties".
    nlohmann::ordered_json toJson() const;
    // Field by field, with its own custom properties.
    DocumentMetadata copy() const { return *this; }

    // Equal when fileName, filePath and version are equal.
    friend bool operator==(const DocumentMetadata& a, const DocumentMetadata& b) {
        return a.fileName == b.fileName && a.filePath == b.filePath && a.version == b.version;
    }
    std::size_t hashCode() const;
    // "DocumentMetadata(fileName: " name ", version: " version ", lastModified: " date ")".
    std::string toString() const;
};

}  // namespace morvalen
