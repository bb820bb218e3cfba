#include "objects/course.h"

#include <algorithm>
#include <exception>

#include <nlohmann/json.hpp>

#include "objects/course_lecture.h"
#include "objects/course_simple_lecture.h"
#include "objects/group_lecture.h"
#include "objects/not_implemented.h"
#include "objects/school.h"
#include "objects/student_group.h"
#include "time/time_collection.h"
#include "utils/developer_log.h"
#include "utils/logging_system.h"
#include "utils/text.h"

namespace morvalen {
namespace {

// The child lists sort by the trimmed, lower-cased name, compared by UTF-16 code unit.
template <typename T>
void sortByTrimmedLowerName(std::vector<std::shared_ptr<T>>& list) {
    const auto key = [](const std::shared_ptr<T>& element) {
        return text::toUtf16(text::toLower(text::trim(element->getName())));
    };
    std::stable_sort(list.begin(), list.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
}

}  // namespace

Course::Course(std::string name) : SummarizableMixin(std::move(name)) {}

Course::~Course() = default;

void Course::setColor(std::string color) {
    colorText = std::move(color);
    notifyListeners();
}

void Course::setCycle(std::optional<std::string> cycleName) {
    cycle = std::move(cycleName);
    if (isLoading()) return;
    processMVObjectEvent(MVObjectEvent{MVObjectEventType::change, this});
    notifyListeners();
}

std::vector<std::shared_ptr<StudentGroup>> Course::diversificationGroups() const {
    std::vector<std::shared_ptr<StudentGroup>> groups;
    for (const auto& group : _studentGroups) {
        if (group->isDiversification()) groups.push_back(group);
    }
    return groups;
}

std::vector<std::shared_ptr<StudentGroup>> Course::normalGroups() const {
    std::vector<std::shared_ptr<StudentGroup>> groups;
    for (const auto& group : _studentGroups) {
        if (!group->isDiversification()) groups.push_back(group);
    }
    return groups;
}

std::shared_ptr<CourseLecture> Course::getLecture(std::int64_t lectureId) const {
    for (const auto& lecture : _courseLectures) {
        if (lecture->id == lectureId) return lecture;
    }
    return nullptr;
}

// ---- School and time ----

MVObject* Course::getParentMVObject() const { return getSchool().get(); }

void Course::setSchool(const std::shared_ptr<School>& school) {
    DeveloperLog::trace("Course.setSchool: course " + getName() + " (ID: " + std::to_string(id) + ") -> school " +
                        (school ? school->getName() : std::string("null")));
    _school = school;
    schoolID = school ? std::optional<std::string>(std::to_string(school->id)) : std::nullopt;
    if (!timeCollectionID && school) {
        if (auto main = school->getTimeCollection()) setTimeCollection(main);
    }
    _createLunchBreak();
    notifyListeners();
}

std::shared_ptr<TimeCollection> Course::getTimeCollection() const {
    if (!timeCollectionID) return nullptr;
    auto school = getSchool();
    if (!school) {
        LoggingSystem::logWarning("Course " + std::to_string(id) +
                                  ": Cannot access time collection - school reference is null");
        return nullptr;
    }
    return school->findTimeCollectionById(text::parseDecimal(*timeCollectionID).value_or(0));
}

void Course::setTimeCollection(std::shared_ptr<TimeCollection> collection) {
    timeCollectionID = collection ? std::optional<std::string>(std::to_string(collection->id)) : std::nullopt;
    for (const auto& lecture : courseLectures()) {
        lecture->setTimeCollection(collection);
        try {
            lecture->notifyListeners();
        } catch (const std::exception&) {
            // A failing listener of one lecture does not stop the binding of the others.
        }
    }
    auto school = getSchool();
    if (school && collection) schoolTime = collection->equals(school->getTimeCollection().get());
    timeChanged();
    _createLunchBreak();
    notifyListeners();
}

void Course::setLoading(bool loading) {
    MVObject::setLoading(loading);
    for (const auto& lecture : courseLectures()) lecture->setLoading(loading);
    for (const auto& group : studentGroups()) {
        group->MVObject::setLoading(loading);
        for (const auto& lecture : group->getLectures()) lecture->setLoading(loading);
    }
    notifyListeners();
}

void Course::processMVObjectEvent(const MVObjectEvent& event) {
    MVObject::processMVObjectEvent(event);
    if (event.type == MVObjectEventType::delete_) return;
    if (dynamic_cast<CourseLecture*>(event.source)) {
        _sortLectures();
    } else if (dynamic_cast<StudentGroup*>(event.source)) {
        _sortGroups();
    }
}

void Course::_sortLectures() { sortByTrimmedLowerName(_courseLectures); }

void Course::_sortGroups() { sortByTrimmedLowerName(_studentGroups); }

void Course::timeChanged() {
    if (!isLoading()) {
        _updateLunchBreakSessions();
        notifyListeners();
        return;
    }
    if (auto collection = getTimeCollection()) {
        if (auto breakLecture = getLecture(School::breakLectureId)) breakLecture->setTimeCollection(collection);
        if (auto lunchLecture = getLecture(School::lunchLectureId)) lunchLecture->setTimeCollection(collection);
    }
}

void Course::_updateLunchBreakSessions() {
    auto collection = getTimeCollection();
    if (!collection) return;
    if (auto lunch = getLecture(School::lunchLectureId)) {
        const std::int64_t count = _countSlotsOfType(*collection, slotTypeLunch);
        if (count >= 1) {
            lunch->setSessionsPerWeek(count);
            lunch->numSessions = count;
        }
    }
    if (auto breakLecture = getLecture(School::breakLectureId)) {
        const std::int64_t count = _countSlotsOfType(*collection, slotTypeBreak);
        if (count >= 1) {
            breakLecture->setSessionsPerWeek(count);
            breakLecture->numSessions = count;
        }
    }
}

std::int64_t Course::_countSlotsOfType(const TimeCollection& collection, std::int64_t type) {
    std::int64_t count = 0;
    const auto& types = collection.slotTypes();
    for (int day = 0; day < collection.getDays(); ++day) {
        for (int slot = 0; slot < collection.getNumSlots(day); ++slot) {
            if (static_cast<std::size_t>(day) < types.size() && static_cast<std::size_t>(slot) < types[day].size() &&
                types[day][slot] == type) {
                ++count;
            }
        }
    }
    return count;
}

std::shared_ptr<CourseSimpleLecture> Course::_createLunchLecture(const TimeCollection& collection) {
    auto lunch = std::make_shared<CourseSimpleLecture>("Lunch");
    lunch->id = School::lunchLectureId;
    lunch->setColor(MVColor::fromHex("#424242"));
    std::int64_t count = _countSlotsOfType(collection, slotTypeLunch);
    if (count < 1) count = collection.getDays();
    lunch->setSessionsPerWeek(count);
    lunch->numSessions = count;
    return lunch;
}

std::shared_ptr<CourseSimpleLecture> Course::_createBreakLecture(const TimeCollection& collection) {
    auto breakLecture = std::make_shared<CourseSimpleLecture>("Break");
    breakLecture->id = School::breakLectureId;
    breakLecture->setColor(MVColor::fromHex("#BDBDBD"));
    std::int64_t count = _countSlotsOfType(collection, slotTypeBreak);
    if (count == 0) count = collection.getWeekTotalSlots();
    breakLecture->setSessionsPerWeek(count);
    breakLecture->numSessions = count;
    return breakLecture;
}

void Course::_createLunchBreak() {
    auto school = getSchool();
    auto collection = getTimeCollection();
    if (!school || !collection) return;
    auto self = std::static_pointer_cast<Course>(shared_from_this());
    if (school->generateLunchSessions && !hasLecture(School::lunchLectureId)) {
        auto lunch = _createLunchLecture(*collection);
        _courseLectures.push_back(lunch);
        lunch->setCourse(self);
        lunch->setTimeCollection(collection);
    }
    if (school->generateBreakSessions && !hasLecture(School::breakLectureId)) {
        auto breakLecture = _createBreakLecture(*collection);
        _courseLectures.push_back(breakLecture);
        breakLecture->setCourse(self);
        breakLecture->setTimeCollection(collection);
    }
    notifyListeners();
}

void Course::setLocalizedBreakLunchNames(const std::string&, const std::string&) {
    notImplementedYet("Course::setLocalizedBreakLunchNames");
}

std::vector<std::shared_ptr<Session>> Course::getSessions() { notImplementedYet("Course::getSessions"); }

// ---- Structure ----

Course::AddGroupResult Course::addGroup(const std::shared_ptr<StudentGroup>&) {
    notImplementedYet("Course::addGroup");
}

bool Course::addLecture(const std::shared_ptr<CourseLecture>&) { notImplementedYet("Course::addLecture"); }

void Course::deleteLecture(const std::shared_ptr<CourseLecture>&) { notImplementedYet("Course::deleteLecture"); }

void Course::deleteGroup(const std::shared_ptr<StudentGroup>&) { notImplementedYet("Course::deleteGroup"); }

bool Course::removeStudentGroup(const std::shared_ptr<StudentGroup>&) {
    notImplementedYet("Course::removeStudentGroup");
}

// ---- Diversification ----

DiversificationTopic Course::addDiversificationTopic(std::string name) {
    std::int64_t highest = 0;
    for (const auto& topic : _diversificationTopics) highest = std::max(highest, topic.id);
    DiversificationTopic topic{highest + 1, std::move(name)};
    _diversificationTopics.push_back(topic);
    notifyListeners();
    return topic;
}

bool Course::renameDiversificationTopic(std::int64_t topicId, std::string name) {
    for (auto& topic : _diversificationTopics) {
        if (topic.id == topicId) {
            topic.name = std::move(name);
            notifyListeners();
            return true;
        }
    }
    return false;
}

bool Course::deleteDiversificationTopic(std::int64_t) { notImplementedYet("Course::deleteDiversificationTopic"); }

std::vector<std::shared_ptr<CourseLecture>> Course::lecturesOfTopic(std::int64_t topicId,
                                                                    std::optional<DiverRole> role) const {
    std::vector<std::shared_ptr<CourseLecture>> found;
    for (const auto& lecture : _courseLectures) {
        if (lecture->diverTopicId != topicId || lecture->diverRole == DiverRole::common) continue;
        if (role && lecture->diverRole != *role) continue;
        found.push_back(lecture);
    }
    return found;
}

bool Course::setLectureDiverRole(const std::shared_ptr<CourseLecture>&, DiverRole, std::optional<std::int64_t>) {
    notImplementedYet("Course::setLectureDiverRole");
}

void Course::_migrateLectureGroupSide(const std::shared_ptr<CourseLecture>&) {
    notImplementedYet("Course::_migrateLectureGroupSide");
}

bool Course::lectureBelongsInGroup(const CourseLecture& lecture, const StudentGroup& group) {
    if (lecture.id < 0) return true;
    if (group.isDiversification()) return lecture.diverRole == DiverRole::main;
    return lecture.diverRole != DiverRole::main;
}

// ---- Counts and statistics ----

std::int64_t Course::getNumLectures() const { notImplementedYet("Course::getNumLectures"); }

std::int64_t Course::getNumSessions() const { notImplementedYet("Course::getNumSessions"); }

std::int64_t Course::getNumNonLectiveSessions() const { notImplementedYet("Course::getNumNonLectiveSessions"); }

std::int64_t Course::getMinutesAssigned() const { notImplementedYet("Course::getMinutesAssigned"); }

std::int64_t Course::getNumNonLectiveMinutesAssigned() const {
    notImplementedYet("Course::getNumNonLectiveMinutesAssigned");
}

std::vector<SummaryRow> Course::getSummaryContent() { notImplementedYet("Course::getSummaryContent"); }

std::optional<SummaryData> Course::getSummaryData() { notImplementedYet("Course::getSummaryData"); }

// ---- Life cycle ----

void Course::releaseResources() { notImplementedYet("Course::releaseResources"); }

nlohmann::ordered_json Course::toJson() const { notImplementedYet("Course::toJson"); }

std::shared_ptr<Course> Course::fromJson(const nlohmann::ordered_json&) { notImplementedYet("Course::fromJson"); }

void Course::restoreChildReferences(const nlohmann::ordered_json&) {
    notImplementedYet("Course::restoreChildReferences");
}

}  // namespace morvalen
