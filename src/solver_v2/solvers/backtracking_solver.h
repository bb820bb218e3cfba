#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "interfaces/clock.h"
#include "interfaces/yield_hook.h"
#include "solver_v2/core/schedule.h"
#include "solver_v2/core/solver_config.h"
#include "solver_v2/core/solver_session.h"
#include "solver_v2/core/time_slot.h"
#include "solver_v2/decomposition/session_cluster.h"
#include "solver_v2/solvers/cluster_solver.h"

namespace morvalen {
class School;
class RoomInstance;
class TimeCollection;
}  // namespace morvalen

namespace morvalen::solver {

// Places the sessions of one cluster: greedy attempts (the first goes on without the sessions it
// cannot place, so the later phases start from nearly everything placed), then restarted
// depth-first search with forward checking under node budgets (a restart stuck below what the run
// already holds ends early), with a top-up between restarts and one swap phase (a
// repair walk of ejection chains, then the swap depths and ejection moves) on the best partial
// placement. Everything a decision needs is turned into integer tables once per
// run, so the search itself only indexes vectors and undoes its own changes.
//
// One solver serves one run at a time; the caller makes a new one for every cluster. The run is
// ordinary synchronous code that gives the event loop a turn through the yield hook at its fixed
// points (before every greedy attempt after the first, every 200 search nodes and after a fixed amount of
// full placement tests, every 8 moves of the repair walk, before each missing session of a swap
// pass).
class BacktrackingSolver : public ClusterSolver {
public:
    using ProgressCallback = std::function<void(int done, int total)>;
    using CancelCheck = std::function<bool()>;

    static constexpr int initialNodeBudget = 50000;
    static constexpr int maxSwapNodes = 150000;
    // Swap rounds of one run at most, each after one that placed more sessions.
    static constexpr int maxSwapRounds = 8;
    // Placements all greedy attempts of one run may make together: a cluster of thousands of
    // sessions given 200 attempts would otherwise place up to 200 times its size before the search.
    static constexpr std::int64_t maxGreedyNodes = 400000;
    static constexpr int inconsistentScore = 1073741824;
    // Nodes a restart may spend without getting deeper than it was while the run already holds a
    // deeper partial; then it ends as at its budget (it cannot get past what the later phases
    // start from anyway). Stuck below half of the held partial, it ends sooner: that far below,
    // a few hundred nodes more have not been seen to close the gap, and on a small school they
    // are most of the run.
    static constexpr int stallLimit = 1000;
    static constexpr int farBelowStallLimit = 250;
    // Moves the repair walk of a cluster of n sessions may make since it last placed more: a walk
    // that keeps gaining goes on, up to repairStallsAtMost times this in all.
    static constexpr std::int64_t defaultRepairNodes(int n, std::int64_t floor = 50000) {
        return std::max<std::int64_t>(floor, 200 * static_cast<std::int64_t>(n));
    }
    static constexpr std::int64_t repairStallsAtMost = 8;

    // What the last run did, for progress texts and the benchmark.
    struct RunStats {
        std::int64_t nodes = 0;  // search nodes over all restarts
        int restarts = 0;        // restarts that ran to their end
        int greedyAttempts = 0;  // greedy attempts made
        bool greedySucceeded = false;
        bool swapRan = false;
        std::int64_t swapNodes = 0;      // swap search calls over all depths
        std::int64_t greedyNodes = 0;    // placements over all greedy attempts
        std::int64_t ejectionNodes = 0;  // moves and swap search calls of the ejection moves
        std::int64_t repairNodes = 0;    // moves of the repair walk
        std::int64_t kempeChains = 0;    // chains built by the chain-trade walk
        bool timedOut = false;
        bool nodeBudgetSpent = false;  // the restart loop ended at the run's node budget
        int greedyLeftOut = 0;         // sessions the first greedy attempt went on without
        int stalledRestarts = 0;       // restarts ended for getting no deeper
    };

    BacktrackingSolver();

    // Places every session of the cluster on top of `initial` (left unchanged). Yields the
    // completed schedule (initial entries, one slot for every cluster session, the chosen rooms),
    // or nothing; then bestPartial, bestPartialPlaced and deadEndSession tell what was reached.
    // Of `config` only backtrackingTimeout is read.
    std::optional<Schedule> solve(const SessionCluster& cluster, const School& school, const SolverConfig& config,
                                  const Schedule& initial, int greedyAttempts, ProgressCallback onProgress = {},
                                  CancelCheck shouldCancel = {}, const YieldHook& yield = {});

