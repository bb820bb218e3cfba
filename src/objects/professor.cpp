/*
 * Keeps a teacher's links to lectures, meetings, tutor groups and stand-bys as lists of id texts
 * and turns them into objects through the school when asked. Sessions are derived: refreshSessions
 * rebuilds their ids from the lectures and meetings, and the session queries, counts and summary
 * run through it by way of _visitSessions. Adding a lecture first checks simple lectures and
 * sub-lectures against the teacher's fixed times and rooms. Cached lectures and totals must be
 * dropped whenever a list changes, before anything reads them again. Loading takes two passes:
 * fromJson fills the fields, then restoreChildReferences sorts and resolves the ids once the
 * school can find its objects.
 */
#include "objects/professor.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <initializer_list>
#include <map>
#include <string_view>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "objects/busier.h"
#include "objects/course.h"
#include "objects/course_sub_lecture.h"
#include "objects/group_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_simple_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/id_text.h"
#include "objects/meeting.h"
#include "objects/multi_session_sorter.h"
#include "objects/object_writing.h"
#include "objects/profiles/professor_profile.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/school_lookups.h"
#include "objects/sessions/lecture_session.h"
#include "objects/sessions/multi_lecture_session.h"
#include "objects/sessions/session.h"
#include "objects/stand_by.h"
#include "objects/student_group.h"
#include "objects/wisher.h"
#include "time/time_collection.h"
#include "utils/json_read.h"
#include "utils/json_text_writer.h"
#include "utils/logging_system.h"
#include "utils/text.h"

namespace morvalen {
namespace {

// Puts `id` before the first resolved entry whose name sorts after `name`, or at the end.
template <typename Resolved>
void insertBeforeLaterName(std::vector<std::string>& ids, const std::string& id, const std::string& name,
                           const Resolved& resolved) {
    // The index is found in `resolved` but used in `ids`, so both lists must run in parallel. With
    // names Art, Biology, Music, a new Chemistry gets index 2 and lands before Music. An empty
    // `resolved`, as without a school, leaves the index at the end.
    std::size_t index = ids.size();
    for (std::size_t i = 0; i < resolved.size(); ++i) {
        if (text::lessUtf16(name, resolved[i]->getName())) {
            index = i;
            break;
        }
    }
    if (index < ids.size()) {
        ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(index), id);
    } else {
        ids.push_back(id);
    }
}

// An id text read as an integer; a text that is no integer names nothing (no object has id 0).
}  // namespace

// A new teacher owns a wisher from the start, so wishes can be read before setWisher or loading
// puts another in its place.
Professor::Professor(std::string name) : SummarizableMixin(std::move(name)), _wisher(std::make_shared<Wisher>()) {}

Professor::~Professor() = default;

void Professor::setSeminar(std::optional<std::string> seminar) {
    _seminar = std::move(seminar);
    notifyListeners();
}

// Listeners are told twice: once for the new school, and again after the school has bound the
// wisher to its main time collection. A null school skips the binding but still notifies.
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

MVColor Professor::getColor() const {
    return MVColor::fromHex("#2196F3");
}

// Binding is left out while the school is loading; setSchool binds without asking that. A null
// wisher is accepted, which is why refreshSessions and the writers test for it.
void Professor::setWisher(std::shared_ptr<Wisher> wisher) {
    _wisher = std::move(wisher);
    if (_wisher) {
        auto school = getSchool();
        if (school && !school->schoolLoading()) school->bindWisherToMainCollection(_wisher.get());
    }
    notifyListeners();
}

// Null can mean that no profile is set or that the school is not reachable; the log has a warning
// for the second case alone. The id text is turned into a number on each call, so nothing here
// keeps the profile alive.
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

// Stores the id text alone. The profile object has to be known to the school, or getProfile will
// not find it later.
void Professor::setProfile(const std::shared_ptr<ProfessorProfile>& profile) {
    _profileID = profile ? std::optional<std::string>(std::to_string(profile->id)) : std::nullopt;
    notifyListeners();
}

// Takes the text as it is, with no look-up, so a profile may be named before the school holds it.
void Professor::setProfileID(std::optional<std::string> profileId) {
    _profileID = std::move(profileId);
    notifyListeners();
}

// Records the teacher's side of the link; the group is const here and has to be told separately. A
// group already listed returns early and sends no change event. Failures are logged and not passed
// on to the caller.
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

// The change event goes out even when the group was not in the list.
void Professor::deleteTutor(const StudentGroup& group) {
    try {
        eraseFirst(_tutorGroupIDs, std::to_string(group.id));
        processMVObjectEvent(MVObjectEvent{MVObjectEventType::change, this});
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error deleting tutor: ") + error.what());
    }
}

// A teacher can have several tutor groups. This gives the one at the front, which is the earliest
// added by setTutor among those still listed; getTutors gives the whole list.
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
    return resolveIds(_tutorGroupIDs, [&](std::int64_t groupId) { return school->findStudentGroupById(groupId); });
}

