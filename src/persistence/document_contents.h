#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "persistence/document_metadata.h"
#include "persistence/document_validator.h"
#include "utils/json_structure.h"

namespace morvalen {

class School;

// What a document file and its back-up hold: the metadata and the school, one envelope
// {"metadata": …, "school": …}. Opening a file and restoring a back-up read it with the same
// readers; each caller decides what a failure of one part means to it.
class DocumentContents {
public:
    DocumentContents() = delete;

    // The envelope of a document's two parts, in this key order.
    static nlohmann::ordered_json envelope(const DocumentMetadata& metadata, const School& school);
    // The text Save writes: the envelope's dump with every autolocated session stored free
    // (writeAutolocatedAsFree), written straight from the model without building the envelope.
    static std::string savedText(const DocumentMetadata& metadata, const School& school);
    // The same, also giving the text's structure as its writer counted it (measureJsonStructure's
    // counts), which writeDocumentText checks against the readers' limits.
    static std::string savedText(const DocumentMetadata& metadata, const School& school, JsonStructure& structure);

    // The metadata part, or none when the envelope has none; throws (FormatError, TypeError) when
    // it cannot be read.
    static std::optional<DocumentMetadata> readMetadata(const nlohmann::ordered_json& envelope,
                                                        DocumentMetadata::WallTime now);
    // The school part through the document reader (size guard, shared-id refusal, load repairs),
    // or none when the envelope has none; throws when it cannot be read.
    static std::shared_ptr<School> readSchool(const nlohmann::ordered_json& envelope);
    // The same for an envelope whose extent the parser measured (parseDocumentText): the school
    // body lies one level below the envelope, so it is at most one level less deep.
    static std::shared_ptr<School> readSchool(const nlohmann::ordered_json& envelope, const TreeExtent& measured);
    // The same, for an envelope the caller gives up: the school's largest parts are freed as
    // they are read.
    static std::shared_ptr<School> readSchool(nlohmann::ordered_json&& envelope);
};

}  // namespace morvalen
