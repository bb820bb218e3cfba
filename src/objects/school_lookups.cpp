/*
 * Answers a school's id look-ups from hash maps that are filled once, instead of walking its lists
 * for each question. A SchoolLookupScope enters its school in the thread's list of open scopes, or
 * raises the depth of the entry already there, and SchoolLookups::of finds the maps through that
 * list. A getter fills its table at the first call and reads it afterwards, so the school must
 * stay unchanged in between. The teacher and room tables store positions in the list
 * groupLectures() builds and must not outlive it. Closing the last scope hands the maps back, and
 * releaseOne empties them step by step.
 */
#include "objects/school_lookups.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <string>

#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/id_text.h"
#include "objects/known_cast.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "utils/text.h"

namespace morvalen {

namespace {

// An unknown key gives a null pointer and leaves the map as it was, which operator[] would not.
template <typename Map, typename Key>
typename Map::mapped_type answer(const Map& map, const Key& key) {
    const auto found = map.find(key);
    return found == map.end() ? nullptr : found->second;
}

// try_emplace leaves an existing entry alone, so of two elements with id 7 the earlier in the list
// is the one found. The elements must not be null, as their ids are read here.
template <typename T>
std::unordered_map<std::int64_t, std::shared_ptr<T>> byId(const std::vector<std::shared_ptr<T>>& list) {
    std::unordered_map<std::int64_t, std::shared_ptr<T>> map;
    for (const auto& element : list) map.try_emplace(element->id, element);
    return map;
}

// One entry per school and thread, matched by the school's address. The maps sit behind a
// unique_ptr, so a pointer from SchoolLookups::of stays valid when the vector moves its entries.
struct OpenScope {
    const School* school;
    // Scopes open on the school: an outer one makes it 1, a nested one 2, and the maps leave with
    // the close that brings it to 0.
    int depth;
    std::unique_ptr<SchoolLookups> lookups;
};

// Being thread_local, the list shows a thread only its own scopes. A scope closed on another
// thread would not find its entry.
std::vector<OpenScope>& openScopes() {
    thread_local std::vector<OpenScope> scopes;
    return scopes;
}

}  // namespace

SchoolLookupScope::SchoolLookupScope(const School& school) : SchoolLookupScope(school, nullptr) {}

// When the school is already open on this thread, the maps in use stay and `kept` is dropped with
// the parameter.
SchoolLookupScope::SchoolLookupScope(const School& school, std::unique_ptr<SchoolLookups> kept) : _school(school) {
    auto& scopes = openScopes();
    for (auto& scope : scopes) {
        if (scope.school == &school) {
            ++scope.depth;
            return;
        }
    }
    // Maps are bound to one school object by reference, so those of another school are replaced by
    // new, empty ones.
    if (!kept || &kept->school() != &school) kept = std::make_unique<SchoolLookups>(school);
    scopes.push_back({&school, 1, std::move(kept)});
}

// The result of close() is discarded, so the maps of a last scope are destroyed here. After an
// explicit close() this does nothing.
SchoolLookupScope::~SchoolLookupScope() {
    close();
}

std::unique_ptr<SchoolLookups> SchoolLookupScope::close() {
    if (!_open) return nullptr;
    // Cleared before the search so that the destructor, running after an explicit close(), cannot
    // lower the depth a second time and end an outer scope early.
    _open = false;
    auto& scopes = openScopes();
    for (auto it = scopes.begin(); it != scopes.end(); ++it) {
        if (it->school == &_school) {
            if (--it->depth != 0) return nullptr;
            // Taken out before the erase, which would destroy the maps along with the entry.
            auto lookups = std::move(it->lookups);
            scopes.erase(it);
            return lookups;
        }
    }
    return nullptr;
}

// Searches the calling thread's scopes only. The pointer is borrowed and is good until the
// school's last scope closes.
SchoolLookups* SchoolLookups::of(const School& school) {
    auto& scopes = openScopes();
    if (scopes.empty()) return nullptr;
    for (auto& scope : scopes) {
        if (scope.school == &school) return scope.lookups.get();
    }
    return nullptr;
}

// Goes course by course, then held group by held group. The index in this list is the position the
// teacher and room tables store, so a changed order or a left-out entry would make them point at
// other lectures.
const std::vector<std::shared_ptr<GroupLecture>>& SchoolLookups::groupLectures() {
    // An empty optional means not built yet. A school without lectures gets an engaged, empty list
    // and is not walked again.
    if (!_groupLectures) {
        _groupLectures.emplace();
        for (const auto& course : _school.courses()) {
            for (const auto& group : course->heldStudentGroups()) {
                _groupLectures->insert(_groupLectures->end(), group->heldLectures().begin(),
                                       group->heldLectures().end());
            }
        }
    }
    return *_groupLectures;
}

std::shared_ptr<Professor> SchoolLookups::professor(std::int64_t id) {
    if (!_professors) _professors = byId(_school.professors());
    return answer(*_professors, id);
}

std::shared_ptr<RoomInstance> SchoolLookups::room(std::int64_t id) {
    if (!_rooms) _rooms = byId(_school.rooms());
    return answer(*_rooms, id);
}

std::shared_ptr<Meeting> SchoolLookups::meeting(std::int64_t id) {
    if (!_meetings) _meetings = byId(_school.meetings());
    return answer(*_meetings, id);
}

std::shared_ptr<StudentGroup> SchoolLookups::group(std::int64_t id) {
    if (!_groups) {
        _groups.emplace();
        for (const auto& course : _school.courses()) {
            // A group id found in two courses stays with the earlier course.
            for (const auto& each : course->studentGroups()) _groups->try_emplace(each->id, each);
        }
    }
    return answer(*_groups, id);
}

// Keys are the ids as std::to_string writes them, so the match is by exact text: "7" finds id 7,
// while "07" finds nothing.
std::shared_ptr<CourseLecture> SchoolLookups::courseLecture(std::string_view text) {
    if (!_courseLectures) {
        _courseLectures.emplace();
        for (const auto& course : _school.courses()) {
            for (const auto& lecture : course->courseLectures())
                _courseLectures->try_emplace(std::to_string(lecture->id), lecture);
        }
    }
    // The sessions of one lecture ask one after another for the same course lecture.
    if (_lastCourseLectureText && *_lastCourseLectureText == text) return _lastCourseLecture;
    // A miss is remembered as well: the same unknown text asked again gets the kept null without
    // another search.
    _lastCourseLecture = answer(*_courseLectures, std::string(text));
    // Copies the text, because the caller's string_view may not outlive the call.
    _lastCourseLectureText.emplace(text);
    return _lastCourseLecture;
}

std::shared_ptr<GroupLecture> SchoolLookups::groupLecture(std::string_view text) {
    if (!_groupLecturesByText) {
        _groupLecturesByText.emplace();
        for (const auto& lecture : groupLectures())
            _groupLecturesByText->try_emplace(std::to_string(lecture->id), lecture);
    }
    return answer(*_groupLecturesByText, std::string(text));
}

// One map covers three kinds of lecture, and the order of filling settles shared ids: if a group
// lecture and a course lecture both have id 5, "5" gives the group lecture, since try_emplace
// keeps the first.
std::shared_ptr<Lecture> SchoolLookups::lecture(std::string_view text) {
    if (!_lectures) {
        _lectures.emplace();
        // Group lectures and, right after each multi-lecture, its sub-lectures; then course lectures.
        for (const auto& lecture : groupLectures()) {
            _lectures->try_emplace(std::to_string(lecture->id), lecture);
            const auto multi = std::dynamic_pointer_cast<GroupMultiLecture>(lecture);
            if (!multi) continue;
            for (const auto& sub : multi->subLectures()) _lectures->try_emplace(std::to_string(sub->id), sub);
        }
        for (const auto& course : _school.courses()) {
            for (const auto& each : course->courseLectures()) _lectures->try_emplace(std::to_string(each->id), each);
        }
    }
    return answer(*_lectures, std::string(text));
}

// Packs all teachers' positions into one vector by a counting sort. Take the pairs (7,0), (9,0),
// (7,2): the counts are 2 for teacher 7 and 1 for teacher 9. If 7 comes first in the map, its
// range starts at 0 and that of 9 at 2, the positions become 0, 2, 0, and asking for 7 gives 0 and
// 2.
std::span<const std::size_t> SchoolLookups::groupLecturePositionsOf(std::int64_t professorId) {
    const auto& lectures = groupLectures();
    if (!_lecturePositionsOfProfessor) {
        // Positions first, for every teacher in one pass; a teacher's list is made when asked
        // (most passes ask for a few teachers, not all).
        auto& made = _lecturePositionsOfProfessor.emplace();
        // (teacher, position) in the order of the lectures, then counted per teacher and put in
        // each teacher's place in that order.
        std::vector<std::pair<std::int64_t, std::size_t>> pairs;
        // Numbers already taken from the current lecture, so that two texts reading as the same
        // teacher add one pair and the lecture is not listed twice for that teacher.
        std::vector<std::int64_t> listed;
        for (std::size_t position = 0; position < lectures.size(); ++position) {
            const auto& lecture = lectures[position];
            // A multi-lecture answers only for a teacher object, never for a bare id.
            if (!lecture || knownCast<const GroupMultiLecture>(lecture.get())) continue;
            // A teacher is asked for by number: a text that does not read as one names nobody.
            const auto& texts = lecture->professorIdTexts();
            listed.clear();
            for (const auto& text : texts) {
                const auto number = writtenId(text);
                if (!number || std::find(listed.begin(), listed.end(), *number) != listed.end()) continue;
                listed.push_back(*number);
                pairs.emplace_back(*number, position);
            }
        }
        // For now `second` is only a counter; operator[] starts it at zero for a new teacher.
        for (const auto& [teacher, position] : pairs) ++made.ranges[teacher].second;
        std::size_t from = 0;
        for (auto& [teacher, range] : made.ranges) {
            const auto count = range.second;
            // Both ends are set to the teacher's start, and `second` then serves as the write
            // cursor below. The map's iteration order doesn't matter, as each start is stored with
            // its teacher.
            range = {from, from};
            from += count;
        }
        made.positions.resize(pairs.size());
        // Each write moves `second` on by one, so it finishes as the end of the range. The pairs
        // were collected by rising position, which keeps each teacher's positions in school order.
        for (const auto& [teacher, position] : pairs) made.positions[made.ranges[teacher].second++] = position;
    }
    const auto& made = *_lecturePositionsOfProfessor;
    const auto found = made.ranges.find(professorId);
    if (found == made.ranges.end()) return {};
    // The span looks into the stored vector and is void once releaseOne drops this table.
    return std::span<const std::size_t>(made.positions.data() + found->second.first,
                                        found->second.second - found->second.first);
}

// Turns the teacher's positions into lecture pointers once and keeps the list. An unordered_map
// does not move its elements when it grows, so a returned reference survives later calls for other
// teachers.
const std::vector<std::shared_ptr<GroupLecture>>& SchoolLookups::groupLecturesOf(std::int64_t professorId) {
    if (const auto made = _lecturesOfProfessor.find(professorId); made != _lecturesOfProfessor.end()) {
        return made->second;
    }
    // Teachers without lectures share this one empty list and get no entry of their own.
    static const std::vector<std::shared_ptr<GroupLecture>> none;
    const auto positions = groupLecturePositionsOf(professorId);
    if (positions.empty()) return none;
    const auto& lectures = groupLectures();
    std::vector<std::shared_ptr<GroupLecture>> taught;
    taught.reserve(positions.size());
    for (const auto position : positions) taught.push_back(lectures[position]);
    return _lecturesOfProfessor.emplace(professorId, std::move(taught)).first->second;
}

// Sorts the lectures on the first call into those filed under room id texts and those that concern
// every room, then joins the two for the room asked for and keeps the result.
const std::vector<std::shared_ptr<GroupLecture>>& SchoolLookups::groupLecturesNearRoom(std::int64_t roomId) {
    if (const auto found = _lecturesNearRoom.find(roomId); found != _lecturesNearRoom.end()) return found->second;
    const auto& lectures = groupLectures();
    if (!_lecturePositionsByRoom) {
        _lecturePositionsByRoom.emplace();
        for (std::size_t position = 0; position < lectures.size(); ++position) {
            const auto& lecture = lectures[position];
            if (!lecture) continue;
            if (dynamic_cast<const GroupMultiLecture*>(lecture.get())) {
                _lecturePositionsNearEveryRoom.push_back(position);
                continue;
            }
            std::vector<std::string> texts;
            // The texts are filed only after all sources have been read, so a throw halfway leaves
            // no partial entry under some rooms.
            try {
                texts = lecture->roomIDs();
                if (const auto* sub = dynamic_cast<const GroupSubLecture*>(lecture.get())) {
                    texts.insert(texts.end(), sub->subRoomIDs().begin(), sub->subRoomIDs().end());
                }
                if (const auto course = lecture->courseLecture()) {
                    texts.insert(texts.end(), course->roomIDs().begin(), course->roomIDs().end());
                }
                if (const auto group = lecture->studentGroup()) {
                    for (const auto& room : group->getRooms())
                        if (room) texts.push_back(std::to_string(room->id));
                }
            } catch (const std::exception&) {
                // A lecture whose rooms cannot be read is asked by every room, as in the plain walk.
                _lecturePositionsNearEveryRoom.push_back(position);
                // Skips the filing below. A position in both lists would come out of the merge
                // twice.
                continue;
            }
            // A room may be named by the lecture and again by its course lecture or group. Without
            // removing repeats its list would hold the same position more than once.
            std::sort(texts.begin(), texts.end());
            texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
            for (const auto& text : texts) (*_lecturePositionsByRoom)[text].push_back(position);
        }
    }
    // A copy, as the shared list must stay as it is for other rooms. A room no lecture names still
    // gets these lectures.
    std::vector<std::size_t> positions = _lecturePositionsNearEveryRoom;
    if (const auto named = _lecturePositionsByRoom->find(std::to_string(roomId));
        named != _lecturePositionsByRoom->end()) {
        std::vector<std::size_t> merged;
        merged.reserve(positions.size() + named->second.size());
        // Both lists rise and have no position in common, so the merge restores school order: 1, 4
        // for every room and 0, 2 for this one give 0, 1, 2, 4.
        std::merge(positions.begin(), positions.end(), named->second.begin(), named->second.end(),
                   std::back_inserter(merged));
        positions = std::move(merged);
    }
    std::vector<std::shared_ptr<GroupLecture>> near;
    near.reserve(positions.size());
    for (const auto position : positions) near.push_back(lectures[position]);
    return _lecturesNearRoom.emplace(roomId, std::move(near)).first->second;
}

const std::vector<std::shared_ptr<GroupLecture>>& SchoolLookups::groupLecturesOfCourseLecture(
    std::int64_t courseLectureId) {
    if (!_lecturesOfCourseLecture) _lecturesOfCourseLecture.emplace();
    // Each id asked for is gathered on its own: a run asks for the two pause lectures only, and
    // filing every lecture under its course lecture cost more than reading the ids twice.
    const auto [found, gather] = _lecturesOfCourseLecture->try_emplace(courseLectureId);
    // True only when the id was newly inserted. An id without lectures keeps its empty list and is
    // not gathered again.
    if (gather) {
        for (const auto& lecture : groupLectures()) {
            const auto& courseId = lecture->courseLectureID();
            // Compares numbers, not texts; a text that does not parse equals no id and is passed
            // over.
            if (courseId && text::parseDecimal(*courseId) == courseLectureId) found->second.push_back(lecture);
        }
    }
    return found->second;
}

// Null means nothing is kept yet, whereas a pointer to an empty list means the lecture is known to
// have no sessions.
const std::vector<std::shared_ptr<Session>>* SchoolLookups::keptSessions(const GroupLecture& lecture) const {
    return _sessionsOfLecture.find(lecture);
}

void SchoolLookups::keepSessions(const GroupLecture& lecture, std::vector<std::shared_ptr<Session>> sessions) {
    _sessionsOfLecture.put(lecture, std::move(sessions));
}

// Settles first whose sessions are meant, then tries the cheapest source first: the kept list, a
// read straight into these maps, and last the plain sessions() call, whose result is stored here.
const std::vector<std::shared_ptr<Session>>& SchoolLookups::sessionsOf(GroupLecture& lecture) {
    static const std::vector<std::shared_ptr<Session>> none;
    GroupLecture* owner = &lecture;
    // A sub-lecture's sessions are its multi-lecture's, as its getSessions answers.
    if (auto* sub = knownCast<GroupSubLecture>(&lecture)) {
        const auto parent = sub->getGroupMultiLecture();
        if (!parent) return none;
        owner = parent.get();
    }
    if (const auto* kept = keptSessions(*owner)) return *kept;
    // Read as sessions() reads them, straight into these maps when the lecture is of this school.
    if (const auto* kept = owner->sessionsKeptIn(*this)) return *kept;
    auto read = owner->sessions();
    // Looked up again because sessions() may itself have recorded its result in this scope; that
    // list is then the one to hand out.
    if (const auto* kept = keptSessions(*owner)) return *kept;
    return _sessionsOfLecture.put(*owner, std::move(read));
}

const std::shared_ptr<CourseLecture>* SchoolLookups::keptCourseLecture(const GroupLecture& lecture) const {
    return _courseLectureOf.find(lecture);
}

// Asks this thread's open scopes in turn and takes the first hit. A null result means no scope has
// an answer, while a pointer to a null course lecture is an answer.
const std::shared_ptr<CourseLecture>* SchoolLookups::keptCourseLectureInOpenScope(const GroupLecture& lecture) {
    for (const auto& scope : openScopes()) {
        if (!scope.lookups) continue;
        if (const auto* kept = scope.lookups->keptCourseLecture(lecture)) return kept;
    }
    return nullptr;
}

void SchoolLookups::keepCourseLecture(const GroupLecture& lecture, std::shared_ptr<CourseLecture> courseLecture) {
    _courseLectureOf.put(lecture, std::move(courseLecture));
}

const std::vector<RoomAssignment>* SchoolLookups::keptRoomAssignments(const GroupLecture& lecture) const {
    return _roomAssignmentsOf.find(lecture);
}

void SchoolLookups::keepRoomAssignments(const GroupLecture& lecture, std::vector<RoomAssignment> assignments) {
    _roomAssignmentsOf.put(lecture, std::move(assignments));
}

// The entry is stored only after the rooms have been read, so an exception on the way leaves the
// session to be read afresh next time.
const SchoolLookups::SessionRooms& SchoolLookups::sessionRooms(Session& session) {
    if (const auto* kept = _roomsOfSession.find(session)) return *kept;
    SessionRooms rooms;
    rooms.merged = session.className().find("MultiSession") != std::string::npos;
    // For a merged session roomIds stays empty because the rooms were not asked for, so check
    // `merged` before taking an empty list to mean no rooms.
    if (!rooms.merged) {
        for (const auto& room : session.getAssignedRooms()) {
            if (room) rooms.roomIds.push_back(room->id);
        }
    }
    return _roomsOfSession.put(session, std::move(rooms));
}

// Each call handles one case and moves the counter on. Six calls return true, the sixth included
// although it empties the last tables; the seventh drops nothing, sets the counter back and
// returns false, which ends a caller's loop. References and spans handed out earlier from a
// dropped table are void.
bool SchoolLookups::releaseOne() {
    // The per-session and per-lecture tables hold the most, so each goes on its own step.
    switch (_released++) {
        case 0:
            _roomsOfSession.clear();
            return true;
        case 1:
            _sessionsOfLecture.clear();
            return true;
        case 2:
            _roomAssignmentsOf.clear();
            _courseLectureOf.clear();
            return true;
        case 3:
            _lecturesNearRoom.clear();
            _lecturePositionsByRoom.reset();
            // Must go together with the by-room table: rebuilding that one appends to this list,
            // and leftover positions would then appear twice.
            _lecturePositionsNearEveryRoom.clear();
            _lecturesOfCourseLecture.reset();
            return true;
        case 4:
            _courseLectures.reset();
            // The remembered text and answer go with the map, or the shortcut in courseLecture()
            // would keep answering from before the release and hold its lecture alive.
            _lastCourseLectureText.reset();
            _lastCourseLecture.reset();
            _groupLecturesByText.reset();
            _lectures.reset();
            return true;
        case 5:
            _professors.reset();
            _rooms.reset();
            _meetings.reset();
            _groups.reset();
            // A teacher's lectures are positions in the group lecture list: they go with it.
            _lecturePositionsOfProfessor.reset();
            _lecturesOfProfessor.clear();
            _groupLectures.reset();
            return true;
        default:
            // Each map is built again at its next use.
            _released = 0;
            return false;
    }
}

}  // namespace morvalen
