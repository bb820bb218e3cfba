/*
 * Supplies the names, sign and mirror of the "NeverAfter" kind; it adds no fields to the base
 * class.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "objects/relations/lecture_relation.h"

namespace morvalen {

class NeverAfterRelation : public LectureRelation {
public:
    NeverAfterRelation() = default;

    std::string className() const override { return "NeverAfterRelation"; }
    std::string getRelationType() const override { return "NeverAfter"; }
    std::string getDescription() const override { return "Never After"; }
    std::string getMirrorType() const override { return "NeverBefore"; }
    std::string getSign() const override { return "≠→"; }
    // toJson writes these names out and fromJson does not read them, so a change here reaches a
    // file at its next save.
    std::optional<std::vector<std::string>> getIncompatibleRelations() const override {
        return std::vector<std::string>{"AlwaysAfter", "AlwaysSameDay"};
    }
};

}  // namespace morvalen
