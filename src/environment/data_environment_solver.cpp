// Solver runs of a document: collect the movable sessions, try CP-SAT when an engine is
// registered, else (or when it yields nothing or fails) the heuristic solver over clusters with up
// to five attempts; the result becomes the pending solution and is summarised.

#include <chrono>
#include <exception>
#include <set>
#include <string>
#include <utility>

#include "environment/data_environment.h"
#include "environment/solver_result_upload.h"
#include "environment/solver_run_helpers.h"
#include "interfaces/executor.h"
#include "objects/group_lecture.h"
#include "objects/meeting.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "services/localization/app_strings.h"
#include "solver_cpsat/cpsat_engine.h"
#include "solver_v2/core/schedule.h"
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

constexpr int maxAttempts = 5;

std::string num(std::size_t value) { return std::to_string(value); }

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

// ---- Progress and flags ----

void DataEnvironment::_updateSolverProgress(const std::string& status, double progress) {
    _solverStatus = status;
    _solverProgress = progress;
    _solverProgressNotifier.setValue(progress);
    notifyListeners();
}

void DataEnvironment::_updateSolverProgressOnly(double progress) {
    _solverProgress = progress;
    _solverProgressNotifier.setValue(progress);
}

void DataEnvironment::cancelSolver() {
    if (_isSolving) {
        _solverLifetime.control->cancelRequested = true;
    }
}

void DataEnvironment::requestBestSolution() {
    if (!_isSolving) {
        return;
    }
    _solverLifetime.control->keepBestRequested = true;
    _solverLifetime.control->cancelRequested = true;
    _updateSolverProgress(appStrings().solverStatusApplyingBest(), _solverProgress);
}

Task<void> DataEnvironment::stopSolverRun() {
    const auto control = _solverLifetime.control;
    if (!control->running) {
        co_return;
    }
    control->keepBestRequested = false;
    control->cancelRequested = true;
    Executor& executor = _executor;
    while (control->running && control->alive) {
        co_await sleepFor(executor, 50ms);
    }
}

bool DataEnvironment::_runMayContinue(const std::shared_ptr<SolverRunControl>& control, const School* school) const {
    return control->alive && !_disposed && _school.get() == school;
}

// ---- The run ----

Task<void> DataEnvironment::runSolver(bool isAdmin, std::optional<std::string> accessToken) {
    if (_isSolving) {
        co_return;
    }
    const auto control = _solverLifetime.control;
    _isSolving = true;
    control->running = true;
    control->cancelRequested = false;
    control->keepBestRequested = false;
    _lastSolveStats.reset();

    std::exception_ptr failure;
    try {
        _updateSolverProgress("Initializing solver…", 0.0);
        auto solving = _performSolving(isAdmin, std::move(accessToken));
        co_await std::move(solving);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!control->alive) {
        // The environment is gone: nothing of it may be touched.
        control->running = false;
        co_return;
    }

    std::exception_ptr unreported;
    if (failure) {
        try {
            std::string what = "unknown error";
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& error) {
                what = error.what();
            } catch (...) {
            }
            LogSink::write("DataEnvironment.runSolver error: " + what + "\n(no stack trace)");
            _updateSolverProgress("Error: " + what, _solverProgress);
        } catch (...) {
            unreported = std::current_exception();
        }
    }
    _isSolving = false;
    control->running = false;
    notifyListeners();
    if (unreported) {
        std::rethrow_exception(unreported);
    }
}

