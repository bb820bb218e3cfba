#include "objects/sessions/multi_session.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "objects/not_implemented.h"
#include "objects/room.h"
#include "objects/student_group.h"

namespace morvalen {

std::vector<std::shared_ptr<Session>> MultiSession::getChildSessions(int which) const {
    if (!evenOdd || !_childSessions2) return _childSessions;
    std::vector<std::shared_ptr<Session>> result;
    if (which == 1 || which == 2) result = _childSessions;
    if (which == 0 || which == 2) {
        for (const auto& session : *_childSessions2) {
            const bool present = std::any_of(result.begin(), result.end(),
                                             [&](const auto& other) { return other->equals(session.get()); });
            if (!present) result.push_back(session);
        }
    }
    return result;
}

std::vector<std::shared_ptr<Session>> MultiSession::getSessions(int which) {
    auto children = getChildSessions(which);
    if (!children.empty()) return children;
    return {std::static_pointer_cast<Session>(shared_from_this())};
}

std::shared_ptr<MultiSession> MultiSession::getSession(const std::shared_ptr<RoomInstance>&) {
    return std::static_pointer_cast<MultiSession>(shared_from_this());
}

bool MultiSession::hasRoom(const std::shared_ptr<RoomInstance>& room) const {
    return room && roomID && *roomID == std::to_string(room->id);
}

std::string MultiSession::getDescription() const {
    switch (weekPattern) {
        case 0:
            return getName() + " (Even weeks)";
        case 1:
            return getName() + " (Odd weeks)";
        case 2:
            return getName() + " (Every week)";
        default:
            return getName();
    }
}

std::vector<std::shared_ptr<StudentGroup>> MultiSession::getGroups() {
    std::vector<std::shared_ptr<StudentGroup>> groups;
    for (const auto& child : getChildSessions(2)) {
        for (const auto& group : child->getGroups()) {
            const bool present = std::any_of(groups.begin(), groups.end(),
                                             [&](const auto& other) { return other->equals(group.get()); });
            if (!present) groups.push_back(group);
        }
    }
    if (groups.empty()) return Session::getGroups();
    return groups;
}

bool MultiSession::addSession(const std::shared_ptr<Session>&) { notImplementedYet("MultiSession::addSession"); }

bool MultiSession::_deleteSessionInstance(const std::shared_ptr<Session>&) {
    notImplementedYet("MultiSession::_deleteSessionInstance");
}

void MultiSession::resolveChildSessions(School&) { notImplementedYet("MultiSession::resolveChildSessions"); }

std::shared_ptr<SessionResources> MultiSession::generateResources(int, std::set<std::string>*) {
    notImplementedYet("MultiSession::generateResources");
}

nlohmann::ordered_json MultiSession::toJson() const { notImplementedYet("MultiSession::toJson"); }

void MultiSession::fromJson(const nlohmann::ordered_json&) { notImplementedYet("MultiSession::fromJson"); }

}  // namespace morvalen