    // The best partial schedule of the last run (a copy), and how many cluster sessions it places.
    const std::optional<Schedule>& bestPartial() const noexcept { return _bestPartial; }
    int bestPartialPlaced() const noexcept { return _bestPartialPlaced; }
    // The session at which the search failed at the greatest depth, or none.
    const SessionPtr& deadEndSession() const noexcept { return _deadEndSession; }
    int deadEndDepth() const noexcept { return _deadEndDepth; }
    // "<session text> at depth <d>", or the empty text when there is no dead end.
    std::string deadEndDescription() const;
    // The cluster sessions the last run found without any start slot against the schedule it
    // started from (the run then ended before any search), in cluster order.
    const SessionList& sessionsWithoutSlot() const { return _withoutSlot; }

    const RunStats& lastRunStats() const noexcept { return _stats; }
    bool isStopped() const noexcept { return _stopped; }

    // The clock behind the time limit; the system clock unless a test sets another. Not owned.
    void setClock(const Clock& clock) { _clock = &clock; }
    // The run's seed: the greedy attempts after the first, the restarts and the swap phase draw
    // from generators derived from it, so one school and seed give one schedule on any machine.
    // A new solver uses seed 0.
    void seedRun(std::uint64_t seed);
    // Seeds the swap phase's shuffles alone (after seedRun, which sets it too).
    void seedSwapRandom(std::uint64_t seed) { _swapRandom.seed(seed); }
    // Seeds the generator of the greedy attempts after the first alone.
    void seedGreedyRandom(std::uint64_t seed) { _greedySeed = seed; }
    // Search nodes the whole restart loop may spend (0: no limit, the time limit alone ends it).
    // The budget, not the clock, is what ends a run the same way on a slow and a fast machine;
    // the time limit stays as the caller's cap.
    void setRunNodeBudget(std::int64_t nodes) { _runNodeBudget = nodes < 0 ? 0 : nodes; }
    // Calls of the swap search each depth of the swap phase may make (0: the default,
    // maxSwapNodes). What ends the phase the same way on any machine; the cluster's time limit
    // stays the cap behind it.
    void setSwapNodeBudget(int nodes) { _swapNodeBudget = nodes > 0 ? nodes : maxSwapNodes; }
    // Placements the greedy attempts of a run may make together (0: the default, maxGreedyNodes);
    // the attempt that reaches it ends there and no other follows.
    void setGreedyNodeBudget(std::int64_t nodes) { _greedyNodeBudget = nodes > 0 ? nodes : maxGreedyNodes; }
    // Moves the repair walk may make since its last gain (0: the default, defaultRepairNodes of
    // the cluster size); repairStallsAtMost times it in all.
    void setRepairNodeBudget(std::int64_t nodes) { _repairNodeBudget = nodes > 0 ? nodes : 0; }
    // On: the repair walk also ends once it has gone without a gain for stallGainFactor times the
    // moves it took to reach its last gain (at least stallFloorNodes, or stallFloorBeforePhases
    // when the swap, ejection, min-conflicts and chain phases follow the walk in the same run):
    // another engine follows and finishes a plateau sooner than the walk does.
    void setStallRelativeToGain(bool on) { _stallRelativeToGain = on; }
    static constexpr std::int64_t stallGainFactor = 4;
    static constexpr std::int64_t stallFloorNodes = 160000;
    // The phases after the walk placed the last sessions of the schools whose walks stalled for
    // 150,000 moves and more, in a second or two.
    static constexpr std::int64_t stallFloorBeforePhases = 20000;
    // Off: the swap step ends after its repair walk and a short min-conflicts walk, without the
    // swap rounds, ejection moves and chain trades (a quick first placement for another engine to
    // finish).
    void setImprovementPhases(bool on) { _improvementPhases = on; }
    // The sessions of the whole run the cluster belongs to. Below smallRunSessions the fixed
    // floors of the first restart, the repair walk, the swap depths, the ejection moves, the
    // min-conflicts walk and the chain trades shrink in proportion: they were set for schools of
    // hundreds of sessions, and on a school of fifteen that cannot be placed whole each of its
    // two dozen cluster solves spent a second on them (half a minute in all, for nothing).
    void setRunSessions(int sessions) {
        _floorScale =
            sessions > 0 && sessions < smallRunSessions ? static_cast<double>(sessions) / smallRunSessions : 1.0;
    }
    static constexpr int smallRunSessions = 100;

protected:
    // ---- Run tables (built once per run; sessions and slots named by their index) ----
    struct OrderRecord {
        int dir;
        int peer;
        bool strict;
    };
    using Domains = std::vector<std::vector<int>>;
    using PeerTable = std::vector<std::vector<int>>;

