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
    // The longest stretch without a turn of the event loop (yield hook, cluster boundary).
    std::chrono::milliseconds longestPause{0};
};

// The document's heuristic path: the movable sessions of the lective group lectures as adapters,
// decomposed into clusters, solved cluster by cluster on top of the fixed placements, with up to
// five attempts over all clusters, keeping the attempt that placed most.
HeuristicRun runHeuristicPath(const School& school);

}  // namespace morvalen::bench
