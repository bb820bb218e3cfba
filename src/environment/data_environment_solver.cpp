// Solver runs of a document: collect the movable sessions, place them with the heuristic solver
// over clusters (up to five attempts), then, when an engine is registered, let CP-SAT start from
// that placement and keep its answer unless it places fewer sessions; the result becomes the
// pending solution and is summarised. The heuristic places the movable meetings' sessions as it
// places lessons. With an engine, quick heuristic attempts come first: when one places every
// session, that is the answer at once, without the heuristic's long improvement phases. Get best
// keeps the best placement found so far, whichever stage found it.

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "environment/data_environment.h"
#include "environment/pending_solution.h"
#include "environment/solver_result_upload.h"
#include "environment/solver_run.h"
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

std::string num(std::size_t value) {
    return std::to_string(value);
}

// Sessions of `sessions` that a schedule places.
int placedSessions(const solver::Schedule& schedule, const SolvableSessions& sessions) {
    int placed = 0;
    for (const auto& entry : schedule.assignments()) {
        if (sessions.contains(entry.id)) ++placed;
    }
    return placed;
}

// CP-SAT's search around the sessions `best` leaves out; its whole placement goes into `into`.
// A failure of the engine is no answer: the heuristic goes on.
Task<bool> placeLeftOutInto(CpSatEngine engine, Executor& loop, std::shared_ptr<School> school, solver::Schedule best,
                            YieldHook yield, CpSatEngine::Query cancelled, double seconds,
                            std::optional<CpSatOutcome>* into) {
    std::optional<CpSatOutcome> placed;
    try {
        auto placing = engine.placeLeftOut(loop, std::move(school), std::move(best), std::move(yield),
                                           std::move(cancelled), seconds);
        placed = co_await std::move(placing);
    } catch (const std::exception& error) {
        LogSink::write(std::string("[CPSAT] failed around the sessions left out (") + error.what() + ")");
        co_return false;
    }
    if (!placed || placed->placed < placed->total) co_return false;
    *into = std::move(placed);
    co_return true;
}

}  // namespace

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

    // Each status line is followed by one turn of the event loop, not a fixed wait: the line is
    // drawn there, and a school placed in a few milliseconds is not kept waiting a tenth of a
    // second for lines nobody reads.
    co_await sleepFor(executor, 0ms);
    if (!mayContinue()) {
        abandoned();
        co_return;
    }
    _captureSoftSnapshot(school);
    _updateSolverProgress("Collecting sessions to schedule…", 0.05);
    co_await sleepFor(executor, 0ms);
    if (!mayContinue()) {
        abandoned();
        co_return;
    }

    SolverRun run(school);
    run.collect();
    const auto& adapters = run.adapters();
    const SolvableSessions& solvable = run.solvable();

    if (run.nothingToSchedule()) {
        _updateSolverProgress("Nothing to schedule — all sessions are already placed.", 1.0);
        co_return;
    }
    if (control->cancelRequested) {
        _updateSolverProgress("Interrupted by user.", _solverProgress);
        co_return;
    }
    _updateSolverProgress("Analysing constraints for " + num(adapters.size()) + " session(s)…", 0.1);
    co_await sleepFor(executor, 0ms);
    if (!mayContinue()) {
        abandoned();
        co_return;
    }

    // The callbacks handed to the engines may be called after the environment is gone.
    const auto cancelQuery = [control, this] { return control->cancelRequested || !control->alive || _disposed; };

    std::optional<CpSatEngine> engine = SolverEngineSelector::instance().engine();
    if (engine) {
        // CP-SAT finishes what the heuristic leaves out, from its best placement: a heuristic on a
        // plateau hands over instead of running on to its budgets.
        SolverRun::Settings handingOver = run.settings();
        handingOver.handOverWhenStalled = true;
        run.setSettings(handingOver);
    }
    // Applies a CP-SAT answer as the run's result.
    const auto applyCpSat = [&](const CpSatOutcome& outcome) {
        _updateSolverProgress("Applying solver results…", 0.95);
        _applyScheduleToV1Sessions(outcome.schedule, school, solvable);
        _composeSummary(outcome.placed, outcome.total, school, solvable,
                        CpSatSummaryInfo{outcome.relaxed, outcome.status});
        if (!isAdmin) {
            _uploadSolverResult(accessToken, outcome.schedule, school, outcome.placed, outcome.total);
        }
    };

    // ---- Quick heuristic attempts, when CP-SAT will finish the placement ----
    // CP-SAT's search is quick from a whole placement of the lectures and slow from one that
    // leaves sessions out; the heuristic's first attempts often place everything in their repair
    // walk and the short min-conflicts walk after it, long before their swap and chain phases end.
    // When one of them does, it is the heuristic's answer and the hinted solve starts from it at
    // once.
    std::optional<SolverRun::HeuristicOutcome> heuristic;
    // The quick attempts' partial placement: kept when the full heuristic ends with less (Get best
    // pressed early in it).
    std::optional<SolverRun::HeuristicOutcome> quickPartial;
    // CP-SAT's whole placement found around the few sessions a heuristic attempt left out.
    std::optional<CpSatOutcome> placedAround;
    if (engine && !adapters.empty() && !control->cancelRequested) {
        SolverRun quick = run;
        quick.setSettings(run.quickPlacementSettings());
        SolverRun::Hooks hooks;
        hooks.yield = YieldHook([control, hook = _solverYieldHook] {
            if (control->alive) hook();
        });
        hooks.cancelled = cancelQuery;
        hooks.mayContinue = mayContinue;
        auto placing = quick.solveHeuristic(executor, std::move(hooks));
        std::optional<SolverRun::HeuristicOutcome> placed = co_await std::move(placing);
        if (!placed || !mayContinue()) {
            abandoned();
            co_return;
        }
        LogSink::write("[SOLVER] Quick placement: " + std::to_string(placed->placed) + "/" +
                       std::to_string(placed->total));
        // A whole placement is the heuristic's answer. So is whatever the quick attempts reached
        // when the user stopped meanwhile: Get best keeps it, Stop throws it away below; the full
        // heuristic would start stopped and find nothing.
        if (placed->complete() || control->cancelRequested) {
            heuristic = std::move(placed);
        } else if (placed->schedule) {
            quickPartial = std::move(placed);
        }
    }

    // ---- Heuristic path: first, so the hinted CP-SAT starts from its placement and is never worse ----
    if (!heuristic && !adapters.empty()) {
        _updateSolverProgress("Decomposing into independent clusters…", 0.2);
        co_await sleepFor(executor, 0ms);
        if (!mayContinue()) {
            abandoned();
            co_return;
        }
        SolverRun::Hooks hooks;
        // The app's hook runs pending events, so the user may close the document inside it.
        hooks.yield = YieldHook([control, hook = _solverYieldHook] {
            if (control->alive) hook();
        });
        hooks.cancelled = cancelQuery;
        hooks.mayContinue = mayContinue;
        hooks.status = [control, this](const std::string& text, double progress) {
            if (control->alive) _updateSolverProgress(text, progress);
        };
        hooks.progress = [control, this](double progress) {
            if (control->alive) _updateSolverProgressOnly(progress);
        };
        if (engine) {
            hooks.placeLeftOut = [&, engine = *engine](const solver::Schedule& best, double seconds) {
                // The compile pauses as the heuristic does; a stop asked meanwhile ends it.
                YieldHook yield([control, cancelQuery, hook = _solverYieldHook] {
                    if (control->alive) hook();
                    if (cancelQuery()) throw OperationCancelled();
                });
                return placeLeftOutInto(engine, executor, school, best.copy(), std::move(yield), cancelQuery, seconds,
                                        &placedAround);
            };
        }
        auto solving = run.solveHeuristic(executor, std::move(hooks));
        heuristic = co_await std::move(solving);
        if (!heuristic || !mayContinue()) {
            abandoned();
            co_return;
        }
        if (quickPartial && quickPartial->placed > heuristic->placed && !heuristic->placedByHook) {
            LogSink::write("[SOLVER] The quick attempts placed " + std::to_string(quickPartial->placed) +
                           ", the heuristic " + std::to_string(heuristic->placed) + " — keeping the quick placement");
            heuristic = std::move(quickPartial);
        }
    }
    if (heuristic && heuristic->placedByHook && placedAround &&
        (!control->cancelRequested || control->keepBestRequested)) {
        LogSink::write("[CPSAT] " + placedAround->status + ": placed " + std::to_string(placedAround->placed) + " of " +
                       std::to_string(placedAround->total) + " around the sessions the heuristic left out");
        applyCpSat(*placedAround);
        co_return;
    }
    // Stopped before any attempt began (in the decomposition): nothing was found to keep.
    if (heuristic && control->cancelRequested && heuristic->attempts == 0) {
        _updateSolverProgress("Interrupted — no changes made to the timetable.", _solverProgress);
        co_return;
    }

    // ---- CP-SAT path, started from the heuristic's placement ----
    // A heuristic placement that holds every session of the run is the first whole timetable:
    // it is the answer, so the run ends no later than the heuristic alone would end it.
    const bool heuristicHoldsAll = heuristic && heuristic->complete();
    if (heuristicHoldsAll) LogSink::write("[SOLVER] The heuristic placed every session — CP-SAT not needed");
    if (engine && !control->cancelRequested && !heuristicHoldsAll) {
        try {
            _updateSolverProgress("Solving timetable…", std::max(_solverProgress, 0.25));
            CpSatEngine::PhaseCallback onPhase = [](const std::string& phase) {
                LogSink::write("[CPSAT] phase: " + phase);
            };
            CpSatEngine::Query keepBest = [control] { return control->keepBestRequested; };
            std::optional<solver::Schedule> hint;
            if (heuristic && heuristic->schedule) hint = heuristic->schedule->copy();
            // The compile pauses as the heuristic does: the app's hook runs pending events. A stop
            // asked meanwhile ends the compile; the heuristic's result is then what is left.
            YieldHook yield([control, cancelQuery, hook = _solverYieldHook] {
                if (control->alive) hook();
                if (cancelQuery()) throw OperationCancelled();
            });
            auto solving =
                engine->solve(executor, school, onPhase, cancelQuery, keepBest, std::move(hint), std::move(yield));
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
                const int cpSatPlaced = placedSessions(outcome->schedule, solvable);
                if (SolverRun::preferCpSat(cpSatPlaced, heuristic)) {
                    applyCpSat(*outcome);
                    co_return;
                }
                LogSink::write("[CPSAT] placed " + std::to_string(cpSatPlaced) + " session(s), the heuristic " +
                               std::to_string(heuristic->placed) + " — keeping the heuristic's result");
            } else if (control->cancelRequested) {
                if (!control->keepBestRequested) {
                    _updateSolverProgress("Interrupted by user.", _solverProgress);
                    co_return;
                }
            } else {
                LogSink::write("[CPSAT] no outcome — keeping the classic engine's result");
            }
        } catch (const std::exception& error) {
            if (!control->alive) {
                co_return;
            }
            LogSink::write(std::string("[CPSAT] failed (") + error.what() + ") — keeping the classic engine's result");
        }
        if (!mayContinue()) {
            abandoned();
            co_return;
        }
    }

    if (!heuristic) {
        // Nothing the heuristic could take and CP-SAT gave nothing: nothing changes.
        _composeSummary(0, 0, school, solvable, std::nullopt);
        co_return;
    }
    if (control->cancelRequested && !control->keepBestRequested) {
        _updateSolverProgress("Interrupted — no changes made to the timetable.", _solverProgress);
        co_return;
    }
    if (heuristic->schedule && !heuristic->schedule->isEmpty()) {
        _updateSolverProgress("Applying solver results…", 0.95);
        co_await sleepFor(executor, 0ms);
        if (!mayContinue()) {
            abandoned();
            co_return;
        }
        // Only the sessions of the clusters: the pre-seeded fixed sessions keep their own status.
        _applyScheduleToV1Sessions(*heuristic->schedule, school, solvable);
        if (!isAdmin) {
            _uploadSolverResult(accessToken, *heuristic->schedule, school, heuristic->placed, heuristic->total);
        }
    }
    _composeSummary(heuristic->placed, heuristic->total, school, solvable, std::nullopt);
}

