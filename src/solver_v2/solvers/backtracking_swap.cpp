// The top-up of a partial placement and the swap phase that moves placed cluster sessions out of
// the way of missing ones.

#include <algorithm>
#include <unordered_map>

#include "interfaces/work_phase.h"
#include "objects/group_lecture.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/student_group.h"

#include "objects/school.h"
#include "solver_v2/solvers/backtracking_solver.h"
#include "utils/log_sink.h"

namespace morvalen::solver {

namespace {

constexpr int swapDepths[] = {3, 5, 9};
constexpr std::size_t maxSingleSwaps = 12;
constexpr std::size_t maxDoubleSwaps = 8;

}  // namespace

int BacktrackingSolver::_topUpPartial(Schedule& schedule) {
    struct Candidate {
        std::vector<int> fits;
        int idx;
    };
    std::vector<Candidate> candidates;
    const int n = static_cast<int>(_sessions.size());
    // A slot where a placed cluster session stands in the way is refused by the tables alone;
    // only the rest goes through the full test.
    auto pos = _positionsIn(schedule);
    // On a large cluster the top-up tests thousands of sessions: the event loop gets a turn every
    // few of them.
    constexpr int sessionsPerYield = 8;
    int tested = 0;
    for (int i = 0; i < n; ++i) {
        if (pos[static_cast<std::size_t>(i)] >= 0 || schedule.contains(_ids[static_cast<std::size_t>(i)])) continue;
        if (++tested % sessionsPerYield == 0) _yield();
        Candidate candidate{{}, i};
        for (int v = 0; v < static_cast<int>(_slots.size()); ++v) {
            if (!_spanFits(i, v) || _clusterColliders(i, v, pos, nullptr)) continue;
            if (_isCandidate(i, v, schedule)) candidate.fits.push_back(v);
        }
        if (!candidate.fits.empty()) candidates.push_back(std::move(candidate));
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.fits.size() < b.fits.size(); });
    int placed = 0;
    for (const auto& candidate : candidates) {
        if (++tested % sessionsPerYield == 0) _yield();
        const auto si = static_cast<std::size_t>(candidate.idx);
        for (const int v : candidate.fits) {
            if (_clusterColliders(candidate.idx, v, pos, nullptr)) continue;
            if (isConsistent(schedule, *_sessions[si], _slots[static_cast<std::size_t>(v)], _rooms[si], *_school)) {
                _place(schedule, candidate.idx, v);
                pos[si] = v;
                ++placed;
                break;
            }
        }
    }
    return placed;
}

