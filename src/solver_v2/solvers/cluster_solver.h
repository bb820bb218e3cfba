#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "solver_v2/core/schedule.h"
#include "solver_v2/core/solver_session.h"
#include "solver_v2/core/time_slot.h"
#include "solver_v2/graph/diver_session_class.h"

namespace morvalen {
class School;
class TimeCollection;
class Wisher;
class LectureProfile;
class ProfessorProfile;
}  // namespace morvalen

namespace morvalen::solver {

// The placement test of one cluster solve: may a solver session stand at a candidate slot of a
// partial schedule? Also the soft penalties, the collider search and the room choice. One instance
// per cluster solve; the caller caches the cluster's sessions before the first check.
class ClusterSolver {
public:
    virtual ~ClusterSolver() = default;
    ClusterSolver(const ClusterSolver&) = delete;
    ClusterSolver& operator=(const ClusterSolver&) = delete;

    // Runs every hard test in its fixed order; the first failure answers false (and, during the
    // first 30 checks of this solver, writes a "[CS] ✗ " line).
    bool isConsistent(const Schedule& schedule, const Session& session, const TimeSlot& slot,
                      const std::shared_ptr<RoomInstance>& room, const School& school);

    // The slot stretched over the session's grid slots; nothing when the span breaks off (a
    // non-teaching slot, a gap in minutes, the end of the day).
    std::optional<TimeSlot> spanOf(const Session& session, const TimeSlot& slot, const School& school) const;

    void cacheSession(const std::string& id, SessionPtr session);

    // Soft penalties (the caller weighs them).
    int getWishPenalty(const Session& session, const TimeSlot& slot, const School& school) const;
    int getDesigualPenalty(const Session& session, const TimeSlot& slot, const Schedule& schedule) const;
    int getProfilePenalty(const Session& session, const TimeSlot& slot, const Schedule& schedule,
                          const School& school) const;

    // The placed sessions in the way of the placement; nothing when one of them may not move or
    // the school does not know it.
    std::optional<SessionList> collidersAt(const Session& session, const TimeSlot& slot, const Schedule& schedule,
                                           const std::shared_ptr<RoomInstance>& room,
                                           const std::set<std::string>& movableIds, const School& school);

    // The rooms the session's lecture allows (any room when it names none) that are free over the
    // session's whole span, in the school's room order.
    std::vector<std::shared_ptr<RoomInstance>> findAvailableRooms(const Session& session, const TimeSlot& slot,
                                                                  const Schedule& schedule, const School& school) const;

    int checkCount() const noexcept { return _checkCount; }

    // What a session holds that another placed session can stand in the way of, as the keys of
    // the occupancy index: its teachers, student groups, group lecture, diversification group,
    // booked rooms and the room it stands in; sorted. Empty when the session cannot be read.
    static std::vector<std::int64_t> occupancyKeysOf(const Session& session);

protected:
    ClusterSolver() = default;

    struct Interval {
        int day;
        int start;
        int end;
    };
    struct Facts;
    // Whether a placed session counts; the facts are its cached reading, or nothing. With a key,
    // only sessions holding it can count, so an indexed schedule is searched by the key alone.
    struct SessionPredicate {
        std::function<bool(const Session&, const Facts*)> test;
        std::optional<std::int64_t> key;
        bool operator()(const Session& session, const Facts* facts) const { return test(session, facts); }
    };
    // The opaque keys of the occupancy index (see Schedule::indexBy).
    static std::int64_t _teacherKey(std::int64_t professorId);
    static std::int64_t _groupKey(std::int64_t groupId);
    static std::int64_t _lectureKey(std::int64_t groupLectureId);
    static std::int64_t _diverKey(std::int64_t diverGroupId);
    // The index keys of every session the cache holds with readable facts, for Schedule::indexBy.
    std::shared_ptr<const Schedule::KeyTable> _keyTable(const std::vector<std::string>& ids) const;
    // The positions of the entries a test has to look at: on `day` (every day when negative),
    // narrowed by the schedule's index to those holding one of `keys` (or standing in the room)
    // when it has one, else all of them; in schedule order.
    void _positions(const Schedule& schedule, int day, const std::vector<std::int64_t>* keys,
                    std::optional<std::int64_t> roomId, std::vector<std::size_t>& out) const;

