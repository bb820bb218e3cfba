/*
 * Supplies the names and sign of the "NeverSameDay" kind, which is its own mirror.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "objects/relations/lecture_relation.h"

namespace morvalen {

class NeverSameDayRelation : public LectureRelation {
public:
    NeverSameDayRelation() = default;

    std::string className() const override { return "NeverSameDayRelation"; }
    std::string getRelationType() const override { return "NeverSameDay"; }
    std::string getDescription() const override { return "Never Same Day"; }
    // createMirror therefore yields the same kind with swapped ids, which sameRelation still
    // treats as a different relation unless both ids are equal.
    std::string getMirrorType() const override { return "NeverSameDay"; }
    std::string getSign() const override { return "≠"; }
    std::optional<std::vector<std::string>> getIncompatibleRelations() const override {
        return std::vector<std::string>{"AlwaysSameDay", "AlwaysAfter", "AlwaysBefore"};
    }
};

}  // namespace morvalen
