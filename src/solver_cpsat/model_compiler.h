#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "exceptions/errors.h"
#include "interfaces/yield_hook.h"
#include "objects/model_fwd.h"
#include "solver_cpsat/cpsat_model.h"
#include "solver_v2/core/schedule.h"
#include "utils/open_table.h"

namespace operations_research::sat {
class CpModelProto;
}

namespace morvalen {

// A strict compile met a session without any candidate slot: the strict model cannot be solved,
// a best-effort compile leaves that session out.
class NoLegalSlotError : public StateError {
public:
    using StateError::StateError;
};

// The model would need more memory than the compile's budget; nothing was handed to a solver.
class ModelTooLargeError : public StateError {
public:
    using StateError::StateError;
};

// Turns one school into a CP-SAT placement model: every movable session gets one Boolean variable
// per legal candidate slot, exactly one of which is chosen; clauses and linear constraints over
// those literals keep resources apart and encode spreading, relations, profiles and
// diversification; penalty terms form the minimised objective. Rooms are never chosen, they only
// restrict and separate placements. One compile at a time; make a fresh compiler per compile.
class ModelCompiler {
public:
    explicit ModelCompiler(bool bestEffort = false);
    ~ModelCompiler();
    ModelCompiler(const ModelCompiler&) = delete;
    ModelCompiler& operator=(const ModelCompiler&) = delete;

    bool bestEffort() const noexcept { return _bestEffort; }

    // The memory a compiled model may need, its own and the solver's for it, in bytes; 0 for no
    // limit. A compile that would go over it stops with ModelTooLargeError.
    static constexpr std::uint64_t defaultMemoryBudget = 2ULL * 1024 * 1024 * 1024;
    void setMemoryBudget(std::uint64_t bytes) { _memoryBudget = bytes; }
    std::uint64_t memoryBudget() const noexcept { return _memoryBudget; }
    // What the model compiled so far is estimated to need (see _estimatedBytes).
    std::uint64_t estimatedBytes() const;
    // Constraints made so far (what the budget counts).
    std::uint64_t constraintCount() const noexcept { return _constraintCount; }

    // A placement to start the search from (keys: document session ids as text): every session
    // whose slot is one of its candidates gets that candidate hinted; a session the schedule
    // leaves out gets its preferred slot, else the first candidate the hinted sessions leave free
    // (its groups, teachers and rooms), so the hint is complete where a free slot exists. In best
    // effort the hinted sessions are hinted as placed, the others as not placed.
    void setHint(solver::Schedule hint) { _hint = std::move(hint); }
    // With a hint: a neighbourhood of the sessions the hint leaves out. Those and every session
    // within `steps` shared groups, teachers or rooms of them keep all their candidates; every
    // other session the hint places keeps only its hinted slot (all of them when that slot is no
    // candidate). -1 (the default) frees every session.
    void setFreeAroundLeftOut(int steps) { _freeSteps = steps; }
    // With a hint: the sessions the hint leaves out and every session it places on one of `days`
    // are free on those days (their candidates on other days dropped); every other session keeps
    // only its hinted slot (with setFreeAroundLeftOut(steps) too, those its rings reach stay free on
    // every day). Where groups and teachers fill most of their week, a left-out session gets in
    // only through a chain of moves across many groups and teachers, which a ring of shared
    // resources reaches only once it holds most of the school, while a few whole days hold such a
    // chain in a small model.
    void setFreeOnDays(std::set<int> days) { _freeDays = std::move(days); }
    // After a compile: how many of its sessions were left free (not held at their hinted slot).
    std::size_t freeSessions() const noexcept { return _freeCount; }
    // The movable sessions of the school that the placement leaves out (meetings included), and
    // how many of all movable sessions a compile with that hint and setFreeAroundLeftOut(steps)
    // would leave free: {left out, free, all}.
    struct Neighbourhood {
        std::size_t leftOut = 0;
        std::size_t free = 0;
        std::size_t sessions = 0;
    };
    Neighbourhood neighbourhoodOf(const School& school, const solver::Schedule& placement, int steps);
    // The same for setFreeOnDays(days) with setFreeAroundLeftOut(steps).
    Neighbourhood neighbourhoodOnDays(const School& school, const solver::Schedule& placement, std::set<int> days,
                                      int steps);
    // The days the placement uses, those where the sessions it leaves out most likely fit first:
    // days holding no other session of one of their group lectures (most rules keep those apart),
    // then by the free moments of their groups and teachers among the moments the placement uses,
    // a free moment of a resource with few weighing more; ties by day.
    std::vector<int> daysForLeftOut(const School& school, const solver::Schedule& placement);

