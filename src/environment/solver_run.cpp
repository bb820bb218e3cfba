// One solver run: the sessions to place, the heuristic path over clusters and the choice
// between the heuristic's and CP-SAT's answer. The data environment shows the run's progress
// and keeps its answer as the pending solution.

#include "environment/solver_run.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <set>
#include <utility>

#include "environment/solver_run_helpers.h"
#include "interfaces/clock.h"
#include "interfaces/executor.h"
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
                if (!session || !session->isScheduled()) {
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

void SolverRun::collect() {
    _adapters.clear();
    _solvable = SolvableSessions();
    _lectureSessions = SolvableSessions();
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
            _lectureSessions.add(id, session);
            _adapters.push_back(std::make_shared<solver::V1SessionAdapter>(lecture, session));
        }
    }
    try {
        for (const auto& meeting : _school->meetings()) {
            for (const auto& session : meeting->getSessions()) {
                try {
                    if (!session || isSolverImmovable(*session)) continue;
                    if (_solvable.add(std::to_string(session->id), session)) ++_movableMeetings;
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

    int bestPlaced = 0;
    for (int attempt = 0; attempt < _settings.maxAttempts && !cancelled(); ++attempt) {
        if (attempt > 0 && capSpent()) {
            LogSink::write("[SOLVER] The time cap of " + std::to_string(_settings.timeCap.count()) +
                           " s is spent — no further attempt");
            break;
        }
        solver::Schedule current;
        int placed = 0;
        bool failed = false;
        ++outcome.attempts;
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
            co_await sleepFor(loop, 50ms);
            if (!mayContinue()) co_return std::nullopt;

            solver::Schedule input = preSeeded.copy();
            addAll(input, current);
            const solver::SolverConfig config = defaults.withBacktrackingTimeout(
                solverClusterTimeShare(_settings.baseTimeCap, cluster.size(), _settings.timeCap, spent()));
            const int tries = solverGreedyTries(input.assignedCount(), total);
            // Each global attempt draws its own random choices; the same attempt is the same
            // search on any machine.
            const auto makeSolver = [&](const solver::SessionCluster& of) {
                auto made = std::make_unique<solver::BacktrackingSolver>();
                made->seedRun(_settings.seed + static_cast<std::uint64_t>(attempt));
                made->setRunNodeBudget(_settings.clusterNodeBudget > 0 ? _settings.clusterNodeBudget
                                                                       : solverClusterNodeBudget(of.size()));
                return made;
            };
            const solver::BacktrackingSolver::ProgressCallback onProgress = [&hooks, base, span](int done, int of) {
                if (hooks.progress && of != 0) hooks.progress(base + span * done / of);
            };
            auto solverOwned = makeSolver(cluster);
            std::optional<solver::Schedule> result =
                solverOwned->solve(cluster, *school, config, input, tries, onProgress, hooks.cancelled, hooks.yield);
            if (!mayContinue()) co_return std::nullopt;
            // A session without any legal start slot ends its cluster's run at once; it is
            // reported and left out, and the rest of the cluster is placed without it.
            // Every session found without a start slot goes at once.
            while (!result && !solverOwned->isStopped() && !cancelled() && solverOwned->bestPartialPlaced() == 0 &&
                   solverOwned->deadEndDepth() == 0 && solverOwned->deadEndSession() && cluster.size() > 1) {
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
                    } else {
                        LogSink::write("[SOLVER] " + session->toString() + " has no legal slot — left out of cluster " +
                                       num(l + 1));
                    }
                }
                if (rest.sessions.size() == cluster.sessions.size() || rest.sessions.empty()) break;
                cluster = std::move(rest);
                outcome.nodes += solverOwned->lastRunStats().nodes;
                solverOwned = makeSolver(cluster);
                result = solverOwned->solve(cluster, *school, config, input, tries, onProgress, hooks.cancelled,
                                            hooks.yield);
                if (!mayContinue()) co_return std::nullopt;
            }
            solver::BacktrackingSolver& solver = *solverOwned;
            outcome.nodes += solver.lastRunStats().nodes;
            outcome.restarts += solver.lastRunStats().restarts;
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
