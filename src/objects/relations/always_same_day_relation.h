/*
 * Supplies the names and sign of the "AlwaysSameDay" kind, which is its own mirror.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "objects/relations/lecture_relation.h"

namespace morvalen {

class AlwaysSameDayRelation : public LectureRelation {
public:
    AlwaysSameDayRelation() = default;

    std::string className() const override { return "AlwaysSameDayRelation"; }
    std::string getRelationType() const override { return "AlwaysSameDay"; }
    std::string getDescription() const override { return "Always Same Day"; }
    std::string getMirrorType() const override { return "AlwaysSameDay"; }
    std::string getSign() const override { return "↔"; }
    // With no list here, toJson leaves the "incompatibleRelations" key out altogether instead of
    // writing null or an empty list.
    std::optional<std::vector<std::string>> getIncompatibleRelations() const override { return std::nullopt; }
};

}  // namespace morvalen
