#include "objects/professor.h"

#include <algorithm>
#include <exception>

#include <nlohmann/json.hpp>

#include "objects/group_lecture.h"
#include "objects/meeting.h"
#include "objects/not_implemented.h"
#include "objects/profiles/professor_profile.h"
#include "objects/school.h"
#include "objects/stand_by.h"
#include "objects/student_group.h"
#include "objects/wisher.h"
#include "time/time_collection.h"
#include "utils/json_read.h"
#include "utils/logging_system.h"
#include "utils/text.h"

namespace morvalen {
namespace {

bool eraseFirst(std::vector<std::string>& list, const std::string& value) {
    const auto it = std::find(list.begin(), list.end(), value);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

Json optionalText(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

// An id text read as an integer; a text that is no integer names nothing (no object has id 0).
std::int64_t idOf(const std::string& text) { return text::parseDecimal(text).value_or(0); }

}  // namespace

Professor::Professor(std::string name) : SummarizableMixin(std::move(name)), _wisher(std::make_shared<Wisher>()) {}

Professor::~Professor() = default;

void Professor::setSeminar(std::optional<std::string> seminar) {
    _seminar = std::move(seminar);
    notifyListeners();
}

void Professor::setSchool(const std::shared_ptr<School>& school) {
    _school = school;
    notifyListeners();
    if (school) school->bindWisherToMainCollection(_wisher.get());
    notifyListeners();
}

std::shared_ptr<TimeCollection> Professor::getTimeCollection() const {
    auto school = getSchool();
    return school ? school->getTimeCollection() : nullptr;
}

MVColor Professor::getColor() const { return MVColor::fromHex("#2196F3"); }

void Professor::setWisher(std::shared_ptr<Wisher> wisher) {
    _wisher = std::move(wisher);
    if (_wisher) {
        auto school = getSchool();
        if (school && !school->schoolLoading()) school->bindWisherToMainCollection(_wisher.get());
    }
    notifyListeners();
}

std::shared_ptr<ProfessorProfile> Professor::getProfile() const {
    if (!_profileID) return nullptr;
    auto school = getSchool();
    if (!school) {
        LoggingSystem::logWarning("Professor " + std::to_string(id) +
                                  ": Cannot access profile - school reference is null");
        return nullptr;
    }
    return school->findProfessorProfileById(idOf(*_profileID));
}

void Professor::setProfile(const std::shared_ptr<ProfessorProfile>& profile) {
    _profileID = profile ? std::optional<std::string>(std::to_string(profile->id)) : std::nullopt;
    notifyListeners();
}

void Professor::setProfileID(std::optional<std::string> profileId) {
    _profileID = std::move(profileId);
    notifyListeners();
}

void Professor::setTutor(const StudentGroup& group) {
    try {
        const std::string text = std::to_string(group.id);
        if (std::find(_tutorGroupIDs.begin(), _tutorGroupIDs.end(), text) != _tutorGroupIDs.end()) return;
        _tutorGroupIDs.push_back(text);
        processMVObjectEvent(MVObjectEvent{MVObjectEventType::change, this});
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error setting tutor: ") + error.what());
    }
}

void Professor::deleteTutor(const StudentGroup& group) {
    try {
        eraseFirst(_tutorGroupIDs, std::to_string(group.id));
        processMVObjectEvent(MVObjectEvent{MVObjectEventType::change, this});
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error deleting tutor: ") + error.what());
    }
}

std::shared_ptr<StudentGroup> Professor::getTutor() const {
    auto school = getSchool();
    if (!school) {
        LoggingSystem::logWarning("Professor " + std::to_string(id) +
                                  ": Cannot access tutor - school reference is null");
        return nullptr;
    }
    if (_tutorGroupIDs.empty()) return nullptr;
    return school->findStudentGroupById(idOf(_tutorGroupIDs.front()));
}

std::vector<std::shared_ptr<StudentGroup>> Professor::getTutors() const {
    auto school = getSchool();
    if (!school) {
        LoggingSystem::logWarning("Professor " + std::to_string(id) +
                                  ": Cannot access tutors - school reference is null");
        return {};
    }
    std::vector<std::shared_ptr<StudentGroup>> groups;
    for (const auto& groupId : _tutorGroupIDs) {
        if (auto group = school->findStudentGroupById(idOf(groupId))) groups.push_back(group);
    }
    return groups;
}

std::vector<std::shared_ptr<StandBy>> Professor::getStandBys() const {
    auto school = getSchool();
    if (!school) {
        LoggingSystem::logWarning("Professor " + std::to_string(id) +
                                  ": Cannot access stand-bys - school reference is null");
        return {};
    }
    std::vector<std::shared_ptr<StandBy>> found;
    for (const auto& standById : _standByIDs) {
        if (auto standBy = school->findStandByById(idOf(standById))) found.push_back(standBy);
    }
    return found;
}

void Professor::deleteStandBy(const StandBy& standBy) {
    try {
        eraseFirst(_standByIDs, std::to_string(standBy.id));
        _invalidateCache();
        notifyListeners();
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error deleting stand-by: ") + error.what());
    }
}

std::vector<std::shared_ptr<GroupLecture>> Professor::lectures() {
    if (_cachedLectures) return *_cachedLectures;
    auto school = getSchool();
    if (!school) {
        LoggingSystem::logWarning("Professor " + std::to_string(id) +
                                  ": Cannot access lectures - school reference is null");
        _cachedLectures.emplace();
        return {};
    }
    auto self = std::static_pointer_cast<Professor>(shared_from_this());
    std::vector<std::string> keptIds;
    std::vector<std::shared_ptr<GroupLecture>> kept;
    for (const auto& lectureId : _lectureIDs) {
        auto lecture = std::dynamic_pointer_cast<GroupLecture>(school->findLectureById(lectureId));
        if (lecture && lecture->hasProfessor(self)) {
            keptIds.push_back(lectureId);
            kept.push_back(lecture);
        }
    }
    if (keptIds.size() < _lectureIDs.size()) {
        _lectureIDs = std::move(keptIds);
        LoggingSystem::logInfo("Professor " + std::to_string(id) +
                               ": Self-healed _lectureIDs resolving stale JSON state.");
    }
    _cachedLectures = kept;
    return kept;
}

std::vector<std::shared_ptr<Meeting>> Professor::meetings() const {
    auto school = getSchool();
    if (!school) {
        LoggingSystem::logWarning("Professor " + std::to_string(id) +
                                  ": Cannot access meetings - school reference is null");
        return {};
    }
    std::vector<std::shared_ptr<Meeting>> found;
    for (const auto& meetingId : _meetingIDs) {
        if (auto meeting = school->findMeetingById(idOf(meetingId))) found.push_back(meeting);
    }
    return found;
}

bool Professor::addLecture(const std::shared_ptr<GroupLecture>& lecture) {
    // Admitted without the clash tests, which need the teacher's timetable.
    _invalidateCache();
    try {
        const std::string text = std::to_string(lecture->id);
        if (std::find(_lectureIDs.begin(), _lectureIDs.end(), text) != _lectureIDs.end()) return false;
        const std::size_t noted = _lectureIDs.size();
        const auto resolved = lectures();
        std::size_t index = noted;
        for (std::size_t i = 0; i < resolved.size(); ++i) {
            if (text::lessUtf16(lecture->getName(), resolved[i]->getName())) {
                index = i;
                break;
            }
        }
        if (index < _lectureIDs.size()) {
            _lectureIDs.insert(_lectureIDs.begin() + static_cast<std::ptrdiff_t>(index), text);
        } else {
            _lectureIDs.push_back(text);
        }
        _cachedLectures.reset();
        if (!isLoading()) std::sort(_lectureIDs.begin(), _lectureIDs.end(), text::lessUtf16);
        notifyListeners();
        return true;
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error adding lecture: ") + error.what());
        return false;
    }
}

void Professor::deleteLecture(const std::shared_ptr<GroupLecture>&) { notImplementedYet("Professor::deleteLecture"); }

void Professor::removeLectureDirectly(const GroupLecture& lecture) {
    _invalidateCache();
    _cachedLectures.reset();
    eraseFirst(_lectureIDs, std::to_string(lecture.id));
    notifyListeners();
}

bool Professor::addMeeting(const std::shared_ptr<Meeting>&) { notImplementedYet("Professor::addMeeting"); }

void Professor::deleteMeeting(const std::shared_ptr<Meeting>&) { notImplementedYet("Professor::deleteMeeting"); }

bool Professor::addMeetingIDDirectly(const std::string& meetingId) {
    if (std::find(_meetingIDs.begin(), _meetingIDs.end(), meetingId) != _meetingIDs.end()) return false;
    _meetingIDs.push_back(meetingId);
    _invalidateCache();
    notifyListeners();
    return true;
}

std::int64_t Professor::retainSessionIDs(const std::set<std::string>& keep) {
    const auto before = _sessionIDs.size();
    std::erase_if(_sessionIDs, [&](const std::string& sessionId) { return !keep.contains(sessionId); });
    const auto removed = static_cast<std::int64_t>(before - _sessionIDs.size());
    if (removed > 0) _invalidateCache();
    return removed;
}

namespace {

// Name order of the teacher's lists: plain texts compared by UTF-16 code unit, no folding.
template <typename Ptr>
void sortByPlainName(std::vector<Ptr>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const Ptr& a, const Ptr& b) { return text::lessUtf16(a->getName(), b->getName()); });
}

}  // namespace

void Professor::_sortLecturesByName(const School& school) {
    if (_lectureIDs.empty()) return;
    try {
        std::vector<std::shared_ptr<Lecture>> resolved;
        for (const auto& lectureId : _lectureIDs) {
            if (auto lecture = school.findLectureById(lectureId)) resolved.push_back(lecture);
        }
        sortByPlainName(resolved);
        std::vector<std::string> sorted;
        for (const auto& lecture : resolved) sorted.push_back(std::to_string(lecture->id));
        _lectureIDs = std::move(sorted);
        _cachedLectures.reset();
    } catch (const std::exception& error) {
        LoggingSystem::logWarning("Professor " + std::to_string(id) +
                                  ": Error sorting lectures by name: " + error.what());
    }
}

void Professor::_sortMeetingsByName(const School& school) {
    if (_meetingIDs.empty()) return;
    try {
        std::vector<std::shared_ptr<Meeting>> resolved;
        for (const auto& meetingId : _meetingIDs) {
            if (auto meeting = school.findMeetingById(idOf(meetingId))) resolved.push_back(meeting);
        }
        sortByPlainName(resolved);
        std::vector<std::string> sorted;
        for (const auto& meeting : resolved) sorted.push_back(std::to_string(meeting->id));
        _meetingIDs = std::move(sorted);
    } catch (const std::exception& error) {
        LoggingSystem::logWarning("Professor " + std::to_string(id) +
                                  ": Error sorting meetings by name: " + error.what());
    }
}

void Professor::refreshSessions() { notImplementedYet("Professor::refreshSessions"); }

std::vector<std::shared_ptr<Session>> Professor::getSessions() { notImplementedYet("Professor::getSessions"); }

std::vector<std::shared_ptr<GroupLecture>> Professor::groupLectures() const {
    notImplementedYet("Professor::groupLectures");
}

std::vector<std::shared_ptr<MVObject>> Professor::getAssignments() { notImplementedYet("Professor::getAssignments"); }

std::vector<std::shared_ptr<Session>> Professor::getUsageForInterval(const MVInterval&, std::int64_t) {
    notImplementedYet("Professor::getUsageForInterval");
}

std::int64_t Professor::getBusy(const MVInterval&) { notImplementedYet("Professor::getBusy"); }

std::vector<std::shared_ptr<TimeCollection>> Professor::getTimeCollections() {
    notImplementedYet("Professor::getTimeCollections");
}

std::int64_t Professor::getInSchoolMinutes() { notImplementedYet("Professor::getInSchoolMinutes"); }

std::int64_t Professor::getNumSessionSlots() { notImplementedYet("Professor::getNumSessionSlots"); }

std::int64_t Professor::getNumSessions() { notImplementedYet("Professor::getNumSessions"); }

void Professor::refresh() { notImplementedYet("Professor::refresh"); }

std::vector<SummaryRow> Professor::getSummaryContent() { notImplementedYet("Professor::getSummaryContent"); }

void Professor::free() {
    try {
        _sessionIDs.clear();
        _invalidateCache();
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Professor: Error freeing sessions: ") + error.what());
    }
}

void Professor::releaseResources() {
    try {
        MVObject::releaseResources();
        _invalidateCache();
        auto self = std::static_pointer_cast<Professor>(shared_from_this());
        for (const auto& lecture : lectures()) lecture->deleteProfessor(self);
        _lectureIDs.clear();
        _cachedLectures.reset();
        for (const auto& meeting : meetings()) meeting->deleteProfessor(self);
        _meetingIDs.clear();
        for (const auto& group : getTutors()) group->deleteProfessor(self);
        _tutorGroupIDs.clear();
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error freeing professor resources: ") + error.what());
    }
}

nlohmann::ordered_json Professor::toJson() const {
    Json preferences = Json::array();
    for (const auto& preference : timePreferences) preferences.push_back(preference.toJson());
    Json commentList = Json::array();
    for (const auto& comment : comments) commentList.push_back(comment.toJson());
    Json parameters = Json::object();
    for (const auto& [key, value] : _importParameters) parameters[key] = value;

    Json out = Json::object();
    out["id"] = id;
    out["name"] = _name;
    out["email"] = email;
    out["phoneNumber"] = phoneNumber;
    out["office"] = office;
    out["department"] = _department;
    out["employmentStatus"] = employmentStatus;
    out["seminar"] = optionalText(_seminar);
    out["profileID"] = optionalText(_profileID);
    out["compactSessions"] = compactSessions;
    out["balancedDays"] = balancedDays;
    out["maxTeachingHours"] = maxTeachingHours;
    out["preferredTeachingHours"] = preferredTeachingHours;
    out["active"] = active;
    out["notes"] = notes;
    out["lectureHours"] = lectureHours;
    out["lectureIDs"] = _lectureIDs;
    out["meetingIDs"] = _meetingIDs;
    out["standByIDs"] = _standByIDs;
    out["tutorGroupIDs"] = _tutorGroupIDs;
    out["assignedLectureIDs"] = _assignedLectureIDs;
    out["timePreferences"] = std::move(preferences);
    out["comments"] = std::move(commentList);
    out["wisherID"] = optionalText(wisherID);
    out["wisher"] = _wisher ? _wisher->toJson() : Json(nullptr);
    out["imported"] = _imported;
    out["additional"] = _additional;
    out["importParameters"] = std::move(parameters);
    return out;
}

std::shared_ptr<Professor> Professor::fromJson(const nlohmann::ordered_json& map) {
    auto professor = std::make_shared<Professor>(readText(map, "name", ""));
    professor->id = readInt(map, "id", 0);
    professor->email = readText(map, "email", "");
    professor->phoneNumber = readText(map, "phoneNumber", "");
    professor->office = readText(map, "office", "");
    professor->_department = readText(map, "department", "");
    professor->employmentStatus = readText(map, "employmentStatus", "full-time");
    professor->_seminar = readOptionalText(map, "seminar");
    professor->_profileID = readOptionalText(map, "profileID");
    professor->compactSessions = readBool(map, "compactSessions", false);
    professor->balancedDays = readBool(map, "balancedDays", false);
    professor->maxTeachingHours = readNumAsInt(map, "maxTeachingHours", 40);
    professor->preferredTeachingHours = readNumAsInt(map, "preferredTeachingHours", 20);
    professor->active = readBool(map, "active", true);
    professor->notes = readText(map, "notes", "");
    professor->lectureHours = readNumAsInt(map, "lectureHours", 0);
    professor->_lectureIDs = readTextList(map, "lectureIDs");
    professor->_cachedLectures.reset();
    professor->_meetingIDs = readTextList(map, "meetingIDs");
    professor->_standByIDs = readTextList(map, "standByIDs");
    professor->_tutorGroupIDs = readTextList(map, "tutorGroupIDs");
    professor->_assignedLectureIDs = readTextList(map, "assignedLectureIDs");
    if (const Json* list = readList(map, "timePreferences")) {
        for (const auto& element : *list) professor->timePreferences.push_back(TimePreference::fromJson(element));
    }
    if (const Json* list = readList(map, "comments")) {
        for (const auto& element : *list) professor->comments.push_back(Comment::fromJson(element));
    }
    professor->wisherID = readOptionalText(map, "wisherID");
    if (const Json* wisher = readObject(map, "wisher")) professor->_wisher = Wisher::fromJson(*wisher);
    professor->setImported(readBool(map, "imported", false));
    professor->setAdditional(readText(map, "additional", ""));
    if (const Json* parameters = readObject(map, "importParameters")) {
        for (const auto& [key, value] : parameters->items()) {
            professor->setImportParameter(key, jsonValueText(value));
            professor->markModified();
        }
    }
    return professor;
}

void Professor::restoreChildReferences(const nlohmann::ordered_json& map, const School& school) {
    try {
        _lectureIDs = readTextList(map, "lectureIDs");
        _cachedLectures.reset();
        _meetingIDs = readTextList(map, "meetingIDs");
        _standByIDs = readTextList(map, "standByIDs");
        _tutorGroupIDs = readTextList(map, "tutorGroupIDs");
        _sortLecturesByName(school);
        _sortMeetingsByName(school);
        refreshSessions();
    } catch (const std::exception& error) {
        LoggingSystem::logError("Professor " + std::to_string(id) + ": Relationship restoration failed: " +
                                error.what());
    }
}

}  // namespace morvalen
