#include "objects/room.h"

#include <algorithm>
#include <exception>
#include <functional>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "objects/lecture.h"
#include "objects/meeting.h"
#include "objects/not_implemented.h"
#include "objects/room_category.h"
#include "objects/school.h"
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

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

Json importParametersJson(const ImportParameters& parameters) {
    Json out = Json::object();
    for (const auto& [key, value] : parameters) out[key] = value;
    return out;
}

}  // namespace

Room::Room(std::string name) : MVObject(std::move(name)), _wisher(std::make_shared<SimpleWisher>()) {}

Room::~Room() = default;

std::shared_ptr<RoomInstance> Room::any() {
    auto sentinel = std::make_shared<RoomInstance>("Any Room");
    sentinel->id = anyId;
    return sentinel;
}

void Room::setSchool(const std::shared_ptr<School>& school) {
    _school = school;
    notifyListeners();
    if (school) school->bindWisherToMainCollection(_wisher.get());
    notifyListeners();
}

std::shared_ptr<TimeCollection> Room::getTimeCollection() const {
    auto school = getSchool();
    if (!school) throw StateError("Room " + std::to_string(id) + ": no school, so no time collection");
    auto collection = school->getTimeCollection();
    if (!collection) throw StateError("Room " + std::to_string(id) + ": the school has no time collection");
    return collection;
}

void Room::setWisher(std::shared_ptr<Wisher> wisher) {
    _wisher = std::move(wisher);
    if (_wisher) {
        auto school = getSchool();
        if (school && !school->schoolLoading()) school->bindWisherToMainCollection(_wisher.get());
    }
    notifyListeners();
}

void Room::resetController() {
    if (!_wisher) return;
    auto school = getSchool();
    auto collection = school ? school->getTimeCollection() : nullptr;
    if (!collection) return;
    if (static_cast<int>(_wisher->getWishes().size()) != collection->getDays()) _wisher->timeChanged();
    const auto& rows = _wisher->getWishes();
    for (int day = 0; day < collection->getDays(); ++day) {
        const int rowLength = day < static_cast<int>(rows.size()) ? static_cast<int>(rows[day].size()) : -1;
        if (rowLength != collection->getNumSlots(day)) {
            _wisher->timeChanged();
            break;
        }
    }
}

void Room::_clearCache() {
    _sessionCache.reset();
    _assignmentCache.reset();
}

void Room::use(const MVObject& groupLecture) {
    try {
        const std::string text = std::to_string(groupLecture.id);
        if (contains(_userIDs, text)) return;
        _userIDs.push_back(text);
        _clearCache();
        notifyListeners();
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error using room: ") + error.what());
    }
}

void Room::liberate(const MVObject& object) {
    try {
        eraseFirst(_userIDs, std::to_string(object.id));
        _clearCache();
        notifyListeners();
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error liberating room: ") + error.what());
    }
}

std::vector<std::shared_ptr<MVObject>> Room::getUsers() const {
    auto school = getSchool();
    if (!school) {
        if (!isSentinel()) {
            LoggingSystem::logWarning("Room " + std::to_string(id) + ": Cannot access users - school reference is null");
        }
        return {};
    }
    // Users are the group lectures and sub-lectures that took the room, so they resolve as
    // lectures: the generic lookup would answer a teacher or a course that shares the number.
    std::vector<std::shared_ptr<MVObject>> users;
    for (const auto& userId : _userIDs) {
        if (auto lecture = school->findLectureById(userId)) users.push_back(lecture);
    }
    return users;
}

bool Room::addMeeting(const Meeting& meeting) {
    if (id == anyId) return true;
    try {
        const std::string text = std::to_string(meeting.id);
        if (contains(_meetingIDs, text)) return false;
        _meetingIDs.push_back(text);
        _clearCache();
        notifyListeners();
        return true;
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error adding meeting to room: ") + error.what());
        return false;
    }
}

void Room::deleteMeeting(Meeting& meeting) {
    try {
        eraseFirst(_meetingIDs, std::to_string(meeting.id));
        _clearCache();
        meeting.deleteRoom(*this);
        notifyListeners();
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error deleting meeting from room: ") + error.what());
    }
}

std::vector<std::shared_ptr<Meeting>> Room::getMeetings() const {
    auto school = getSchool();
    if (!school) {
        if (!isSentinel()) {
            LoggingSystem::logWarning("Room " + std::to_string(id) +
                                      ": Cannot access meetings - school reference is null");
        }
        return {};
    }
    std::vector<std::shared_ptr<Meeting>> found;
    for (const auto& meetingId : _meetingIDs) {
        if (auto meeting = school->findMeetingById(text::parseDecimal(meetingId).value_or(0))) {
            found.push_back(meeting);
        }
    }
    return found;
}

void Room::deleteSession(const MVObject& session) {
    try {
        eraseFirst(_sessionIDs, std::to_string(session.id));
        _clearCache();
        notifyListeners();
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error deleting session from room: ") + error.what());
    }
}

std::int64_t Room::retainSessionIDs(const std::set<std::string>& keep) {
    const auto before = _sessionIDs.size();
    std::erase_if(_sessionIDs, [&](const std::string& sessionId) { return !keep.contains(sessionId); });
    const auto removed = static_cast<std::int64_t>(before - _sessionIDs.size());
    if (removed > 0) _clearCache();
    return removed;
}

void Room::free() {
    try {
        _sessionIDs.clear();
        _clearCache();
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Room: Error freeing sessions: ") + error.what());
    }
}