std::vector<std::shared_ptr<StandBy>> Professor::getStandBys() const {
    auto school = getSchool();
    if (!school) {
        LoggingSystem::logWarning("Professor " + std::to_string(id) +
                                  ": Cannot access stand-bys - school reference is null");
        return {};
    }
    return resolveIds(_standByIDs, [&](std::int64_t standById) { return school->findStandByById(standById); });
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

// Resolves _lectureIDs and prunes it on the way: an id stays when the school finds a group lecture
// for it and that lecture names this teacher in return. The cached answer is used until
// _cachedLectures is reset, so code that edits _lectureIDs must reset it as well.
std::vector<std::shared_ptr<GroupLecture>> Professor::lectures() {
    if (_cachedLectures) return *_cachedLectures;
    auto school = getSchool();
    if (!school) {
        LoggingSystem::logWarning("Professor " + std::to_string(id) +
                                  ": Cannot access lectures - school reference is null");
        // The empty answer is cached too, so later calls return at once, without a second warning,
        // until _cachedLectures is reset.
        _cachedLectures.emplace();
        return {};
    }
    // Needs the teacher to be held by a shared_ptr; otherwise shared_from_this throws, and this
    // method does not catch it.
    auto self = std::static_pointer_cast<Professor>(shared_from_this());
    std::vector<std::string> keptIds;
    std::vector<std::shared_ptr<GroupLecture>> kept;
    for (const auto& lectureId : _lectureIDs) {
        auto lecture = std::dynamic_pointer_cast<GroupLecture>(school->findLectureById(lectureId));
        // The link must hold from both sides. With ids 4, 7 and 9, and lecture 7 no longer naming
        // the teacher, 4 and 9 are kept. A caller of addLecture must therefore also enter the
        // teacher in the lecture before the list is next resolved.
        if (lecture && lecture->hasProfessor(self)) {
            keptIds.push_back(lectureId);
            kept.push_back(lecture);
        }
    }
    // Written back only when an id was dropped. Afterwards ids and cached lectures match position
    // by position, which insertBeforeLaterName relies on.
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
    return resolveIds(_meetingIDs, [&](std::int64_t meetingId) { return school->findMeetingById(meetingId); });
}

namespace {

// Counts hand-fixed placements only; an autolocated session does not pass, so it cannot stop a
// teacher from taking a lecture.
bool isFixed(const Session& session) {
    return session.getStatus() == SessionStatus::fixed;
}

// The sessions that stand for a lecture's own placements: its sessions, the multi-sessions that
// hold them and the children of its own multi-sessions.
std::set<std::int64_t> ownSessionIds(const std::vector<std::shared_ptr<Session>>& sessions) {
    std::set<std::int64_t> ids;
    for (const auto& session : sessions) {
        if (!session) continue;
        ids.insert(session->id);
        // A lecture placed inside a multi-session occupies the same time under the holder's id.
        // Without that id here, its own slot would look like a foreign one in the busy check.
        if (const auto holder = session->getMultiSession()) ids.insert(holder->id);
        if (const auto* multi = dynamic_cast<const MultiSession*>(session.get())) {
            for (const auto& child : multi->getChildSessions(2)) {
                if (child) ids.insert(child->id);
            }
        }
    }
    return ids;
}

// Wraps each room in the RoomKey variant, which can also hold a bare room id, so that _sameRooms
// can compare either form.
std::vector<Professor::RoomKey> roomKeys(const std::vector<std::shared_ptr<RoomInstance>>& rooms) {
    return {rooms.begin(), rooms.end()};
}

// The rooms of a multi-session's parent lecture; none without a parent or for a parent that is
// no group lecture.
std::vector<std::shared_ptr<RoomInstance>> parentRooms(const std::shared_ptr<MVObject>& parent) {
    if (auto lecture = std::dynamic_pointer_cast<GroupLecture>(parent)) return lecture->getRooms();
    return {};
}

std::string placeOf(const Session& session) {
    return std::to_string(session.getDay()) + ", " + std::to_string(session.getHour());
}

}  // namespace

// A session without an interval takes no time and so counts as not busy. A failing busy check is
// logged and also answers not busy, so it does not block the assignment by itself.
bool Professor::_busyDuring(const Session& session, const std::set<std::int64_t>& ownSessionIds) {
    const auto interval = session.getInterval();
    if (!interval) return false;
    try {
        return Busier::getBusy(*interval, *this, ownSessionIds) != Busier::free;
    } catch (const std::exception& error) {
        LoggingSystem::logError("Professor " + std::to_string(id) + ": Busier integration failed: " + error.what());
        return false;
    }
}

// Compares by room id, whatever the order: rooms 3 and 5 equal rooms 5 and 3, while room 3 alone
// differs from both by its length. With equal lengths, searching in one direction is enough as
// long as no list names a room twice.
bool Professor::_sameRooms(const std::vector<RoomKey>& first, const std::vector<RoomKey>& second) {
    if (first.size() != second.size()) return false;
    const auto keyOf = [](const RoomKey& element) -> std::int64_t {
        // A null room gets key 0, the id no object has, so it matches another null room or a bare
        // 0 and no real room.
        if (const auto* room = std::get_if<std::shared_ptr<RoomInstance>>(&element)) return *room ? (*room)->id : 0;
        return std::get<std::int64_t>(element);
    };
    for (const auto& element : first) {
        const std::int64_t key = keyOf(element);
        if (std::none_of(second.begin(), second.end(), [&](const RoomKey& other) { return keyOf(other) == key; })) {
            return false;
        }
    }
    return true;
}

// Decides whether the teacher may take a simple lecture. Each fixed session must fall in time the
// teacher has free, leaving the lecture's own placements out of account; a fixed multi-session
// must also belong to this lecture and use its rooms. The first failed test ends the check with
// false and a warning naming the cause.
bool Professor::_checkGroupSimpleLecture(GroupLecture& lecture) {
    const std::string self = "Professor " + std::to_string(id);
    try {
        const auto sessions = lecture.getSessions();
        const auto own = ownSessionIds(sessions);
        for (const auto& session : sessions) {
            if (!session || !isFixed(*session)) continue;
            if (_busyDuring(*session, own)) {
                LoggingSystem::logWarning(self + ": Busy during session at " + placeOf(*session));
                return false;
            }
            // Plain sessions are done after the busy check; the parent and room tests concern
            // multi-sessions.
            if (!dynamic_cast<MultiSession*>(session.get())) continue;
            const auto parent = session->getParentLecture();
            if (parent && parent->id != lecture.id) {
                LoggingSystem::logWarning(self + ": Already assigned to different lecture " +
                                          std::to_string(parent->id) + " in multi-session");
                return false;
            }
            // A multi-session without a parent passes the test above but yields an empty room list
            // here, so it is accepted only for a lecture that has no rooms.
            if (!_sameRooms(roomKeys(lecture.getRooms()), roomKeys(parentRooms(parent)))) {
                LoggingSystem::logWarning(self + ": Room mismatch in multi-session");
                return false;
            }
        }
        return true;
    } catch (const std::exception& error) {
        LoggingSystem::logError(self + ": Validation error for lecture " + std::to_string(lecture.id) + ": " +
                                error.what());
        // An error while checking refuses the lecture, in contrast to _busyDuring, where an error
        // lets the check go on.
        return false;
    }
}

// The same test for one branch of a multi-lecture. The sessions belong to the multi-lecture as a
// whole, so time and parent are checked against it, while rooms and teacher are checked against
// the branch. A sub-lecture without its multi-lecture is refused.
bool Professor::_checkGroupSubLecture(GroupSubLecture& subLecture) {
    const std::string self = "Professor " + std::to_string(id);
    try {
        const auto multiLecture = subLecture.getGroupMultiLecture();
        if (!multiLecture) return false;
        auto me = std::static_pointer_cast<Professor>(shared_from_this());
        // A teacher may hold one sub-lecture of a multi-lecture, since the branches share their
        // sessions. Finding this same sub-lecture is no conflict.
        if (const auto taught = multiLecture->getSubLecture(me); taught && taught->id != subLecture.id) {
            LoggingSystem::logWarning(self + ": Already assigned to different sub-lecture " +
                                      std::to_string(taught->id) + " in multi-lecture " +
                                      std::to_string(multiLecture->id));
            return false;
        }
        const auto sessions = multiLecture->getSessions();
        const auto own = ownSessionIds(sessions);
        for (const auto& session : sessions) {
            if (!session || !isFixed(*session)) continue;
            if (_busyDuring(*session, own)) {
                LoggingSystem::logWarning(self + ": Busy during session at " + placeOf(*session));
                return false;
            }
            if (!dynamic_cast<MultiSession*>(session.get())) continue;
            const auto parent = session->getParentLecture();
            if (parent && parent->id != multiLecture->id) {
                LoggingSystem::logWarning(self + ": Already assigned to different lecture " +
                                          std::to_string(parent->id) + " in multi-session");
                return false;
            }
            auto* lectureSession = dynamic_cast<MultiLectureSession*>(session.get());
            // If the session already maps the teacher to a branch, it must be this one. No mapping
            // is no conflict.
            const auto mapped = lectureSession ? lectureSession->getSubLectureForProfessor(me) : nullptr;
            if (mapped && mapped->id != subLecture.id) {
                LoggingSystem::logWarning(self + ": Different sub-lecture in multi-session");
                return false;
            }
            // `mapped` is non-null only if the cast gave a lecture session, so lectureSession can
            // be used in the first branch. Without a mapping, the rooms of the parent lecture
            // stand in.
            const auto sessionRooms = mapped ? lectureSession->getRooms(mapped) : parentRooms(parent);
            if (!_sameRooms(roomKeys(subLecture.rooms()), roomKeys(sessionRooms))) {
                LoggingSystem::logWarning(self + ": Room mismatch in multi-session");
                return false;
            }
        }
        return true;
    } catch (const std::exception& error) {
        LoggingSystem::logError(self + ": Validation error for sub-lecture: " + error.what());
        return false;
    }
}

// Adds the teacher's side of the link and returns true only if the id was newly entered. Null, a
// failed check, an id already listed and an error all give false. Lecture kinds other than simple
// lectures and sub-lectures are entered without a time or room check.
bool Professor::addLecture(const std::shared_ptr<GroupLecture>& lecture) {
    if (!lecture) return false;
    const std::string self = "Professor " + std::to_string(id);
    const std::string lectureId = std::to_string(lecture->id);
    try {
        if (auto* simple = dynamic_cast<GroupSimpleLecture*>(lecture.get())) {
            if (!_checkGroupSimpleLecture(*simple)) {
                LoggingSystem::logWarning(self + ": Cannot add lecture " + lectureId + " - validation failed");
                return false;
            }
        } else if (auto* sub = dynamic_cast<GroupSubLecture*>(lecture.get())) {
            if (!_checkGroupSubLecture(*sub)) {
                LoggingSystem::logWarning(self + ": Cannot add sub-lecture " + lectureId + " - validation failed");
                return false;
            }
        }
    } catch (const std::exception& error) {
        LoggingSystem::logWarning(self + ": Validation skipped for lecture " + lectureId + ": " + error.what());
    }
    _invalidateCache();
    try {
        if (std::find(_lectureIDs.begin(), _lectureIDs.end(), lectureId) != _lectureIDs.end()) return false;
        // lectures() is called for the last argument and may prune _lectureIDs. The list is passed
        // by reference, so the insertion works on the pruned list, whose positions match the
        // resolved lectures.
        insertBeforeLaterName(_lectureIDs, lectureId, lecture->getName(), lectures());
        // The call above has just filled the cache with the list as it was before the insertion;
        // kept, it would hide the new lecture.
        _cachedLectures.reset();
        _sortByName(_lectureIDs, isLoading());
        notifyListeners();
        return true;
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error adding lecture: ") + error.what());
        return false;
    }
}

// Undoes the link on both sides. The id leaves the list first, then the lecture is asked to drop
// the teacher if it still names one, and last the session ids are rebuilt from what remains.
void Professor::deleteLecture(const std::shared_ptr<GroupLecture>& lecture) {
    try {
        _invalidateCache();
        if (lecture) eraseFirst(_lectureIDs, std::to_string(lecture->id));
        // Must come before refreshSessions, which reads lectures(); a cached list would bring the
        // removed lecture's sessions back in.
        _cachedLectures.reset();
        auto self = std::static_pointer_cast<Professor>(shared_from_this());
        if (lecture && lecture->hasProfessor(self)) lecture->deleteProfessor(self);
        refreshSessions();
        notifyListeners();
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error deleting lecture: ") + error.what());
    }
}

// Changes the teacher's side alone and leaves the lecture untouched, for callers that deal with
// the lecture's own list themselves. deleteLecture handles both sides.
void Professor::removeLectureDirectly(const GroupLecture& lecture) {
    _invalidateCache();
    _cachedLectures.reset();
    eraseFirst(_lectureIDs, std::to_string(lecture.id));
    refreshSessions();
    notifyListeners();
}

// Enters a meeting at its place by name, with no busy check. Id 0 is refused because it names no
// object, and a meeting already listed gives false.
bool Professor::addMeeting(const std::shared_ptr<Meeting>& meeting) {
    if (!meeting || meeting->id == 0) return false;
    try {
        _invalidateCache();
        const std::string meetingId = std::to_string(meeting->id);
        if (std::find(_meetingIDs.begin(), _meetingIDs.end(), meetingId) != _meetingIDs.end()) return false;
        insertBeforeLaterName(_meetingIDs, meetingId, meeting->getName(), meetings());
        // The meeting's sessions are appended directly instead of rebuilding the whole list. The
        // search keeps a session from being entered twice, for example when _sessionIDs still
        // holds it from before.
        for (const auto& session : meeting->getSessions()) {
            const std::string sessionId = std::to_string(session->id);
            if (std::find(_sessionIDs.begin(), _sessionIDs.end(), sessionId) == _sessionIDs.end()) {
                _sessionIDs.push_back(sessionId);
            }
        }
        notifyListeners();
        return true;
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error adding meeting: ") + error.what());
        return false;
    }
}

// Here the meeting is asked to drop the teacher in any case, without first asking whether it names
// one. A null meeting still leads to a refresh and a notification.
void Professor::deleteMeeting(const std::shared_ptr<Meeting>& meeting) {
    try {
        _invalidateCache();
        if (meeting) {
            eraseFirst(_meetingIDs, std::to_string(meeting->id));
            meeting->deleteProfessor(std::static_pointer_cast<Professor>(shared_from_this()));
        }
        refreshSessions();
        notifyListeners();
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error deleting meeting: ") + error.what());
    }
}

// Enters the bare id at the end: no meeting is looked up, no name order kept and no session added.
// Name order comes with _sortMeetingsByName, the sessions with the next refreshSessions.
bool Professor::addMeetingIDDirectly(const std::string& meetingId) {
    if (std::find(_meetingIDs.begin(), _meetingIDs.end(), meetingId) != _meetingIDs.end()) return false;
    _meetingIDs.push_back(meetingId);
    _invalidateCache();
    notifyListeners();
    return true;
}

// Drops session ids that are not in `keep` and returns how many went: five ids with two missing
// from `keep` give 2. The caches are cleared only on a change, and listeners are not told, so that
// is left to the caller.
std::int64_t Professor::retainSessionIDs(const LiveSessionIds& keep) {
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
    // Stable, so entries with equal names keep their relative order. The entries must not be null;
    // both callers filter that out first.
    std::stable_sort(list.begin(), list.end(),
                     [](const Ptr& a, const Ptr& b) { return text::lessUtf16(a->getName(), b->getName()); });
}

}  // namespace

