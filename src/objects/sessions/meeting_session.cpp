/*
 * Gives a session the teachers of its meeting: the parent is looked up afresh at each call, and
 * its participants are added to the base session's resources.
 */
#include "objects/sessions/meeting_session.h"

#include "objects/meeting.h"
#include "objects/sessions/resources.h"

namespace morvalen {

std::vector<std::shared_ptr<Professor>> MeetingSession::getProfessors() {
    const auto meeting = std::dynamic_pointer_cast<Meeting>(getParentLecture());
    if (!meeting) return {};
    return meeting->participants();
}

std::shared_ptr<SessionResources> MeetingSession::generateResources(int depth, std::set<std::string>* visited) {
    auto resources = Session::generateResources(depth, visited);
    const auto meeting = std::dynamic_pointer_cast<Meeting>(getParentLecture());
    // A parent that is no meeting leaves the base result unchanged.
    if (!meeting) return resources;
    resources->setMeeting(meeting);
    for (const auto& professor : getProfessors()) resources->addProfessor(professor);
    return resources;
}

}  // namespace morvalen
