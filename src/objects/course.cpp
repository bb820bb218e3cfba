#include "objects/course.h"

#include <algorithm>
#include <exception>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "objects/course_lecture.h"
#include "objects/course_multi_lecture.h"
#include "objects/course_simple_lecture.h"
#include "objects/course_sub_lecture.h"
#include "objects/group_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/not_implemented.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "time/time_collection.h"
#include "utils/developer_log.h"
#include "utils/json_read.h"
#include "utils/log_sink.h"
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

Json optionalText(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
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

std::vector<std::shared_ptr<Session>> Course::getSessions() {
    try {
        // Groups that share a multi-session list it each; the course lists it once.
        std::vector<std::shared_ptr<Session>> found;
        std::set<std::string> seen;
        for (const auto& group : studentGroups()) {
            for (const auto& session : group->getSessions()) {
                if (session && seen.insert(std::to_string(session->id)).second) found.push_back(session);
            }
        }
        return found;
    } catch (const std::exception& error) {
        LogSink::write(std::string("Error getting sessions: ") + error.what());
        return {};
    }
}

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

void Course::releaseResources() {
    MVObject::releaseResources();
    // The Lunch and Break pseudo-lectures are left as they are.
    for (const auto& lecture : courseLectures()) {
        if (lecture->id >= 0) lecture->releaseResources();
    }
    for (const auto& group : studentGroups()) group->releaseResources();
}

nlohmann::ordered_json Course::toJson() const {
    Json lectures = Json::array();
    for (const auto& lecture : _courseLectures) lectures.push_back(lecture->toJson());
    Json groups = Json::array();
    for (const auto& group : _studentGroups) groups.push_back(group->toJson());
    Json commentList = Json::array();
    for (const auto& comment : comments) commentList.push_back(comment.toJson());
    Json parameters = Json::object();
    for (const auto& [key, value] : _importParameters) parameters[key] = value;

    Json out = Json::object();
    out["id"] = id;
    out["name"] = _name;
    out["cycle"] = optionalText(cycle);
    out["tutorTime"] = tutorTime;
    out["color"] = colorText;
    out["courseLectures"] = std::move(lectures);
    out["studentGroups"] = std::move(groups);
    if (!_diversificationTopics.empty()) {
        Json topics = Json::array();
        for (const auto& topic : _diversificationTopics) topics.push_back(topic.toJson());
        out["diversificationTopics"] = std::move(topics);
    }
    out["comments"] = std::move(commentList);
    out["schoolID"] = optionalText(schoolID);
    out["loading"] = isLoading();
    out["schoolTime"] = schoolTime;
    out["timeCollectionID"] = optionalText(timeCollectionID);
    out["description"] = descriptionText;
    out["courseCode"] = courseCode;
    out["active"] = active;
    out["imported"] = _imported;
    out["additional"] = _additional;
    out["importParameters"] = std::move(parameters);
    return out;
}

std::shared_ptr<CourseLecture> Course::_deserializeCourseLecture(const nlohmann::ordered_json& map) {
    const std::string type = readOptionalText(map, "type").value_or("simple");
    if (type == "multi") return CourseMultiLecture::fromJson(map);
    // A branch does not belong in the course's own list; it is kept as a simple lecture rather
    // than dropped, so the group lectures that name it still find their course lecture.
    if (type == "sub") LoggingSystem::logWarning("Unexpected CourseSubLecture at top level, skipping");
    return CourseSimpleLecture::fromJson(map);
}

std::shared_ptr<Course> Course::fromJson(const nlohmann::ordered_json& map) {
    auto course = std::make_shared<Course>(readText(map, "name", ""));
    course->id = readInt(map, "id", 0);
    course->cycle = readOptionalText(map, "cycle");
    course->tutorTime = readInt(map, "tutorTime", 0);
    course->colorText = readText(map, "color", "#0000FF");
    if (const Json* list = readList(map, "courseLectures")) {
        for (const auto& element : *list) {
            if (!element.is_object()) throwTypeError("courseLectures", element, "Map");
            course->_courseLectures.push_back(_deserializeCourseLecture(element));
        }
    }
    if (const Json* list = readList(map, "studentGroups")) {
        for (const auto& element : *list) {
            if (!element.is_object()) throwTypeError("studentGroups", element, "Map");
            course->_studentGroups.push_back(StudentGroup::fromJson(element));
        }
    }
    if (const Json* list = readList(map, "diversificationTopics")) {
        for (const auto& element : *list)
            course->_diversificationTopics.push_back(DiversificationTopic::fromJson(element));
    }
    course->_repairFeederGroupIds();
    if (const Json* list = readList(map, "comments")) {
        for (const auto& element : *list) course->comments.push_back(Comment::fromJson(element));
    }
    course->schoolID = readOptionalText(map, "schoolID");
    course->setLoading(readBool(map, "loading", false));
    course->schoolTime = readBool(map, "schoolTime", true);
    course->timeCollectionID = readOptionalText(map, "timeCollectionID");
    course->descriptionText = readText(map, "description", "");
    course->courseCode = readText(map, "courseCode", "");
    course->active = readBool(map, "active", true);
    course->setImported(readBool(map, "imported", false));
    course->setAdditional(readText(map, "additional", ""));
    if (const Json* parameters = readObject(map, "importParameters")) {
        for (const auto& [key, value] : parameters->items()) {
            course->setImportParameter(key, jsonValueText(value));
            course->markModified();
        }
    }
    return course;
}

void Course::_repairFeederGroupIds() {
    // A feeder id always names a normal group of the same course.
    std::set<std::int64_t> normalIds;
    for (const auto& group : _studentGroups) {
        if (!group->isDiversification()) normalIds.insert(group->id);
    }
    for (const auto& group : _studentGroups) {
        std::erase_if(group->feederGroupIds,
                      [&](std::int64_t feederId) { return !normalIds.contains(feederId); });
    }
}

void Course::restoreChildReferences(const nlohmann::ordered_json& map) {
    auto self = std::static_pointer_cast<Course>(shared_from_this());
    for (const auto& lecture : courseLectures()) lecture->setCourse(self);
    for (const auto& group : studentGroups()) group->setCourse(self);
    _restoreLegacyLectureTeachers(map);
    _restoreSubLectureLinks();
}

void Course::_restoreLegacyLectureTeachers(const nlohmann::ordered_json& map) {
    // Older documents kept the teachers on the course lecture; they go to the group lectures of
    // that lecture that have none of their own.
    std::map<std::string, std::vector<std::string>> teachersByLecture;
    if (const Json* list = readList(map, "courseLectures")) {
        for (const auto& element : *list) {
            if (!element.is_object()) continue;
            auto teachers = readTextList(element, "professorIDs");
            if (!teachers.empty())
                teachersByLecture[std::to_string(readInt(element, "id", 0))] = std::move(teachers);
        }
    }
    if (teachersByLecture.empty()) return;
    for (const auto& group : studentGroups()) {
        for (const auto& lecture : group->getLectures()) {
            const auto& courseLectureId = lecture->courseLectureID();
            if (!courseLectureId) continue;
            const auto found = teachersByLecture.find(*courseLectureId);
            if (found == teachersByLecture.end() || !lecture->professorIDs().empty()) continue;
            for (const auto& professorId : found->second) lecture->addProfessorID(professorId);
        }
    }
}

void Course::_restoreSubLectureLinks() {
    const auto quoted = [](const std::string& name) { return "\"" + name + "\""; };
    for (const auto& group : studentGroups()) {
        for (const auto& lecture : group->getLectures()) {
            const auto multi = std::dynamic_pointer_cast<GroupMultiLecture>(lecture);
            if (!multi) continue;
            const auto courseMulti = std::dynamic_pointer_cast<CourseMultiLecture>(multi->courseLecture());
            if (!courseMulti) continue;
            const auto courseSubs = courseMulti->subLectures();
            const auto link = [](GroupSubLecture& branch,
                                 const std::shared_ptr<CourseSubLecture>& courseSub) {
                branch.setCourseSubLecture(courseSub);
                branch.courseSubLectureID = std::to_string(courseSub->id);
                branch.MVObject::setName(courseSub->getName());
            };
            for (const auto& branch : multi->subLectures()) {
                const std::string storedId = branch->courseSubLectureID.value_or("null");
                if (branch->courseSubLectureID) {
                    for (const auto& courseSub : courseSubs) {
                        if (std::to_string(courseSub->id) == *branch->courseSubLectureID) {
                            link(*branch, courseSub);
                            break;
                        }
                    }
                }
                if (branch->getCourseSubLecture()) continue;
                for (const auto& courseSub : courseSubs) {
                    if (courseSub->getName() == branch->getName()) {
                        link(*branch, courseSub);
                        LoggingSystem::logWarning(
                            "GroupSubLecture " + quoted(branch->getName()) +
                            " matched by name (ID mismatch) - courseSubLectureID: " + storedId +
                            ", CourseSubLecture ID: " + std::to_string(courseSub->id));
                        break;
                    }
                }
                if (branch->getCourseSubLecture()) continue;
                std::vector<std::string> available;
                for (const auto& courseSub : courseSubs) {
                    available.push_back(courseSub->getName() + ":" + std::to_string(courseSub->id));
                }
                LoggingSystem::logError(
                    "GroupSubLecture " + quoted(branch->getName()) + " (courseSubLectureID: " + storedId +
                    ") could not be matched to any CourseSubLecture in CourseMultiLecture " +
                    quoted(courseMulti->getName()) + " (available: " + text::join(available, ", ") + ")");
            }
        }
    }
}

}  // namespace morvalen
