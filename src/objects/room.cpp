/*
 * Keeps a room's links to sessions, meetings and using lectures as id texts, and resolves them
 * through the school when asked. Sessions are gathered from several sources, because a lecture may
 * use the room through its course or student group without the room having recorded it. Lectures
 * build on the sessions, and assignments on the lectures and meetings; the session and assignment
 * results are cached until _clearCache. Releasing a room undoes the links on both sides. Most
 * look-ups catch failures, log them and answer with what they have.
 */
#include "objects/room.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <mutex>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/id_text.h"
#include "objects/lecture.h"
#include "objects/meeting.h"
#include "objects/room_category.h"
#include "objects/school.h"
#include "objects/school_lookups.h"
#include "objects/sessions/multi_lecture_session.h"
#include "objects/sessions/simple_lecture_session.h"
#include "objects/student_group.h"
#include "objects/wisher.h"
#include "time/time_collection.h"
#include "utils/json_read.h"
#include "utils/log_sink.h"
#include "utils/logging_system.h"
#include "utils/text.h"

namespace morvalen {
namespace {

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

Json importParametersJson(const ImportParameters& parameters) {
    Json out = Json::object();
    for (const auto& [key, value] : parameters) out[key] = value;
    return out;
}

}  // namespace

// A room owns a wisher from the start, though setWisher may later replace it with null.
Room::Room(std::string name) : MVObject(std::move(name)), _wisher(std::make_shared<SimpleWisher>()) {}

Room::~Room() = default;

namespace {

// A function-local static is created once, on first use, even when threads race for it. The name
// below is shared by all rooms and must be touched only under this mutex.
std::mutex& roomAnyNameMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& roomAnyName() {
    static std::string name = "Any Room";
    return name;
}

}  // namespace

void Room::setAnyName(std::string name) {
    std::lock_guard<std::mutex> lock(roomAnyNameMutex());
    roomAnyName() = std::move(name);
}

std::string Room::anyName() {
    // The lock is held while the return value is copied, so the caller gets a text that a later
    // setAnyName cannot change.
    std::lock_guard<std::mutex> lock(roomAnyNameMutex());
    return roomAnyName();
}

// Each call makes a new object, so recognise the sentinel by its id or flag and not by its
// pointer.
std::shared_ptr<RoomInstance> Room::any() {
    auto sentinel = std::make_shared<RoomInstance>(anyName());
    sentinel->id = anyId;
    sentinel->_madeAsAny = true;
    return sentinel;
}

// Listeners are told twice: once with the new school in place, and again after the wisher was
// bound to that school's main collection. A null school is stored without any binding.
void Room::setSchool(const std::shared_ptr<School>& school) {
    _school = school;
    notifyListeners();
    if (school) school->bindWisherToMainCollection(_wisher.get());
    notifyListeners();
}

// Throws StateError where other look-ups return null, so callers get a collection or an exception
// naming the room.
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
        // During loading the binding is skipped; only the wisher itself is stored.
        if (school && !school->schoolLoading()) school->bindWisherToMainCollection(_wisher.get());
    }
    notifyListeners();
}

// Brings the wishes back to the shape of the school's collection. It first compares the number of
// days and then each day's slot count, and calls timeChanged only on a difference, so wishes that
// already fit are left alone.
void Room::resetController() {
    if (!_wisher) return;
    auto school = getSchool();
    auto collection = school ? school->getTimeCollection() : nullptr;
    if (!collection) return;
    if (static_cast<int>(_wisher->getWishes().size()) != collection->getDays()) _wisher->timeChanged();
    const auto& rows = _wisher->getWishes();
    for (int day = 0; day < collection->getDays(); ++day) {
        // A day without a row gets length -1, which cannot match a slot count and so triggers the
        // refresh.
        const int rowLength = day < static_cast<int>(rows.size()) ? static_cast<int>(rows[day].size()) : -1;
        if (rowLength != collection->getNumSlots(day)) {
            _wisher->timeChanged();
            // Stop here: the rows being compared may have been replaced by the call above, and one
            // refresh covers the whole matrix.
            break;
        }
    }
}

