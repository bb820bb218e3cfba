/*
 * Turns diversification roles and group kinds into their stored names, reads a role back from its
 * name, and converts a topic to and from JSON.
 */
#include "objects/diversification.h"

#include <nlohmann/json.hpp>

#include "utils/json_read.h"

namespace morvalen {

std::string nameOf(DiverRole role) {
    switch (role) {
        case DiverRole::common:
            return "common";
        case DiverRole::substitute:
            return "substitute";
        case DiverRole::main:
            return "main";
    }
    // Reached only by a value outside the three enumerators, such as one made by a cast; it is
    // then named as common.
    return "common";
}

DiverRole diverRoleFromName(std::string_view name) {
    if (name == "substitute") return DiverRole::substitute;
    if (name == "main") return DiverRole::main;
    return DiverRole::common;
}

std::string toString(DiverRole role) {
    return "DiverRole." + nameOf(role);
}

std::string nameOf(GroupKind kind) {
    // Tests for one kind only, so a kind added to the enum would be named "normal" until it gets
    // its own case here.
    return kind == GroupKind::diversification ? "diversification" : "normal";
}

std::string toString(GroupKind kind) {
    return "GroupKind." + nameOf(kind);
}

nlohmann::ordered_json DiversificationTopic::toJson() const {
    Json out = Json::object();
    out["id"] = id;
    out["name"] = name;
    return out;
}

DiversificationTopic DiversificationTopic::fromJson(const nlohmann::ordered_json& map) {
    DiversificationTopic topic;
    topic.id = readInt(map, "id", 0);
    topic.name = readText(map, "name", "");
    return topic;
}

}  // namespace morvalen