// Compares the texts in the list as they stand, by UTF-16 code unit. With `skip` set, the list
// keeps its order, which addLecture uses during loading.
void Professor::_sortByName(std::vector<std::string>& list, bool skip) {
    if (skip) return;
    std::sort(list.begin(), list.end(), text::lessUtf16);
}

// Sorting goes through the lecture objects, since the ids do not tell the names. Ids the school
// cannot find are lost in the process, so this must not run before the school has its lectures.
void Professor::_sortLecturesByName(const School& school) {
    if (_lectureIDs.empty()) return;
    std::vector<std::shared_ptr<Lecture>> resolved;
    for (const auto& lectureId : _lectureIDs) {
        if (auto lecture = school.findLectureById(lectureId)) resolved.push_back(lecture);
    }
    sortByPlainName(resolved);
    std::vector<std::string> sorted;
    for (const auto& lecture : resolved) sorted.push_back(std::to_string(lecture->id));
    _lectureIDs = std::move(sorted);
    // The cache is in the old order, and positions in it must match _lectureIDs.
    _cachedLectures.reset();
}

// Works like _sortLecturesByName, dropping meetings the school cannot find. There is no cache to
// reset, as meetings() resolves its ids anew on each call.
void Professor::_sortMeetingsByName(const School& school) {
    if (_meetingIDs.empty()) return;
    std::vector<std::shared_ptr<Meeting>> resolved;
    for (const auto& meetingId : _meetingIDs) {
        if (auto meeting = school.findMeetingById(idOf(meetingId))) resolved.push_back(meeting);
    }
    sortByPlainName(resolved);
    std::vector<std::string> sorted;
    for (const auto& meeting : resolved) sorted.push_back(std::to_string(meeting->id));
    _meetingIDs = std::move(sorted);
}