void BacktrackingSolver::_buildPartnerTables() {
    const auto n = _sessions.size();
    // What _haveSameGroupLecture, _shareProfessor, _shareStudentGroups and the room test of the
    // collider search compare, read once per session.
    std::vector<std::optional<std::int64_t>> lectureKey(n);
    std::vector<std::vector<std::int64_t>> professors(n);
    std::vector<std::vector<std::int64_t>> groups(n);
    std::unordered_map<std::int64_t, std::vector<std::size_t>> byLecture;
    std::vector<std::optional<std::int64_t>> lectureId(n);
    for (std::size_t i = 0; i < n; ++i) {
        lectureId[i] = _getGroupLectureId(*_sessions[i]);
        if (lectureId[i]) byLecture[*lectureId[i]].push_back(i);
    }
    // A large cluster reads thousands of sessions here: the event loop gets a turn now and then.
    constexpr std::size_t sessionsPerYield = 256;
    for (std::size_t i = 0; i < n; ++i) {
        if ((i + 1) % sessionsPerYield == 0) _yield();
        const auto& session = *_sessions[i];
        if (lectureId[i]) {
            // Only an equal group lecture can match, so one test against any session of the same
            // lecture settles the key; a session alone in its lecture needs none.
            for (const auto j : byLecture[*lectureId[i]]) {
                if (j != i && _haveSameGroupLecture(session, *_sessions[j])) {
                    lectureKey[i] = lectureId[i];
                    break;
                }
            }
        }
        for (const auto& professor : _getProfessors(session)) {
            if (professor) professors[i].push_back(professor->id);
        }
        for (const auto& group : _getStudentGroups(session)) {
            if (group) groups[i].push_back(group->id);
        }
    }
    // Partners share a lecture key, a room, a teacher or a group: gathered from one bucket per
    // kind and value instead of testing every pair.
    std::unordered_map<std::int64_t, std::vector<int>> byKey[4];
    for (std::size_t i = 0; i < n; ++i) {
        const int index = static_cast<int>(i);
        if (lectureKey[i]) byKey[0][*lectureKey[i]].push_back(index);
        if (const auto& room = _heldRoom(_rooms[i])) byKey[1][room->id].push_back(index);
        for (const auto id : professors[i]) byKey[2][id].push_back(index);
        for (const auto id : groups[i]) byKey[3][id].push_back(index);
    }
    _swapPartners.assign(n, {});
    _swapPartnerSameLecture.assign(n, {});
    std::vector<std::size_t> stamp(n, n);
    for (std::size_t i = 0; i < n; ++i) {
        if ((i + 1) % sessionsPerYield == 0) _yield();
        auto& partners = _swapPartners[i];
        const auto gather = [&](const std::vector<int>& members) {
            for (const int j : members) {
                const auto sj = static_cast<std::size_t>(j);
                if (sj == i || stamp[sj] == i) continue;
                stamp[sj] = i;
                partners.push_back(j);
            }
        };
        if (lectureKey[i]) gather(byKey[0][*lectureKey[i]]);
        if (const auto& room = _heldRoom(_rooms[i])) gather(byKey[1][room->id]);
        for (const auto id : professors[i]) gather(byKey[2][id]);
        for (const auto id : groups[i]) gather(byKey[3][id]);
        std::sort(partners.begin(), partners.end());
        for (const int j : partners) {
            const bool sameLecture = lectureKey[i] && lectureKey[i] == lectureKey[static_cast<std::size_t>(j)];
            _swapPartnerSameLecture[i].push_back(sameLecture ? 1 : 0);
        }
    }
}

void BacktrackingSolver::_prepareSwapTables(const Schedule& schedule) {
    const WorkPhase phase("swap tables");
    const auto n = _sessions.size();
    // The entries outside the cluster, alone: any collider among them blocks the slot.
    Schedule outside;
    outside.indexBy(_keys);
    for (const auto& entry : schedule.assignments()) {
        if (_clusterIds.count(entry.id) == 0) outside.assign(entry.id, entry.slot, entry.room);
    }
    _swapStaticBlock.assign(n * _slots.size(), 0);
    for (std::size_t i = 0; i < n; ++i) {
        // Every session against every slot: on a large cluster the event loop gets a turn every
        // few sessions.
        if ((i + 1) % 16 == 0) _yield();
        for (std::size_t v = 0; v < _slots.size(); ++v) {
            if (outside.isEmpty() || !_spanFits(static_cast<int>(i), static_cast<int>(v))) continue;
            const auto colliders = collidersAt(*_sessions[i], _slots[v], outside, _rooms[i], _clusterIds, *_school);
            _swapStaticBlock[_cell(static_cast<int>(i), static_cast<int>(v))] =
                !colliders || !colliders->empty() ? 1 : 0;
        }
    }
    _swapPos = _positionsIn(schedule);
}

std::vector<int> BacktrackingSolver::_positionsIn(const Schedule& schedule) const {
    std::vector<int> pos(_sessions.size(), -1);
    for (std::size_t i = 0; i < _sessions.size(); ++i) {
        if (const auto slot = schedule.slotOf(_ids[i])) {
            const auto found = _slotIndex.find(_slotKey(*slot));
            pos[i] = found == _slotIndex.end() ? -1 : found->second;
        }
    }
    return pos;
}

bool BacktrackingSolver::_swapColliders(int i, int v, std::vector<int>& out) const {
    out.clear();
    if (_staticBlocked(i, v)) return false;
    _clusterColliders(i, v, _swapPos, &out);
    return true;
}

