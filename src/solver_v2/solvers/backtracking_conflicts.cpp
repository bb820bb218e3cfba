// The min-conflicts walk: the last step of the swap phase. Where a group's or a teacher's week is
// full, a missing session has no start but one another session holds, and that one none but the
// hole, where a teacher of it is busy, and so on: the session goes in only through a chain of
// trades among full weeks. The walk reaches such chains by giving every session a start at once,
// collisions allowed, and moving colliding sessions to the start where they collide least, with
// a tabu list so it does not turn back (tabu search in the manner of graph colouring).

#include <algorithm>

#include "interfaces/work_phase.h"
#include "objects/school.h"
#include "solver_v2/solvers/backtracking_solver.h"
#include "utils/log_sink.h"

namespace morvalen::solver {

namespace {

// Moves the walk of a cluster of n sessions may make.
constexpr std::int64_t conflictMoves(int n, std::int64_t floor = 40000) {
    return std::min<std::int64_t>(floor + 1000 * static_cast<std::int64_t>(n), 200000);
}
// Moves the walk may make without a gain and without fewer colliding pairs than it had since its
// last gain: there it ends. Where walks gained, the longest such stretch before a gain did not
// grow with the cluster (from about 1,000 to 37,000 moves on whole schools of 300 to 1,600
// sessions, 67,000 on one of 440, 94,000 on a region of 200); walks that never gain sit at one
// or two collisions and raise weights for the rest of their budget.
constexpr std::int64_t stallMoves = 100000;
// Colliding sessions a move looks at, drawn at random when there are more: on a large cluster
// each one costs a pass over its partners.
constexpr std::size_t sessionsPerMove = 12;
// Assignments the full test refused: each bans one start of one session, and the walk ends
// after this many, as a school whose limits the collision count does not see is not for it.
constexpr int maxRefusals = 64;
// Table work (partner x start) between two turns of the event loop.
constexpr std::int64_t workPerYield = 200000;

}  // namespace

int BacktrackingSolver::_conflictPhase(Schedule& schedule, std::int64_t movesAtMost) {
    const int n = static_cast<int>(_sessions.size());
    const int slotCount = static_cast<int>(_slots.size());
    if (n == 0 || slotCount == 0) return 0;
    const WorkPhase phase("conflicts");
    if (_swapStaticBlock.size() != static_cast<std::size_t>(n) * _slots.size()) _prepareSwapTables(schedule);
    _swapPos = _positionsIn(schedule);
    _swapJournal.clear();

    std::vector<std::vector<int>> slotsOfDay;
    for (int v = 0; v < slotCount; ++v) {
        const auto day = static_cast<std::size_t>(_slotDay[static_cast<std::size_t>(v)]);
        if (slotsOfDay.size() <= day) slotsOfDay.resize(day + 1);
        slotsOfDay[day].push_back(v);
    }
    // Session x start (see _cell): the start fits the session, nothing fixed blocks it and the
    // full test has not refused it for the session in a complete assignment (banned).
    std::vector<char> allowedAt(_startOk.size(), 0);
    for (std::size_t c = 0; c < allowedAt.size(); ++c) allowedAt[c] = _startOk[c] && !_swapStaticBlock[c] ? 1 : 0;
    const auto allowed = [&](int i, int v) { return allowedAt[_cell(i, v)] != 0; };
    const auto ban = [&](int i, int v) { allowedAt[_cell(i, v)] = 0; };
    std::int64_t work = 0;
    const auto spend = [&](std::int64_t units) {
        work += units;
        if (work >= workPerYield) {
            work = 0;
            _yield();
        }
    };

    // The walk's assignment: every session it can place at a start; pos[i] < 0 only for a session
    // with no allowed start at all.
    std::vector<int> pos = _swapPos;
    // Session i at start x and its k-th partner at start y stand in each other's way.
    const auto meets = [&](int i, std::size_t k, int x, int y) {
        const auto si = static_cast<std::size_t>(i);
        if (_slotDay[static_cast<std::size_t>(x)] != _slotDay[static_cast<std::size_t>(y)]) return false;
        if (_swapPartnerSameLecture[si][k]) return true;
        const int j = _swapPartners[si][k];
        return _spanStartOf(i, x) < _spanEndOf(j, y) && _spanStartOf(j, y) < _spanEndOf(i, x);
    };
    // Every colliding pair weighs 1 at first and 1 more at each dead end of the walk it is part
    // of, so a collision that will not go away grows dear and the walk leaves the plateau that
    // holds it (breakout). The weight of a pair stands on both sides, `mirror` finds the other.
    std::vector<std::vector<int>> weight(static_cast<std::size_t>(n));
    std::vector<std::vector<int>> mirror(static_cast<std::size_t>(n));
    {
        // Where each session stands in its partners' lists, gathered per session: (j, k) for
        // every k-th partner of j, then read against the session's own list.
        std::vector<std::size_t> first(static_cast<std::size_t>(n) + 1, 0);
        for (int j = 0; j < n; ++j) {
            const auto sj = static_cast<std::size_t>(j);
            weight[sj].assign(_swapPartners[sj].size(), 1);
            mirror[sj].assign(_swapPartners[sj].size(), -1);
            for (const int i : _swapPartners[sj]) ++first[static_cast<std::size_t>(i) + 1];
        }
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) first[i + 1] += first[i];
        std::vector<std::pair<int, int>> seen(first.back());
        std::vector<std::size_t> fill(first.begin(), first.end() - 1);
        for (int j = 0; j < n; ++j) {
            const auto& partners = _swapPartners[static_cast<std::size_t>(j)];
            for (std::size_t k = 0; k < partners.size(); ++k)
                seen[fill[static_cast<std::size_t>(partners[k])]++] = {j, static_cast<int>(k)};
        }
        std::vector<int> where(static_cast<std::size_t>(n), -1);
        for (int i = 0; i < n; ++i) {
            const auto si = static_cast<std::size_t>(i);
            for (std::size_t e = first[si]; e < first[si + 1]; ++e)
                where[static_cast<std::size_t>(seen[e].first)] = seen[e].second;
            const auto& partners = _swapPartners[si];
            for (std::size_t q = 0; q < partners.size(); ++q)
                mirror[si][q] = where[static_cast<std::size_t>(partners[q])];
        }
    }
    // How many partners collide with each session at each start, and what their collisions weigh,
    // against the walk's assignment (kept up to date move by move, so a move is weighed without
    // walking the partners).
    const auto slots = static_cast<std::size_t>(slotCount);
    std::vector<int> meeting(static_cast<std::size_t>(n) * slots, 0);
    std::vector<int> weighing(static_cast<std::size_t>(n) * slots, 0);
    const auto row = [&](int i) { return meeting.data() + static_cast<std::size_t>(i) * slots; };
    const auto weightRow = [&](int i) { return weighing.data() + static_cast<std::size_t>(i) * slots; };
    // Session j at start w counted in (sign 1) or out (-1) of its partners' rows.
    // Calls `at(v)` for every start v of session a, on the day of start w, where a meets session b
    // standing at w (sessions of one lecture meet anywhere on a day).
    const auto eachMeetingStart = [&](int a, bool sameLecture, int b, int w, const auto& at) {
        _eachStartMeeting(a, b, w, sameLecture, at);
        return slotsOfDay[static_cast<std::size_t>(_slotDay[static_cast<std::size_t>(w)])].size();
    };
    const auto contribute = [&](int j, int w, int sign) {
        const auto sj = static_cast<std::size_t>(j);
        const auto& partners = _swapPartners[sj];
        std::size_t cells = 0;
        for (std::size_t k = 0; k < partners.size(); ++k) {
            const int i = partners[k];
            int* counts = row(i);
            int* weights = weightRow(i);
            const int weighs = sign * weight[sj][k];
            cells += eachMeetingStart(i, _swapPartnerSameLecture[sj][k] != 0, j, w, [&](std::size_t v) {
                counts[v] += sign;
                weights[v] += weighs;
            });
        }
        spend(static_cast<std::int64_t>(cells));
    };
    // The allowed start of session i that collides least, ties drawn at random; -1 when none.
    const auto cheapestStart = [&](int i) {
        const int* counts = row(i);
        int best = -1;
        int bestCost = 0;
        std::uint64_t ties = 0;
        for (int v = 0; v < slotCount; ++v) {
            if (!allowed(i, v)) continue;
            const int cost = counts[static_cast<std::size_t>(v)];
            if (best < 0 || cost < bestCost) {
                best = v;
                bestCost = cost;
                ties = 1;
            } else if (cost == bestCost && _swapRandom() % ++ties == 0) {
                best = v;
            }
        }
        return best;
    };

