// The run of one cluster solve: preparation of the integer tables, the phases in order, the
// delivery of the best partial placement and the room choice.

#include "solver_v2/solvers/backtracking_solver.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "interfaces/work_phase.h"
#include "objects/group_lecture.h"
#include "objects/professor.h"
#include "objects/relations/lecture_relation.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "solver_v2/graph/diver_session_class.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"
#include "utils/log_sink.h"

namespace morvalen::solver {

namespace {

void log(const std::string& line) {
    LogSink::write(line);
}

std::string oneDecimal(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
}

// The time collection a session's start slots come from.
std::shared_ptr<TimeCollection> collectionOf(const Session& session, const School& school) {
    if (const auto* adapter = asAdapter(session); adapter && adapter->v1Session()) {
        try {
            if (auto own = adapter->v1Session()->getTimeCollection()) return own;
        } catch (const std::exception&) {
        }
    } else if (const auto* lecture = asLecture(session); lecture && lecture->groupLectureOrNull()) {
        try {
            if (auto own = lecture->groupLectureOrNull()->getTimeCollection()) return own;
        } catch (const std::exception&) {
        }
    }
    return school.getTimeCollection();
}

bool isTeaching(const TimeCollection& collection, int day, int slot) {
    try {
        return collection.getSlotType(day, slot) == slotTypeLective;
    } catch (const std::exception&) {
        return true;
    }
}

}  // namespace

// ---- IndexSet ----

void BacktrackingSolver::IndexSet::reset(int n) {
    _order.clear();
    _member.assign(static_cast<std::size_t>(n), 1);
    for (int i = 0; i < n; ++i) _order.push_back(i);
}

void BacktrackingSolver::IndexSet::clear(int n) {
    _order.clear();
    _order.reserve(static_cast<std::size_t>(n));
    _member.assign(static_cast<std::size_t>(n), 0);
}

void BacktrackingSolver::IndexSet::erase(int i) {
    if (!contains(i)) return;
    _member[static_cast<std::size_t>(i)] = 0;
    _order.erase(std::find(_order.begin(), _order.end(), i));
}

void BacktrackingSolver::IndexSet::pushBack(int i) {
    if (contains(i)) return;
    _member[static_cast<std::size_t>(i)] = 1;
    _order.push_back(i);
}

// ---- Construction and small helpers ----

namespace {

// Spreads one seed over independent streams (splitmix64 finaliser).
std::uint64_t derivedSeed(std::uint64_t seed, std::uint64_t stream) {
    std::uint64_t z = seed + 0x9E3779B97F4A7C15ULL * (stream + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

constexpr std::uint64_t greedyStream = 1;
constexpr std::uint64_t swapStream = 2;

// Moves of the min-conflicts walk tried before the ejection moves.
constexpr std::int64_t firstConflictMoves = 10000;

}  // namespace

BacktrackingSolver::BacktrackingSolver() : _swapRandom(derivedSeed(0, swapStream)), _clock(&systemClock()) {}

void BacktrackingSolver::seedRun(std::uint64_t seed) {
    _runSeed = seed;
    _greedySeed.reset();
    _swapRandom.seed(derivedSeed(seed, swapStream));
}

std::string BacktrackingSolver::deadEndDescription() const {
    if (!_deadEndSession) return "";
    return _deadEndSession->toString() + " at depth " + std::to_string(_deadEndDepth);
}

void BacktrackingSolver::_noteBest(const Schedule& schedule, int placed, const SessionPtr& session) {
    if (placed > _bestPartialPlaced) {
        _bestPartialPlaced = placed;
        _bestPartial = schedule.copy();
        _bestPending = -1;
    }
    if (session && placed >= _deadEndDepth) {
        _deadEndDepth = placed;
        _deadEndSession = session;
    }
}

int BacktrackingSolver::_placedOf(const Schedule& schedule) const {
    int placed = 0;
    for (const auto& id : _ids) {
        if (schedule.contains(id)) ++placed;
    }
    return placed;
}

void BacktrackingSolver::_takePendingBest(const Schedule& schedule) {
    _bestPartial = schedule.copy();
    _bestPending = -1;
}

void BacktrackingSolver::_resetRestartState() {
    _restartDeepest = 0;
    _deeperAt = 0;
    _stalled = false;
    _restartPartial.reset();
    _restartPending = -1;
}

void BacktrackingSolver::_takeRestartPartial(const Schedule& schedule) {
    _restartPartial = schedule.copy();
    _restartPending = -1;
}

void BacktrackingSolver::_place(Schedule& schedule, int i, int v) {
    schedule.assign(_ids[static_cast<std::size_t>(i)], _slots[static_cast<std::size_t>(v)],
                    _rooms[static_cast<std::size_t>(i)]);
}

void BacktrackingSolver::_unplace(Schedule& schedule, int i) {
    schedule.unassign(_ids[static_cast<std::size_t>(i)]);
}

bool BacktrackingSolver::_isCandidate(int i, int v, const Schedule& schedule) {
    if (!_spanFits(i, v)) return false;
    const auto& session = *_sessions[static_cast<std::size_t>(i)];
    return isConsistent(schedule, session, _slots[static_cast<std::size_t>(v)], _rooms[static_cast<std::size_t>(i)],
                        *_school);
}

bool BacktrackingSolver::_timedOut() const {
    return _clock->monotonicNow() - _start > _timeout;
}

void BacktrackingSolver::_yield() {
    _yieldHook();
}

bool BacktrackingSolver::_askCancel() {
    if (_shouldCancel && _shouldCancel()) {
        _stopped = true;
        return true;
    }
    return false;
}

// ---- Slots and keys ----

std::string BacktrackingSolver::_slotKey(const TimeSlot& slot) {
    std::string key = std::to_string(slot.dayOfWeek());
    key += ':';
    key += std::to_string(slot.startMinute());
    key += ':';
    key += std::to_string(slot.durationMinutes());
    return key;
}

std::vector<TimeSlot> BacktrackingSolver::_getAllTimeSlots(const School& school) const {
    std::vector<TimeSlot> slots;
    std::unordered_set<std::string> seen;
    try {
        for (const auto& collection : school.timeCollections()) {
            if (!collection) continue;
            for (int day = 0; day < collection->getDays(); ++day) {
                const auto& intervals = collection->getTimeSlotsForDay(day);
                for (std::size_t s = 0; s < intervals.size(); ++s) {
                    if (!isTeaching(*collection, day, static_cast<int>(s))) continue;
                    const TimeSlot slot(day, static_cast<int>(intervals[s]->getStartMinutes()),
                                        static_cast<int>(intervals[s]->getDurationMinutes()));
                    if (seen.insert(_slotKey(slot)).second) slots.push_back(slot);
                }
            }
        }
    } catch (const std::exception&) {
    }
    return slots;
}

std::vector<int> BacktrackingSolver::_teachingStarts(const TimeCollection& collection) const {
    std::vector<int> starts;
    try {
        for (int day = 0; day < collection.getDays(); ++day) {
            const auto& intervals = collection.getTimeSlotsForDay(day);
            for (std::size_t s = 0; s < intervals.size(); ++s) {
                if (!isTeaching(collection, day, static_cast<int>(s))) continue;
                const auto found =
                    _slotIndex.find(_slotKey(TimeSlot(day, static_cast<int>(intervals[s]->getStartMinutes()),
                                                      static_cast<int>(intervals[s]->getDurationMinutes()))));
                if (found != _slotIndex.end()) starts.push_back(found->second);
            }
        }
    } catch (const std::exception&) {
    }
    return starts;
}

// ---- Accessors ----

std::optional<std::int64_t> BacktrackingSolver::_getGroupLectureId(const Session& session) {
    const auto* lecture = asLecture(session);
    if (!lecture || !lecture->groupLectureOrNull()) return std::nullopt;
    return lecture->groupLectureOrNull()->id;
}

std::shared_ptr<RoomInstance> BacktrackingSolver::_getSessionRoom(const Session& session) {
    const auto* adapter = asAdapter(session);
    return adapter ? adapter->assignedRoom() : nullptr;
}

bool BacktrackingSolver::_matchesPreferredSlot(const Session& session, const TimeSlot& slot) {
    const auto* adapter = asAdapter(session);
    if (!adapter || !adapter->preferredSlot()) return false;
    return adapter->preferredSlot()->dayOfWeek() == slot.dayOfWeek() &&
           adapter->preferredSlot()->startMinute() == slot.startMinute();
}

// ---- Tables ----

std::optional<BacktrackingSolver::Domains> BacktrackingSolver::_buildDomains(const SessionList& sessions,
                                                                             const std::vector<TimeSlot>& slots,
                                                                             const Schedule& schedule,
                                                                             const School& school) {
    (void)school;
    Domains domains(sessions.size());
    // Every session without a start slot is found in one pass, so the caller can leave them all
    // out at once instead of solving the cluster again for each.
    _withoutSlot.clear();
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        // Every start slot of every session goes through the full test: on a large cluster the
        // event loop gets a turn every few sessions.
        if ((i + 1) % 16 == 0) _yield();
        auto& domain = domains[i];
        domain.reserve(slots.size());
        for (std::size_t v = 0; v < slots.size(); ++v) {
            if (_isCandidate(static_cast<int>(i), static_cast<int>(v), schedule)) domain.push_back(static_cast<int>(v));
        }
        if (domain.empty()) {
            log("[BT] Session " + std::to_string(i) + " (" + sessions[i]->toString() +
                ") has empty initial domain — cluster unsolvable");
            if (_withoutSlot.empty()) _noteBest(schedule, 0, sessions[i]);
            _withoutSlot.push_back(sessions[i]);
        }
    }
    if (!_withoutSlot.empty()) return std::nullopt;
    return domains;
}

void BacktrackingSolver::_buildSpanRanges(const SessionList& sessions, const std::vector<TimeSlot>& slots,
                                          const School& school) {
    _spanStarts.assign(1, {});
    _spanEnds.assign(1, {});
    for (const auto& slot : slots) {
        _spanStarts[0].push_back(slot.startMinute());
        _spanEnds[0].push_back(slot.endMinute());
    }
    _spanTableOf.assign(sessions.size(), 0);
    int spanned = 0;
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        if (sessions[i]->slotLength() <= 1) continue;
        // A span for every slot of a fine grid (hundreds of slots): a turn for the event loop
        // every few sessions.
        if (++spanned % 16 == 0) _yield();
        std::vector<int> starts(slots.size(), -1);
        std::vector<int> ends(slots.size(), -1);
        for (std::size_t v = 0; v < slots.size(); ++v) {
            if (const auto span = spanOf(*sessions[i], slots[v], school)) {
                starts[v] = span->startMinute();
                ends[v] = span->startMinute() + span->durationMinutes();
            }
        }
        _spanTableOf[i] = static_cast<int>(_spanStarts.size());
        _spanStarts.push_back(std::move(starts));
        _spanEnds.push_back(std::move(ends));
    }
    _plainCover.assign(sessions.size(), 0);
    for (std::size_t i = 0; i < sessions.size(); ++i) _plainCover[i] = _spanTableOf[i] == 0 ? 1 : 0;
    _overlappingStarts.assign(slots.size(), {});
    for (std::size_t w = 0; w < slots.size(); ++w) {
        for (const int sameDay : _slotsOfDay[static_cast<std::size_t>(_slotDay[w])]) {
            const auto v = static_cast<std::size_t>(sameDay);
            if (_spanStarts[0][v] < _spanEnds[0][w] && _spanStarts[0][w] < _spanEnds[0][v])
                _overlappingStarts[w].push_back(static_cast<int>(v));
        }
    }
    _cover.resize(sessions.size() * slots.size());
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        const auto& starts = _spanStarts[static_cast<std::size_t>(_spanTableOf[i])];
        const auto& ends = _spanEnds[static_cast<std::size_t>(_spanTableOf[i])];
        for (std::size_t v = 0; v < slots.size(); ++v) {
            _cover[i * slots.size() + v] =
                starts[v] >= 0 ? Cover{starts[v], ends[v]} : Cover{slots[v].startMinute(), slots[v].endMinute()};
        }
    }
}