bool BacktrackingSolver::_clusterColliders(int i, int v, const std::vector<int>& pos, std::vector<int>* out) const {
    const auto si = static_cast<std::size_t>(i);
    const auto sv = static_cast<std::size_t>(v);
    const int day = _slotDay[sv];
    const Cover own = _coverAt(i, v);
    const auto& partners = _swapPartners[si];
    const auto& sameLecture = _swapPartnerSameLecture[si];
    const int* at = pos.data();
    const int* dayOf = _slotDay.data();
    for (std::size_t k = 0; k < partners.size(); ++k) {
        const int j = partners[k];
        const int w = at[j];
        if (w < 0 || dayOf[w] != day) continue;
        if (!sameLecture[k]) {
            const Cover& other = _coverAt(j, w);
            if (!(own.start < other.end && other.start < own.end)) continue;
        }
        if (!out) return true;
        out->push_back(j);
    }
    return out && !out->empty();
}

void BacktrackingSolver::_swapCollidersAtEveryStart(int i) {
    const auto slotCount = _slots.size();
    const auto si = static_cast<std::size_t>(i);
    _startBlockCount.assign(slotCount, 0);
    _startBlockers.resize(slotCount * static_cast<std::size_t>(startBlockersKept));
    const auto& partners = _swapPartners[si];
    const auto& sameLecture = _swapPartnerSameLecture[si];
    int* counts = _startBlockCount.data();
    int* kept = _startBlockers.data();
    for (std::size_t k = 0; k < partners.size(); ++k) {
        const int j = partners[k];
        const int w = _swapPos[static_cast<std::size_t>(j)];
        if (w < 0) continue;
        _eachStartMeeting(i, j, w, sameLecture[k] != 0, [&](std::size_t sv) {
            const int at = counts[sv]++;
            if (at < startBlockersKept) kept[sv * startBlockersKept + static_cast<std::size_t>(at)] = j;
        });
    }
    const char* fits = _startOk.data() + _cell(i, 0);
    const char* blocked = _swapStaticBlock.data() + _cell(i, 0);
    for (std::size_t v = 0; v < slotCount; ++v) {
        if (!fits[v] || blocked[v]) counts[v] = -1;
    }
}

void BacktrackingSolver::_swapperPhase(Schedule& schedule) {
    const int n = static_cast<int>(_sessions.size());
    _prepareSwapTables(schedule);
    _yield();
    // The schedule keeps its occupancy index, so every placement test of the phase looks only at
    // the entries that share something with the session; a double swap steps back through the
    // journal of its changes instead of a copy of the schedule.
    _swapJournal.clear();
    LogSink::write("[SWAP] start: " + std::to_string(_placedOf(schedule)) + "/" + std::to_string(n) + " placed");
    std::vector<char> visited(static_cast<std::size_t>(n), 0);
    for (const int depth : swapDepths) {
        if (_stopped) return;
        _swapNodes = 0;
        bool progressed = true;
        while (progressed && _swapNodes < _swapBudget()) {
            progressed = false;
            for (int i = 0; i < n; ++i) {
                if (schedule.contains(_ids[static_cast<std::size_t>(i)])) continue;
                _yield();
                if (_askCancel() || _swapTimedOut()) {
                    _stats.swapNodes += _swapNodes;
                    return;
                }
                std::fill(visited.begin(), visited.end(), 0);
                visited[static_cast<std::size_t>(i)] = 1;
                _swapJournal.clear();
                if (_trySwapPlace(i, depth, schedule, visited)) {
                    progressed = true;
                    // The budget bounds a depth's fruitless search, not one that keeps placing:
                    // every success places one more session, so this renews at most n times.
                    _stats.swapNodes += _swapNodes;
                    _swapNodes = 0;
                    if (_onProgress) _onProgress(_placedOf(schedule), n);
                }
            }
        }
        _stats.swapNodes += _swapNodes;
        const int placed = _placedOf(schedule);
        LogSink::write("[SWAP] depth " + std::to_string(depth) + ": " + std::to_string(placed) + "/" +
                       std::to_string(n) + " placed (" + std::to_string(_swapNodes) + " nodes)");
        if (placed == n) return;
    }
}

