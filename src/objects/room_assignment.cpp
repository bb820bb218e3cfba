/*
 * Ranks proposed rooms by the level they come from: the sort reads each record's priority, which
 * priorityOf derives from its source, while equality and hash work on the same three fields so
 * that records can serve as hash keys.
 */
#include "objects/room_assignment.h"

#include <algorithm>

#include "objects/mv_object.h"

namespace morvalen {

int priorityOf(RoomAssignmentSource source) {
    switch (source) {
        case RoomAssignmentSource::session:
            return 1;
        case RoomAssignmentSource::groupLecture:
            return 2;
        case RoomAssignmentSource::courseLecture:
            return 3;
        case RoomAssignmentSource::studentGroup:
            return 4;
        case RoomAssignmentSource::none:
            break;
    }
    // Reached by none and by a value outside the enum, so both sort after the four real levels, 1
    // to 4.
    return 99;
}

std::string toString(RoomAssignmentSource source) {
    switch (source) {
        case RoomAssignmentSource::session:
            return "RoomAssignmentSource.session";
        case RoomAssignmentSource::groupLecture:
            return "RoomAssignmentSource.groupLecture";
        case RoomAssignmentSource::courseLecture:
            return "RoomAssignmentSource.courseLecture";
        case RoomAssignmentSource::studentGroup:
            return "RoomAssignmentSource.studentGroup";
        case RoomAssignmentSource::none:
            break;
    }
    return "RoomAssignmentSource.none";
}

RoomAssignment::RoomAssignment(std::shared_ptr<MVObject> room, RoomAssignmentSource source, bool inherited)
    : _room(std::move(room)), _source(source), _inherited(inherited) {}

bool operator==(const RoomAssignment& a, const RoomAssignment& b) {
    // equals runs only when both rooms exist; otherwise the pointers are compared, so two null
    // rooms match and a null never matches a room.
    const bool sameRoom = a._room && b._room ? a._room->equals(b._room.get()) : a._room == b._room;
    return sameRoom && a._source == b._source && a._inherited == b._inherited;
}

// Must use no field that operator== ignores, or equal records could hash differently; a null room
// counts as 0.
std::size_t RoomAssignment::hashCode() const {
    const std::size_t roomHash = _room ? _room->hashCode() : 0;
    return roomHash ^ std::hash<int>{}(static_cast<int>(_source)) ^ std::hash<bool>{}(_inherited);
}

void sortByPriority(std::vector<RoomAssignment>& assignments) {
    // Stability keeps ties in list order: priorities 4, 1, 4 become 1, 4, 4 with the first 4 still
    // ahead.
    std::stable_sort(assignments.begin(), assignments.end(),
                     [](const RoomAssignment& a, const RoomAssignment& b) { return a.priority() < b.priority(); });
}

}  // namespace morvalen