    // An insertion-ordered set of session indices with constant-time membership.
    class IndexSet {
    public:
        void reset(int n);  // 0 to n - 1 in order
        void clear(int n);  // empty, room for n
        bool contains(int i) const { return _member[static_cast<std::size_t>(i)] != 0; }
        void erase(int i);
        void pushBack(int i);  // appended at the end of the order
        bool empty() const { return _order.empty(); }
        int size() const { return static_cast<int>(_order.size()); }
        const std::vector<int>& order() const noexcept { return _order; }

    private:
        std::vector<int> _order;
        std::vector<char> _member;
    };

    struct GreedyTrace {
        int placed = 0;
        std::optional<std::string> reason;
        // An attempt that goes on past a failure: the sessions it left out, in the order it met
        // them, and how many it had placed at the first.
        SessionList leftOut;
        int placedAtFailure = 0;
    };

    // ---- Preparation ----
    // Steps common to every run: run state, slots, session cache, per-session tables, domains and
    // peers against `working`. Nothing when there is no slot or a session has no start slot.
    std::optional<Schedule> _solveRun(const SessionCluster& cluster, const School& school, const SolverConfig& config,
                                      const Schedule& initial, int greedyAttempts, ProgressCallback onProgress,
                                      CancelCheck shouldCancel, const YieldHook& yield);
    std::optional<Domains> _prepare(const SessionCluster& cluster, const School& school, const SolverConfig& config,
                                    Schedule& working, int greedyAttempts, ProgressCallback onProgress,
                                    CancelCheck shouldCancel, const YieldHook& yield);
    static bool _swapDue(int toppedPlaced, int n) { return n > 0 && toppedPlaced * 5 >= n * 4; }
    std::vector<TimeSlot> _getAllTimeSlots(const School& school) const;
    // The indices in _slots of a collection's teaching starts.
    std::vector<int> _teachingStarts(const TimeCollection& collection) const;
    static std::string _slotKey(const TimeSlot& slot);
    // Candidate start slots of every session against the schedule; nothing at the first empty one.
    std::optional<Domains> _buildDomains(const SessionList& sessions, const std::vector<TimeSlot>& slots,
                                         const Schedule& schedule, const School& school);
    void _buildSpanRanges(const SessionList& sessions, const std::vector<TimeSlot>& slots, const School& school);
    void _precomputeRelationPeers(const SessionList& sessions, const std::vector<TimeSlot>& slots,
                                  const School& school);
    PeerTable _buildSameResourcePeers(const SessionList& sessions) const;
    PeerTable _buildSameLecturePeers(const SessionList& sessions) const;

    static std::optional<std::int64_t> _getGroupLectureId(const Session& session);
    static std::shared_ptr<RoomInstance> _getSessionRoom(const Session& session);
    static bool _matchesPreferredSlot(const Session& session, const TimeSlot& slot);

    // ---- Greedy ----
    // With `wiped` given, every peer goes through and the ones whose domain it empties are
    // appended there; without, it stops at the first.
    bool _propagate(int i, int v, const IndexSet& unassigned, Domains& domains, std::vector<int>* wiped = nullptr);
    int _slotScore(int i, int v, const Schedule& schedule, const IndexSet& unassigned, const Domains& domains);
    std::optional<int> _leastConstrainingSlotConsistent(int i, const IndexSet& unassigned, const Domains& domains,
                                                        const Schedule& schedule);
    // With `goOn`, a session the attempt cannot place (no consistent slot, or its domain emptied
    // by a placement) is left out and the attempt places the rest; the partial is noted as best.
    std::optional<Schedule> _greedy(Schedule schedule, Domains domains, std::mt19937_64* random, GreedyTrace& trace,
                                    bool goOn = false);

