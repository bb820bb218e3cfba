// One solver run: the sessions to place, the heuristic path over clusters and the choice
// between the heuristic's and CP-SAT's answer. The data environment shows the run's progress
// and keeps its answer as the pending solution.

#include "environment/solver_run.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>

#include "environment/solver_run_helpers.h"
#include "interfaces/clock.h"
#include "interfaces/executor.h"
#include "interfaces/work_phase.h"
#include "objects/group_lecture.h"
#include "objects/meeting.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "solver_v2/core/solver_config.h"
#include "solver_v2/core/solver_session.h"
#include "solver_v2/decomposition/session_cluster.h"
#include "solver_v2/decomposition/session_decomposer.h"
#include "solver_v2/solvers/backtracking_solver.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"
#include "utils/log_sink.h"

namespace morvalen {

namespace {

using namespace std::chrono_literals;

// The quick placement's budgets: each attempt its greedy attempts, search, top-up, repair walk and
// a short min-conflicts walk.
constexpr int quickPlacementAttempts = 2;
constexpr std::int64_t quickPlacementNodes = 20000;
constexpr std::int64_t quickPlacementRepairNodes = 5000;

// A repair step's budgets: its region is a few dozen sessions, and many steps share the run.
constexpr int repairGreedyTries = 20;
constexpr std::int64_t repairStepNodes = 20000;
constexpr int repairSwapNodes = 5000;
// The most sessions left out that the placeLeftOut hook is tried for: its day windows are for
// a few sessions that one chain of moves may settle.
constexpr int mostLeftOutForHook = 3;
// Steps of one repair attempt at least: with one or two sessions missing, a few more tries of the
// same targets, each from where the last one left the region.
constexpr int minRepairSteps = 6;
// The most calls a swap depth of a repair attempt may make since its last gain.
constexpr std::int64_t maxWarmSwapNodes = 400000;

std::string num(std::size_t value) {
    return std::to_string(value);
}

std::shared_ptr<TimeCollection> collectionOf(const Session& session, const School& school) {
    try {
        if (auto own = session.getTimeCollection()) {
            return own;
        }
    } catch (const std::exception&) {
        // The main collection below.
    }
    return school.getTimeCollection();
}

std::optional<solver::TimeSlot> slotOf(const Session& session, const School& school) {
    const auto collection = collectionOf(session, school);
    if (!collection) {
        return std::nullopt;
    }
    const auto interval = collection->getInterval(static_cast<int>(session.day), static_cast<int>(session.hour));
    return solver::TimeSlot(static_cast<int>(session.day), static_cast<int>(interval->getStartMinutes()),
                            static_cast<int>(interval->getDurationMinutes()));
}

// Adds every entry of `from` to `to` (a later entry of an id replaces the earlier one).
void addAll(solver::Schedule& to, const solver::Schedule& from) {
    for (const auto& entry : from.assignments()) {
        to.assign(entry.id, entry.slot, entry.room);
    }
}

// The run's sessions where they stand, on top of the immovable ones, when every one of them
// stands on the grid where the solver's placement test accepts it with all the others where they
// stand (a saved timetable, or one whose sessions its rules pin): nothing is left to search.
std::optional<solver::Schedule> wholeAsItStands(const std::vector<std::shared_ptr<solver::V1SessionAdapter>>& adapters,
                                                const solver::Schedule& immovable, const School& school) {
    if (adapters.empty()) return std::nullopt;
    solver::Schedule placed = immovable.copy();
    for (const auto& adapter : adapters) {
        const auto& slot = adapter->preferredSlot();
        if (!slot || placed.contains(adapter->id())) return std::nullopt;
        placed.assign(adapter->id(), *slot, adapter->assignedRoom());
    }
    solver::BacktrackingSolver test;
    for (const auto& adapter : adapters) test.cacheSession(adapter->id(), adapter);
    for (const auto& adapter : adapters) {
        const auto slot = *adapter->preferredSlot();
        const auto room = adapter->assignedRoom();
        placed.unassign(adapter->id());
        const bool accepted = test.isConsistent(placed, *adapter, slot, room, school);
        placed.assign(adapter->id(), slot, room);
        if (!accepted) return std::nullopt;
    }
    return placed;
}

// Goes on from a placement a run reached instead of from nothing: the solver's top-up, swap
// rounds and ejection moves, drawing from a new seed, on the placement as it stands.
class WarmRun : public solver::BacktrackingSolver {
public:
    // The cluster's sessions placed in `start` keep their slots; the rest is placed where the
    // phases find room, on top of `initial`. Nothing when a session has no start slot at all
    // (sessionsWithoutSlot names them).
    std::optional<solver::Schedule> improve(const solver::SessionCluster& cluster, const School& school,
                                            const solver::SolverConfig& config, const solver::Schedule& initial,
                                            const solver::Schedule& start, CancelCheck shouldCancel,
                                            const YieldHook& yield) {
        std::optional<WorkPhase> phase;
        phase.emplace("preparation");
        solver::Schedule working = initial.copy();
        if (!_prepare(cluster, school, config, working, 0, {}, std::move(shouldCancel), yield)) return std::nullopt;
        solver::Schedule schedule = working.copy();
        for (const auto& id : _ids) {
            if (const auto slot = start.slotOf(id)) schedule.assign(id, *slot, start.roomOf(id));
        }
        const int n = static_cast<int>(_ids.size());
        _yield();
        phase.emplace("top-up");
        _topUpPartial(schedule);
        _yield();
        phase.emplace("swap");
        _stats.swapRan = true;
        // As the solver's own swap step: the repair walk first (it ends at the best placement it
        // passed through), then swap rounds while a round places more.
        {
            const WorkPhase repair("repair");
            _repairPhase(schedule);
        }
        int placed = _placedOf(schedule);
        for (int round = 0; round < maxSwapRounds && !_stopped && placed < n; ++round) {
            _swapperPhase(schedule);
            const int now = _placedOf(schedule);
            if (now <= placed) break;
            placed = now;
        }
        if (!_stopped && _placedOf(schedule) < n) _ejectionMoves(schedule);
        if (!_stopped && _placedOf(schedule) < n) _conflictPhase(schedule);
        if (!_stopped && _placedOf(schedule) < n) _kempePhase(schedule);
        if (_placedOf(schedule) == n && school.isUseRooms) {
            phase.emplace("rooms");
            // A whole placement gets its rooms as the solver's own result does.
            for (std::size_t i = 0; i < _ids.size(); ++i) {
                const auto slot = schedule.slotOf(_ids[i]);
                if (!slot) continue;
                const auto written = schedule.roomOf(_ids[i]);
                schedule.assign(_ids[i], *slot, nullptr);
                const auto rooms = findAvailableRooms(*_sessions[i], *slot, schedule, school);
                schedule.assign(_ids[i], *slot, rooms.empty() ? written : rooms.front());
            }
        }
        schedule.dropIndex();
        return schedule;
    }
    int placedIn(const solver::Schedule& schedule) const { return _placedOf(schedule); }
};

// One seed per repair step, spread over the run's seed (splitmix64 finaliser).
std::uint64_t repairSeed(std::uint64_t seed, int attempt, int step) {
    std::uint64_t z = seed + 0x9E3779B97F4A7C15ULL * (static_cast<std::uint64_t>(attempt) * 1000003ULL +
                                                      static_cast<std::uint64_t>(step) + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Every session of the run in solving order, with what each holds that another can stand in the
// way of, and who holds each key: the region of a repair step is looked up here.
struct RepairTables {
    std::vector<solver::SessionPtr> sessions;
    std::vector<std::string> ids;
    std::vector<std::vector<std::int64_t>> keys;
    std::unordered_map<std::int64_t, std::vector<int>> holders;

    void build(const std::vector<solver::SessionCluster>& clusters, const YieldHook& yield) {
        for (const auto& cluster : clusters) {
            for (const auto& session : cluster.sessions) {
                if (!session) continue;
                if ((sessions.size() + 1) % 256 == 0) yield();
                const int index = static_cast<int>(sessions.size());
                sessions.push_back(session);
                ids.push_back(session->id());
                keys.push_back(solver::ClusterSolver::occupancyKeysOf(*session));
                for (const auto key : keys.back()) holders[key].push_back(index);
            }
        }
    }

    // The target and every session sharing a key with it, in solving order.
    std::vector<int> regionAround(int target) const {
        const auto& chosen = keys[static_cast<std::size_t>(target)];
        std::vector<int> region;
        region.push_back(target);
        for (const auto key : chosen) {
            const auto found = holders.find(key);
            if (found == holders.end()) continue;
            for (const int k : found->second) region.push_back(k);
        }
        std::sort(region.begin(), region.end());
        region.erase(std::unique(region.begin(), region.end()), region.end());
        return region;
    }
};

}  // namespace

// ---- Budgets and the pre-seeded schedule ----

std::chrono::seconds solverClusterTimeLimit(std::chrono::seconds base, std::size_t clusterSessions) {
    if (clusterSessions > 35) {
        return base + std::chrono::seconds(2 * static_cast<std::int64_t>(clusterSessions - 35));
    }
    return base;
}

std::chrono::milliseconds solverClusterTimeShare(std::chrono::seconds base, std::size_t clusterSessions,
                                                 std::chrono::milliseconds cap, std::chrono::milliseconds spent) {
    const std::chrono::milliseconds limit = solverClusterTimeLimit(base, clusterSessions);
    if (cap <= 0ms) return limit;
    return std::clamp<std::chrono::milliseconds>(cap - spent, 0ms, limit);
}

std::int64_t solverClusterNodeBudget(std::size_t clusterSessions) {
    constexpr std::int64_t base = 500000;
    constexpr std::int64_t perSession = 10000;
    constexpr std::int64_t cap = 25000000;
    return std::min(cap, base + perSession * static_cast<std::int64_t>(clusterSessions));
}

int solverGreedyTries(std::size_t assigned, std::size_t total) {
    const double share = total < 1 ? 0.0 : static_cast<double>(assigned) / static_cast<double>(total);
    if (share > 0.8) return 200;
    if (share > 0.5) return 100;
    return 50;
}

solver::Schedule buildInitialSchedule(const School& school) {
    solver::Schedule schedule;
    if (!school.getTimeCollection()) {
        return schedule;
    }
    std::set<std::string> seen;
    try {
        for (const auto& lecture : school.getGroupLectures()) {
            if (!isLectiveGroupLecture(*lecture)) {
                continue;
            }
            for (const auto& session : lecture->getSessions()) {
                if (!session || !session->isScheduled() || !isSolverImmovable(*session)) {
                    continue;
                }
                const std::string id = std::to_string(session->id);
                if (!seen.insert(id).second) {
                    continue;
                }
                try {
                    const auto slot = slotOf(*session, school);
                    if (!slot) continue;
                    const solver::V1SessionAdapter adapter(lecture, session);
                    schedule.assign(id, *slot, adapter.assignedRoom());
                } catch (const std::exception&) {
                    // A session whose slot cannot be read is left out.
                }
            }
        }
    } catch (const std::exception& error) {
        LogSink::write(std::string("[SOLVER] Pre-seeding stopped at the lectures: ") + error.what());
    }
    try {
        for (const auto& meeting : school.meetings()) {
            for (const auto& session : meeting->getSessions()) {
                // A movable meeting session is placed by the run like a lesson.
                if (!session || !session->isScheduled() || !isSolverImmovable(*session)) {
                    continue;
                }
                const std::string id = std::to_string(session->id);
                if (!seen.insert(id).second) {
                    continue;
                }
                try {
                    if (const auto slot = slotOf(*session, school)) {
                        schedule.assign(id, *slot, nullptr);
                    }
                } catch (const std::exception&) {
                    // Left out.
                }
            }
        }
    } catch (const std::exception& error) {
        LogSink::write(std::string("[SOLVER] Pre-seeding stopped at the meetings: ") + error.what());
    }
    return schedule;
}

// ---- The run ----

SolverRun::SolverRun(std::shared_ptr<School> school) : SolverRun(std::move(school), Settings()) {}

SolverRun::SolverRun(std::shared_ptr<School> school, Settings settings)
    : _school(std::move(school)), _settings(settings) {}

SolverRun::Settings SolverRun::quickPlacementSettings() const {
    Settings quick = _settings;
    quick.maxAttempts = quickPlacementAttempts;
    quick.clusterNodeBudget = quickPlacementNodes;
    quick.improvementPhases = false;
    quick.repairNodeBudget = quickPlacementRepairNodes;
    return quick;
}

void SolverRun::collect() {
    _adapters.clear();
    _solvable = SolvableSessions();
    _movableMeetings = 0;
    int duplicates = 0;
    const auto groupLectures = _school->getGroupLectures();
    int lectiveLectures = 0;
    for (const auto& lecture : groupLectures) {
        if (!isLectiveGroupLecture(*lecture)) {
            continue;
        }
        ++lectiveLectures;
        for (const auto& session : solvableSessionsOf(*lecture)) {
            const std::string id = std::to_string(session->id);
            if (!_solvable.add(id, session)) {
                ++duplicates;
                continue;
            }
            _adapters.push_back(std::make_shared<solver::V1SessionAdapter>(lecture, session));
        }
    }
    try {
        for (const auto& meeting : _school->meetings()) {
            for (const auto& session : meeting->getSessions()) {
                try {
                    if (!session || isSolverImmovable(*session)) continue;
                    if (!_solvable.add(std::to_string(session->id), session)) continue;
                    ++_movableMeetings;
                    // Placed like a lesson, its teachers (and room) being what it holds.
                    _adapters.push_back(std::make_shared<solver::V1SessionAdapter>(nullptr, session));
                } catch (const std::exception&) {
                    // This session is skipped.
                }
            }
        }
    } catch (const std::exception& error) {
        LogSink::write(std::string("[SOLVER] Meetings could not be read: ") + error.what());
    }
    if (_movableMeetings > 0) {
        LogSink::write("[SOLVER] Movable meeting sessions: " + std::to_string(_movableMeetings));
    }
    if (duplicates > 0) {
        LogSink::write("[SOLVER] Sessions listed by several lectures: " + std::to_string(duplicates));
    }
    LogSink::write("[SOLVER] Group lectures: " + num(groupLectures.size()) +
                   ", lective: " + std::to_string(lectiveLectures) + ", adapters: " + num(_adapters.size()));
}

Task<std::optional<SolverRun::HeuristicOutcome>> SolverRun::solveHeuristic(Executor& loop, Hooks hooks) const {
    const auto cancelled = [&hooks] { return hooks.cancelled && hooks.cancelled(); };
    const auto mayContinue = [&hooks] { return !hooks.mayContinue || hooks.mayContinue(); };
    const auto status = [&hooks](const std::string& text, double progress) {
        if (hooks.status) hooks.status(text, progress);
    };
    const std::shared_ptr<School> school = _school;

    HeuristicOutcome outcome;
    // A timetable that is already whole and sound is the answer: the run checks it and returns.
    if (auto whole = wholeAsItStands(_adapters, buildInitialSchedule(*school), *school)) {
        outcome.total = static_cast<int>(_adapters.size());
        outcome.placed = outcome.total;
        outcome.schedule = std::move(*whole);
        LogSink::write("[SOLVER] Every session stands where the rules accept it — no search needed");
        co_return outcome;
    }
    const solver::DecompositionResult decomposition = solver::SessionDecomposer().decompose(_adapters, hooks.yield);
    if (!mayContinue()) co_return std::nullopt;
    outcome.independentClusters = static_cast<int>(decomposition.independentClusters.size());
    outcome.weaklyCoupledClusters = static_cast<int>(decomposition.weaklyCoupledClusters.size());
    outcome.stronglyCoupledClusters = static_cast<int>(decomposition.stronglyCoupledClusters.size());
    status("Found " + num(decomposition.totalClusters()) + " cluster(s) — " +
               num(decomposition.independentClusters.size()) + " independent, " +
               num(decomposition.weaklyCoupledClusters.size()) + " weakly coupled, " +
               num(decomposition.stronglyCoupledClusters.size()) + " strongly coupled.",
           0.3);

    const std::vector<solver::SessionCluster> clusters = decomposition.solvingOrder();
    std::size_t total = 0;
    for (const auto& cluster : clusters) {
        total += cluster.size();
    }
    outcome.total = static_cast<int>(total);
    outcome.clusters = static_cast<int>(clusters.size());
    if (cancelled()) co_return outcome;

    const solver::Schedule preSeeded = buildInitialSchedule(*school);
    const solver::SolverConfig defaults = solver::SolverConfig::defaultConfig();
    const std::size_t n = clusters.size();

    // The user's cap counts from here; each cluster gets at most what is left of it.
    const Clock::Duration runStarted = systemClock().monotonicNow();
    const auto spent = [runStarted] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(systemClock().monotonicNow() - runStarted);
    };
    const auto capSpent = [this, &spent] { return _settings.timeCap > 0s && spent() >= _settings.timeCap; };

    // Solves one cluster on top of `input`; a session without any legal start slot ends a
    // solver's run at once, so every session found without one is left out (and reported) and
    // the rest is solved again without it. Ends early when the run may not continue.
    const auto solveLeavingOut = [&](solver::SessionCluster& cluster, const solver::Schedule& input,
                                     const solver::SolverConfig& config, int tries, std::uint64_t seed,
                                     std::int64_t nodeBudget, int swapBudget,
                                     const solver::BacktrackingSolver::ProgressCallback& onProgress,
                                     const std::string& where, std::optional<solver::Schedule>& result) {
        const auto makeSolver = [&] {
            auto made = std::make_unique<solver::BacktrackingSolver>();
            made->seedRun(seed);
            made->setRunSessions(outcome.total);
            made->setRunNodeBudget(nodeBudget);
            if (swapBudget > 0) made->setSwapNodeBudget(swapBudget);
            if (!_settings.improvementPhases) made->setImprovementPhases(false);
            if (_settings.repairNodeBudget > 0) made->setRepairNodeBudget(_settings.repairNodeBudget);
            if (_settings.handOverWhenStalled) made->setStallRelativeToGain(true);
            return made;
        };
        auto solverOwned = makeSolver();
        result = solverOwned->solve(cluster, *school, config, input, tries, onProgress, hooks.cancelled, hooks.yield);
        while (!result && mayContinue() && !solverOwned->isStopped() && !cancelled() &&
               solverOwned->bestPartialPlaced() == 0 && solverOwned->deadEndDepth() == 0 &&
               solverOwned->deadEndSession() && cluster.size() > 1) {
            std::set<std::string> stuck;
            for (const auto& session : solverOwned->sessionsWithoutSlot()) {
                if (session) stuck.insert(session->id());
            }
            if (stuck.empty()) stuck.insert(solverOwned->deadEndSession()->id());
            solver::SessionCluster rest = cluster;
            rest.sessions.clear();
            for (const auto& session : cluster.sessions) {
                if (!session) continue;
                if (stuck.count(session->id()) == 0) {
                    rest.sessions.push_back(session);
                } else if (!where.empty()) {
                    LogSink::write("[SOLVER] " + session->toString() + " has no legal slot — left out of " + where);
                }
            }
            if (rest.sessions.size() == cluster.sessions.size() || rest.sessions.empty()) break;
            cluster = std::move(rest);
            outcome.nodes += solverOwned->lastRunStats().nodes;
            solverOwned = makeSolver();
            result =
                solverOwned->solve(cluster, *school, config, input, tries, onProgress, hooks.cancelled, hooks.yield);
        }
        outcome.nodes += solverOwned->lastRunStats().nodes;
        outcome.restarts += solverOwned->lastRunStats().restarts;
        return solverOwned;
    };

    int bestPlaced = 0;
    int bestBeforeAttempt = 0;
    RepairTables repair;
    std::optional<solver::SessionCluster> warmWhole;
    const int swapBudget = _settings.swapNodeBudget;
    // The best placement the hook was last tried on, by sessions placed.
    int triedWithHook = 0;
    for (int attempt = 0; attempt < _settings.maxAttempts && !cancelled(); ++attempt) {
        // An attempt that ended a few sessions short on a new best: a short search of another
        // engine around them often places them in a fraction of what a further attempt costs.
        // The time it may take is measured on this run: half of what the run has spent, so a
        // school the hook cannot finish loses about a third of its time at each try (a try per
        // new best, at most three).
        if (hooks.placeLeftOut && attempt > 0 && outcome.schedule && bestPlaced > triedWithHook &&
            outcome.total - bestPlaced <= mostLeftOutForHook && bestPlaced < outcome.total) {
            triedWithHook = bestPlaced;
            const double seconds = std::chrono::duration<double>(spent()).count() / 2;
            LogSink::write("[SOLVER] " + std::to_string(outcome.total - bestPlaced) +
                           " session(s) left out — trying the other engine around them");
            auto placing = hooks.placeLeftOut(*outcome.schedule, seconds);
            const bool placedAll = co_await std::move(placing);
            if (!mayContinue()) co_return std::nullopt;
            if (placedAll) {
                outcome.placedByHook = true;
                break;
            }
        }
        if (attempt > 0 && capSpent()) {
            LogSink::write("[SOLVER] The time cap of " + std::to_string(_settings.timeCap.count()) +
                           " s is spent — no further attempt");
            break;
        }
        // After a repair attempt that placed nothing more: the next repair mostly walks the same
        // plateau. Counted in sessions placed, so the same school ends here on any machine.
        if (_settings.handOverWhenStalled && attempt > 2 && bestPlaced <= bestBeforeAttempt) {
            LogSink::write("[SOLVER] Attempt " + std::to_string(attempt) + " placed no more than " +
                           std::to_string(bestPlaced) + "/" + std::to_string(outcome.total) +
                           " — handing the best placement on");
            break;
        }
        if (_settings.handOverWhenStalled && attempt == 1 && bestPlaced > 0 &&
            outcome.total - bestPlaced <= _settings.handOverShortBy) {
            LogSink::write("[SOLVER] Attempt 1 placed " + std::to_string(bestPlaced) + "/" +
                           std::to_string(outcome.total) + " — handing the best placement on");
            break;
        }
        bestBeforeAttempt = bestPlaced;
        ++outcome.attempts;
        // The second attempt still starts from nothing, with the solver's own swap budget: some
        // schools need a fresh placement and the deep swap chains on it. From the third on, an
        // attempt starts from the best schedule instead: what an attempt reached took most of its
        // work, and starting over mostly reached it again.
        const bool fresh = attempt == 1;
        if (attempt > 1 && outcome.schedule && bestPlaced > 0) {
            // Each step solves the sessions around one missing session again, with it.
            LogSink::write("[SOLVER] Global retry " + std::to_string(attempt + 1) + "/" +
                           std::to_string(_settings.maxAttempts) + ": repairing " +
                           std::to_string(outcome.total - bestPlaced) + " missing session(s)");
            status("Retry " + std::to_string(attempt + 1) + ": " + std::to_string(outcome.total - bestPlaced) +
                       " session(s) missing…",
                   0.9);
            if (repair.sessions.empty()) {
                const WorkPhase tables("repair tables");
                repair.build(clusters, hooks.yield);
            }
            const int before = bestPlaced;
            solver::Schedule& best = *outcome.schedule;
            // First the whole school from where it stands, with this attempt's seed: the swap
            // chains and the ejection moves usually still find more than a fresh start would.
            if (!warmWhole) {
                const WorkPhase merging("repair tables");
                warmWhole = solver::SessionCluster::merge(clusters);
            }
            for (int round = 0; round < 2 && !cancelled() && !capSpent(); ++round) {
                co_await sleepFor(loop, 0ms);
                if (!mayContinue()) co_return std::nullopt;
                WarmRun warm;
                warm.seedRun(_settings.seed + static_cast<std::uint64_t>(attempt));
                warm.setRunSessions(outcome.total);
                if (_settings.handOverWhenStalled) warm.setStallRelativeToGain(true);
                // Each attempt doubles the calls the swap depths and the ejection moves may make
                // without a gain: the cheap passes had their turn, the deep chains get theirs.
                warm.setSwapNodeBudget(swapBudget > 0
                                           ? static_cast<int>(std::min<std::int64_t>(
                                                 std::int64_t{swapBudget} << (attempt - 1), maxWarmSwapNodes))
                                           : 0);
                const solver::SolverConfig config = defaults.withBacktrackingTimeout(
                    solverClusterTimeShare(_settings.baseTimeCap, warmWhole->size(), _settings.timeCap, spent()));
                const auto reached =
                    warm.improve(*warmWhole, *school, config, preSeeded, best, hooks.cancelled, hooks.yield);
                if (!mayContinue()) co_return std::nullopt;
                outcome.nodes += warm.lastRunStats().swapNodes + warm.lastRunStats().ejectionNodes;
                if (reached) {
                    const int placedNow = warm.placedIn(*reached);
                    if (placedNow > bestPlaced) {
                        solver::Schedule next;
                        for (const auto& session : warmWhole->sessions) {
                            const auto& id = session->id();
                            if (const auto at = reached->slotOf(id)) next.assign(id, *at, reached->roomOf(id));
                        }
                        best = std::move(next);
                        bestPlaced = placedNow;
                    }
                    break;
                }
                // Sessions without any start slot beside the fixed placements can never be
                // placed; the phases run for the rest.
                std::set<std::string> stuck;
                for (const auto& session : warm.sessionsWithoutSlot()) stuck.insert(session->id());
                solver::SessionList rest;
                for (const auto& session : warmWhole->sessions) {
                    if (stuck.count(session->id()) == 0) rest.push_back(session);
                }
                if (stuck.empty() || rest.empty()) break;
                warmWhole->sessions = std::move(rest);
            }
            const int count = static_cast<int>(repair.sessions.size());
            // Each step takes the next missing session after the last target, in solving order:
            // a kept step moves the hole, and the step after it follows.
            const int steps = std::max(outcome.total - bestPlaced, minRepairSteps);
            int cursor = -1;
            for (int step = 0; step < steps; ++step) {
                if (cancelled() || capSpent() || bestPlaced == outcome.total) break;
                int target = -1;
                for (int k = 1; k <= count && target < 0; ++k) {
                    const int candidate = (cursor + k) % count;
                    if (!best.contains(repair.ids[static_cast<std::size_t>(candidate)])) target = candidate;
                }
                if (target < 0) break;
                cursor = target;
                co_await sleepFor(loop, 0ms);
                if (!mayContinue()) co_return std::nullopt;
                const auto region = repair.regionAround(target);
                std::set<std::string> regionIds;
                solver::SessionCluster sub;
                sub.id = static_cast<std::int64_t>(target);
                int regionPlaced = 0;
                for (const int k : region) {
                    const auto& id = repair.ids[static_cast<std::size_t>(k)];
                    regionIds.insert(id);
                    sub.sessions.push_back(repair.sessions[static_cast<std::size_t>(k)]);
                    if (best.contains(id)) ++regionPlaced;
                }
                solver::Schedule input = preSeeded.copy();
                for (const auto& entry : best.assignments()) {
                    if (regionIds.count(entry.id) == 0) input.assign(entry.id, entry.slot, entry.room);
                }
                const solver::SolverConfig config = defaults.withBacktrackingTimeout(
                    solverClusterTimeShare(_settings.baseTimeCap, sub.size(), _settings.timeCap, spent()));
                std::optional<solver::Schedule> result;
                auto solverOwned =
                    solveLeavingOut(sub, input, config, repairGreedyTries, repairSeed(_settings.seed, attempt, step),
                                    repairStepNodes, repairSwapNodes, {}, "", result);
                if (!mayContinue()) co_return std::nullopt;
                const solver::Schedule* reached = result ? &*result : nullptr;
                if (!reached && solverOwned->bestPartial()) reached = &*solverOwned->bestPartial();
                if (!reached) continue;
                int placedNow = 0;
                for (const auto& id : regionIds) {
                    if (reached->contains(id)) ++placedNow;
                }
                // An equal count is kept too: the region then stands elsewhere, and the next
                // step around another missing session meets a different neighbourhood.
                if (placedNow < regionPlaced) continue;
                solver::Schedule next;
                for (const auto& entry : best.assignments()) {
                    if (regionIds.count(entry.id) == 0) next.assign(entry.id, entry.slot, entry.room);
                }
                for (const int k : region) {
                    const auto& id = repair.ids[static_cast<std::size_t>(k)];
                    if (const auto slot = reached->slotOf(id)) next.assign(id, *slot, reached->roomOf(id));
                }
                best = std::move(next);
                bestPlaced += placedNow - regionPlaced;
            }
            LogSink::write("[SOLVER] Repair " + std::to_string(attempt + 1) + " placed " +
                           std::to_string(bestPlaced - before) + " more: " + std::to_string(bestPlaced) + "/" +
                           std::to_string(outcome.total));
            if (bestPlaced == outcome.total) break;
            continue;
        }
        solver::Schedule current;
        int placed = 0;
        bool failed = false;
        if (attempt > 0) {
            LogSink::write("[SOLVER] Global retry " + std::to_string(attempt + 1) + "/" +
                           std::to_string(_settings.maxAttempts));
        }
        for (std::size_t l = 0; l < n; ++l) {
            if (cancelled()) {
                break;
            }
            solver::SessionCluster cluster = clusters[l];
            const double base = 0.3 + 0.6 * static_cast<double>(l) / static_cast<double>(n);
            const double span = 0.6 / static_cast<double>(n);
            const std::string position = num(l + 1) + " of " + num(n) + "…";
            status(attempt == 0 ? "Solving cluster " + position
                                : "Retry " + std::to_string(attempt + 1) + ": cluster " + position,
                   base);
            // A turn of the event loop draws the line; the cluster's own pauses keep the window
            // live while it works.
            co_await sleepFor(loop, 0ms);
            if (!mayContinue()) co_return std::nullopt;

            solver::Schedule input = preSeeded.copy();
            addAll(input, current);
            const solver::SolverConfig config = defaults.withBacktrackingTimeout(
                solverClusterTimeShare(_settings.baseTimeCap, cluster.size(), _settings.timeCap, spent()));
            const int tries = solverGreedyTries(input.assignedCount(), total);
            const solver::BacktrackingSolver::ProgressCallback onProgress = [&hooks, base, span](int done, int of) {
                if (hooks.progress && of != 0) hooks.progress(base + span * done / of);
            };
            // Each global attempt draws its own random choices; the same attempt is the same
            // search on any machine.
            std::optional<solver::Schedule> result;
            auto solverOwned = solveLeavingOut(
                cluster, input, config, tries, _settings.seed + static_cast<std::uint64_t>(attempt),
                _settings.clusterNodeBudget > 0 ? _settings.clusterNodeBudget : solverClusterNodeBudget(cluster.size()),
                fresh ? 0 : swapBudget, onProgress, "cluster " + num(l + 1), result);
            if (!mayContinue()) co_return std::nullopt;
            solver::BacktrackingSolver& solver = *solverOwned;
            if (solver.lastRunStats().greedySucceeded) ++outcome.greedySolved;
            if (result) {
                addAll(current, *result);
                for (const auto& session : cluster.sessions) {
                    if (session && result->contains(session->id())) ++placed;
                }
                continue;
            }
            if (solver.bestPartial() && solver.bestPartialPlaced() > 0) {
                addAll(current, *solver.bestPartial());
                placed += solver.bestPartialPlaced();
            }
            LogSink::write("[SOLVER] Cluster " + num(l + 1) + " of " + num(n) + " (" + cluster.toString() +
                           ") not solved; dead end: " + solver.deadEndDescription());
            // The later clusters are still placed around what this one reached: stopping here
            // would throw away every cluster behind a single hard one.
            failed = true;
        }
        if (placed > bestPlaced) {
            outcome.schedule = std::move(current);
            bestPlaced = placed;
        }
        if (!failed) {
            break;
        }
    }
    outcome.placed = bestPlaced;
    co_return outcome;
}

bool SolverRun::preferCpSat(int cpSatPlaced, const std::optional<HeuristicOutcome>& heuristic) {
    return !heuristic || cpSatPlaced >= heuristic->placed;
}

}  // namespace morvalen
