#include "objects/sessions/session.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/known_cast.h"
#include "objects/room.h"
#include "objects/sessions/meeting_session.h"
#include "objects/sessions/multi_lecture_session.h"
#include "objects/sessions/resources.h"
#include "objects/sessions/simple_lecture_session.h"
#include "objects/sessions/stand_by_session.h"
#include "objects/student_group.h"
#include "time/time_collection.h"
#include "utils/json_read.h"
#include "utils/prefetch.h"
#include "utils/saturating_math.h"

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

namespace {

// Whether (day, hour) names a slot of the collection. Tested on the 64-bit values first, so a
// stored position far outside the grid is never narrowed into a valid one.
bool isValidSlot(const TimeCollection& collection, std::int64_t day, std::int64_t hour) {
    if (day < 0 || day >= collection.getDays()) return false;
    return hour >= 0 && hour < collection.getNumSlots(static_cast<int>(day));
}

// Sum of the minutes of `count` slots from `hour` on that day; slots beyond the day's last are
// not counted. The position must be a valid slot.
std::int64_t minutesOfSlots(const TimeCollection& collection, std::int64_t day, std::int64_t hour, std::int64_t count) {
    const int onDay = static_cast<int>(day);
    const std::int64_t slots = collection.getNumSlots(onDay);
    const std::int64_t end = count <= 0 ? hour : std::min(slots, saturatingAdd(hour, count));
    std::int64_t sum = 0;
    for (std::int64_t slot = hour; slot < end; ++slot) {
        sum = saturatingAdd(sum, collection.intervalAt(onDay, static_cast<int>(slot))->getDurationMinutes());
    }
    return sum;
}

// A reference key: missing or null reads as none, anything else as its text form (12 → "12").
std::optional<std::string> readReference(const Json& map, std::string_view key) {
    const Json* value = findValue(map, key);
    if (!value) return std::nullopt;
    return jsonValueText(*value);
}

Json textOrNull(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

}  // namespace

std::int64_t Session::getStartMinutes(std::int64_t onDay, std::int64_t onHour) const {
    const auto collection = getTimeCollection();
    if (!collection || !isValidSlot(*collection, onDay, onHour)) return 0;
    return collection->intervalAt(static_cast<int>(onDay), static_cast<int>(onHour))->getStartMinutes();
}

std::int64_t Session::getDuration(std::int64_t onDay, std::int64_t onHour) const {
    // Always the base length, also for a multi-lecture session with an own length.
    const auto collection = getTimeCollection();
    if (collection && isValidSlot(*collection, onDay, onHour)) {
        const std::int64_t minutes = minutesOfSlots(*collection, onDay, onHour, _length);
        if (minutes > 0) return minutes;
    }
    return saturatingMul(_length, 60);
}

std::optional<MVInterval> Session::getInterval() const {
    const auto place = getPlace();
    if (!place) return std::nullopt;
    return MVInterval(place->day, place->startMinutes, place->durationMinutes);
}

std::optional<Session::Place> Session::getPlace() const {
    if (day < 0 || hour < 0) return std::nullopt;
    const auto collection = getTimeCollection();
    if (!collection || !isValidSlot(*collection, day, hour)) return std::nullopt;
    const auto& first = collection->intervalAt(static_cast<int>(day), static_cast<int>(hour));
    const std::int64_t slots = length();
    if (slots > 1) return Place{day, first->getStartMinutes(), minutesOfSlots(*collection, day, hour, slots)};
    return Place{day, first->getStartMinutes(), first->getDurationMinutes()};
}

void Session::setAssignedRoom(const std::shared_ptr<RoomInstance>& room) {
    _assignedRoom = room;
    if (room) roomID = std::to_string(room->id);
    notifyListeners();
}

void Session::setRoomId(std::int64_t roomId) {
    roomID = std::to_string(roomId);
}

void Session::deleteRoom(const std::shared_ptr<RoomInstance>& room) {
    if (!room) return;
    if (roomID && *roomID == std::to_string(room->id)) {
        roomID.reset();
        _assignedRoom.reset();
        // A kind that keeps its own room (a simple lecture session) forgets it too.
        if (getAssignedRoom()) setAssignedRoom(nullptr);
        notifyListeners();
    }
}

void Session::assignRoom(const std::shared_ptr<RoomInstance>& room) {
    // The room lists the session too: a room given to one session only is found by none of the
    // room's own lecture walks, so its session list would miss the session otherwise.
    const auto previous = getAssignedRoom();
    setAssignedRoom(room);
    if (previous && previous != room) previous->deleteSession(*this);
    if (room) room->addSession(*this);
}

void Session::removeRoom(const std::shared_ptr<RoomInstance>& room) {
    const auto current = getAssignedRoom();
    if (!current || !room) return;
    if (current->id == room->id) {
        setAssignedRoom(nullptr);
        current->deleteSession(*this);
    }
}

std::vector<RoomAssignment> Session::getEnhancedRoomAssignments() {
    if (const auto room = getAssignedRoom()) return {RoomAssignment(room, RoomAssignmentSource::session, false)};
    const auto parent = getParentLecture();
    std::vector<RoomAssignment> inherited;
    // Nearly always a lecture: that cast is remembered, the cross-cast to Roomable is dear.
    Roomable* roomable = knownCast<Lecture>(parent.get());
    if (!roomable) roomable = dynamic_cast<Roomable*>(parent.get());
    if (roomable) {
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

std::vector<std::shared_ptr<RoomInstance>> Session::getRooms() {
    return {};
}

std::vector<std::shared_ptr<Professor>> Session::getProfessors() {
    return {};
}

std::vector<std::shared_ptr<StudentGroup>> Session::getGroups() {
    return {};
}

void Session::setParentLecture(const std::shared_ptr<MVObject>& parent) {
    _parentLecture = parent;
    if (parent) setTimeCollection(parent->getTimeCollection());
    notifyListeners();
}

void Session::setLecture(const std::shared_ptr<MVObject>& lecture) {
    if (!lecture) throw ArgumentError("Session.setLecture called without a lecture");
    _parentLecture = lecture;
    setTimeCollection(lecture->getTimeCollection());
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

namespace {

// How far ahead of the session being read its successors are fetched: their own lines first,
// their resources' once those lines have come.
constexpr std::size_t sessionsFetchedAhead = 4;
constexpr std::size_t resourcesFetchedAhead = 2;

}  // namespace

void Session::prefetch() const noexcept {
    // The largest kind a school lists by the thousand.
    prefetchShared(this, sizeof(LectureSession));
}

void Session::prefetchResources() const noexcept {
    const auto* resources = _cachedResources.get();
    if (!resources) return;
    prefetchShared(resources, sizeof(SessionResources));
}

void Session::prefetchAhead(const std::vector<std::shared_ptr<Session>>& list, std::size_t at) noexcept {
    if (at + sessionsFetchedAhead < list.size() && list[at + sessionsFetchedAhead])
        list[at + sessionsFetchedAhead]->prefetch();
    if (at + resourcesFetchedAhead < list.size() && list[at + resourcesFetchedAhead])
        list[at + resourcesFetchedAhead]->prefetchResources();
}

std::shared_ptr<SessionResources> Session::generateResources(int, std::set<std::string>*) {
    auto resources = std::make_shared<SessionResources>();
    resources->week = 0;
    for (const auto& room : getAssignedRooms()) resources->addRoom(room);
    return resources;
}

std::shared_ptr<School> Session::documentSchool() const {
    // The board's stand-ins for sessions a lecture still lacks carry negative ids: they are shown,
    // never stored, so nothing done to them is an edit of the document.
    if (id < 0) return nullptr;
    if (const auto parent = getParentLecture()) {
        if (auto school = parent->documentSchool()) return school;
    }
    const auto multi = getMultiSession();
    return multi ? multi->documentSchool() : nullptr;
}

void Session::notifyListeners() {
    _resourcesDirty = true;
    MVObject::notifyListeners();
}

nlohmann::ordered_json Session::toJson() const {
    Json out = MVObject::toJson();
    out["day"] = day;
    out["hour"] = hour;
    out["length"] = _length;
    out["status"] = indexOf(status);
    out["roomID"] = textOrNull(roomID);
    out["lectureID"] = textOrNull(lectureID);
    return out;
}

void Session::fromJson(const nlohmann::ordered_json& map) {
    populateFromJson(map);
    day = readInt(map, "day", -1);
    hour = readInt(map, "hour", -1);
    _length = readInt(map, "length", 1);
    // A stored session without a status was placed by hand: fixed. An unknown index reads as free.
    const auto index = readOptionalInt(map, "status");
    status = index ? sessionStatusFromIndex(*index) : SessionStatus::fixed;
    roomID = readReference(map, "roomID");
    lectureID = readReference(map, "lectureID");
    meetingID = readReference(map, "meetingID");
    _resourcesDirty = true;
}

std::shared_ptr<Session> Session::createFromJson(const nlohmann::ordered_json& map) {
    const auto type = readOptionalText(map, "type");
    std::shared_ptr<Session> session;
    const auto byKeys = [&map]() -> std::shared_ptr<Session> {
        if (findValue(map, "lectureID")) return std::make_shared<SimpleLectureSession>();
        if (findValue(map, "meetingID")) return std::make_shared<MeetingSession>();
        return std::make_shared<StandBySession>();
    };
    if (type == "SimpleLectureSession") {
        session = std::make_shared<SimpleLectureSession>();
    } else if (type == "MultiLectureSession") {
        session = std::make_shared<MultiLectureSession>();
    } else if (type == "MeetingSession") {
        session = std::make_shared<MeetingSession>();
    } else if (type == "MultiSession") {
        session = std::make_shared<MultiSession>();
    } else if (type == "StandBySession") {
        session = byKeys();
    } else if (map.contains("subLectureRoomMappings")) {
        session = std::make_shared<MultiLectureSession>();
    } else {
        session = byKeys();
    }
    session->fromJson(map);
    return session;
}

}  // namespace morvalen
