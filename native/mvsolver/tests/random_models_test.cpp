// Tiny random models against brute force: the status, the optimum and every returned solution.
#include <gtest/gtest.h>

#include <thread>

#include "support.h"

namespace mvtest {
namespace {

// Checks one answer against brute force; returns a description of the first disagreement.
std::string disagreement(const sat::CpModelProto& model, const sat::CpSolverResponse& r) {
    BruteForce truth = bruteForce(model);
    // UNKNOWN counts as a disagreement here and below, so the time limit given to the solver must
    // be ample for these models.
    if (!truth.feasible) {
        if (r.status() != sat::INFEASIBLE) return "expected INFEASIBLE, got " + sat::CpSolverStatus_Name(r.status());
        if (r.solution_size() != 0) return "INFEASIBLE with a solution";
        return "";
    }
    if (r.status() != sat::OPTIMAL) return "expected OPTIMAL, got " + sat::CpSolverStatus_Name(r.status());
    // This comes before the objective checks because it compares the solution's size with the
    // model's; objectiveSum indexes the values without checking.
    if (auto why = violation(model, r.solution())) return "solution breaks the model: " + *why;
    if (objectiveSum(model, r.solution()) != truth.bestObjective) {
        return "objective " + std::to_string(objectiveSum(model, r.solution())) + " instead of " +
               std::to_string(truth.bestObjective);
    }
    // Exact comparison of doubles works since the generated sums are small integers: five terms of
    // at most 1000000 * 5 stay far below 2^53.
    double scaled = static_cast<double>(truth.bestObjective) + model.objective().offset();
    if (model.has_objective() && r.objective_value() != scaled)
        return "objective_value " + std::to_string(r.objective_value());
    if (r.solve_log().find("Starting search") == std::string::npos) return "log without its search line";
    return "";
}

// The fixed seed repeats the same models with the same standard library, and a failure prints the
// model, so a case can be rebuilt alone.
TEST(MvsolverRandomModels, MatchBruteForce) {
    Library lib;
    std::mt19937 rng(20261215);
    int infeasible = 0;
    for (int i = 0; i < 600; ++i) {
        sat::CpModelProto model = randomTinyModel(rng);
        sat::CpSolverResponse r = lib.solve(model, 10, i);
        infeasible += r.status() == sat::INFEASIBLE ? 1 : 0;
        std::string problem = disagreement(model, r);
        ASSERT_EQ(problem, "") << "model " << i << ":\n" << model.DebugString();
    }
    // The generator must exercise both answers.
    EXPECT_GT(infeasible, 30);
    EXPECT_LT(infeasible, 570);
}

// Thread t uses the ids 1000 * t to 1000 * t + 59, so no two running solves share one. Each thread
// writes only its own element of a vector that is never resized, and the results are read after
// the joins.
TEST(MvsolverRandomModels, ConcurrentSolvesWithDifferentIdsStayApart) {
    Library lib;
    std::vector<std::string> problems(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 rng(77 + t);
            for (int i = 0; i < 60 && problems[t].empty(); ++i) {
                sat::CpModelProto model = randomTinyModel(rng);
                problems[t] = disagreement(model, lib.solve(model, 10, 1000 * t + i));
            }
        });
    }
    for (auto& th : threads) th.join();
    for (const auto& p : problems) EXPECT_EQ(p, "");
}

}  // namespace
}  // namespace mvtest