    // ---- Search ----
    bool _backtrackFC(Schedule& schedule, IndexSet& unassigned, Domains& domains);

    // ---- Top-up and swap ----
    int _topUpPartial(Schedule& schedule);
    void _swapperPhase(Schedule& schedule);
    bool _trySwapPlace(int index, int depth, Schedule& schedule, std::vector<char>& visited);
    // After the swap phase: moves that put a missing session in and its few blockers out, kept
    // when the count does not fall, so the phase walks across a plateau the chains cannot leave.
    void _ejectionMoves(Schedule& schedule);
    // A walk over ejections: each move puts one missing session into the start where the placed
    // cluster sessions in its way cost least, and throws those out to be missing in turn; a session
    // just put in stays for a while (tabu). The walk may lose ground and ends at its node budget or
    // with nothing missing; the schedule is then the best placement it passed through. Answers the
    // sessions it gained.
    int _repairPhase(Schedule& schedule);
    // After the other swap moves, while sessions are missing: a min-conflicts walk over a complete
    // assignment (every session at a start, collisions counted) that moves colliding sessions,
    // with a tabu list, until none collides; where a resource's week is full this trades sessions
    // through the hole, which putting sessions back one by one reaches only by luck. The
    // schedule takes each assignment that places more and passes the full test. Answers the
    // sessions gained.
    // `movesAtMost` above 0 cuts the walk's budget to that many moves.
    int _conflictPhase(Schedule& schedule, std::int64_t movesAtMost = 0);
    // After the min-conflicts walk, while sessions are missing: puts a missing session in by
    // trading the sessions in its way at one start, and what meets them at another, between the
    // two starts (a Kempe chain); where no chain does, trades a chain around a missing session
    // that keeps every session placed. Answers the sessions gained.
    int _kempePhase(Schedule& schedule);
    // Trades the window of `minutes` at start `from` with the one at start `to`: moves `seeds`
    // (inside the first window) by the offset between the two, every cluster session they meet
    // there the other way, and so on; each member keeps its place inside its window. True when the
    // whole chain passes the full test and the schedule holds it (noted in the swap journal), else
    // the schedule and positions are as they were.
    bool _kempeChain(Schedule& schedule, const std::vector<int>& seeds, int from, int to, int minutes);
    // Where session i's span begins and ends (minutes of the day) when it starts at start v.
    int _spanStartOf(int i, int v) const { return _coverAt(i, v).start; }
    int _spanEndOf(int i, int v) const { return _coverAt(i, v).end; }
    // Minutes session i covers from start v: its span, or the slot's own minutes where it has none.
    struct Cover {
        int start;
        int end;
    };
    const Cover& _coverAt(int i, int v) const { return _cover[_cell(i, v)]; }
    // Row i, column v of the session x start tables.
    std::size_t _cell(int i, int v) const {
        return static_cast<std::size_t>(i) * _startCount + static_cast<std::size_t>(v);
    }
    // Notes what session i holds in the schedule before a swap changes it; rolling back to a
    // mark puts back every change made since, newest first.
    void _journalSwap(const Schedule& schedule, int i);
    void _rollBackSwaps(Schedule& schedule, std::size_t mark);
    // The collider search of the swap phase on integer tables: the cluster sessions that may
    // stand in the way of each session, and whether the sessions outside the cluster block a
    // start slot (they never move while the phase runs).
    void _prepareSwapTables(const Schedule& schedule);
    // False when the slot is blocked by something that may not move; else fills `out` with the
    // placed cluster sessions in the way.
    bool _swapColliders(int i, int v, std::vector<int>& out) const;
    // Which cluster sessions can stand in each other's way (same lecture, room, teacher or
    // group); built once per run.
    void _buildPartnerTables();
    // The slot index of every cluster session in the schedule, or -1.
    std::vector<int> _positionsIn(const Schedule& schedule) const;
    // The placed cluster sessions (positions in `pos`) in the way of session i at slot v; with
    // `out` absent, only whether there is one. A session in the way makes the placement fail the
    // conflict test, so this answers "inconsistent" without walking the schedule.
    bool _clusterColliders(int i, int v, const std::vector<int>& pos, std::vector<int>* out) const;
    // _swapColliders for every start of session i at once (each placed partner marks the starts
    // of its day it meets, instead of every start walking every partner): _startBlockCount[v] is
    // -1 where the span does not fit or something fixed blocks start v, else how many placed
    // cluster sessions stand in the way; the first startBlockersKept of them, in the order
    // _swapColliders gives, are _startBlockers[v * startBlockersKept + k]. Overwritten by the
    // next call.
    void _swapCollidersAtEveryStart(int i);
    static constexpr int startBlockersKept = 3;
    std::vector<int> _startBlockCount;
    std::vector<int> _startBlockers;
    // The starts of each day, in start order.
    std::vector<std::vector<int>> _slotsOfDay;
    // Per start w: the starts of its day whose slot minutes overlap those of w. A session without
    // a span of its own (_plainCover) covers its slot's minutes at every start, so two such
    // sessions meet at exactly these starts: the inner loops read them instead of testing every
    // start of the day.
    std::vector<std::vector<int>> _overlappingStarts;
    std::vector<char> _plainCover;
    // Calls add(v) for every start v of session i's day that meets session j standing at start w
    // (every start of the day when `anywhere`, as for sessions of one lecture), as the tests on
    // the cover table answer it.
    template <typename Add>
    void _eachStartMeeting(int i, int j, int w, bool anywhere, const Add& add) const {
        const auto& daySlots = _slotsOfDay[static_cast<std::size_t>(_slotDay[static_cast<std::size_t>(w)])];
        if (anywhere) {
            for (const int v : daySlots) add(static_cast<std::size_t>(v));
        } else if (_plainCover[static_cast<std::size_t>(i)] && _plainCover[static_cast<std::size_t>(j)]) {
            for (const int v : _overlappingStarts[static_cast<std::size_t>(w)]) add(static_cast<std::size_t>(v));
        } else {
            const Cover* own = _cover.data() + _cell(i, 0);
            const Cover other = _coverAt(j, w);
            for (const int v : daySlots) {
                const auto sv = static_cast<std::size_t>(v);
                if (own[sv].start < other.end && other.start < own[sv].end) add(sv);
            }
        }
    }

