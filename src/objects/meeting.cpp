/*
 * Keeps a teachers' meeting as id texts of its teachers, rooms and sessions, and resolves them
 * through the school at each request. Without a school those lookups answer empty, while the id
 * lists stay as they are. Linking a teacher or room records the id here first and then tells the
 * other side; unlinking starts at the other side. Releasing has to reach the teachers and rooms
 * before the lists are cleared, because finding them needs the ids.
 */
#include "objects/meeting.h"

#include <algorithm>
#include <exception>

#include <nlohmann/json.hpp>

#include "objects/id_text.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/wisher.h"
#include "utils/developer_log.h"
#include "utils/json_read.h"
#include "utils/logging_system.h"
#include "utils/report_instead_of_throwing.h"
#include "utils/text.h"

namespace morvalen {
namespace {

// Every element in its text form, so ids stored as numbers read as decimal texts.
std::vector<std::string> textsOf(const Json& map, std::string_view key) {
    std::vector<std::string> out;
    if (const Json* list = readList(map, key)) {
        for (const auto& element : *list) out.push_back(jsonValueText(element));
    }
    return out;
}

}  // namespace

Meeting::Meeting(std::string name) : MVObject(std::move(name)) {}

Meeting::~Meeting() = default;

// Hands the school's main collection to the new wisher, but not while the school is loading, nor
// without a school or collection. A null wisher clears the current one and still notifies.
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

// Walks the school's teachers and compares id texts, so an id listed twice here does not repeat
// its teacher. An exception gives an empty list, not the teachers found so far.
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

// Walks the id list instead of the school, so the order is that of the list and a repeated id
// repeats the teacher. Ids that resolve to nobody are skipped, and unlike in participants() an
// exception reaches the caller.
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
        // This lookup takes the id text itself, without idOf. An id that finds nothing is skipped
        // but stays in the list; retainSessionIDs is what drops it.
        if (auto session = school->findSessionById(sessionId)) found.push_back(session);
    }
    return found;
}

// Throws std::bad_weak_ptr when no shared_ptr owns the meeting, so callers use it inside
// reportInsteadOfThrowing.
std::shared_ptr<Meeting> Meeting::_self() {
    return std::static_pointer_cast<Meeting>(shared_from_this());
}

bool Meeting::addProfessor(const std::shared_ptr<Professor>& professor) {
    if (!professor) return false;
    const std::string text = std::to_string(professor->id);
    if (std::find(_professorIDs.begin(), _professorIDs.end(), text) != _professorIDs.end()) return false;
    // Stored before the teacher is told: should that side call back into addProfessor, the
    // duplicate check above ends the round trip.
    _professorIDs.push_back(text);
    // The teacher's side failing must not undo the link already made here.
    reportInsteadOfThrowing([&] { professor->addMeeting(_self()); },
                            [&](const std::exception& error) {
                                DeveloperLog::trace("Meeting: could not link professor " + text + ": " + error.what());
                            });
    notifyListeners();
    return true;
}

void Meeting::removeProfessor(const std::shared_ptr<Professor>& professor) {
    if (professor) {
        // The teacher's side is asked first; this method drops the id itself only if that call
        // throws. Listeners are then told twice, once by deleteProfessor and once below.
        reportInsteadOfThrowing([&] { professor->deleteMeeting(_self()); },
                                [&](const std::exception& error) {
                                    DeveloperLog::trace("Meeting: could not unlink professor " +
                                                        std::to_string(professor->id) + ": " + error.what());
                                    deleteProfessor(professor);
                                });
    }
    notifyListeners();
}

void Meeting::deleteProfessor(const std::shared_ptr<Professor>& professor) {
    if (!professor) return;
    const auto it = std::find(_professorIDs.begin(), _professorIDs.end(), std::to_string(professor->id));
    if (it == _professorIDs.end()) return;
    _professorIDs.erase(it);
    notifyListeners();
}

void Meeting::assignRoom(const std::shared_ptr<RoomInstance>& room) {
    if (!room) return;
    const std::string text = std::to_string(room->id);
    // A room already listed is neither told again nor announced to listeners.
    if (std::find(_roomIDs.begin(), _roomIDs.end(), text) != _roomIDs.end()) return;
    _roomIDs.push_back(text);
    room->addMeeting(*this);  // reports its own failures
    notifyListeners();
}