BacktrackingSolver::PeerTable BacktrackingSolver::_buildSameLecturePeers(const SessionList& sessions) const {
    std::vector<std::optional<std::int64_t>> lectureIds;
    std::unordered_map<std::int64_t, std::vector<int>> byLecture;
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        if ((i + 1) % 256 == 0) _yieldHook();
        const auto diver = DiverSessionClass::of(*sessions[i]);
        lectureIds.push_back(diver && diver->isMain ? std::nullopt : _getGroupLectureId(*sessions[i]));
        if (lectureIds.back()) byLecture[*lectureIds.back()].push_back(static_cast<int>(i));
    }
    // One bucket per lecture, each in ascending order, instead of testing every pair.
    PeerTable peers(sessions.size());
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        if (!lectureIds[i]) continue;
        for (const int j : byLecture[*lectureIds[i]]) {
            if (static_cast<std::size_t>(j) != i) peers[i].push_back(j);
        }
    }
    return peers;
}

BacktrackingSolver::PeerTable BacktrackingSolver::_buildSameResourcePeers(const SessionList& sessions) const {
    const auto n = sessions.size();
    std::vector<std::vector<std::int64_t>> groups(n);
    std::vector<std::vector<std::int64_t>> teachers(n);
    std::vector<std::optional<DiverSessionClass>> classes(n);
    // Thousands of sessions on a large cluster: the event loop gets a turn now and then.
    constexpr std::size_t sessionsPerYield = 256;
    for (std::size_t i = 0; i < n; ++i) {
        if ((i + 1) % sessionsPerYield == 0) _yieldHook();
        const auto& session = *sessions[i];
        // Every teacher of the session counts, not only the first: a co-teacher is as busy.
        for (const auto& professor : _getProfessors(session)) {
            if (professor) teachers[i].push_back(professor->id);
        }
        if (const auto* adapter = asAdapter(session)) {
            for (const auto& group : adapter->studentGroups()) {
                if (group) groups[i].push_back(group->id);
            }
        } else if (const auto* lecture = asLecture(session)) {
            try {
                if (const auto& groupLecture = lecture->groupLectureOrNull()) {
                    if (const auto group = groupLecture->studentGroup()) groups[i].push_back(group->id);
                }
            } catch (const std::exception&) {
            }
        }
        classes[i] = DiverSessionClass::of(session);
    }
    // Peers share a group, a teacher or a conflicting diversification class: gathered from one
    // bucket per value instead of testing every pair.
    std::unordered_map<std::int64_t, std::vector<int>> byGroup;
    std::unordered_map<std::int64_t, std::vector<int>> byTeacher;
    std::unordered_map<std::int64_t, std::vector<int>> byDiverGroup;
    for (std::size_t i = 0; i < n; ++i) {
        const int index = static_cast<int>(i);
        for (const auto id : groups[i]) byGroup[id].push_back(index);
        for (const auto id : teachers[i]) byTeacher[id].push_back(index);
        if (classes[i]) byDiverGroup[classes[i]->diverGroupId].push_back(index);
    }
    PeerTable peers(n);
    std::vector<std::size_t> stamp(n, n);
    for (std::size_t i = 0; i < n; ++i) {
        if ((i + 1) % sessionsPerYield == 0) _yieldHook();
        auto& own = peers[i];
        const auto gather = [&](const std::vector<int>& members, bool diver) {
            for (const int j : members) {
                const auto sj = static_cast<std::size_t>(j);
                if (sj == i || stamp[sj] == i) continue;
                if (diver && !DiverSessionClass::conflicts(classes[i], classes[sj])) continue;
                stamp[sj] = i;
                own.push_back(j);
            }
        };
        for (const auto id : groups[i]) gather(byGroup[id], false);
        for (const auto id : teachers[i]) gather(byTeacher[id], false);
        if (classes[i]) gather(byDiverGroup[classes[i]->diverGroupId], true);
        std::sort(own.begin(), own.end());
    }
    return peers;
}

