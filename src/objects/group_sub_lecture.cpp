/*
 * Holds the teachers and rooms of one branch of a group's multi-lecture as lists of text ids, and
 * turns them into objects through the school when asked. Sessions, course links and the school are
 * reached through the parent multi-lecture, so a branch without a parent mostly answers with empty
 * results. Assigning a teacher or room updates both this list and the other object, and rooms are
 * also passed on to the parent's sessions. Switching the branch off or releasing it gives its
 * resolved rooms and its teachers back.
 */
#include "objects/group_sub_lecture.h"

#include <algorithm>
#include <exception>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "objects/course.h"
#include "objects/course_multi_lecture.h"
#include "objects/course_sub_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/id_text.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/multi_lecture_session.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "utils/developer_log.h"
#include "utils/json_read.h"
#include "utils/log_sink.h"
#include "utils/logging_system.h"
#include "utils/text.h"

namespace morvalen {

std::shared_ptr<School> GroupSubLecture::documentSchool() const {
    // The branch's own school wins; otherwise the question climbs to the parent, which may in turn
    // find one.
    if (auto school = getSchool()) return school;
    const auto multi = getGroupMultiLecture();
    return multi ? multi->documentSchool() : nullptr;
}
namespace {

// Ids are compared as exact text, so "7" and "07" would count as different; the setters here write
// them with std::to_string to keep one form.
bool listed(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Kept in the same text form as the entries of _subRoomIDs, so that it can be matched and erased
// there.
const std::string anyRoomText = std::to_string(School::anyRoomId);

}  // namespace

// The path is parent, student group, course, school. If a link is absent the result is null, and
// rooms() and professors() then return empty lists although the stored ids remain.
std::shared_ptr<School> GroupSubLecture::_getGroupSubLectureSchool() const {
    auto parent = getGroupMultiLecture();
    if (!parent) return nullptr;
    auto group = parent->studentGroup();
    if (!group) return nullptr;
    auto course = group->getCourse();
    return course ? course->getSchool() : nullptr;
}

std::shared_ptr<CourseSubLecture> GroupSubLecture::getCourseSubLecture() {
    // The link is weak: it does not keep the course sub-lecture alive, and once expired it is
    // looked up again below.
    if (auto linked = _courseSubLecture.lock()) return linked;
    auto parent = getGroupMultiLecture();
    if (!parent) return nullptr;
    auto courseMulti = std::dynamic_pointer_cast<CourseMultiLecture>(parent->courseLecture());
    if (!courseMulti) return nullptr;
    for (const auto& courseSub : courseMulti->subLectures()) {
        if (courseSub->id == id) {
            // Remembering the match lets the next call end at the first line. This write is why
            // the method is not const and why toJson() casts.
            _courseSubLecture = courseSub;
            return courseSub;
        }
    }
    return nullptr;
}

std::vector<std::shared_ptr<Session>> GroupSubLecture::getSessions() {
    auto parent = getGroupMultiLecture();
    return parent ? parent->sessions() : std::vector<std::shared_ptr<Session>>{};
}

std::int64_t GroupSubLecture::getNumSessions() const {
    auto parent = getGroupMultiLecture();
    return parent ? parent->numSessions : 0;
}

// With course "Algebra", group "G1", parent "Lab" and own name "A" the result is "Algebra-G1:
// Lab-A"; without a group name it is "Algebra: Lab-A". An empty own name leaves just "Algebra-G1".
// If no course name can be found, the group and parent names are dropped too, and only the own
// name or "Unnamed Lecture" is returned.
std::string GroupSubLecture::getDescription() const {
    if (auto parent = getGroupMultiLecture()) {
        std::string base;
        if (auto lecture = parent->courseLecture()) {
            auto course = lecture->getCourse();
            const std::string courseName = course ? course->getName() : "";
            auto group = parent->studentGroup();
            const std::string groupName = group ? group->getName() : "";
            if (!courseName.empty()) base = groupName.empty() ? courseName : courseName + "-" + groupName;
        }
        if (!base.empty()) {
            const std::string parentName = parent->MVObject::getName();
            if (!parentName.empty() && !_name.empty()) return base + ": " + parentName + "-" + _name;
            // Reached when the parent or own name is empty; an own name equal to the class name is
            // left out as uninformative.
            if (!_name.empty() && _name != "GroupSubLecture") return base + ": " + _name;
            return base;
        }
    }
    return _name.empty() ? "Unnamed Lecture" : _name;
}

void GroupSubLecture::setDoOptional(bool value) {
    // An unchanged value ends here, so repeating a call neither desynchronises sessions nor
    // notifies anyone.
    if (value == _subDoOptional) return;
    // The flag changes before anything is released, so listeners called during the release already
    // see the new state.
    _subDoOptional = value;
    auto parent = getGroupMultiLecture();
    if (!isLoading() && parent) parent->deSynchSessions();
    if (!value) {
        // A null teacher means "all teachers". The emptiness check spares the parent a notice when
        // there is nobody to remove.
        if (!_subProfessorIDs.empty()) deleteProfessor(nullptr);
        // rooms() builds a new vector, so deleteRoom may erase from _subRoomIDs while this loop
        // runs.
        for (const auto& room : rooms()) deleteRoom(room);
    }
    notifyListeners();
}

// ---- Rooms ----

std::vector<std::shared_ptr<RoomInstance>> GroupSubLecture::rooms() const {
    auto school = _getGroupSubLectureSchool();
    if (!school) return {};
    std::vector<std::shared_ptr<RoomInstance>> found;
    for (const auto& roomId : _subRoomIDs) {
        // Ids the school does not know are skipped, so the result can be shorter than _subRoomIDs.
        if (auto room = school->findRoomById(idOf(roomId))) found.push_back(room);
    }
    return found;
}

// Own rooms come first, and the sessions are consulted only when those yield nothing. Unlike
// rooms(), this leaves out the any-room entry, so a branch holding just that id also falls through
// to the sessions.
std::vector<std::shared_ptr<RoomInstance>> GroupSubLecture::getRooms() {
    if (!_subRoomIDs.empty()) {
        if (auto school = _getGroupSubLectureSchool()) {
            std::vector<std::shared_ptr<RoomInstance>> own;
            for (const auto& roomId : _subRoomIDs) {
                const std::int64_t value = idOf(roomId);
                if (value == School::anyRoomId) continue;
                if (auto room = school->findRoomById(value)) own.push_back(room);
            }
            if (!own.empty()) return own;
        }
    }
    // A branch without rooms of its own uses those its parent's sessions hold for it.
    std::vector<std::shared_ptr<RoomInstance>> mapped;
    auto self = std::static_pointer_cast<GroupSubLecture>(shared_from_this());
    for (const auto& session : getSessions()) {
        auto multi = std::dynamic_pointer_cast<MultiLectureSession>(session);
        if (!multi) continue;
        try {
            // Results are appended without a duplicate check: a room returned by two sessions
            // appears twice.
            for (const auto& room : multi->getRooms(self)) mapped.push_back(room);
        } catch (const std::exception&) {
            // A session that cannot answer adds nothing.
        }
    }
    return mapped;
}

std::vector<std::shared_ptr<RoomInstance>> GroupSubLecture::getAssignedRooms() {
    return getRooms();
}

std::shared_ptr<RoomInstance> GroupSubLecture::getRoom() {
    const auto found = getRooms();
    return found.empty() ? nullptr : found.front();
}

bool GroupSubLecture::hasRoom(const std::shared_ptr<RoomInstance>& room) const {
    // Only the branch's own list counts; rooms held by sessions are covered by the parent's
    // getSubLectureByRoom.
    return room && listed(_subRoomIDs, std::to_string(room->id));
}

// Refusals and failures differ: a null room returns false, a conflict throws StateError before
// anything changes, and an error during the assignment itself is logged and returns false.
bool GroupSubLecture::setRoom(const std::shared_ptr<RoomInstance>& room) {
    if (!room) return false;
    auto parent = getGroupMultiLecture();
    if (room->id == School::anyRoomId) {
        // The any-room choice is accepted only while the list is empty; it never replaces a room
        // already chosen.
        if (!_subRoomIDs.empty()) {
            throw StateError("[DEBUG] setRoom: FAILED - _roomIDs not empty: [" + text::join(_subRoomIDs, ", ") + "]");
        }
    } else if (parent) {
        auto user = parent->getSubLectureByRoom(room);
        // The parent may find this very branch as the user, and setting the same room again is
        // allowed.
        if (user && user.get() != this) {
            throw StateError("[DEBUG] setRoom: FAILED - Room already used by sublecture " + std::to_string(user->id) +
                             " (" + user->getName() + ")");
        }
    }
    try {
        for (const auto& present : rooms()) {
            // A real room takes the place of the any-room entry: a list holding only that entry
            // becomes just "12" when room 12 is set. When any-room itself is being set the list is
            // empty here, so nothing is erased.
            if (present->id == School::anyRoomId) eraseFirst(_subRoomIDs, anyRoomText);
        }
        const std::string roomText = std::to_string(room->id);
        if (!listed(_subRoomIDs, roomText)) _subRoomIDs.push_back(roomText);
        room->use(*this);
        if (parent) {
            for (const auto& session : parent->sessions()) {
                // Each session has its own try, so a failing one is logged and the rest still get
                // the room; the method then still returns true.
                try {
                    session->getResources();
                    // The class name check is what makes the unchecked static cast below valid.
                    if (session->className() == "MultiLectureSession") {
                        std::static_pointer_cast<MultiLectureSession>(session)->assignRoomToSubLecture(*this, *room);
                    }
                } catch (const std::exception& error) {
                    LogSink::write(std::string("[DEBUG] setRoom: Propagation error: ") + error.what());
                }
            }
        }
        notifyListeners();
    } catch (const std::exception& error) {
        DeveloperLog::trace(std::string("Error in setRoom: ") + error.what());
        // The caller must learn that the room was not (fully) set.
        return false;
    }
    return true;
}

void GroupSubLecture::assignRoom(const std::shared_ptr<RoomInstance>& room) {
    // The boolean result is dropped, but a StateError from a conflict still reaches the caller.
    setRoom(room);
}

void GroupSubLecture::deleteRoom(const std::shared_ptr<RoomInstance>& room) {
    if (!room) return;
    try {
        const std::string roomText = std::to_string(room->id);
        // A room that getRooms() found only through a session is not in this list, so the call
        // ends here without effect.
        if (!listed(_subRoomIDs, roomText)) return;
        room->liberate(*this);
        if (auto parent = getGroupMultiLecture()) parent->notifyListeners();
        eraseFirst(_subRoomIDs, roomText);
    } catch (const std::exception& error) {
        DeveloperLog::trace(std::string("Error in deleteRoom: ") + error.what());
    }
}

void GroupSubLecture::removeRoom(const std::shared_ptr<RoomInstance>& room) {
    deleteRoom(room);
}

std::vector<RoomAssignment> GroupSubLecture::getEnhancedRoomAssignments() {
    std::vector<RoomAssignment> assignments;
    // Built from rooms(), so rooms that only sessions hold are not included.
    for (const auto& room : rooms()) assignments.emplace_back(room, RoomAssignmentSource::groupLecture, false);
    return assignments;
}

// ---- Teachers ----

std::vector<std::shared_ptr<Professor>> GroupSubLecture::professors() const {
    auto school = _getGroupSubLectureSchool();
    if (!school) return {};
    std::vector<std::shared_ptr<Professor>> found;
    for (const auto& professorId : _subProfessorIDs) {
        if (auto professor = school->findProfessorById(idOf(professorId))) found.push_back(professor);
    }
    return found;
}

bool GroupSubLecture::hasProfessor(const std::shared_ptr<Professor>& professor) const {
    return professor && listed(_subProfessorIDs, std::to_string(professor->id));
}

bool GroupSubLecture::setProfessor(const std::shared_ptr<Professor>& professor) {
    if (!professor || !_subDoOptional) return false;
    // The teacher refuses, among others, a second branch of the same multi-lecture.
    if (!professor->addLecture(std::static_pointer_cast<GroupLecture>(shared_from_this()))) {
        LoggingSystem::logError("Cannot assign professor " + quoted(professor->getName()) + " to sub-lecture " +
                                quoted(getName()) +
                                ": Professor may already be assigned to a different sub-lecture in this "
                                "multi-lecture");
        return false;
    }
    const std::string professorText = std::to_string(professor->id);
    // Assigning the same teacher again, if accepted, does not store the id twice.
    if (!listed(_subProfessorIDs, professorText)) _subProfessorIDs.push_back(professorText);
    notifyListeners();
    return true;
}

// The throwing form of setProfessor. A null teacher also ends in the second error, because
// setProfessor returns false for it.
void GroupSubLecture::addProfessor(const std::shared_ptr<Professor>& professor) {
    if (!_subDoOptional) throw StateError("Cannot assign professor: Sub-lecture is not being performed");
    if (!setProfessor(professor)) throw StateError("Failed to assign professor to sub-lecture");
}

bool GroupSubLecture::addProfessorID(const std::string& professorId) {
    // False covers several cases: the id is already listed, no school is reachable, no such
    // teacher exists, or setProfessor refused.
    if (listed(_subProfessorIDs, professorId)) return false;
    auto school = _getGroupSubLectureSchool();
    if (!school) return false;
    auto professor = school->findProfessorById(idOf(professorId));
    return professor ? setProfessor(professor) : false;
}

bool GroupSubLecture::removeProfessorID(const std::string& professorId) {
    const auto value = text::parseDecimal(professorId);
    if (!value) return false;
    auto school = _getGroupSubLectureSchool();
    if (!school) return false;
    auto professor = school->findProfessorById(*value);
    if (!professor) return false;
    deleteProfessor(professor);
    // True means that the school knows the teacher, not that the branch had listed them.
    return true;
}

void GroupSubLecture::removeProfessor(const std::shared_ptr<Professor>& professor) {
    // The null check matters: deleteProfessor(nullptr) would remove every teacher of the branch.
    if (professor) deleteProfessor(professor);
}

void GroupSubLecture::deleteProfessor(const std::shared_ptr<Professor>& professor) {
    if (professor) {
        professor->removeLectureDirectly(*this);
        eraseFirst(_subProfessorIDs, std::to_string(professor->id));
    } else {
        // professors() returns a fresh vector, so changes to _subProfessorIDs made along the way
        // cannot upset the loop.
        for (const auto& teacher : professors()) {
            // Drops the teacher's cached counts and the branch's id, and notifies the teacher.
            teacher->removeLectureDirectly(*this);
            teacher->refreshSessions();
        }
        // Also drops ids that resolved to no teacher and were therefore not visited above.
        _subProfessorIDs.clear();
    }
    // The parent's listeners are told on both paths, even if the branch had no teachers.
    if (auto parent = getGroupMultiLecture()) parent->professorDeleted();
}

// ---- Life cycle and stored form ----

void GroupSubLecture::releaseResources() {
    MVObject::releaseResources();
    // Rooms are given back while their ids can still be resolved through the parent's school.
    for (const auto& room : rooms()) deleteRoom(room);
    deleteProfessor(nullptr);
}

nlohmann::ordered_json GroupSubLecture::toJson() const {
    auto parent = getGroupMultiLecture();
    // The link is resolved when it can be; an unresolved one is written as null.
    auto courseSub = const_cast<GroupSubLecture*>(this)->getCourseSubLecture();
    Json out = Json::object();
    out["type"] = "sub";
    out["id"] = id;
    out["name"] = _name;
    out["professorIDs"] = _subProfessorIDs;
    out["roomIDs"] = _subRoomIDs;
    out["doOptional"] = _subDoOptional;
    // This and the next key come from the parent at the time of writing. fromJson() does not read
    // them back; the parent link is set by appendLoadedSubLecture.
    out["courseLectureID"] = parent && parent->courseLectureID() ? Json(*parent->courseLectureID()) : Json(nullptr);
    out["groupMultiLectureID"] = parent ? Json(std::to_string(parent->id)) : Json(nullptr);
    out["courseSubLectureID"] = courseSub ? Json(std::to_string(courseSub->id)) : Json(nullptr);
    return out;
}

std::shared_ptr<GroupSubLecture> GroupSubLecture::fromJson(const nlohmann::ordered_json& map) {
    auto subLecture = std::make_shared<GroupSubLecture>(readText(map, "name", ""));
    subLecture->id = readInt(map, "id", 0);
    // The flag is set directly because setDoOptional() would notify listeners and, for false,
    // start releasing teachers and rooms. A document without the key counts as performed.
    subLecture->_subDoOptional = readBool(map, "doOptional", true);
    // Ids are stored unchecked and without calling the teacher or room; they are resolved later,
    // when a school can be reached.
    for (auto& professorId : readTextList(map, "professorIDs")) subLecture->_subProfessorIDs.push_back(professorId);
    for (auto& roomId : readTextList(map, "roomIDs")) subLecture->_subRoomIDs.push_back(roomId);
    subLecture->courseSubLectureID = readOptionalText(map, "courseSubLectureID");
    return subLecture;
}

}  // namespace morvalen
