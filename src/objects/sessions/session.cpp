#include "objects/sessions/session.h"

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/not_implemented.h"
#include "objects/room.h"
#include "objects/sessions/resources.h"
#include "objects/student_group.h"

namespace morvalen {

Session::Session() = default;

Session::~Session() = default;

void Session::setLocation(std::int64_t newDay, std::int64_t newHour) {
    day = newDay;
    hour = newHour;
    notifyListeners();
}

void Session::setStatus(SessionStatus newStatus) {
    status = newStatus;
    notifyListeners();
}

void Session::setLength(std::int64_t slots) {
    _length = slots;
    notifyListeners();
}

std::int64_t Session::getStartMinutes(std::int64_t, std::int64_t) const {
    notImplementedYet("Session::getStartMinutes");
}

std::int64_t Session::getDuration(std::int64_t, std::int64_t) const { notImplementedYet("Session::getDuration"); }

std::optional<MVInterval> Session::getInterval() const { notImplementedYet("Session::getInterval"); }

void Session::setAssignedRoom(const std::shared_ptr<RoomInstance>& room) {
    _assignedRoom = room;
    if (room) roomID = std::to_string(room->id);
    notifyListeners();
}

void Session::setRoomId(std::int64_t roomId) { roomID = std::to_string(roomId); }

void Session::deleteRoom(const std::shared_ptr<RoomInstance>& room) {
    if (!room) return;
    if (roomID && *roomID == std::to_string(room->id)) {
        roomID.reset();
        _assignedRoom.reset();
        notifyListeners();
    }
}

void Session::assignRoom(const std::shared_ptr<RoomInstance>& room) { setAssignedRoom(room); }

void Session::removeRoom(const std::shared_ptr<RoomInstance>& room) {
    const auto current = getAssignedRoom();
    if (!current || !room) return;
    if (current->id == room->id) setAssignedRoom(nullptr);
}

std::vector<RoomAssignment> Session::getEnhancedRoomAssignments() {
    if (const auto room = getAssignedRoom()) return {RoomAssignment(room, RoomAssignmentSource::session, false)};
    const auto parent = getParentLecture();
    std::vector<RoomAssignment> inherited;
    if (auto* roomable = dynamic_cast<Roomable*>(parent.get())) {
        for (const auto& assignment : roomable->getEnhancedRoomAssignments()) {
            inherited.emplace_back(assignment.room(), assignment.source(), true);
        }
    }
    return inherited;
}

std::vector<std::shared_ptr<RoomInstance>> Session::getAssignedRooms() {
    std::vector<std::shared_ptr<RoomInstance>> rooms;
    for (const auto& assignment : getEnhancedRoomAssignments()) {
        if (auto room = std::dynamic_pointer_cast<RoomInstance>(assignment.room())) rooms.push_back(room);
    }
    return rooms;
}

std::vector<std::shared_ptr<RoomInstance>> Session::getRooms() { return {}; }

std::vector<std::shared_ptr<Professor>> Session::getProfessors() { return {}; }

std::vector<std::shared_ptr<StudentGroup>> Session::getGroups() { return {}; }

void Session::setParentLecture(const std::shared_ptr<MVObject>& parent) {
    _parentLecture = parent;
    if (parent) {
        if (auto collection = parent->getTimeCollection()) setTimeCollection(collection);
    }
    notifyListeners();
}

void Session::setLecture(const std::shared_ptr<MVObject>& lecture) {
    if (!lecture) throw ArgumentError("Session.setLecture called without a lecture");
    _parentLecture = lecture;
    if (auto collection = lecture->getTimeCollection()) setTimeCollection(collection);
    notifyListeners();
}

std::shared_ptr<Course> Session::getCourse() const {
    const auto parent = getParentLecture();
    if (const auto groupLecture = std::dynamic_pointer_cast<GroupLecture>(parent)) {
        if (const auto group = groupLecture->studentGroup()) return group->getCourse();
        return nullptr;
    }
    if (const auto courseLecture = std::dynamic_pointer_cast<CourseLecture>(parent)) return courseLecture->getCourse();
    return nullptr;
}

std::shared_ptr<SessionResources> Session::getResources() {
    if (_cachedResources && !_resourcesDirty) return _cachedResources;
    _cachedResources = generateResources();
    _resourcesDirty = false;
    return _cachedResources;
}

std::shared_ptr<SessionResources> Session::generateResources(int, std::set<std::string>*) {
    auto resources = std::make_shared<SessionResources>();
    resources->week = 0;
    for (const auto& room : getAssignedRooms()) resources->addRoom(room);
    return resources;
}

void Session::notifyListeners() {
    _resourcesDirty = true;
    MVObject::notifyListeners();
}

nlohmann::ordered_json Session::toJson() const { notImplementedYet("Session::toJson"); }

void Session::fromJson(const nlohmann::ordered_json&) { notImplementedYet("Session::fromJson"); }

std::shared_ptr<Session> Session::createFromJson(const nlohmann::ordered_json&) {
    notImplementedYet("Session::createFromJson");
}

}  // namespace morvalen
