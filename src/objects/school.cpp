/*
 * Holds the lists that make up one school and adds, finds, renames and removes their elements
 * while keeping references between them in step. Most named objects are added the same way: name
 * test, id, id test, append, notification. Student groups and lectures have no list here; they are
 * reached through the courses. Sessions are also indexed by id, and look-ups extend that index
 * lazily, so a change other than an append must adjust or clear it. Removing a session leads to
 * reconcileSessionReferences, at once or when the outermost SessionRemovals scope ends.
 */
#include "objects/school.h"

#include "objects/wisher.h"

#include <algorithm>
#include <exception>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "events/school_event.h"
#include "exceptions/errors.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/known_cast.h"
#include "objects/live_session_ids.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/profiles/lecture_profile.h"
#include "objects/profiles/professor_profile.h"
#include "objects/relations/lecture_relation.h"
#include "objects/room.h"
#include "objects/room_category.h"
#include "objects/school_lookups.h"
#include "objects/sessions/meeting_session.h"
#include "objects/sessions/multi_session.h"
#include "objects/sessions/stand_by_session.h"
#include "objects/stand_by.h"
#include "objects/student_group.h"
#include "utils/developer_log.h"
#include "utils/log_sink.h"
#include "utils/logging_system.h"
#include "utils/text.h"