    // Collisions of every session, the colliding ones in a list with constant-time removal, and
    // the number of colliding pairs.
    std::vector<int> collisions(static_cast<std::size_t>(n), 0);
    std::vector<int> colliding;
    std::vector<int> collidingAt(static_cast<std::size_t>(n), -1);
    std::vector<int> scratch;
    const auto recount = [&](int i) {
        const auto si = static_cast<std::size_t>(i);
        const int count = pos[si] >= 0 ? row(i)[static_cast<std::size_t>(pos[si])] : 0;
        collisions[si] = count;
        if (count > 0 && collidingAt[si] < 0) {
            collidingAt[si] = static_cast<int>(colliding.size());
            colliding.push_back(i);
        } else if (count == 0 && collidingAt[si] >= 0) {
            const int last = colliding.back();
            colliding[static_cast<std::size_t>(collidingAt[si])] = last;
            collidingAt[static_cast<std::size_t>(last)] = collidingAt[si];
            colliding.pop_back();
            collidingAt[si] = -1;
        }
    };

    int missingNow = 0;
    for (int i = 0; i < n; ++i) {
        if (pos[static_cast<std::size_t>(i)] >= 0) contribute(i, pos[static_cast<std::size_t>(i)], 1);
    }
    for (int i = 0; i < n; ++i) {
        if (_swapPos[static_cast<std::size_t>(i)] >= 0) continue;
        ++missingNow;
        const int v = cheapestStart(i);
        pos[static_cast<std::size_t>(i)] = v;
        if (v >= 0) contribute(i, v, 1);
    }
    const int startPlaced = n - missingNow;
    std::int64_t pairs = 0;
    for (int i = 0; i < n; ++i) {
        recount(i);
        pairs += collisions[static_cast<std::size_t>(i)];
    }
    pairs /= 2;
    const std::int64_t startPairs = pairs;
    // Sessions without any allowed start stay missing whatever the walk does.
    int unplaceable = 0;
    for (int i = 0; i < n; ++i) {
        if (pos[static_cast<std::size_t>(i)] < 0) ++unplaceable;
    }