void BacktrackingSolver::_precomputeRelationPeers(const SessionList& sessions, const std::vector<TimeSlot>& slots,
                                                  const School& school) {
    _slotOrderKeys.clear();
    for (const auto& slot : slots) _slotOrderKeys.push_back(slot.dayOfWeek() * 10000 + slot.startMinute());
    std::vector<std::optional<std::string>> courseIds;
    for (const auto& session : sessions) courseIds.push_back(_getCourseLectureId(*session));
    _neverSameDayPeers.assign(sessions.size(), {});
    _orderPeers.assign(sessions.size(), {});
    for (const auto& relation : school.lectureRelations()) {
        if (!relation || !relation->isEnabled() || !relation->lecture1ID || !relation->lecture2ID) continue;
        std::vector<int> first;
        std::vector<int> second;
        for (std::size_t i = 0; i < sessions.size(); ++i) {
            if (courseIds[i] == relation->lecture1ID) first.push_back(static_cast<int>(i));
            if (courseIds[i] == relation->lecture2ID) second.push_back(static_cast<int>(i));
        }
        if (first.empty() || second.empty()) continue;
        const auto kind = relation->getRelationType();
        for (const int a : first) {
            for (const int b : second) {
                auto& ownA = _orderPeers[static_cast<std::size_t>(a)];
                auto& ownB = _orderPeers[static_cast<std::size_t>(b)];
                if (kind == "NeverSameDay") {
                    _neverSameDayPeers[static_cast<std::size_t>(a)].push_back(b);
                    _neverSameDayPeers[static_cast<std::size_t>(b)].push_back(a);
                } else if (kind == "NeverBefore") {
                    ownA.push_back({1, b, false});
                    ownB.push_back({-1, a, false});
                } else if (kind == "NeverAfter") {
                    ownA.push_back({-1, b, false});
                    ownB.push_back({1, a, false});
                } else if (kind == "AlwaysBefore") {
                    ownA.push_back({-1, b, true});
                    ownB.push_back({1, a, true});
                } else if (kind == "AlwaysAfter") {
                    ownA.push_back({1, b, true});
                    ownB.push_back({-1, a, true});
                }
            }
        }
    }
}