    // A strict compile handed a hint that leaves out a lecture session (the heuristic did not
    // place it) compiles for the best effort instead: the strict model then most likely has no
    // solution in its time, and the best effort starts from the hint as it is. bestEffort() tells
    // which model was made.
    void setRelaxWhenHintIsPartial(bool relax) { _relaxWhenHintIsPartial = relax; }

    // Called while compiling, once `every` has passed since the last call, at the compile's pause
    // points (between sessions, resources, teachers and every few hundred constraints), so the
    // window stays alive on a large school. A hook that throws ends the compile with its exception.
    static constexpr std::chrono::milliseconds pauseInterval{10};
    void setYieldHook(YieldHook hook, std::chrono::steady_clock::duration every = pauseInterval) {
        _yield = std::move(hook);
        _pauseEvery = every;
    }

    // Asked at every pause point, due or not: once it answers true the compile ends with
    // OperationCancelled, so a stop does not wait for a large model.
    void setStopQuery(std::function<bool()> stop) { _stop = std::move(stop); }

    // The compile's current step ("candidates", "resource conflicts", …), for measuring pauses.
    const char* step() const noexcept { return _step; }

    // Throws NoLegalSlotError "Session <key> has no legal slot (...)" when not best effort and a
    // collected session has no candidate; in best effort such a session can only be unplaced.
    // Throws ModelTooLargeError when the model outgrows the memory budget.
    CompiledModel compile(const School& school);

    // The collected sessions without any candidate slot, in collection order; builds no model.
    std::vector<UnplaceableSession> findUnplaceableSessions(const School& school);

    // Weight of leaving a session unplaced in a best-effort compile.
    static constexpr std::int64_t notPlacedWeight = 1000000;

    // The spans immovable sessions hold of one kind of resource, by resource id: gathered as
    // (place, filed span) pairs, then laid out once in one list, each resource's spans side by side.
    // A list per resource cost an allocation each time one grew, at every look.
    class HeldSpans {
    public:
        // What the overlap test reads of a held span.
        struct Held {
            int day;
            int startMinute;
            int endMinute;
        };
        // `span` is the place of the span in the occupancy's filed spans.
        void add(int id, std::uint32_t span);
        // Lays the gathered spans out by resource; add is not called afterwards.
        void finish(const std::vector<Held>& filed);
        // Room for `spans` spans without growing.
        void reserve(std::size_t spans) { _gathered.reserve(spans); }
        // Whether a span held of the resource overlaps `span`.
        bool overlapsAny(int id, const CandidateSlot& span) const;

    private:
        // Resource ids to their places while spans are gathered, then to where their spans lie,
        // in one flat table: every session asks for each of its resources, and a map's nodes lay
        // far apart in memory.
        struct MixId {
            std::uint64_t operator()(int id) const { return static_cast<std::uint32_t>(id); }
        };
        struct Range {
            std::uint32_t from = 0;
            std::uint32_t to = 0;
        };
        OpenTable<int, Range, MixId> _places;
        // The ids by place.
        std::vector<int> _ids;
        // (resource place, filed span): a session's resources share its one span, so a pair
        // names it rather than holding it; a large school gathers tens of thousands.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> _gathered;
        // Each resource's spans side by side; written once, so not cleared first.
        std::unique_ptr<Held[]> _spans;
    };
    // Occupied spans of immovable sessions, by resource id.
    struct Occupancy {
        // Each immovable session's span, once, while they are gathered.
        std::vector<HeldSpans::Held> filed;
        HeldSpans byGroup;
        HeldSpans byProfessor;
        HeldSpans byRoom;
        std::uint32_t file(const CandidateSlot& span) {
            filed.push_back({span.day, span.startMinute, span.endMinute});
            return static_cast<std::uint32_t>(filed.size() - 1);
        }
        // Room for about as many sessions as the school has, each holding one resource of each
        // kind, so that a large school's lists do not copy themselves over as they grow.
        void reserve(std::size_t sessions) {
            filed.reserve(sessions);
            byGroup.reserve(sessions);
            byProfessor.reserve(sessions);
            byRoom.reserve(sessions);
        }
    };

