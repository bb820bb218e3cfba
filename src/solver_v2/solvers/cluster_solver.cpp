/*
 * Decides whether a session may be put at a slot, and in a room, of a partly built schedule. The
 * check first works out the whole time the session would cover, then tests wishes, clashes with
 * placed entries, relations between course lectures and the profile limits, stopping at the first
 * refusal. Schedule entries carry only ids, so a session cache turns these into session objects,
 * searching the school when an id is new. For each cached session a record of ids, flags and
 * occupancy keys is built once and reused, and later changes to that session object do not reach
 * it. The keys let an indexed schedule hand out just the entries that could clash; a session
 * without a usable record is read directly and compared with the whole day.
 */
#include "solver_v2/solvers/cluster_solver.h"

#include <algorithm>
#include <atomic>

#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/relations/lecture_relation.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/resources.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "objects/wisher.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"
#include "utils/log_sink.h"

namespace morvalen::solver {

namespace {

// Only the first checks of a cluster solve are traced, so a long search stays quiet.
constexpr int tracedChecks = 30;

// The school's group lectures; none when the school cannot list them.
std::vector<std::shared_ptr<GroupLecture>> groupLecturesOf(const School& school) {
    // A failure becomes an empty list, so the searches below still go on to the school's meetings
    // instead of ending with an exception.
    try {
        return school.getGroupLectures();
    } catch (const std::exception&) {
        return {};
    }
}

// The sessions a group lecture offers for placement: a sub-lecture offers those of its
// multi-lecture.
std::vector<std::shared_ptr<morvalen::Session>> offeredSessions(GroupLecture& lecture) {
    // A sub-lecture without a parent offers nothing; it does not fall back to its own sessions.
    if (auto* sub = dynamic_cast<GroupSubLecture*>(&lecture)) {
        if (const auto parent = sub->getGroupMultiLecture()) return parent->sessions();
        return {};
    }
    return lecture.sessions();
}

// (day, minute) pairs compared by day, then minute.
bool before(int dayA, int minuteA, int dayB, int minuteB) {
    // The comparison is strict: two equal positions are before each other in neither direction.
    // _checkRelations depends on this, because there a tie breaks the "Always" kinds but not
    // "NeverBefore" or "NeverAfter".
    return dayA < dayB || (dayA == dayB && minuteA < minuteB);
}

}  // namespace

// ---- isConsistent ----

bool ClusterSolver::isConsistent(const Schedule& schedule, const Session& session, const TimeSlot& slot,
                                 const std::shared_ptr<RoomInstance>& room, const School& school) {
    // Calls are counted, not refusals. A refusal in call 31 is therefore not logged, even if the
    // 30 calls before it all passed.
    ++_checkCount;
    // Every label ends in "slot=d", so the day number completes it: day 2 at minute 480 is logged
    // as "slot=d2@480". The text is built inside the limit test, which spares later refusals the
    // cost of the strings.
    const auto fail = [&](const char* label) {
        if (_checkCount <= tracedChecks) {
            LogSink::write(std::string(label) + std::to_string(slot.dayOfWeek()) + "@" +
                           std::to_string(slot.startMinute()) + "  session=" + session.toString());
        }
        return false;
    };
    // An empty span means the session's intervals do not fit from this start. It has to be refused
    // here, because the helpers further on replace an empty span by the bare slot and would test
    // too short a time.
    const auto span = spanOf(session, slot, school);
    if (!span) return fail("[CS] ✗ Span does not fit  slot=d");
    // Every slot the session covers is tested, not only the one it starts in.
    if (_isForbiddenByWisher(session, *span, school)) return fail("[CS] ✗ Wisher forbidden  slot=d");
    if (!_checkConflicts(schedule, session, slot, room, school)) return fail("[CS] ✗ Conflict  slot=d");
    if (!_checkRelations(schedule, session, slot, school)) return fail("[CS] ✗ Relation violated  slot=d");
    // The profile limits, in their order; those of profiles the session does not have are skipped.
    const Facts* facts = _factsOf(session);
    // Without a valid record nothing is known about the profiles, so both flags become true and
    // all the limits run. Only a valid record that found no profile may skip them.
    const bool teacherLimits = !facts || !facts->valid || facts->teacherProfiles;
    const bool lectureLimits = !facts || !facts->valid || facts->lectureProfile;
    if (teacherLimits) {
        if (_violatesMaxSessionsPerDay(schedule, session, slot)) return fail("[CS] ✗ MaxSessionsDay  slot=d");
        if (_violatesMaxSessions(schedule, session)) return fail("[CS] ✗ MaxSessions  slot=d");
        if (_violatesMaxConsecutiveDays(schedule, session, slot)) return fail("[CS] ✗ MaxConsecDays  slot=d");
        if (_violatesMaxDailyPermanence(schedule, session, slot, school)) {
            return fail("[CS] ✗ MaxDailyPermanence  slot=d");
        }
        if (_violatesFreeDays(schedule, session, slot, school)) return fail("[CS] ✗ FreeDays  slot=d");
        if (_violatesFreeAfternoons(schedule, session, slot, school)) return fail("[CS] ✗ FreeAfternoons  slot=d");
        if (_violatesFreeMornings(schedule, session, slot, school)) return fail("[CS] ✗ FreeMornings  slot=d");
        if (_violatesLunchTime(schedule, session, slot, school)) return fail("[CS] ✗ LunchTime  slot=d");
    }
    if (lectureLimits) {
        if (_violatesMinDaysBetween(schedule, session, slot)) return fail("[CS] ✗ MinDaysBetween  slot=d");
        if (_violatesLectureMorningAfternoon(schedule, session, slot)) {
            return fail("[CS] ✗ LectureMorningAfternoon  slot=d");
        }
        if (_violatesLectureMaxConsecutiveDays(schedule, session, slot)) {
            return fail("[CS] ✗ LectureMaxConsecDays  slot=d");
        }
    }
    if (teacherLimits) {
        if (_violatesMaxContinuousSessions(schedule, session, slot, school)) {
            return fail("[CS] ✗ MaxContinuousSessions  slot=d");
        }
        if (_violatesMaxGaps(schedule, session, slot, school)) return fail("[CS] ✗ MaxGaps  slot=d");
        if (_violatesWeeklyStayMax(schedule, session, slot, school)) return fail("[CS] ✗ WeeklyStayMax  slot=d");
    }
    if (lectureLimits && _violatesSessionDistance(schedule, session, slot, school)) {
        return fail("[CS] ✗ SessionDistance  slot=d");
    }
    return true;
}

// ---- Span ----

std::optional<TimeSlot> ClusterSolver::spanOf(const Session& session, const TimeSlot& slot,
                                              const School& school) const {
    // Sessions of one interval or less cover just the slot they are given, so this returns before
    // any record is looked up.
    if (session.slotLength() <= 1) return slot;
    return _spanWith(session, _factsOf(session), slot, school);
}

// Keeps the last computed span in the session's record, because several tests of one candidate ask
// for the same slot. The memo holds one answer, and an empty span is remembered as well. It
// matches on school, day, start and duration, but not on the contents of the time grid, so the
// grid must not change while the record is in use.
std::optional<TimeSlot> ClusterSolver::_spanWith(const Session& session, Facts* facts, const TimeSlot& slot,
                                                 const School& school) const {
    const int length = facts && facts->valid ? facts->slotLength : session.slotLength();
    if (length <= 1) return slot;
    if (facts && facts->spanSchool == &school && facts->spanDay == slot.dayOfWeek() &&
        facts->spanStart == slot.startMinute() && facts->spanDuration == slot.durationMinutes()) {
        return facts->span;
    }
    auto span = _computeSpan(session, length, slot, school);
    if (facts) {
        facts->spanSchool = &school;
        facts->spanDay = slot.dayOfWeek();
        facts->spanStart = slot.startMinute();
        facts->spanDuration = slot.durationMinutes();
        facts->span = span;
    }
    return span;
}

// Finds the interval starting at the slot's minute and joins it with the ones after it. With
// length 3, start 480 and three touching lective intervals of 60 minutes, the end moves through
// 540, 600 and 660, and the result is a slot of 180 minutes. An empty result means "does not fit",
// while a slot returned unchanged means the grid could not answer.
std::optional<TimeSlot> ClusterSolver::_computeSpan(const Session& session, int length, const TimeSlot& slot,
                                                    const School& school) const {
    std::shared_ptr<TimeCollection> collection;
    if (const auto* adapter = asAdapter(session); adapter && adapter->v1Session()) {
        try {
            // The session's own grid is preferred; the school's grid serves when there is none or
            // reading it fails.
            collection = adapter->v1Session()->getTimeCollection();
        } catch (const std::exception&) {
            collection = nullptr;
        }
    }
    if (!collection) collection = school.getTimeCollection();
    if (!collection) return slot;
    try {
        const int day = slot.dayOfWeek();
        const int count = collection->getNumSlots(day);
        int first = -1;
        for (int i = 0; i < count; ++i) {
            if (collection->getInterval(day, i)->getStartMinutes() == slot.startMinute()) {
                first = i;
                break;
            }
        }
        // A start that is not on the grid has no following intervals to join, so the slot is kept
        // as given rather than refused.
        if (first < 0) return slot;
        // Too few intervals are left in the day: with 6 intervals, a session of length 3 starting
        // at index 4 would need 4 + 3 = 7.
        if (first + length > count) return std::nullopt;
        std::int64_t end = slot.startMinute();
        for (int i = first; i < first + length; ++i) {
            const auto interval = collection->getInterval(day, i);
            // Each interval must be lective and begin exactly where the one before it ended. If
            // the first ends at 540 and the next begins at 550, the session would be torn by a
            // gap, so the start is refused.
            if (collection->getSlotType(day, i) != slotTypeLective || interval->getStartMinutes() != end) {
                return std::nullopt;
            }
            end = interval->getStartMinutes() + interval->getDurationMinutes();
        }
        return TimeSlot(day, slot.startMinute(), static_cast<int>(end - slot.startMinute()));
    } catch (const std::exception&) {
        return slot;
    }
}

// When no span fits, the bare slot is used, so the caller gets an interval in every case. The
// result therefore does not show whether the session fits; spanOf answers that.
ClusterSolver::Interval ClusterSolver::_coverOf(const Session& session, const TimeSlot& slot,
                                                const School& school) const {
    const auto span = spanOf(session, slot, school).value_or(slot);
    return Interval{span.dayOfWeek(), span.startMinute(), span.endMinute()};
}

ClusterSolver::Interval ClusterSolver::_coverWith(const Session& session, Facts* facts, const TimeSlot& slot,
                                                  const School& school) const {
    const auto span = _spanWith(session, facts, slot, school).value_or(slot);
    return Interval{span.dayOfWeek(), span.startMinute(), span.endMinute()};
}

// The counter is raised before it is returned, so the first tag is 1 and 0 is not handed out at
// the start. Being atomic, it gives callers on different threads different tags.
std::uint64_t ClusterSolver::_nextNoteTag() {
    static std::atomic<std::uint64_t> next{0};
    return ++next;
}

// Finds the session and record for a schedule entry, leaving a note on the entry so that the next
// visit needs no lookup by id. The note is a raw pointer into this solver's own _known, so it may
// be followed only when the tag matches. Known in turn points at the cache slot, not at the
// session, which lets a session replaced under the same id be noticed. Both containers must
// therefore keep their elements in place when others are added.
ClusterSolver::EntryView ClusterSolver::_view(const Schedule::Entry& entry) const {
    Known* known = nullptr;
    if (entry.noteTag == _noteTag) {
        known = static_cast<Known*>(entry.note);
    } else {
        const auto found = _sessionCache.find(entry.id);
        // No note is left for an id that is not cached yet, so a call made after the id has been
        // resolved looks again.
        if (found == _sessionCache.end()) return {};
        known = &_known[entry.id];
        known->session = &found->second;
        entry.noteTag = _noteTag;
        entry.note = known;
    }
    const auto& session = *known->session;
    if (!session) return {};
    // The cached session may have been replaced since the last visit. Comparing its address with
    // the one the record was fetched for keeps an old session's facts from being used for the new
    // one.
    if (known->factsFor != session.get()) {
        known->facts = _factsOfCached(session);
        known->factsFor = session.get();
    }
    return {session.get(), known->facts};
}

// ---- Session cache ----

void ClusterSolver::cacheSession(const std::string& id, SessionPtr session) {
    // Replaces whatever the id held before, including a remembered "nothing". The record of the
    // former session stays in _facts under that session's address, and _view picks up the new
    // session through its address test.
    _sessionCache[id] = std::move(session);
}

// Builds the record of a session the first time it is asked for and returns the same one
// afterwards. Known keeps the returned pointer, so records must not move. A failed build is stored
// too, without the valid mark, and is not tried again; callers must test valid and read the
// session directly when it is not set.
ClusterSolver::Facts* ClusterSolver::_factsOfCached(const SessionPtr& session) const {
    if (!session) return nullptr;
    if (const auto found = _facts.find(session.get()); found != _facts.end()) return &found->second;
    Facts facts;
    try {
        facts.lecture = asLecture(*session);
        if (facts.lecture && facts.lecture->groupLectureOrNull()) {
            const auto& lecture = facts.lecture->groupLectureOrNull();
            facts.hasGroupLecture = true;
            facts.groupLectureId = lecture->id;
            try {
                const auto courseLecture = lecture->courseLecture();
                // Two sessions of one group lecture exclude each other on a day unless the course
                // is a diversification main lecture. A lecture without a course lecture still
                // blocks, and a failed read does not, which is the same answer
                // _haveSameGroupLecture gives.
                facts.sameLectureBlocks = !courseLecture || !courseLecture->isDiverMain();
            } catch (const std::exception&) {
                facts.sameLectureBlocks = false;
            }
        }
        facts.teacherProfiles = false;
        for (const auto& professor : _getProfessors(*session)) {
            if (!professor) continue;
            facts.professorIds.push_back(professor->id);
            if (!facts.teacherProfiles) {
                try {
                    facts.teacherProfiles = professor->getProfile() != nullptr;
                } catch (const std::exception&) {
                    // A profile that cannot be read counts as present, so the teacher limits still
                    // run for this session. One such teacher is enough, and the remaining teachers
                    // then only add their ids.
                    facts.teacherProfiles = true;
                }
            }
        }
        facts.lectureProfile = _getLectureProfile(*session) != nullptr;
        for (const auto& group : _getStudentGroups(*session)) {
            if (group) facts.groupIds.push_back(group->id);
        }
        facts.slotLength = session->slotLength();
        facts.diverClass = DiverSessionClass::of(*session);
        if (const auto* adapter = asAdapter(*session)) facts.roomIds = adapter->bookedRoomIds();
        // With an indexed schedule, _checkConflicts sees only entries sharing one of these keys or
        // the candidate room. Each reason for a clash therefore needs its key here: teachers,
        // groups, group lecture, diversification group and booked rooms. A new kind of clash
        // without a key would go unnoticed on the indexed path.
        for (const auto id : facts.professorIds) facts.keys.push_back(_teacherKey(id));
        for (const auto id : facts.groupIds) facts.keys.push_back(_groupKey(id));
        if (facts.hasGroupLecture) facts.keys.push_back(_lectureKey(facts.groupLectureId));
        if (facts.diverClass) facts.keys.push_back(_diverKey(facts.diverClass->diverGroupId));
        for (const auto id : facts.roomIds) facts.keys.push_back(Schedule::roomKey(id));
        // Set last, so a valid record is one in which every list was filled to the end.
        facts.valid = true;
    } catch (const std::exception&) {
        // Drops the lists filled before the failure, so that half a record cannot pass for a
        // session with few teachers or groups.
        facts = Facts{};
    }
    // Records are found by the session's address. Holding the session keeps that address from
    // being given to a new session, which would otherwise inherit these facts.
    facts.holder = session;
    return &_facts.emplace(session.get(), std::move(facts)).first->second;
}

// Gives a record only to the very object cached under its id. Another object with the same id gets
// null, since its teachers or room may differ, and callers then read that object directly.
ClusterSolver::Facts* ClusterSolver::_factsOf(const Session& session) const {
    if (const auto found = _facts.find(&session); found != _facts.end()) return &found->second;
    try {
        const auto cached = _sessionCache.find(session.id());
        if (cached == _sessionCache.end() || cached->second.get() != &session) return nullptr;
        return _factsOfCached(cached->second);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// A valid record answers at once when it knows the group lecture or knows there is no lecture at
// all. A lecture session without a group lecture goes on to the slower path, where a meeting gives
// nothing and anything else throws, so callers must be ready for an exception.
std::optional<std::int64_t> ClusterSolver::_lectureIdOf(const Session& session, const Facts* facts) const {
    if (!facts) facts = _factsOf(session);
    if (facts && facts->valid) {
        if (!facts->lecture) return std::nullopt;
        if (facts->hasGroupLecture) return facts->groupLectureId;
    }
    const auto* lecture = asLecture(session);
    if (!lecture) return std::nullopt;
    // A meeting's session belongs to no lecture.
    if (const auto* adapter = asAdapter(session); adapter && adapter->meeting()) return std::nullopt;
    return lecture->groupLecture()->id;  // throws for a lecture session without one
}

bool ClusterSolver::_hasProfessor(const Session& session, std::int64_t professorId, const Facts* facts) const {
    if (!facts) facts = _factsOf(session);
    if (facts && facts->valid) {
        return std::find(facts->professorIds.begin(), facts->professorIds.end(), professorId) !=
               facts->professorIds.end();
    }
    return _isProfessor(session, professorId);
}

SessionPtr ClusterSolver::_findSession(const std::string& id, const School& school) {
    return _cachedOrFound(id, school);
}

// Searches the school once per id. Because a miss is stored as well, a session added to the school
// later under that id stays unknown here until cacheSession puts it in.
SessionPtr ClusterSolver::_cachedOrFound(const std::string& id, const School& school) {
    if (const auto found = _sessionCache.find(id); found != _sessionCache.end()) return found->second;
    auto session = _findSessionInSchool(id, school);
    _sessionCache[id] = session;  // also when nothing: never searched twice
    return session;
}

// Resolves many ids in one walk over the school instead of one walk per id. The first match wins,
// as each id found leaves the wanted set. The order is sessions of group lectures, sessions of
// meetings, then whole lectures; _findSessionInSchool uses the same order, and the two must stay
// in step or an id could resolve differently depending on who asks first.
void ClusterSolver::_resolveSessions(const std::vector<std::string>& ids, const School& school) {
    std::set<std::string> wanted;
    for (const auto& id : ids) {
        if (_sessionCache.count(id) == 0) wanted.insert(id);
    }
    if (wanted.empty()) return;
    const auto found = [&](const std::string& id, SessionPtr session) {
        _sessionCache[id] = std::move(session);
        wanted.erase(id);
    };
    const auto lectures = groupLecturesOf(school);
    // Each stage has its own handler, so an exception ends that stage only. Ids found before it
    // stay cached, and the later stages still look for the rest.
    try {
        for (const auto& lecture : lectures) {
            if (!lecture || wanted.empty()) continue;
            for (const auto& session : offeredSessions(*lecture)) {
                if (!session) continue;
                const auto id = std::to_string(session->id);
                if (wanted.count(id) != 0) found(id, std::make_shared<V1SessionAdapter>(lecture, session));
            }
        }
    } catch (const std::exception&) {
    }
    // A meeting's session before a whole lecture of the same id: the entries handed in are
    // sessions, and a lecture added when the school was opened can carry a session's id.
    try {
        for (const auto& meeting : school.meetings()) {
            if (!meeting || wanted.empty()) continue;
            for (const auto& session : meeting->getSessions()) {
                if (!session) continue;
                const auto id = std::to_string(session->id);
                if (wanted.count(id) != 0) found(id, std::make_shared<MeetingSession>(meeting, id));
            }
        }
    } catch (const std::exception&) {
    }
    try {
        for (const auto& lecture : lectures) {
            if (!lecture || wanted.empty()) continue;
            const auto id = std::to_string(lecture->id);
            if (wanted.count(id) != 0) found(id, std::make_shared<LectureSession>(lecture));
        }
    } catch (const std::exception&) {
    }
    // Unknown ids are cached as nothing, so they are never searched again.
    for (const auto& id : wanted) _sessionCache[id] = nullptr;
}

// The single-id search behind _cachedOrFound. A failure in one stage moves on to the next, and
// null comes back only after all three found nothing.
SessionPtr ClusterSolver::_findSessionInSchool(const std::string& id, const School& school) const {
    const auto lectures = groupLecturesOf(school);
    try {
        for (const auto& lecture : lectures) {
            if (!lecture) continue;
            for (const auto& session : offeredSessions(*lecture)) {
                if (session && std::to_string(session->id) == id) {
                    return std::make_shared<V1SessionAdapter>(lecture, session);
                }
            }
        }
    } catch (const std::exception&) {
    }
    try {
        for (const auto& meeting : school.meetings()) {
            if (!meeting) continue;
            for (const auto& session : meeting->getSessions()) {
                if (session && std::to_string(session->id) == id) return std::make_shared<MeetingSession>(meeting, id);
            }
        }
    } catch (const std::exception&) {
    }
    try {
        for (const auto& lecture : lectures) {
            if (lecture && std::to_string(lecture->id) == id) return std::make_shared<LectureSession>(lecture);
        }
    } catch (const std::exception&) {
    }
    return nullptr;
}

// ---- Conflicts ----

bool ClusterSolver::_shareBookedRoom(const Facts& own, const RoomInstance* ownRoom, const Facts& theirs,
                                     const RoomInstance* theirRoom) {
    // A room counts as taken by an entry when it is the room the entry stands in or one of its
    // booked rooms. If one session books rooms 7 and 9 and the other stands in 9, they share a
    // room.
    const auto books = [](const Facts& facts, const RoomInstance* standing, std::int64_t id) {
        return (standing && standing->id == id) ||
               std::find(facts.roomIds.begin(), facts.roomIds.end(), id) != facts.roomIds.end();
    };
    for (const auto id : own.roomIds)
        if (books(theirs, theirRoom, id)) return true;
    // The other side's standing room is left out here because _checkConflicts has already compared
    // the two standing rooms before calling this.
    return ownRoom && books(theirs, nullptr, ownRoom->id);
}

// Turns a sentinel room into "no room", so that sessions carrying it are not taken to clash over
// it. The result is a reference, either to the argument or to the static empty pointer, so the
// argument must outlive its use.
const std::shared_ptr<RoomInstance>& ClusterSolver::_heldRoom(const std::shared_ptr<RoomInstance>& room) {
    static const std::shared_ptr<RoomInstance> none;
    return room && !room->isSentinel() ? room : none;
}

bool ClusterSolver::_checkConflicts(const Schedule& schedule, const Session& session, const TimeSlot& slot,
                                    const std::shared_ptr<RoomInstance>& givenRoom, const School& school) {
    const auto& room = _heldRoom(givenRoom);
    const auto span = spanOf(session, slot, school).value_or(slot);
    const Facts* own = _factsOf(session);
    // An invalid record is treated like none. The candidate list is then the whole day, and the
    // pairs are compared by reading the sessions.
    if (own && !own->valid) own = nullptr;
    const auto shareAny = [](const std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b) {
        for (const auto x : a) {
            if (std::find(b.begin(), b.end(), x) != b.end()) return true;
        }
        return false;
    };
    const auto& entries = schedule.assignments();
    // Only entries sharing a teacher, group, lecture, diversification group or the room can
    // refuse the placement: the index hands those out instead of the whole day.
    thread_local std::vector<std::size_t> positions;
    // The list is a per-thread buffer reused between calls to avoid allocating for each candidate.
    // Nothing called inside the loop may run this method again on the same thread, as it would
    // overwrite the positions being walked.
    _positions(schedule, span.dayOfWeek(), own ? &own->keys : nullptr,
               room ? std::optional<std::int64_t>(room->id) : std::nullopt, positions);
    for (const auto k : positions) {
        const auto& entry = entries[k];
        auto view = _view(entry);
        // An empty view has two causes: the id was never looked up, or it was looked up and
        // nothing was found. Only the first is worth a search; the second is skipped just below.
        if (!view.session && _sessionCache.count(entry.id) == 0) {
            _cachedOrFound(entry.id, school);
            view = _view(entry);
        }
        if (!view.session) continue;
        const Session& other = *view.session;
        Facts* theirs = view.facts;
        const bool fast = own && theirs && theirs->valid;
        if (fast) {
            // Comes before the overlap test on purpose: two blocks of one group lecture may not
            // share a day even if their hours do not touch, such as 480 to 540 and 720 to 780.
            if (own->lecture && theirs->lecture && own->hasGroupLecture && theirs->hasGroupLecture &&
                own->groupLectureId == theirs->groupLectureId && own->sameLectureBlocks) {
                return false;
            }
        } else if (_haveSameGroupLecture(session, other)) {
            return false;
        }
        // A placed entry stores only its starting slot, so its full span is worked out too.
        // Otherwise a session of two hours placed at 480 would seem to leave its second hour free.
        const auto otherSpan = _spanWith(other, theirs, entry.slot, school).value_or(entry.slot);
        if (!span.overlaps(otherSpan)) continue;
        if (room && entry.room && entry.room->id == room->id) return false;
        if (fast && _shareBookedRoom(*own, room.get(), *theirs, entry.room.get())) return false;
        // A diversification group's students come from its feeders, so a conflicting pair shares
        // students even without a common group id; the search's forward checking keeps such pairs
        // apart, and the top-up and swap must not bring them together either.
        if (fast) {
            if (shareAny(own->professorIds, theirs->professorIds) || shareAny(own->groupIds, theirs->groupIds) ||
                DiverSessionClass::conflicts(own->diverClass, theirs->diverClass)) {
                return false;
            }
        } else if (_shareProfessor(session, other) || _shareStudentGroups(session, other) ||
                   DiverSessionClass::conflicts(DiverSessionClass::of(session), DiverSessionClass::of(other))) {
            return false;
        }
    }
    return true;
}

// Used when either session lacks a valid record. Anything that cannot be read counts as "not the
// same lecture", and the pair then goes through the overlap tests.
bool ClusterSolver::_haveSameGroupLecture(const Session& a, const Session& b) {
    try {
        const auto* first = asLecture(a);
        const auto* second = asLecture(b);
        if (!first || !second) return false;
        const auto& lectureA = first->groupLectureOrNull();
        const auto& lectureB = second->groupLectureOrNull();
        if (!lectureA || !lectureB || lectureA->id != lectureB->id) return false;
        // Parallel sessions of a diversification main lecture may share a day.
        const auto courseLecture = lectureA->courseLecture();
        return !courseLecture || !courseLecture->isDiverMain();
    } catch (const std::exception&) {
        return false;
    }
}

namespace {

// Whether two lists of model objects hold one with the same id.
template <typename List>
bool shareAnId(const List& first, const List& second) {
    for (const auto& x : first) {
        for (const auto& y : second) {
            if (x && y && x->id == y->id) return true;
        }
    }
    return false;
}

}  // namespace

bool ClusterSolver::_shareProfessor(const Session& a, const Session& b) {
    return shareAnId(_getProfessors(a), _getProfessors(b));
}

bool ClusterSolver::_shareStudentGroups(const Session& a, const Session& b) {
    return shareAnId(_getStudentGroups(a), _getStudentGroups(b));
}

// ---- Wishes ----

std::vector<int> ClusterSolver::_overlapIndices(const TimeSlot& slot, const TimeCollection* collection) {
    // Lists the grid intervals a slot touches, with ends excluded. On a grid of 480 to 540 and 540
    // to 600, a slot from 540 to 600 gives index 1 only, while one from 510 to 570 gives 0 and 1.
    // If reading fails midway, the indices found so far are returned.
    std::vector<int> indices;
    if (!collection) return indices;
    try {
        const auto& intervals = collection->getTimeSlotsForDay(slot.dayOfWeek());
        for (std::size_t i = 0; i < intervals.size(); ++i) {
            const auto start = intervals[i]->getStartMinutes();
            const auto end = start + intervals[i]->getDurationMinutes();
            if (start < slot.endMinute() && slot.startMinute() < end) indices.push_back(static_cast<int>(i));
        }
    } catch (const std::exception&) {
    }
    return indices;
}

// The highest wish counts as the worst: wishes 0, 2 and 1 give 2, and a 3 among them is ignored.
// The result is -1 when there is no wisher, no index or no readable wish, and an index that fails
// is passed over.
int ClusterSolver::_worstWishOverOverlap(const Wisher* wisher, int day, const std::vector<int>& indices) {
    int worst = -1;
    if (!wisher) return worst;
    for (int index : indices) {
        try {
            const auto wish = wisher->getWish(day, index);
            // Above 2 (a combined wisher's "taken" mark) never counts.
            if (wish > worst && wish <= 2) worst = static_cast<int>(wish);
        } catch (const std::exception&) {
        }
    }
    return worst;
}

bool ClusterSolver::_anyWisherReaches(const Session& session, const TimeSlot& slot, const School& school, int threshold,
                                      bool roomFailureEnds) const {
    const auto* lecture = asLecture(session);
    // Only lecture sessions carry wishes here, so any other session is never refused by them.
    if (!lecture) return false;
    const auto* adapter = asAdapter(session);
    // A meeting's session has no group lecture: the meeting's own wishes stand in for the
    // lecture's, on the session's own grid.
    const std::shared_ptr<Meeting> meeting = adapter ? adapter->meeting() : nullptr;
    const GroupLecture* groupLecture = meeting ? nullptr : lecture->groupLecture().get();  // throws without one
    const auto main = school.getTimeCollection();
    // Each source read as the walk below always read it: a failure leaves that source (or, for
    // teachers and groups, the rest of them) out.
    const auto gather = [&] {
        Facts::WishSources sources;
        try {
            sources.lectureCollection =
                groupLecture ? groupLecture->getTimeCollection() : adapter->v1Session()->getTimeCollection();
        } catch (const std::exception&) {
        }
        try {
            sources.own = groupLecture ? groupLecture->getWisher() : meeting->getWisher();
        } catch (const std::exception&) {
        }
        try {
            for (const auto& professor : _getProfessors(session)) {
                if (professor && professor->getWisher()) sources.teachers.push_back(professor->getWisher());
            }
        } catch (const std::exception&) {
        }
        try {
            for (const auto& group : _getStudentGroups(session)) {
                if (group && group->getWisher()) sources.groups.push_back(group->getWisher());
            }
        } catch (const std::exception&) {
        }
        return sources;
    };
    Facts* facts = _factsOf(session);
    std::optional<Facts::WishSources> unkept;
    const Facts::WishSources* sources = nullptr;
    // With a valid record the sources are gathered once and kept there. Otherwise they live in
    // unkept, which must last until the end of the method because the sources pointer leads into
    // it.
    if (facts && facts->valid) {
        if (!facts->wishSources) facts->wishSources = gather();
        sources = &*facts->wishSources;
    } else {
        sources = &unkept.emplace(gather());
    }
    const auto& lectureCollection = sources->lectureCollection ? sources->lectureCollection : main;
    // Two index lists are needed because the same index can mean different hours on different
    // grids. Teachers and rooms are asked on the school's grid, the lecture's own wisher and the
    // student groups on the lecture's grid.
    const auto mainIndices = _overlapIndices(slot, main.get());
    const auto lectureIndices = _overlapIndices(slot, lectureCollection.get());
    // A slot that touches neither grid has no wish to be measured against, so it is not refused.
    if (mainIndices.empty() && lectureIndices.empty()) return false;
    const int day = slot.dayOfWeek();
    const auto reaches = [&](const Wisher* wisher, const std::vector<int>& indices) {
        return _worstWishOverOverlap(wisher, day, indices) >= threshold;
    };
    if (reaches(sources->own.get(), lectureIndices)) return true;
    for (const auto& wisher : sources->teachers) {
        if (reaches(wisher.get(), mainIndices)) return true;
    }
    for (const auto& wisher : sources->groups) {
        if (reaches(wisher.get(), lectureIndices)) return true;
    }
    if (!adapter) return false;
    try {
        // This is the room the session already has, not the room being tried for it; the candidate
        // room is not passed to this method.
        const auto room = adapter->assignedRoom();
        if (room && room->getWisher() && reaches(room->getWisher().get(), mainIndices)) return true;
    } catch (const std::exception&) {
        if (roomFailureEnds) return false;
    }
    // A room's category would come next, but rooms answer no category and categories keep no
    // wisher in this model, so that stage never refuses.
    return false;
}

// Remembers the answer per slot, since a search asks for the same slots again and again. Wishes
// changed after an answer was stored are not seen, so they must stay fixed while the table is in
// use.
bool ClusterSolver::_isForbiddenByWisher(const Session& session, const TimeSlot& slot, const School& school) const {
    Facts* facts = _factsOf(session);
    if (!facts || !facts->valid) return _anyWisherReaches(session, slot, school, Wisher::impossible, true);
    // Packs the slot into one number: the day from bit 48, the start from bit 24 and the duration
    // in the lowest 24 bits. Day 1, start 480 and duration 60 become 1 << 48, 480 << 24 and 60
    // joined together. The start is not masked, so it must fit in 24 bits to stay clear of the
    // day; minutes of a day do.
    const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint16_t>(slot.dayOfWeek())) << 48) |
                              (static_cast<std::uint64_t>(static_cast<std::uint32_t>(slot.startMinute())) << 24) |
                              static_cast<std::uint64_t>(static_cast<std::uint32_t>(slot.durationMinutes()) & 0xFFFFFF);
    if (facts->wishForbidden) {
        if (const auto known = facts->wishForbidden->find(key); known != facts->wishForbidden->end())
            return known->second;
    }
    const bool forbidden = _anyWisherReaches(session, slot, school, Wisher::impossible, true);
    // Must come after the wish test above, which is what fills wishSources. Asked for earlier, the
    // table could not be matched by its sources, and the session would get one of its own instead
    // of sharing.
    if (!facts->wishForbidden) facts->wishForbidden = _wishAnswersFor(session, *facts, school);
    facts->wishForbidden->emplace(key, forbidden);
    return forbidden;
}

// Sessions that read the same grids and wishers get the same answer for the same slot, so they
// share one table, found by the list of those objects' addresses. An address stands for the
// object's identity, so the objects must live as long as the tables do.
std::shared_ptr<std::unordered_map<std::uint64_t, bool>> ClusterSolver::_wishAnswersFor(const Session& session,
                                                                                        const Facts& facts,
                                                                                        const School& school) const {
    auto own = std::make_shared<std::unordered_map<std::uint64_t, bool>>();
    // What the wish test reads besides the slot: the main grid, the lecture's grid and wisher,
    // the teachers' and groups' wishers, and the room's wisher. A session whose sources were not
    // all read (no lecture, a room that cannot be read) keeps a table of its own.
    const auto* adapter = asAdapter(session);
    if (!asLecture(session) || !adapter || !facts.wishSources) return own;
    std::vector<const void*> sources;
    try {
        const auto room = adapter->assignedRoom();
        sources.push_back(room ? room->getWisher().get() : nullptr);
    } catch (const std::exception&) {
        return own;
    }
    const auto& read = *facts.wishSources;
    sources.push_back(school.getTimeCollection().get());
    sources.push_back(read.lectureCollection.get());
    sources.push_back(read.own.get());
    // The number of teachers marks where teachers end and groups begin. Without it, teachers A
    // with groups B and C would give the same list as teachers A and B with group C, although
    // teachers and groups may be asked on different grids.
    sources.push_back(reinterpret_cast<const void*>(read.teachers.size()));
    for (const auto& wisher : read.teachers) sources.push_back(wisher.get());
    for (const auto& wisher : read.groups) sources.push_back(wisher.get());
    // If the list is already known, the existing table is returned and the new empty one is
    // dropped.
    return _wishAnswersBySources.try_emplace(std::move(sources), std::move(own)).first->second;
}

// ---- Relations ----

bool ClusterSolver::_checkRelations(const Schedule& schedule, const Session& session, const TimeSlot& slot,
                                    const School& school) {
    // Compares the candidate with every placed session of the partner course, over the whole week,
    // because before and after reach across days. A partner that is not placed yet refuses
    // nothing; the relation is tested from the other side when that partner is checked in its
    // turn.
    const auto relations = school.lectureRelations();
    if (relations.empty() || !asLecture(session)) return true;
    const auto own = _getCourseLectureId(session);
    if (!own) return true;
    for (const auto& relation : relations) {
        if (!relation || !relation->enabled || !relation->lecture1ID || !relation->lecture2ID) continue;
        bool firstRole;
        std::string partner;
        // The kinds are worded from the first lecture's point of view, so it matters which role
        // the candidate has. Ids that belong to neither role leave the relation out.
        if (*own == *relation->lecture1ID) {
            firstRole = true;
            partner = *relation->lecture2ID;
        } else if (*own == *relation->lecture2ID) {
            firstRole = false;
            partner = *relation->lecture1ID;
        } else {
            continue;
        }
        const auto kind = relation->getRelationType();
        for (const auto& entry : schedule.assignments()) {
            const auto other = _cachedOrFound(entry.id, school);
            if (!other || _getCourseLectureId(*other) != partner) continue;
            const int d = slot.dayOfWeek();
            const int s = slot.startMinute();
            const int od = entry.slot.dayOfWeek();
            const int os = entry.slot.startMinute();
            // On a tie both are false. With both sessions on day 1 at 480, "AlwaysBefore" and
            // "AlwaysAfter" are broken, while "NeverBefore" and "NeverAfter" hold.
            const bool ownFirst = before(d, s, od, os);
            const bool otherFirst = before(od, os, d, s);
            bool broken = false;
            if (kind == "NeverSameDay") {
                broken = d == od;
            } else if (kind == "NeverBefore") {
                // For the second role the test is turned round. If the candidate is the second
                // lecture on day 3 and the first lecture stands on day 1, otherFirst is true, so
                // "NeverBefore" is broken and "AlwaysBefore" holds. A kind not listed here leaves
                // broken false and refuses nothing.
                broken = firstRole ? ownFirst : otherFirst;
            } else if (kind == "NeverAfter") {
                broken = firstRole ? otherFirst : ownFirst;
            } else if (kind == "AlwaysBefore") {
                broken = firstRole ? !ownFirst : !otherFirst;
            } else if (kind == "AlwaysAfter") {
                broken = firstRole ? !otherFirst : !ownFirst;
            }
            if (broken) return false;
        }
    }
    return true;
}

// ---- Accessors ----

std::vector<std::shared_ptr<Professor>> ClusterSolver::_getProfessors(const Session& session) {
    // An adapter is asked for the teachers held in its underlying session's resources, and its
    // single professor() steps in when there is no such session or reading it fails. Meetings give
    // their participants and other lecture sessions their one professor. Null entries are dropped,
    // so the list may be empty.
    if (const auto* adapter = asAdapter(session)) {
        try {
            std::vector<std::shared_ptr<Professor>> professors;
            if (!adapter->v1Session()) return adapter->professor() ? std::vector{adapter->professor()} : professors;
            // Read in place: the placement tests ask this for every limit of every candidate.
            const auto resources = adapter->v1Session()->getResources();
            // This refers into resources, so that local has to stay in scope while the loop reads
            // the list.
            const auto& held = resources->getProfessors();
            professors.reserve(held.size());
            for (const auto& professor : held) {
                if (professor) professors.push_back(professor);
            }
            return professors;
        } catch (const std::exception&) {
            if (auto professor = adapter->professor()) return {professor};
            return {};
        }
    }
    if (const auto* meeting = dynamic_cast<const MeetingSession*>(&session)) {
        std::vector<std::shared_ptr<Professor>> professors;
        for (const auto& professor : meeting->participants()) {
            if (professor) professors.push_back(professor);
        }
        return professors;
    }
    if (const auto* lecture = asLecture(session)) {
        if (auto professor = lecture->professor()) return {professor};
    }
    return {};
}

std::vector<std::shared_ptr<StudentGroup>> ClusterSolver::_getStudentGroups(const Session& session) {
    if (const auto* lecture = asLecture(session)) return lecture->studentGroups();
    return {};
}

bool ClusterSolver::_isProfessor(const Session& session, std::int64_t professorId) {
    const auto professors = _getProfessors(session);
    return std::any_of(professors.begin(), professors.end(),
                       [professorId](const auto& professor) { return professor && professor->id == professorId; });
}

// Empty when there is no group lecture. In _checkRelations that frees the candidate from all
// relations, and for a placed session it never equals a partner id.
std::optional<std::string> ClusterSolver::_getCourseLectureId(const Session& session) {
    const auto* lecture = asLecture(session);
    if (!lecture || !lecture->groupLectureOrNull()) return std::nullopt;
    return lecture->groupLectureOrNull()->courseLectureID();
}

// A failed read looks the same as having no profile. _factsOfCached then records that there is
// none, and isConsistent skips the lecture limits for that session.
std::shared_ptr<LectureProfile> ClusterSolver::_getLectureProfile(const Session& session) {
    try {
        const auto* lecture = asLecture(session);
        if (!lecture || !lecture->groupLectureOrNull()) return nullptr;
        return lecture->groupLectureOrNull()->getLectureProfile();
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Pairs the membership test with the teacher's occupancy key, the same key that _factsOfCached
// gives to sessions of that teacher. The test captures this solver, so the predicate must not
// outlive it.
ClusterSolver::SessionPredicate ClusterSolver::_teacherPredicate(std::int64_t professorId) const {
    return SessionPredicate{[this, professorId](const Session& session, const Facts* facts) {
                                return _hasProfessor(session, professorId, facts);
                            },
                            _teacherKey(professorId)};
}

// ---- Occupancy index ----

namespace {

// Kinds in the high bits; ids that collide across kinds only add candidates, never hide one.
constexpr int keyKindShift = 56;

// Puts the kind above bit 56 and the lowest 56 bits of the id below it, so teacher 5 and group 5
// get different keys. The mask also handles negative ids: -1 becomes 56 set bits and does not
// disturb the kind.
std::int64_t keyOf(std::int64_t kind, std::int64_t id) {
    return (kind << keyKindShift) + (id & ((std::int64_t{1} << keyKindShift) - 1));
}

}  // namespace

// The kinds 1 to 4 are given out by these four methods, while room keys come from
// Schedule::roomKey. Stored records and lookups must build their keys the same way, or entries
// would not be found.
std::int64_t ClusterSolver::_teacherKey(std::int64_t professorId) {
    return keyOf(1, professorId);
}
std::int64_t ClusterSolver::_groupKey(std::int64_t groupId) {
    return keyOf(2, groupId);
}
std::int64_t ClusterSolver::_lectureKey(std::int64_t groupLectureId) {
    return keyOf(3, groupLectureId);
}
std::int64_t ClusterSolver::_diverKey(std::int64_t diverGroupId) {
    return keyOf(4, diverGroupId);
}

// Collects the keys for the given ids from sessions already cached; it does not search the school,
// so the ids should be resolved first. An id without a session or valid record is left out, which
// tells it apart from one whose key list is known to be empty.
std::shared_ptr<const Schedule::KeyTable> ClusterSolver::_keyTable(const std::vector<std::string>& ids) const {
    auto table = std::make_shared<Schedule::KeyTable>();
    for (const auto& id : ids) {
        const auto found = _sessionCache.find(id);
        if (found == _sessionCache.end() || !found->second) continue;
        const Facts* facts = _factsOfCached(found->second);
        if (facts && facts->valid) (*table)[id] = facts->keys;
    }
    return table;
}

// Reads the keys straight from a session, without needing it to be cached. Unlike the keys kept in
// the record, this list also holds the room already assigned and has no duplicates.
std::vector<std::int64_t> ClusterSolver::occupancyKeysOf(const Session& session) {
    std::vector<std::int64_t> keys;
    try {
        for (const auto& professor : _getProfessors(session)) {
            if (professor) keys.push_back(_teacherKey(professor->id));
        }
        for (const auto& group : _getStudentGroups(session)) {
            if (group) keys.push_back(_groupKey(group->id));
        }
        if (const auto* lecture = asLecture(session); lecture && lecture->groupLectureOrNull()) {
            keys.push_back(_lectureKey(lecture->groupLectureOrNull()->id));
        }
        if (const auto diver = DiverSessionClass::of(session)) keys.push_back(_diverKey(diver->diverGroupId));
        if (const auto* adapter = asAdapter(session)) {
            for (const auto id : adapter->bookedRoomIds()) keys.push_back(Schedule::roomKey(id));
            // The assigned room may also be among the booked ones, which is one source of the
            // duplicates removed below. Negative ids are left out.
            if (const auto room = adapter->assignedRoom(); room && room->id >= 0) {
                keys.push_back(Schedule::roomKey(room->id));
            }
        }
    } catch (const std::exception&) {
        // A partial list would look complete, so a failure gives an empty one instead.
        keys.clear();
    }
    // unique removes only equal neighbours, so the keys have to be sorted first.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

// Fills the list with positions of entries worth comparing. The index is used when the keys are
// known and the schedule has one; otherwise each entry of the day is listed, whatever it shares.
// Callers must therefore still test every position and may not take it for a clash.
void ClusterSolver::_positions(const Schedule& schedule, int day, const std::vector<std::int64_t>* keys,
                               std::optional<std::int64_t> roomId, std::vector<std::size_t>& out) const {
    if (keys && schedule.indexed()) {
        schedule.candidates(day, *keys, roomId, out);
        return;
    }
    out.clear();
    const auto& days = schedule.entryDays();
    for (std::size_t k = 0; k < days.size(); ++k) {
        // A negative day means the whole week. With entry days 0, 1 and 0, asking for day 0 gives
        // positions 0 and 2, and asking for -1 gives all three.
        if (day < 0 || days[k] == day) out.push_back(k);
    }
}

}  // namespace morvalen::solver
