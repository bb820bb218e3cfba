#include "persistence/application_factory.h"

#include <nlohmann/json.hpp>

#include "objects/school.h"
#include "persistence/document_validator.h"

namespace morvalen {

std::shared_ptr<School> ApplicationFactory::createDefaultSchool() { return School::create(); }

std::shared_ptr<School> ApplicationFactory::createSchoolFromJson(const nlohmann::ordered_json& value) {
    if (value.is_object()) {
        DocumentValidator::validateSchoolJson(value);
        return School::fromJson(value);
    }
    return createDefaultSchool();
}

}  // namespace morvalen
