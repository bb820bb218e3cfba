/*
 * Supplies the names, sign and mirror of the "NeverBefore" kind; it adds no fields to the base
 * class.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "objects/relations/lecture_relation.h"

namespace morvalen {

class NeverBeforeRelation : public LectureRelation {
public:
    NeverBeforeRelation() = default;

    std::string className() const override { return "NeverBeforeRelation"; }
    std::string getRelationType() const override { return "NeverBefore"; }
    std::string getDescription() const override { return "Never Before"; }
    // The pair has to stay mutual: "NeverAfter" names this kind as its mirror, so mirroring twice
    // returns to the same rule.
    std::string getMirrorType() const override { return "NeverAfter"; }
    std::string getSign() const override { return "≠←"; }
    std::optional<std::vector<std::string>> getIncompatibleRelations() const override {
        return std::vector<std::string>{"AlwaysBefore", "AlwaysSameDay"};
    }
};

}  // namespace morvalen