namespace morvalen {
namespace {

// Linear scan in list order, so with a repeated id the earliest element wins. Each element is
// dereferenced, so the lists must not hold null pointers.
template <typename T>
std::shared_ptr<T> firstWithId(const std::vector<std::shared_ptr<T>>& list, std::int64_t id) {
    for (const auto& element : list) {
        if (element->id == id) return element;
    }
    return nullptr;
}

template <typename T>
bool holdsId(const std::vector<std::shared_ptr<T>>& list, std::int64_t id) {
    return firstWithId(list, id) != nullptr;
}

// The key of the name rule and of the sorted lists: trimmed, then lower-cased.
std::string nameKey(std::string_view name) {
    return text::toLower(text::trim(name));
}

// Sorts by the name key, compared by UTF-16 code unit (no accent folding).
template <typename T>
void sortByNameKey(std::vector<std::shared_ptr<T>>& list) {
    // Each key is computed once here, not again in every comparison of the sort.
    std::vector<std::pair<std::u16string, std::shared_ptr<T>>> keyed;
    keyed.reserve(list.size());
    // The key is built before the pointer leaves the list, because std::move is only a cast and
    // the move itself happens inside emplace_back. From here until the last loop the list holds
    // emptied pointers, so nothing may read it in between.
    for (auto& element : list) keyed.emplace_back(text::toUtf16(nameKey(element->getName())), std::move(element));
    // A stable sort leaves elements with equal keys in their present order, so sorting again does
    // not shuffle them.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i) list[i] = std::move(keyed[i].second);
}

// The first element whose name has the same key, or none.
template <typename T>
std::shared_ptr<T> checkDuplicateName(const std::vector<std::shared_ptr<T>>& list, std::string_view name) {
    // Only the ends are trimmed: " Room A" and "room a" share a key, while "Room  A" with two
    // inner blanks has another. Courses use the looser test of hasCourseNamed instead.
    const std::string key = nameKey(name);
    for (const auto& element : list) {
        if (nameKey(element->getName()) == key) return element;
    }
    return nullptr;
}

// Swaps the pointer in place, so the element keeps its position even if the replacement has
// another name. The caller has to sort or notify if that matters.
template <typename T>
bool replaceById(std::vector<std::shared_ptr<T>>& list, const std::shared_ptr<T>& replacement) {
    for (auto& element : list) {
        if (element->id == replacement->id) {
            element = replacement;
            return true;
        }
    }
    return false;
}

}  // namespace

// ---- Construction ----

std::shared_ptr<School> School::create(std::string name, bool skipDefaults) {
    // The constructor ignores its last argument; skipDefaults takes effect only here. With it set,
    // the school starts without a time collection and getTimeCollection() answers null until one
    // is added.
    auto school = std::make_shared<School>(CreateKey{}, std::move(name), skipDefaults);
    if (!skipDefaults) {
        // The collection links back to the school, so it can only be added once the school is shared.
        auto week = std::make_shared<TimeCollection>("Standard Week");
        week->setWorkingDays({true, true, true, true, true, false, false});
        week->setSessionsPerDay(8);
        week->initialize(5);
        school->addTimeCollection(week);
    }
    return school;
}

// CreateKey steers construction through create(), which puts the school in a shared_ptr. _self()
// depends on that, and so does every method that links an object back to the school.
School::School(CreateKey, std::string name, bool)
    : MVObject(std::move(name)), createdDate(Clock::now()), _timeMonitor(std::make_unique<TimeMonitor>()) {}

// When this runs the last shared_ptr is gone, so _self() would throw. Code called from here that
// asks for documentSchool() gets null.
School::~School() {
    // The caches link objects both ways (a session's resources hold its rooms and groups, whose
    // session lists hold the session): cut them, so nothing the school owned outlives it.
    for (const auto& session : _sessions) session->dropCachedResources();
    for (const auto& room : _rooms) room->invalidateSessionCache();
    for (const auto& course : _courses) {
        for (const auto& group : course->studentGroups()) group->invalidateSessionCache();
    }
}

std::string School::toString() const {
    return "School: " + getName();
}

// Throws std::bad_weak_ptr when no shared_ptr owns the school, which is the case in the
// constructor and the destructor. documentSchool() is the variant that turns this into null.
std::shared_ptr<School> School::_self() {
    return std::static_pointer_cast<School>(shared_from_this());
}

std::shared_ptr<const School> School::_self() const {
    return std::static_pointer_cast<const School>(shared_from_this());
}

std::shared_ptr<School> School::documentSchool() const {
    try {
        return std::const_pointer_cast<School>(_self());
    } catch (const std::bad_weak_ptr&) {
        // Still being built, or going: no document holds it.
        return nullptr;
    }
}

// Passes an edit of one object on to the _objectEdits listeners, with _editedObject naming the
// source for the length of the call. Edits made during loading or while _quietEdits is above zero
// are dropped, not queued.
void School::objectEdited(const MVObject& source) {
    if (_quietEdits > 0 || _schoolLoading || isLoading() || source.isLoading()) return;
    // A listener may edit another object and so come back in here. Keeping the outer source and
    // restoring it lets the remaining outer listeners still see the object their notification is
    // about.
    const MVObject* outer = _editedObject;
    _editedObject = &source;
    try {
        _objectEdits.notifyListeners();
    } catch (...) {
        // Restored on a throw too; otherwise _editedObject would go on pointing at a source that
        // may be destroyed later.
        _editedObject = outer;
        throw;
    }
    _editedObject = outer;
}

void School::setLogoPath(std::optional<std::string> path) {
    _logoPath = std::move(path);
    notifyListeners();
}

void School::setComments(std::optional<std::string> comments) {
    _comments = std::move(comments);
    notifyListeners();
}

void School::setLoading(bool loading) {
    MVObject::setLoading(loading);
    // This copy of the flag is what _fireEvent tests: while it is set, no school event goes out
    // and the sort inside _fireEvent is skipped. It changes before the objects below are told, so
    // anything they trigger already meets the new state.
    _schoolLoading = loading;
    _timeMonitor->setLoading(loading);
    for (const auto& session : sessions()) session->setLoading(loading);
    for (const auto& course : courses()) course->setLoading(loading);
    for (const auto& professor : professors()) professor->setLoading(loading);
    for (const auto& room : rooms()) room->setLoading(loading);
    for (const auto& category : roomCategories()) category->setLoading(loading);
    for (const auto& meeting : meetings()) meeting->setLoading(loading);
    for (const auto& profile : professorProfiles()) profile->setLoading(loading);
    for (const auto& profile : lectureProfiles()) profile->setLoading(loading);
}

// The pointer is not owned, so a listener must be removed before it is destroyed. Adding one twice
// makes it hear each event twice, and a single removal takes out both entries. Null is ignored.
void School::addSchoolEventListener(SchoolEventListener* listener) {
    if (listener) _schoolEventListeners.push_back(listener);
}

void School::removeSchoolEventListener(SchoolEventListener* listener) {
    std::erase(_schoolEventListeners, listener);
}

// ---- Views and queries ----

std::vector<std::shared_ptr<StudentGroup>> School::studentGroups() const {
    // Built anew on each call, course by course in the order of _courses and then in the course's
    // own group order. Changing the returned vector does not change the school.
    std::vector<std::shared_ptr<StudentGroup>> groups;
    for (const auto& course : _courses) {
        for (const auto& group : course->studentGroups()) groups.push_back(group);
    }
    return groups;
}

// Includes the lectures with negative ids, such as lunch (-10) and break (-11); getNumLectures
// leaves those out.
std::vector<std::shared_ptr<CourseLecture>> School::courseLectures() const {
    std::vector<std::shared_ptr<CourseLecture>> lectures;
    for (const auto& course : _courses) {
        for (const auto& lecture : course->courseLectures()) lectures.push_back(lecture);
    }
    return lectures;
}

std::vector<std::shared_ptr<GroupLecture>> School::getGroupLectures() const {
    // When SchoolLookups has an entry for this school, it answers in place of the walk below. The
    // same switch opens several look-ups in this class, so both routes must give the same result.
    if (auto* lookups = SchoolLookups::of(*this)) return lookups->groupLectures();
    // Counting first lets the result be allocated once. Both passes use the held lists, so the
    // count and the copy go over the same elements.
    std::size_t count = 0;
    for (const auto& course : _courses) {
        for (const auto& group : course->heldStudentGroups()) count += group->heldLectures().size();
    }
    std::vector<std::shared_ptr<GroupLecture>> lectures;
    lectures.reserve(count);
    for (const auto& course : _courses) {
        for (const auto& group : course->heldStudentGroups()) {
            lectures.insert(lectures.end(), group->heldLectures().begin(), group->heldLectures().end());
        }
    }
    return lectures;
}

// The first collection is the school's main one, which is why removeTimeCollection refuses to take
// it out. Null when there is none.
std::shared_ptr<TimeCollection> School::getTimeCollection() const {
    return _timeCollections.empty() ? nullptr : _timeCollections.front();
}

std::int64_t School::getNumLectures() const {
    std::int64_t count = 0;
    for (const auto& lecture : courseLectures()) {
        // Negative ids mark special course lectures, for example lunch at -10 and break at -11,
        // and these do not count as lectures of the school.
        if (lecture->id >= 0) ++count;
    }
    return count;
}

std::int64_t School::getNumGroups() const {
    return static_cast<std::int64_t>(studentGroups().size());
}

std::int64_t School::generateLectureId() {
    return _idGenerator.next(IdKind::lecture);
}

// Null counts as rooms on, so a caller without a school treats rooms as in play, the same default
// that roomsInPlayFor falls back to.
bool School::roomsOff(const School* school) {
    return school != nullptr && !school->isUseRooms;
}

// Goes from the session to its lecture and on to the school's isUseRooms. If a step is missing (no
// lecture, a parent that is not a Lecture, no school) or throws, the answer is true, so rooms are
// ignored only when a school clearly says so.
bool School::roomsInPlayFor(const Session& session) {
    try {
        std::shared_ptr<MVObject> lecture = session.getLecture();
        if (!lecture) {
            // A multi session may have no lecture of its own; the first child's lecture then
            // stands in for it, and the other children are not asked.
            if (const auto* multi = dynamic_cast<const MultiSession*>(&session)) {
                const auto children = multi->getChildSessions(2);
                if (!children.empty()) lecture = children.front()->getLecture();
            }
        }
        // Asked for every session a look reads: the cast remembers the lecture's kind per type.
        if (const auto* asLecture = knownCast<Lecture>(lecture.get())) {
            if (const auto school = asLecture->getSchool()) return school->isUseRooms;
        }
    } catch (const std::exception&) {
        // Whatever cannot be told counts as rooms in play.
    }
    return true;
}

// ---- Lookups by integer id ----

std::shared_ptr<Professor> School::findProfessorById(std::int64_t wantedId) const {
    if (auto* lookups = SchoolLookups::of(*this)) return lookups->professor(wantedId);
    return firstWithId(_professors, wantedId);
}

std::shared_ptr<Course> School::findCourseById(std::int64_t wantedId) const {
    return firstWithId(_courses, wantedId);
}

std::shared_ptr<RoomInstance> School::findRoomById(std::int64_t wantedId) const {
    // The "any room" object is not an element of _rooms, so it has to be answered before either
    // route searches. findObjectById reaches it through here as well.
    if (wantedId == anyRoomId) return Room::any();
    if (auto* lookups = SchoolLookups::of(*this)) return lookups->room(wantedId);
    return firstWithId(_rooms, wantedId);
}

// Groups are held by their courses, so without SchoolLookups this walks every course until the id
// turns up.
std::shared_ptr<StudentGroup> School::findStudentGroupById(std::int64_t wantedId) const {
    if (auto* lookups = SchoolLookups::of(*this)) return lookups->group(wantedId);
    for (const auto& course : _courses) {
        for (const auto& group : course->studentGroups()) {
            if (group->id == wantedId) return group;
        }
    }
    return nullptr;
}

std::shared_ptr<Meeting> School::findMeetingById(std::int64_t wantedId) const {
    if (auto* lookups = SchoolLookups::of(*this)) return lookups->meeting(wantedId);
    return firstWithId(_meetings, wantedId);
}

std::shared_ptr<StandBy> School::findStandByById(std::int64_t wantedId) const {
    return firstWithId(_standBys, wantedId);
}

std::shared_ptr<RoomCategory> School::findRoomCategoryById(std::int64_t wantedId) const {
    return firstWithId(_roomCategories, wantedId);
}

std::shared_ptr<TimeCollection> School::findTimeCollectionById(std::int64_t wantedId) const {
    return firstWithId(_timeCollections, wantedId);
}

std::shared_ptr<ProfessorProfile> School::findProfessorProfileById(std::int64_t wantedId) const {
    return firstWithId(_professorProfiles, wantedId);
}

std::shared_ptr<LectureProfile> School::findLectureProfileById(std::int64_t wantedId) const {
    return firstWithId(_lectureProfiles, wantedId);
}

// ---- Lookups by id text ----

std::shared_ptr<CourseLecture> School::findCourseLectureById(std::string_view text) const {
    if (auto* lookups = SchoolLookups::of(*this)) return lookups->courseLecture(text);
    for (const auto& course : _courses) {
        for (const auto& lecture : course->courseLectures()) {
            // Ids are compared as text, so only the plain decimal form matches: id 7 is found by
            // "7" but not by "007".
            if (std::to_string(lecture->id) == text) return lecture;
        }
    }
    return nullptr;
}

std::shared_ptr<GroupLecture> School::findGroupLectureById(std::string_view text) const {
    if (auto* lookups = SchoolLookups::of(*this)) return lookups->groupLecture(text);
    for (const auto& lecture : getGroupLectures()) {
        if (std::to_string(lecture->id) == text) return lecture;
    }
    return nullptr;
}

// Goes through the text form, so both overloads share one search and cannot disagree.
std::shared_ptr<GroupLecture> School::findGroupLectureById(std::int64_t wantedId) const {
    return findGroupLectureById(std::to_string(wantedId));
}

// Searches each group's lectures, including the sub-lectures of multi lectures, and after that the
// course lectures. If a group lecture and a course lecture had the same id, the group lecture
// would be returned.
std::shared_ptr<Lecture> School::findLectureById(std::string_view text) const {
    if (auto* lookups = SchoolLookups::of(*this)) return lookups->lecture(text);
    const std::string prefix = "[DEBUG School.findLectureById] ";
    const std::string wanted(text);
    DeveloperLog::trace(prefix + "Looking for lecture ID: " + wanted);
    for (const auto& group : studentGroups()) {
        for (const auto& lecture : group->getLectures()) {
            if (std::to_string(lecture->id) == text) {
                DeveloperLog::trace(prefix + "  Found " + lecture->className() + " with ID " + wanted);
                return lecture;
            }
            // Sub-lectures are reached only through their multi lecture, so it has to be opened
            // after its own id has failed to match.
            const auto multi = std::dynamic_pointer_cast<GroupMultiLecture>(lecture);
            if (!multi) continue;
            // A multi lecture that throws while listing its sub-lectures is logged and passed
            // over, so the search still reaches the remaining lectures.
            try {
                const auto subLectures = multi->subLectures();
                DeveloperLog::trace(prefix + "  Searching " + std::to_string(subLectures.size()) +
                                    " sublectures in GroupMultiLecture " + std::to_string(multi->id));
                for (const auto& sub : subLectures) {
                    DeveloperLog::trace(prefix + "    Checking GroupSubLecture " + sub->getName() +
                                        " (ID: " + std::to_string(sub->id) + ")");
                    if (std::to_string(sub->id) == text) {
                        DeveloperLog::trace(prefix + "  Found GroupSubLecture with ID " + wanted);
                        return sub;
                    }
                }
            } catch (const std::exception& error) {
                DeveloperLog::trace(prefix + "  Error searching GroupMultiLecture: " + error.what());
            }
        }
    }
    for (const auto& course : _courses) {
        for (const auto& lecture : course->courseLectures()) {
            if (std::to_string(lecture->id) == text) {
                DeveloperLog::trace(prefix + "  Found " + lecture->className() + " with ID " + wanted);
                return lecture;
            }
        }
    }
    DeveloperLog::trace(prefix + "  NOT FOUND: ID " + wanted);
    return nullptr;
}

void School::_invalidateSessionIndex() const {
    // Clearing walks every bucket even when there is nothing in them, and this runs per edit.
    if (!_sessionIndex.empty()) _sessionIndex.clear();
    // Minus one means that nothing is indexed and makes the next _catchUpSessionIndex start from
    // the first session. Zero or more is the number of leading _sessions entries already covered.
    _sessionIndexCount = -1;
}

void School::_catchUpSessionIndex() const {
    const auto count = static_cast<std::int64_t>(_sessions.size());
    // Starts afresh after an invalidation, or when the list has become shorter than the indexed
    // part. Otherwise only the tail is added: with 3 sessions indexed and 5 held, just positions 3
    // and 4 are visited.
    if (_sessionIndexCount < 0 || _sessionIndexCount > count) {
        _sessionIndex.clear();
        _sessionIndexCount = 0;
    }
    // Only appends keep the index (every other change clears it): index just the new tail, so a
    // school adding sessions one by one (breaks and lunches of every group) is not re-indexed
    // per session.
    for (auto i = static_cast<std::size_t>(_sessionIndexCount); i < _sessions.size(); ++i)
        _sessionIndex.emplace(_sessions[i]->id, _sessions[i]);
    // From here the index covers the whole list. An emplace does not overwrite, so for a repeated
    // id the entry of the earlier session stays.
    _sessionIndexCount = count;
}

// The id test of addSession. It brings the index up to date first, so sessions appended since the
// last look-up are taken into account.
bool School::_holdsSessionId(std::int64_t wanted) const {
    _catchUpSessionIndex();
    const auto it = _sessionIndex.find(wanted);
    if (it == _sessionIndex.end()) return false;
    // An entry is filed under the id its session had when indexed. If session 12 has since become
    // 30, looking for 12 still finds the entry, so the present id must be compared before the hit
    // counts.
    if (it->second->id == wanted) return true;
    // The entry's session has another id by now: scan, and rebuild the index next time.
    _invalidateSessionIndex();
    return holdsId(_sessions, wanted);
}

std::shared_ptr<Session> School::findSessionById(std::string_view text) const {
    // Text that is not a number cannot be used as an index key, so it is compared with the id text
    // of each session instead.
    const auto value = text::parseDecimal(text);
    if (!value) {
        for (const auto& session : _sessions) {
            if (std::to_string(session->id) == text) return session;
        }
        return nullptr;
    }
    _catchUpSessionIndex();
    // A hit counts only while the session still carries the id it is filed under; otherwise the
    // scan below decides.
    if (const auto it = _sessionIndex.find(*value); it != _sessionIndex.end() && it->second->id == *value) {
        return it->second;
    }
    // The index is stale (an id changed while the count stayed): scan, and rebuild next time.
    for (const auto& session : _sessions) {
        if (session->id == *value) {
            // The scan found what the index missed, which shows that ids changed after indexing. A
            // scan without a result leaves the index alone.
            _invalidateSessionIndex();
            return session;
        }
    }
    return nullptr;
}

std::shared_ptr<LectureRelation> School::findRelationById(std::string_view text) const {
    const auto value = text::parseDecimal(text);
    for (const auto& relation : _lectureRelations) {
        // Accepts either the exact id text or an equal number. Relations added through
        // addLectureRelation are given no id there, so several may have id 0, and looking for 0
        // returns the first of them.
        if (std::to_string(relation->id) == text || (value && relation->id == *value)) return relation;
    }
    return nullptr;
}

// Tries one kind of object after another. Should two kinds share an id, the order of this chain
// decides: a professor wins over a course, and sessions and lectures come last. Lecture profiles
// and lecture relations are not searched.
std::shared_ptr<MVObject> School::findObjectById(std::string_view text) const {
    if (const auto value = text::parseDecimal(text)) {
        const std::int64_t wantedId = *value;
        if (auto found = findProfessorById(wantedId)) return found;
        if (auto found = findCourseById(wantedId)) return found;
        if (auto found = findRoomById(wantedId)) return found;
        if (auto found = findStudentGroupById(wantedId)) return found;
        if (auto found = findMeetingById(wantedId)) return found;
        if (auto found = findTimeCollectionById(wantedId)) return found;
        if (auto found = findRoomCategoryById(wantedId)) return found;
        if (auto found = findStandByById(wantedId)) return found;
        if (auto found = findProfessorProfileById(wantedId)) return found;
    }
    if (auto found = findSessionById(text)) return found;
    if (auto found = findLectureById(text)) return found;
    return nullptr;
}

// ---- Adding and updating ----

void School::_fireEvent(SchoolEventType type, const std::shared_ptr<MVObject>& object) {
    // Events are dropped during loading, not kept for later. The add methods that need a sorted
    // list therefore sort it themselves.
    if (_schoolLoading) return;
    // An update can carry a new name, which may move the object in its sorted list, so the sort
    // happens before listeners read the list. A delete leaves the order untouched, and the removal
    // methods rely on that for the positions they keep.
    if (type == SchoolEventType::create || type == SchoolEventType::update) {
        if (dynamic_cast<Course*>(object.get())) sortByNameKey(_courses);
        if (dynamic_cast<Professor*>(object.get())) sortByNameKey(_professors);
        if (dynamic_cast<RoomInstance*>(object.get())) sortByNameKey(_rooms);
        if (dynamic_cast<Meeting*>(object.get())) sortByNameKey(_meetings);
    }
    const SchoolEvent event{type, object};
    // The copy lets a listener add or remove listeners while being called. A listener removed
    // during the round is still called in this one, so it must stay alive until the round is over.
    const auto listeners = _schoolEventListeners;
    for (auto* listener : listeners) listener->onSchoolEvent(event);
}

// Callers must go on with the returned object. If the name is taken, that is the professor already
// held, and the one passed in stays out of the school without being given an id here.
std::shared_ptr<Professor> School::addProfessor(const std::shared_ptr<Professor>& professor) {
    if (auto existing = checkDuplicateName(_professors, professor->getName())) return existing;
    // The id test below needs a final id, so assignment comes first.
    _idGenerator.assign(IdKind::professor, *professor);
    // Here the professor passed in comes back although it was not added; the list keeps the other
    // object with this id.
    if (holdsId(_professors, professor->id)) return professor;
    _professors.push_back(professor);
    // The link to the school is set before the event, so listeners meet a fully connected
    // professor.
    professor->setSchool(_self());
    // Not covered by _fireEvent while the school is loading, because that returns before its own
    // sort.
    sortByNameKey(_professors);
    _fireEvent(SchoolEventType::create, professor);
    notifyListeners();
    return professor;
}

// Takes the same steps as addProfessor, with the same meaning of the result: a room already held
// under that name is returned in place of the new one.
std::shared_ptr<RoomInstance> School::addRoom(const std::shared_ptr<RoomInstance>& room) {
    if (auto existing = checkDuplicateName(_rooms, room->getName())) return existing;
    _idGenerator.assign(IdKind::room, *room);
    if (holdsId(_rooms, room->id)) return room;
    _rooms.push_back(room);
    room->setSchool(_self());
    sortByNameKey(_rooms);
    _fireEvent(SchoolEventType::create, room);
    notifyListeners();
    return room;
}

std::shared_ptr<Meeting> School::addMeeting(const std::shared_ptr<Meeting>& meeting) {
    if (auto existing = checkDuplicateName(_meetings, meeting->getName())) return existing;
    _idGenerator.assign(IdKind::meeting, *meeting);
    if (holdsId(_meetings, meeting->id)) return meeting;
    _meetings.push_back(meeting);
    meeting->setSchool(_self());
    sortByNameKey(_meetings);
    _fireEvent(SchoolEventType::create, meeting);
    notifyListeners();
    return meeting;
}

std::shared_ptr<Course> School::addCourse(const std::shared_ptr<Course>& course) {
    // Unlike teachers, rooms and meetings, a course with a taken name is refused by an exception,
    // thrown before the course gets an id or a link. Two courses without a name do not clash, as
    // hasCourseNamed ignores empty names.
    if (hasCourseNamed(course->getName())) {
        throw ArgumentError("A course named \"" + course->getName() + "\" already exists.");
    }
    _idGenerator.assign(IdKind::course, *course);
    if (holdsId(_courses, course->id)) return course;
    _courses.push_back(course);
    course->setSchool(_self());
    sortByNameKey(_courses);
    _fireEvent(SchoolEventType::create, course);
    notifyListeners();
    return course;
}

// Profiles stay in the order they were added and get no link to the school here. As with
// professors, a profile already held under the name is returned instead.
std::shared_ptr<ProfessorProfile> School::addProfessorProfile(const std::shared_ptr<ProfessorProfile>& profile) {
    if (auto existing = checkDuplicateName(_professorProfiles, profile->getName())) return existing;
    _idGenerator.assign(IdKind::profile, *profile);
    if (holdsId(_professorProfiles, profile->id)) return profile;
    _professorProfiles.push_back(profile);
    _fireEvent(SchoolEventType::create, profile);
    notifyListeners();
    return profile;
}

// Reports a taken name with false and, in contrast to addProfessorProfile, does not hand back the
// profile that has it.
bool School::addLectureProfile(const std::shared_ptr<LectureProfile>& profile) {
    if (checkDuplicateName(_lectureProfiles, profile->getName())) return false;
    _idGenerator.assign(IdKind::profile, *profile);
    _lectureProfiles.push_back(profile);
    _fireEvent(SchoolEventType::create, profile);
    notifyListeners();
    return true;
}

// Names may repeat here; only the id is tested. Listeners of school events are not told, they get
// the plain change notification alone.
std::shared_ptr<StandBy> School::addStandBy(const std::shared_ptr<StandBy>& standBy) {
    _idGenerator.assign(IdKind::standBy, *standBy);
    if (holdsId(_standBys, standBy->id)) return standBy;
    _standBys.push_back(standBy);
    standBy->setSchool(_self());
    notifyListeners();
    return standBy;
}

std::shared_ptr<Session> School::addSession(const std::shared_ptr<Session>& session) {
    _idGenerator.assign(IdKind::session, *session);
    // This also indexes earlier appends. The session pushed next stays outside the index until
    // another look-up picks up the tail, so no invalidation is needed.
    if (_holdsSessionId(session->id)) return session;
    _sessions.push_back(session);
    notifyListeners();
    return session;
}

// The group is stored in its course, not in the school. Without a course it is only given an id
// and a warning is logged, so studentGroups() does not list it even though it is returned.
std::shared_ptr<StudentGroup> School::addStudentGroup(const std::shared_ptr<StudentGroup>& group) {
    _idGenerator.assign(IdKind::studentGroup, *group);
    if (auto course = group->getCourse()) {
        course->addGroup(group);
        group->setSchool(_self());
    } else {
        LogSink::write("Warning: StudentGroup " + group->getName() + " has no parent Course");
    }
    notifyListeners();
    return group;
}

// Supplies the id and notifies, nothing more. The lecture becomes visible to getGroupLectures() by
// being held in a student group, which is up to the caller.
bool School::addGroupLecture(GroupLecture& lecture) {
    _idGenerator.assign(IdKind::groupLecture, lecture);
    notifyListeners();
    return true;
}

void School::addLectureRelation(const std::shared_ptr<LectureRelation>& relation) {
    for (const auto& present : _lectureRelations) {
        // The pair is compared in order: 3 to 5 and 5 to 3 of the same type count as two
        // relations. A repeat is dropped without notification.
        if (present->lecture1ID == relation->lecture1ID && present->lecture2ID == relation->lecture2ID &&
            present->getRelationType() == relation->getRelationType()) {
            return;
        }
    }
    _lectureRelations.push_back(relation);
    relation->setSchool(_self());
    notifyListeners();
}

// Puts another object in the place of the one with the same id; false when the id is not held. It
// does not link the replacement to the school, re-sort the list or fire a school event, so a
// caller that needs these must see to them.
bool School::updateProfessor(const std::shared_ptr<Professor>& professor) {
    if (!replaceById(_professors, professor)) return false;
    notifyListeners();
    return true;
}

bool School::updateRoom(const std::shared_ptr<RoomInstance>& room) {
    if (!replaceById(_rooms, room)) return false;
    notifyListeners();
    return true;
}

bool School::updateMeeting(const std::shared_ptr<Meeting>& meeting) {
    if (!replaceById(_meetings, meeting)) return false;
    notifyListeners();
    return true;
}

bool School::updateCourse(const std::shared_ptr<Course>& course) {
    // The id is tested before the name, so an unknown course yields false and not the exception
    // about a taken name.
    if (!holdsId(_courses, course->id)) return false;
    // The course itself is left out of the test, so keeping its present name is allowed.
    if (hasCourseNamed(course->getName(), course.get())) {
        throw ArgumentError("A course named \"" + course->getName() + "\" already exists.");
    }
    replaceById(_courses, course);
    notifyListeners();
    return true;
}

// Looser than nameKey, as inner runs of blanks are collapsed too: "  Applied   Maths " becomes
// "applied maths".
std::string School::_normalizeCourseName(std::string_view name) {
    return text::toLower(text::collapseWhitespace(text::trim(name)));
}

bool School::hasCourseNamed(std::string_view name, const Course* except) const {
    const std::string wanted = _normalizeCourseName(name);
    // Empty or blank names never count as taken, so any number of courses may be unnamed.
    if (wanted.empty()) return false;
    for (const auto& course : _courses) {
        // Left out by id and not by address, so a replacement object passed to updateCourse also
        // skips the stored course it is about to replace.
        if (except && course->id == except->id) continue;
        if (_normalizeCourseName(course->getName()) == wanted) return true;
    }
    return false;
}

// Creates a session only if the meeting has none, so repeated calls keep returning the meeting's
// first session.
std::shared_ptr<Session> School::ensureSessionForMeeting(const std::shared_ptr<Meeting>& meeting) {
    const auto present = meeting->getSessions();
    if (!present.empty()) return present.front();
    return _createSessionForMeeting(meeting);
}

std::shared_ptr<Session> School::_createSessionForMeeting(const std::shared_ptr<Meeting>& meeting) {
    auto session = std::make_shared<MeetingSession>();
    session->setParentLecture(meeting);
    session->setStatus(SessionStatus::free);
    session->setLength(1);
    session->setLocation(-1, -1);
    // The school comes first because addSession assigns the id. The meeting and the log line below
    // then see the final one.
    addSession(session);
    meeting->addSession(session);
    LoggingSystem::logInfo("Meeting " + std::to_string(meeting->id) + " (\"" + meeting->getName() +
                           "\") had no session; created session " + std::to_string(session->id));
    return session;
}

std::shared_ptr<TimeCollection> School::addTimeCollection(const std::shared_ptr<TimeCollection>& collection) {
    _idGenerator.assign(IdKind::timeCollection, *collection);
    // Tested before anything is connected, so a collection already held does not get a second
    // listener or a second place in the time monitor.
    if (holdsId(_timeCollections, collection->id)) return collection;
    _timeCollections.push_back(collection);
    collection->setSchool(_self());
    _timeMonitor->addCollection(collection);
    // The connection is stored in the school itself. Capturing a shared_ptr here would make the
    // school keep itself alive, and its destructor would not run.
    std::weak_ptr<School> weakSelf = _self();
    // The connection is kept next to its collection so that removeTimeCollection can drop exactly
    // this one. While it is held, a change in the collection ends up in timeChanged().
    _timeConnections.emplace_back(collection, collection->addListener([weakSelf] {
        if (auto school = weakSelf.lock()) school->timeChanged();
    }));
    notifyListeners();
    return collection;
}

// ---- Removing and reconciling ----

void School::_markSessionResourcesStale() {
    // Sessions cache their teachers, rooms and groups. After a teacher or room has been removed,
    // those caches may still hold it and have to be built again.
    for (const auto& session : _sessions) session->markResourcesStale();
}

// Listeners hear of the removal while the professor is still listed and intact; only then is it
// marked deleted, released and erased. False when the id is not held.
bool School::removeProfessor(std::int64_t wantedId) {
    const auto it =
        std::find_if(_professors.begin(), _professors.end(), [&](const auto& p) { return p->id == wantedId; });
    if (it == _professors.end()) return false;
    // An index, because iterators do not survive a growing vector while listeners run. It is right
    // only as long as no listener inserts into, removes from or re-sorts _professors during the
    // event.
    const auto position = it - _professors.begin();
    // This copy keeps the professor alive after the erase, whoever else holds it.
    const auto professor = *it;
    _fireEvent(SchoolEventType::delete_, professor);
    professor->setDeleted();
    professor->releaseResources();
    _professors.erase(_professors.begin() + position);
    _markSessionResourcesStale();
    notifyListeners();
    return true;
}

// Same order as removeProfessor: event, mark, release, erase, and then the sessions' caches, so
// that no session goes on using the removed room.
bool School::removeRoom(std::int64_t wantedId) {
    const auto it = std::find_if(_rooms.begin(), _rooms.end(), [&](const auto& r) { return r->id == wantedId; });
    if (it == _rooms.end()) return false;
    const auto position = it - _rooms.begin();
    const auto room = *it;
    _fireEvent(SchoolEventType::delete_, room);
    room->setDeleted();
    room->releaseResources();
    _rooms.erase(_rooms.begin() + position);
    _markSessionResourcesStale();
    notifyListeners();
    return true;
}

// Takes the meeting's sessions out of the school before the meeting itself, after telling
// listeners while everything is still in place.
bool School::removeMeeting(std::int64_t wantedId) {
    const auto it = std::find_if(_meetings.begin(), _meetings.end(), [&](const auto& m) { return m->id == wantedId; });
    if (it == _meetings.end()) return false;
    const auto position = it - _meetings.begin();
    const auto meeting = *it;
    _fireEvent(SchoolEventType::delete_, meeting);
    for (const auto& session : meeting->getSessions()) {
        // Caught for each session, so a failure with one is logged and the others, and the
        // meeting, are still removed.
        try {
            const std::string text = std::to_string(session->id);
            const auto held = std::find_if(_sessions.begin(), _sessions.end(),
                                           [&](const auto& present) { return std::to_string(present->id) == text; });
            if (held == _sessions.end()) continue;
            _sessions.erase(held);
            // Erasing shifts the later sessions, and the index assumes that its count matches the
            // front of the list. Unlike removeSession, this path clears the whole index instead of
            // adjusting it.
            _invalidateSessionIndex();
            reconcileSessionReferences();
            notifyListeners();
        } catch (const std::exception& error) {
            LogSink::write(std::string("error: Error removing meeting session: ") + error.what());
        }
    }
    meeting->setDeleted();
    meeting->releaseResources();
    _meetings.erase(_meetings.begin() + position);
    notifyListeners();
    return true;
}

bool School::removeStandBy(std::int64_t wantedId) {
    const auto it = std::find_if(_standBys.begin(), _standBys.end(), [&](const auto& b) { return b->id == wantedId; });
    if (it == _standBys.end()) return false;
    const auto position = it - _standBys.begin();
    const auto standBy = *it;
    _fireEvent(SchoolEventType::delete_, standBy);
    // Each teacher reports its own failure to let go of the duty.
    for (const auto& professor : professors()) professor->deleteStandBy(*standBy);
    standBy->setDeleted();
    // The qualified call runs only the base class version and bypasses any override in StandBy.
    standBy->MVObject::releaseResources();
    _standBys.erase(_standBys.begin() + position);
    notifyListeners();
    return true;
}

bool School::removeSession(std::string_view text) {
    const auto value = text::parseDecimal(text);
    // True when the text is the plain form of the number, so ids can be compared as integers
    // without building a text per session. For "007" it is false, and since no id prints that way,
    // nothing is removed.
    const bool plain = value && std::to_string(*value) == text;
    const auto it = std::find_if(_sessions.begin(), _sessions.end(), [&](const auto& session) {
        return plain ? session->id == *value : std::to_string(session->id) == text;
    });
    if (it == _sessions.end()) return false;
    // Held on to because the index entry is compared with this session after it has left the list.
    const auto removed = *it;
    const auto position = static_cast<std::int64_t>(it - _sessions.begin());
    _sessions.erase(it);
    // The index keeps every other entry: the sessions before the removed one keep their places,
    // and those after it were either indexed already or are indexed on the next look-up.
    if (_sessionIndexCount < 0 || position >= _sessionIndexCount) {
        if (_sessionIndexCount > static_cast<std::int64_t>(_sessions.size())) _invalidateSessionIndex();
    } else {
        // The entry goes only if it belongs to the removed session. Where ids repeat, it may
        // belong to another session that is still held.
        if (const auto entry = _sessionIndex.find(removed->id);
            entry != _sessionIndex.end() && entry->second == removed)
            _sessionIndex.erase(entry);
        // One session fewer at the front of the list. With 10 sessions and 8 indexed, removing
        // position 3 leaves 9 and 7, and the next look-up starts at position 7, the first one not
        // indexed. Without the decrement it would start at 8 and skip one.
        --_sessionIndexCount;
    }
    // Inside a SessionRemovals scope the walk over all holders is postponed, so removing many
    // sessions costs one reconciliation. Until the scope ends, rooms, teachers, lectures and
    // meetings may still list removed ids.
    if (_removalScopes > 0) {
        _reconcileDue = true;
    } else {
        reconcileSessionReferences();
    }
    notifyListeners();
    return true;
}

School::SessionRemovals::~SessionRemovals() {
    // Only the outermost scope goes on, and only if a session was removed. With two nested scopes
    // and three removals, the inner one lowers the count to 1 and returns, leaving the flag set;
    // the outer one reaches 0, clears the flag and reconciles once.
    if (--_school._removalScopes > 0 || !std::exchange(_school._reconcileDue, false)) return;
    // A destructor is noexcept by default, so an exception leaving it would end the program. It is
    // logged instead.
    try {
        _school.reconcileSessionReferences();
    } catch (const std::exception& error) {
        LogSink::write(std::string("error: Error reconciling session references: ") + error.what());
    }
}

// removeCourse, removeCourseLecture, removeStudentGroup and removeGroupLectureSessions are in
// school_course_removal.cpp.

bool School::removeProfessorProfile(std::int64_t wantedId) {
    const auto it = std::find_if(_professorProfiles.begin(), _professorProfiles.end(),
                                 [&](const auto& profile) { return profile->id == wantedId; });
    if (it == _professorProfiles.end()) return false;
    const auto position = it - _professorProfiles.begin();
    const auto profile = *it;
    // Teachers give up the profile while it is still in the list, so getProfile() can be asked for
    // each of them before the profile goes.
    for (const auto& professor : professors()) {
        const auto own = professor->getProfile();
        if (own && own->id == wantedId) professor->setProfileID(std::nullopt);
    }
    _professorProfiles.erase(_professorProfiles.begin() + position);
    // Fired after the erase, in contrast to removeProfessor, so listeners no longer find the
    // profile in the school and must use the object in the event.
    _fireEvent(SchoolEventType::delete_, profile);
    notifyListeners();
    return true;
}

bool School::removeLectureProfile(std::int64_t wantedId) {
    const auto profile = findLectureProfileById(wantedId);
    if (!profile) return false;
    // Passes the local pointer and not the list's element, because deleteLectureProfile still uses
    // its argument after erasing.
    deleteLectureProfile(profile);
    return true;
}

// Also works for a profile that is not in the list: references to its id are cleared and the event
// is fired all the same. The argument is a reference read after the erase, so it must not be an
// element of _lectureProfiles itself.
void School::deleteLectureProfile(const std::shared_ptr<LectureProfile>& profile) {
    if (!profile) return;
    const auto it = std::find_if(_lectureProfiles.begin(), _lectureProfiles.end(),
                                 [&](const auto& present) { return present->equals(profile.get()); });
    if (it != _lectureProfiles.end()) _lectureProfiles.erase(it);
    const std::string text = std::to_string(profile->id);
    for (const auto& lecture : getGroupLectures()) {
        // Lectures refer to their profile by id text, so the reference is cleared here to keep it
        // from outliving the profile.
        if (lecture->lectureProfileID() == text) lecture->setLectureProfileID(std::nullopt);
    }
    _fireEvent(SchoolEventType::delete_, profile);
    notifyListeners();
}

bool School::removeLectureRelation(const std::shared_ptr<LectureRelation>& relation) {
    if (!relation) return false;
    // The very object first. Relations added here carry no id of their own (all 0), so an id
    // match alone would remove some other relation of the kind; an unsaved id matches by rule.
    auto it = std::find(_lectureRelations.begin(), _lectureRelations.end(), relation);
    if (it == _lectureRelations.end()) {
        // Reached when the caller holds a different object, such as a copy. A saved relation is
        // then matched by equals; one with id 0 is matched by content, among relations that have
        // id 0 too.
        it = std::find_if(_lectureRelations.begin(), _lectureRelations.end(), [&](const auto& present) {
            return relation->id != 0 ? present->equals(relation.get())
                                     : present->id == 0 && present->sameRelation(*relation);
        });
    }
    if (it == _lectureRelations.end()) return false;
    _lectureRelations.erase(it);
    notifyListeners();
    return true;
}

bool School::removeTimeCollection(std::int64_t wantedId) {
    // The only collection cannot go, and the test of begin() below also protects the first one
    // while others exist, since getTimeCollection() hands it out as the main one.
    if (_timeCollections.size() <= 1) return false;
    const auto it = std::find_if(_timeCollections.begin(), _timeCollections.end(),
                                 [&](const auto& collection) { return collection->id == wantedId; });
    if (it == _timeCollections.end() || it == _timeCollections.begin()) return false;
    const auto collection = *it;
    if (_timeMonitor) _timeMonitor->removeCollection(collection);
    // Dropping the connection stops the school listening to the collection.
    std::erase_if(_timeConnections, [&](const auto& entry) {
        const auto held = entry.first.lock();
        // Entries whose collection no longer exists are cleared out on the same occasion.
        return !held || held == collection;
    });
    // Searched for again instead of reusing the iterator from before the monitor was called.
    _timeCollections.erase(std::find(_timeCollections.begin(), _timeCollections.end(), collection));
    notifyListeners();
    return true;
}

// Gathers the ids of the sessions still held and has each group lecture, room, professor and
// meeting keep only those. Returns the sum of what they report. It visits the whole school, so
// removals in bulk belong in a SessionRemovals scope.
std::int64_t School::reconcileSessionReferences() {
    std::vector<std::int64_t> ids;
    ids.reserve(_sessions.size());
    for (const auto& session : _sessions) ids.push_back(session->id);
    const LiveSessionIds live(std::move(ids));
    std::int64_t removed = 0;
    for (const auto& lecture : getGroupLectures()) removed += lecture->retainSessionIDs(live);
    for (const auto& room : rooms()) removed += room->retainSessionIDs(live);
    for (const auto& professor : professors()) removed += professor->retainSessionIDs(live);
    for (const auto& meeting : meetings()) removed += meeting->retainSessionIDs(live);
    return removed;
}

// ---- Cycles and seminars ----

// Courses, teachers and course lectures name their cycle or seminar by text, so the school's
// operations on the two lists rewrite those references too. References are matched exactly; the
// duplicate test ignores letter case and surrounding blanks.

bool School::_namesListHolds(const std::vector<std::string>& list, std::string_view candidate) {
    // The candidate is not trimmed here, so callers must pass it trimmed; the entries are trimmed,
    // as they may have come in with blanks.
    const std::string wanted = text::toLower(candidate);
    return std::any_of(list.begin(), list.end(),
                       [&](const std::string& name) { return text::toLower(text::trim(name)) == wanted; });
}

// The key is lower-cased but not trimmed, unlike in sortByNameKey, so an entry with a leading
// blank sorts ahead of the letters.
void School::_sortNamesList(std::vector<std::string>& list) {
    std::vector<std::pair<std::u16string, std::string>> keyed;
    keyed.reserve(list.size());
    for (auto& name : list) keyed.emplace_back(text::toUtf16(text::toLower(name)), std::move(name));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i) list[i] = std::move(keyed[i].second);
}

