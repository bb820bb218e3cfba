#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "objects/model_fwd.h"

namespace morvalen {

namespace solver {
class Schedule;
}

// The heuristic path's backtracking time limit for a cluster: the base limit, plus 2 s for every
// session beyond 35.
std::chrono::seconds solverClusterTimeLimit(std::chrono::seconds base, std::size_t clusterSessions);

// A cluster's share of the user's cap: its time limit, but never more than what is left of the
// cap after `spent` (a cap of 0 or less is no cap).
std::chrono::milliseconds solverClusterTimeShare(std::chrono::seconds base, std::size_t clusterSessions,
                                                 std::chrono::milliseconds cap, std::chrono::milliseconds spent);

// Search nodes the heuristic may spend on a cluster's restarts: what ends a run, the same on
// any machine (the time limit above is only the cap behind it).
std::int64_t solverClusterNodeBudget(std::size_t clusterSessions);

// Greedy attempts for a cluster: more when most sessions are already in the schedule
// (share above 0.8 → 200, above 0.5 → 100, else 50).
int solverGreedyTries(std::size_t assigned, std::size_t total);

// What the heuristic solver must treat as already placed: the placed immovable lecture and
// meeting sessions, each once.
solver::Schedule buildInitialSchedule(const School& school);

}  // namespace morvalen