    // A session to place: its adapter, key, and every lective group lecture that reaches it.
    struct CollectedSession {
        std::shared_ptr<solver::V1SessionAdapter> adapter;
        std::string key;
        std::vector<std::shared_ptr<GroupLecture>> groupLectures;
    };

    // An immovable (fixed or locked) scheduled session as it enters the model: its span and the
    // resources it holds. Its position is a constant, so limits and relations count it.
    struct FixedSession {
        std::shared_ptr<Session> session;
        std::string key;
        std::shared_ptr<GroupLecture> groupLecture;  // none for meeting sessions
        std::string courseLectureId;
        CandidateSlot span;
        std::set<int> groupIds;
        std::set<int> professorIds;
        std::set<int> roomIds;
    };

private:
    using Sessions = std::vector<CompiledSession>;

    // ---- vocabulary
    int _newBoolVar(const std::string& name);
    int _newIntVar(const std::string& name, std::int64_t lo, std::int64_t hi);
    void _addLinear(const std::vector<int>& vars, std::int64_t lo, std::int64_t hi,
                    std::optional<int> onlyIf = std::nullopt);
    void _addWeightedLinear(const std::vector<int>& vars, const std::vector<std::int64_t>& coeffs, std::int64_t lo,
                            std::int64_t hi, std::optional<int> onlyIf = std::nullopt);
    void _addClause(const std::vector<int>& lits);
    void _addAtMostOne(const std::vector<int>& lits);
    // Counts a constraint of `terms` literals and, every few thousand, checks the budget.
    void _count(std::size_t terms);
    void _checkBudget() const;
    // Asks the stop query; calls the yield hook when pauseInterval has passed since the last call.
    void _pause();
    void _forbidPair(int a, int b) { _addClause({_not(a), _not(b)}); }
    // A new variable true exactly when one of the literals is true.
    int _orOf(const std::string& name, const std::vector<int>& lits);
    void _addTerm(int lit, std::int64_t weight) { _objectiveTerms.push_back({lit, weight}); }
    static int _not(int lit) { return ~lit; }
    // A literal that is always true: the constant standing for an immovable session's placement.
    // Made on first use, so schools without immovable sessions get a model without it.
    int _trueLit();
    bool _isTrue(int lit) const { return _true >= 0 && lit == _true; }
    bool _isFalse(int lit) const { return _true >= 0 && lit == _not(_true); }
    // The immovable sessions passing the test, as sessions with one candidate (their span) whose
    // literal is the constant true.
    Sessions _fixedAsCompiled(const std::function<bool(const FixedSession&)>& test);

    // ---- collection and candidates
    // With `pausing`, the walk may give way between lectures.
    std::vector<CollectedSession> _collectSessions(const School& school, bool pausing = false);
    // Per collected session, whether it keeps all its candidates (see setFreeAroundLeftOut).
    // Per collected session: held at its hinted slot, free, or free on the free days only.
    static constexpr std::uint8_t heldAtHint = 0;
    static constexpr std::uint8_t freeEverywhere = 1;
    static constexpr std::uint8_t freeOnDaysOnly = 2;
    std::vector<std::uint8_t> _freeAroundLeftOut(const std::vector<CollectedSession>& collected,
                                                 const School& school) const;
    Occupancy _collectOccupancy(const School& school);
    struct OccupancyFiling;
    // Every lective session of each group lecture, giving way before each lecture, with the
    // filing started afresh and pointed at the lecture whose sessions it is given; `visit` is
    // called with the lecture and the session.
    template <typename Visit>
    void _forEachLectiveSession(const School& school, OccupancyFiling& filing, Visit&& visit);
    // The school's group lectures as a walk over them reads them: the school's look-up list in
    // place while the compiler does not give way, the rest of it copied when it is about to.
    struct LectureWalk;
    // The meetings' immovable sessions, then the gathered spans laid out.
    Occupancy _finishOccupancy(const School& school, OccupancyFiling& filing);

