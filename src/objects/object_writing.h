#pragma once

#include <memory>
#include <string>

#include "objects/mv_object.h"

namespace morvalen {

class JsonTextWriter;
class Wisher;

// The members a saved teacher, group, course or lecture shares, written as its tree form writes them.

// "wisher": the object's wish grid, or null when it has none.
void writeWisherMember(JsonTextWriter& out, const std::shared_ptr<Wisher>& wisher);
// "imported", "additional" and "importParameters", in that order.
void writeImportMembers(JsonTextWriter& out, bool imported, const std::string& additional,
                        const ImportParameters& parameters);

}  // namespace morvalen
