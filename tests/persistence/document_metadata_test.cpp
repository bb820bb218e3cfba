/*
 * Checks how document metadata goes to and from JSON, with the current time passed in so that
 * dates can be compared exactly. The first test builds metadata from a path and examines its
 * stored form. The second reads a sparse JSON object, then uses the result to check copying,
 * equality and the refusal of badly typed values.
 */
#include "persistence/document_metadata.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "utils/iso_time_parse.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;

TEST(DocumentMetadataTest, CreateAndStoredFormInKeyOrder) {
    const auto now = parseIsoDateTime("2025-01-06T09:30:05.120");
    DocumentMetadata metadata = DocumentMetadata::create("/home/u/Plans/school.mvx", now);
    EXPECT_EQ(metadata.fileName, "school.mvx");
    EXPECT_EQ(metadata.filePath, "/home/u/Plans/school.mvx");
    const Json stored = metadata.toJson();
    std::vector<std::string> keys;
    for (const auto& [key, value] : stored.items()) keys.push_back(key);
    // The ordered Json type keeps insertion order, so this pins the order in which toJson adds its
    // keys. The file name and path are set on the object but do not appear among them.
    EXPECT_EQ(keys, (std::vector<std::string>{"version", "applicationVersion", "formatVersion", "created",
                                              "lastModified", "lastAccessed", "fileSize", "checksum", "createdBy",
                                              "lastModifiedBy", "customProperties"}));
    EXPECT_EQ(stored["created"], "2025-01-06T09:30:05.120");
    EXPECT_TRUE(stored["createdBy"].is_null());
    EXPECT_EQ(stored["customProperties"], Json::object());
    EXPECT_EQ(metadata.toString(),
              "DocumentMetadata(fileName: school.mvx, version: 1, lastModified: 2025-01-06T09:30:05.120)");
}

TEST(DocumentMetadataTest, ReadsDefaultsAndCarriesValuesUnchanged) {
    const auto now = parseIsoDateTime("2025-02-01T10:00:00");
    const Json stored = Json::parse(R"({"fileName": "x.mvx", "version": 4, "checksum": "abc", "createdBy": "Ada",
        "created": "2024-09-01T08:00:00", "customProperties": {"k": [1, 2]}})");
    const DocumentMetadata metadata = DocumentMetadata::fromJson(stored, now);
    EXPECT_EQ(metadata.fileName, "x.mvx");
    EXPECT_EQ(metadata.version, 4);
    EXPECT_EQ(metadata.applicationVersion, "1.0.0");
    EXPECT_EQ(metadata.created, parseIsoDateTime("2024-09-01T08:00:00"));
    EXPECT_EQ(metadata.lastModified, now) << "a missing date is now";
    EXPECT_EQ(metadata.createdBy, "Ada");
    EXPECT_EQ(metadata.toJson()["customProperties"], (Json{{"k", {1, 2}}}));

    DocumentMetadata copy = metadata.copy();
    // Setting k to 3 here must leave [1, 2] in the original, which would fail if both shared one
    // JSON tree.
    copy.customProperties.get()["k"] = 3;
    EXPECT_EQ(metadata.customProperties.get()["k"], (Json{1, 2})) << "a copy has its own properties";
    EXPECT_TRUE(copy == metadata) << "equality looks at name, path and version only";
    copy.version = 5;
    EXPECT_FALSE(copy == metadata);

    // A missing key takes a default, but a present one of the wrong kind throws: a string as
    // version, an unreadable date, an array for an object, a number for a name.
    for (const char* wrong :
         {R"({"version": "4"})", R"({"created": "later"})", R"({"customProperties": []})", R"({"createdBy": 3})"}) {
        EXPECT_ANY_THROW(DocumentMetadata::fromJson(Json::parse(wrong), now)) << wrong;
    }
}

}  // namespace
}  // namespace morvalen