    // Moving session i to start v (-1: out of the assignment).
    const auto moveTo = [&](int i, int v) {
        const auto si = static_cast<std::size_t>(i);
        const int before = collisions[si];
        if (pos[si] >= 0) contribute(i, pos[si], -1);
        pos[si] = v;
        if (v >= 0) contribute(i, v, 1);
        recount(i);
        pairs += collisions[si] - before;
        for (const int j : _swapPartners[si]) recount(j);
    };

    // The sessions the walk's assignment leaves out so the rest collide nowhere: the one that
    // collides most first. -1 in `target` marks them.
    std::vector<int> target;
    std::vector<int> left;
    const auto dropColliding = [&] {
        target = pos;
        left = collisions;
        std::vector<int> pending = colliding;
        int dropped = 0;
        while (true) {
            int worst = -1;
            for (const int i : pending) {
                const auto si = static_cast<std::size_t>(i);
                if (target[si] >= 0 && left[si] > 0 && (worst < 0 || left[si] > left[static_cast<std::size_t>(worst)]))
                    worst = i;
            }
            if (worst < 0) break;
            const auto sw = static_cast<std::size_t>(worst);
            scratch.clear();
            _clusterColliders(worst, target[sw], target, &scratch);
            for (const int j : scratch) --left[static_cast<std::size_t>(j)];
            target[sw] = -1;
            left[sw] = 0;
            ++dropped;
        }
        return dropped;
    };
    // Puts the schedule at `target` if every session that moves passes the full test, each
    // against the schedule with all moving sessions lifted out and the ones before it put in;
    // else leaves it as it was and answers the session the test refused.
    const auto commit = [&]() -> int {
        _swapJournal.clear();
        std::vector<int> changed;
        for (int i = 0; i < n; ++i) {
            const auto si = static_cast<std::size_t>(i);
            if (target[si] == _swapPos[si]) continue;
            changed.push_back(i);
            _journalSwap(schedule, i);
            if (_swapPos[si] >= 0) {
                _unplace(schedule, i);
                _swapPos[si] = -1;
            }
        }
        for (const int i : changed) {
            const auto si = static_cast<std::size_t>(i);
            if (target[si] < 0) continue;
            if (++_testsSinceYield >= testsPerYield / 64) {
                _yield();
                _testsSinceYield = 0;
            }
            if (!isConsistent(schedule, *_sessions[si], _slots[static_cast<std::size_t>(target[si])], _rooms[si],
                              *_school)) {
                _rollBackSwaps(schedule, 0);
                _swapJournal.clear();
                return i;
            }
            _place(schedule, i, target[si]);
            _swapPos[si] = target[si];
        }
        _swapJournal.clear();
        return -1;
    };

