#include "bench/support/heuristic_path.h"

#include <optional>

#include <sys/resource.h>

#include "environment/solver_run.h"
#include "interfaces/manual_executor.h"
#include "interfaces/task.h"
#include "objects/school.h"

namespace morvalen::bench {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

HeuristicRun runHeuristicPath(const std::shared_ptr<School>& school, std::uint64_t seed) {
    HeuristicRun run;
    const auto started = Clock::now();
    auto lastTurn = started;
    std::optional<Clock::time_point> firstCluster;
    const auto turn = [&] {
        const auto now = Clock::now();
        const auto pause = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastTurn);
        if (pause > run.longestPause) run.longestPause = pause;
        lastTurn = now;
    };

    SolverRun::Settings settings;
    settings.seed = seed;
    SolverRun solverRun(school, settings);
    solverRun.collect();
    if (solverRun.adapters().empty()) return run;

    SolverRun::Hooks hooks;
    hooks.yield = YieldHook(turn);
    hooks.status = [&](const std::string&, double) {
        if (!firstCluster) firstCluster = Clock::now();
        turn();
    };
    ManualExecutor executor;
    std::optional<std::optional<SolverRun::HeuristicOutcome>> outcome;
    startTask(solverRun.solveHeuristic(executor, hooks),
              [&outcome](TaskOutcome<std::optional<SolverRun::HeuristicOutcome>> done) {
                  outcome = done.ok() ? done.value() : std::nullopt;
              });
    // Virtual time: the run's pauses before each cluster cost nothing here.
    while (!outcome) {
        if (!executor.runUntil([&outcome] { return outcome.has_value(); }, std::chrono::milliseconds(50))) {
            executor.advance(std::chrono::milliseconds(50));
            lastTurn = Clock::now();
        }
    }
    run.wall = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    if (firstCluster)
        run.decomposition = std::chrono::duration_cast<std::chrono::milliseconds>(*firstCluster - started);
    if (const auto& result = *outcome) {
        run.placed = result->placed;
        run.total = result->total;
        run.clusters = result->clusters;
        run.attempts = result->attempts;
        run.nodes = result->nodes;
        run.restarts = result->restarts;
        run.greedySolved = result->greedySolved;
    }
    return run;
}

long peakMemoryMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

}  // namespace morvalen::bench
