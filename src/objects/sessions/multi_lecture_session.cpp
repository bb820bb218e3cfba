/*
 * Runs one session for several branches (sub-lectures) of a multi-lecture, each with its own rooms
 * and teacher. The mappings are keyed by the branch id as text; room lookups ask them first and
 * fall back to the branch's own rooms when a branch has no mapped room. The room getters, the
 * branch lookup and the resources share that rule, so a change to it must reach all of them. The
 * lecture is held weakly, with the parent as fallback, and rooms are resolved through the
 * lecture's school, so without a school the room lists are empty.
 */
#include "objects/sessions/multi_lecture_session.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <set>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/lecture.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/resources.h"
#include "utils/json_read.h"
#include "utils/logging_system.h"
#include "utils/text.h"

namespace morvalen {

std::int64_t codeOf(RoomPriority priority) {
    return static_cast<std::int64_t>(priority);
}

// A code that matches no listed priority reads as session. A new enumerator has to be added to
// this list too, or its stored code would come back as session.
RoomPriority roomPriorityFromInt(std::int64_t code) {
    for (RoomPriority priority :
         {RoomPriority::session, RoomPriority::lecture, RoomPriority::course, RoomPriority::global}) {
        if (codeOf(priority) == code) return priority;
    }
    return RoomPriority::session;
}

std::string toString(RoomPriority priority) {
    switch (priority) {
        case RoomPriority::session:
            return "RoomPriority.session";
        case RoomPriority::lecture:
            return "RoomPriority.lecture";
        case RoomPriority::course:
            return "RoomPriority.course";
        case RoomPriority::global:
            return "RoomPriority.global";
    }
    return "RoomPriority.session";
}

// Null clears the own lecture and a lecture replaces it. A parent of another kind leaves the own
// lecture as it was, though the base still receives that parent.
void MultiLectureSession::setParentLecture(const std::shared_ptr<MVObject>& parent) {
    if (!parent) {
        _ownLecture.reset();
    } else if (auto lecture = std::dynamic_pointer_cast<Lecture>(parent)) {
        _ownLecture = lecture;
    }
    Session::setParentLecture(parent);
}

void MultiLectureSession::setLecture(const std::shared_ptr<MVObject>& lecture) {
    // Null fails this cast too, so a binding is cleared through setParentLecture(), not here. The
    // check stands before any change.
    if (!std::dynamic_pointer_cast<Lecture>(lecture)) {
        LoggingSystem::logWarning("MultiLectureSession.setLecture called with non-Lecture object");
        throw ArgumentError("MultiLectureSession.setLecture called with non-Lecture object");
    }
    // A multi-lecture session is bound to its lecture as to its parent.
    setParentLecture(lecture);
}

std::shared_ptr<MVObject> MultiLectureSession::getLecture() const {
    if (auto own = _ownLecture.lock()) return own;
    // The parent is returned whatever its kind, which is why callers cast the result.
    return getParentLecture();
}

// A slot counts as 60 minutes, so 3 slots become 180 minutes and setDuration() arrives at 3 again.
// Listeners are notified there and once more here. Zero and negative lengths are ignored.
void MultiLectureSession::setLength(std::int64_t slots) {
    if (slots <= 0) return;
    _ownLength = slots;
    setDuration(slots * 60);
    notifyListeners();
}

void MultiLectureSession::setDuration(std::int64_t minutes) {
    if (minutes <= 0) return;
    // Rounds to the nearest slot, halves upward, and never below one: 80 minutes give 1, 90 give
    // 2, and 20 would give 0 and are raised to 1.
    _ownLength =
        std::max<std::int64_t>(1, static_cast<std::int64_t>(std::llround(static_cast<double>(minutes) / 60.0)));
    notifyListeners();
}

// Empty when the lecture is no multi-lecture, so the loops over branches then do nothing.
std::vector<std::shared_ptr<GroupSubLecture>> MultiLectureSession::getSubLectures() const {
    if (const auto multi = std::dynamic_pointer_cast<GroupMultiLecture>(getLecture())) return multi->subLectures();
    return {};
}

std::shared_ptr<School> MultiLectureSession::_school() const {
    try {
        if (const auto lecture = std::dynamic_pointer_cast<Lecture>(getLecture())) return lecture->getSchool();
    } catch (const std::exception&) {
        // An unreachable school counts as none.
    }
    return nullptr;
}

// Null means the branch has no entry. The entry may also exist with an empty list, so callers test
// for both. The pointer leads into the member and must not be kept across a change of the
// mappings.
const std::vector<std::string>* MultiLectureSession::_mappedRooms(const std::string& subLectureId) const {
    for (const auto& [branch, rooms] : subLectureRoomMappings) {
        if (branch == subLectureId) return &rooms;
    }
    return nullptr;
}

std::vector<std::shared_ptr<RoomInstance>> MultiLectureSession::getAllRooms() {
    const auto school = _school();
    if (!school) return {};
    std::set<std::string> wanted;
    // Takes the rooms of all mappings, without asking whether the branch is still among the
    // sub-lectures.
    for (const auto& mapping : subLectureRoomMappings) wanted.insert(mapping.second.begin(), mapping.second.end());
    for (const auto& subLecture : getSubLectures()) {
        const auto* mapped = _mappedRooms(std::to_string(subLecture->id));
        // Mapped rooms stand in place of the branch's own. If branch 1 owns room 9 but is mapped
        // to 5, and branch 2 has no mapping and owns 7, the wanted rooms are 5 and 7.
        if (mapped && !mapped->empty()) continue;
        try {
            for (const auto& room : subLecture->rooms()) wanted.insert(std::to_string(room->id));
        } catch (const std::exception&) {
            // A branch whose rooms cannot be read adds nothing.
        }
    }
    std::vector<std::shared_ptr<RoomInstance>> found;
    // Walking the school's rooms gives the result in the school's order and drops ids that the
    // school does not have.
    for (const auto& room : school->rooms()) {
        if (wanted.contains(std::to_string(room->id))) found.push_back(room);
    }
    return found;
}

// Without a branch the answer covers all of them. For one branch a mapping that is not empty
// decides alone; the branch's own rooms are read only when it has none. A failed read gives an
// empty list.
std::vector<std::shared_ptr<RoomInstance>> MultiLectureSession::getRooms(
    const std::shared_ptr<GroupSubLecture>& subLecture) {
    if (!subLecture) return getAllRooms();
    try {
        const auto school = _school();
        if (!school) return {};
        const auto* mapped = _mappedRooms(std::to_string(subLecture->id));
        if (mapped && !mapped->empty()) {
            std::vector<std::shared_ptr<RoomInstance>> found;
            for (const auto& room : school->rooms()) {
                if (std::find(mapped->begin(), mapped->end(), std::to_string(room->id)) != mapped->end()) {
                    found.push_back(room);
                }
            }
            return found;
        }
        return subLecture->rooms();
    } catch (const std::exception&) {
        return {};
    }
}

// Branches are tried in order and the first match wins, so a room shared by two branches leads to
// the earlier one.
std::shared_ptr<GroupSubLecture> MultiLectureSession::getSubLecture(const std::shared_ptr<RoomInstance>& room) {
    if (!room) return nullptr;
    const std::string roomText = std::to_string(room->id);
    for (const auto& subLecture : getSubLectures()) {
        const auto* mapped = _mappedRooms(std::to_string(subLecture->id));
        if (mapped && !mapped->empty()) {
            if (std::find(mapped->begin(), mapped->end(), roomText) != mapped->end()) return subLecture;
            // A mapped branch is not asked for its own rooms, even if this room is among them.
            continue;
        }
        try {
            if (subLecture->hasRoom(room)) return subLecture;
        } catch (const std::exception&) {
            // A branch whose rooms cannot be read is skipped.
        }
    }
    return nullptr;
}

// Looks only at the explicit teacher mappings. A teacher who belongs to a branch without being
// mapped to it is not found.
std::shared_ptr<GroupSubLecture> MultiLectureSession::getSubLectureForProfessor(
    const std::shared_ptr<Professor>& professor) {
    if (!professor) return nullptr;
    const std::string wanted = std::to_string(professor->id);
    for (const auto& subLecture : getSubLectures()) {
        const std::string key = std::to_string(subLecture->id);
        for (const auto& [branch, professorId] : subLectureProfessorMappings) {
            if (branch == key && professorId == wanted) return subLecture;
        }
    }
    return nullptr;
}

bool MultiLectureSession::hasProfessor(const std::shared_ptr<Professor>& professor) const {
    if (!professor) return false;
    // Only the own lecture is asked, not the parent that getLecture() would fall back to. Failing
    // that, a mapping to any branch is enough.
    if (const auto own = _ownLecture.lock()) {
        if (own->hasProfessor(professor)) return true;
    }
    const std::string wanted = std::to_string(professor->id);
    return std::any_of(subLectureProfessorMappings.begin(), subLectureProfessorMappings.end(),
                       [&](const auto& mapping) { return mapping.second == wanted; });
}

// Creates the branch's entry with its first room. Assigning the same room again changes nothing
// and notifies nobody.
void MultiLectureSession::assignRoomToSubLecture(const MVObject& subLecture, const MVObject& room) {
    const std::string key = std::to_string(subLecture.id);
    const std::string roomText = std::to_string(room.id);
    auto entry = std::find_if(subLectureRoomMappings.begin(), subLectureRoomMappings.end(),
                              [&](const auto& mapping) { return mapping.first == key; });
    if (entry == subLectureRoomMappings.end()) {
        subLectureRoomMappings.emplace_back(key, std::vector<std::string>{});
        // Appending may move the vector's storage, so the iterator is taken anew.
        entry = std::prev(subLectureRoomMappings.end());
    }
    if (std::find(entry->second.begin(), entry->second.end(), roomText) != entry->second.end()) return;
    entry->second.push_back(roomText);
    notifyListeners();
}

void MultiLectureSession::deleteRoomForSubLecture(const MVObject& room, const MVObject& subLecture) {
    const std::string key = std::to_string(subLecture.id);
    const auto entry = std::find_if(subLectureRoomMappings.begin(), subLectureRoomMappings.end(),
                                    [&](const auto& mapping) { return mapping.first == key; });
    if (entry == subLectureRoomMappings.end()) return;
    const auto it = std::find(entry->second.begin(), entry->second.end(), std::to_string(room.id));
    // Removing the last room leaves an empty entry, which the lookups treat like no mapping: the
    // branch's own rooms count again. Listeners are notified even if the room was not listed.
    if (it != entry->second.end()) entry->second.erase(it);
    notifyListeners();
}

RoomPriority MultiLectureSession::getRoomPriority(const MVObject& subLecture) const {
    const std::string key = std::to_string(subLecture.id);
    for (const auto& [branch, priority] : roomPriorities) {
        if (branch == key) return priority;
    }
    return RoomPriority::session;
}

void MultiLectureSession::releaseResources() {
    subLectureRoomMappings.clear();
    subLectureProfessorMappings.clear();
    roomPriorities.clear();
    MVObject::releaseResources();
}

// The set of visited ids guards against walking in circles. An id stays in it, so coming back to
// this session with the same set gives an empty result and a logged error, as does exceeding the
// depth limit; neither throws.
std::shared_ptr<SessionResources> MultiLectureSession::generateResources(int depth, std::set<std::string>* visited) {
    const std::string idText = std::to_string(id);
    if (depth > maxResourceDepth) {
        LoggingSystem::logError("Max depth exceeded in resource aggregation for MultiLectureSession " + idText);
        return std::make_shared<SessionResources>();
    }
    std::set<std::string> fresh;
    // A caller that passes no set starts a walk of its own, with a set that lives for this call.
    if (!visited) visited = &fresh;
    if (visited->contains(idText)) {
        LoggingSystem::logError("Circular reference detected in MultiLectureSession " + idText);
        return std::make_shared<SessionResources>();
    }
    visited->insert(idText);

    // The branches decide: the session's own children and assigned room take no part.
    auto resources = std::make_shared<SessionResources>();
    resources->week = 0;
    const auto lecture = std::dynamic_pointer_cast<Lecture>(getLecture());
    if (!lecture) return resources;
    resources->setLecture(lecture);
    // Without a school neither teachers nor rooms are added; the lecture and its group still are.
    if (const auto school = _school()) {
        // One teacher mapping is enough to make the mappings decide for the whole session:
        // teachers of branches without a mapping are then left out. Rooms differ, being settled
        // branch by branch.
        if (subLectureProfessorMappings.empty()) {
            for (const auto& subLecture : getSubLectures()) {
                try {
                    for (const auto& professor : subLecture->professors()) resources->addProfessor(professor);
                } catch (const std::exception&) {
                    // A branch whose teachers cannot be read adds none.
                }
            }
        } else {
            for (const auto& mapping : subLectureProfessorMappings) {
                // A text that is no number is looked up as id 0.
                const auto professorId = text::parseDecimal(mapping.second).value_or(0);
                resources->addProfessor(school->findProfessorById(professorId));
            }
        }
        for (const auto& room : getAllRooms()) resources->addRoom(room);
    }
    // The class name check is what allows the static cast below.
    if (lecture->className() == "GroupMultiLecture") {
        resources->addGroup(std::static_pointer_cast<GroupLecture>(lecture)->getGroup());
    }
    return resources;
}

nlohmann::ordered_json MultiLectureSession::toJson() const {
    Json out = MultiSession::toJson();
    Json rooms = Json::object();
    for (const auto& [branch, roomIds] : subLectureRoomMappings) rooms[branch] = roomIds;
    Json professors = Json::object();
    for (const auto& [branch, professorId] : subLectureProfessorMappings) professors[branch] = professorId;
    Json priorities = Json::object();
    for (const auto& [branch, priority] : roomPriorities) priorities[branch] = codeOf(priority);
    // Keys already written by the multi-session keep their place and take the new value.
    out["type"] = "MultiLectureSession";
    out["subLectureRoomMappings"] = std::move(rooms);
    out["subLectureProfessorMappings"] = std::move(professors);
    out["roomPriorities"] = std::move(priorities);
    out["length"] = _ownLength;
    out["allowRoomSharing"] = allowRoomSharing;
    out["requireSameBuilding"] = requireSameBuilding;
    out["dataEnvironmentRef"] = dataEnvironmentRef ? Json(*dataEnvironmentRef) : Json(nullptr);
    return out;
}

// Everything of this class is read into locals first and assigned at the end, so an exception on
// the way leaves these members as they were. The base part has been read by then and is not rolled
// back.
void MultiLectureSession::fromJson(const nlohmann::ordered_json& map) {
    MultiSession::fromJson(map);

    RoomMappings rooms;
    // When there is no such object the local mapping stays empty and replaces the former one;
    // nothing is merged with earlier entries.
    if (const Json* object = readObject(map, "subLectureRoomMappings")) {
        for (const auto& [branch, value] : object->items()) {
            if (!value.is_array()) throwTypeError("subLectureRoomMappings", value, "List<String>");
            std::vector<std::string> roomIds;
            for (const auto& element : value) {
                if (!element.is_string()) throwTypeError("subLectureRoomMappings", element, "String");
                roomIds.push_back(element.get<std::string>());
            }
            rooms.emplace_back(branch, std::move(roomIds));
        }
    }
    ProfessorMappings professors;
    if (const Json* object = readObject(map, "subLectureProfessorMappings")) {
        for (const auto& [branch, value] : object->items()) {
            if (!value.is_string()) throwTypeError("subLectureProfessorMappings", value, "String");
            professors.emplace_back(branch, value.get<std::string>());
        }
    }
    Priorities priorities;
    if (const Json* object = readObject(map, "roomPriorities")) {
        for (const auto& [branch, value] : object->items()) {
            if (!value.is_number_integer()) throwTypeError("roomPriorities", value, "int");
            // An integer that matches no priority becomes session instead of failing the read.
            priorities.emplace_back(branch, roomPriorityFromInt(value.get<std::int64_t>()));
        }
    }
    const auto ownLength = readInt(map, "length", 1);
    const auto sharing = readBool(map, "allowRoomSharing", false);
    const auto sameBuilding = readBool(map, "requireSameBuilding", false);
    const auto reference = readOptionalText(map, "dataEnvironmentRef");

    subLectureRoomMappings = std::move(rooms);
    subLectureProfessorMappings = std::move(professors);
    roomPriorities = std::move(priorities);
    // Assigned directly, not through setLength(), so no listener is notified from here.
    _ownLength = ownLength;
    allowRoomSharing = sharing;
    requireSameBuilding = sameBuilding;
    dataEnvironmentRef = reference;
}

}  // namespace morvalen