namespace {

// The duplicate test of a rename: the renamed entry (its first exact match) is left out, so
// renaming "maths" to "Maths" is not refused by the entry itself.
bool schoolRenameFindsDuplicate(const std::vector<std::string>& list, std::string_view candidate,
                                std::string_view renamed) {
    const std::string wanted = text::toLower(candidate);
    bool skipped = false;
    for (const auto& name : list) {
        // Just one entry is excused. With "maths" and "Maths" both listed, renaming "maths" to
        // "MATHS" skips the first, meets the second and is refused.
        if (!skipped && name == renamed) {
            skipped = true;
            continue;
        }
        if (text::toLower(text::trim(name)) == wanted) return true;
    }
    return false;
}

// Exact match only, and no effect when the name is absent, so deleting an unlisted name still goes
// on to clear references to it.
void eraseFirstName(std::vector<std::string>& list, std::string_view name) {
    const auto it = std::find(list.begin(), list.end(), name);
    if (it != list.end()) list.erase(it);
}

// The school writes the field itself; outside loading the course hears of it as a change.
void rewriteCycle(Course& course, std::string value) {
    course.cycle = std::move(value);
    // The field is already set at this point; loading suppresses only the event and the
    // notification.
    if (course.isLoading()) return;
    course.processMVObjectEvent(MVObjectEvent{MVObjectEventType::change, &course});
    course.notifyListeners();
}

}  // namespace

