// Soft penalties, the collider search and the room choice of the placement test.

#include <algorithm>

#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/professor.h"
#include "objects/profiles/lecture_profile.h"
#include "objects/profiles/professor_profile.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/wisher.h"
#include "solver_v2/solvers/cluster_solver.h"
#include "utils/text.h"

namespace morvalen::solver {

namespace {

// Only the bytes A to Z change, whatever the locale; all others pass through. Taking unsigned char
// keeps bytes above 127 from arriving as negative numbers.
std::string lowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

}  // namespace

// A flat 0 or 1: the number of matching wishers does not raise it. The session's whole span is
// tested when spanOf gives one, otherwise the bare slot.
int ClusterSolver::getWishPenalty(const Session& session, const TimeSlot& slot, const School& school) const {
    const auto span = spanOf(session, slot, school);
    return _anyWisherReaches(session, span ? *span : slot, school, Wisher::discouraged, false) ? 1 : 0;
}

// Returns 1 as soon as another placed session of the same group lecture starts at the same minute
// on a different day. For a candidate on day 2 at 480, a sibling on day 0 at 480 costs 1, while
// one on day 0 at 540 or on day 2 itself costs nothing.
int ClusterSolver::getDesigualPenalty(const Session& session, const TimeSlot& slot, const Schedule& schedule) const {
    const auto* lecture = asLecture(session);
    if (!lecture) return 0;
    // A meeting's session has no sibling sessions to spread from.
    if (const auto* adapter = asAdapter(session); adapter && adapter->meeting()) return 0;
    const auto ownId = lecture->groupLecture()->id;
    const auto& entries = schedule.assignments();
    std::vector<std::size_t> positions;
    const std::vector<std::int64_t> keys{_lectureKey(ownId)};
    // The siblings that matter stand on other days, so -1 is passed in place of the candidate's
    // day.
    _positions(schedule, -1, &keys, std::nullopt, positions);
    for (const auto k : positions) {
        const auto& entry = entries[k];
        if (entry.slot.dayOfWeek() == slot.dayOfWeek() || entry.slot.startMinute() != slot.startMinute()) continue;
        const auto view = _view(entry);
        if (view.session && _lectureIdOf(*view.session, view.facts) == ownId) return 1;
    }
    return 0;
}

// Adds up independent parts: for each teacher 2 for a detached session and the day's session
// count, then 3 for a missed time of day. A compact teacher busy from 480 to 600 adds 2 for a
// candidate at 660 to 710.
int ClusterSolver::getProfilePenalty(const Session& session, const TimeSlot& slot, const Schedule& schedule,
                                     const School& school) const {
    int penalty = 0;
    const auto candidate = _coverOf(session, slot, school);
    for (const auto& teacher : _getProfessors(session)) {
        if (!teacher) continue;
        // The try sits inside the loop, so a teacher whose profile throws loses only the rest of
        // their own part; what was added before stays and the next teacher is still counted.
        try {
            const auto profile = teacher->getProfile();
            if (!profile) continue;
            const auto matches = _teacherPredicate(teacher->id);
            if (profile->compactSessions) {
                if (const auto span = _daySpan(schedule, candidate.day, matches, school)) {
                    // Strict comparisons let a candidate that touches the span go free: with a
                    // span ending at 600, a start at 600 adds nothing. A candidate inside the span
                    // adds nothing either, even if it stands in a gap.
                    if (span->second < candidate.start || candidate.end < span->first) penalty += 2;
                }
            }
            if (profile->balancedDays) penalty += _countSessionsOnDay(schedule, candidate.day, matches);
        } catch (const std::exception&) {
        }
    }
    try {
        const auto profile = _getLectureProfile(session);
        if (profile && !profile->preferredTimeOfDay.empty()) {
            // A failure here is swallowed on its own so that getMorningEnd is still asked; without
            // a morning end the preference costs nothing.
            try {
                profile->ensureTimeBoundaries();
            } catch (const std::exception&) {
            }
            if (const auto morningEnd = profile->getMorningEnd()) {
                // The start alone decides. With the morning ending at 720, a session starting at
                // 710 counts as morning although it runs past the boundary, and one starting at
                // 720 does not.
                const bool morning = slot.startMinute() < morningEnd->getDayMinute();
                const auto preference = lowerAscii(profile->preferredTimeOfDay);
                if (preference == "morning" && !morning) penalty += 3;
                if (preference == "afternoon" && morning) penalty += 3;
            }
        }
    } catch (const std::exception&) {
    }
    return penalty;
}

// Three outcomes must be kept apart: nullopt means the slot is blocked by something that may not
// move, an empty list means nothing collides, and a filled list names the sessions that would have
// to leave first.
std::optional<SessionList> ClusterSolver::collidersAt(const Session& session, const TimeSlot& slot,
                                                      const Schedule& schedule,
                                                      const std::shared_ptr<RoomInstance>& givenRoom,
                                                      const std::set<std::string>& movableIds, const School& school) {
    const auto& room = _heldRoom(givenRoom);
    const auto span = spanOf(session, slot, school).value_or(slot);
    const auto ownId = session.id();
    SessionList colliders;
    // Colliders share a lecture, a teacher, a group or the room; the index narrows the day to
    // those when the session's facts are known.
    const Facts* own = _factsOf(session);
    const auto& entries = schedule.assignments();
    std::vector<std::size_t> positions;
    _positions(schedule, span.dayOfWeek(), own && own->valid ? &own->keys : nullptr,
               room ? std::optional<std::int64_t>(room->id) : std::nullopt, positions);
    for (const auto k : positions) {
        const auto& entry = entries[k];
        // The session's own current placement must not count against it when it is tested for
        // another slot on the same day.
        if (entry.id == ownId || entry.slot.dayOfWeek() != span.dayOfWeek()) continue;
        const auto other = _cachedOrFound(entry.id, school);
        if (!other) {
            // A session the school does not know blocks the slot it stands on.
            if (span.overlaps(entry.slot)) return std::nullopt;
            continue;
        }
        // Sessions of one group lecture collide by sharing the day, even at separate times, so
        // this test has to come before the overlap check.
        bool collides = _haveSameGroupLecture(session, *other);
        if (!collides) {
            const auto otherSpan = spanOf(*other, entry.slot, school).value_or(entry.slot);
            if (!span.overlaps(otherSpan)) continue;
            const Facts* theirs = _factsOf(*other);
            // Rooms are compared in two ways: the rooms both sessions stand in, and, when the
            // facts of both are valid, the rooms they book.
            collides = _shareProfessor(session, *other) || _shareStudentGroups(session, *other) ||
                       (room && entry.room && entry.room->id == room->id) ||
                       (own && own->valid && theirs && theirs->valid &&
                        _shareBookedRoom(*own, room.get(), *theirs, entry.room.get()));
        }
        if (!collides) continue;
        // One collider outside movableIds settles the answer, and the colliders gathered so far
        // are dropped.
        if (movableIds.count(other->id()) == 0) return std::nullopt;
        colliders.push_back(other);
    }
    return colliders;
}

// Returns the allowed rooms that are free for the session's whole span, in the order of
// school.rooms(). An empty result can mean a meeting as well as no free room.
std::vector<std::shared_ptr<RoomInstance>> ClusterSolver::findAvailableRooms(const Session& session,
                                                                             const TimeSlot& slot,
                                                                             const Schedule& schedule,
                                                                             const School& school) const {
    // A meeting holds the rooms it names itself: none is chosen for it.
    if (const auto* adapter = asAdapter(session); adapter && adapter->meeting()) return {};
    // The rooms the lecture allows: the group lecture's own, else its course lecture's; none named
    // (or only the "any room" placeholder) means every room.
    std::set<std::int64_t> allowed;
    if (const auto* lecture = asLecture(session); lecture && lecture->groupLectureOrNull()) {
        try {
            const auto& groupLecture = lecture->groupLectureOrNull();
            auto ids = groupLecture->roomIDs();
            if (ids.empty()) {
                if (const auto courseLecture = groupLecture->courseLecture()) ids = courseLecture->roomIDs();
            }
            for (const auto& id : ids) {
                // Ids that are not numbers or are negative are skipped: "4", "x" and "-1" leave
                // only 4. If nothing is left, the empty set lifts the restriction.
                if (const auto value = text::parseDecimal(id); value && *value >= 0) allowed.insert(*value);
            }
        } catch (const std::exception&) {
            // Drops ids collected before the failure, so that a half-read list does not restrict
            // the choice.
            allowed.clear();
        }
    }
    const auto span = _coverOf(session, slot, school);
    // TimeSlot takes a duration, not an end: a cover from 480 to 570 becomes start 480 with 90
    // minutes.
    const TimeSlot covered(span.day, span.start, span.end - span.start);
    std::vector<std::shared_ptr<RoomInstance>> rooms;
    for (const auto& room : school.rooms()) {
        if (!room || room->numStudents < 0) continue;
        if (!allowed.empty() && allowed.count(room->id) == 0) continue;
        bool free = true;
        std::vector<std::size_t> positions;
        // An empty list rather than null, which collidersAt passes when a session's facts are
        // unknown; here the room alone guides the lookup.
        static const std::vector<std::int64_t> noKeys;
        _positions(schedule, span.day, &noKeys, room->id, positions);
        for (const auto k : positions) {
            const auto& entry = schedule.assignments()[k];
            // A placed session holds the room it stands in and every room it books.
            const auto view = _view(entry);
            const bool holds = (entry.room && entry.room->id == room->id) ||
                               (view.facts && std::find(view.facts->roomIds.begin(), view.facts->roomIds.end(),
                                                        room->id) != view.facts->roomIds.end());
            if (!holds) continue;
            // Placed sessions count with their whole span too.
            const auto placed = view.session
                                    ? _spanWith(*view.session, view.facts, entry.slot, school).value_or(entry.slot)
                                    : entry.slot;
            // A single overlapping holder rules the room out, so the remaining entries need no
            // look.
            if (covered.overlaps(placed)) {
                free = false;
                break;
            }
        }
        if (free) rooms.push_back(room);
    }
    return rooms;
}

}  // namespace morvalen::solver
