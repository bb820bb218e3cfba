/*
 * Supplies the names, sign and mirror of the "AlwaysBefore" kind, with its state and JSON handling
 * left to the base class.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "objects/relations/lecture_relation.h"

namespace morvalen {

class AlwaysBeforeRelation : public LectureRelation {
public:
    AlwaysBeforeRelation() = default;

    std::string className() const override { return "AlwaysBeforeRelation"; }
    // createOfType compares against this exact text, and it is stored as "relationType", so
    // changing it affects saved relations.
    std::string getRelationType() const override { return "AlwaysBefore"; }
    std::string getDescription() const override { return "Always Before"; }
    std::string getMirrorType() const override { return "AlwaysAfter"; }
    std::string getSign() const override { return "→"; }
    std::optional<std::vector<std::string>> getIncompatibleRelations() const override {
        return std::vector<std::string>{"NeverBefore", "NeverSameDay"};
    }
};

}  // namespace morvalen