Task<void> DataEnvironment::_performSolving(bool isAdmin, std::optional<std::string> accessToken) {
    const auto control = _solverLifetime.control;
    // The run keeps its school alive and works on it alone: a load that replaces the school, a
    // close or the end of the environment ends the run without writing anything.
    const std::shared_ptr<School> school = _school;
    Executor& executor = _executor;
    const auto mayContinue = [&] { return control->alive && _runMayContinue(control, school.get()); };
    const auto abandoned = [&] {
        if (control->alive) {
            LogSink::write("[SOLVER] Document closed or replaced — run abandoned");
        }
    };

    co_await sleepFor(executor, 50ms);
    if (!mayContinue()) {
        abandoned();
        co_return;
    }
    _captureSoftSnapshot(school);
    _updateSolverProgress("Collecting sessions to schedule…", 0.05);
    co_await sleepFor(executor, 10ms);
    if (!mayContinue()) {
        abandoned();
        co_return;
    }

    // Group-lecture sessions, each once, under the first lecture that lists it.
    std::vector<std::shared_ptr<solver::V1SessionAdapter>> adapters;
    SolvableSessions solvable;
    SolvableSessions lectureSessions;
    int duplicates = 0;
    const auto groupLectures = school->getGroupLectures();
    int lectiveLectures = 0;
    for (const auto& lecture : groupLectures) {
        if (!isLectiveGroupLecture(*lecture)) {
            continue;
        }
        ++lectiveLectures;
        for (const auto& session : solvableSessionsOf(*lecture)) {
            const std::string id = std::to_string(session->id);
            if (!solvable.add(id, session)) {
                ++duplicates;
                continue;
            }
            lectureSessions.add(id, session);
            adapters.push_back(std::make_shared<solver::V1SessionAdapter>(lecture, session));
        }
    }
    // Meeting sessions: placed by CP-SAT only; the heuristic treats them as blockers.
    int movableMeetings = 0;
    try {
        for (const auto& meeting : school->meetings()) {
            for (const auto& session : meeting->getSessions()) {
                try {
                    if (!session || isSolverImmovable(*session)) continue;
                    if (solvable.add(std::to_string(session->id), session)) ++movableMeetings;
                } catch (const std::exception&) {
                    // This session is skipped.
                }
            }
        }
    } catch (const std::exception& error) {
        LogSink::write(std::string("[SOLVER] Meetings could not be read: ") + error.what());
    }
    if (movableMeetings > 0) {
        LogSink::write("[SOLVER] Movable meeting sessions: " + std::to_string(movableMeetings));
    }
    if (duplicates > 0) {
        LogSink::write("[SOLVER] Sessions listed by several lectures: " + std::to_string(duplicates));
    }
    LogSink::write("[SOLVER] Group lectures: " + num(groupLectures.size()) + ", lective: " +
                   std::to_string(lectiveLectures) + ", adapters: " + num(adapters.size()));

    if (adapters.empty() && movableMeetings == 0) {
        _updateSolverProgress("Nothing to schedule — all sessions are already placed.", 1.0);
        co_return;
    }
    if (control->cancelRequested) {
        _updateSolverProgress("Interrupted by user.", _solverProgress);
        co_return;
    }
    _updateSolverProgress("Analysing constraints for " + num(adapters.size()) + " session(s)…", 0.1);
    co_await sleepFor(executor, 10ms);
    if (!mayContinue()) {
        abandoned();
        co_return;
    }

    // The callbacks handed to the engines may be called after the environment is gone.
    const auto cancelQuery = [control, this] { return control->cancelRequested || !control->alive || _disposed; };

    // ---- CP-SAT path ----
    if (std::optional<CpSatEngine> engine = SolverEngineSelector::instance().engine()) {
        try {
            _updateSolverProgress("Solving timetable…", 0.25);
            CpSatEngine::PhaseCallback onPhase = [](const std::string& phase) {
                LogSink::write("[CPSAT] phase: " + phase);
            };
            CpSatEngine::Query keepBest = [control] { return control->keepBestRequested; };
            auto solving = engine->solve(executor, school, onPhase, cancelQuery, keepBest);
            std::optional<CpSatOutcome> outcome = co_await std::move(solving);
            if (!mayContinue()) {
                abandoned();
                co_return;
            }
            if (control->cancelRequested && !control->keepBestRequested) {
                _updateSolverProgress("Interrupted by user.", _solverProgress);
                co_return;
            }
            if (outcome) {
                LogSink::write("[CPSAT] " + outcome->status + ": placed " + std::to_string(outcome->placed) + " of " +
                               std::to_string(outcome->total) + (outcome->relaxed ? " (relaxed)" : ""));
                _updateSolverProgress("Applying solver results…", 0.95);
                _applyScheduleToV1Sessions(outcome->schedule, school, solvable);
                _composeSummary(outcome->placed, outcome->total, school, solvable,
                                CpSatSummaryInfo{outcome->relaxed, outcome->status});
                if (!isAdmin) {
                    _uploadSolverResult(accessToken, outcome->schedule, school, outcome->placed, outcome->total);
                }
                co_return;
            }
            if (control->cancelRequested) {
                _updateSolverProgress("Interrupted by user.", _solverProgress);
                co_return;
            }
            LogSink::write("[CPSAT] no outcome — falling back to classic engine");
        } catch (const std::exception& error) {
            if (!control->alive) {
                co_return;
            }
            LogSink::write(std::string("[CPSAT] failed (") + error.what() + ") — falling back to classic engine");
        }
        if (!mayContinue()) {
            abandoned();
            co_return;
        }
    }

    // ---- Heuristic path ----
    _updateSolverProgress("Decomposing into independent clusters…", 0.2);
    co_await sleepFor(executor, 10ms);
    if (!mayContinue()) {
        abandoned();
        co_return;
    }
    // The app's hook runs pending events, so the user may close the document inside it.
    const YieldHook yield([control, hook = _solverYieldHook] {
        if (control->alive) hook();
    });
    const solver::DecompositionResult decomposition = solver::SessionDecomposer().decompose(adapters, yield);
    if (!mayContinue()) {
        abandoned();
        co_return;
    }
    _updateSolverProgress("Found " + num(decomposition.totalClusters()) + " cluster(s) — " +
                              num(decomposition.independentClusters.size()) + " independent, " +
                              num(decomposition.weaklyCoupledClusters.size()) + " weakly coupled, " +
                              num(decomposition.stronglyCoupledClusters.size()) + " strongly coupled.",
                          0.3);
    if (control->cancelRequested) {
        _updateSolverProgress("Interrupted — no changes made to the timetable.", _solverProgress);
        co_return;
    }

    std::vector<solver::SessionCluster> clusters;
    if (decomposition.priorityCluster) {
        clusters.push_back(*decomposition.priorityCluster);
    }
    if (!decomposition.stronglyCoupledClusters.empty()) {
        clusters.push_back(solver::SessionCluster::merge(decomposition.stronglyCoupledClusters));
    }
    clusters.insert(clusters.end(), decomposition.weaklyCoupledClusters.begin(),
                    decomposition.weaklyCoupledClusters.end());
    clusters.insert(clusters.end(), decomposition.independentClusters.begin(),
                    decomposition.independentClusters.end());

    const solver::Schedule preSeeded = buildInitialSchedule(*school);
    const solver::SolverConfig defaults = solver::SolverConfig::defaultConfig();
    const auto baseLimit = std::chrono::duration_cast<std::chrono::seconds>(defaults.backtrackingTimeout);
    std::size_t total = 0;
    for (const auto& cluster : clusters) {
        total += cluster.size();
    }
    const std::size_t n = clusters.size();

    std::optional<solver::Schedule> best;
    int bestPlaced = 0;
    for (int attempt = 0; attempt < maxAttempts && !control->cancelRequested; ++attempt) {
        solver::Schedule current;
        int placed = 0;
        bool failed = false;
        if (attempt > 0) {
            LogSink::write("[SOLVER] Global retry " + std::to_string(attempt + 1) + "/" + std::to_string(maxAttempts));
        }
        for (std::size_t l = 0; l < n; ++l) {
            if (control->cancelRequested) {
                break;
            }
            const auto& cluster = clusters[l];
            const double base = 0.3 + 0.6 * static_cast<double>(l) / static_cast<double>(n);
            const double span = 0.6 / static_cast<double>(n);
            const std::string position = num(l + 1) + " of " + num(n) + "…";
            _updateSolverProgress(attempt == 0 ? "Solving cluster " + position
                                               : "Retry " + std::to_string(attempt + 1) + ": cluster " + position,
                                  base);
            co_await sleepFor(executor, 50ms);
            if (!mayContinue()) {
                abandoned();
                co_return;
            }

            solver::Schedule input = preSeeded.copy();
            addAll(input, current);
            const solver::SolverConfig config =
                defaults.withBacktrackingTimeout(solverClusterTimeLimit(baseLimit, cluster.size()));
            const int tries = solverGreedyTries(input.assignedCount(), total);
            solver::BacktrackingSolver solver;
            const solver::BacktrackingSolver::ProgressCallback onProgress = [control, this, base, span](int done,
                                                                                                      int of) {
                if (control->alive && of != 0) {
                    _updateSolverProgressOnly(base + span * done / of);
                }
            };
            const std::optional<solver::Schedule> result =
                solver.solve(cluster, *school, config, input, tries, onProgress, cancelQuery, yield);
            if (!mayContinue()) {
                abandoned();
                co_return;
            }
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
            failed = true;
            break;
        }
        if (placed > bestPlaced) {
            best = std::move(current);
            bestPlaced = placed;
        }
        if (!failed) {
            break;
        }
    }

    if (control->cancelRequested && !control->keepBestRequested) {
        _updateSolverProgress("Interrupted — no changes made to the timetable.", _solverProgress);
        co_return;
    }
    if (best && !best->isEmpty()) {
        _updateSolverProgress("Applying solver results…", 0.95);
        co_await sleepFor(executor, 10ms);
        if (!mayContinue()) {
            abandoned();
            co_return;
        }
        // Only the sessions of the clusters: the pre-seeded meetings keep their own status.
        _applyScheduleToV1Sessions(*best, school, lectureSessions);
        if (!isAdmin) {
            _uploadSolverResult(accessToken, *best, school, bestPlaced, static_cast<int>(total));
        }
    }
    _composeSummary(bestPlaced, static_cast<int>(total), school, lectureSessions, std::nullopt);
}

void DataEnvironment::_composeSummary(int placed, int total, const std::shared_ptr<School>& school,
                                      const SolvableSessions& solvableSessions,
                                      const std::optional<CpSatSummaryInfo>& cpSat) {
    const SessionFinder find = [school](const std::string& id) { return _findSolverSessionById(*school, id); };
    SolveSummary summary = composeSolveSummary(placed, total, school, solvableSessions, softSnapshot(), find, cpSat);
    _solverMovedWished = std::move(summary.moved);
    _lastSolveStats = summary.stats;
    _updateSolverProgress(summary.text, 1.0);
}

void DataEnvironment::_uploadSolverResult(const std::optional<std::string>& accessToken,
                                          const solver::Schedule& schedule, const std::shared_ptr<School>& school,
                                          int placed, int total) {
    try {
        startSolverResultUpload(accessToken, clock(), *school, [this] { return exportToJson(); }, schedule, placed,
                                total);
    } catch (const std::exception& error) {
        LogSink::write(std::string("[SOLVER-UPLOAD]") + " Unexpected error: " + error.what());
    }
}

}  // namespace morvalen
