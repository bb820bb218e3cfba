#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace morvalen {

class MVObject;

// The level a proposed room comes from; its priority orders room lists (lowest first).
enum class RoomAssignmentSource { session, groupLecture, courseLecture, studentGroup, none };

int priorityOf(RoomAssignmentSource source);
std::string toString(RoomAssignmentSource source);

// One room that an object may use, with the level it comes from and whether the object
// inherits it from a level above. The room is held as the school object it is, so the record
// needs nothing of the room's own class.
class RoomAssignment {
public:
    RoomAssignment(std::shared_ptr<MVObject> room, RoomAssignmentSource source, bool inherited);

    const std::shared_ptr<MVObject>& room() const noexcept { return _room; }
    RoomAssignmentSource source() const noexcept { return _source; }
    bool inherited() const noexcept { return _inherited; }
    int priority() const { return priorityOf(_source); }

    // Same room (by id and kind), same source and same inherited flag.
    friend bool operator==(const RoomAssignment& a, const RoomAssignment& b);
    std::size_t hashCode() const;

private:
    std::shared_ptr<MVObject> _room;
    RoomAssignmentSource _source;
    bool _inherited;
};

// Orders a list by priority, lowest first; entries of equal priority keep their order.
void sortByPriority(std::vector<RoomAssignment>& assignments);

}  // namespace morvalen

template <>
struct std::hash<morvalen::RoomAssignment> {
    std::size_t operator()(const morvalen::RoomAssignment& assignment) const noexcept { return assignment.hashCode(); }
};