namespace {

// Sets the id texts to those of `ids`, in order. Mostly the list is what it was: compared in
// place, the texts are only made anew on a change.
void setSessionIdTexts(std::vector<std::string>& texts, const std::vector<std::int64_t>& ids) {
    const auto sameText = [](std::int64_t id, const std::string& text) {
        // The longest 64-bit value, -9223372036854775808, takes 20 characters, so 24 are enough
        // and to_chars cannot run out of room.
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits, id);
        return std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)) == text;
    };
    // The sizes must be compared first: std::equal reads as many texts as there are ids and would
    // run past the end of a shorter list.
    if (ids.size() == texts.size() && std::equal(ids.begin(), ids.end(), texts.begin(), sameText)) return;
    texts.clear();
    texts.reserve(ids.size());
    for (const auto id : ids) texts.push_back(std::to_string(id));
}

}  // namespace

// Brings the derived state up to date: the wish grid's shape, then _sessionIDs, built from the
// lectures first and the meetings after them. Since lectures() runs on the way, stale lecture ids
// can disappear too. Errors are logged, not thrown.
void Professor::refreshSessions() {
    // The teacher's sessions in order of first appearance, each once.
    std::vector<std::int64_t> ids;
    std::unordered_set<std::int64_t> seen;
    try {
        const auto collection = getTimeCollection();
        if (collection && _wisher) {
            // Reshape the wish grid only when it no longer matches the week.
            if (static_cast<int>(_wisher->getWishes().size()) != collection->getDays()) _wisher->timeChanged();
            for (int day = 0; day < collection->getDays(); ++day) {
                const auto& rows = _wisher->getWishes();
                // A day without a row gets length -1, which equals no slot count and so forces a
                // reshape.
                const int rowLength = day < static_cast<int>(rows.size()) ? static_cast<int>(rows[day].size()) : -1;
                if (rowLength != collection->getNumSlots(day)) {
                    // One differing day is enough to reshape. The loop must end here, because
                    // `rows` refers to the grid as it was before the call.
                    _wisher->timeChanged();
                    break;
                }
            }
        }
        // A few dozen ids are told apart by a look along the list; a set takes over beyond that.
        constexpr std::size_t scanned = 64;
        const auto append = [&ids, &seen](const std::vector<std::shared_ptr<Session>>& sessions) {
            for (const auto& session : sessions) {
                if (!session) continue;
                // With 63 ids known, the next new one becomes the 64th and all 64 are copied into
                // `seen`; from then on the set alone decides. Without that copy, the first 64
                // sessions could be entered again.
                if (ids.size() < scanned) {
                    if (std::find(ids.begin(), ids.end(), session->id) != ids.end()) continue;
                    ids.push_back(session->id);
                    if (ids.size() == scanned) seen.insert(ids.begin(), ids.end());
                } else if (seen.insert(session->id).second) {
                    ids.push_back(session->id);
                }
            }
        };
        for (const auto& lecture : lectures()) append(lecture->getSessions());
        for (const auto& meeting : meetings()) append(meeting->getSessions());
    } catch (const std::exception& error) {
        // After an error the ids gathered so far still replace the old list.
        setSessionIdTexts(_sessionIDs, ids);
        LoggingSystem::logError(std::string("Error refreshing sessions: ") + error.what());
        return;
    }
    setSessionIdTexts(_sessionIDs, ids);
    _invalidateCache();
}

