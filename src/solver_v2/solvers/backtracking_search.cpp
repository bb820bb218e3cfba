// Greedy attempts, the slot score and the depth-first search with forward checking.

#include <algorithm>
#include <set>
#include <tuple>

#include "objects/school.h"
#include "solver_v2/solvers/backtracking_solver.h"
#include "utils/log_sink.h"

namespace morvalen::solver {

namespace {

template <typename Keep>
// Drops the values `keep` refuses, keeping the order of the rest; calls `removed` for each drop.
// Answers whether anything is left.
bool filterDomain(std::vector<int>& domain, const Keep& keep, std::vector<std::pair<int, int>>* removed, int peer) {
    std::size_t out = 0;
    for (std::size_t k = 0; k < domain.size(); ++k) {
        const int w = domain[k];
        if (keep(w)) {
            domain[out++] = w;
        } else if (removed) {
            removed->emplace_back(peer, w);
        }
    }
    domain.resize(out);
    return out != 0;
}

}  // namespace

// ---- Slot score ----

int BacktrackingSolver::_slotScore(int i, int v, const Schedule& schedule, const IndexSet& unassigned,
                                   const Domains& domains) {
    const auto si = static_cast<std::size_t>(i);
    const int day = _slotDay[static_cast<std::size_t>(v)];
    int score = 0;
    for (const int j : _sameLecture[si]) {
        if (!unassigned.contains(j)) continue;
        for (const int w : domains[static_cast<std::size_t>(j)]) {
            if (w != v && _slotDay[static_cast<std::size_t>(w)] == day) ++score;
        }
    }
    for (const int j : _neverSameDayPeers[si]) {
        if (!unassigned.contains(j)) continue;
        for (const int w : domains[static_cast<std::size_t>(j)]) {
            if (_slotDay[static_cast<std::size_t>(w)] == day) ++score;
        }
    }
    if (!_orderPeers[si].empty() && !_slotOrderKeys.empty()) {
        const int k = _slotOrderKeys[static_cast<std::size_t>(v)];
        for (const auto& record : _orderPeers[si]) {
            if (!unassigned.contains(record.peer)) continue;
            for (const int w : domains[static_cast<std::size_t>(record.peer)]) {
                const int key = _slotOrderKeys[static_cast<std::size_t>(w)];
                if ((record.dir > 0 && key > k) || (record.dir < 0 && key < k)) ++score;
            }
        }
    }
    const auto& session = *_sessions[si];
    const auto& slot = _slots[static_cast<std::size_t>(v)];
    if (_school) {
        int& wish = _wishPenalty[si][static_cast<std::size_t>(v)];
        if (wish < 0) wish = getWishPenalty(session, slot, *_school);
        score += 10 * wish;
    }
    score += 5 * getDesigualPenalty(session, slot, schedule);
    if (_school) score += 3 * getProfilePenalty(session, slot, schedule, *_school);
    if (_matchesPreferredSlot(session, slot)) score -= 1000;
    return score;
}

// ---- Greedy ----

bool BacktrackingSolver::_propagate(int i, int v, const IndexSet& unassigned, Domains& domains,
                                    std::vector<int>* wiped) {
    const auto si = static_cast<std::size_t>(i);
    const auto sv = static_cast<std::size_t>(v);
    const int day = _slotDay[sv];
    const auto& ownStarts = _spanStarts[static_cast<std::size_t>(_spanTableOf[si])];
    const auto& ownEnds = _spanEnds[static_cast<std::size_t>(_spanTableOf[si])];
    const int start = ownStarts[sv];
    const int end = ownEnds[sv];
    // Filters one peer; false when the propagation is to stop there.
    const auto narrow = [&](int j, const auto& keep) {
        auto& domain = domains[static_cast<std::size_t>(j)];
        // A peer emptied earlier in this call (it may be a peer twice over) is noted once.
        if (wiped && domain.empty()) return true;
        if (filterDomain(domain, keep, nullptr, j)) return true;
        if (_wipedOutPeer < 0) _wipedOutPeer = j;
        if (!wiped) return false;
        wiped->push_back(j);
        return true;
    };
    for (const int j : _sameResource[si]) {
        if (!unassigned.contains(j)) continue;
        const auto& starts = _spanStarts[static_cast<std::size_t>(_spanTableOf[static_cast<std::size_t>(j)])];
        const auto& ends = _spanEnds[static_cast<std::size_t>(_spanTableOf[static_cast<std::size_t>(j)])];
        const auto keep = [&](int w) {
            const auto sw = static_cast<std::size_t>(w);
            return !(_slotDay[sw] == day && starts[sw] < end && ends[sw] > start);
        };
        if (!narrow(j, keep)) return false;
    }
    const auto otherDay = [&](int w) { return _slotDay[static_cast<std::size_t>(w)] != day; };
    for (const int j : _sameLecture[si]) {
        if (!unassigned.contains(j)) continue;
        if (!narrow(j, otherDay)) return false;
    }
    for (const int j : _neverSameDayPeers[si]) {
        if (!unassigned.contains(j)) continue;
        if (!narrow(j, otherDay)) return false;
    }
    if (!_orderPeers[si].empty() && !_slotOrderKeys.empty()) {
        const int k = _slotOrderKeys[sv];
        for (const auto& record : _orderPeers[si]) {
            const int j = record.peer;
            if (!unassigned.contains(j)) continue;
            const auto keep = [&](int w) {
                const int key = _slotOrderKeys[static_cast<std::size_t>(w)];
                if (key == k) return !record.strict;
                return record.dir < 1 ? key > k : key < k;
            };
            if (!narrow(j, keep)) return false;
        }
    }
    return !wiped || wiped->empty();
}

std::optional<int> BacktrackingSolver::_leastConstrainingSlotConsistent(int i, const IndexSet& unassigned,
                                                                        const Domains& domains,
                                                                        const Schedule& schedule) {
    std::optional<int> best;
    int bestScore = inconsistentScore;
    for (const int v : domains[static_cast<std::size_t>(i)]) {
        if (!isConsistent(schedule, *_sessions[static_cast<std::size_t>(i)], _slots[static_cast<std::size_t>(v)],
                          _rooms[static_cast<std::size_t>(i)], *_school)) {
            continue;
        }
        const int score = _slotScore(i, v, schedule, unassigned, domains);
        if (score < bestScore) {
            bestScore = score;
            best = v;
        }
    }
    return best;
}

std::optional<Schedule> BacktrackingSolver::_greedy(Schedule schedule, Domains domains, std::mt19937_64* random,
                                                    GreedyTrace& trace, bool goOn) {
    const int n = static_cast<int>(_sessions.size());
    IndexSet unassigned;
    unassigned.reset(n);
    std::vector<int> shuffled;
    std::vector<int> wiped;
    const auto text = [&](int i) { return _sessions[static_cast<std::size_t>(i)]->toString(); };
    // The next session is the first in set order among those with a preferred slot, else among
    // all, with the fewest start slots left. The greedy pass only ever takes sessions out of the
    // set, so set order is index order and the choice is the least (no preferred slot, domain
    // length, index). The ranks live in a heap updated where a placement narrows a domain,
    // instead of a walk over every unplaced session per step: a rank that no longer holds is
    // dropped when it comes to the top, so each session has one live rank at a time and the top
    // live rank is the least. Most attempts on a hard school end after a few dozen placements, so
    // building the heap in one go matters as much as the steps.
    using Rank = std::tuple<int, std::size_t, int>;
    const auto rankOf = [&](int i) {
        const auto si = static_cast<std::size_t>(i);
        return Rank{_hasPreferred[si] != 0 ? 0 : 1, domains[si].size(), i};
    };
    std::vector<Rank> ranks;
    ranks.reserve(static_cast<std::size_t>(n));
    std::vector<std::size_t> rankedLength(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        ranks.push_back(rankOf(i));
        rankedLength[static_cast<std::size_t>(i)] = domains[static_cast<std::size_t>(i)].size();
    }
    const auto later = [](const Rank& a, const Rank& b) { return a > b; };
    std::make_heap(ranks.begin(), ranks.end(), later);
    const auto live = [&](const Rank& rank) {
        const int i = std::get<2>(rank);
        return unassigned.contains(i) && rankedLength[static_cast<std::size_t>(i)] == std::get<1>(rank);
    };
    const auto dropStale = [&] {
        while (!ranks.empty() && !live(ranks.front())) {
            std::pop_heap(ranks.begin(), ranks.end(), later);
            ranks.pop_back();
        }
    };
    const auto rerank = [&](int j) {
        const auto sj = static_cast<std::size_t>(j);
        if (!unassigned.contains(j) || rankedLength[sj] == domains[sj].size()) return;
        rankedLength[sj] = domains[sj].size();
        ranks.push_back(rankOf(j));
        std::push_heap(ranks.begin(), ranks.end(), later);
    };
    // Going on past a failure: the session is given up for this attempt (the later phases look
    // for room for it) and the attempt places the rest.
    const auto leaveOut = [&](int j, std::string reason) {
        const auto sj = static_cast<std::size_t>(j);
        if (!trace.reason) {
            trace.reason = std::move(reason);
            trace.placedAtFailure = trace.placed;
        }
        trace.leftOut.push_back(_sessions[sj]);
        unassigned.erase(j);
    };
    // The partial an attempt that went on reached is the best so far when it places most.
    const auto endPartial = [&]() -> std::optional<Schedule> {
        if (goOn) _noteBest(schedule, trace.placed, trace.leftOut.empty() ? nullptr : trace.leftOut.front());
        return std::nullopt;
    };
    // An attempt that stops at its first failure: its placement so far, kept when deepest.
    const auto notePrefix = [&] {
        if (goOn || trace.placed <= _greedyPrefixPlaced) return;
        _greedyPrefix = schedule.copy();
        _greedyPrefixPlaced = trace.placed;
    };
    int steps = 0;
    while (true) {
        if (unassigned.empty()) {
            if (trace.leftOut.empty()) return schedule;
            return endPartial();
        }
        if (_stats.greedyNodes >= _greedyNodeBudget) {
            trace.reason = "the greedy node budget (" + std::to_string(_greedyNodeBudget) + " placements) is spent";
            return endPartial();
        }
        // A greedy pass over a large cluster gives the event loop a turn now and then: a step
        // tests every start of the session and narrows the domains of hundreds of peers, so
        // sixteen of them on a school of 8,000 sessions ran to 40 ms.
        if (++steps % 4 == 0) _yield();
        dropStale();
        const int chosen = std::get<2>(ranks.front());
        const auto sc = static_cast<std::size_t>(chosen);
        const auto& session = _sessions[sc];
        if (domains[sc].empty()) {
            std::string reason =
                "MRV picked session #" + std::to_string(chosen) + " (" + text(chosen) + ") with empty domain";
            if (goOn) {
                leaveOut(chosen, std::move(reason));
                continue;
            }
            trace.reason = std::move(reason);
            notePrefix();
            _noteBest(schedule, trace.placed, session);
            return std::nullopt;
        }
        std::optional<int> pick;
        if (!random) {
            pick = _leastConstrainingSlotConsistent(chosen, unassigned, domains, schedule);
        } else {
            shuffled = domains[sc];
            std::shuffle(shuffled.begin(), shuffled.end(), *random);
            for (const int v : shuffled) {
                if (isConsistent(schedule, *session, _slots[static_cast<std::size_t>(v)], _rooms[sc], *_school)) {
                    pick = v;
                    break;
                }
            }
        }
        if (!pick) {
            std::string reason = "no consistent slot for session #" + std::to_string(chosen) + " (" + text(chosen) +
                                 ") out of " + std::to_string(domains[sc].size()) + " domain candidates";
            if (goOn) {
                leaveOut(chosen, std::move(reason));
                continue;
            }
            trace.reason = std::move(reason);
            notePrefix();
            _noteBest(schedule, trace.placed, session);
            return std::nullopt;
        }
        _place(schedule, chosen, *pick);
        ++_stats.greedyNodes;
        unassigned.erase(chosen);
        ++trace.placed;
        _wipedOutPeer = -1;
        wiped.clear();
        const bool propagated = _propagate(chosen, *pick, unassigned, domains, goOn ? &wiped : nullptr);
        // Only the peers of the placed session can have lost values.
        for (const int j : _sameResource[sc]) rerank(j);
        for (const int j : _sameLecture[sc]) rerank(j);
        for (const int j : _neverSameDayPeers[sc]) rerank(j);
        for (const auto& record : _orderPeers[sc]) rerank(record.peer);
        if (!propagated) {
            const auto& slot = _slots[static_cast<std::size_t>(*pick)];
            std::string reason = "propagation emptied some peer domain after placing session #" +
                                 std::to_string(chosen) + " (" + text(chosen) + ") at d" +
                                 std::to_string(slot.dayOfWeek()) + "@" + std::to_string(slot.startMinute());
            if (goOn) {
                for (const int j : wiped) leaveOut(j, reason);
                continue;
            }
            trace.reason = std::move(reason);
            notePrefix();
            _noteBest(schedule, trace.placed,
                      _wipedOutPeer >= 0 ? _sessions[static_cast<std::size_t>(_wipedOutPeer)] : session);
            return std::nullopt;
        }
    }
}

// ---- Search with forward checking ----

bool BacktrackingSolver::_backtrackFC(Schedule& schedule, IndexSet& unassigned, Domains& domains) {
    if (_stopped || _budgetExhausted) return false;
    ++_nodes;
    if (_nodeBudget > 0 && _nodes > _nodeBudget) {
        _budgetExhausted = true;
        return false;
    }
    const int n = static_cast<int>(_sessions.size());
    const int depth = n - unassigned.size();
    // A new deepest placement is only remembered here; the copy is made when the search first
    // steps back from it (see `undo` below), so a descent through thousands of sessions does
    // not copy the schedule at every level.
    if (depth > _bestPartialPlaced) {
        _bestPartialPlaced = depth;
        _bestPending = depth;
    }
    if (depth > _restartDeepest) {
        _restartDeepest = depth;
        _restartPending = depth;
        _deeperAt = _nodes;
    } else if (_restartDeepest < _bestPartialPlaced &&
               _nodes - _deeperAt > (2 * _restartDeepest < _bestPartialPlaced ? farBelowStallLimit : stallLimit)) {
        // Stuck below a partial the run already holds: what is left of the budget would only
        // undo and redo the same few levels.
        _stalled = true;
        _budgetExhausted = true;
        return false;
    }
    if (_nodes % 200 == 0) {
        _yield();
        _testsSinceYield = 0;
        if (_askCancel()) return false;
        if (_onProgress) _onProgress(depth, n);
        _maxDepth = std::max(_maxDepth, depth);
    } else if (_testsSinceYield >= testsPerYield) {
        // On a school with many limits 200 nodes of full tests ran past 50 ms: the event loop
        // also gets a turn after a fixed amount of testing.
        _yield();
        _testsSinceYield = 0;
    }
    if (_nodes % 10000 == 0) {
        LogSink::write(
            "[BT] tick: " + std::to_string(_nodes) + " calls, " +
            std::to_string(
                std::chrono::duration_cast<std::chrono::milliseconds>(_clock->monotonicNow() - _start).count()) +
            "ms, maxDepth=" + std::to_string(_maxDepth) + "/" + std::to_string(n));
    }
    if (_timedOut()) {
        LogSink::write("[BT] Timeout after " +
                       std::to_string(std::chrono::duration_cast<std::chrono::seconds>(_timeout).count()) + "s");
        _stats.timedOut = true;
        _stopped = true;
        return false;
    }
    if (unassigned.empty()) return true;

    // Fewest remaining start slots; ties by set order, or uniformly at random in later restarts.
    int t = -1;
    std::size_t shortest = static_cast<std::size_t>(inconsistentScore);
    int tied = 0;
    for (const int i : unassigned.order()) {
        const auto length = domains[static_cast<std::size_t>(i)].size();
        if (t < 0 || length < shortest) {
            t = i;
            shortest = length;
            tied = 1;
        } else if (length == shortest && _restartRandom) {
            ++tied;
            if (std::uniform_int_distribution<int>(0, tied - 1)(*_restartRandom) == 0) t = i;
        }
    }
    unassigned.erase(t);
    const auto st = static_cast<std::size_t>(t);
    const auto& session = *_sessions[st];
    const auto& room = _rooms[st];

    auto& values = _nodeValues[static_cast<std::size_t>(depth)];
    values.clear();
    for (const int u : domains[st]) {
        int score = inconsistentScore;
        if (isConsistent(schedule, session, _slots[static_cast<std::size_t>(u)], room, *_school)) {
            score = _slotScore(t, u, schedule, unassigned, domains);
            if (_restartRandom) score += std::uniform_int_distribution<int>(0, 1)(*_restartRandom);
        }
        values.emplace_back(score, u);
    }
    _testsSinceYield += static_cast<int>(values.size());
    std::sort(values.begin(), values.end());

    const auto& ownStarts = _spanStarts[static_cast<std::size_t>(_spanTableOf[st])];
    const auto& ownEnds = _spanEnds[static_cast<std::size_t>(_spanTableOf[st])];
    for (std::size_t k = 0; k < values.size(); ++k) {
        const auto [score, u] = values[k];
        if (score == inconsistentScore) break;
        const auto su = static_cast<std::size_t>(u);
        _place(schedule, t, u);
        const std::size_t mark = _removed.size();
        const int day = _slotDay[su];
        const int start = ownStarts[su];
        const int end = ownEnds[su];
        bool wipedOut = false;
        for (const int j : _sameResource[st]) {
            if (!unassigned.contains(j)) continue;
            const auto sj = static_cast<std::size_t>(_spanTableOf[static_cast<std::size_t>(j)]);
            const auto& starts = _spanStarts[sj];
            const auto& ends = _spanEnds[sj];
            const auto keep = [&](int w) {
                const auto sw = static_cast<std::size_t>(w);
                return !(_slotDay[sw] == day && starts[sw] < end && ends[sw] > start);
            };
            if (!filterDomain(domains[static_cast<std::size_t>(j)], keep, &_removed, j)) {
                wipedOut = true;
                break;
            }
        }
        const auto otherDay = [&](int w) { return _slotDay[static_cast<std::size_t>(w)] != day; };
        if (!wipedOut) {
            for (const int j : _sameLecture[st]) {
                if (!unassigned.contains(j)) continue;
                if (!filterDomain(domains[static_cast<std::size_t>(j)], otherDay, &_removed, j)) {
                    wipedOut = true;
                    break;
                }
            }
        }
        if (!wipedOut) {
            for (const int j : _neverSameDayPeers[st]) {
                if (!unassigned.contains(j)) continue;
                if (!filterDomain(domains[static_cast<std::size_t>(j)], otherDay, &_removed, j)) {
                    wipedOut = true;
                    break;
                }
            }
        }
        if (!wipedOut && !_orderPeers[st].empty() && !_slotOrderKeys.empty()) {
            const int key = _slotOrderKeys[su];
            for (const auto& record : _orderPeers[st]) {
                const int j = record.peer;
                if (!unassigned.contains(j)) continue;
                // Equal keys stay even for strict records: the consistency check refuses them.
                const auto keep = [&](int w) {
                    const int other = _slotOrderKeys[static_cast<std::size_t>(w)];
                    return record.dir < 1 ? other >= key : other <= key;
                };
                if (!filterDomain(domains[static_cast<std::size_t>(j)], keep, &_removed, j)) {
                    wipedOut = true;
                    break;
                }
            }
        }
        const auto undo = [&] {
            for (std::size_t r = mark; r < _removed.size(); ++r) {
                domains[static_cast<std::size_t>(_removed[r].first)].push_back(_removed[r].second);
            }
            _removed.resize(mark);
            if (_bestPending == depth + 1) _takePendingBest(schedule);
            if (_restartPending == depth + 1) _takeRestartPartial(schedule);
            _unplace(schedule, t);
            if (_bestPending == depth) _takePendingBest(schedule);
            if (_restartPending == depth) _takeRestartPartial(schedule);
        };
        if (!wipedOut) {
            if (_backtrackFC(schedule, unassigned, domains)) return true;
            if (_stopped || _budgetExhausted) {
                undo();
                unassigned.pushBack(t);
                return false;
            }
        }
        undo();
    }
    unassigned.pushBack(t);
    if (!_stopped && !_budgetExhausted) {
        const int now = n - unassigned.size();
        if (now >= _deadEndDepth) {
            _deadEndDepth = now;
            _deadEndSession = _sessions[st];
        }
    }
    return false;
}

}  // namespace morvalen::solver