void BacktrackingSolver::_ejectionMoves(Schedule& schedule) {
    const int n = static_cast<int>(_sessions.size());
    int placed = _placedOf(schedule);
    const int startPlaced = placed;
    // A session a move has just put in is not thrown out again for a while, so two sessions do
    // not take one slot from each other in turn.
    constexpr int tabuMoves = 12;
    constexpr int blockersAtMost = 3;
    constexpr std::size_t slotsPerMove = 4;
    std::vector<int> tabuUntil(static_cast<std::size_t>(n), 0);
    std::vector<char> visited(static_cast<std::size_t>(n), 0);
    std::vector<int> missing;
    std::vector<int> blockers;
    std::vector<std::pair<int, std::vector<int>>> options;
    _swapNodes = 0;
    for (int move = 1; placed < n && _swapNodes < _swapBudget(); ++move) {
        _yield();
        if (_askCancel() || _swapTimedOut()) break;
        ++_swapNodes;
        missing.clear();
        for (int i = 0; i < n; ++i) {
            if (_swapPos[static_cast<std::size_t>(i)] < 0 && !schedule.contains(_ids[static_cast<std::size_t>(i)]))
                missing.push_back(i);
        }
        if (missing.empty()) break;
        const int m = missing[static_cast<std::size_t>(_swapRandom() % missing.size())];
        const auto sm = static_cast<std::size_t>(m);
        options.clear();
        static_assert(blockersAtMost <= startBlockersKept);
        _swapCollidersAtEveryStart(m);
        for (int v = 0; v < static_cast<int>(_slots.size()); ++v) {
            const int count = _startBlockCount[static_cast<std::size_t>(v)];
            if (count <= 0 || count > blockersAtMost) continue;
            const auto first = _startBlockers.begin() + static_cast<std::ptrdiff_t>(v) * startBlockersKept;
            blockers.assign(first, first + count);
            if (std::any_of(blockers.begin(), blockers.end(),
                            [&](int b) { return tabuUntil[static_cast<std::size_t>(b)] > move; }))
                continue;
            options.emplace_back(v, blockers);
        }
        std::shuffle(options.begin(), options.end(), _swapRandom);
        for (std::size_t k = 0; k < options.size() && k < slotsPerMove; ++k) {
            const auto& [v, out] = options[k];
            _swapJournal.clear();
            for (const int b : out) {
                _journalSwap(schedule, b);
                schedule.unassign(_ids[static_cast<std::size_t>(b)]);
                _swapPos[static_cast<std::size_t>(b)] = -1;
            }
            if (!isConsistent(schedule, *_sessions[sm], _slots[static_cast<std::size_t>(v)], _rooms[sm], *_school)) {
                _rollBackSwaps(schedule, 0);
                continue;
            }
            _journalSwap(schedule, m);
            _place(schedule, m, v);
            _swapPos[sm] = v;
            int now = placed + 1 - static_cast<int>(out.size());
            for (const int b : out) {
                std::fill(visited.begin(), visited.end(), 0);
                visited[sm] = 1;
                visited[static_cast<std::size_t>(b)] = 1;
                if (_trySwapPlace(b, swapDepths[0], schedule, visited)) ++now;
            }
            if (now < placed) {
                _rollBackSwaps(schedule, 0);
                continue;
            }
            tabuUntil[sm] = move + tabuMoves;
            if (now > placed) {
                // As the depths do: the budget bounds the search since the last gain.
                _stats.ejectionNodes += _swapNodes;
                _swapNodes = 0;
                if (_onProgress) _onProgress(now, n);
            }
            placed = now;
            break;
        }
    }
    _swapJournal.clear();
    _stats.ejectionNodes += _swapNodes;
    std::string still;
    for (int i = 0, named = 0; i < n && named < 5; ++i) {
        if (schedule.contains(_ids[static_cast<std::size_t>(i)])) continue;
        still += (named++ == 0 ? " (missing " : ", ") + _ids[static_cast<std::size_t>(i)];
    }
    if (!still.empty()) still += placed + 5 < n ? ", …)" : ")";
    LogSink::write("[EJECT] " + std::to_string(startPlaced) + " -> " + std::to_string(placed) + "/" +
                   std::to_string(n) + " placed" + still);
}