    // ---- Session cache and look-up ----
    SessionPtr _findSession(const std::string& id, const School& school);
    SessionPtr _findSessionInSchool(const std::string& id, const School& school) const;
    SessionPtr _cachedOrFound(const std::string& id, const School& school);
    // Caches every id not cached yet as _findSession would, in one walk of the school instead of
    // one walk per id.
    void _resolveSessions(const std::vector<std::string>& ids, const School& school);

    // The room a session holds: the "Any Room" placeholder (every negative id) is no room, so
    // two sessions standing "in" it never collide, as validation and the CP-SAT model read it.
    static const std::shared_ptr<RoomInstance>& _heldRoom(const std::shared_ptr<RoomInstance>& room);
    // Whether two sessions hold a room in common: the rooms each books, plus the room each stands
    // in (none for a placeholder).
    static bool _shareBookedRoom(const Facts& own, const RoomInstance* ownRoom, const Facts& theirs,
                                 const RoomInstance* theirRoom);

    // ---- Hard tests ----
    bool _checkConflicts(const Schedule& schedule, const Session& session, const TimeSlot& slot,
                         const std::shared_ptr<RoomInstance>& room, const School& school);
    bool _isForbiddenByWisher(const Session& session, const TimeSlot& slot, const School& school) const;
    bool _checkRelations(const Schedule& schedule, const Session& session, const TimeSlot& slot, const School& school);

    static std::vector<int> _overlapIndices(const TimeSlot& slot, const TimeCollection* collection);
    static int _worstWishOverOverlap(const Wisher* wisher, int day, const std::vector<int>& indices);

    // ---- Accessors ----
    static bool _haveSameGroupLecture(const Session& a, const Session& b);
    static bool _shareProfessor(const Session& a, const Session& b);
    static bool _shareStudentGroups(const Session& a, const Session& b);
    static std::vector<std::shared_ptr<Professor>> _getProfessors(const Session& session);
    static std::vector<std::shared_ptr<StudentGroup>> _getStudentGroups(const Session& session);
    static bool _isProfessor(const Session& session, std::int64_t professorId);
    static std::optional<std::string> _getCourseLectureId(const Session& session);
    static std::shared_ptr<LectureProfile> _getLectureProfile(const Session& session);

    // ---- Teacher limits ----
    bool _violatesMaxSessionsPerDay(const Schedule& schedule, const Session& session, const TimeSlot& slot) const;
    bool _violatesMaxSessions(const Schedule& schedule, const Session& session) const;
    bool _violatesMaxConsecutiveDays(const Schedule& schedule, const Session& session, const TimeSlot& slot) const;
    bool _violatesMaxDailyPermanence(const Schedule& schedule, const Session& session, const TimeSlot& slot,
                                     const School& school) const;
    bool _violatesFreeDays(const Schedule& schedule, const Session& session, const TimeSlot& slot,
                           const School& school) const;
    bool _violatesFreeAfternoons(const Schedule& schedule, const Session& session, const TimeSlot& slot,
                                 const School& school) const;
    bool _violatesFreeMornings(const Schedule& schedule, const Session& session, const TimeSlot& slot,
                               const School& school) const;
    // The free mornings or afternoons a teacher's profile asks for, the two halves alike.
    bool _violatesFreeHalfDays(const Schedule& schedule, const Session& session, const TimeSlot& slot,
                               const School& school, bool afternoons) const;
    bool _violatesLunchTime(const Schedule& schedule, const Session& session, const TimeSlot& slot,
                            const School& school) const;
    bool _violatesMaxContinuousSessions(const Schedule& schedule, const Session& session, const TimeSlot& slot,
                                        const School& school) const;
    bool _violatesMaxGaps(const Schedule& schedule, const Session& session, const TimeSlot& slot,
                          const School& school) const;
    bool _violatesWeeklyStayMax(const Schedule& schedule, const Session& session, const TimeSlot& slot,
                                const School& school) const;

