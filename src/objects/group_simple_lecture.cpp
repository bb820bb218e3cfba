#include "objects/group_simple_lecture.h"

#include <nlohmann/json.hpp>

#include "objects/not_implemented.h"

namespace morvalen {

nlohmann::ordered_json GroupSimpleLecture::toJson() const { notImplementedYet("GroupSimpleLecture::toJson"); }

std::shared_ptr<GroupSimpleLecture> GroupSimpleLecture::fromJson(const nlohmann::ordered_json&) {
    notImplementedYet("GroupSimpleLecture::fromJson");
}

}  // namespace morvalen