// ---- The run ----

std::optional<BacktrackingSolver::Domains> BacktrackingSolver::_prepare(
    const SessionCluster& cluster, const School& school, const SolverConfig& config, Schedule& working,
    int greedyAttempts, ProgressCallback onProgress, CancelCheck shouldCancel, const YieldHook& yield) {
    // 1. Run state.
    _nodes = 0;
    _maxDepth = 0;
    _resetRestartState();
    _greedyPrefix.reset();
    _greedyPrefixPlaced = 0;
    _stopped = false;
    _bestPartial.reset();
    _bestPartialPlaced = 0;
    _bestPending = -1;
    _deadEndSession = nullptr;
    _deadEndDepth = -1;
    _withoutSlot.clear();
    _wipedOutPeer = -1;
    _shouldCancel = std::move(shouldCancel);
    _onProgress = std::move(onProgress);
    _school = &school;
    _greedyAttempts = greedyAttempts;
    _yieldHook = yield;
    _timeout = config.backtrackingTimeout;
    // The search restarts this count; a phase called on its own counts from here.
    _start = _clock->monotonicNow();
    _stats = RunStats{};
    _testsSinceYield = 0;
    _sessions = cluster.sessions;
    const int n = static_cast<int>(_sessions.size());

    // 3-4. Slots and session cache.
    _slots = _getAllTimeSlots(school);
    _startCount = _slots.size();
    _ids.clear();
    _clusterIds.clear();
    for (const auto& session : _sessions) {
        _ids.push_back(session->id());
        _clusterIds.insert(_ids.back());
        cacheSession(_ids.back(), session);
    }
    {
        std::vector<std::string> placedIds;
        for (const auto& entry : working.assignments()) placedIds.push_back(entry.id);
        _resolveSessions(placedIds, school);
        // The occupancy index: every test then looks only at the placed sessions that share
        // something with the candidate, not at the whole day.
        placedIds.insert(placedIds.end(), _ids.begin(), _ids.end());
        // Reading the facts of thousands of sessions: the event loop gets a turn now and then.
        for (std::size_t k = 0; k < placedIds.size(); ++k) {
            if ((k + 1) % 256 == 0) _yield();
            const auto found = _sessionCache.find(placedIds[k]);
            if (found != _sessionCache.end() && found->second) _factsOfCached(found->second);
        }
        _keys = _keyTable(placedIds);
        working.indexBy(_keys);
    }

    // 5-6.
    log("[BT] " + std::to_string(n) + " session(s) to place, " + std::to_string(_slots.size()) +
        " slot(s) available, " + std::to_string(working.assignedCount()) + " pre-seeded");
    if (_slots.empty()) {
        log("[BT] No slots available — returning null");
        return std::nullopt;
    }

    // Per-session lookups the phases share.
    _rooms.clear();
    _hasPreferred.clear();
    _startOk.assign(static_cast<std::size_t>(n) * _slots.size(), 0);
    _slotDay.clear();
    for (const auto& slot : _slots) _slotDay.push_back(slot.dayOfWeek());
    _slotsOfDay.clear();
    for (std::size_t v = 0; v < _slots.size(); ++v) {
        const auto day = static_cast<std::size_t>(_slotDay[v]);
        if (_slotsOfDay.size() <= day) _slotsOfDay.resize(day + 1);
        _slotsOfDay[day].push_back(static_cast<int>(v));
    }
    _buildSpanRanges(_sessions, _slots, school);
    _slotIndex.clear();
    for (std::size_t v = 0; v < _slots.size(); ++v) _slotIndex.emplace(_slotKey(_slots[v]), static_cast<int>(v));
    _indexOfId.clear();
    // Most sessions share their time collection: its teaching starts are read once.
    std::unordered_map<const TimeCollection*, std::vector<int>> startsOfCollection;
    for (int i = 0; i < n; ++i) {
        // Reading every session's slots and room: a turn for the event loop now and then.
        if ((i + 1) % 16 == 0) _yield();
        const auto& session = *_sessions[static_cast<std::size_t>(i)];
        _indexOfId[_ids[static_cast<std::size_t>(i)]] = i;
        _rooms.push_back(_getSessionRoom(session));
        const auto* adapter = asAdapter(session);
        _hasPreferred.push_back(adapter && adapter->preferredSlot() ? 1 : 0);
        char* ok = _startOk.data() + _cell(i, 0);
        const int duration = session.durationMinutes();
        const auto& starts = _spanStarts[static_cast<std::size_t>(_spanTableOf[static_cast<std::size_t>(i)])];
        const auto& ends = _spanEnds[static_cast<std::size_t>(_spanTableOf[static_cast<std::size_t>(i)])];
        if (const auto collection = collectionOf(session, school)) {
            auto [entry, fresh] = startsOfCollection.try_emplace(collection.get());
            if (fresh) entry->second = _teachingStarts(*collection);
            for (const int start : entry->second) {
                const auto v = static_cast<std::size_t>(start);
                if (starts[v] >= 0 && ends[v] - starts[v] >= duration) ok[v] = 1;
            }
        }
        // A start a wish makes impossible never becomes possible during the run: left out here,
        // the top-up and the swap phase spend no tries on it (on real schools half a session's
        // starts, which crowded the real moves out of the swap phase's few tries per session).
        for (std::size_t v = 0; v < _slots.size(); ++v) {
            if (!ok[v]) continue;
            const TimeSlot span(_slotDay[v], starts[v], ends[v] - starts[v]);
            if (_isForbiddenByWisher(session, span, school)) ok[v] = 0;
        }
    }
    _wishPenalty.assign(static_cast<std::size_t>(n), std::vector<int>(_slots.size(), -1));
    {
        const WorkPhase phase("partner tables");
        _buildPartnerTables();
    }

    // 7.
    std::optional<WorkPhase> phase;
    phase.emplace("domains");
    auto domains = _buildDomains(_sessions, _slots, working, school);
    if (!domains) return std::nullopt;

    // 8.
    phase.emplace("peers");
    _sameLecture = _buildSameLecturePeers(_sessions);
    _sameResource = _buildSameResourcePeers(_sessions);
    std::size_t peerTotal = 0;
    for (const auto& peers : _sameResource) peerTotal += peers.size();
    log("[BT] same-resource FC: " + std::to_string(n) + " sessions, avg " +
        oneDecimal(n == 0 ? 0.0 : static_cast<double>(peerTotal) / n) + " peers/session");

    // 9.
    _precomputeRelationPeers(_sessions, _slots, school);
    int activeRelations = 0;
    for (const auto& relation : school.lectureRelations()) {
        if (relation && relation->isEnabled()) ++activeRelations;
    }
    if (activeRelations > 0) log("[BT] " + std::to_string(activeRelations) + " active lecture relation(s) precomputed");
    _removed.clear();
    _removed.reserve(static_cast<std::size_t>(n) * _slots.size() + 16);
    _nodeValues.assign(static_cast<std::size_t>(n) + 1, {});
    for (auto& values : _nodeValues) values.reserve(_slots.size());
    return domains;
}

