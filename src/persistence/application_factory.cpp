#include "persistence/application_factory.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "objects/school.h"
#include "persistence/document_validator.h"

namespace morvalen {

namespace {

// Objects refer to each other by id, so two of one kind with the same id would make every link to
// that id resolve to whichever comes first. Such a document is refused, never read with wrong links.
// Ids of 0 or less are not checked: they are the "to be given" and special ids.
void refuseSharedIds(const nlohmann::ordered_json& school) {
    struct Kind {
        std::string_view key;
        std::string_view plural;
    };
    static constexpr Kind kinds[] = {
        {"professors", "teachers"}, {"rooms", "rooms"}, {"courses", "courses"}, {"sessions", "sessions"}};
    for (const auto& kind : kinds) {
        const auto list = school.find(kind.key);
        if (list == school.end() || !list->is_array()) continue;
        std::set<std::int64_t> seen;
        for (const auto& element : *list) {
            if (!element.is_object()) continue;
            const auto id = element.find("id");
            if (id == element.end() || !id->is_number_integer()) continue;
            const auto value = id->get<std::int64_t>();
            if (value <= 0) continue;
            if (!seen.insert(value).second) {
                throw FormatError("Two " + std::string(kind.plural) + " have the id " + std::to_string(value) + " (\"" +
                                  std::string(kind.key) + "\"): links to them would be ambiguous");
            }
        }
    }
}

}  // namespace

std::shared_ptr<School> ApplicationFactory::createDefaultSchool() {
    return School::create();
}

std::shared_ptr<School> ApplicationFactory::createSchoolFromJson(const nlohmann::ordered_json& value) {
    if (value.is_object()) {
        DocumentValidator::validateSchoolJson(value);
        refuseSharedIds(value);
        return School::fromJson(value);
    }
    return createDefaultSchool();
}

}  // namespace morvalen
