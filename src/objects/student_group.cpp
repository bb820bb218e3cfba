#include "objects/student_group.h"

#include <algorithm>
#include <exception>

#include <nlohmann/json.hpp>

#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/not_implemented.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/wisher.h"
#include "time/time_collection.h"
#include "utils/logging_system.h"

namespace morvalen {
namespace {

bool listed(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool eraseFirst(std::vector<std::string>& list, const std::string& value) {
    const auto it = std::find(list.begin(), list.end(), value);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

}  // namespace

StudentGroup::StudentGroup(std::string name)
    : SummarizableMixin(std::move(name)), _wisher(std::make_shared<Wisher>()) {}

StudentGroup::~StudentGroup() = default;

// ---- Links ----

void StudentGroup::setCourse(const std::shared_ptr<Course>&) { notImplementedYet("StudentGroup::setCourse"); }

std::shared_ptr<School> StudentGroup::getSchool() const {
    if (auto school = _school.lock()) return school;
    auto course = getCourse();
    return course ? course->getSchool() : nullptr;
}

MVObject* StudentGroup::getParentMVObject() const { return getCourse().get(); }

std::shared_ptr<TimeCollection> StudentGroup::getTimeCollection() const {
    auto course = getCourse();
    return course ? course->getTimeCollection() : nullptr;
}

std::vector<std::shared_ptr<TimeCollection>> StudentGroup::getTimeCollections() const {
    if (auto collection = getTimeCollection()) return {collection};
    return {};
}

std::string StudentGroup::getDescription() const {
    auto course = getCourse();
    return (course ? course->getName() : std::string("No Course")) + ": " + getName();
}

void StudentGroup::setLoading(bool loading) {
    MVObject::setLoading(loading);
    for (const auto& lecture : getLectures()) lecture->setLoading(loading);
}

// ---- Lectures ----

std::shared_ptr<GroupLecture> StudentGroup::getLecture(std::int64_t lectureId) const {
    for (const auto& lecture : _groupLectures) {
        if (lecture->id == lectureId) return lecture;
    }
    return nullptr;
}

bool StudentGroup::addLecture(const std::shared_ptr<GroupLecture>& groupLecture) {
    try {
        if (groupLecture->id != 0 && getLecture(groupLecture->id)) {
            LoggingSystem::logWarning("StudentGroup " + getName() + ": Duplicate GroupLecture ID " +
                                      std::to_string(groupLecture->id) + " - already exists in group");
            return false;
        }
        const auto& courseLectureId = groupLecture->courseLectureID();
        if (courseLectureId && *courseLectureId != "0") {
            const bool taken = std::any_of(_groupLectures.begin(), _groupLectures.end(), [&](const auto& present) {
                return present->courseLectureID() == courseLectureId;
            });
            if (taken) {
                LoggingSystem::logWarning("StudentGroup " + getName() + ": Duplicate GroupLecture for CourseLecture " +
                                          *courseLectureId +
                                          " - a GroupLecture for this CourseLecture already exists in group");
                return false;
            }
        }
        _groupLectures.push_back(groupLecture);
        groupLecture->setStudentGroup(std::static_pointer_cast<StudentGroup>(shared_from_this()));
        _sessionCache.reset();
        notifyListeners();
        return true;
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error adding lecture to group: ") + error.what());
        return false;
    }
}

void StudentGroup::deleteLecture(const std::shared_ptr<GroupLecture>& groupLecture) {
    try {
        const auto it = std::find_if(_groupLectures.begin(), _groupLectures.end(),
                                     [&](const auto& present) { return present->equals(groupLecture.get()); });
        if (it != _groupLectures.end()) _groupLectures.erase(it);
        _sessionCache.reset();
        notifyListeners();
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error deleting lecture from group: ") + error.what());
    }
}

void StudentGroup::deleteLectureFromCourseLecture(const CourseLecture& courseLecture) {
    try {
        const std::string text = std::to_string(courseLecture.id);
        for (const auto& lecture : getLectures()) {
            if (lecture->courseLectureID() == text) deleteLecture(lecture);
        }
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error deleting lecture from course lecture: ") + error.what());
    }
}

// ---- Teachers and tutor ----

std::vector<std::shared_ptr<Professor>> StudentGroup::getProfessors() const {
    auto school = _school.lock();
    if (!school) return {};
    std::vector<std::shared_ptr<Professor>> found;
    for (const auto& professor : school->professors()) {
        if (listed(_professorIDs, std::to_string(professor->id))) found.push_back(professor);
    }
    return found;
}

std::shared_ptr<Professor> StudentGroup::getProfessor() const {
    const auto found = getProfessors();
    return found.empty() ? nullptr : found.front();
}

bool StudentGroup::hasProfessor(const std::shared_ptr<Professor>& professor) const {
    return professor && listed(_professorIDs, std::to_string(professor->id));
}

bool StudentGroup::addProfessor(const std::shared_ptr<Professor>& professor) {
    try {
        const std::string text = std::to_string(professor->id);
        if (listed(_professorIDs, text)) return false;
        _professorIDs.push_back(text);
        notifyListeners();
        return true;
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error adding professor to group: ") + error.what());
        return false;
    }
}

void StudentGroup::deleteProfessor(const std::shared_ptr<Professor>& professor) {
    try {
        if (professor) eraseFirst(_professorIDs, std::to_string(professor->id));
        notifyListeners();
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error deleting professor from group: ") + error.what());
    }
}

std::shared_ptr<Professor> StudentGroup::getTutor() const {
    if (!_tutorProfessorID) return nullptr;
    auto school = getSchool();
    if (!school) return nullptr;
    for (const auto& professor : school->professors()) {
        if (std::to_string(professor->id) == *_tutorProfessorID) return professor;
    }
    return nullptr;
}

void StudentGroup::setTutor(const std::shared_ptr<Professor>& professor) {
    try {
        if (!professor) {
            if (_tutorProfessorID) {
                if (auto tutor = getTutor()) tutor->deleteTutor(*this);
            }
            _tutorProfessorID.reset();
            notifyListeners();
            return;
        }
        const std::string text = std::to_string(professor->id);
        if (_tutorProfessorID && *_tutorProfessorID != text) {
            if (auto previous = getTutor()) previous->deleteTutor(*this);
        }
        _tutorProfessorID = text;
        professor->setTutor(*this);
        notifyListeners();
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error setting tutor for group: ") + error.what());
    }
}

// ---- Rooms ----

std::vector<std::shared_ptr<RoomInstance>> StudentGroup::getRooms() const {
    auto school = getSchool();
    if (!school) return {};
    std::vector<std::shared_ptr<RoomInstance>> found;
    for (const auto& room : school->rooms()) {
        if (listed(_roomIDs, std::to_string(room->id))) found.push_back(room);
    }
    return found;
}

bool StudentGroup::setRoom(const std::shared_ptr<RoomInstance>& room) {
    try {
        if (!room || !_roomIDs.empty() || room->id == Room::anyId) return false;
        _roomIDs.push_back(std::to_string(room->id));
        try {
            room->setGroup(*this);
        } catch (const std::exception& error) {
            LoggingSystem::logWarning(std::string("Could not set group on room: ") + error.what());
        }
        notifyListeners();
        return true;
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error setting room for group: ") + error.what());
        return false;
    }
}

void StudentGroup::assignRoom(const std::shared_ptr<RoomInstance>& room) { (void)setRoom(room); }

void StudentGroup::removeRoom(const std::shared_ptr<RoomInstance>& room) {
    if (!room) return;
    if (eraseFirst(_roomIDs, std::to_string(room->id))) notifyListeners();
}

void StudentGroup::deleteRoom(const std::shared_ptr<RoomInstance>& room) {
    try {
        if (room) eraseFirst(_roomIDs, std::to_string(room->id));
        notifyListeners();
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error deleting room from group: ") + error.what());
    }
}

std::vector<RoomAssignment> StudentGroup::getEnhancedRoomAssignments() {
    std::vector<RoomAssignment> assignments;
    for (const auto& room : getRooms()) assignments.emplace_back(room, RoomAssignmentSource::studentGroup, false);
    return assignments;
}

// ---- Sessions, counts and usage ----

std::vector<std::shared_ptr<Session>> StudentGroup::getSessions() { notImplementedYet("StudentGroup::getSessions"); }

void StudentGroup::refreshSessions() {
    _sessionCache.reset();
    notifyListeners();
}

std::int64_t StudentGroup::getNumSessions() { notImplementedYet("StudentGroup::getNumSessions"); }

std::int64_t StudentGroup::_computeTotalSlots(const TimeCollection* collection) {
    if (!collection) return 0;
    std::int64_t total = 0;
    for (int day = 0; day < collection->getDays(); ++day) total += collection->getNumSlots(day);
    return total;
}

std::vector<std::shared_ptr<Session>> StudentGroup::getUsage(const MVInterval&) {
    notImplementedYet("StudentGroup::getUsage");
}

void StudentGroup::free() { notImplementedYet("StudentGroup::free"); }

void StudentGroup::timeChanged() {
    if (_wisher) _wisher->timeChanged();
    notifyListeners();
}

std::vector<SummaryRow> StudentGroup::getSummaryContent() { notImplementedYet("StudentGroup::getSummaryContent"); }

void StudentGroup::releaseResources() { notImplementedYet("StudentGroup::releaseResources"); }

nlohmann::ordered_json StudentGroup::toJson() const { notImplementedYet("StudentGroup::toJson"); }

std::shared_ptr<StudentGroup> StudentGroup::fromJson(const nlohmann::ordered_json&) {
    notImplementedYet("StudentGroup::fromJson");
}

}  // namespace morvalen