    // The ids one group lecture lists for every one of its sessions, read in place.
    struct ListedSpan {
        std::span<const int> professors;
        std::span<const int> rooms;
    };
    // One session as the readers of its ids, wishes and slots see it: the session, the first
    // group lecture that lists it (none for a meeting's), what every group lecture reaching it
    // lists, the first lecture's rooms when none is listed (a session of a lecture handed
    // without its lectures), and its resources, read once for all its readers
    // (unreadableResources when that threw: each reader then does what it does when reading
    // them throws).
    struct SessionRead {
        const std::shared_ptr<Session>& session;
        const std::shared_ptr<GroupLecture>& lecture;
        std::span<const ListedSpan> listed;
        std::span<const int> roomsWhenNoneListed;
        std::shared_ptr<SessionResources> resources;
        bool unreadableResources = false;
    };
    static SessionRead _sessionRead(const std::shared_ptr<Session>& session,
                                    const std::shared_ptr<GroupLecture>& lecture, std::span<const ListedSpan> listed,
                                    std::span<const int> roomsWhenNoneListed = {});
    // A compile's view of a collected session (or of one session of one lecture), its lectures'
    // lists read through the compile's memo into `listed`.
    SessionRead _readOf(const std::shared_ptr<Session>& session, const std::shared_ptr<GroupLecture>& lecture,
                        const std::vector<std::shared_ptr<GroupLecture>>& groupLectures,
                        std::vector<ListedSpan>& listed) const;
    // Files one session a lective group lecture lists when it is immovable and scheduled.
    void _fileLectureSession(const School& school, const std::shared_ptr<GroupLecture>& groupLecture,
                             const SessionRead& read, OccupancyFiling& filing);
    // The look for unplaceable sessions: what it collects, in flat lists by index (see the source).
    struct UnplaceableLook;
    void _collectForLook(const School& school, UnplaceableLook& look);
    // The legal slots of a session, in day and slot order; at most `limit` of them. With
    // `placedFirst`, a placed session's own slot is tried before the others: when it is legal it
    // comes first, so only a caller that asks whether there is any slot at all sets it.
    std::vector<CandidateSlot> _candidateSlots(const CollectedSession& collected, const School& school,
                                               const Occupancy& occupancy,
                                               std::size_t limit = std::numeric_limits<std::size_t>::max(),
                                               bool placedFirst = false) const;
    // The same into `candidates`, whose room is kept from one session to the next.
    void _candidateSlotsInto(const SessionRead& read, const School& school, const Occupancy& occupancy,
                             std::size_t limit, bool placedFirst, std::vector<CandidateSlot>& candidates) const;
    // A wisher whose "impossible" rules a session out, with the time grid its wishes are laid on.
    struct SessionWisher {
        std::shared_ptr<Wisher> wisher;
        const TimeCollection* collection = nullptr;
    };
    void _wishersInto(const SessionRead& read, const School& school, const TimeCollection& collection,
                      std::vector<SessionWisher>& wishers) const;
    bool _isWishImpossible(const std::vector<SessionWisher>& wishers, const CandidateSlot& span) const;
    // A session's resource ids, ascending and each once: a session holds a handful, so a sorted
    // list costs one allocation where a set costs one per id.
    using IdList = std::vector<int>;
    IdList _groupIdsOf(const solver::V1SessionAdapter& adapter) const;
    IdList _professorIds(const solver::V1SessionAdapter& adapter,
                         const std::vector<std::shared_ptr<GroupLecture>>& groupLectures) const;
    IdList _bookedRoomIds(const solver::V1SessionAdapter& adapter,
                          const std::vector<std::shared_ptr<GroupLecture>>& groupLectures, const School& school) const;
    // The same three lists read into `ids`, whose room is kept from one session to the next.
    static void _groupIdsInto(const SessionRead& read, IdList& ids);
    static void _professorIdsInto(const SessionRead& read, IdList& ids);
    static void _bookedRoomIdsInto(const SessionRead& read, const School& school, IdList& ids);
    // What a group lecture lists for every one of its sessions: its teachers' ids and the room
    // ids it and its course lecture book. Read once per lecture while one call reads the school.
    struct ListedIds {
        std::vector<int> professors;
        std::vector<int> rooms;
    };
    const ListedIds& _listedIdsOf(const GroupLecture& groupLecture) const;

