#include "objects/sessions/multi_lecture_session.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/lecture.h"
#include "objects/not_implemented.h"
#include "utils/logging_system.h"

namespace morvalen {

std::int64_t codeOf(RoomPriority priority) { return static_cast<std::int64_t>(priority); }

RoomPriority roomPriorityFromInt(std::int64_t code) {
    for (RoomPriority priority : {RoomPriority::session, RoomPriority::lecture, RoomPriority::course,
                                  RoomPriority::global}) {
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

void MultiLectureSession::setParentLecture(const std::shared_ptr<MVObject>& parent) {
    if (!parent) {
        _ownLecture.reset();
    } else if (auto lecture = std::dynamic_pointer_cast<Lecture>(parent)) {
        _ownLecture = lecture;
    }
    Session::setParentLecture(parent);
}

void MultiLectureSession::setLecture(const std::shared_ptr<MVObject>& lecture) {
    if (!std::dynamic_pointer_cast<Lecture>(lecture)) {
        LoggingSystem::logWarning("MultiLectureSession.setLecture called with non-Lecture object");
        throw ArgumentError("MultiLectureSession.setLecture called with non-Lecture object");
    }
    // A multi-lecture session is bound to its lecture as to its parent.
    setParentLecture(lecture);
}

std::shared_ptr<MVObject> MultiLectureSession::getLecture() const {
    if (auto own = _ownLecture.lock()) return own;
    return getParentLecture();
}

void MultiLectureSession::setLength(std::int64_t slots) {
    if (slots <= 0) return;
    _ownLength = slots;
    setDuration(slots * 60);
    notifyListeners();
}

void MultiLectureSession::setDuration(std::int64_t minutes) {
    if (minutes <= 0) return;
    _ownLength = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::llround(static_cast<double>(minutes) / 60.0)));
    notifyListeners();
}

std::vector<std::shared_ptr<GroupSubLecture>> MultiLectureSession::getSubLectures() const {
    if (const auto multi = std::dynamic_pointer_cast<GroupMultiLecture>(getLecture())) return multi->subLectures();
    return {};
}

std::vector<std::shared_ptr<RoomInstance>> MultiLectureSession::getAllRooms() {
    notImplementedYet("MultiLectureSession::getAllRooms");
}

std::vector<std::shared_ptr<RoomInstance>> MultiLectureSession::getRooms(const std::shared_ptr<GroupSubLecture>&) {
    notImplementedYet("MultiLectureSession::getRooms");
}

std::shared_ptr<GroupSubLecture> MultiLectureSession::getSubLecture(const std::shared_ptr<RoomInstance>&) {
    notImplementedYet("MultiLectureSession::getSubLecture");
}

std::shared_ptr<GroupSubLecture> MultiLectureSession::getSubLectureForProfessor(const std::shared_ptr<Professor>&) {
    notImplementedYet("MultiLectureSession::getSubLectureForProfessor");
}

bool MultiLectureSession::hasProfessor(const std::shared_ptr<Professor>&) const {
    notImplementedYet("MultiLectureSession::hasProfessor");
}

void MultiLectureSession::assignRoomToSubLecture(const MVObject& subLecture, const MVObject& room) {
    const std::string key = std::to_string(subLecture.id);
    const std::string roomText = std::to_string(room.id);
    auto entry = std::find_if(subLectureRoomMappings.begin(), subLectureRoomMappings.end(),
                              [&](const auto& mapping) { return mapping.first == key; });
    if (entry == subLectureRoomMappings.end()) {
        subLectureRoomMappings.emplace_back(key, std::vector<std::string>{});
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

std::shared_ptr<SessionResources> MultiLectureSession::generateResources(int, std::set<std::string>*) {
    notImplementedYet("MultiLectureSession::generateResources");
}

nlohmann::ordered_json MultiLectureSession::toJson() const { notImplementedYet("MultiLectureSession::toJson"); }

void MultiLectureSession::fromJson(const nlohmann::ordered_json&) {
    notImplementedYet("MultiLectureSession::fromJson");
}

}  // namespace morvalen
