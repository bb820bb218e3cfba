#include "objects/group_sub_lecture.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "objects/course.h"
#include "objects/course_multi_lecture.h"
#include "objects/course_sub_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/not_implemented.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/student_group.h"
#include "utils/text.h"

namespace morvalen {
namespace {

std::int64_t idOf(const std::string& text) { return text::parseDecimal(text).value_or(0); }

bool listed(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

std::shared_ptr<School> GroupSubLecture::_getGroupSubLectureSchool() const {
    auto parent = getGroupMultiLecture();
    if (!parent) return nullptr;
    auto group = parent->studentGroup();
    if (!group) return nullptr;
    auto course = group->getCourse();
    return course ? course->getSchool() : nullptr;
}

std::shared_ptr<CourseSubLecture> GroupSubLecture::getCourseSubLecture() {
    if (auto linked = _courseSubLecture.lock()) return linked;
    auto parent = getGroupMultiLecture();
    if (!parent) return nullptr;
    auto courseMulti = std::dynamic_pointer_cast<CourseMultiLecture>(parent->courseLecture());
    if (!courseMulti) return nullptr;
    for (const auto& courseSub : courseMulti->subLectures()) {
        if (courseSub->id == id) {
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
            if (!_name.empty() && _name != "GroupSubLecture") return base + ": " + _name;
            return base;
        }
    }
    return _name.empty() ? "Unnamed Lecture" : _name;
}

void GroupSubLecture::setDoOptional(bool) { notImplementedYet("GroupSubLecture::setDoOptional"); }

std::vector<std::shared_ptr<RoomInstance>> GroupSubLecture::rooms() const {
    auto school = _getGroupSubLectureSchool();
    if (!school) return {};
    std::vector<std::shared_ptr<RoomInstance>> found;
    for (const auto& roomId : _subRoomIDs) {
        if (auto room = school->findRoomById(idOf(roomId))) found.push_back(room);
    }
    return found;
}

std::vector<std::shared_ptr<RoomInstance>> GroupSubLecture::getRooms() { notImplementedYet("GroupSubLecture::getRooms"); }

std::vector<std::shared_ptr<RoomInstance>> GroupSubLecture::getAssignedRooms() {
    notImplementedYet("GroupSubLecture::getAssignedRooms");
}

std::shared_ptr<RoomInstance> GroupSubLecture::getRoom() { notImplementedYet("GroupSubLecture::getRoom"); }

bool GroupSubLecture::hasRoom(const std::shared_ptr<RoomInstance>& room) const {
    return room && listed(_subRoomIDs, std::to_string(room->id));
}

bool GroupSubLecture::setRoom(const std::shared_ptr<RoomInstance>&) { notImplementedYet("GroupSubLecture::setRoom"); }

void GroupSubLecture::assignRoom(const std::shared_ptr<RoomInstance>& room) { setRoom(room); }

void GroupSubLecture::deleteRoom(const std::shared_ptr<RoomInstance>&) {
    notImplementedYet("GroupSubLecture::deleteRoom");
}

void GroupSubLecture::removeRoom(const std::shared_ptr<RoomInstance>& room) { deleteRoom(room); }

std::vector<RoomAssignment> GroupSubLecture::getEnhancedRoomAssignments() {
    std::vector<RoomAssignment> assignments;
    for (const auto& room : rooms()) assignments.emplace_back(room, RoomAssignmentSource::groupLecture, false);
    return assignments;
}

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

bool GroupSubLecture::setProfessor(const std::shared_ptr<Professor>&) {
    notImplementedYet("GroupSubLecture::setProfessor");
}

void GroupSubLecture::addProfessor(const std::shared_ptr<Professor>&) {
    notImplementedYet("GroupSubLecture::addProfessor");
}

bool GroupSubLecture::addProfessorID(const std::string&) { notImplementedYet("GroupSubLecture::addProfessorID"); }

bool GroupSubLecture::removeProfessorID(const std::string&) {
    notImplementedYet("GroupSubLecture::removeProfessorID");
}

void GroupSubLecture::removeProfessor(const std::shared_ptr<Professor>&) {
    notImplementedYet("GroupSubLecture::removeProfessor");
}

void GroupSubLecture::deleteProfessor(const std::shared_ptr<Professor>&) {
    notImplementedYet("GroupSubLecture::deleteProfessor");
}

void GroupSubLecture::releaseResources() { notImplementedYet("GroupSubLecture::releaseResources"); }

nlohmann::ordered_json GroupSubLecture::toJson() const { notImplementedYet("GroupSubLecture::toJson"); }

std::shared_ptr<GroupSubLecture> GroupSubLecture::fromJson(const nlohmann::ordered_json&) {
    notImplementedYet("GroupSubLecture::fromJson");
}

}  // namespace morvalen
