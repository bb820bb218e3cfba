#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "interfaces/task.h"
#include "interfaces/yield_hook.h"
#include "objects/model_fwd.h"
#include "solver_v2/core/schedule.h"

namespace morvalen {

class Executor;
class CpSatExecutor;

// A schedule CP-SAT found. Keys are the document sessions' ids as text.
struct CpSatOutcome {
    solver::Schedule schedule;
    int placed = 0;        // sessions that received a slot
    int total = 0;         // sessions in the compiled model
    std::string status;    // "OPTIMAL" or "FEASIBLE"
    bool relaxed = false;  // from the best-effort re-solve of an infeasible strict model
};

// Solves a school through a CpSatExecutor: compile, solve, and a best-effort re-solve when the
// strict model is infeasible or a stopped run should keep its best. Holds nothing but its executor.
class CpSatEngine {
public:
    using PhaseCallback = std::function<void(const std::string& phase)>;
    using Query = std::function<bool()>;

    static constexpr double solveSeconds = 120.0;
    static constexpr double getBestSeconds = 120.0;
    static constexpr double getBestOnCancelSeconds = 5.0;

    explicit CpSatEngine(std::shared_ptr<CpSatExecutor> executor);

    const std::shared_ptr<CpSatExecutor>& executor() const noexcept { return _executor; }

    // Reports the phases "compile", "solve", then possibly "get-best" or "get-best-on-cancel".
    // Yields nothing when there is nothing to place or no OPTIMAL/FEASIBLE answer; a compile or
    // executor error reaches the awaiter. Runs on loop's thread; the engine may be dropped once
    // the task is made.
    // `hint` (keys: document session ids) is where the search starts: a best-effort solve handed
    // a placement starts from it, so it places at least as many sessions when given the time; a
    // hint that leaves a lecture session out is solved for the best effort at once (phase
    // "get-best"); a strict solve from a hint that ends UNKNOWN (not stopped by the user) goes on
    // as best effort.
    // A session without any legal slot sends the run straight to best effort, which leaves it out.
    // A model over the memory budget fails the compile with ModelTooLargeError.
    // The compile calls `yield` at its pause points (see ModelCompiler::setYieldHook) and asks
    // `shouldCancel` there too: a cancel while compiling yields nothing. The model's bytes are
    // made on the worker that runs the native solve; the answer is read on loop's thread, with
    // calls of `yield` between its parts.
    // `polishSeconds` (given with a hint that places every lecture session) bounds the strict
    // solve: the caller already holds a whole placement, so CP-SAT only gets that long to improve
    // on it, and a strict solve that finds nothing in that time yields nothing instead of going on
    // as best effort.
    Task<std::optional<CpSatOutcome>> solve(Executor& loop, std::shared_ptr<School> school, PhaseCallback onPhase,
                                            Query shouldCancel, Query keepBest,
                                            std::optional<solver::Schedule> hint = std::nullopt, YieldHook yield = {},
                                            std::optional<double> polishSeconds = std::nullopt) const;

    // Only the short strict solves around the sessions `placement` leaves out, every other session
    // held where it stands (or, for up to three left out, a few days' sessions free): a whole
    // placement, or nothing when none is found within `seconds` of solving in all, when the
    // placement leaves nothing out, or when `shouldCancel` answers true. Reports no phases.
    Task<std::optional<CpSatOutcome>> placeLeftOut(Executor& loop, std::shared_ptr<School> school,
                                                   solver::Schedule placement, YieldHook yield, Query shouldCancel,
                                                   double seconds) const;

    // The memory a compiled model may need (0: no limit); a process-wide setting.
    static void setModelMemoryBudget(std::uint64_t bytes);
    static std::uint64_t modelMemoryBudget();

private:
    std::shared_ptr<CpSatExecutor> _executor;
};

// The process-wide choice of engine: start-up registers the native executor once; solver runs
// ask for an engine.
class SolverEngineSelector {
public:
    static SolverEngineSelector& instance();

    SolverEngineSelector() = default;
    SolverEngineSelector(const SolverEngineSelector&) = delete;
    SolverEngineSelector& operator=(const SolverEngineSelector&) = delete;

    // Set once: a later registration is ignored.
    void registerNativeCpSat(std::shared_ptr<CpSatExecutor> executor);
    const std::shared_ptr<CpSatExecutor>& executor() const noexcept { return _executor; }
    // A new engine on the registered executor, or nothing.
    std::optional<CpSatEngine> engine() const;

    // Tests only: puts an executor (or none) into the selector while it lives, then restores.
    class ScopedExecutor {
    public:
        ScopedExecutor(SolverEngineSelector& selector, std::shared_ptr<CpSatExecutor> executor);
        ~ScopedExecutor();
        ScopedExecutor(const ScopedExecutor&) = delete;
        ScopedExecutor& operator=(const ScopedExecutor&) = delete;

    private:
        SolverEngineSelector& _selector;
        std::shared_ptr<CpSatExecutor> _previous;
    };

private:
    std::shared_ptr<CpSatExecutor> _executor;
};

}  // namespace morvalen
