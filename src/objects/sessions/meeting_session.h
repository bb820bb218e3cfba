#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "objects/sessions/session.h"

namespace morvalen {

// The session of a meeting: its parent is the meeting, and the meeting lists its id.
class MeetingSession : public Session {
public:
    MeetingSession() = default;

    std::string className() const override { return "MeetingSession"; }

    // The parent meeting's participants; empty without a meeting.
    std::vector<std::shared_ptr<Professor>> getProfessors() override;
    std::shared_ptr<SessionResources> generateResources(int depth = 0,
                                                        std::set<std::string>* visited = nullptr) override;
};

}  // namespace morvalen