// Both caches go together because assignments are derived from sessions. Dropping the session
// cache also ends every reference handed out by sessionsInPlace.
void Room::_clearCache() noexcept {
    _sessionCache.reset();
    _assignmentCache.reset();
}

void Room::use(const MVObject& groupLecture) {
    try {
        const std::string text = std::to_string(groupLecture.id);
        // A second use by the same lecture changes nothing, and neither clears the caches nor
        // notifies.
        if (_userCounts.contains(text)) return;
        _userIDs.push_back(text);
        ++_userCounts[text];
        _clearCache();
        notifyListeners();
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error using room: ") + error.what());
    }
}

// Rebuilds the counts from the list, so the two always agree. A loaded list may repeat an id: "7",
// "7", "9" gives counts of 2 and 1.
void Room::_setUserIds(std::vector<std::string> ids) {
    _userIDs = std::move(ids);
    _userCounts.clear();
    for (const auto& userId : _userIDs) ++_userCounts[userId];
}

void Room::liberate(const MVObject& object) {
    try {
        const std::string text = std::to_string(object.id);
        // Takes back one use only: an id counted twice stays a user with count 1, and its entry
        // goes when the count reaches 0. Unlike use, an unknown id still clears the caches and
        // notifies.
        if (const auto counted = _userCounts.find(text); counted != _userCounts.end()) {
            eraseFirst(_userIDs, text);
            if (--counted->second == 0) _userCounts.erase(counted);
        }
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
            LoggingSystem::logWarning("Room " + std::to_string(id) +
                                      ": Cannot access users - school reference is null");
        }
        return {};
    }
    // Users are the group lectures and sub-lectures that took the room, so they resolve as
    // lectures: the generic lookup would answer a teacher or a course that shares the number.
    std::vector<std::shared_ptr<MVObject>> users;
    for (const auto& userId : _userIDs) {
        // Ids that no longer match a lecture are passed over but stay in the list.
        if (auto lecture = school->findLectureById(userId)) users.push_back(lecture);
    }
    return users;
}

bool Room::addMeeting(const Meeting& meeting) {
    // The "any" sentinel accepts every meeting without recording it, so true here does not mean
    // that an id was stored.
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
        // The meeting is asked to drop the room as well, whereas addMeeting records only the
        // room's side. The id is already gone from this list at that point.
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
    return resolveIds(_meetingIDs, [&](std::int64_t meetingId) { return school->findMeetingById(meetingId); });
}

