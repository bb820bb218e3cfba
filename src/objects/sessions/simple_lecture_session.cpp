/*
 * Serves a lecture session's room from its own field, and its teachers and group from the lecture
 * on each call.
 */
#include "objects/sessions/simple_lecture_session.h"

#include <exception>

#include "objects/group_lecture.h"
#include "objects/known_cast.h"
#include "objects/student_group.h"

namespace morvalen {

// Session::deleteRoom reaches this override with null to drop the room, then notifies by itself.
void SimpleLectureSession::setAssignedRoom(const std::shared_ptr<RoomInstance>& room) {
    _ownAssignedRoom = room;
}

std::vector<std::shared_ptr<Professor>> SimpleLectureSession::getProfessors() {
    const auto lecture = knownCast<GroupLecture>(getLecture());
    if (!lecture) return {};
    return lecture->professors();
}

std::vector<std::shared_ptr<StudentGroup>> SimpleLectureSession::getGroups() {
    try {
        const auto lecture = knownCast<GroupLecture>(getLecture());
        if (!lecture) return {};
        // A null group falls through to the empty result below.
        if (auto group = lecture->getGroup()) return {group};
    } catch (const std::exception&) {
        // A lecture whose group cannot be read contributes no group.
    }
    return {};
}

}  // namespace morvalen