// The trimmed form is stored and compared, so adding " maths " next to "Maths" returns false and
// leaves the list as it was.
bool School::addCycle(std::string_view name) {
    const std::string trimmed = text::trim(name);
    if (_namesListHolds(_cycles, trimmed)) return false;
    _cycles.push_back(trimmed);
    _sortNamesList(_cycles);
    notifyListeners();
    return true;
}

bool School::changeCycle(std::string_view oldName, std::string_view newName) {
    const std::string trimmed = text::trim(newName);
    // Tested before anything is written, so a refused rename leaves both the courses and the list
    // untouched.
    if (schoolRenameFindsDuplicate(_cycles, trimmed, oldName)) return false;
    // oldName is compared again for each course while matching ones are being overwritten, so it
    // must not be a view of a course's own cycle text.
    for (const auto& course : courses()) {
        if (course->cycle == oldName) rewriteCycle(*course, trimmed);
    }
    // An oldName missing from the list does not stop the rename: courses carrying it are rewritten
    // and the new name is added.
    eraseFirstName(_cycles, oldName);
    _cycles.push_back(trimmed);
    _sortNamesList(_cycles);
    notifyListeners();
    return true;
}

// Courses of this cycle are left with an empty text. The name is still read after the list entry
// is erased, so it must be the caller's own text and not a view into _cycles.
void School::deleteCycle(std::string_view name) {
    eraseFirstName(_cycles, name);
    for (const auto& course : courses()) {
        if (course->cycle == name) rewriteCycle(*course, "");
    }
    notifyListeners();
}