void Room::addSession(const MVObject& session) {
    // The "any" sentinel never collects sessions; for other rooms a session already listed is
    // ignored without a notification.
    if (id == anyId) return;
    const std::string text = std::to_string(session.id);
    if (contains(_sessionIDs, text)) return;
    _sessionIDs.push_back(text);
    _clearCache();
    notifyListeners();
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

// Drops the ids of sessions that are not in `keep` and returns how many went. With ids 3, 5 and 9
// and only 5 kept, the result is 2. Caches are cleared only if something went, and listeners are
// not told.
std::int64_t Room::retainSessionIDs(const LiveSessionIds& keep) {
    const auto before = _sessionIDs.size();
    std::erase_if(_sessionIDs, [&](const std::string& sessionId) { return !keep.contains(sessionId); });
    const auto removed = static_cast<std::int64_t>(before - _sessionIDs.size());
    if (removed > 0) _clearCache();
    return removed;
}

// Empties only the room's own session list. The sessions are not told, and meetings and users
// stay; releaseResources is the call that undoes both sides.
void Room::free() noexcept {
    _sessionIDs.clear();
    _clearCache();
}

namespace {

// One entry per id text, at the position where the id first occurred, holding the last object
// met with that id.
template <typename T>
std::vector<std::shared_ptr<T>> distinctById(const std::vector<std::shared_ptr<T>>& list) {
    std::vector<std::shared_ptr<T>> result;
    result.reserve(list.size());
    // Told apart by the number: two ids read alike exactly when they are equal.
    std::unordered_map<std::int64_t, std::size_t> position;
    position.reserve(list.size());
    for (const auto& element : list) {
        // Null entries are left out, so callers may use each result without a check.
        if (!element) continue;
        // The size before push_back is the index the new element is about to get.
        const auto [it, added] = position.try_emplace(element->id, result.size());
        if (added) {
            result.push_back(element);
        } else {
            // For ids 4, 7, 4 the result is the second 4 followed by 7: the place of the first,
            // the object of the last.
            result[it->second] = element;
        }
    }
    return result;
}

// The sessions a group lecture holds; a sub-lecture shares its parent's. Within a look-up scope
// they are read in place rather than copied.
template <typename Visit>
void forEachSessionOf(GroupLecture& lecture, SchoolLookups* lookups, const Visit& visit) {
    if (lookups) {
        for (const auto& session : lookups->sessionsOf(lecture)) visit(session);
        return;
    }
    for (const auto& session : lecture.getSessions()) visit(session);
}

}  // namespace

// Null when this is not a RoomInstance. It throws std::bad_weak_ptr when no shared_ptr owns the
// room, so call it only where that is caught.
std::shared_ptr<RoomInstance> Room::_selfInstance() {
    return std::dynamic_pointer_cast<RoomInstance>(shared_from_this());
}

// For a single question: finds the open look-up scope itself. sessionsInPlace calls the other
// overload directly, to find the scope once for its whole walk.
bool Room::_sessionUsesThisRoom(Session& session, int depth) {
    const auto school = getSchool();
    return _sessionUsesThisRoom(session, school ? SchoolLookups::of(*school) : nullptr, depth);
}

bool Room::_sessionUsesThisRoom(Session& session, SchoolLookups* lookups, int depth) {
    // Within a look-up scope each session is read once for every room that asks.
    if (lookups) {
        const SchoolLookups::SessionRooms* rooms = nullptr;
        try {
            rooms = &lookups->sessionRooms(session);
        } catch (const std::exception&) {
            // Read as below, where the failure has its own answer.
        }
        // A merged session falls through to the branch below, which asks its children.
        if (rooms && !rooms->merged)
            return std::find(rooms->roomIds.begin(), rooms->roomIds.end(), id) != rooms->roomIds.end();
    }
    // Both the class name and the cast must agree before the children are asked. The depth limit
    // ends the recursion when merged sessions contain one another, and the pointer comparison
    // skips a session that lists itself.
    if (session.className().find("MultiSession") != std::string::npos) {
        // A merged session is here when one of its children is; its own room is not asked.
        if (depth >= MultiSession::maxResourceDepth) return false;
        const auto* multi = dynamic_cast<const MultiSession*>(&session);
        if (!multi) return false;
        for (const auto& child : multi->getChildSessions(2)) {
            if (child && child.get() != &session && _sessionUsesThisRoom(*child, lookups, depth + 1)) return true;
        }
        return false;
    }
    try {
        for (const auto& room : session.getAssignedRooms()) {
            if (room && room->id == id) return true;
        }
        return false;
    } catch (const std::exception&) {
        // When the list of rooms cannot be read, the single assigned room decides, and a session
        // without one counts as being here. A failure of this call reaches the caller.
        const auto own = session.getAssignedRoom();
        return !own || own->id == id;
    }
}

// Asks only for a direct hold: the branches of a multi-lecture, a sub-lecture's own room list, or
// the plain room list of other lectures. Rooms inherited from a course or group are the matter of
// _lectureUsesThisRoom.
bool Room::_lectureHoldsThisRoom(GroupLecture& lecture) {
    const std::string roomText = std::to_string(id);
    if (auto* multi = dynamic_cast<GroupMultiLecture*>(&lecture))
        return multi->getSubLectureByRoom(_selfInstance()) != nullptr;
    if (auto* sub = dynamic_cast<GroupSubLecture*>(&lecture)) return contains(sub->subRoomIDs(), roomText);
    return contains(lecture.roomIDs(), roomText);
}

bool Room::_lectureUsesThisRoom(GroupLecture& lecture) {
    if (_lectureHoldsThisRoom(lecture)) return true;
    // Rooms set on the lecture itself override those of its course and group. A lecture listing
    // room 12 does not use room 7 even when its course lecture lists 7; with an empty list it
    // would.
    if (!lecture.roomIDs().empty()) return false;
    const std::string roomText = std::to_string(id);
    if (const auto courseLecture = lecture.courseLecture()) {
        if (contains(courseLecture->roomIDs(), roomText)) return true;
    }
    if (const auto group = lecture.studentGroup()) {
        for (const auto& room : group->getRooms()) {
            if (room && std::to_string(room->id) == roomText) return true;
        }
    }
    return false;
}

// Returns a copy, which stays valid when a caller's work on the sessions clears the cache;
// sessionsInPlace returns a reference that does not.
std::vector<std::shared_ptr<Session>> Room::getSessions() {
    return sessionsInPlace();
}

// Collects from four sources in turn: the recorded ids, the users' sessions, the sessions of the
// school's lectures and those of the meetings. The order fixes the place of each session in the
// result. The reference holds only until the next _clearCache, so do not keep it across calls that
// change the room.
const std::vector<std::shared_ptr<Session>>& Room::sessionsInPlace() {
    if (_sessionCache) return *_sessionCache;
    try {
        std::vector<std::shared_ptr<Session>> found;
        const auto school = getSchool();
        // The school stays the same for the whole walk, and so does its open scope.
        auto* const lookups = school ? SchoolLookups::of(*school) : nullptr;
        const auto keepUsing = [&](const std::shared_ptr<Session>& session) {
            // A lecture that uses this room can hold sessions in other rooms, so each of its
            // sessions is asked separately.
            if (session && _sessionUsesThisRoom(*session, lookups, 0)) found.push_back(session);
        };
        if (!school) {
            if (!isSentinel()) {
                LoggingSystem::logWarning("Room " + std::to_string(id) +
                                          ": Cannot access sessions - school reference is null");
            }
        } else {
            for (const auto& sessionId : _sessionIDs) {
                // Recorded sessions are taken without asking them for their rooms, and ids that
                // find nothing are skipped.
                if (auto session = school->findSessionById(sessionId)) found.push_back(session);
            }
        }
        for (const auto& user : getUsers()) {
            auto* lecture = dynamic_cast<GroupLecture*>(user.get());
            if (!lecture) continue;
            try {
                // The inner catch limits a failure to one user, so the remaining users are still
                // read.
                forEachSessionOf(*lecture, lookups, keepUsing);
            } catch (const std::exception& error) {
                LogSink::write(std::string("DEBUG: Error getting sessions from user: ") + error.what());
            }
        }
        if (school) {
            try {
                // Within a look-up scope only the lectures that may take this room are asked.
                std::vector<std::shared_ptr<GroupLecture>> everyLecture;
                const std::vector<std::shared_ptr<GroupLecture>>* lectures = &everyLecture;
                if (lookups) {
                    // Points at the scope's own list, which avoids copying it; every candidate is
                    // still tested below.
                    lectures = &lookups->groupLecturesNearRoom(id);
                } else {
                    everyLecture = school->getGroupLectures();
                }
                for (const auto& lecture : *lectures) {
                    if (!lecture) continue;
                    try {
                        if (!_lectureUsesThisRoom(*lecture)) continue;
                        forEachSessionOf(*lecture, lookups, keepUsing);
                    } catch (const std::exception& error) {
                        LogSink::write("Room.getSessions: error getting sessions from GL " +
                                       std::to_string(lecture->id) + ": " + error.what());
                    }
                }
            } catch (const std::exception&) {
                // The walk itself failed: the lectures found so far stay.
            }
        }
        try {
            for (const auto& meeting : getMeetings()) {
                try {
                    // Sessions of a meeting are taken as they are, since the meeting itself is
                    // linked to this room.
                    for (const auto& session : meeting->getSessions()) found.push_back(session);
                } catch (const std::exception&) {
                    // One unreadable meeting does not hide the others.
                }
            }
        } catch (const std::exception& error) {
            LoggingSystem::logError(std::string("Room.getSessions: error getting meeting sessions: ") + error.what());
        }
        // The same session often arrives through several sources, for example by its recorded id
        // and again through its lecture.
        _sessionCache = distinctById(found);
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error getting room sessions: ") + error.what());
        // An empty list is cached after a failure, so later calls return it without repeating the
        // walk until the cache is cleared.
        _sessionCache.emplace();
    }
    return *_sessionCache;
}

// Joins the lectures of the room's sessions, its users, and the school's lectures that may use the
// room. The last pass also finds lectures with no session here yet. The first two passes compare
// with equals; the final step then leaves one entry per id.
std::vector<std::shared_ptr<MVObject>> Room::getLectures() {
    try {
        std::vector<std::shared_ptr<MVObject>> found;
        const auto addUnlessPresent = [&found](const std::shared_ptr<MVObject>& lecture) {
            if (!lecture) return;
            if (std::none_of(found.begin(), found.end(),
                             [&](const auto& other) { return other->equals(lecture.get()); })) {
                found.push_back(lecture);
            }
        };
        try {
            for (const auto& session : getSessions()) {
                try {
                    // Picks lecture sessions by class name, so the sessions of meetings add
                    // nothing here.
                    if (session->className().find("LectureSession") == std::string::npos) continue;
                    addUnlessPresent(session->getLecture());
                } catch (const std::exception&) {
                    // An unreadable session adds nothing.
                }
            }
        } catch (const std::exception& error) {
            LoggingSystem::logError(std::string("Error extracting lectures from sessions: ") + error.what());
        }
        try {
            const auto self = _selfInstance();
            for (const auto& user : getUsers()) {
                try {
                    if (auto* session = dynamic_cast<Session*>(user.get())) {
                        const auto parent = std::dynamic_pointer_cast<GroupLecture>(session->getLecture());
                        if (parent && parent->hasRoom(self)) addUnlessPresent(parent);
                    } else if (auto lecture = std::dynamic_pointer_cast<GroupLecture>(user)) {
                        // A user counts only with a direct hold; a room inherited from its course
                        // or group is left to the school-wide pass below.
                        if (_lectureHoldsThisRoom(*lecture)) addUnlessPresent(lecture);
                    }
                } catch (const std::exception&) {
                    // An unreadable user adds nothing.
                }
            }
        } catch (const std::exception& error) {
            LoggingSystem::logError(std::string("Error extracting lectures from users: ") + error.what());
        }
        if (const auto school = getSchool()) {
            const auto self = _selfInstance();
            for (const auto& lecture : school->getGroupLectures()) {
                try {
                    if (auto multi = std::dynamic_pointer_cast<GroupMultiLecture>(lecture)) {
                        // The branch that holds the room stands for the multi-lecture here.
                        if (auto branch = multi->getSubLectureByRoom(self)) {
                            found.push_back(branch);
                            // Skips the test below, so this pass does not add the whole
                            // multi-lecture beside its branch.
                            continue;
                        }
                    }
                    if (lecture && _lectureUsesThisRoom(*lecture)) found.push_back(lecture);
                } catch (const std::exception&) {
                    // An unreadable lecture adds nothing.
                }
            }
        }
        return distinctById(found);
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error getting room lectures: ") + error.what());
        return {};
    }
}

// Lectures come first, then meetings. Meetings are appended after the lectures were made distinct
// by id, so a meeting that shares a lecture's number is not lost.
std::vector<std::shared_ptr<MVObject>> Room::getAssignments() {
    if (_assignmentCache) return *_assignmentCache;
    try {
        auto assignments = getLectures();
        for (const auto& meeting : getMeetings()) assignments.push_back(meeting);
        _assignmentCache = std::move(assignments);
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error getting room assignments: ") + error.what());
        _assignmentCache.emplace();
    }
    return *_assignmentCache;
}

std::int64_t Room::getNumAssignments() {
    return static_cast<std::int64_t>(getAssignments().size());
}

std::int64_t Room::getNumSessionSlots() {
    std::int64_t slots = 0;
    // Each session takes at least one slot: lengths 2, 0 and 3 add up to 6.
    for (const auto& session : getSessions()) slots += std::max<std::int64_t>(session->length(), 1);
    return slots;
}

// Lists the sessions that hold the room during the interval. A session must take its slot, have an
// interval and collide with the given one. After a failure the sessions found so far are returned,
// so the list may be partial.
std::vector<std::shared_ptr<Session>> Room::getUsageForInterval(const MVInterval& interval, std::int64_t weekPattern) {
    std::vector<std::shared_ptr<Session>> used;
    try {
        for (const auto& session : getSessions()) {
            // Locked sessions (Lunch, Break) hold the room like fixed ones, as they hold a teacher.
            if (!takesItsSlot(session->getStatus())) continue;
            const auto own = session->getInterval();
            if (!own || !own->isCollidingWith(interval)) continue;
            if (const auto* multi = dynamic_cast<const MultiSession*>(session.get()); multi && weekPattern != 2) {
                // Week patterns matter only for even/odd merged sessions. Asked for pattern 0, one
                // with pattern 1 is skipped, while one with pattern 0 or 2 counts. Asking with 2
                // skips none of them.
                if (multi->isEvenOdd() && multi->getWeekPattern() != weekPattern && multi->getWeekPattern() != 2) {
                    continue;
                }
            }
            used.push_back(session);
        }
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error getting usage for interval: ") + error.what());
    }
    return used;
}

std::vector<std::shared_ptr<TimeCollection>> Room::getTimeCollections() {
    try {
        std::vector<std::shared_ptr<TimeCollection>> collections;
        for (const auto& session : getSessions()) {
            if (auto collection = session->getTimeCollection()) collections.push_back(collection);
        }
        // Sessions usually share a collection, so each is listed once by its id.
        return distinctById(collections);
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error getting time collections: ") + error.what());
        return {};
    }
}

// Undoes the room's links from both sides. Within each step the other side is told before the
// room's own ids are cleared, because getMeetings and getUsers resolve from those ids.
void Room::releaseResources() {
    std::vector<std::shared_ptr<Session>> held;
    try {
        // Must come first, so that the sessions to release are gathered afresh and not taken from
        // an older cache.
        _clearCache();
        const auto self = _selfInstance();
        // Kept as a copy, since releasing a session may change the room's own lists during the
        // loop.
        held = getSessions();
        for (const auto& session : held) session->deleteRoom(self);
        _sessionIDs.clear();
        for (const auto& meeting : getMeetings()) meeting->deleteRoom(*this);
        _meetingIDs.clear();
        for (const auto& user : getUsers()) {
            if (auto* roomable = dynamic_cast<Roomable*>(user.get())) roomable->removeRoom(self);
        }
        _setUserIds({});
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error freeing room resources: ") + error.what());
    }
    // Stands outside the try, so the hook also runs after a failure, with the sessions gathered up
    // to then.
    _releaseFromSessions(held);
}

// Does nothing for a plain room; RoomInstance overrides it to release lecture sessions by their
// kind.
void Room::_releaseFromSessions(const std::vector<std::shared_ptr<Session>>&) {}

nlohmann::ordered_json Room::toJson() const {
    const auto* instance = dynamic_cast<const RoomInstance*>(this);
    Json out = Json::object();
    out["id"] = id;
    out["name"] = _name;
    out["numStudents"] = numStudents;
    // Category and group exist only on a RoomInstance; any other room writes null for both, so the
    // keys are always present.
    out["categoryID"] = instance && instance->categoryID ? Json(*instance->categoryID) : Json(nullptr);
    out["groupID"] = instance && instance->groupID ? Json(*instance->groupID) : Json(nullptr);
    out["roomType"] = roomType;
    out["active"] = active;
    out["description"] = description;
    out["sessionIDs"] = _sessionIDs;
    out["meetingIDs"] = _meetingIDs;
    out["userIDs"] = _userIDs;
    out["comments"] = commentsToJson(comments);
    out["imported"] = _imported;
    out["additional"] = _additional;
    out["importParameters"] = importParametersJson(_importParameters);
    return out;
}

std::int64_t Room::migrateAnyValue(std::int64_t storedId) {
    // Only -1 is changed, and every other id passes through untouched, including 0 for a room
    // stored without an id.
    if (storedId != -1) return storedId;
    LoggingSystem::logWarning("Migrating room ID from -1 to -10 (ANY constant fix)");
    return anyId;
}

// Builds a room from its stored form, with defaults for missing keys. The ids stay unresolved
// until setSchool is called, and the wisher is the new one made by the constructor, as toJson does
// not write it.
std::shared_ptr<RoomInstance> Room::fromJson(const nlohmann::ordered_json& map) {
    auto room = std::make_shared<RoomInstance>(readText(map, "name", ""));
    const std::int64_t storedId = readInt(map, "id", 0);
    room->id = migrateAnyValue(storedId);
    // migrateAnyValue knows only the number, so this second warning adds the name of the room
    // concerned.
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
    // Goes through _setUserIds so that the use counts match the loaded list; assigning the list
    // alone would make liberate ignore these users.
    room->_setUserIds(readTextList(map, "userIDs"));
    if (const Json* list = readList(map, "comments")) {
        for (const auto& element : *list) {
            // An element that is not an object stops the whole load with a type error instead of
            // being skipped.
            if (!element.is_object()) throwTypeError("comments", element, "Map");
            room->comments.push_back(Comment::fromJson(element));
        }
    }
    room->readImportMembers(map);
    return room;
}

MVColor RoomInstance::getColor() const {
    return MVColor::fromHex("#FFFFFF");
}

void RoomInstance::setGroup(const MVObject& group) {
    groupID = std::to_string(group.id);
    notifyListeners();
}

void RoomInstance::setCategory(const std::shared_ptr<RoomCategory>& category) {
    categoryID = category ? std::optional<std::string>(std::to_string(category->id)) : std::nullopt;
    // The category is told before listeners are, so they find both sides linked. A null category
    // only clears the id.
    if (category) category->addRoom(*this);
    notifyListeners();
}

// Compares by value: two separate objects are equal when id, name, student number, group and
// category agree. Links and wishes do not count.
bool operator==(const RoomInstance& a, const RoomInstance& b) {
    if (&a == &b) return true;
    return a.id == b.id && a.getName() == b.getName() && a.numStudents == b.numStudents && a.groupID == b.groupID &&
           a.categoryID == b.categoryID;
}

// Uses the same five fields as operator==, so equal rooms hash alike; keep the two in step.
// Changing one of these fields changes the hash, so do not do it while the room is a key in a
// hashed container.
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

// Runs after the general pass of releaseResources, on the same sessions. A merged lecture session
// loses the room only for the branch that holds it, and a simple one is asked to drop it directly.
void RoomInstance::_releaseFromSessions(const std::vector<std::shared_ptr<Session>>& held) {
    try {
        const auto self = _selfInstance();
        for (const auto& session : held) {
            if (auto* multi = dynamic_cast<MultiLectureSession*>(session.get())) {
                if (const auto branch = multi->getSubLecture(self)) multi->deleteRoomForSubLecture(*this, *branch);
            } else if (dynamic_cast<SimpleLectureSession*>(session.get())) {
                session->deleteRoom(self);
            }
        }
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error freeing room resources: ") + error.what());
    }
}

// Adds up the durations of the sessions and does not count them: two sessions of 60 and 90 give
// 150.
std::int64_t RoomInstance::getNumSessions() {
    std::int64_t total = 0;
    try {
        for (const auto& session : getSessions()) {
            const std::int64_t minutes = session->getDuration(session->getDay(), session->getHour());
            // Sessions of other kinds count whether placed or not; only simple lecture sessions
            // face the test below.
            if (!dynamic_cast<const SimpleLectureSession*>(session.get())) {
                total += minutes;
                continue;
            }
            try {
                // Lunch and Break (negative ids) and orphaned sessions count only once placed.
                const auto lecture = session->getLecture();
                // A session of a real lecture counts even before it is placed. A failure here
                // leaves out this one session, and the total goes on.
                if ((lecture && lecture->id >= 0) || takesItsSlot(session->getStatus())) total += minutes;
            } catch (const std::exception& error) {
                LoggingSystem::logError(std::string("Error counting lecture session: ") + error.what());
            }
        }
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error calculating number of sessions: ") + error.what());
    }
    return total;
}

}  // namespace morvalen
