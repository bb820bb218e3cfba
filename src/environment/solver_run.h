#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "environment/solve_result_summary.h"
#include "interfaces/task.h"
#include "interfaces/yield_hook.h"
#include "objects/model_fwd.h"
#include "solver_v2/core/schedule.h"

namespace morvalen {

class Executor;

namespace solver {
class V1SessionAdapter;
}

// One solver run over a school: which sessions it places, the heuristic path (decomposition,
// cluster order, up to five attempts: the first from nothing, the later ones repairing the best
// schedule so far), and the choice between the heuristic's and
// CP-SAT's answer. It owns nothing of the document: the data environment hands it the school,
// shows its progress and writes its answer as the pending solution; the benchmarks drive the
// same object, so they measure what the program does.
class SolverRun {
public:
    // Heuristic budgets; a run ends at the same node on any machine. The time cap is only the
    // user's upper bound behind them.
    struct Settings {
        int maxAttempts = 5;
        std::uint64_t seed = 0;
        // 0: by cluster size (solverClusterNodeBudget).
        std::int64_t clusterNodeBudget = 0;
        // Swap calls each depth of a cluster's swap phase may make, and its ejection moves since
        // their last gain (0: the solver's default). On real schools the later calls of a depth
        // rarely place more, and a plateau the phase cannot leave is better left early: a later
        // attempt goes on from the best schedule with another seed.
        int swapNodeBudget = 20000;
        // Added to each cluster's time cap; the cap is the base plus 2 s for every session beyond 35.
        std::chrono::seconds baseTimeCap{60};
        // The user's cap on the wall clock of the whole heuristic path (0: none). No cluster's
        // time limit reaches past it, and no attempt starts once it is spent; the node budgets
        // end a run well before it on any ordinary machine.
        std::chrono::seconds timeCap{300};
        // Off: each cluster ends after its greedy attempts, search, top-up, repair walk and a short
        // min-conflicts walk (a quick placement for CP-SAT to start from), without the swap rounds,
        // ejection moves and chain trades.
        bool improvementPhases = true;
        // Moves each cluster's repair walk may make since its last gain (0: the solver's default,
        // by cluster size). A quick placement gives up a stalled walk early: the next attempt's
        // seed usually gets further than the same walk going on.
        std::int64_t repairNodeBudget = 0;
        // On when another engine finishes what the heuristic leaves out: a repair walk on a
        // plateau ends after a stretch without a gain measured against the moves its gains took,
        // and no attempt starts after a repair attempt that placed no more than the best before it.
        bool handOverWhenStalled = false;
        // With handOverWhenStalled: a first attempt short of whole by at most this many sessions
        // hands its placement on at once (0: never). Off by default: where the one session left
        // out has no room in any neighbourhood CP-SAT frees around it, the whole-school search
        // did not place it within minutes, while a second attempt from nothing placed everything
        // in seconds; on a school the second attempt does not finish, the repair attempts after
        // it still hand over once they stop gaining.
        int handOverShortBy = 0;
    };

    // What the heuristic path reached.
    struct HeuristicOutcome {
        std::optional<solver::Schedule> schedule;  // the best attempt, or none when it placed nothing
        int placed = 0;
        int total = 0;
        int clusters = 0;
        int independentClusters = 0;
        int weaklyCoupledClusters = 0;
        int stronglyCoupledClusters = 0;
        int attempts = 0;
        std::int64_t nodes = 0;
        int restarts = 0;
        int greedySolved = 0;
        // The placeLeftOut hook placed every session; `schedule` is the heuristic's best before it.
        bool placedByHook = false;
        bool complete() const { return total > 0 && placed == total; }
    };

    // Where the heuristic path reports and asks. Every member may be empty.
    struct Hooks {
        YieldHook yield;                                                         // the solver's fixed pause points
        std::function<bool()> cancelled;                                         // the user asked to stop
        std::function<bool()> mayContinue;                                       // false: abandon without a result
        std::function<void(const std::string& status, double progress)> status;  // a new status line
        std::function<void(double progress)> progress;                           // progress only
        // Tried on the best placement when an attempt leaves at most a few sessions out: another
        // engine's short search around them, within the seconds given (half the time the run
        // has spent so far). True when it placed them all and kept its answer: the run then ends.
        std::function<Task<bool>(const solver::Schedule& best, double seconds)> placeLeftOut;
    };

    explicit SolverRun(std::shared_ptr<School> school);
    SolverRun(std::shared_ptr<School> school, Settings settings);

    const std::shared_ptr<School>& school() const noexcept { return _school; }
    const Settings& settings() const noexcept { return _settings; }
    // The same collected sessions under other budgets.
    void setSettings(const Settings& settings) { _settings = settings; }
    // The quick placement a run makes first when CP-SAT finishes what the heuristic leaves out:
    // two attempts under small node budgets, without the improvement phases. A whole placement
    // from it is the answer at once; otherwise the full heuristic follows.
    Settings quickPlacementSettings() const;

    // Group-lecture sessions, each once, under the first lecture that lists it, then the movable
    // meeting sessions (adapters without a group lecture, holding the meeting's teachers and
    // rooms). Logs what it found.
    void collect();
    const std::vector<std::shared_ptr<solver::V1SessionAdapter>>& adapters() const noexcept { return _adapters; }
    // Every session a run may write: lecture sessions and movable meeting sessions.
    const SolvableSessions& solvable() const noexcept { return _solvable; }
    int movableMeetings() const noexcept { return _movableMeetings; }
    bool nothingToSchedule() const { return _adapters.empty() && _movableMeetings == 0; }

    // The heuristic path. Pauses on `loop` before each cluster; an abandoned run (mayContinue
    // false) yields nothing.
    Task<std::optional<HeuristicOutcome>> solveHeuristic(Executor& loop, Hooks hooks) const;

    // Whether CP-SAT's answer (placed of total) should replace the heuristic's: never when it
    // places fewer sessions; on a tie, CP-SAT's (it optimises the wishes as well).
    static bool preferCpSat(int cpSatPlaced, const std::optional<HeuristicOutcome>& heuristic);

private:
    std::shared_ptr<School> _school;
    Settings _settings;
    std::vector<std::shared_ptr<solver::V1SessionAdapter>> _adapters;
    SolvableSessions _solvable;
    int _movableMeetings = 0;
};

}  // namespace morvalen
