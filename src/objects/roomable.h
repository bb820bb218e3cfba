#pragma once

#include <memory>
#include <vector>

#include "objects/model_fwd.h"
#include "objects/room_assignment.h"

namespace morvalen {

// A school object whose rooms can be listed with their source and edited: sessions, meetings,
// course and group lectures (every form) and student groups.
class Roomable {
public:
    virtual ~Roomable() = default;

    virtual std::vector<RoomAssignment> getEnhancedRoomAssignments() = 0;
    virtual void assignRoom(const std::shared_ptr<RoomInstance>& room) = 0;
    virtual void removeRoom(const std::shared_ptr<RoomInstance>& room) = 0;
};

}  // namespace morvalen
