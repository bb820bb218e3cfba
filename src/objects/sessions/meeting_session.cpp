#include "objects/sessions/meeting_session.h"

#include "objects/meeting.h"
#include "objects/not_implemented.h"

namespace morvalen {

std::vector<std::shared_ptr<Professor>> MeetingSession::getProfessors() {
    const auto meeting = std::dynamic_pointer_cast<Meeting>(getParentLecture());
    if (!meeting) return {};
    return meeting->participants();
}

std::shared_ptr<SessionResources> MeetingSession::generateResources(int, std::set<std::string>*) {
    notImplementedYet("MeetingSession::generateResources");
}

}  // namespace morvalen