// Hands each session of the teacher to `visit` once: first those in the refreshed id list, then
// those of the lectures, then those of the meetings. `expect` may get an upper bound for the
// total, so that the caller can reserve space. It is called in the look-up branch only, and after
// the first visits, so a caller must not depend on it.
template <typename Expect, typename Visit>
void Professor::_visitSessions(const Expect& expect, const Visit& visit) {
    // Comes before the id list is walked, so that sessions added to or taken from lectures since
    // the last call are reflected. Without a school it still runs, and then nothing is visited.
    refreshSessions();
    auto school = getSchool();
    if (!school) {
        LoggingSystem::logWarning("Professor " + std::to_string(id) +
                                  ": Cannot access sessions - school reference is null");
        return;
    }
    // A teacher's few dozen sessions are told apart by a look along a list of their ids, side by
    // side, rather than through each session kept; a set takes over for the rare teacher with
    // hundreds.
    constexpr std::size_t scanned = 64;
    std::int64_t foundIds[scanned];
    std::size_t taken = 0;
    std::unordered_set<std::int64_t> seen;
    const auto take = [&](const std::shared_ptr<Session>& session) {
        if (!session) return;
        const auto sessionId = session->id;
        // The first 64 ids sit in a plain array on the stack. When the 64th is stored, all are
        // copied into `seen`, which takes over for the 65th and later sessions.
        if (taken < scanned) {
            if (std::find(foundIds, foundIds + taken, sessionId) != foundIds + taken) return;
            foundIds[taken++] = sessionId;
            visit(session);
            if (taken == scanned) seen.insert(foundIds, foundIds + scanned);
            return;
        }
        if (seen.insert(sessionId).second) {
            // Keeps counting beyond 64, because the total given to `expect` starts from this
            // number.
            ++taken;
            visit(session);
        }
    };
    try {
        // An id the school cannot find gives a null session, which `take` skips.
        for (const auto& sessionId : _sessionIDs) take(school->findSessionById(sessionId));
        // In a look-up scope the lists are read in place rather than copied.
        if (auto* lookups = SchoolLookups::of(*school)) {
            // The lists are found first so that the answer is given its room once; a failure
            // comes after the sessions of the lectures before it, as when reading one by one.
            // By position, so that no list of the teacher's lectures is made for the answer.
            const auto taught = lookups->groupLecturePositionsOf(id);
            const auto& lectures = lookups->groupLectures();
            std::vector<const std::vector<std::shared_ptr<Session>>*> lists;
            lists.reserve(taught.size());
            std::size_t total = taken;
            std::exception_ptr failure;
            try {
                for (const auto position : taught) {
                    // Keeps addresses, not copies, so the lists must stay in place while the
                    // following ones are looked up.
                    lists.push_back(&lookups->sessionsOf(*lectures[position]));
                    total += lists.back()->size();
                }
            } catch (...) {
                failure = std::current_exception();
            }
            // The total counts repeats: 12 sessions already taken plus lists of 8 and 4 give 24,
            // even if both lists hold nothing new. It serves for reserving and is not the number
            // of sessions.
            expect(total);
            for (const auto* list : lists) {
                for (const auto& session : *list) take(session);
            }
            // Raised again only after the lists already found have been visited, so a failing
            // lecture does not cost the sessions of those before it. The meetings are skipped in
            // that case.
            if (failure) std::rethrow_exception(failure);
        } else {
            // groupLectures() starts from the lectures and asks which name this teacher, so it can
            // reach one that is not in the teacher's own id list.
            for (const auto& lecture : groupLectures()) {
                for (const auto& session : lecture->getSessions()) take(session);
            }
        }
        for (const auto& meeting : meetings()) {
            for (const auto& session : meeting->getSessions()) take(session);
        }
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error getting sessions: ") + error.what());
    }
}