    // ---- constraint steps
    void _addResourceConflicts(const Sessions& sessions);
    void _addSameGlDaySpread(const Sessions& sessions, const School& school);
    // Where sessions must fill every moment a resource can hold, or every day a lecture can use,
    // each of those moments or days gets a clause that one of them takes it (see the definition).
    void _addFullCoverage(const Sessions& sessions);
    void _addDiverMatrix(const Sessions& sessions, const School& school);
    // One session a diversification group reaches: its tag (its topic, none for a common lecture)
    // and whether it may move.
    struct DiverUse {
        const CompiledSession* session;
        std::optional<std::int64_t> tag;
        bool movable;
    };
    void _addDiverMoments(const std::vector<DiverUse>& taken);
    void _addRelations(const Sessions& sessions, const School& school);
    void _addAlwaysSameDay(const std::vector<const CompiledSession*>& first,
                           const std::vector<const CompiledSession*>& second);
    std::optional<int> _dayUsedVar(const std::vector<const CompiledSession*>& sessions, int day,
                                   const std::string& tag);
    void _addWishTermsAndHints(const Sessions& sessions, const School& school);
    // Gives every session without a hinted candidate the first one its resources leave free.
    void _completeHint(const Sessions& sessions, std::vector<std::optional<std::size_t>>& chosen,
                       const std::vector<std::optional<std::size_t>>& preferred) const;
    void _addProfileConstraints(const Sessions& sessions, const School& school);
    void _addProfessorProfiles(const Sessions& sessions, const School& school);
    void _addLectureProfiles(const Sessions& sessions);
    void _addProfessorAdjacency(const Sessions& sessions, const School& school);
    void _addTeachingLoad(const std::vector<int>& openBusy, const std::vector<const CompiledSession*>& sessions,
                          const std::vector<int>& leastCovered, std::int64_t room);

    // Day index to a new variable true exactly when one of the sessions' (qualifying) candidates
    // on that day is chosen; days in first-met order.
    std::vector<std::pair<int, int>> _dayUsedVars(const std::vector<const CompiledSession*>& sessions,
                                                  const std::string& prefix);
    std::vector<std::pair<int, int>> _halfDayUsedVars(const std::vector<const CompiledSession*>& sessions,
                                                      const std::string& prefix,
                                                      const std::function<bool(const CandidateSlot&)>& test);

    bool _bestEffort;
    std::shared_ptr<operations_research::sat::CpModelProto> _proto;
    std::vector<ObjectiveTerm> _objectiveTerms;
    // The immovable scheduled sessions of the school being compiled, in collection order.
    std::vector<FixedSession> _fixed;
    // Per lective group lecture (id text), the days its immovable sessions hold.
    std::map<std::string, std::set<int>> _immovableDays;
    // Whether collecting the occupancy also fills `_fixed` (a compile needs it, a look for
    // unplaceable sessions does not).
    bool _keepFixed = true;
    int _true = -1;
    std::uint64_t _memoryBudget = defaultMemoryBudget;
    std::uint64_t _constraintCount = 0;
    std::uint64_t _termCount = 0;
    std::optional<solver::Schedule> _hint;
    bool _relaxWhenHintIsPartial = false;
    int _freeSteps = -1;
    std::set<int> _freeDays;
    std::size_t _freeCount = 0;
    YieldHook _yield;
    // The walk over the group lectures under way, if any (see LectureWalk).
    LectureWalk* _lectureWalk = nullptr;
    std::function<bool()> _stop;
    std::chrono::steady_clock::duration _pauseEvery = pauseInterval;
    std::chrono::steady_clock::time_point _lastPause;
    const char* _step = "";
    // The lectures' lists while a compile or a look for unplaceable sessions runs (the school does
    // not change meanwhile); emptied at the start and the end of each.
    mutable std::unordered_map<const GroupLecture*, ListedIds> _listedIds;
    // The entry last read: a lecture's sessions ask one after the other. Valid while the map is
    // not empty, as each call starts and ends with an empty map and nodes stay where they are.
    mutable const GroupLecture* _lastListedLecture = nullptr;
    mutable const ListedIds* _lastListed = nullptr;
    // The ids of the session whose candidate slots are being found, in lists kept from one
    // session to the next.
    mutable IdList _candidateGroups;
    mutable IdList _candidateProfessors;
    mutable IdList _candidateRooms;
    mutable std::vector<SessionWisher> _candidateWishers;
    mutable std::vector<ListedSpan> _candidateListed;
    // The slots under one candidate span, of the session's grid and of the main one.
    mutable std::vector<int> _wishSlots;
    mutable std::vector<int> _otherWishSlots;
};

// True when the adapter's group lecture has a course lecture whose diversification role is main;
// false otherwise and when reading fails.
bool isDiverMainSession(const solver::V1SessionAdapter& adapter);

}  // namespace morvalen
