/*
 * Keeps a student group's lectures, teachers, tutor, rooms and wishes, and derives its session
 * list and usage figures from them. Teachers, tutor and rooms are held as id texts and looked up
 * in the school on demand, while course and school are weak references that may be empty. Sessions
 * belong to the lectures; the group gathers them once into a cache, which must be dropped whenever
 * a lecture or its sessions change. Edits usually follow one path: change the data, reset the
 * cache if sessions are affected, then notify listeners. Loading fills the members directly, and
 * the links to course and school are made afterwards.
 */
#include "objects/student_group.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <map>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_simple_lecture.h"
#include "objects/id_text.h"
#include "objects/known_cast.h"
#include "objects/object_writing.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/multi_session.h"
#include "objects/sessions/simple_lecture_session.h"
#include "objects/wisher.h"
#include "time/time_collection.h"
#include "utils/developer_log.h"
#include "utils/json_read.h"
#include "utils/json_text_writer.h"
#include "utils/logging_system.h"
#include "utils/text.h"

namespace morvalen {
namespace {

// Compares whole texts exactly, so callers must pass the number as std::to_string writes it: "07"
// in a list does not match id 7.
bool listed(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// The group starts with a wisher of its own, so there is one to work with before a document is
// read; fromJson() replaces it only when the document holds one.
StudentGroup::StudentGroup(std::string name)
    : SummarizableMixin(std::move(name)), _wisher(std::make_shared<Wisher>()) {}

StudentGroup::~StudentGroup() = default;

// ---- Links ----

void StudentGroup::setCourse(const std::shared_ptr<Course>& course) {
    // The link is set before the lectures are added, so getCourse() already answers with the new
    // course while they are created. Passing null clears the link.
    _course = course;
    const auto collection = course ? course->getTimeCollection() : nullptr;
    // Without a course, or with a course that has no collection, the base and the wisher keep
    // whatever collection they were given before.
    if (collection) {
        MVObject::setTimeCollection(collection);
        if (_wisher) _wisher->setTimeCollection(collection);
    }
    if (course) _addMissingPseudoLectures(*course);
    notifyListeners();
}

void StudentGroup::_addMissingPseudoLectures(const Course& course) {
    // Lectures with ids of 0 or more are the course's to hand out (addGroup); only the negative-id
    // ones (Lunch, Break) come with the link itself.
    auto self = std::static_pointer_cast<StudentGroup>(shared_from_this());
    for (const auto& courseLecture : course.courseLectures()) {
        if (courseLecture->id >= 0) continue;
        const std::string courseLectureId = std::to_string(courseLecture->id);
        // courseLectureID() is optional, and an unset one equals no text, so a lecture without a
        // course lecture never counts as present here.
        const bool present = std::any_of(_groupLectures.begin(), _groupLectures.end(), [&](const auto& lecture) {
            return lecture->courseLectureID() == courseLectureId;
        });
        if (present) continue;
        auto lecture = courseLecture->getNewGroupLecture(self);
        if (!lecture) continue;
        // Asks the group's own school reference, not getSchool(): a group that could reach a
        // school only through its course takes the temporary-id branch.
        if (auto school = _school.lock()) {
            // The school takes the lecture before its id is read, so an id given there is the one
            // the course lecture records. The entry "0", the id of a lecture not yet numbered, is
            // removed first, and sessions are generated last, once the lecture is registered.
            school->addGroupLecture(*lecture);
            courseLecture->removeGroupLectureID("0");
            courseLecture->addGroupLectureID(std::to_string(lecture->id));
            school->generateSessionsForGroupLecture(lecture);
        } else if (lecture->id == 0) {
            // A group read from a document has no school of its own yet: a temporary id that no
            // stored id can clash with, replaced by the school's load repairs.
            const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
            // The result is negative and unique to the moment: at 1700000000000000 microseconds,
            // with 3 lectures held, the id becomes -1700000000000003.
            lecture->id = -static_cast<std::int64_t>(micros) - static_cast<std::int64_t>(_groupLectures.size());
        }
        // Only the wording of the log line depends on this; every negative-id lecture is added in
        // the same way.
        const bool pseudo = courseLecture->id == School::lunchLectureId || courseLecture->id == School::breakLectureId;
        LoggingSystem::logInfo(std::string(pseudo ? "Task 16.5.4: Auto-added default lecture "
                                                  : "FixSessionsPanel Fix: Auto-added academic lecture ") +
                               courseLecture->getName() + " to Group " + getName());
    }
}

std::shared_ptr<School> StudentGroup::getSchool() const {
    // A reference whose school is gone locks to null and counts as unset, so the course is asked
    // next. The result is null when neither leads to a school.
    if (auto school = _school.lock()) return school;
    auto course = getCourse();
    return course ? course->getSchool() : nullptr;
}

MVObject* StudentGroup::getParentMVObject() const {
    // Hands out a borrowed pointer: the temporary shared_ptr ends with this statement, so the
    // result is valid only while something else owns the course.
    return getCourse().get();
}

std::shared_ptr<TimeCollection> StudentGroup::getTimeCollection() const {
    // Read from the course on each call, not from the copy setCourse() gave the base, so a group
    // without a course has no collection.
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
    // Several lectures may still carry id 0; asking for 0 returns the first of them.
    for (const auto& lecture : _groupLectures) {
        if (lecture->id == lectureId) return lecture;
    }
    return nullptr;
}

// Refuses two kinds of duplicate, each with a warning and false: a lecture whose id is already
// held, and a second lecture for the same course lecture. The argument must not be null. Errors
// thrown on the way are logged and also give false.
bool StudentGroup::addLecture(const std::shared_ptr<GroupLecture>& groupLecture) {
    try {
        // Id 0 means not numbered yet, so any number of such lectures may stand side by side.
        if (groupLecture->id != 0 && getLecture(groupLecture->id)) {
            LoggingSystem::logWarning("StudentGroup " + getName() + ": Duplicate GroupLecture ID " +
                                      std::to_string(groupLecture->id) + " - already exists in group");
            return false;
        }
        const auto& courseLectureId = groupLecture->courseLectureID();
        // An unset course lecture id or "0" names no course lecture, so there is nothing to clash
        // with. With "12" already held, another lecture for "12" is turned away even if its own id
        // is new.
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
        // The cache goes before the notification: a listener that asks for getSessions() would
        // otherwise get the list without the new lecture.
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
        // Matches by equals(), not by address, so another object that equals the held one removes
        // it too. Only the first match goes. A lecture that is not found leaves the list as it is,
        // but the cache is still dropped and listeners are still told.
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
        // getLectures() returns a copy, which lets deleteLecture() erase from the real list during
        // the walk. Using heldLectures() here would invalidate the iterators.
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
    // Walks the school's list and picks the listed ids, so the result follows the school's order,
    // not the order in which teachers were added. Ids the school does not know are left out.
    for (const auto& professor : school->professors()) {
        if (listed(_professorIDs, std::to_string(professor->id))) found.push_back(professor);
    }
    return found;
}

std::shared_ptr<Professor> StudentGroup::getProfessor() const {
    // "First" means first in the school's list: with ids "9" and "4" stored and teacher 4 ahead of
    // 9 in the school, teacher 4 is returned.
    const auto found = getProfessors();
    return found.empty() ? nullptr : found.front();
}

bool StudentGroup::hasProfessor(const std::shared_ptr<Professor>& professor) const {
    // Needs no school, since it compares id texts only; it can be true for a teacher that
    // getProfessors() cannot resolve.
    return professor && listed(_professorIDs, std::to_string(professor->id));
}

bool StudentGroup::addProfessor(const std::shared_ptr<Professor>& professor) {
    try {
        const std::string text = std::to_string(professor->id);
        // A teacher already listed is no error: the answer is false and listeners hear nothing.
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
        // Null removes nothing, yet the notification below still goes out.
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
    // The tutor is looked up among all the school's teachers and need not be in _professorIDs. An
    // id the school does not know gives null, although tutorProfessorID() still returns it.
    for (const auto& professor : school->professors()) {
        if (std::to_string(professor->id) == *_tutorProfessorID) return professor;
    }
    return nullptr;
}

// Keeps both sides of the tutor link in step: the id text held here and the professor's own record
// of this group. Null removes the tutor.
void StudentGroup::setTutor(const std::shared_ptr<Professor>& professor) {
    try {
        if (!professor) {
            if (_tutorProfessorID) {
                // The old tutor has to be told before the id is reset, because getTutor() finds
                // the professor through that id.
                if (auto tutor = getTutor()) tutor->deleteTutor(*this);
            }
            _tutorProfessorID.reset();
            notifyListeners();
            return;
        }
        const std::string text = std::to_string(professor->id);
        // Changing from tutor 5 to 8 first releases the group from 5, while the stored text is
        // still "5". Setting the same tutor again skips this step.
        if (_tutorProfessorID && *_tutorProfessorID != text) {
            if (auto previous = getTutor()) previous->deleteTutor(*this);
        }
        // Stored before the professor is told, so the group already names its new tutor during
        // that call.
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
    // A room is listed when one of the texts is its id written out: those texts as numbers.
    std::vector<std::int64_t> wanted;
    for (const auto& text : _roomIDs) {
        // The text must survive the round trip: from "12", "07" and "x" only 12 is wanted, because
        // 7 is written "7".
        if (const auto value = text::parseDecimal(text); value && std::to_string(*value) == text)
            wanted.push_back(*value);
    }
    std::vector<std::shared_ptr<RoomInstance>> found;
    if (wanted.empty()) return found;
    // Rooms come back in the school's order, and each room appears once even if its id text is
    // stored twice.
    for (const auto& room : school->rooms()) {
        if (std::find(wanted.begin(), wanted.end(), room->id) != wanted.end()) found.push_back(room);
    }
    return found;
}

bool StudentGroup::setRoom(const std::shared_ptr<RoomInstance>& room) {
    try {
        // Fills an empty list only, so replacing a room means removing the old one first. A loaded
        // group may still hold several ids, because fromJson() does not pass through here.
        if (!room || !_roomIDs.empty() || room->id == Room::anyId) return false;
        _roomIDs.push_back(std::to_string(room->id));
        try {
            // A failure on the room's side is only logged: the group keeps the id, tells its
            // listeners and reports success.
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

void StudentGroup::assignRoom(const std::shared_ptr<RoomInstance>& room) {
    (void)setRoom(room);
}

void StudentGroup::removeRoom(const std::shared_ptr<RoomInstance>& room) {
    if (!room) return;
    // Notifies only when an id was really erased, whereas deleteRoom() notifies in any case.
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

namespace {

std::string quotedName(const std::string& name) {
    return "\"" + name + "\"";
}

std::string bracketed(const std::vector<std::string>& items) {
    return "[" + text::join(items, ", ") + "]";
}

// Whether a session's lecture is taught (not the Lunch or Break pseudo-lecture).
bool isAcademic(const std::shared_ptr<MVObject>& owner) {
    if (!owner) return false;
    if (const auto lecture = std::dynamic_pointer_cast<GroupLecture>(owner)) {
        // While the course lecture is known, its id alone decides; the group lecture's own id may
        // be a temporary negative one and says nothing about teaching.
        if (const auto courseLecture = lecture->courseLecture()) return courseLecture->id >= 0;
    }
    // Reached by owners that are not group lectures and by group lectures without a course
    // lecture.
    return owner->id >= 0;
}

}  // namespace

std::vector<std::shared_ptr<Session>> StudentGroup::getSessions() {
    // Returns a copy of the cached list. It is not checked against the lectures, so a change in
    // their sessions or active flags shows only after invalidateSessionCache() or
    // refreshSessions().
    if (_sessionCache) return *_sessionCache;
    try {
        const auto lectures = getLectures();
        std::vector<std::shared_ptr<Session>> raw;
        for (const auto& lecture : lectures) {
            // Inactive lectures contribute nothing, so switching one on or off makes the cached
            // list stale.
            if (!lecture->active()) continue;
            for (const auto& session : lecture->getSessions()) raw.push_back(session);
        }
        // One entry per id text, at its first position, holding the last session of that id.
        // An id and its text name each other one to one: the id itself is the key.
        std::vector<std::shared_ptr<Session>> unique;
        unique.reserve(raw.size());
        // A group's few dozen sessions are told apart by a look along the list; a map takes over
        // for the rare group with hundreds.
        constexpr std::size_t scanned = 64;
        std::unordered_map<std::int64_t, std::size_t> positionOf;
        // Finds the position of an id in the unique list, or nothing. Up to 64 entries it scans
        // the list and the map stays empty; from 65 on it relies on the map, which must then cover
        // every entry.
        const auto place = [&](std::int64_t sessionId) -> std::optional<std::size_t> {
            if (unique.size() <= scanned) {
                for (std::size_t at = 0; at < unique.size(); ++at)
                    if (unique[at]->id == sessionId) return at;
                return std::nullopt;
            }
            if (const auto it = positionOf.find(sessionId); it != positionOf.end()) return it->second;
            return std::nullopt;
        };
        for (const auto& session : raw) {
            if (const auto at = place(session->id)) {
                // Replaces in place: sessions a, b, c with ids 5, 7, 5 end up as c, b. The id at
                // that position stays the same, so the map needs no update.
                unique[*at] = session;
                continue;
            }
            unique.push_back(session);
            // The 65th entry moves all 65 positions into the map at once, and from the 66th on
            // each new entry adds its own. The map is therefore complete by the time the lookup
            // first uses it.
            if (unique.size() == scanned + 1) {
                for (std::size_t at = 0; at < unique.size(); ++at) positionOf.emplace(unique[at]->id, at);
            } else if (unique.size() > scanned + 1) {
                positionOf.emplace(session->id, unique.size() - 1);
            }
        }
        if (raw.size() != unique.size()) {
            DeveloperLog::trace("getSessions: group=" + quotedName(getName()) + " raw=" + std::to_string(raw.size()) +
                                " unique=" + std::to_string(unique.size()) + " dedup removed " +
                                std::to_string(raw.size() - unique.size()));
        }
        // From here to the cache assignment the code only writes trace lines about multi sessions
        // and the lectures that list them; the result is already settled.
        std::vector<std::string> multiIds;
        for (const auto& session : unique) {
            if (knownCast<MultiSession>(session.get())) multiIds.push_back(std::to_string(session->id));
        }
        if (!multiIds.empty()) {
            DeveloperLog::trace("getSessions: group=" + quotedName(getName()) + " has " +
                                std::to_string(multiIds.size()) + " MultiSession(s): " + text::join(multiIds, ", "));
            for (const auto& lecture : lectures) {
                const auto ids = lecture->sessionIDs();
                std::vector<std::string> matching;
                for (const auto& sessionId : ids) {
                    if (std::find(multiIds.begin(), multiIds.end(), sessionId) != multiIds.end())
                        matching.push_back(sessionId);
                }
                if (matching.empty()) continue;
                DeveloperLog::trace("  lecture " + quotedName(lecture->getName()) +
                                    " (id=" + std::to_string(lecture->id) + ") has MS IDs: " + bracketed(matching) +
                                    " in sessionIDs: " + bracketed(ids));
            }
        }
        _sessionCache = unique;
        return unique;
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error getting group sessions: ") + error.what());
        // Caches an empty list, so later calls return it at once instead of meeting the same error
        // again. The next cache reset leads to a new attempt.
        _sessionCache.emplace();
        return {};
    }
}

void StudentGroup::refreshSessions() {
    _sessionCache.reset();
    // A cached list worked out again is no edit: the group's own listeners hear it, the document not.
    if (const auto school = getSchool()) {
        // The guard lasts until the end of this block, so the notification has to be sent inside
        // it; after the block the same call would count as an edit.
        const School::QuietEdits quiet(*school);
        notifyListeners();
        return;
    }
    notifyListeners();
}

// Adds up session lengths, not the number of sessions. A multi session of length 2, an unplaced
// taught one of length 2 and a Lunch of length 1 that is neither fixed nor locked give 4.
std::int64_t StudentGroup::getNumSessions() {
    std::int64_t total = 0;
    try {
        for (const auto& session : getSessions()) {
            const SessionStatus status = session->status;
            const bool fixedOrLocked = status == SessionStatus::fixed || status == SessionStatus::locked;
            // The first kind that matches decides: a multi session counts whatever its status, and
            // the stricter rules below apply to the others.
            if (std::dynamic_pointer_cast<MultiSession>(session)) {
                total += session->length();
            } else if (std::dynamic_pointer_cast<SimpleLectureSession>(session)) {
                // Lunch and Break reserve time only where they are laid on the grid.
                if (isAcademic(session->getLecture()) || fixedOrLocked) total += session->length();
            } else if (fixedOrLocked || status == SessionStatus::autolocated) {
                // Sessions of other kinds count only when fixed, locked or autolocated.
                total += session->length();
            }
        }
    } catch (const std::exception& error) {
        // The sum reached before the error is kept and returned.
        LoggingSystem::logError(std::string("Error counting sessions: ") + error.what());
    }
    return total;
}

std::int64_t StudentGroup::_computeTotalSlots(const TimeCollection* collection) {
    if (!collection) return 0;
    std::int64_t total = 0;
    // Days may differ in length, so they are added one by one: five days with 6, 6, 6, 6 and 4
    // slots give 28.
    for (int day = 0; day < collection->getDays(); ++day) total += collection->getNumSlots(day);
    return total;
}

std::vector<std::shared_ptr<Session>> StudentGroup::getUsage(const MVInterval& interval) {
    std::vector<std::shared_ptr<Session>> found;
    try {
        for (const auto& lecture : getLectures()) {
            // Goes to the lectures directly instead of through getSessions(): the filter here is
            // isDoOptional(), the cache is not used, and sessions with the same id are not merged.
            if (!lecture->isDoOptional()) continue;
            for (const auto& session : lecture->getSessions()) {
                const auto placed = session->getInterval();
                // A session without an interval occupies no time and cannot collide.
                if (placed && placed->isCollidingWith(interval)) found.push_back(session);
            }
        }
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error getting usage for interval: ") + error.what());
    }
    return found;
}

void StudentGroup::free() {
    try {
        LoggingSystem::logInfo("StudentGroup.free() called for group " + getName());
        // Only the sessions are freed; the lectures stay in the group. The cache is dropped before
        // listeners are told, so they read the new state.
        for (const auto& lecture : getLectures()) lecture->freeAllSessions();
        _sessionCache.reset();
        notifyListeners();
    } catch (const std::exception& error) {
        // No portable stack trace in C++20: the line carries the error alone.
        LoggingSystem::logError(std::string("StudentGroup: Error freeing sessions: ") + error.what());
    }
}

void StudentGroup::timeChanged() {
    // The wisher adapts first, so listeners that look at the wishes find them already updated.
    if (_wisher) _wisher->timeChanged();
    notifyListeners();
}

std::vector<SummaryRow> StudentGroup::getSummaryContent() {
    static const std::string none = "\u2014";
    std::string teacher = none;
    // The tutor takes precedence, then the first teacher in the school's order; with neither, the
    // dash remains.
    if (const auto tutor = getTutor()) {
        teacher = tutor->getName();
    } else if (const auto first = getProfessor()) {
        teacher = first->getName();
    }
    const auto rooms = getRooms();
    const std::string room = rooms.empty() ? none : rooms.front()->getName();
    const auto collection = getTimeCollection();
    // The last two figures belong together: the slots the sessions need and the slots the week
    // offers, which is 0 without a time collection.
    return {SummaryRow{teacher, room, getNumSessions(), _computeTotalSlots(collection.get())}};
}

// ---- Life cycle ----

void StudentGroup::releaseResources() {
    try {
        // Sessions are freed while the lectures are still listed; once the list is cleared they
        // could no longer be reached from here.
        for (const auto& lecture : getLectures()) lecture->freeAllSessions();
        _groupLectures.clear();
        // getProfessors() resolves _professorIDs, so the ids may be cleared only after this loop.
        // The same order holds for the rooms below.
        for (const auto& professor : getProfessors()) professor->deleteTutor(*this);
        _professorIDs.clear();
        for (const auto& room : getRooms()) room->liberate(*this);
        _roomIDs.clear();
        _sessionCache.reset();
    } catch (const std::exception& error) {
        LoggingSystem::logError(std::string("Error freeing group resources: ") + error.what());
    }
}

nlohmann::ordered_json StudentGroup::toJson() const {
    Json lectures = Json::array();
    for (const auto& lecture : _groupLectures) lectures.push_back(lecture->toJson());
    Json out = Json::object();
    out["id"] = id;
    out["name"] = _name;
    out["groupLectures"] = std::move(lectures);
    // A normal group writes neither member, and reading takes a missing kind as normal. Feeder ids
    // held by a normal group are therefore not saved.
    if (kind != GroupKind::normal) {
        out["kind"] = nameOf(kind);
        out["feederGroupIds"] = feederGroupIds;
    }
    out["professorIDs"] = _professorIDs;
    out["tutorProfessorID"] = jsonOrNull(_tutorProfessorID);
    out["roomIDs"] = _roomIDs;
    out["complete"] = complete;
    out["autoFillWeekGaps"] = autoFillWeekGaps;
    out["color"] = colorText;
    out["timeCollectionID"] = jsonOrNull(timeCollectionID);
    // The students' own wishes (the times they are not available) travel with the document.
    out["wisher"] = _wisher ? _wisher->toJson() : Json(nullptr);
    writeImportMembersJson(out);
    return out;
}

// Must stay in step with toJson(), member for member and in the same order, including the
// condition on the kind; a member added to one belongs in the other too.
void StudentGroup::writeJson(JsonTextWriter& out) const {
    out.beginObject();
    out.member("id", id);
    out.member("name", _name);
    out.key("groupLectures");
    out.beginArray();
    for (const auto& lecture : _groupLectures) lecture->writeJson(out);
    out.endArray();
    if (kind != GroupKind::normal) {
        out.member("kind", nameOf(kind));
        out.member("feederGroupIds", feederGroupIds);
    }
    out.member("professorIDs", _professorIDs);
    out.member("tutorProfessorID", _tutorProfessorID);
    out.member("roomIDs", _roomIDs);
    out.member("complete", complete);
    out.member("autoFillWeekGaps", autoFillWeekGaps);
    out.member("color", colorText);
    out.member("timeCollectionID", timeCollectionID);
    writeWisherMember(out, _wisher);
    writeImportMembers(out, _imported, _additional, _importParameters);
    out.endObject();
}

// Fills the members directly, without the duplicate checks and notifications of the add methods.
// The group comes back without course or school, so lookups of teachers, tutor and rooms find
// nothing until it is linked.
std::shared_ptr<StudentGroup> StudentGroup::fromJson(const nlohmann::ordered_json& map) {
    auto group = std::make_shared<StudentGroup>(readText(map, "name", ""));
    group->id = readInt(map, "id", 0);
    // Anything but the text "diversification" (another text, another type) reads as normal.
    const Json* kindValue = findValue(map, "kind");
    const bool diversification = kindValue && kindValue->is_string() && *kindValue == "diversification";
    group->kind = diversification ? GroupKind::diversification : GroupKind::normal;
    group->feederGroupIds = readIntList(map, "feederGroupIds");
    // The old member only causes a warning; its value is not used, since the link comes from
    // setCourse().
    if (findValue(map, "courseID")) {
        LoggingSystem::logWarning("StudentGroup " + std::to_string(group->id) +
                                  ": Migrating from old courseID format. ");
    }
    if (const Json* list = readList(map, "groupLectures")) {
        std::vector<std::shared_ptr<GroupLecture>> lectures;
        for (const auto& element : *list) {
            if (!element.is_object()) throwTypeError("groupLectures", element, "Map");
            // A missing type counts as "simple", and any text other than "multi" also ends up as a
            // simple lecture.
            const std::string type = readOptionalText(element, "type").value_or("simple");
            if (type == "multi") {
                lectures.push_back(GroupMultiLecture::fromJson(element));
                continue;
            }
            // A branch does not belong here; it is kept as a simple lecture rather than dropped,
            // so its teachers, rooms and session ids survive and the document stays loadable.
            if (type == "sub") LoggingSystem::logWarning("Unexpected GroupSubLecture at top level, skipping");
            lectures.push_back(GroupSimpleLecture::fromJson(element));
        }
        group->_groupLectures = lectures;
        // The back link needs the shared pointer to the group, which exists here because the group
        // was created with make_shared.
        for (const auto& lecture : lectures) lecture->setStudentGroup(group);
    }
    group->_professorIDs = readTextList(map, "professorIDs");
    group->_roomIDs = readTextList(map, "roomIDs");
    // The fallbacks equal the initial values of the members, so a document without these entries
    // gives the same settings as a new group.
    group->complete = readBool(map, "complete", true);
    group->autoFillWeekGaps = readBool(map, "autoFillWeekGaps", false);
    group->_tutorProfessorID = readOptionalText(map, "tutorProfessorID");
    group->colorText = readText(map, "color", "#00FF00");
    group->timeCollectionID = readOptionalText(map, "timeCollectionID");
    if (const Json* wisher = readObject(map, "wisher")) group->_wisher = Wisher::fromJson(*wisher);
    group->setImported(readBool(map, "imported", false));
    group->setAdditional(readText(map, "additional", ""));
    const Json* parameters = findValue(map, "importParameters");
    if (parameters && parameters->is_object()) {
        for (const auto& [key, value] : parameters->items()) {
            // Every value is stored as text, whatever its JSON type; parameters that are not an
            // object are passed over as a whole.
            group->setImportParameter(key, jsonValueText(value));
            group->markModified();
        }
    }
    return group;
}

}  // namespace morvalen
