/*
 * Keeps a category's rooms as id texts instead of pointers, and carries the category to and from a
 * JSON object. Membership is compared as text, so a room whose id changes after joining is not
 * found again under its new id.
 */
#include "objects/room_category.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "utils/json_read.h"

namespace morvalen {

RoomCategory::RoomCategory(std::string name) : MVObject(std::move(name)) {}

void RoomCategory::addRoom(const MVObject& room) {
    const std::string text = std::to_string(room.id);
    if (std::find(_roomIDs.begin(), _roomIDs.end(), text) == _roomIDs.end()) _roomIDs.push_back(text);
}

void RoomCategory::deleteRoom(const MVObject& room) {
    const auto it = std::find(_roomIDs.begin(), _roomIDs.end(), std::to_string(room.id));
    if (it != _roomIDs.end()) _roomIDs.erase(it);
}

nlohmann::ordered_json RoomCategory::toJson() const {
    Json out = Json::object();
    out["id"] = id;
    out["name"] = _name;
    out["equipmentSpecs"] = equipmentSpecs;
    out["minCapacity"] = minCapacity;
    out["maxCapacity"] = maxCapacity;
    out["roomIDs"] = _roomIDs;
    writeImportMembersJson(out);
    return out;
}

std::shared_ptr<RoomCategory> RoomCategory::fromJson(const nlohmann::ordered_json& map) {
    auto category = std::make_shared<RoomCategory>(readText(map, "name", ""));
    category->id = readInt(map, "id", 0);
    category->equipmentSpecs = readTextList(map, "equipmentSpecs");
    category->minCapacity = readInt(map, "minCapacity", 0);
    category->maxCapacity = readInt(map, "maxCapacity", 0);
    // Taken as read, without the duplicate test that addRoom makes.
    category->_roomIDs = readTextList(map, "roomIDs");
    // Counterpart of writeImportMembersJson in toJson; both must stay, or these members are lost
    // over a save and load.
    category->readImportMembers(map);
    return category;
}

}  // namespace morvalen
