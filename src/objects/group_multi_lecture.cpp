/*
 * Keeps a group's lecture branches in step with a course's sub-lectures, and answers questions
 * about the whole lecture by asking its branches and sessions. Branches enter through
 * setCourseLecture or addSubLecture, which raise an event and sort, or through
 * appendLoadedSubLecture, which only links and appends. Later course changes find their branch by
 * courseSubLectureID. The branch using a room is sought first in the branches' own lists, then in
 * the multi-lecture sessions. A shared_ptr must already own this object when a branch is attached,
 * because the branch receives a pointer back to it.
 */
#include "objects/group_multi_lecture.h"

#include <algorithm>
#include <exception>

#include <nlohmann/json.hpp>

#include "objects/course_multi_lecture.h"
#include "objects/course_sub_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/id_text.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/multi_lecture_session.h"
#include "objects/sessions/session.h"
#include "objects/sub_lecture_lists.h"
#include "utils/developer_log.h"
#include "utils/json_read.h"
#include "utils/text.h"

namespace morvalen {
std::int64_t GroupMultiLecture::_nextBranchId() const {
    // Counters belong to the school; a lecture that cannot reach one leaves the branch at id 0.
    if (auto school = getSchool()) return school->idGenerator().next(IdKind::groupLecture);
    DeveloperLog::trace("GroupMultiLecture " + std::to_string(id) + ": no school to draw a sub-lecture id from");
    // Zero doubles as "no id yet": addSubLecture draws a fresh id for a branch that arrives with
    // 0.
    return 0;
}

// Turning the loading flag off does not sort by itself, so the file's order lasts until a branch
// is next added or renamed.
void GroupMultiLecture::_sortSubLectures() {
    // Loading keeps the order of the file.
    if (isLoading()) return;
    // The stable sort leaves branches with equal names in their present order. Comparing code
    // units puts capitals first: "Zoo" (Z is 90) comes before "apple" (a is 97).
    std::stable_sort(_subLectures.begin(), _subLectures.end(),
                     [](const auto& a, const auto& b) { return text::lessUtf16(a->getName(), b->getName()); });
}

std::vector<std::shared_ptr<MultiLectureSession>> GroupMultiLecture::_multiLectureSessions() const {
    // sessions() heals the back references of sessions that lost their lecture, hence not const.
    std::vector<std::shared_ptr<MultiLectureSession>> found;
    for (const auto& session : const_cast<GroupMultiLecture*>(this)->sessions()) {
        if (auto multi = std::dynamic_pointer_cast<MultiLectureSession>(session)) found.push_back(multi);
    }
    return found;
}

// Nothing is cleared first: branches already held stay, and a second call would append another set
// beside them.
void GroupMultiLecture::setCourseLecture(const std::shared_ptr<CourseMultiLecture>& courseMulti) {
    if (!courseMulti) return;
    _courseLectureID = std::to_string(courseMulti->id);
    auto self = std::static_pointer_cast<GroupMultiLecture>(shared_from_this());
    try {
        for (const auto& courseSub : courseMulti->subLectures()) {
            auto branch = std::make_shared<GroupSubLecture>(courseSub->getName());
            branch->id = _nextBranchId();
            branch->MVObject::setLoading(isLoading());
            branch->setCourseSubLecture(courseSub);
            // This text id is the key by which updateSubLecture and deleteSubLecture later find
            // the branch; a branch without it would miss renames and removals.
            branch->courseSubLectureID = std::to_string(courseSub->id);
            branch->setGroupMultiLecture(self);
            _subLectures.push_back(branch);
            processMVObjectEventString("CREATE");
            // The loop walks the course's list, not _subLectures, so reordering here does not
            // disturb it.
            _sortSubLectures();
        }
    } catch (const std::exception& error) {
        DeveloperLog::trace(std::string("Error in setCourseLecture: ") + error.what());
    }
}

bool GroupMultiLecture::addSubLecture(const std::shared_ptr<GroupSubLecture>& subLecture) {
    if (!subLecture) return false;
    try {
        // The id is drawn before the duplicate check, so a branch that is then refused keeps the
        // id it was given.
        if (subLecture->id == 0) subLecture->id = _nextBranchId();
        const bool present = std::any_of(_subLectures.begin(), _subLectures.end(),
                                         [&](const auto& branch) { return branch->equals(subLecture.get()); });
        if (present) return false;
        _subLectures.push_back(subLecture);
        subLecture->setGroupMultiLecture(std::static_pointer_cast<GroupMultiLecture>(shared_from_this()));
        processMVObjectEventString("CREATE");
        _sortSubLectures();
        return true;
    } catch (const std::exception& error) {
        DeveloperLog::trace(std::string("Error in addSubLecture: ") + error.what());
        return false;
    }
}

void GroupMultiLecture::updateSubLecture(const std::shared_ptr<CourseSubLecture>& courseSub) {
    if (!courseSub) return;
    try {
        const std::string wanted = std::to_string(courseSub->id);
        for (const auto& branch : _subLectures) {
            if (branch->courseSubLectureID != wanted) continue;
            // The qualified call runs the base setter directly, bypassing any override in the
            // branch class.
            branch->MVObject::setName(courseSub->getName());
            processMVObjectEventString("UPDATE");
            _sortSubLectures();
            // Sorting may have moved other branches into the slot that the loop reference names,
            // so the search ends at the first match.
            return;
        }
    } catch (const std::exception& error) {
        DeveloperLog::trace(std::string("Error in updateSubLecture: ") + error.what());
    }
}

void GroupMultiLecture::deleteSubLecture(const std::shared_ptr<CourseSubLecture>& courseSub) {
    if (!courseSub) return;
    try {
        const std::string wanted = std::to_string(courseSub->id);
        // The search runs from the back, so if two branches carried the same course id, the later
        // one would go.
        for (auto it = _subLectures.rbegin(); it != _subLectures.rend(); ++it) {
            if ((*it)->courseSubLectureID != wanted) continue;
            // This copy of the pointer keeps the branch alive after its list entry is erased.
            const auto branch = *it;
            branch->free();
            // A reverse iterator's base() lies one place after its element, hence the extra step.
            // In a list of three with the match at index 1, it.base() is index 2 and
            // std::next(it).base() is index 1. Erasing invalidates the iterators, so the method
            // returns without looping again.
            _subLectures.erase(std::next(it).base());
            processMVObjectEventString("DELETE");
            return;
        }
    } catch (const std::exception& error) {
        DeveloperLog::trace(std::string("Error in deleteSubLecture: ") + error.what());
    }
}

void GroupMultiLecture::appendLoadedSubLecture(const std::shared_ptr<GroupSubLecture>& subLecture) {
    subLecture->setGroupMultiLecture(std::static_pointer_cast<GroupMultiLecture>(shared_from_this()));
    _subLectures.push_back(subLecture);
}

void GroupMultiLecture::setLoading(bool loading) {
    MVObject::setLoading(loading);
    // Only the flag of each branch is set; no sort or event follows.
    for (const auto& subLecture : _subLectures) subLecture->MVObject::setLoading(loading);
}

void GroupMultiLecture::setDoOptional(bool value) {
    // Whether the group takes the lecture is read from the branches, so the choice goes to each
    // of them (the own flag alone would change nothing shown or saved); the lecture's listeners
    // hear of it only when that reading changed.
    const bool before = isDoOptional();
    _doOptional = value;
    // With branches on and off, setting true switches the second one on, yet the lecture reads
    // true before and after, so the check below sends no notice. subLectures() returns a copy, so
    // the loop is unaffected if a callback changes the list.
    for (const auto& subLecture : subLectures()) subLecture->setDoOptional(value);
    if (isDoOptional() != before) notifyListeners();
}

bool GroupMultiLecture::isDoOptional() const {
    // A lecture without branches reads as false, whatever _doOptional holds.
    return std::any_of(_subLectures.begin(), _subLectures.end(),
                       [](const auto& subLecture) { return subLecture->isDoOptional(); });
}

// ---- Teachers and rooms of the branches ----

std::shared_ptr<GroupSubLecture> GroupMultiLecture::getSubLecture(const std::shared_ptr<Professor>& professor) const {
    if (!professor) return nullptr;
    for (const auto& subLecture : _subLectures) {
        if (subLecture->hasProfessor(professor)) return subLecture;
    }
    return nullptr;
}

bool GroupMultiLecture::hasProfessor(const std::shared_ptr<Professor>& professor) const {
    return getSubLecture(professor) != nullptr;
}

std::shared_ptr<GroupSubLecture> GroupMultiLecture::getSubLectureByRoom(const std::shared_ptr<RoomInstance>& room) {
    if (!room) return nullptr;
    for (const auto& subLecture : _subLectures) {
        if (subLecture->hasRoom(room)) return subLecture;
    }
    // A room may be held for a branch by a session without being in the branch's own list, so the
    // sessions are asked once the lists give no match.
    for (const auto& session : _multiLectureSessions()) {
        if (auto found = session->getSubLecture(room)) return found;
    }
    return nullptr;
}

bool GroupMultiLecture::hasRoom(const std::shared_ptr<RoomInstance>& room) const {
    return const_cast<GroupMultiLecture*>(this)->getSubLectureByRoom(room) != nullptr;
}

std::vector<std::shared_ptr<RoomInstance>> GroupMultiLecture::rooms() const {
    std::vector<std::shared_ptr<RoomInstance>> found;
    for (const auto& session : _multiLectureSessions()) {
        // The try sits inside the loop so that one failing session costs only its own remaining
        // rooms; those found so far are kept.
        try {
            for (const auto& room : session->getAllRooms()) {
                // Rooms are told apart by id, so a room used in two sessions is listed once, at
                // its first place.
                const bool listed = std::any_of(found.begin(), found.end(),
                                                [&](const auto& present) { return present->id == room->id; });
                if (!listed) found.push_back(room);
            }
        } catch (const std::exception& error) {
            DeveloperLog::trace(std::string("Error getting rooms: ") + error.what());
        }
    }
    return found;
}

std::vector<std::shared_ptr<Professor>> GroupMultiLecture::professors() const {
    std::vector<std::shared_ptr<Professor>> found;
    for (const auto& subLecture : _subLectures) {
        try {
            const auto& professorIds = subLecture->subProfessorIDs();
            if (professorIds.empty()) continue;
            auto school = getSchool();
            // The first id decides for the whole branch: if the school has no such teacher, the
            // branch contributes nothing.
            if (!school || !school->findProfessorById(idOf(professorIds.front()))) continue;
            // No duplicates are removed here, unlike in rooms(): a teacher listed by two branches
            // would appear twice.
            for (const auto& professor : subLecture->professors()) found.push_back(professor);
        } catch (const std::exception& error) {
            DeveloperLog::trace(std::string("Error getting professors: ") + error.what());
        }
    }
    return found;
}

// The branch stays in _subLectures; deleteSubLecture is the method that also takes it off the
// list.
void GroupMultiLecture::freeSubLecture(const std::shared_ptr<GroupSubLecture>& branch) {
    if (!branch) return;
    branch->free();
    for (const auto& session : _multiLectureSessions()) {
        // Rooms chosen at the lecture, course or global level are not the session's to give back.
        if (session->getRoomPriority(*branch) != RoomPriority::session) continue;
        for (const auto& room : session->getRooms(branch)) room->deleteSession(*session);
    }
}

void GroupMultiLecture::releaseResources() {
    MVObject::releaseResources();
    desyncAllSessions();
    // Sessions are desynchronised before the branches are freed. The loop runs over a copy of the
    // list.
    for (const auto& branch : subLectures()) freeSubLecture(branch);
}

// ---- Stored form ----

nlohmann::ordered_json GroupMultiLecture::toJson() const {
    Json out = GroupLecture::toJson();
    out["type"] = "multi";
    writeSubLectureLists(out, _subLectures);
    return out;
}

std::shared_ptr<GroupMultiLecture> GroupMultiLecture::fromJson(const nlohmann::ordered_json& map) {
    auto lecture = std::make_shared<GroupMultiLecture>(readText(map, "name", ""));
    lecture->_readGroupLectureKeys(map, GroupLectureForm::multi);
    if (const Json* list = readList(map, "subLectures")) {
        for (const auto& element : *list) {
            // One malformed element aborts the whole read; the half-filled lecture is dropped as
            // the exception leaves.
            if (!element.is_object()) throwTypeError("subLectures", element, "Map");
            // make_shared above already owns the lecture, which the back pointer set during this
            // call depends on.
            lecture->appendLoadedSubLecture(GroupSubLecture::fromJson(element));
        }
    }
    return lecture;
}

}  // namespace morvalen