std::vector<std::shared_ptr<Session>> Professor::getSessions() {
    std::vector<std::shared_ptr<Session>> found;
    _visitSessions([&found](std::size_t total) { found.reserve(total); },
                   [&found](const std::shared_ptr<Session>& session) { found.push_back(session); });
    return found;
}

// Fills the caller's vector, whose storage can be reused from call to call. The pointers do not
// own the sessions, so they may be used only while something else keeps those alive; getSessions
// gives owning ones.
void Professor::sessionsInto(std::vector<Session*>& out) {
    out.clear();
    _visitSessions([&out](std::size_t total) { out.reserve(total); },
                   [&out](const std::shared_ptr<Session>& session) { out.push_back(session.get()); });
}

// Finds the lectures from the school's side by asking each for the teacher's id, whereas
// lectures() starts from the teacher's list. An open look-up scope supplies the answer without the
// scan. No school and an error both give an empty list, with nothing logged here.
std::vector<std::shared_ptr<GroupLecture>> Professor::groupLectures() const {
    auto school = getSchool();
    if (!school) return {};
    if (auto* lookups = SchoolLookups::of(*school)) return lookups->groupLecturesOf(id);
    try {
        std::vector<std::shared_ptr<GroupLecture>> found;
        for (const auto& lecture : school->getGroupLectures()) {
            // A multi-lecture answers only for a teacher object, never for a bare id.
            if (!lecture || dynamic_cast<const GroupMultiLecture*>(lecture.get())) continue;
            if (lecture->hasProfessor(id)) found.push_back(lecture);
        }
        return found;
    } catch (const std::exception&) {
        return {};
    }
}

// Joins the lists as they come, without removing repeats: a lecture found by both lectures() and
// groupLectures() stands in the result twice. Callers that count must allow for this.
std::vector<std::shared_ptr<MVObject>> Professor::getAssignments() {
    std::vector<std::shared_ptr<MVObject>> assignments;
    try {
        for (const auto& lecture : lectures()) assignments.push_back(lecture);
        for (const auto& meeting : meetings()) assignments.push_back(meeting);
        for (const auto& lecture : groupLectures()) assignments.push_back(lecture);
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error getting assignments: ") + error.what());
    }
    return assignments;
}

std::vector<std::shared_ptr<Session>> Professor::getUsageForInterval(const MVInterval& interval, std::int64_t) {
    // The week code does not narrow a teacher's usage: sessions of every week pattern count.
    std::vector<std::shared_ptr<Session>> used;
    try {
        for (const auto& session : getSessions()) {
            // Sessions that do not take their slot are no usage, whatever time they carry. One
            // that does but has no interval is passed over below.
            if (!takesItsSlot(session->getStatus())) continue;
            const auto own = session->getInterval();
            if (own && own->isCollidingWith(interval)) used.push_back(session);
        }
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error getting usage for interval: ") + error.what());
    }
    return used;
}

// Asks without a set of own session ids, unlike _busyDuring, so no lecture's placements are set
// apart. An error is logged and answered with 0.
std::int64_t Professor::getBusy(const MVInterval& interval) {
    try {
        return Busier::getBusy(interval, *this);
    } catch (const std::exception& error) {
        LoggingSystem::logError("Professor " + std::to_string(id) + ": Busier integration failed: " + error.what());
        return 0;
    }
}

// Gives each time collection once, by id, in order of first appearance. If the same id turns up
// with another object, the later object takes the earlier one's place: ids 3, 5, 3 give 3 and 5,
// with the last object seen for 3.
std::vector<std::shared_ptr<TimeCollection>> Professor::getTimeCollections() {
    try {
        std::vector<std::pair<std::string, std::shared_ptr<TimeCollection>>> recorded;
        for (const auto& session : getSessions()) {
            auto collection = session->getTimeCollection();
            if (!collection) continue;
            const std::string key = std::to_string(collection->id);
            const auto it =
                std::find_if(recorded.begin(), recorded.end(), [&](const auto& entry) { return entry.first == key; });
            if (it == recorded.end()) {
                recorded.emplace_back(key, collection);
            } else {
                it->second = collection;
            }
        }
        std::vector<std::shared_ptr<TimeCollection>> collections;
        for (auto& entry : recorded) collections.push_back(std::move(entry.second));
        return collections;
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error getting time collections: ") + error.what());
        return {};
    }
}

// Measures presence, not teaching: for each day the time from the first start to the last end,
// gaps included. Sessions from minute 480 to 525 and from 600 to 645 on one day give 165 minutes,
// though only 90 are taught.
std::int64_t Professor::getInSchoolMinutes() {
    std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> spans;  // day → first start, last end
    for (const auto& session : getSessions()) {
        // Sessions without a day or hour have no start to measure from, so they are left out even
        // if their status says they take a slot.
        if (!takesItsSlot(session->getStatus()) || session->getDay() < 0 || session->getHour() < 0) continue;
        const std::int64_t start = session->getStartMinutes(session->getDay(), session->getHour());
        const std::int64_t end = start + session->getDuration(session->getDay(), session->getHour());
        auto [it, added] = spans.try_emplace(session->getDay(), start, end);
        if (!added) {
            it->second.first = std::min(it->second.first, start);
            it->second.second = std::max(it->second.second, end);
        }
    }
    std::int64_t minutes = 0;
    for (const auto& [day, span] : spans) minutes += span.second - span.first;
    return minutes;
}

// Adds up session lengths in slots, placed or not, and counts each session as at least one:
// lengths 2, 0 and 1 give 4.
std::int64_t Professor::getNumSessionSlots() {
    std::int64_t slots = 0;
    for (const auto& session : getSessions()) slots += std::max<std::int64_t>(session->length(), 1);
    return slots;
}