    int _countSessionsOnDay(const Schedule& schedule, int day, const SessionPredicate& matches) const;
    int _countTotalSessions(const Schedule& schedule, const SessionPredicate& matches) const;
    // Earliest start and latest end of the matching placed sessions of the day, over their spans.
    std::optional<std::pair<int, int>> _daySpan(const Schedule& schedule, int day, const SessionPredicate& matches,
                                                const School& school) const;
    std::set<int> _daysWithSessions(const Schedule& schedule, const SessionPredicate& matches) const;
    static int _maxConsecutiveRun(const std::set<int>& days);
    int _gapsAfterPlacement(const Schedule& schedule, const Interval& candidate, const SessionPredicate& matches,
                            const School& school) const;
    int _weeklyStayAfterPlacement(const Schedule& schedule, const Interval& candidate, const SessionPredicate& matches,
                                  const School& school) const;
    bool _violatesLunchForEntity(const Schedule& schedule, const Interval& candidate, const Professor& teacher,
                                 std::int64_t lunchPause, const School& school) const;

    // ---- Lecture limits ----
    bool _violatesMinDaysBetween(const Schedule& schedule, const Session& session, const TimeSlot& slot) const;
    bool _violatesLectureMorningAfternoon(const Schedule& schedule, const Session& session, const TimeSlot& slot) const;
    bool _violatesLectureMaxConsecutiveDays(const Schedule& schedule, const Session& session,
                                            const TimeSlot& slot) const;
    bool _violatesSessionDistance(const Schedule& schedule, const Session& session, const TimeSlot& slot,
                                  const School& school) const;

    std::unordered_map<std::string, SessionPtr> _sessionCache;
    int _checkCount = 0;

    // What the placement test reads of a cached session, read once: the checks run hundreds of
    // thousands of times against the same placed sessions. Only sessions the cache held get an
    // entry, and the entry keeps its session alive, so the address stays theirs even after the
    // cache lets it go; a session whose accessors throw is marked invalid and takes the uncached
    // path, which throws as before.
    struct Facts {
        // What the conflict test reads of every placed session of a day comes first, so it is
        // one cache line.
        bool valid = false;
        bool hasGroupLecture = false;
        // Whether a same-lecture session on the same day refuses the placement.
        bool sameLectureBlocks = false;
        int slotLength = 1;
        // Whether a teacher of the session, or its lecture, has a profile: without one, none of
        // the profile limits can refuse a placement, and the test skips them.
        bool teacherProfiles = true;
        bool lectureProfile = true;
        std::int64_t groupLectureId = 0;
        const LectureSession* lecture = nullptr;
        std::vector<std::int64_t> professorIds;
        std::vector<std::int64_t> groupIds;
        std::optional<DiverSessionClass> diverClass;
        // The rooms it books whatever room it is given (booked_rooms), as validation reads them.
        std::vector<std::int64_t> roomIds;
        // Its keys in the occupancy index: teachers, groups, group lecture, diversification group,
        // booked rooms.
        std::vector<std::int64_t> keys;
        SessionPtr holder;
        // The last span asked for, since a placed session keeps its slot across many checks.
        const School* spanSchool = nullptr;
        int spanDay = -1;
        int spanStart = -1;
        int spanDuration = -1;
        std::optional<TimeSlot> span;
        // Whether the wishes forbid a slot, per slot asked for (day, start, duration packed):
        // wishes do not change while a cluster is solved, and the test reads several wishers.
        // The preparation asks for every start of the week, so a look along a list would grow
        // with the week's slots at every ask. Sessions that read the same wishers on the same
        // grids share one table (most sessions of a lecture do): the answer is the same.
        std::shared_ptr<std::unordered_map<std::uint64_t, bool>> wishForbidden;
        // The wishers the wish tests read and the lecture's grid, found once: finding a group
        // lecture's wisher walks its course's lectures, and the tests ask per session and slot.
        struct WishSources {
            std::shared_ptr<TimeCollection> lectureCollection;
            std::shared_ptr<Wisher> own;
            std::vector<std::shared_ptr<Wisher>> teachers;
            std::vector<std::shared_ptr<Wisher>> groups;
        };
        std::optional<WishSources> wishSources;
    };
    // The facts of a cached session, or nothing for one the cache does not hold.
    Facts* _factsOf(const Session& session) const;
    Facts* _factsOfCached(const SessionPtr& session) const;
    bool _hasProfessor(const Session& session, std::int64_t professorId, const Facts* facts = nullptr) const;
    // The group lecture id of a lecture session, nothing for any other session.
    std::optional<std::int64_t> _lectureIdOf(const Session& session, const Facts* facts = nullptr) const;
    mutable std::unordered_map<const Session*, Facts> _facts;
    // The wish answer tables shared by sessions that read the same wishers and grids, by those
    // wishers and grids.
    mutable std::map<std::vector<const void*>, std::shared_ptr<std::unordered_map<std::uint64_t, bool>>>
        _wishAnswersBySources;

