// Remakes the placed demo school the export tests and benchmarks read: the shipped demo school in
// English, placed by the built-in heuristic solver, the solution accepted and saved as a document.
//
//   cmake --build --preset dev --target make_demo_fixture
//   build/dev/make_demo_fixture assets/data/demo_school.mvx tests/data/demo_school_placed.mvx
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "config/demo_school.h"
#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "interfaces/task.h"
#include "objects/school.h"
#include "services/localization/lookup_s.h"
#include "solver_cpsat/cpsat_engine.h"

using namespace morvalen;
using namespace std::chrono_literals;

namespace {

bool drive(ManualExecutor& executor, Task<void> task) {
    bool done = false;
    bool ok = false;
    startTask(std::move(task), [&](TaskOutcome<void> outcome) {
        ok = outcome.ok();
        if (!ok) std::cerr << outcome.errorMessage() << "\n";
        done = true;
    });
    for (int step = 0; step < 2000000 && !done; ++step) {
        if (!executor.runUntil([&] { return done; }, 50ms)) executor.advance(10ms);
    }
    return done && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_demo_fixture <demo_school.mvx> <placed.mvx>\n";
        return 2;
    }
    // The built-in heuristic solver, not the CP-SAT engine: the fixture must not depend on it.
    SolverEngineSelector::ScopedExecutor heuristicOnly(SolverEngineSelector::instance(), nullptr);
    {
        std::ifstream in(argv[1], std::ios::binary);
        std::stringstream shipped;
        shipped << in.rdbuf();
        std::ofstream(argv[2], std::ios::binary | std::ios::trunc)
            << DemoSchool::localise(shipped.str(), lookupS("en"));
    }
    ManualExecutor executor;
    DataEnvironment environment(executor, argv[2], School::fromJson(nlohmann::ordered_json::object()));
    if (!drive(executor, environment.loadFromFile())) return 1;
    if (!drive(executor, environment.runSolver(true, std::nullopt))) return 1;
    const auto stats = environment.lastSolveStats();
    if (!stats) {
        std::cerr << "no solution: " << environment.solverStatus() << "\n";
        return 1;
    }
    environment.applyPendingSolution();
    if (!drive(executor, environment.saveToFile())) return 1;
    std::cout << "placed " << stats->placed << " of " << stats->total << " sessions into " << argv[2] << "\n";
    return stats->placed == stats->total ? 0 : 1;
}