void DataEnvironment::_composeSummary(int placed, int total, const std::shared_ptr<School>& school,
                                      const SolvableSessions& solvableSessions,
                                      const std::optional<CpSatSummaryInfo>& cpSat) {
    // The summary looks up each session of the snapshot: one index for all of them.
    const SoftSnapshot& snapshot = softSnapshot();
    std::optional<SolverSessionIndex> sessions;
    if (!snapshot.empty()) sessions.emplace(*school);
    const SessionFinder find = [&sessions](const std::string& id) {
        return sessions ? sessions->find(id) : std::shared_ptr<Session>();
    };
    SolveSummary summary = composeSolveSummary(placed, total, school, solvableSessions, snapshot, find, cpSat);
    _pending.setMoved(std::move(summary.moved));
    _lastSolveStats = summary.stats;
    _updateSolverProgress(summary.text, 1.0);
}

void DataEnvironment::_uploadSolverResult(const std::optional<std::string>& accessToken,
                                          const solver::Schedule& schedule, const std::shared_ptr<School>& school,
                                          int placed, int total) {
    try {
        startSolverResultUpload(
            accessToken, clock(), *school, [this] { return exportToJson(); }, schedule, placed, total);
    } catch (const std::exception& error) {
        LogSink::write(std::string("[SOLVER-UPLOAD]") + " Unexpected error: " + error.what());
    }
}

}  // namespace morvalen
