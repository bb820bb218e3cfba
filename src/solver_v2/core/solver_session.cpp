/*
 * Presents meetings, group lectures and single v1 sessions to the solver through one session
 * interface. Many getters catch std::exception from the underlying objects and answer with a
 * neutral value, such as an empty list, null or a default length, so broken data does not stop a
 * solve. V1SessionAdapter builds on LectureSession but prefers what its v1 session says, falling
 * back to the group lecture in a few getters. It takes the preferred slot once at construction and
 * remembers on first use whether rooms are planned; other answers are read from the v1 session on
 * each call.
 */
#include "solver_v2/core/solver_session.h"

#include <algorithm>
#include <functional>

#include "exceptions/errors.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/booked_rooms.h"
#include "objects/sessions/resources.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "objects/wisher.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"

namespace morvalen::solver {

// Built on the id alone, which is also what lecture sessions compare, so equal ones land in the
// same hash bucket.
std::size_t Session::hashCode() const {
    return std::hash<std::string>{}(id());
}

// ---- MeetingSession ----

MeetingSession::MeetingSession(std::shared_ptr<Meeting> meeting, std::string key)
    : _meeting(std::move(meeting)), _key(std::move(key)) {}

std::vector<std::shared_ptr<Professor>> MeetingSession::participants() const {
    try {
        if (_meeting) return _meeting->participants();
    } catch (const std::exception&) {
    }
    return {};
}

std::string MeetingSession::name() const {
    return _meeting ? _meeting->getName() : "";
}

// Without a meeting the length is taken as 60 minutes.
int MeetingSession::durationMinutes() const {
    return _meeting ? static_cast<int>(_meeting->duration) : 60;
}

// Finds the meeting's own session whose id, written as text, is _key, and takes its length in
// slots. With _key "42" and a session 42 of length 3 the result is 3; no match, a length of 1 or
// less, or an exception gives 1.
int MeetingSession::slotLength() const {
    try {
        if (_meeting) {
            for (const auto& session : _meeting->getSessions()) {
                if (session && std::to_string(session->id) == _key && session->getLength() > 1) {
                    return static_cast<int>(session->getLength());
                }
            }
        }
    } catch (const std::exception&) {
    }
    return 1;
}

std::string MeetingSession::toString() const {
    return "MeetingSession(" + name() + ", " + std::to_string(durationMinutes()) + "min)";
}

// Two wrappers are equal when their keys match, even if they hold different Meeting objects; a
// session of another kind never matches.
bool MeetingSession::equals(const Session& other) const {
    const auto* meeting = dynamic_cast<const MeetingSession*>(&other);
    return meeting != nullptr && meeting->_key == _key;
}

// ---- LectureSession ----

const char* const LectureSession::missingGroupLectureMessage =
    "LectureSession.groupLecture read on a session that has none (a meeting session). Both solvers "
    "place meetings as well as lessons: use groupLectureOrNull where a session may be either.";

LectureSession::LectureSession(std::shared_ptr<GroupLecture> groupLecture) : _groupLecture(std::move(groupLecture)) {}

// Throws StateError instead of returning a null pointer, so a caller that may hold a meeting
// session has to use groupLectureOrNull.
const std::shared_ptr<GroupLecture>& LectureSession::groupLecture() const {
    if (!_groupLecture) throw StateError(missingGroupLectureMessage);
    return _groupLecture;
}

std::string LectureSession::id() const {
    return _groupLecture ? std::to_string(_groupLecture->id) : "";
}

std::string LectureSession::name() const {
    return _groupLecture ? _groupLecture->getName() : "";
}

std::string LectureSession::toString() const {
    return "LectureSession(" + name() + ", " + std::to_string(durationMinutes()) + "min)";
}

// The cast also accepts classes derived from LectureSession, and both sides are compared by what
// their id() returns.
bool LectureSession::equals(const Session& other) const {
    return dynamic_cast<const LectureSession*>(&other) != nullptr && other.id() == id();
}

std::vector<std::shared_ptr<StudentGroup>> LectureSession::studentGroups() const {
    if (!_groupLecture) return {};
    if (auto group = _groupLecture->studentGroup()) return {group};
    return {};
}

// Takes the first professor listed, and gives null when the list is empty or reading it fails.
std::shared_ptr<Professor> LectureSession::professor() const {
    try {
        if (!_groupLecture) return nullptr;
        const auto professors = _groupLecture->professors();
        if (!professors.empty()) return professors.front();
    } catch (const std::exception&) {
    }
    return nullptr;
}

// One fixed session is enough to make the whole lecture fixed. Only the fixed status counts here,
// while V1SessionAdapter::isFixed accepts locked as well.
bool LectureSession::isFixed() const {
    try {
        if (!_groupLecture) return false;
        for (const auto& session : _groupLecture->sessions()) {
            if (session && session->status == SessionStatus::fixed) return true;
        }
    } catch (const std::exception&) {
    }
    return false;
}

// A group lecture without a course lecture puts no room type on the session: the result is empty,
// not an empty string.
std::optional<std::string> LectureSession::roomType() const {
    try {
        if (!_groupLecture) return std::nullopt;
        if (const auto courseLecture = _groupLecture->courseLecture()) return courseLecture->lectureType;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::shared_ptr<RoomInstance> LectureSession::preferredRoom() const {
    try {
        if (!_groupLecture) return nullptr;
        const auto rooms = _groupLecture->rooms();
        if (!rooms.empty()) return rooms.front();
    } catch (const std::exception&) {
    }
    return nullptr;
}

std::shared_ptr<Wisher> LectureSession::wisher() const {
    if (!_groupLecture) return nullptr;
    try {
        return _groupLecture->getWisher();
    } catch (const std::exception&) {
        return nullptr;
    }
}

// ---- V1SessionAdapter ----

V1SessionAdapter::V1SessionAdapter(std::shared_ptr<GroupLecture> groupLecture,
                                   std::shared_ptr<morvalen::Session> v1Session)
    : LectureSession(std::move(groupLecture)), _v1Session(std::move(v1Session)) {
    // Read once here, so moving the v1 session later does not change the preferred slot. The check
    // is needed because the helper takes a reference.
    if (_v1Session) _preferredSlot = _computePreferredSlot(*_v1Session);
}

std::string V1SessionAdapter::id() const {
    return _v1Session ? std::to_string(_v1Session->id) : "";
}

// Multiplies the shortest slot of the time grid by the session's length in slots: slots of 45 and
// 50 minutes with length 2 give 90. Without a collection or a usable slot, or after an exception,
// the session's own duration is asked for, and 60 is the last resort.
int V1SessionAdapter::durationMinutes() const {
    if (!_v1Session) return 60;
    try {
        if (const auto collection = _v1Session->getTimeCollection()) {
            const auto length = _v1Session->getLength();
            // Starts above the accepted range, so a value still at 999 after the loops means that
            // no usable slot was found.
            std::int64_t shortest = 999;
            for (int day = 0; day < collection->getDays(); ++day) {
                for (int slot = 0; slot < collection->getNumSlots(day); ++slot) {
                    const auto duration = collection->getInterval(day, slot)->getDurationMinutes();
                    // Slots of zero or negative length are passed over, since one of them would
                    // bring the whole product down to nothing.
                    if (duration >= 1 && duration < shortest) shortest = duration;
                }
            }
            // Every slot counts as long as the shortest one of the grid (breaks included).
            if (shortest >= 1 && shortest <= 998) return static_cast<int>(shortest * length);
        }
    } catch (const std::exception&) {
    }
    try {
        const auto duration = _v1Session->getDuration(-1, -1);
        return duration > 0 ? static_cast<int>(duration) : 60;
    } catch (const std::exception&) {
        return 60;
    }
}

// A length of zero or less counts as one slot, so the result is at least 1.
int V1SessionAdapter::slotLength() const {
    if (_v1Session && _v1Session->getLength() > 0) return static_cast<int>(_v1Session->getLength());
    return 1;
}

std::string V1SessionAdapter::toString() const {
    return "V1SessionAdapter(" + id() + ", " + std::to_string(durationMinutes()) + "min)";
}

// The v1 session's groups win even when there are none: an empty list is returned as it is. The
// lecture's group is used only without a v1 session or when reading the resources throws. Null
// entries are left out.
std::vector<std::shared_ptr<StudentGroup>> V1SessionAdapter::studentGroups() const {
    if (!_v1Session) return LectureSession::studentGroups();
    try {
        std::vector<std::shared_ptr<StudentGroup>> groups;
        for (const auto& group : _v1Session->getResources()->groups()) {
            if (group) groups.push_back(group);
        }
        return groups;
    } catch (const std::exception&) {
        return LectureSession::studentGroups();
    }
}

// Returns the first non-null professor of the v1 session. If it has none the answer is null, not
// the lecture's professor; the lecture is asked only without a v1 session or after an exception.
std::shared_ptr<Professor> V1SessionAdapter::professor() const {
    if (!_v1Session) return LectureSession::professor();
    try {
        for (const auto& professor : _v1Session->getResources()->professors()) {
            if (professor) return professor;
        }
        return nullptr;
    } catch (const std::exception&) {
        return LectureSession::professor();
    }
}

bool V1SessionAdapter::isFixed() const {
    if (!_v1Session) return false;
    return _v1Session->status == SessionStatus::fixed || _v1Session->status == SessionStatus::locked;
}

// Works the answer out on the first call and keeps it, so a later change of the school's setting
// is not seen by this adapter. Callers must check _v1Session first, because it is dereferenced
// here.
bool V1SessionAdapter::_roomsAreInPlay() const {
    if (!_roomsInPlay) _roomsInPlay = _roomsAreInPlayFor(groupLectureOrNull().get(), *_v1Session);
    return *_roomsInPlay;
}

bool V1SessionAdapter::_roomsAreInPlayFor(const GroupLecture* groupLecture, morvalen::Session& v1Session) {
    // A meeting is no lecture: its school tells whether rooms are planned.
    std::shared_ptr<Meeting> owner;
    // The parent is looked up only without a group lecture. If it is no meeting, or the look-up
    // throws, owner stays null and the general rule for v1 sessions decides below.
    if (!groupLecture) {
        try {
            owner = std::dynamic_pointer_cast<Meeting>(v1Session.getParentLecture());
        } catch (const std::exception&) {
        }
    }
    const auto school = owner ? owner->getSchool() : nullptr;
    return school ? school->isUseRooms : School::roomsInPlayFor(v1Session);
}

// The room assigned directly comes first; otherwise the first real room among the session's
// resources is taken. Null when neither gives one.
std::shared_ptr<RoomInstance> V1SessionAdapter::_roomOf(morvalen::Session& v1Session) {
    // The "Any Room" placeholder (a sentinel id) books no room: a schedule never carries it.
    if (auto room = v1Session.getAssignedRoom(); room && !room->isSentinel()) return room;
    try {
        for (const auto& room : v1Session.getResources()->getRooms()) {
            if (room && !room->isSentinel()) return room;
        }
    } catch (const std::exception&) {
    }
    return nullptr;
}

std::shared_ptr<RoomInstance> V1SessionAdapter::assignedRoom() const {
    if (!_v1Session) return nullptr;
    if (!_roomsAreInPlay()) return nullptr;
    return _roomOf(*_v1Session);
}

// The same answer as assignedRoom for callers that have no adapter; it decides anew on each call
// whether rooms are planned.
std::shared_ptr<RoomInstance> V1SessionAdapter::assignedRoomOf(const GroupLecture* groupLecture,
                                                               morvalen::Session& v1Session) {
    if (!_roomsAreInPlayFor(groupLecture, v1Session)) return nullptr;
    return _roomOf(v1Session);
}

// Empty when rooms are not planned, so such a session cannot clash with another over a room.
std::vector<std::int64_t> V1SessionAdapter::bookedRoomIds() const {
    if (!_v1Session) return {};
    if (!_roomsAreInPlay()) return {};
    std::vector<std::shared_ptr<GroupLecture>> lectures;
    // A null lecture is never put in the list; for a meeting the list stays empty.
    if (groupLectureOrNull()) lectures.push_back(groupLectureOrNull());
    auto ids = booked_rooms::numbersOf(*_v1Session, lectures);
    // A meeting's session also books every room the meeting names.
    try {
        if (const auto owner = meeting()) {
            for (const auto& room : owner->getAssignedRooms()) {
                // Skips negative ids and those already listed. With ids 4 and 7 and meeting rooms
                // 7, 9 and -1 the result is 4, 7, 9. If reading the meeting throws, the ids
                // gathered so far are still returned.
                if (room && room->id >= 0 && std::find(ids.begin(), ids.end(), room->id) == ids.end()) {
                    ids.push_back(room->id);
                }
            }
        }
    } catch (const std::exception&) {
    }
    return ids;
}

// Null whenever a group lecture is present, without looking at the parent; the cast also gives
// null for a parent that is no meeting.
std::shared_ptr<Meeting> V1SessionAdapter::meeting() const {
    if (!_v1Session || groupLectureOrNull()) return nullptr;
    try {
        return std::dynamic_pointer_cast<Meeting>(_v1Session->getParentLecture());
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Turns the v1 session's day and hour, which are indexes into its time grid, into a slot in
// minutes. Day 2, hour 0 with an interval starting at minute 480 and lasting 45 gives TimeSlot(2,
// 480, 45). A negative index means the session is not placed, and a missing grid or interval also
// yields no slot.
std::optional<TimeSlot> V1SessionAdapter::_computePreferredSlot(const morvalen::Session& session) {
    try {
        if (session.day < 0 || session.hour < 0) return std::nullopt;
        const auto collection = session.getTimeCollection();
        if (!collection) return std::nullopt;
        const auto interval = collection->getInterval(static_cast<int>(session.day), static_cast<int>(session.hour));
        if (!interval) return std::nullopt;
        return TimeSlot(static_cast<int>(session.day), static_cast<int>(interval->getStartMinutes()),
                        static_cast<int>(interval->getDurationMinutes()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace morvalen::solver