bool BacktrackingSolver::_trySwapPlace(int index, int depth, Schedule& schedule, std::vector<char>& visited) {
    if (_stopped) return false;
    if (++_swapNodes > _swapBudget()) return false;
    // One chain of swaps can run through many thousands of nodes: let the caller breathe inside
    // it, and hold it to the cluster's time limit there. A node of a cluster of a thousand
    // sessions tests every slot against its partners (about 0.1 ms): 200 nodes came to 25-58 ms.
    if (_swapNodes % 64 == 0) {
        _yield();
        if (_askCancel() || _swapTimedOut()) return false;
    }
    const auto si = static_cast<std::size_t>(index);
    const auto& session = *_sessions[si];
    const auto& room = _rooms[si];
    std::vector<std::pair<int, int>> singles;  // (slot, blocker)
    std::vector<std::pair<int, std::pair<int, int>>> doubles;
    _swapCollidersAtEveryStart(index);
    for (int v = 0; v < static_cast<int>(_slots.size()); ++v) {
        const int count = _startBlockCount[static_cast<std::size_t>(v)];
        if (count < 0) continue;
        const auto& slot = _slots[static_cast<std::size_t>(v)];
        const int* blockers = _startBlockers.data() + static_cast<std::size_t>(v) * startBlockersKept;
        if (count == 0) {
            if (isConsistent(schedule, session, slot, room, *_school)) {
                _journalSwap(schedule, index);
                _place(schedule, index, v);
                _swapPos[si] = v;
                return true;
            }
            continue;
        }
        // Only starts with one or two in the way lead anywhere; more than that are never tried.
        if (count > 2) continue;
        const bool seen = std::any_of(blockers, blockers + count,
                                      [&visited](int b) { return visited[static_cast<std::size_t>(b)] != 0; });
        if (seen) continue;
        if (count == 1 && depth >= 1) singles.emplace_back(v, blockers[0]);
        if (count == 2 && depth >= 2) doubles.emplace_back(v, std::make_pair(blockers[0], blockers[1]));
    }
    if (depth <= 0) return false;
    std::shuffle(singles.begin(), singles.end(), _swapRandom);
    std::shuffle(doubles.begin(), doubles.end(), _swapRandom);

    for (std::size_t k = 0; k < singles.size() && k < maxSingleSwaps; ++k) {
        if (_stopped || _swapNodes > _swapBudget()) return false;
        const auto [v, b] = singles[k];
        const auto& blockerId = _ids[static_cast<std::size_t>(b)];
        const auto blockerSlot = schedule.slotOf(blockerId);
        if (!blockerSlot) continue;
        const auto blockerRoom = schedule.roomOf(blockerId);
        const int blockerPos = _swapPos[static_cast<std::size_t>(b)];
        const std::size_t mark = _swapJournal.size();
        _journalSwap(schedule, b);
        schedule.unassign(blockerId);
        _swapPos[static_cast<std::size_t>(b)] = -1;
        if (isConsistent(schedule, session, _slots[static_cast<std::size_t>(v)], room, *_school)) {
            _journalSwap(schedule, index);
            _place(schedule, index, v);
            _swapPos[si] = v;
            visited[static_cast<std::size_t>(b)] = 1;
            const bool moved = _trySwapPlace(b, depth - 1, schedule, visited);
            visited[static_cast<std::size_t>(b)] = 0;
            if (moved) return true;
            _unplace(schedule, index);
            _swapPos[si] = -1;
        }
        schedule.assign(blockerId, *blockerSlot, blockerRoom);
        _swapPos[static_cast<std::size_t>(b)] = blockerPos;
        // The schedule is back where it stood at the mark, so the notes made since are dropped:
        // kept, they grew with every try of a long failing chain, and each doubling of the
        // journal (hundreds of thousands of entries) was a stretch of its own.
        _swapJournal.erase(_swapJournal.begin() + static_cast<std::ptrdiff_t>(mark), _swapJournal.end());
    }

    for (std::size_t k = 0; k < doubles.size() && k < maxDoubleSwaps; ++k) {
        if (_stopped || _swapNodes > _swapBudget()) return false;
        const auto [v, pair] = doubles[k];
        const auto [first, second] = pair;
        const std::size_t mark = _swapJournal.size();
        _journalSwap(schedule, first);
        _journalSwap(schedule, second);
        schedule.unassign(_ids[static_cast<std::size_t>(first)]);
        schedule.unassign(_ids[static_cast<std::size_t>(second)]);
        _swapPos[static_cast<std::size_t>(first)] = -1;
        _swapPos[static_cast<std::size_t>(second)] = -1;
        if (isConsistent(schedule, session, _slots[static_cast<std::size_t>(v)], room, *_school)) {
            _journalSwap(schedule, index);
            _place(schedule, index, v);
            _swapPos[si] = v;
            visited[static_cast<std::size_t>(first)] = 1;
            visited[static_cast<std::size_t>(second)] = 1;
            const bool moved = _trySwapPlace(first, depth - 2, schedule, visited) &&
                               _trySwapPlace(second, depth - 2, schedule, visited);
            visited[static_cast<std::size_t>(first)] = 0;
            visited[static_cast<std::size_t>(second)] = 0;
            if (moved) return true;
        }
        _rollBackSwaps(schedule, mark);
    }
    return false;
}

