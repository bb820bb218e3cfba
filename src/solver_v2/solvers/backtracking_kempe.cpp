// The chain-trade walk: the last step of the swap phase. Where nearly every group's week is full,
// a missing session's group has one hole, and the session goes in only where that hole meets a
// free hour of its teachers on a day its lecture does not yet use. A chain trade moves a set of
// sessions from one start to another and the sessions they meet there the other way, and so on
// until nothing more meets (a Kempe chain of graph colouring): every week stays as full as it
// was, and the group's hole moves with it. The walk tries to put each missing session in with
// one chain, and where none does, trades a chain around it that keeps the count, so the next
// try meets other holes.

#include <algorithm>

#include "interfaces/work_phase.h"
#include "objects/school.h"
#include "solver_v2/solvers/backtracking_solver.h"
#include "utils/log_sink.h"

namespace morvalen::solver {

namespace {

// Chains the walk of a cluster of n sessions may build since its last gain, and in all. On the
// full-week schools that needed the walk (about 1,500 sessions) each gain came within a million
// chains (a few seconds); the cap keeps a larger school that cannot be placed whole from
// spending minutes here.
constexpr std::int64_t kempeStallChains(int n, std::int64_t floor = 100000) {
    return std::clamp<std::int64_t>(1000 * static_cast<std::int64_t>(n), floor, 2000000);
}
constexpr std::int64_t kempeStallsAtMost = 4;
// A chain that grows past this many sessions is dropped: on a school of thousands it would move
// half a day of the school for one session.
constexpr std::size_t chainSessionsAtMost = 400;
// Sessions in a missing session's way at one start that a chain may move away.
constexpr std::size_t blockersAtMost = 4;
// Chains built between two turns of the event loop.
constexpr std::int64_t chainsPerYield = 16;
// Chains one try to put a missing session in may build: the rest of the budget goes to trades.
constexpr std::int64_t chainsPerInsert = 400;
// Trades around the missing sessions between two tries to put them in with chains.
constexpr int tradesPerTry = 16;

}  // namespace

bool BacktrackingSolver::_kempeChain(Schedule& schedule, const std::vector<int>& seeds, int from, int to, int minutes) {
    const auto fromSlot = static_cast<std::size_t>(from);
    const auto toSlot = static_cast<std::size_t>(to);
    const int fromDay = _slotDay[fromSlot];
    const int toDay = _slotDay[toSlot];
    const int fromStart = _slots[fromSlot].startMinute();
    const int toStart = _slots[toSlot].startMinute();
    // The two windows may not overlap: a session would then belong to both.
    if (fromDay == toDay && fromStart < toStart + minutes && toStart < fromStart + minutes) return false;
    // The start a session at start p takes in the other window, or -1 when p lies in neither
    // window or the session does not lie wholly inside its window.
    const auto image = [&](int i, int p) {
        const auto sp = static_cast<std::size_t>(p);
        const int day = _slotDay[sp];
        const int start = _slots[sp].startMinute();
        int windowStart = 0;
        int targetDay = 0;
        int targetStart = 0;
        if (day == fromDay && start >= fromStart && start < fromStart + minutes) {
            windowStart = fromStart;
            targetDay = toDay;
            targetStart = toStart;
        } else if (day == toDay && start >= toStart && start < toStart + minutes) {
            windowStart = toStart;
            targetDay = fromDay;
            targetStart = fromStart;
        } else {
            return -1;
        }
        if (_spanStartOf(i, p) < windowStart || _spanEndOf(i, p) > windowStart + minutes) return -1;
        const auto found =
            _kempeSlotAt.find(static_cast<std::int64_t>(targetDay) * 1440 + start - windowStart + targetStart);
        if (found == _kempeSlotAt.end()) return -1;
        const int q = found->second;
        if (!_spanFits(i, q) || _staticBlocked(i, q)) return -1;
        if (_spanEndOf(i, q) > targetStart + minutes) return -1;
        return q;
    };
    // The chain is gathered on the positions alone, each member set to its new start as it joins,
    // so a later member's colliders are seen against where the earlier ones go.
    auto& members = _kempeMembers;
    auto& origin = _kempeOrigin;
    members.clear();
    origin.clear();
    const auto undoPositions = [&] {
        for (std::size_t k = members.size(); k-- > 0;) _swapPos[static_cast<std::size_t>(members[k])] = origin[k];
        members.clear();
        origin.clear();
    };
    const auto join = [&](int i) {
        const auto si = static_cast<std::size_t>(i);
        const int p = _swapPos[si];
        if (p < 0 || std::find(members.begin(), members.end(), i) != members.end()) return false;
        const int q = image(i, p);
        if (q < 0) return false;
        members.push_back(i);
        origin.push_back(p);
        _swapPos[si] = q;
        return true;
    };
    for (const int s : seeds) {
        if (!join(s)) {
            undoPositions();
            return false;
        }
    }
    std::vector<int>& met = _kempeMet;
    for (std::size_t k = 0; k < members.size(); ++k) {
        const int x = members[k];
        met.clear();
        _clusterColliders(x, _swapPos[static_cast<std::size_t>(x)], _swapPos, &met);
        // Every session in the way must lie wholly in the window the member goes to, and trades
        // to the other; one that meets the member otherwise (a lesson of its lecture elsewhere
        // that day, a span that sticks out), or a member already sent, ends the chain.
        for (const int j : met) {
            if (!join(j) || members.size() > chainSessionsAtMost) {
                undoPositions();
                return false;
            }
        }
    }
    // Every member against the chain's final positions: one sent late may meet one sent early.
    for (const int x : members) {
        if (_clusterColliders(x, _swapPos[static_cast<std::size_t>(x)], _swapPos, nullptr)) {
            undoPositions();
            return false;
        }
    }
    // The full test, each member against the schedule with the whole chain lifted out and the
    // members before it put in.
    const std::size_t mark = _swapJournal.size();
    std::vector<int>& targets = _kempeTargets;
    targets.clear();
    for (std::size_t k = 0; k < members.size(); ++k) {
        const int x = members[k];
        const auto sx = static_cast<std::size_t>(x);
        targets.push_back(_swapPos[sx]);
        _swapPos[sx] = origin[k];
        _journalSwap(schedule, x);
        _unplace(schedule, x);
        _swapPos[sx] = -1;
    }
    for (std::size_t k = 0; k < members.size(); ++k) {
        const int x = members[k];
        const auto sx = static_cast<std::size_t>(x);
        if (++_testsSinceYield >= testsPerYield / 64) {
            _yield();
            _testsSinceYield = 0;
        }
        if (!isConsistent(schedule, *_sessions[sx], _slots[static_cast<std::size_t>(targets[k])], _rooms[sx],
                          *_school)) {
            _rollBackSwaps(schedule, mark);
            members.clear();
            origin.clear();
            return false;
        }
        _place(schedule, x, targets[k]);
        _swapPos[sx] = targets[k];
    }
    return true;
}

int BacktrackingSolver::_kempePhase(Schedule& schedule) {
    const int n = static_cast<int>(_sessions.size());
    const int slotCount = static_cast<int>(_slots.size());
    if (n == 0 || slotCount < 2) return 0;
    const WorkPhase phase("chain trades");
    if (_swapStaticBlock.size() != static_cast<std::size_t>(n) * _slots.size()) _prepareSwapTables(schedule);
    _swapPos = _positionsIn(schedule);
    _swapJournal.clear();
    _kempeSlotAt.clear();
    for (int v = 0; v < slotCount; ++v) {
        const auto sv = static_cast<std::size_t>(v);
        _kempeSlotAt.emplace(static_cast<std::int64_t>(_slotDay[sv]) * 1440 + _slots[sv].startMinute(), v);
    }
    std::vector<int> missing;
    for (int i = 0; i < n; ++i) {
        if (_swapPos[static_cast<std::size_t>(i)] < 0) missing.push_back(i);
    }
    const int startPlaced = n - static_cast<int>(missing.size());
    const std::int64_t stall = kempeStallChains(n, _scaledFloor(100000));
    const std::int64_t budget = stall * kempeStallsAtMost;
    std::int64_t chains = 0;
    std::int64_t lastGain = 0;
    std::int64_t plateauMoves = 0;
    std::vector<int> blockers;
    std::vector<int> starts;
    std::vector<int> others;
    // Counts one more chain; false, and from then on always, once the budget is spent or the
    // run is cancelled or out of time.
    bool spent = false;
    const auto due = [&] {
        if (spent) return false;
        if (++chains % chainsPerYield == 0) {
            _yield();
            if (_askCancel() || _swapTimedOut()) spent = true;
        }
        if (chains >= budget || chains - lastGain >= stall) spent = true;
        return !spent;
    };
    // Places session i at start v if the full test lets it.
    const auto placeAt = [&](int i, int v) {
        const auto si = static_cast<std::size_t>(i);
        if (!isConsistent(schedule, *_sessions[si], _slots[static_cast<std::size_t>(v)], _rooms[si], *_school))
            return false;
        _place(schedule, i, v);
        _swapPos[si] = v;
        return true;
    };
    // The k-th missing session went in.
    const auto gained = [&](std::size_t k) {
        missing.erase(missing.begin() + static_cast<std::ptrdiff_t>(k));
        lastGain = chains;
        if (_onProgress) _onProgress(n - static_cast<int>(missing.size()), n);
    };
    // Puts missing session m in with one chain: the sessions in its way at a start go to another
    // start, and what meets them there comes the other way.
    const auto insert = [&](int m) {
        std::int64_t built = 0;
        starts.clear();
        for (int v = 0; v < slotCount; ++v) {
            if (_spanFits(m, v) && !_staticBlocked(m, v)) starts.push_back(v);
        }
        std::shuffle(starts.begin(), starts.end(), _swapRandom);
        for (const int v : starts) {
            blockers.clear();
            _clusterColliders(m, v, _swapPos, &blockers);
            if (blockers.empty()) {
                if (placeAt(m, v)) return true;
                continue;
            }
            if (blockers.size() > blockersAtMost) continue;
            // The window of the session's span trades with one as long at another of its starts;
            // the same day first: a chain within a day leaves every lecture on the days it had.
            const int minutes = _spanEndOf(m, v) - _spanStartOf(m, v);
            others.clear();
            for (const int w : starts) {
                if (w != v) others.push_back(w);
            }
            std::shuffle(others.begin(), others.end(), _swapRandom);
            const int day = _slotDay[static_cast<std::size_t>(v)];
            std::stable_partition(others.begin(), others.end(),
                                  [&](int w) { return _slotDay[static_cast<std::size_t>(w)] == day; });
            for (const int w : others) {
                if (++built > chainsPerInsert || !due()) return false;
                const std::size_t mark = _swapJournal.size();
                // The chain uses scratch of its own, so `blockers` holds while the starts are tried.
                if (!_kempeChain(schedule, blockers, v, w, minutes)) continue;
                if (!_clusterColliders(m, v, _swapPos, nullptr) && placeAt(m, v)) return true;
                _rollBackSwaps(schedule, mark);
            }
        }
        return false;
    };
    while (!missing.empty() && !_stopped && !spent) {
        bool in = false;
        std::shuffle(missing.begin(), missing.end(), _swapRandom);
        for (std::size_t k = 0; k < missing.size() && !_stopped; ++k) {
            _swapJournal.clear();
            if (insert(missing[k])) {
                gained(k);
                in = true;
                break;
            }
            if (!due()) break;
        }
        if (in) continue;
        // Counted even when no chain is built, so a walk with nothing to trade still ends.
        if (_stopped || !due()) break;
        // No chain puts any missing session in: trade chains among the sessions around one of
        // them, keeping every session placed (its group's hole, its teachers' free hours and its
        // lecture's days move so), testing after each whether it now goes in at a free start, and
        // with chains again after a few trades.
        for (int trade = 0; trade < tradesPerTry && !_stopped; ++trade) {
            const int m = missing[static_cast<std::size_t>(_swapRandom() % missing.size())];
            const auto& partners = _swapPartners[static_cast<std::size_t>(m)];
            if (partners.empty()) continue;
            bool traded = false;
            for (int tries = 0; tries < 8 && !traded; ++tries) {
                const int x = partners[static_cast<std::size_t>(_swapRandom() % partners.size())];
                const auto sx = static_cast<std::size_t>(x);
                const int from = _swapPos[sx];
                if (from < 0) continue;
                // Any other start of x: a chain from a crowded one fails within a few steps,
                // cheaper than weighing every start first.
                const int w = static_cast<int>(_swapRandom() % static_cast<std::uint64_t>(slotCount));
                if (w == from || !_spanFits(x, w) || _staticBlocked(x, w)) continue;
                if (!due()) break;
                _swapJournal.clear();
                traded = _kempeChain(schedule, {x}, from, w, _spanEndOf(x, from) - _spanStartOf(x, from));
            }
            if (!traded) continue;
            ++plateauMoves;
            _swapJournal.clear();
            bool put = false;
            for (std::size_t k = 0; k < missing.size() && !put; ++k) {
                const int i = missing[k];
                for (int v = 0; v < slotCount && !put; ++v) {
                    if (!_spanFits(i, v) || _staticBlocked(i, v) || _clusterColliders(i, v, _swapPos, nullptr))
                        continue;
                    if (placeAt(i, v)) {
                        gained(k);
                        put = true;
                    }
                }
            }
            if (put) break;
        }
    }
    _swapJournal.clear();
    _stats.kempeChains += chains;
    const int placed = n - static_cast<int>(missing.size());
    LogSink::write("[KEMPE] " + std::to_string(startPlaced) + " -> " + std::to_string(placed) + "/" +
                   std::to_string(n) + " placed (" + std::to_string(chains) + " chains, " +
                   std::to_string(plateauMoves) + " trades, last gain at " + std::to_string(lastGain) + ")");
    return placed - startPlaced;
}

}  // namespace morvalen::solver