bool School::addSeminar(std::string_view name) {
    const std::string trimmed = text::trim(name);
    if (_namesListHolds(_seminars, trimmed)) return false;
    _seminars.push_back(trimmed);
    _sortNamesList(_seminars);
    notifyListeners();
    return true;
}

// Works like changeCycle, with the references in course lectures and teachers rewritten before the
// list changes.
bool School::changeSeminar(std::string_view oldName, std::string_view newName) {
    const std::string trimmed = text::trim(newName);
    if (schoolRenameFindsDuplicate(_seminars, trimmed, oldName)) return false;
    _rewriteSeminar(oldName, trimmed);
    eraseFirstName(_seminars, oldName);
    _seminars.push_back(trimmed);
    _sortNamesList(_seminars);
    notifyListeners();
    return true;
}

void School::deleteSeminar(std::string_view name) {
    // As in deleteCycle, the name is used again after this erase and must not be a view into
    // _seminars.
    eraseFirstName(_seminars, name);
    _rewriteSeminar(name, std::nullopt);
    notifyListeners();
}

void School::_rewriteSeminar(std::string_view oldName, const std::optional<std::string>& value) {
    // Pseudo-lectures included: every course lecture of every course, then every teacher.
    for (const auto& course : courses()) {
        for (const auto& lecture : course->courseLectures()) {
            if (lecture->seminar() != oldName) continue;
            lecture->setSeminar(value);
            lecture->notifyListeners();
        }
    }
    for (const auto& professor : professors()) {
        if (professor->seminar() == oldName) professor->setSeminar(value);
    }
}