int BacktrackingSolver::_repairPhase(Schedule& schedule) {
    const int n = static_cast<int>(_sessions.size());
    const auto slotCount = static_cast<int>(_slots.size());
    _prepareSwapTables(schedule);
    _swapJournal.clear();
    // The missing sessions, with each one's place in the list, so taking one out is constant time.
    std::vector<int> missing;
    std::vector<int> missingAt(static_cast<std::size_t>(n), -1);
    const auto addMissing = [&](int i) {
        if (missingAt[static_cast<std::size_t>(i)] >= 0) return;
        missingAt[static_cast<std::size_t>(i)] = static_cast<int>(missing.size());
        missing.push_back(i);
    };
    const auto dropMissing = [&](int i) {
        const int at = missingAt[static_cast<std::size_t>(i)];
        if (at < 0) return;
        const int last = missing.back();
        missing[static_cast<std::size_t>(at)] = last;
        missingAt[static_cast<std::size_t>(last)] = at;
        missing.pop_back();
        missingAt[static_cast<std::size_t>(i)] = -1;
    };
    for (int i = 0; i < n; ++i) {
        if (!schedule.contains(_ids[static_cast<std::size_t>(i)])) addMissing(i);
    }
    const int startPlaced = n - static_cast<int>(missing.size());
    std::size_t best = missing.size();
    // A session put in by a move is not thrown out again for a while, so two sessions do not
    // take one start from each other in turn.
    constexpr int tenure = 24;
    // A chain puts back every session its moves threw out, one move each, until none is left or
    // its moves run out; a chain that ends with more sessions missing than it began with is undone.
    constexpr int chainMoves = 40;
    std::vector<int> tabuUntil(static_cast<std::size_t>(n), 0);
    // How often each session was thrown out: a session that keeps coming back is a hard one, and
    // moving it costs more the next time (learning from the run's own failures). The counts halve
    // every so many moves, so they tell the sessions hard now from those hard long ago: left to
    // grow, every session of a long walk reached the cap and the costs told nothing.
    std::vector<int> evicted(static_cast<std::size_t>(n), 0);
    constexpr std::int64_t evictionHalfLife = 10000;
    struct Option {
        int cost;
        std::uint32_t tie;
        int slot;
    };
    std::vector<Option> options;
    std::vector<int> blockers;
    std::vector<int> startCost(static_cast<std::size_t>(slotCount), 0);
    std::vector<char> startTabu(static_cast<std::size_t>(slotCount), 0);
    std::vector<std::vector<int>> slotsOfDay;
    for (int v = 0; v < slotCount; ++v) {
        const auto day = static_cast<std::size_t>(_slotDay[static_cast<std::size_t>(v)]);
        if (slotsOfDay.size() <= day) slotsOfDay.resize(day + 1);
        slotsOfDay[day].push_back(v);
    }
    // Counted since the last gain, so a walk that still places more goes on; the cap in all keeps
    // a walk that gains one session now and then from running to the time limit.
    const std::int64_t stallBudget =
        _repairNodeBudget > 0 ? _repairNodeBudget : defaultRepairNodes(n, _scaledFloor(50000));
    const std::int64_t budget = stallBudget * repairStallsAtMost;
    std::int64_t nodes = 0;
    std::int64_t lastGain = 0;
    std::vector<int> pending;
    int chainLength = 0;
    std::size_t chainStart = missing.size();
    // Once the walk has gained nothing for a while, a chain that leaves one session more missing
    // is kept now and then, so the walk can leave a hollow that plateau moves alone do not; but
    // not beyond a few more missing than the best, where a long walk drifted off to twice as many.
    constexpr std::int64_t stallNodes = 4000;
    constexpr std::uint64_t keepWorseOneIn = 8;
    constexpr std::size_t worseThanBestAtMost = 2;
    std::vector<int> bestPos = _swapPos;
    const auto endChain = [&] {
        const bool keepWorse = missing.size() == chainStart + 1 && missing.size() <= best + worseThanBestAtMost &&
                               nodes - lastGain > stallNodes && _swapRandom() % keepWorseOneIn == 0;
        if (missing.size() > chainStart && !keepWorse) {
            std::vector<int> touched;
            for (const auto& change : _swapJournal) touched.push_back(change.session);
            _rollBackSwaps(schedule, 0);
            for (const int i : touched) {
                if (_swapPos[static_cast<std::size_t>(i)] >= 0) {
                    dropMissing(i);
                } else {
                    addMissing(i);
                }
            }
        }
        _swapJournal.clear();
        pending.clear();
    };
    const auto walkStallLimit = [&] {
        if (!_stallRelativeToGain) return stallBudget;
        const std::int64_t floor = _improvementPhases ? stallFloorBeforePhases : stallFloorNodes;
        return std::min(stallBudget, std::max(floor, stallGainFactor * lastGain));
    };
    for (; nodes < budget && nodes - lastGain < walkStallLimit() && !missing.empty(); ++nodes) {
        if (nodes % 8 == 0) {
            _yield();
            if (_askCancel() || _swapTimedOut()) break;
        }
        const int move = static_cast<int>(nodes) + 1;
        if (nodes > 0 && nodes % evictionHalfLife == 0) {
            for (auto& count : evicted) count /= 2;
        }
        if (pending.empty()) {
            chainStart = missing.size();
            chainLength = 0;
            _swapJournal.clear();
            pending.push_back(missing[static_cast<std::size_t>(_swapRandom() % missing.size())]);
        }
        const int m = pending.back();
        pending.pop_back();
        const auto sm = static_cast<std::size_t>(m);
        // The cost of every start at once: each placed partner adds itself to the starts of its
        // day it overlaps, instead of every start walking every partner.
        std::fill(startCost.begin(), startCost.end(), 0);
        std::fill(startTabu.begin(), startTabu.end(), 0);
        {
            const auto& partners = _swapPartners[sm];
            const auto& sameLecture = _swapPartnerSameLecture[sm];
            for (std::size_t k = 0; k < partners.size(); ++k) {
                const int j = partners[k];
                const auto sj = static_cast<std::size_t>(j);
                const int w = _swapPos[sj];
                if (w < 0) continue;
                const bool tabu = tabuUntil[sj] > move;
                const int cost = 8 + std::min(evicted[sj], 24);
                _eachStartMeeting(m, j, w, sameLecture[k] != 0, [&](std::size_t sv) {
                    if (tabu) startTabu[sv] = 1;
                    startCost[sv] += cost;
                });
            }
        }
        options.clear();
        const char* fits = _startOk.data() + _cell(m, 0);
        const char* blocked = _swapStaticBlock.data() + _cell(m, 0);
        for (int v = 0; v < slotCount; ++v) {
            const auto sv = static_cast<std::size_t>(v);
            if (!fits[sv] || blocked[sv] || startTabu[sv]) continue;
            options.push_back({startCost[sv], static_cast<std::uint32_t>(_swapRandom()), v});
        }
        // The cheapest starts first; one that the full test refuses (a limit the collider tables
        // do not see) gives way to the next, up to every start: on the demo school all ten free
        // starts of a missing session were refused, and its starts with one blocker never came.
        // Drawn from a heap, since the first start is taken almost always.
        const auto dearer = [](const Option& a, const Option& b) {
            return std::tie(a.cost, a.tie, a.slot) > std::tie(b.cost, b.tie, b.slot);
        };
        std::make_heap(options.begin(), options.end(), dearer);
        constexpr std::size_t triesPerMove = 64;
        bool moved = false;
        for (std::size_t k = 0; !options.empty() && k < triesPerMove; ++k) {
            std::pop_heap(options.begin(), options.end(), dearer);
            const int v = options.back().slot;
            options.pop_back();
            blockers.clear();
            _clusterColliders(m, v, _swapPos, &blockers);
            const std::size_t mark = _swapJournal.size();
            for (const int b : blockers) {
                _journalSwap(schedule, b);
                schedule.unassign(_ids[static_cast<std::size_t>(b)]);
                _swapPos[static_cast<std::size_t>(b)] = -1;
            }
            // A move that the full test keeps refusing runs it up to once per start.
            if (++_testsSinceYield >= testsPerYield / 64) {
                _yield();
                _testsSinceYield = 0;
            }
            if (!isConsistent(schedule, *_sessions[sm], _slots[static_cast<std::size_t>(v)], _rooms[sm], *_school)) {
                _rollBackSwaps(schedule, mark);
                continue;
            }
            _journalSwap(schedule, m);
            _place(schedule, m, v);
            _swapPos[sm] = v;
            dropMissing(m);
            tabuUntil[sm] = move + tenure;
            for (const int b : blockers) {
                addMissing(b);
                ++evicted[static_cast<std::size_t>(b)];
            }
            moved = true;
            break;
        }
        if (moved) pending.insert(pending.end(), blockers.begin(), blockers.end());
        if (!moved || pending.empty() || ++chainLength >= chainMoves) endChain();
        if (missing.size() < best && pending.empty()) {
            best = missing.size();
            bestPos = _swapPos;
            lastGain = nodes;
            if (_onProgress) _onProgress(n - static_cast<int>(best), n);
        }
    }
    if (!pending.empty()) endChain();
    _swapJournal.clear();
    _stats.repairNodes += nodes;
    if (missing.size() > best) {
        // Back to the best placement the walk passed through. After a long walk hundreds of
        // sessions may stand elsewhere, each a change of a large schedule: the event loop gets a
        // turn every so many.
        constexpr int changesPerYield = 128;
        int changes = 0;
        for (int i = 0; i < n; ++i) {
            const auto si = static_cast<std::size_t>(i);
            if (_swapPos[si] == bestPos[si] || _swapPos[si] < 0) continue;
            _unplace(schedule, i);
            if (++changes % changesPerYield == 0) _yield();
        }
        for (int i = 0; i < n; ++i) {
            const auto si = static_cast<std::size_t>(i);
            if (_swapPos[si] == bestPos[si] || bestPos[si] < 0) continue;
            _place(schedule, i, bestPos[si]);
            if (++changes % changesPerYield == 0) _yield();
        }
        _swapPos = std::move(bestPos);
    }
    const int placed = n - static_cast<int>(std::min(best, missing.size()));
    LogSink::write("[REPAIR] " + std::to_string(startPlaced) + " -> " + std::to_string(placed) + "/" +
                   std::to_string(n) + " placed (" + std::to_string(nodes) + " nodes, last gain at " +
                   std::to_string(lastGain) + ")");
    return placed - startPlaced;
}

