/*
 * Solves a whole school on the calling thread and measures how long the event loop would be held
 * up on the way. The solver's yield and status hooks mark the turns, and the time between two
 * turns is one stretch, taken in wall and in processor time. A manual executor drives the solve
 * task in virtual time, so its waits are skipped while the work is timed for real. The order
 * matters at the end: the summary counts collisions on the school's sessions, so it has to follow
 * the write-back.
 */
#include "bench/support/heuristic_path.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <time.h>

#include "environment/solve_result_summary.h"
#include "environment/solver_run.h"
#include "interfaces/manual_executor.h"
#include "interfaces/task.h"
#include "interfaces/work_phase.h"
#include "objects/group_lecture.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"

namespace morvalen::bench {

namespace {

using Clock = std::chrono::steady_clock;

// The calling thread's processor time.
std::chrono::nanoseconds threadTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Gives -1 without a collection or when no slot of the day begins exactly at that minute: a slot
// starting at 480 is no match for 490.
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
        // The session's own grid wins over the school's. The slot number is an index into
        // whichever grid was searched, so the lookup must use the one the session lives in.
        auto collection = session->getTimeCollection();
        if (!collection) collection = school.getTimeCollection();
        const int slot = slotStartingAt(collection.get(), entry.slot.dayOfWeek(), entry.slot.startMinute());
        if (slot < 0) continue;
        session->setLocation(entry.slot.dayOfWeek(), slot);
        session->setStatus(SessionStatus::autolocated);
        if (entry.room && roomIsChosenNotListed(*session)) session->setAssignedRoom(entry.room);
    }
}

// Each entry becomes a line such as "s1@0:480/7", with "-" for no room. Sorting makes the result
// independent of the order of the assignments, and the newline mixed in after each line keeps
// "ab", "c" apart from "a", "bc".
std::uint64_t fingerprintOf(const solver::Schedule& schedule) {
    std::vector<std::string> lines;
    for (const auto& entry : schedule.assignments()) {
        lines.push_back(entry.id + "@" + std::to_string(entry.slot.dayOfWeek()) + ":" +
                        std::to_string(entry.slot.startMinute()) + "/" +
                        (entry.room ? std::to_string(entry.room->id) : std::string("-")));
    }
    std::sort(lines.begin(), lines.end());
    std::uint64_t hash = 1469598103934665603ULL;
    for (const auto& line : lines) {
        for (const char c : line) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
        hash = (hash ^ '\n') * 1099511628211ULL;
    }
    return hash;
}

int sessionsOnTheGrid(const SolvableSessions& lectures) {
    int count = 0;
    for (const auto& [id, session] : lectures.entries()) {
        if (session && session->isScheduled()) ++count;
    }
    return count;
}

}  // namespace

HeuristicRun runHeuristicPath(const std::shared_ptr<School>& school, std::uint64_t seed, int attempts) {
    HeuristicRun run;
    const auto started = Clock::now();
    auto lastTurn = started;
    auto lastBusy = threadTime();
    std::string lastPhase = WorkPhase::current();
    std::optional<Clock::time_point> firstCluster;
    // Closes the stretch that began at the last marks, charges it to the phase it ends in and sets
    // the marks anew. The comparisons are strict, so the first of two equally long stretches keeps
    // its phase.
    const auto turn = [&] {
        const auto now = Clock::now();
        const auto pause = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastTurn);
        const std::string phase = WorkPhase::current();
        // Summed in microseconds because many stretches are shorter than a millisecond and would
        // each be cut to 0.
        run.phaseMicroseconds[phase.empty() ? "other" : phase] +=
            std::chrono::duration_cast<std::chrono::microseconds>(now - lastTurn).count();
        const std::string where = phase == lastPhase ? phase : lastPhase + " → " + phase;
        const auto busyNow = threadTime();
        const auto busy = std::chrono::duration_cast<std::chrono::milliseconds>(busyNow - lastBusy);
        if (pause > run.longestPause) {
            run.longestPause = pause;
            run.longestPausePhase = where;
        }
        if (busy > run.longestBusy) {
            run.longestBusy = busy;
            run.longestBusyPhase = where;
        }
        // Both figures are already cut to whole milliseconds: 50.9 ms counts as 50 and is not
        // listed, 51 ms is.
        if (pause > std::chrono::milliseconds(50) || busy > std::chrono::milliseconds(50))
            run.longPauses.emplace_back(pause.count(), busy.count(), where);
        lastTurn = now;
        lastBusy = busyNow;
        lastPhase = phase;
    };
    // A stretch the program runs in one go on the event loop.
    const auto stretch = [&](const char* name, const auto& work) {
        // Fresh marks keep whatever ran before this call out of the stretch. The WorkPhase object
        // is still alive when turn() reads the current phase.
        lastTurn = Clock::now();
        lastBusy = threadTime();
        lastPhase = name;
        const WorkPhase phase(name);
        work();
        turn();
    };

    SolverRun::Settings settings;
    settings.seed = seed;
    if (attempts > 0) settings.maxAttempts = attempts;
    SolverRun solverRun(school, settings);
    stretch("collect", [&] { solverRun.collect(); });
    // With nothing to solve, the result holds the timing of the collect stretch and zeros
    // elsewhere, wall time included.
    if (solverRun.adapters().empty()) return run;

    SolverRun::Hooks hooks;
    hooks.yield = YieldHook(turn);
    hooks.status = [&](const std::string&, double) {
        if (!firstCluster) firstCluster = Clock::now();
        turn();
    };
    ManualExecutor executor;
    // The outer optional says that the task has ended, the inner one whether it brought a result.
    // A failed task still sets the outer one, with an empty inner one, and so ends the loop below.
    std::optional<std::optional<SolverRun::HeuristicOutcome>> outcome;
    startTask(solverRun.solveHeuristic(executor, hooks),
              [&outcome](TaskOutcome<std::optional<SolverRun::HeuristicOutcome>> done) {
                  outcome = done.ok() ? done.value() : std::nullopt;
              });
    // Virtual time: the run's pauses before each cluster cost nothing here. The clock of a pause
    // starts when the task is resumed, not while this loop stands waiting for it.
    executor.runUntilIdle();
    while (!outcome) {
        // The qualified name is needed because plain Clock means steady_clock here. With nothing
        // due, time moves on by 50 ms; the minimum of 1 ms below makes each round advance even
        // when a timer is due at once.
        const morvalen::Clock::Duration due = executor.nextDueIn().value_or(std::chrono::milliseconds(50));
        lastTurn = Clock::now();
        lastBusy = threadTime();
        executor.advance(std::max<morvalen::Clock::Duration>(due, std::chrono::milliseconds(1)));
    }
    // The write-back and the solve summary's collision count are stretches on the event loop in
    // the program too.
    if (*outcome && (*outcome)->schedule) {
        run.fingerprint = fingerprintOf(*(*outcome)->schedule);
        stretch("write-back", [&] { writeBack(*(*outcome)->schedule, *school, solverRun.solvable()); });
    }
    // Runs without a schedule too, and then counts the board as it stood before the solve.
    stretch("summary", [&] { run.collisions = countBoardCollisionPairs(*school); });
    run.wall = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    // Counts the solvable sessions that are scheduled now, including those that already were
    // before the run.
    run.written = sessionsOnTheGrid(solverRun.solvable());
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

// Linux reports ru_maxrss in KiB, so 2097152 becomes 2048 MiB; the division rounds down.
long peakMemoryMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

}  // namespace morvalen::bench
