/*
 * Supplies the names, sign and mirror of the "AlwaysAfter" kind, while the lecture ids and all
 * behaviour on them come from the base class.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "objects/relations/lecture_relation.h"

namespace morvalen {

class AlwaysAfterRelation : public LectureRelation {
public:
    AlwaysAfterRelation() = default;

    std::string className() const override { return "AlwaysAfterRelation"; }
    std::string getRelationType() const override { return "AlwaysAfter"; }
    std::string getDescription() const override { return "Always After"; }
    // createMirror hands this name to createOfType, so it has to be spelled as that function knows
    // it.
    std::string getMirrorType() const override { return "AlwaysBefore"; }
    std::string getSign() const override { return "→"; }
    std::optional<std::vector<std::string>> getIncompatibleRelations() const override {
        return std::vector<std::string>{"NeverAfter", "NeverSameDay"};
    }
};

}  // namespace morvalen
