#pragma once

#include <memory>
#include <string>
#include <vector>

#include "objects/sessions/lecture_session.h"

namespace morvalen {

// The session of a simple group lecture (and of the Lunch and Break lectures). It keeps its own
// assigned room, which replaces the base one for every read and write of the assigned room.
class SimpleLectureSession : public LectureSession {
public:
    SimpleLectureSession() = default;

    std::string className() const override { return "SimpleLectureSession"; }

    std::shared_ptr<RoomInstance> getAssignedRoom() const override { return _ownAssignedRoom; }
    // Stores the room without notifying and without touching `roomID`.
    void setAssignedRoom(const std::shared_ptr<RoomInstance>& room) override;
    std::shared_ptr<RoomInstance> getRoom() const noexcept { return _ownAssignedRoom; }
    // The lecture's teachers; empty without a lecture.
    std::vector<std::shared_ptr<Professor>> getProfessors() override;
    // The lecture's group, when it has one.
    std::vector<std::shared_ptr<StudentGroup>> getGroups() override;
    // A lecture session has no itinerary.
    std::shared_ptr<MVObject> getItinerary() const { return nullptr; }

private:
    std::shared_ptr<RoomInstance> _ownAssignedRoom;
};

}  // namespace morvalen
