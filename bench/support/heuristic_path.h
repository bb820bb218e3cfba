#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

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
    // Written back into the document as the program does: sessions now on the grid, and the
    // board's collision pairs among them (counted after the clock stopped).
    int written = 0;
    int collisions = 0;
};

// The program's heuristic path (SolverRun): the movable sessions of the lective group lectures,
// decomposed into clusters, solved cluster by cluster on top of the fixed placements, with up to
// five attempts, keeping the attempt that placed most; then the best schedule is written into the
// school's sessions (slot, "autolocated" status, chosen room) the way the program applies a run.
// The run's pauses between clusters cost no time here.
HeuristicRun runHeuristicPath(const std::shared_ptr<School>& school, std::uint64_t seed = 0);

// Peak resident memory of this process so far, in MiB.
long peakMemoryMiB();

}  // namespace morvalen::bench