std::optional<Schedule> BacktrackingSolver::solve(const SessionCluster& cluster, const School& school,
                                                  const SolverConfig& config, const Schedule& initial,
                                                  int greedyAttempts, ProgressCallback onProgress,
                                                  CancelCheck shouldCancel, const YieldHook& yield) {
    auto result = _solveRun(cluster, school, config, initial, greedyAttempts, std::move(onProgress),
                            std::move(shouldCancel), yield);
    // The index reads this solver's tables: what leaves the run carries none.
    if (result) result->dropIndex();
    if (_bestPartial) _bestPartial->dropIndex();
    return result;
}

std::optional<Schedule> BacktrackingSolver::_solveRun(const SessionCluster& cluster, const School& school,
                                                      const SolverConfig& config, const Schedule& initial,
                                                      int greedyAttempts, ProgressCallback onProgress,
                                                      CancelCheck shouldCancel, const YieldHook& yield) {
    // 2. The working schedule; the greedy attempts work on copies of it, the search on it.
    std::optional<WorkPhase> phase;
    phase.emplace("preparation");
    Schedule working = initial.copy();
    auto domains = _prepare(cluster, school, config, working, greedyAttempts, std::move(onProgress),
                            std::move(shouldCancel), yield);
    if (!domains) return std::nullopt;
    const int n = static_cast<int>(_sessions.size());

    std::optional<Schedule> result;

    // 10. Greedy phase. The preparation of a large cluster ends with a stretch of its own.
    phase.emplace("greedy");
    _yield();
    std::mt19937_64 greedyRandom(_greedySeed ? *_greedySeed : derivedSeed(_runSeed, greedyStream));
    GreedyTrace firstTrace;
    for (int i = 0; i < greedyAttempts; ++i) {
        if (_askCancel()) break;
        if (_stats.greedyNodes >= _greedyNodeBudget) {
            log("[BT] Greedy node budget spent after " + std::to_string(i) + " attempt(s)");
            break;
        }
        // Each attempt copies the working schedule and the domains, which on a cluster of
        // thousands of sessions is a stretch of its own: a turn for the event loop before each.
        if (i > 0) {
            _yield();
            if (_askCancel()) break;
        }
        GreedyTrace trace;
        ++_stats.greedyAttempts;
        // The first attempt goes on past its failures, so the phases after it start from a
        // placement of nearly everything; the random ones stop at the first, which keeps them
        // cheap on a cluster no greedy attempt places whole.
        auto placed = _greedy(working.copy(), *domains, i == 0 ? nullptr : &greedyRandom, trace, i == 0);
        if (placed) {
            log("[BT] Greedy phase succeeded on attempt " + std::to_string(i + 1));
            _stats.greedySucceeded = true;
            result = std::move(placed);
            break;
        }
        if (i == 0) firstTrace = trace;
    }

    // 11-12. Backtracking phase.
    if (!result) {
        if (firstTrace.reason) {
            log("[BT] Greedy attempt 1 failed after placing " + std::to_string(firstTrace.placedAtFailure) + "/" +
                std::to_string(n) + " sessions: " + *firstTrace.reason);
        }
        _stats.greedyLeftOut = static_cast<int>(firstTrace.leftOut.size());
        if (!firstTrace.leftOut.empty()) {
            log("[BT] Greedy attempt 1 went on without " + std::to_string(firstTrace.leftOut.size()) +
                " session(s): " + std::to_string(firstTrace.placed) + "/" + std::to_string(n) + " placed");
        }
        log("[BT] All " + std::to_string(greedyAttempts) + " greedy attempts failed — falling back to backtracking");
    }
    std::optional<Schedule> topped;
    int toppedPlaced = 0;
    bool swapTried = false;
    const auto topUp = [&](const Schedule& from) {
        const WorkPhase topUpPhase("top-up");
        // Copying a large schedule is a stretch of its own.
        auto copy = from.copy();
        _yield();
        _topUpPartial(copy);
        _yield();
        const int placed = _placedOf(copy);
        if (placed > toppedPlaced) {
            topped = std::move(copy);
            toppedPlaced = placed;
        }
    };
    const auto refreshTopped = [&] {
        if (_bestPartial) topUp(*_bestPartial);
        if (_greedyPrefix && _greedyPrefixPlaced < _bestPartialPlaced) topUp(*_greedyPrefix);
        _greedyPrefix.reset();
        // A restart that stayed below the best partial (a greedy attempt that went on past its
        // failures) may still leave more room: its own deepest placement is topped up too.
        if (_restartPartial && _restartDeepest < _bestPartialPlaced) topUp(*_restartPartial);
        _restartPartial.reset();
    };
    const auto maybeSwap = [&]() -> std::optional<Schedule> {
        if (swapTried || !topped || !_swapDue(toppedPlaced, n)) return std::nullopt;
        swapTried = true;
        _stats.swapRan = true;
        const WorkPhase swap("swap");
        auto copy = topped->copy();
        _yield();
        {
            const WorkPhase repair("repair");
            _repairPhase(copy);
        }
        if (_placedOf(copy) == n) return copy;
        if (_placedOf(copy) > toppedPlaced) {
            topped = copy.copy();
            toppedPlaced = _placedOf(copy);
        }
        if (!_improvementPhases) {
            // A quick placement ends with the short min-conflicts walk the phases below begin
            // with: where the repair walk leaves a few sessions out, that walk mostly places them
            // within a few thousand moves, and the placement is whole without the longer phases.
            if (!_stopped && _placedOf(copy) < n) {
                const auto drawn = _swapRandom;
                if (_conflictPhase(copy, firstConflictMoves) == 0) _swapRandom = drawn;
                const int placed = _placedOf(copy);
                if (placed == n) return copy;
                if (placed > toppedPlaced) {
                    topped = copy.copy();
                    toppedPlaced = placed;
                }
            }
            return std::nullopt;
        }
        // A round that still placed more goes on from where it got: its deepest chains ran into
        // their node limit, not into a dead end, so another round is likely to place more.
        for (int round = 0; round < maxSwapRounds && !_stopped; ++round) {
            _swapperPhase(copy);
            const int placed = _placedOf(copy);
            if (placed == n) return copy;
            if (placed <= toppedPlaced) break;
            topped = copy.copy();
            toppedPlaced = placed;
        }
        // Where the swap chains are stuck, ejection moves trade blockers out to cross the
        // plateau, the min-conflicts walk trades sessions through full weeks, and chain trades go
        // on from there. A short min-conflicts walk comes first: where it places the last
        // sessions (within a few thousand moves on the schools it finishes), the ejection moves
        // would have cost as much again for nothing.
        if (!_stopped && _placedOf(copy) < n) {
            // A short walk that gains nothing leaves the phases after it as they would have been.
            const auto drawn = _swapRandom;
            if (_conflictPhase(copy, firstConflictMoves) == 0) _swapRandom = drawn;
            if (!_stopped && _placedOf(copy) < n) _ejectionMoves(copy);
            if (!_stopped && _placedOf(copy) < n) _conflictPhase(copy);
            if (!_stopped && _placedOf(copy) < n) _kempePhase(copy);
            const int placed = _placedOf(copy);
            if (placed > toppedPlaced) {
                topped = copy.copy();
                toppedPlaced = placed;
            }
            if (placed == n) return copy;
        }
        return std::nullopt;
    };
    if (!result) {
        phase.emplace("search");
        // The working schedule is still the initial copy (the greedy attempts work on copies), so
        // the domains of step 7 are the ones this phase would build again.
        _start = _clock->monotonicNow();
        log("[BT] Backtracking start: " + std::to_string(n) + " sessions, timeout=" +
            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(_timeout).count()) + "s");
        int budget = static_cast<int>(_scaledFloor(initialNodeBudget));
        int restart = 0;
        IndexSet unassigned;
        while (!result && !_stopped) {
            if (_timedOut()) {
                log("[BT] Restart loop stopped by timeout");
                _stats.timedOut = true;
                break;
            }
            std::int64_t allowed = budget;
            if (_runNodeBudget > 0) {
                const std::int64_t left = _runNodeBudget - _stats.nodes;
                if (left <= 0) {
                    log("[BT] Restart loop stopped at the node budget (" + std::to_string(_runNodeBudget) + " nodes)");
                    _stats.nodeBudgetSpent = true;
                    break;
                }
                allowed = std::min<std::int64_t>(allowed, left);
            }
            _nodes = 0;
            _maxDepth = 0;
            _resetRestartState();
            _budgetExhausted = false;
            _nodeBudget = static_cast<int>(allowed);
            if (restart == 0) {
                _restartRandom.reset();
            } else {
                _restartRandom.emplace(_runSeed == 0
                                           ? static_cast<std::uint64_t>(restart)
                                           : derivedSeed(_runSeed, 100 + static_cast<std::uint64_t>(restart)));
            }
            Domains restartDomains = *domains;
            unassigned.reset(n);
            if (restart > 0) {
                log("[BT] Restart " + std::to_string(restart) + " (budget " + std::to_string(budget) + " nodes)");
            }
            const bool found = _backtrackFC(working, unassigned, restartDomains);
            // Only a complete placement can leave a record behind that was never stepped back from.
            if (_bestPending >= 0) _takePendingBest(working);
            if (_restartPending >= 0) _takeRestartPartial(working);
            // The node that found the budget spent is not searched; it is not counted either.
            _stats.nodes += _budgetExhausted && !_stalled ? _nodeBudget : _nodes;
            if (_stalled) {
                ++_stats.stalledRestarts;
                log("[BT] Restart " + std::to_string(restart) + " got no deeper than " +
                    std::to_string(_restartDeepest) + "/" + std::to_string(n) + " in " + std::to_string(_nodes) +
                    " nodes; the run holds " + std::to_string(_bestPartialPlaced));
            }
            if (found) {
                result = working.copy();
            } else if (!_budgetExhausted) {
                if (!_stopped) log("[BT] Search space exhausted — instance unsolvable");
                break;
            } else if (!_stopped) {
                refreshTopped();
                log("[BT] Retry " + std::to_string(restart + 1) + " topped up: " + std::to_string(toppedPlaced) + "/" +
                    std::to_string(n));
                result = maybeSwap();
                if (swapTried) break;
            }
            if (budget < 2000000) budget *= 2;
            ++restart;
        }
        _nodeBudget = 0;
        _restartRandom.reset();
        _stats.restarts = restart;
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(_clock->monotonicNow() - _start).count();
        log(std::string("[BT] Backtracking ") + (result ? "succeeded" : "failed") + " in " + std::to_string(elapsed) +
            "ms (" + std::to_string(restart) + " restart(s))");
    }

    // 13. Deliver the best partial; a top-up that completes the cluster is a result.
    if (!result) {
        refreshTopped();
        if (topped && _bestPartialPlaced < toppedPlaced) {
            _bestPartial = topped->copy();
            _bestPartialPlaced = toppedPlaced;
            log("[BT] Deliverable partial: " + std::to_string(_bestPartialPlaced) + "/" + std::to_string(n) +
                " (topped up)");
        }
        if (topped && toppedPlaced == n) result = topped->copy();
    }

    // 14. Rooms for a complete result.
    if (result && school.isUseRooms) {
        phase.emplace("rooms");
        for (int i = 0; i < n; ++i) {
            const auto& id = _ids[static_cast<std::size_t>(i)];
            const auto slot = result->slotOf(id);
            if (!slot) continue;
            // The session's own entry must not keep it out of the room it stands in.
            const auto written = result->roomOf(id);
            result->assign(id, *slot, nullptr);
            const auto rooms = findAvailableRooms(*_sessions[static_cast<std::size_t>(i)], *slot, *result, school);
            result->assign(id, *slot, rooms.empty() ? written : rooms.front());
        }
    }
    return result;
}

}  // namespace morvalen::solver