    // One more on the weight of the collision between session i and its k-th partner j, both
    // where they stand.
    const auto raisePair = [&](int i, std::size_t k) {
        const auto si = static_cast<std::size_t>(i);
        const int j = _swapPartners[si][k];
        const auto sj = static_cast<std::size_t>(j);
        const auto back = static_cast<std::size_t>(mirror[si][k]);
        ++weight[si][k];
        ++weight[sj][back];
        const auto lift = [&](int a, int b, std::size_t ka) {
            // Session a's row, for b standing where it stands.
            int* weights = weightRow(a);
            eachMeetingStart(a, _swapPartnerSameLecture[static_cast<std::size_t>(a)][ka] != 0, b,
                             pos[static_cast<std::size_t>(b)], [&](std::size_t v) { ++weights[v]; });
        };
        lift(i, j, k);
        lift(j, i, back);
    };
    const auto raiseColliding = [&] {
        for (const int i : colliding) {
            const auto si = static_cast<std::size_t>(i);
            const auto& partners = _swapPartners[si];
            for (std::size_t k = 0; k < partners.size(); ++k) {
                const int j = partners[k];
                const int pj = pos[static_cast<std::size_t>(j)];
                if (j < i || pj < 0 || !meets(i, k, pos[si], pj)) continue;
                raisePair(i, k);
            }
            spend(static_cast<std::int64_t>(partners.size()));
        }
    };