bool BacktrackingSolver::_swapTimedOut() {
    if (_stopped) return true;
    if (!_timedOut()) return false;
    LogSink::write("[SWAP] stopped by the time limit (" +
                   std::to_string(std::chrono::duration_cast<std::chrono::seconds>(_timeout).count()) + "s)");
    _stats.timedOut = true;
    _stopped = true;
    return true;
}

void BacktrackingSolver::_journalSwap(const Schedule& schedule, int i) {
    const auto* entry = schedule.entryOf(_ids[static_cast<std::size_t>(i)]);
    _swapJournal.push_back({i, entry ? std::optional<TimeSlot>(entry->slot) : std::nullopt,
                            entry ? entry->room : nullptr, _swapPos[static_cast<std::size_t>(i)]});
}

void BacktrackingSolver::_rollBackSwaps(Schedule& schedule, std::size_t mark) {
    while (_swapJournal.size() > mark) {
        auto& change = _swapJournal.back();
        const auto& id = _ids[static_cast<std::size_t>(change.session)];
        if (change.slot) {
            schedule.assign(id, *change.slot, std::move(change.room));
        } else {
            schedule.unassign(id);
        }
        _swapPos[static_cast<std::size_t>(change.session)] = change.pos;
        _swapJournal.pop_back();
    }
}

}  // namespace morvalen::solver
