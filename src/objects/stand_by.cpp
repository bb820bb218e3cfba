/*
 * Turns a stand-by duty into a JSON object and back. A missing name falls back to empty text and a
 * missing id to 0; the school link is not written.
 */
#include "objects/stand_by.h"

#include <nlohmann/json.hpp>

#include "utils/json_read.h"

namespace morvalen {

StandBy::StandBy(std::string name) : MVObject(std::move(name)) {}

nlohmann::ordered_json StandBy::toJson() const {
    Json out = Json::object();
    out["id"] = id;
    out["name"] = _name;
    writeImportMembersJson(out);
    return out;
}

std::shared_ptr<StandBy> StandBy::fromJson(const nlohmann::ordered_json& map) {
    auto standBy = std::make_shared<StandBy>(readText(map, "name", ""));
    standBy->id = readInt(map, "id", 0);
    standBy->readImportMembers(map);
    return standBy;
}

}  // namespace morvalen
