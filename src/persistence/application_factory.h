#pragma once

#include <memory>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "persistence/document_validator.h"

namespace morvalen {

class School;

// Where documents get their school from.
class ApplicationFactory {
public:
    static std::shared_ptr<School> createDefaultSchool();
    // The size guard and the refusal of two teachers, rooms, courses or sessions sharing an id
    // (FormatError), then School::fromJson of a map (load-time repairs included); a new empty school
    // for any other value (null, a list, a number).
    static std::shared_ptr<School> createSchoolFromJson(const nlohmann::ordered_json& value);
    // The same for a value whose extent the parser measured (the size guard may then spare its
    // walk of the tree).
    static std::shared_ptr<School> createSchoolFromJson(const nlohmann::ordered_json& value,
                                                        const std::optional<TreeExtent>& measured);
    // The same, for a value the caller gives up: its largest parts are freed as they are read.
    static std::shared_ptr<School> createSchoolFromJson(nlohmann::ordered_json&& value);
};

}  // namespace morvalen
