#include "bench/support/heuristic_path.h"

#include <optional>

#include <sys/resource.h>

#include "environment/solve_result_summary.h"
#include "environment/solver_run.h"
#include "interfaces/manual_executor.h"
#include "interfaces/task.h"
#include "objects/group_lecture.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"

namespace morvalen::bench {

namespace {

using Clock = std::chrono::steady_clock;

int slotStartingAt(const TimeCollection* collection, int day, int startMinute) {
    if (!collection) return -1;
    for (int slot = 0; slot < collection->getNumSlots(day); ++slot) {
        if (collection->getInterval(day, slot)->getStartMinutes() == startMinute) return slot;
    }
    return -1;
}

// What the program does with the heuristic's answer: every lecture session of the schedule goes
// to its slot, marked as placed by the solver, with its chosen room.
void writeBack(const solver::Schedule& schedule, const School& school, const SolvableSessions& lectures) {
    for (const auto& entry : schedule.assignments()) {
        const auto session = lectures.find(entry.id);
        if (!session || isSolverImmovable(*session)) continue;
        auto collection = session->getTimeCollection();
        if (!collection) collection = school.getTimeCollection();
        const int slot = slotStartingAt(collection.get(), entry.slot.dayOfWeek(), entry.slot.startMinute());
        if (slot < 0) continue;
        session->setLocation(entry.slot.dayOfWeek(), slot);
        session->setStatus(SessionStatus::autolocated);
        if (entry.room && roomIsChosenNotListed(*session)) session->setAssignedRoom(entry.room);
    }
}

int sessionsOnTheGrid(const SolvableSessions& lectures) {
    int count = 0;
    for (const auto& [id, session] : lectures.entries()) {
        if (session && session->isScheduled()) ++count;
    }
    return count;
}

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
    // The write-back is one stretch on the event loop in the program too.
    if (*outcome && (*outcome)->schedule) {
        lastTurn = Clock::now();
        writeBack(*(*outcome)->schedule, *school, solverRun.lectureSessions());
        turn();
    }
    run.wall = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    run.written = sessionsOnTheGrid(solverRun.lectureSessions());
    run.collisions = countBoardCollisionPairs(*school);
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
