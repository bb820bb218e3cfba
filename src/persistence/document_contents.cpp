/*
 * Turns a document's metadata and school into one JSON envelope and back. Saving streams the text
 * straight from the model, while envelope builds a tree with the same two keys. Each reader looks
 * up only its own key, so either part can be read, or fail, alone.
 */
#include "persistence/document_contents.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "objects/school.h"
#include "objects/school_writer.h"
#include "persistence/application_factory.h"
#include "utils/json_text_writer.h"

namespace morvalen {

nlohmann::ordered_json DocumentContents::envelope(const DocumentMetadata& metadata, const School& school) {
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    map["metadata"] = metadata.toJson();
    map["school"] = school.toJson();
    return map;
}

std::string DocumentContents::savedText(const DocumentMetadata& metadata, const School& school) {
    JsonStructure structure;
    return savedText(metadata, school, structure);
}

std::string DocumentContents::savedText(const DocumentMetadata& metadata, const School& school,
                                        JsonStructure& structure) {
    JsonTextWriter out;
    out.beginObject();
    out.key("metadata");
    out.json(metadata.toJson());
    out.key("school");
    writeSchoolJson(out, school, true);
    out.endObject();
    // Assigned last, so the caller's structure stays as it was if a step above throws.
    structure = out.structure();
    return out.take();
}

std::optional<DocumentMetadata> DocumentContents::readMetadata(const nlohmann::ordered_json& envelope,
                                                               DocumentMetadata::WallTime now) {
    // An envelope that is not an object also gives end(), so it counts as having no metadata; a
    // key holding null still reaches fromJson.
    const auto it = envelope.find("metadata");
    if (it == envelope.end()) return std::nullopt;
    return DocumentMetadata::fromJson(*it, now);
}

std::shared_ptr<School> DocumentContents::readSchool(const nlohmann::ordered_json& envelope) {
    const auto it = envelope.find("school");
    if (it == envelope.end()) return nullptr;
    return ApplicationFactory::createSchoolFromJson(*it);
}

std::shared_ptr<School> DocumentContents::readSchool(const nlohmann::ordered_json& envelope,
                                                     const TreeExtent& measured) {
    const auto it = envelope.find("school");
    if (it == envelope.end()) return nullptr;
    // A measured level of 5 becomes 4, and 0 stays 0. The metadata may hold the deepest value or
    // longest text, so both are upper bounds.
    const TreeExtent body{std::max(measured.deepestLevel - 1, 0), measured.longestTextBytes};
    return ApplicationFactory::createSchoolFromJson(*it, body);
}

std::shared_ptr<School> DocumentContents::readSchool(nlohmann::ordered_json&& envelope) {
    const auto it = envelope.find("school");
    if (it == envelope.end()) return nullptr;
    // The key stays, but its value may be emptied: read anything else needed from the school
    // first.
    return ApplicationFactory::createSchoolFromJson(std::move(*it));
}

}  // namespace morvalen