// Leaves _roomIDs alone itself and only tells the room; deleteRoom is the one that erases the id
// on this side.
void Meeting::removeRoom(const std::shared_ptr<RoomInstance>& room) {
    if (!room) return;
    room->deleteMeeting(*this);  // reports its own failures
    notifyListeners();
}

// A requirement may hold either form, so both are matched: for room 12 named "Lab", the entries
// "Lab" and "12" go from the requirements, and "12" from the room ids. Every occurrence is erased,
// not just the first.
void Meeting::deleteRoom(const Room& room) {
    const std::string text = std::to_string(room.id);
    const std::string name = room.getName();
    std::erase_if(roomRequirements, [&](const std::string& entry) { return entry == name || entry == text; });
    std::erase(_roomIDs, text);
}

// Answers false, without notifying, when the id is already listed. The session must not be null.
bool Meeting::addSession(const std::shared_ptr<Session>& session) {
    const std::string text = std::to_string(session->id);
    if (std::find(_sessionIDs.begin(), _sessionIDs.end(), text) != _sessionIDs.end()) return false;
    _sessionIDs.push_back(text);
    notifyListeners();
    return true;
}

// Answers how many ids were dropped: with "4", "7", "9" listed and 4 and 9 live, "7" goes and the
// result is 1. Does not notify.
std::int64_t Meeting::retainSessionIDs(const LiveSessionIds& keep) {
    const auto before = _sessionIDs.size();
    std::erase_if(_sessionIDs, [&](const std::string& sessionId) { return !keep.contains(sessionId); });
    return static_cast<std::int64_t>(before - _sessionIDs.size());
}

// Takes the sessions out of the week but keeps their ids, so the meeting still owns them and they
// can be placed again. An exception ends the loop, leaving the remaining sessions where they were.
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

void Meeting::releaseResources() {
    // A meeting outside any school has no shared owner to unlink with; the release goes on.
    reportInsteadOfThrowing(
        [&] {
            auto self = _self();
            // The teacher's and the room's side report their own failures.
            for (const auto& professor : getAssignedProfessors()) professor->deleteMeeting(self);
            _professorIDs.clear();
            for (const auto& room : getAssignedRooms()) room->deleteMeeting(*this);
            _roomIDs.clear();
            _sessionIDs.clear();
        },
        [](const std::exception& error) {
            DeveloperLog::trace(std::string("Meeting: error releasing resources: ") + error.what());
        });
    // Outside the guarded block, so the base class releases its part even when unlinking failed.
    MVObject::releaseResources();
}

// Teachers, rooms and sessions are written as id texts only. A missing wisher is written as null,
// and descriptionText and location are left out.
nlohmann::ordered_json Meeting::toJson() const {
    Json out = Json::object();
    out["id"] = id;
    out["name"] = getName();
    writeImportMembersJson(out);
    out["roomRequirements"] = roomRequirements;
    out["roomIDs"] = _roomIDs;
    out["professorIDs"] = _professorIDs;
    out["sessionIDs"] = _sessionIDs;
    out["duration"] = duration;
    out["wisher"] = _wisher ? _wisher->toJson() : Json(nullptr);
    return out;
}

// Fills the members directly, so neither the other side of a link nor the school is involved; the
// ids can be resolved only once setSchool has been called.
std::shared_ptr<Meeting> Meeting::fromJson(const nlohmann::ordered_json& map) {
    auto meeting = std::make_shared<Meeting>(readText(map, "name"));
    meeting->id = readInt(map, "id");
    meeting->setImported(readBool(map, "imported"));
    meeting->setAdditional(readText(map, "additional"));
    meeting->roomRequirements = textsOf(map, "roomRequirements");
    meeting->_roomIDs = textsOf(map, "roomIDs");
    meeting->_professorIDs = textsOf(map, "professorIDs");
    meeting->_sessionIDs = textsOf(map, "sessionIDs");
    // Falls back to 60 minutes, the same default the member has.
    meeting->duration = readNumAsInt(map, "duration", 60);
    // Bypasses setWisher, so the wisher gets no time collection here.
    if (const Json* wisher = readObject(map, "wisher")) meeting->_wisher = Wisher::fromJson(*wisher);
    if (auto it = map.find("importParameters"); it != map.end() && it->is_object()) {
        for (const auto& [key, value] : it->items()) {
            meeting->setImportParameter(key, jsonValueText(value));
            meeting->markModified();
        }
    }
    return meeting;
}

}  // namespace morvalen