// -1 marks that no total is stored, since 0 is a valid result.
std::int64_t Professor::getNumSessions() {
    return _cachedNumSessions != -1 ? _cachedNumSessions : _getNumSessions();
}

// The result is a sum of minutes, not a count: three 45-minute sessions and a tutor group with a
// tutorTime of 45 give 180. It covers simple lectures, meetings and tutor groups.
std::int64_t Professor::_getNumSessions() {
    std::int64_t total = 0;
    try {
        const auto taught = lectures();
        // This early return does not store its 0, so the lectures are asked again on the next
        // call.
        if (taught.empty()) return 0;
        std::vector<std::shared_ptr<Session>> sessions;
        std::set<std::int64_t> seen;
        for (const auto& lecture : taught) {
            if (!dynamic_cast<const GroupSimpleLecture*>(lecture.get())) continue;
            for (const auto& session : lecture->getSessions()) {
                // A session held by two of the lectures must add its minutes once.
                if (session && seen.insert(session->id).second) sessions.push_back(session);
            }
        }
        for (const auto& session : sessions) {
            const std::int64_t minutes = session->getDuration(session->getDay(), session->getHour());
            if (!dynamic_cast<const LectureSession*>(session.get())) {
                total += minutes;
                continue;
            }
            // Lunch and Break (negative ids) and orphaned sessions count only once placed.
            const auto lecture = session->getLecture();
            if ((lecture && lecture->id >= 0) || takesItsSlot(session->getStatus())) total += minutes;
        }
        for (const auto& meeting : meetings()) {
            for (const auto& session : meeting->getSessions()) {
                total += session->getDuration(session->getDay(), session->getHour());
            }
        }
        for (const auto& group : getTutors()) {
            // A tutor group without a course adds nothing.
            if (const auto course = group->getCourse()) total += course->tutorTime;
        }
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error calculating number of sessions: ") + error.what());
    }
    _cachedNumSessions = total;
    return total;
}

namespace {

// A null room gives an empty text but keeps its separating space.
std::string joinRoomNames(const std::vector<std::shared_ptr<RoomInstance>>& rooms) {
    std::string joined;
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        if (i > 0) joined += " ";
        if (rooms[i]) joined += rooms[i]->getName();
    }
    return joined;
}

// "95(1:35)": a count or minute total followed by a time text in brackets.
std::string withTime(std::int64_t value, std::int64_t minutes) {
    return std::to_string(value) + "(" + SummarizableMixin::formatMinutes(minutes) + ")";
}

SummaryRow textRow(std::initializer_list<std::string> cells) {
    SummaryRow row;
    for (const auto& cell : cells) row.emplace_back(cell);
    return row;
}

}  // namespace

// Builds the summary rows in a fixed order: tutor groups, optional simple lectures,
// multi-sessions, meetings, stand-bys. Each row has the same five cells: course, group, subject,
// rooms and time, with empty texts where a cell does not apply. The rows are gathered in a local
// list, so an error leaves the previous summary in place.
void Professor::refresh() {
    try {
        std::vector<SummaryRow> rows;
        for (const auto& group : getTutors()) {
            const auto course = group->getCourse();
            if (!course) continue;
            rows.push_back(textRow({course->getName(), group->toString(), "Tutor", joinRoomNames(group->getRooms()),
                                    course->tutorTime != 0 ? std::to_string(course->tutorTime) : std::string()}));
        }
        for (const auto& lecture : lectures()) {
            if (!dynamic_cast<const GroupSimpleLecture*>(lecture.get()) || !lecture->isDoOptional()) continue;
            const auto group = lecture->studentGroup();
            const auto course = group ? group->getCourse() : nullptr;
            const auto collection = lecture->getTimeCollection();
            // Without a time collection the average is 0, which keeps the row and shows no time.
            // With an average of 45 minutes, four sessions give 4 with the 180 minutes in
            // brackets.
            const std::int64_t average = collection ? collection->getAverageSlotDuration() : 0;
            const std::int64_t count = lecture->numSessions;
            rows.push_back(textRow(
                {course ? course->getName() : std::string(), group ? group->getName() : std::string(),
                 lecture->className() + ": " + lecture->getName() + " (ID: " + std::to_string(lecture->id) + ")",
                 joinRoomNames(lecture->getRooms()), withTime(count, count * average)}));
        }
        // Has its own error handling so that a failure while sorting multi-sessions does not cost
        // the teacher the meeting and stand-by rows.
        try {
            std::vector<std::shared_ptr<Session>> multiSessions;
            for (const auto& session : getSessions()) {
                if (dynamic_cast<const MultiSession*>(session.get())) multiSessions.push_back(session);
            }
            if (!multiSessions.empty()) {
                auto self = std::static_pointer_cast<Professor>(shared_from_this());
                for (const auto& entry : MultiSessionSorter(multiSessions, self).getSessionsSorted()) {
                    const auto first = entry.groups.empty() ? nullptr : entry.groups.front();
                    const auto course = first ? first->getCourse() : nullptr;
                    std::string groupTexts;
                    for (std::size_t i = 0; i < entry.groups.size(); ++i) {
                        if (i > 0) groupTexts += ", ";
                        if (entry.groups[i]) groupTexts += entry.groups[i]->toString();
                    }
                    rows.push_back(textRow({course ? course->getName() : std::string(), groupTexts,
                                            entry.key ? entry.key->toString() : std::string(),
                                            entry.room ? entry.room->toString() : std::string(),
                                            withTime(entry.duration, entry.placedMinutes)}));
                }
            }
        } catch (const std::exception& error) {
            LoggingSystem::logWarning(std::string("Error processing multi-sessions in refresh: ") + error.what());
        }
        for (const auto& meeting : meetings()) {
            std::int64_t minutes = 0;
            std::shared_ptr<Session> lastPlaced;
            for (const auto& session : meeting->getSessions()) {
                minutes += session->getDuration(session->getDay(), session->getHour());
                if (session->getStatus() == SessionStatus::fixed ||
                    session->getStatus() == SessionStatus::autolocated) {
                    // Overwritten on each placed session, so the last one in the meeting's order
                    // remains.
                    lastPlaced = session;
                }
            }
            std::string text = std::to_string(minutes);
            if (lastPlaced) {
                const auto interval = lastPlaced->getInterval();
                // The number is the total of all the meeting's sessions, the bracket the length of
                // the last placed one: two 45-minute sessions, one of them placed, give 90 with 45
                // minutes in brackets. Without a placed session the total stands alone.
                if (interval && interval->getDurationMinutes() >= 1)
                    text = withTime(minutes, interval->getDurationMinutes());
            }
            rows.push_back(textRow({"Meeting", "", meeting->getName(), "", text}));
        }
        for (const auto& standBy : getStandBys())
            rows.push_back(textRow({"StandBy", "", standBy->getName(), "", withTime(0, 0)}));
        _summaryContent = std::move(rows);
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error refreshing professor summary: ") + error.what());
    }
}

