#include "objects/meeting.h"

#include <algorithm>
#include <exception>

#include <nlohmann/json.hpp>

#include "objects/not_implemented.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/wisher.h"
#include "utils/logging_system.h"
#include "utils/text.h"

namespace morvalen {
namespace {

std::int64_t idOf(const std::string& text) { return text::parseDecimal(text).value_or(0); }

}  // namespace

Meeting::Meeting(std::string name) : MVObject(std::move(name)) {}

Meeting::~Meeting() = default;

void Meeting::setWisher(std::shared_ptr<Wisher> wisher) {
    _wisher = std::move(wisher);
    if (_wisher) {
        auto school = getSchool();
        if (school && !school->schoolLoading()) {
            if (auto collection = getTimeCollection()) _wisher->setTimeCollection(collection);
        }
    }
    notifyListeners();
}

std::shared_ptr<TimeCollection> Meeting::getTimeCollection() const {
    auto school = getSchool();
    return school ? school->getTimeCollection() : nullptr;
}

std::vector<std::shared_ptr<Professor>> Meeting::participants() const {
    try {
        auto school = getSchool();
        if (!school) return {};
        std::vector<std::shared_ptr<Professor>> found;
        for (const auto& professor : school->professors()) {
            const std::string text = std::to_string(professor->id);
            if (std::find(_professorIDs.begin(), _professorIDs.end(), text) != _professorIDs.end()) {
                found.push_back(professor);
            }
        }
        return found;
    } catch (const std::exception&) {
        return {};
    }
}

std::vector<std::shared_ptr<Professor>> Meeting::getAssignedProfessors() const {
    auto school = getSchool();
    if (!school) return {};
    std::vector<std::shared_ptr<Professor>> found;
    for (const auto& professorId : _professorIDs) {
        if (auto professor = school->findProfessorById(idOf(professorId))) found.push_back(professor);
    }
    return found;
}

std::vector<std::shared_ptr<RoomInstance>> Meeting::getAssignedRooms() const {
    auto school = getSchool();
    if (!school) return {};
    std::vector<std::shared_ptr<RoomInstance>> found;
    for (const auto& roomId : _roomIDs) {
        if (auto room = school->findRoomById(idOf(roomId))) found.push_back(room);
    }
    return found;
}

std::vector<RoomAssignment> Meeting::getEnhancedRoomAssignments() {
    std::vector<RoomAssignment> assignments;
    for (const auto& room : getAssignedRooms()) assignments.emplace_back(room, RoomAssignmentSource::none, false);
    return assignments;
}

std::vector<std::shared_ptr<Session>> Meeting::getSessions() {
    auto school = getSchool();
    if (!school) return {};
    std::vector<std::shared_ptr<Session>> found;
    for (const auto& sessionId : _sessionIDs) {
        if (auto session = school->findSessionById(sessionId)) found.push_back(session);
    }
    return found;
}

bool Meeting::addProfessor(const std::shared_ptr<Professor>&) { notImplementedYet("Meeting::addProfessor"); }

void Meeting::removeProfessor(const std::shared_ptr<Professor>&) { notImplementedYet("Meeting::removeProfessor"); }

void Meeting::deleteProfessor(const std::shared_ptr<Professor>& professor) {
    if (!professor) return;
    const auto it = std::find(_professorIDs.begin(), _professorIDs.end(), std::to_string(professor->id));
    if (it == _professorIDs.end()) return;
    _professorIDs.erase(it);
    notifyListeners();
}

void Meeting::assignRoom(const std::shared_ptr<RoomInstance>&) { notImplementedYet("Meeting::assignRoom"); }

void Meeting::removeRoom(const std::shared_ptr<RoomInstance>&) { notImplementedYet("Meeting::removeRoom"); }

void Meeting::deleteRoom(const Room& room) {
    const std::string text = std::to_string(room.id);
    const std::string name = room.getName();
    std::erase_if(roomRequirements, [&](const std::string& entry) { return entry == name || entry == text; });
    std::erase(_roomIDs, text);
}

bool Meeting::addSession(const std::shared_ptr<Session>& session) {
    const std::string text = std::to_string(session->id);
    if (std::find(_sessionIDs.begin(), _sessionIDs.end(), text) != _sessionIDs.end()) return false;
    _sessionIDs.push_back(text);
    notifyListeners();
    return true;
}

std::int64_t Meeting::retainSessionIDs(const std::set<std::string>& keep) {
    const auto before = _sessionIDs.size();
    std::erase_if(_sessionIDs, [&](const std::string& sessionId) { return !keep.contains(sessionId); });
    return static_cast<std::int64_t>(before - _sessionIDs.size());
}

void Meeting::free() {
    try {
        for (const auto& session : getSessions()) {
            session->setLocation(-1, -1);
            session->setStatus(SessionStatus::free);
        }
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Meeting: Error freeing sessions: ") + error.what());
    }
}

void Meeting::releaseResources() { notImplementedYet("Meeting::releaseResources"); }

nlohmann::ordered_json Meeting::toJson() const { notImplementedYet("Meeting::toJson"); }

std::shared_ptr<Meeting> Meeting::fromJson(const nlohmann::ordered_json&) { notImplementedYet("Meeting::fromJson"); }

}  // namespace morvalen