    // ---- Bookkeeping ----
    void _noteBest(const Schedule& schedule, int placed, const SessionPtr& session);
    // Copies the schedule as the best partial for the record the search left pending.
    void _takePendingBest(const Schedule& schedule);
    // What one restart knows of its own depth and deepest placement, cleared for the next.
    void _resetRestartState();
    void _takeRestartPartial(const Schedule& schedule);
    int _placedOf(const Schedule& schedule) const;
    void _place(Schedule& schedule, int i, int v);
    void _unplace(Schedule& schedule, int i);
    bool _isCandidate(int i, int v, const Schedule& schedule);
    bool _spanFits(int i, int v) const { return _startOk[_cell(i, v)] != 0; }
    bool _staticBlocked(int i, int v) const { return _swapStaticBlock[_cell(i, v)] != 0; }
    bool _timedOut() const;
    // The cluster's time limit reached inside the swap phase: sets the stop flag.
    bool _swapTimedOut();
    void _yield();
    bool _askCancel();

    // Run fields.
    int _maxDepth = 0;
    bool _stopped = false;
    int _nodeBudget = 0;
    bool _budgetExhausted = false;
    std::optional<std::mt19937_64> _restartRandom;
    int _swapNodes = 0;
    int _swapNodeBudget = maxSwapNodes;
    bool _improvementPhases = true;
    double _floorScale = 1.0;
    // The swap calls a depth or the ejection moves may make since their last gain, on this run.
    std::int64_t _swapBudget() const { return _scaledFloor(_swapNodeBudget); }
    // A phase's fixed floor on a run of the sessions setRunSessions gave.
    std::int64_t _scaledFloor(std::int64_t floor) const {
        return std::max<std::int64_t>(1, static_cast<std::int64_t>(static_cast<double>(floor) * _floorScale));
    }
    std::mt19937_64 _swapRandom;
    std::optional<Schedule> _bestPartial;
    int _bestPartialPlaced = 0;
    // The depth of a search record whose schedule is not copied yet, or -1.
    int _bestPending = -1;
    SessionPtr _deadEndSession;
    int _deadEndDepth = -1;
    SessionList _withoutSlot;
    int _wipedOutPeer = -1;
    int _greedyAttempts = 50;
    int _nodes = 0;
    // The current restart's deepest depth, the node at which it got there, and whether it ended
    // for getting no deeper (see stallLimit).
    int _restartDeepest = 0;
    int _deeperAt = 0;
    bool _stalled = false;
    // The current restart's deepest placement, copied as `_bestPending` is; the top-up tries it
    // as well as the best partial, which can be deeper yet leave less room to fill.
    std::optional<Schedule> _restartPartial;
    int _restartPending = -1;
    // The deepest placement a greedy attempt that stopped at its first failure reached: topped up
    // as well, since it can leave more room than the attempt that went on.
    std::optional<Schedule> _greedyPrefix;
    int _greedyPrefixPlaced = 0;
    CancelCheck _shouldCancel;
    ProgressCallback _onProgress;
    const School* _school = nullptr;
    std::vector<int> _slotOrderKeys;
    PeerTable _neverSameDayPeers;
    std::vector<std::vector<OrderRecord>> _orderPeers;
    // Per session, an index into the span tables (single-slot sessions share table 0).
    std::vector<int> _spanTableOf;
    std::vector<std::vector<int>> _spanStarts;
    std::vector<std::vector<int>> _spanEnds;
    // Session x start (see _cell): what _spanStartOf and _spanEndOf answer, read in the inner
    // loops of the swap phase without the table indirection.
    std::vector<Cover> _cover;

