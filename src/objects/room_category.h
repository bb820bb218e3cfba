#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "objects/model_fwd.h"
#include "objects/mv_object.h"
#include "objects/session_owner.h"

namespace morvalen {

// A named group of rooms with a capacity range and equipment. Only the document reader fills the
// school's categories; a room joins one through RoomInstance::setCategory.
class RoomCategory : public MVObject, public SessionOwner {
public:
    explicit RoomCategory(std::string name = "");

    std::string className() const override { return "RoomCategory"; }

    std::vector<std::string> equipmentSpecs;
    // Saved and read, never compared.
    std::int64_t minCapacity = 0;
    std::int64_t maxCapacity = 0;

    // A copy of the member rooms' id texts, in the order they joined.
    std::vector<std::string> roomIDs() const { return _roomIDs; }
    // Appends the room's id text unless listed; no notification.
    void addRoom(const MVObject& room);
    // Takes the first occurrence of the room's id text out; no notification.
    void deleteRoom(const MVObject& room);
    // A category answers no rooms and no sessions of its own.
    std::vector<std::shared_ptr<RoomInstance>> getRooms() const { return {}; }
    std::vector<std::shared_ptr<RoomInstance>> rooms() const { return {}; }
    std::vector<std::shared_ptr<Session>> getSessions() override { return {}; }
    std::vector<std::shared_ptr<Session>> sessions() const { return {}; }

    nlohmann::ordered_json toJson() const;
    static std::shared_ptr<RoomCategory> fromJson(const nlohmann::ordered_json& map);

private:
    std::vector<std::string> _roomIDs;
};

}  // namespace morvalen