// Rebuilds on each call. If that fails, the last summary that was completed is returned, or an
// empty one if there has been none.
std::vector<SummaryRow> Professor::getSummaryContent() {
    refresh();
    return _summaryContent ? *_summaryContent : std::vector<SummaryRow>{};
}

// Clears derived data only. Lecture and meeting ids stay, so the next refreshSessions fills the
// session list again.
void Professor::free() {
    _sessionIDs.clear();
    _invalidateCache();
}

// Detaches the teacher from lectures, meetings and tutor groups. Each list is resolved and told
// before its ids are cleared, since the objects could not be found afterwards. The loops walk
// lists returned by value, so a deleteProfessor that changes the teacher's ids does not disturb
// them.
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

// Keys are written in the order they are set here, as ordered_json keeps it. The session ids are
// left out because refreshSessions derives them from the lectures and meetings.
nlohmann::ordered_json Professor::toJson() const {
    Json preferences = Json::array();
    for (const auto& preference : timePreferences) preferences.push_back(preference.toJson());

    Json out = Json::object();
    out["id"] = id;
    out["name"] = _name;
    out["email"] = email;
    out["phoneNumber"] = phoneNumber;
    out["office"] = office;
    out["department"] = _department;
    out["employmentStatus"] = employmentStatus;
    out["seminar"] = jsonOrNull(_seminar);
    out["profileID"] = jsonOrNull(_profileID);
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
    out["comments"] = commentsToJson(comments);
    out["wisherID"] = jsonOrNull(wisherID);
    out["wisher"] = _wisher ? _wisher->toJson() : Json(nullptr);
    writeImportMembersJson(out);
    return out;
}

// Streams the same members under the same keys and in the same order as toJson, without building a
// tree for the whole teacher. A new field must be entered in both, and in fromJson to be read
// back.
void Professor::writeJson(JsonTextWriter& out) const {
    out.beginObject();
    out.member("id", id);
    out.member("name", _name);
    out.member("email", email);
    out.member("phoneNumber", phoneNumber);
    out.member("office", office);
    out.member("department", _department);
    out.member("employmentStatus", employmentStatus);
    out.member("seminar", _seminar);
    out.member("profileID", _profileID);
    out.member("compactSessions", compactSessions);
    out.member("balancedDays", balancedDays);
    out.member("maxTeachingHours", maxTeachingHours);
    out.member("preferredTeachingHours", preferredTeachingHours);
    out.member("active", active);
    out.member("notes", notes);
    out.member("lectureHours", lectureHours);
    out.member("lectureIDs", _lectureIDs);
    out.member("meetingIDs", _meetingIDs);
    out.member("standByIDs", _standByIDs);
    out.member("tutorGroupIDs", _tutorGroupIDs);
    out.member("assignedLectureIDs", _assignedLectureIDs);
    // An array of objects is written by hand: the key first, then each preference between
    // beginArray and endArray, which must stay paired.
    out.key("timePreferences");
    out.beginArray();
    for (const auto& preference : timePreferences) out.json(preference.toJson());
    out.endArray();
    writeCommentsMember(out, comments);
    out.member("wisherID", wisherID);
    writeWisherMember(out, _wisher);
    writeImportMembers(out, _imported, _additional, _importParameters);
    out.endObject();
}

// Builds a teacher from the stored map alone, with no school needed. Fields are set directly, not
// through the setters, so no listener is called and no wisher bound. Missing entries take the
// defaults given here, such as "full-time", 40 and 20 hours, and active. The session list stays
// empty until refreshSessions runs.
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
    professor->comments = commentsFromJson(map);
    professor->wisherID = readOptionalText(map, "wisherID");
    // If the map has no wisher object, the one made by the constructor stays, so a loaded teacher
    // does not end up without one for lack of an entry.
    if (const Json* wisher = readObject(map, "wisher")) professor->_wisher = Wisher::fromJson(*wisher);
    professor->readImportMembers(map);
    return professor;
}

// Second loading pass, for when the school can already find lectures and meetings. The lists are
// read from the map again, which undoes any pruning done since fromJson.
void Professor::restoreChildReferences(const nlohmann::ordered_json& map, const School& school) {
    try {
        _lectureIDs = readTextList(map, "lectureIDs");
        _cachedLectures.reset();
        _meetingIDs = readTextList(map, "meetingIDs");
        _standByIDs = readTextList(map, "standByIDs");
        _tutorGroupIDs = readTextList(map, "tutorGroupIDs");
        // Sorting drops ids that `school` does not find, so it must follow the reading and come
        // before the session list is built.
        _sortLecturesByName(school);
        _sortMeetingsByName(school);
        // Uses the teacher's own school reference, not the parameter, so setSchool must have been
        // called before; without it no lectures resolve and the session list comes out empty.
        refreshSessions();
    } catch (const std::exception& error) {
        LoggingSystem::logError("Professor " + std::to_string(id) +
                                ": Relationship restoration failed: " + error.what());
    }
}

}  // namespace morvalen