    const std::int64_t walkMoves = conflictMoves(n, _scaledFloor(40000));
    const std::int64_t budget = movesAtMost > 0 ? std::min(movesAtMost, walkMoves) : walkMoves;
    // Session x start (see _cell): the move up to which the session may not go back there.
    std::vector<std::int64_t> tabuUntil(_startOk.size(), 0);
    std::int64_t bestPairs = pairs;
    std::int64_t moves = 0;
    const auto isTabuAt = [&](int i, int v) { return tabuUntil[_cell(i, v)] > moves; };
    const auto makeTabu = [&](int i, int v, std::int64_t until) {
        auto& cell = tabuUntil[_cell(i, v)];
        cell = std::max(cell, until);
    };
    std::int64_t lastGain = 0;
    // The fewest colliding pairs since the last gain, and the move that reached them (or gained).
    std::int64_t fewestSinceGain = pairs;
    std::int64_t lastProgress = 0;
    int refusals = 0;
    std::int64_t raises = 0;
    std::vector<int> candidates;
    for (; moves < budget && moves - lastProgress < stallMoves && missingNow > unplaceable && refusals < maxRefusals;
         ++moves) {
        if (moves % 16 == 0) {
            _yield();
            if (_askCancel() || _swapTimedOut()) break;
        }
        // An assignment that leaves fewer sessions out than the schedule does goes to the full test.
        if (pairs < missingNow - unplaceable) {
            const int dropped = dropColliding();
            if (dropped + unplaceable < missingNow) {
                const int refused = commit();
                if (refused < 0) {
                    missingNow = dropped + unplaceable;
                    lastGain = moves;
                    lastProgress = moves;
                    fewestSinceGain = pairs;
                    if (_onProgress) _onProgress(n - missingNow, n);
                    if (missingNow == unplaceable) break;
                } else {
                    // A limit the collision count does not see: that start is out for the session,
                    // which goes where it collides least instead.
                    ++refusals;
                    const auto sr = static_cast<std::size_t>(refused);
                    ban(refused, target[sr]);
                    const int v = cheapestStart(refused);
                    moveTo(refused, v);
                    if (v < 0) ++unplaceable;
                    continue;
                }
            }
        }
        if (colliding.empty()) break;
        candidates = colliding;
        if (candidates.size() > sessionsPerMove) {
            for (std::size_t k = 0; k < sessionsPerMove; ++k) {
                const auto pick = k + static_cast<std::size_t>(_swapRandom() % (candidates.size() - k));
                std::swap(candidates[k], candidates[pick]);
            }
            candidates.resize(sessionsPerMove);
        }
        // The move that lowers the collisions most (or raises them least), ties drawn at random; a
        // tabu move only when it reaches fewer collisions than the walk ever had.
        int bestSession = -1;
        int bestStart = -1;
        int bestPartner = -1;
        int bestDelta = 0;
        std::uint64_t ties = 0;
        const auto offer = [&](int session, int start, int partner, int delta) {
            if (bestSession < 0 || delta < bestDelta) {
                bestSession = session;
                bestStart = start;
                bestPartner = partner;
                bestDelta = delta;
                ties = 1;
            } else if (delta == bestDelta && _swapRandom() % ++ties == 0) {
                bestSession = session;
                bestStart = start;
                bestPartner = partner;
            }
        };
        for (const int i : candidates) {
            const auto si = static_cast<std::size_t>(i);
            const int* counts = row(i);
            const int* weights = weightRow(i);
            const int here = collisions[si];
            const int weighsHere = weights[static_cast<std::size_t>(pos[si])];
            const char* allowedRow = allowedAt.data() + _cell(i, 0);
            const std::int64_t* tabuRow = tabuUntil.data() + _cell(i, 0);
            for (int v = 0; v < slotCount; ++v) {
                const auto sv = static_cast<std::size_t>(v);
                if (v == pos[si] || !allowedRow[sv]) continue;
                const int delta = counts[sv] - here;
                if (tabuRow[sv] > moves && pairs + delta >= bestPairs) continue;
                offer(i, v, -1, weights[static_cast<std::size_t>(v)] - weighsHere);
            }
        }
        // Trades: the session and a partner swap their starts, so a full week stays full.
        for (const int i : candidates) {
            const auto si = static_cast<std::size_t>(i);
            const int pi = pos[si];
            const int* own = row(i);
            const int* ownWeights = weightRow(i);
            const auto& partners = _swapPartners[si];
            const auto& sameLecture = _swapPartnerSameLecture[si];
            for (std::size_t k = 0; k < partners.size(); ++k) {
                const int j = partners[k];
                const auto sj = static_cast<std::size_t>(j);
                const int pj = pos[sj];
                if (pj < 0 || pj == pi || !allowed(i, pj) || !allowed(j, pi)) continue;
                // As i moving to pj, then j moving to pi with i already there.
                const int* theirs = row(j);
                const int* theirWeights = weightRow(j);
                const auto spi = static_cast<std::size_t>(pi);
                const auto spj = static_cast<std::size_t>(pj);
                // meets(i, k, pj, pi) + meets(i, k, pi, pj) - meets(i, k, pi, pi) - meets(i, k, pj, pj),
                // with each cover read once.
                const bool anywhere = sameLecture[k] != 0;
                const Cover ipi = _coverAt(i, pi);
                const Cover ipj = _coverAt(i, pj);
                const Cover jpi = _coverAt(j, pi);
                const Cover jpj = _coverAt(j, pj);
                const auto meet = [anywhere](const Cover& a, const Cover& b) {
                    return anywhere || (a.start < b.end && b.start < a.end) ? 1 : 0;
                };
                int between = -meet(ipi, jpi) - meet(ipj, jpj);
                if (_slotDay[spi] == _slotDay[spj]) between += meet(ipj, jpi) + meet(ipi, jpj);
                const int delta = own[spj] - own[spi] + theirs[spi] - theirs[spj] + between;
                const bool isTabu = isTabuAt(i, pj) || isTabuAt(j, pi);
                if (isTabu && pairs + delta >= bestPairs) continue;
                offer(i, pj, j,
                      ownWeights[spj] - ownWeights[spi] + theirWeights[spi] - theirWeights[spj] +
                          between * weight[si][k]);
            }
        }
        if (bestSession < 0) continue;
        if (bestDelta >= 0) {
            // A dead end: every collision the walk holds now weighs more, and the moves are
            // weighed again.
            raiseColliding();
            ++raises;
            continue;
        }
        const auto sb = static_cast<std::size_t>(bestSession);
        const auto tenure = static_cast<std::int64_t>(colliding.size() * 6 / 10 + _swapRandom() % 10) + 1;
        if (bestPartner >= 0) {
            const auto sp = static_cast<std::size_t>(bestPartner);
            const int from = pos[sb];
            makeTabu(bestSession, from, moves + tenure);
            makeTabu(bestPartner, pos[sp], moves + tenure);
            moveTo(bestSession, bestStart);
            moveTo(bestPartner, from);
        } else {
            makeTabu(bestSession, pos[sb], moves + tenure);
            moveTo(bestSession, bestStart);
        }
        if (pairs < bestPairs) bestPairs = pairs;
        if (pairs < fewestSinceGain) {
            fewestSinceGain = pairs;
            lastProgress = moves;
        }
    }
    _swapJournal.clear();
    const int placed = n - missingNow;
    LogSink::write("[CONFLICTS] " + std::to_string(startPlaced) + " -> " + std::to_string(placed) + "/" +
                   std::to_string(n) + " placed (" + std::to_string(moves) + " moves, last gain at " +
                   std::to_string(lastGain) + ", " + std::to_string(refusals) + " refused, fewest collisions " +
                   std::to_string(bestPairs) + ", start " + std::to_string(startPairs) + ", " + std::to_string(raises) +
                   " raises)");
    return placed - startPlaced;
}

}  // namespace morvalen::solver