    // A schedule entry resolved through the cache: its session (nothing when the cache holds none
    // or holds nothing for the id) and that session's facts. The entry keeps a note of the
    // resolution, so later checks skip the id look-up.
    struct EntryView {
        const Session* session = nullptr;
        Facts* facts = nullptr;
    };
    EntryView _view(const Schedule::Entry& entry) const;
    std::optional<TimeSlot> _spanWith(const Session& session, Facts* facts, const TimeSlot& slot,
                                      const School& school) const;
    Interval _coverWith(const Session& session, Facts* facts, const TimeSlot& slot, const School& school) const;

private:
    struct Known {
        const SessionPtr* session = nullptr;
        const Session* factsFor = nullptr;
        Facts* facts = nullptr;
    };
    mutable std::unordered_map<std::string, Known> _known;
    const std::uint64_t _noteTag = _nextNoteTag();
    static std::uint64_t _nextNoteTag();

    std::optional<TimeSlot> _computeSpan(const Session& session, int length, const TimeSlot& slot,
                                         const School& school) const;
    // The interval a session covers from a slot: its span, or the slot itself when it has none.
    Interval _coverOf(const Session& session, const TimeSlot& slot, const School& school) const;
    // The placed sessions of one teacher, over their spans; of one day only when it is given.
    std::vector<Interval> _placedIntervals(const Schedule& schedule, const SessionPredicate& matches,
                                           const School& school, std::optional<int> day = std::nullopt) const;
    // The cached placed sessions of the same group lecture as the session: (day, start minute).
    std::vector<std::pair<int, int>> _sameLecturePlacements(const Schedule& schedule, const Session& session) const;
    // Walks the session's wishers in their fixed order; true at the first whose worst wish over
    // the overlapped grid slots reaches the threshold.
    bool _anyWisherReaches(const Session& session, const TimeSlot& slot, const School& school, int threshold,
                           bool roomFailureEnds) const;
    // The wish answer table of a session whose wish sources were read: shared with the sessions
    // that read the same ones.
    std::shared_ptr<std::unordered_map<std::uint64_t, bool>> _wishAnswersFor(const Session& session, const Facts& facts,
                                                                             const School& school) const;
    SessionPredicate _teacherPredicate(std::int64_t professorId) const;
};

}  // namespace morvalen::solver