std::vector<std::shared_ptr<Session>> Room::getSessions() { notImplementedYet("Room::getSessions"); }

std::vector<std::shared_ptr<MVObject>> Room::getLectures() { notImplementedYet("Room::getLectures"); }

std::vector<std::shared_ptr<MVObject>> Room::getAssignments() { notImplementedYet("Room::getAssignments"); }

std::int64_t Room::getNumAssignments() { notImplementedYet("Room::getNumAssignments"); }

std::int64_t Room::getNumSessionSlots() { notImplementedYet("Room::getNumSessionSlots"); }

std::vector<std::shared_ptr<Session>> Room::getUsageForInterval(const MVInterval&, std::int64_t) {
    notImplementedYet("Room::getUsageForInterval");
}

std::vector<std::shared_ptr<TimeCollection>> Room::getTimeCollections() {
    notImplementedYet("Room::getTimeCollections");
}

void Room::releaseResources() { notImplementedYet("Room::releaseResources"); }

nlohmann::ordered_json Room::toJson() const {
    const auto* instance = dynamic_cast<const RoomInstance*>(this);
    Json commentList = Json::array();
    for (const auto& comment : comments) commentList.push_back(comment.toJson());
    Json out = Json::object();
    out["id"] = id;
    out["name"] = _name;
    out["numStudents"] = numStudents;
    out["categoryID"] = instance && instance->categoryID ? Json(*instance->categoryID) : Json(nullptr);
    out["groupID"] = instance && instance->groupID ? Json(*instance->groupID) : Json(nullptr);
    out["roomType"] = roomType;
    out["active"] = active;
    out["description"] = description;
    out["sessionIDs"] = _sessionIDs;
    out["meetingIDs"] = _meetingIDs;
    out["userIDs"] = _userIDs;
    out["comments"] = std::move(commentList);
    out["imported"] = _imported;
    out["additional"] = _additional;
    out["importParameters"] = importParametersJson(_importParameters);
    return out;
}

std::int64_t Room::migrateAnyValue(std::int64_t storedId) {
    if (storedId != -1) return storedId;
    LoggingSystem::logWarning("Migrating room ID from -1 to -10 (ANY constant fix)");
    return anyId;
}

std::shared_ptr<RoomInstance> Room::fromJson(const nlohmann::ordered_json& map) {
    auto room = std::make_shared<RoomInstance>(readText(map, "name", ""));
    const std::int64_t storedId = readInt(map, "id", 0);
    room->id = migrateAnyValue(storedId);
    if (room->id != storedId) {
        const Json* rawName = findValue(map, "name");
        LoggingSystem::logWarning("Room \"" + (rawName ? jsonValueText(*rawName) : std::string("null")) +
                                  "\": Migrated ANY constant from " + std::to_string(storedId) + " to " +
                                  std::to_string(room->id));
    }
    room->numStudents = readInt(map, "numStudents", 0);
    room->categoryID = readOptionalText(map, "categoryID");
    room->groupID = readOptionalText(map, "groupID");
    room->roomType = readText(map, "roomType", "classroom");
    room->active = readBool(map, "active", true);
    room->description = readText(map, "description", "");
    room->_sessionIDs = readTextList(map, "sessionIDs");
    room->_meetingIDs = readTextList(map, "meetingIDs");
    room->_userIDs = readTextList(map, "userIDs");
    if (const Json* list = readList(map, "comments")) {
        for (const auto& element : *list) {
            if (!element.is_object()) throwTypeError("comments", element, "Map");
            room->comments.push_back(Comment::fromJson(element));
        }
    }
    room->setImported(readBool(map, "imported", false));
    room->setAdditional(readText(map, "additional", ""));
    if (const Json* parameters = readObject(map, "importParameters")) {
        for (const auto& [key, value] : parameters->items()) {
            room->setImportParameter(key, jsonValueText(value));
            room->markModified();
        }
    }
    return room;
}

MVColor RoomInstance::getColor() const { return MVColor::fromHex("#FFFFFF"); }

void RoomInstance::setGroup(const MVObject& group) {
    groupID = std::to_string(group.id);
    notifyListeners();
}

void RoomInstance::setCategory(const std::shared_ptr<RoomCategory>& category) {
    categoryID = category ? std::optional<std::string>(std::to_string(category->id)) : std::nullopt;
    if (category) category->addRoom(*this);
    notifyListeners();
}

bool operator==(const RoomInstance& a, const RoomInstance& b) {
    if (&a == &b) return true;
    return a.id == b.id && a.getName() == b.getName() && a.numStudents == b.numStudents && a.groupID == b.groupID &&
           a.categoryID == b.categoryID;
}

std::size_t RoomInstance::hashCode() const {
    std::size_t hash = std::hash<std::int64_t>{}(id);
    const auto combine = [&hash](std::size_t value) { hash = hash * 31 + value; };
    combine(std::hash<std::string>{}(getName()));
    combine(std::hash<std::int64_t>{}(numStudents));
    combine(groupID ? std::hash<std::string>{}(*groupID) : 0);
    combine(categoryID ? std::hash<std::string>{}(*categoryID) : 0);
    return hash;
}

std::string RoomInstance::toString() const {
    return "RoomInstance(id: " + std::to_string(id) + ", name: " + getName() +
           ", students: " + std::to_string(numStudents) + ")";
}

std::int64_t RoomInstance::getNumSessions() { notImplementedYet("RoomInstance::getNumSessions"); }

}  // namespace morvalen
