// One solve: encode, search for a first solution from the hint, then tighten the objective until
// the optimum is proven or the run is stopped.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model.h"
#include "sat_backend.h"

namespace mvsolver {

// Status numbers of the response message.
enum class Status { Unknown = 0, ModelInvalid = 1, Feasible = 2, Infeasible = 3, Optimal = 4 };

struct Outcome {
    Status status = Status::Unknown;
    std::vector<int64_t> solution;
    double objectiveValue = 0;
    double bestBound = 0;
    int64_t booleans = 0;
    int64_t conflicts = 0;
    int64_t branches = 0;
    int64_t solutions = 0;
    double firstSolutionSeconds = -1;  // since the call began; -1 without a solution
    std::string log;
    // What the solve built (the SAT solver with its clauses, the encoding): freeing millions of
    // clauses takes a good part of a second, so the caller may do it after handing out the answer.
    std::shared_ptr<void> remains;
};

// The moment a solve started at `start` with this limit must end: none for a limit of 10^9 s or
// more, `start` itself for one that is not a positive number.
std::chrono::steady_clock::time_point deadlineOf(std::chrono::steady_clock::time_point start, double timeLimitSeconds);

using BackendFactory = std::function<std::unique_ptr<SatBackend>(std::function<bool()> shouldStop)>;

// `cancelled` may be set from another thread; the search then stops soon.
Outcome solveModel(const Model& model, double timeLimitSeconds, const std::atomic<bool>& cancelled,
                   std::chrono::steady_clock::time_point start, const BackendFactory& backend = makeCadicalBackend);

}  // namespace mvsolver