// ---- Sessions: generation, Lunch and Break, time changes ----

School::SessionFactory& School::sessionFactory() {
    // One factory shared by all schools of the process, created empty on the first call. The
    // reference lets a caller install a factory by assigning to the result.
    static SessionFactory factory;
    return factory;
}

std::shared_ptr<Session> School::createSimpleLectureSession() {
    // With no factory installed, a plain StandBySession serves as the session.
    if (const auto& factory = sessionFactory()) return factory();
    return std::make_shared<StandBySession>();
}

// Makes the weekly sessions of a group lecture, adds them to the school and returns how many were
// made. It does not clear away sessions the lecture already has, so a second call adds a second
// set.
std::int64_t School::generateSessionsForGroupLecture(const std::shared_ptr<GroupLecture>& lecture) {
    const std::string lectureId = std::to_string(lecture->id);
    DeveloperLog::trace("=== generateSessionsForGroupLecture START ===");
    DeveloperLog::trace("  GroupLecture: " + lecture->getName() + " (ID: " + lectureId + ")");
    DeveloperLog::trace("  Current sessions in GroupLecture BEFORE generation: " +
                        std::to_string(lecture->sessions().size()));
    std::int64_t count = lecture->getSessionsPerWeek();
    DeveloperLog::trace("  sessionsPerWeek from getSessionsPerWeek(): " + std::to_string(count));

    std::vector<std::int64_t> lengths;
    const auto courseLecture = lecture->courseLecture();
    bool special = false;
    if (courseLecture) {
        // The ids -10 and -11 mark the lunch and break lectures, which have counts of their own.
        if (courseLecture->id == -10 || courseLecture->id == -11) {
            special = true;
            const bool lunch = courseLecture->id == -10;
            const auto own = courseLecture->sessionsPerWeek();
            // The lecture's own number wins if positive. Otherwise lunch gets 5 sessions and break
            // gets 40.
            count = own > 0 ? own : (lunch ? 5 : 40);
            DeveloperLog::trace(std::string("  Special lecture (") + (lunch ? "lunch" : "break") +
                                "): adjusted sessionsPerWeek to " + std::to_string(count));
        }
        const auto& distribution = courseLecture->getDistribution();
        // A distribution is used whole or not at all. {2, 2, 1} gives three sessions of those
        // lengths whatever the weekly count says, while {2, 0, 1} is ignored because of the zero.
        // Lunch and break do not use one.
        const bool usable = !special && !distribution.empty() &&
                            std::all_of(distribution.begin(), distribution.end(), [](std::int64_t v) { return v > 0; });
        if (usable) lengths = distribution;
    }
    // Without a usable distribution there are count sessions of length 1. A negative count is
    // raised to 0 first, because cast to size_t it would become an enormous size.
    if (lengths.empty()) lengths.assign(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)), 1);

    std::string listed;
    for (std::size_t i = 0; i < lengths.size(); ++i) listed += (i ? ", " : "") + std::to_string(lengths[i]);
    const std::string total = std::to_string(lengths.size());
    DeveloperLog::trace("  Generating " + total + " sessions for GroupLecture " + lectureId + " (lengths [" + listed +
                        "])");

    std::int64_t made = 0;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        auto session = createSimpleLectureSession();
        session->setLecture(lecture);
        // The status field is written directly, so the notification that follows is made by hand.
        // The session is not in the school yet at this point.
        session->status = SessionStatus::free;
        session->notifyListeners();
        session->setBaseLength(lengths[i]);
        session->notifyListeners();
        DeveloperLog::trace("    Creating session " + std::to_string(i + 1) + "/" + total + " length " +
                            std::to_string(lengths[i]) + " (ID: " + std::to_string(session->id) + ")");
        // Must come before addSessionID, because the session gets its id here. In the other order
        // the lecture would record the text of an id the session does not keep.
        addSession(session);
        lecture->addSessionID(std::to_string(session->id));
        ++made;
    }
    DeveloperLog::trace("  Sessions created: " + std::to_string(made));
    DeveloperLog::trace("  Current sessions in GroupLecture AFTER generation: " +
                        std::to_string(lecture->sessions().size()));
    DeveloperLog::trace("=== generateSessionsForGroupLecture END ===");
    return made;
}

// The Lunch and Break enforcement (applyLunchBreakConstraintsForGroup, _applyLunchBreakConstraints,
// _clearSpecialSessions, _enforceSpecialSession) is in school_lunch_break.cpp.

// The time changes (timeChanged, structuralTimeChange, changeCourseTimeCollection) are in
// school_time_changes.cpp.

// The school body (writer, reader, load-time repairs) is in school_body.cpp.

void School::bindWisherToMainCollection(Wisher* wisher) const {
    if (!wisher) return;
    // A school without a time collection leaves the wisher with whatever collection it had.
    if (auto collection = getTimeCollection()) wisher->setTimeCollection(collection);
}

}  // namespace morvalen