    // Run state shared by the phases.
    SessionList _sessions;
    std::vector<std::string> _ids;
    std::vector<std::shared_ptr<RoomInstance>> _rooms;
    std::vector<char> _hasPreferred;
    // Session x slot (see _cell): the slot's key is one of the session's and its span is long enough.
    std::vector<char> _startOk;
    // Session x slot: the wish penalty, -1 until first asked (it depends on nothing that changes).
    std::vector<std::vector<int>> _wishPenalty;
    std::unordered_map<std::string, int> _indexOfId;
    std::unordered_map<std::string, int> _slotIndex;  // slot key to slot index
    std::vector<TimeSlot> _slots;
    std::size_t _startCount = 0;  // _slots.size(), the row length of the session x start tables
    std::vector<int> _slotDay;
    PeerTable _sameLecture;
    PeerTable _sameResource;
    std::set<std::string> _clusterIds;
    std::shared_ptr<const Schedule::KeyTable> _keys;
    std::chrono::milliseconds _timeout{0};
    Clock::Duration _start{};
    YieldHook _yieldHook;
    const Clock* _clock = nullptr;
    std::optional<std::uint64_t> _greedySeed;
    std::uint64_t _runSeed = 0;
    std::int64_t _runNodeBudget = 0;
    std::int64_t _greedyNodeBudget = maxGreedyNodes;
    std::int64_t _repairNodeBudget = 0;
    bool _stallRelativeToGain = false;
    // Full placement tests since the last turn of the event loop, and how many may pass before one.
    static constexpr int testsPerYield = 2048;
    int _testsSinceYield = 0;
    RunStats _stats;

    // Swap tables (see _prepareSwapTables); _swapPos is each cluster session's slot, or -1.
    PeerTable _swapPartners;
    std::vector<std::vector<char>> _swapPartnerSameLecture;
    std::vector<char> _swapStaticBlock;  // session x start, see _cell
    std::vector<int> _swapPos;
    struct SwapChange {
        int session;
        std::optional<TimeSlot> slot;  // before the change; none when it had no entry
        std::shared_ptr<RoomInstance> room;
        int pos;
    };
    std::vector<SwapChange> _swapJournal;
    // Scratch of the chain trades, kept to save allocations.
    std::vector<int> _kempeMembers;
    std::vector<int> _kempeOrigin;
    std::vector<int> _kempeMet;
    std::vector<int> _kempeTargets;
    std::unordered_map<std::int64_t, int> _kempeSlotAt;  // day * 1440 + start minute to start

    // Search scratch, kept between nodes so the search does not allocate.
    std::vector<std::pair<int, int>> _removed;                  // (peer, value) taken out by forward checking
    std::vector<std::vector<std::pair<int, int>>> _nodeValues;  // per depth: (score, value)
};

}  // namespace morvalen::solver
