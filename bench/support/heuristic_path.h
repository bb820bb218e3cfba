#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace morvalen {
class School;
}

namespace morvalen::bench {

// The figures of one heuristic solve of a whole school.
struct HeuristicRun {
    int placed = 0;
    int total = 0;
    int clusters = 0;
    int attempts = 0;
    std::int64_t nodes = 0;
    int restarts = 0;
    int greedySolved = 0;  // clusters placed by a greedy attempt
    std::chrono::milliseconds wall{0};
    std::chrono::milliseconds decomposition{0};  // graph and clusters, before the first cluster solve
    // The longest stretch without a turn of the event loop (yield hook, cluster boundary), the
    // write-back into the document included.
    std::chrono::milliseconds longestPause{0};
    // Where the longest stretch was: the work phase it ended in ("graph", "search", "top-up", …),
    // "a → b" when it began in another.
    std::string longestPausePhase;
    // The same stretches in the thread's processor time: what the pause would be on an idle
    // machine, where wall time also counts the turns other processes took.
    std::chrono::milliseconds longestBusy{0};
    std::string longestBusyPhase;
    // Every stretch over 50 ms of wall or processor time, in the order they happened: (wall
    // milliseconds, processor milliseconds, phase).
    std::vector<std::tuple<long long, long long, std::string>> longPauses;
    // Wall time per work phase (each stretch counted to the phase it ended in), in microseconds.
    std::map<std::string, long long> phaseMicroseconds;
    // Written back into the document as the program does: sessions now on the grid, and the
    // board's collision pairs among them (the summary's count, timed as one more stretch).
    int written = 0;
    int collisions = 0;
    // A hash of the best schedule (every entry's id, slot and room): equal figures on two builds
    // mean the same schedule.
    std::uint64_t fingerprint = 0;
};

// The program's heuristic path (SolverRun): the movable sessions of the lective group lectures,
// decomposed into clusters, solved cluster by cluster on top of the fixed placements, with up to
// five attempts, keeping the attempt that placed most; then the best schedule is written into the
// school's sessions (slot, "autolocated" status, chosen room) the way the program applies a run.
// The run's pauses between clusters cost no time here. `attempts` above 0 replaces the run's
// number of attempts (a quicker look at one school).
HeuristicRun runHeuristicPath(const std::shared_ptr<School>& school, std::uint64_t seed = 0, int attempts = 0);

// Peak resident memory of this process so far, in MiB.
long peakMemoryMiB();

}  // namespace morvalen::bench
