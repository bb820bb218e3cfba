// Time limit, cancel, the hint, and constraints too large for the diagram encoding.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <limits>
#include <numeric>
#include <thread>

#include "support.h"

namespace mvtest {
namespace {

void expectSound(const sat::CpModelProto& model, const sat::CpSolverResponse& r) {
    EXPECT_NE(r.solve_log().find("Starting search"), std::string::npos);
    EXPECT_GT(r.wall_time(), 0.0);
    EXPECT_GT(r.num_booleans(), 0);
    if (r.status() == sat::OPTIMAL || r.status() == sat::FEASIBLE) {
        auto why = violation(model, r.solution());
        EXPECT_FALSE(why.has_value()) << *why;
    } else {
        EXPECT_EQ(r.solution_size(), 0);
    }
}

TEST(MvsolverLimits, TimeLimitEndsASearchWithoutSolutionAsUnknown) {
    Library lib;
    // Twenty pigeons in nineteen holes: no clause-learning search proves it in any time a test
    // has, so the limit ends it. The limit leaves a sanitized build on a loaded machine the time
    // to read the model and start searching.
    sat::CpModelProto model = pigeonholes(20, false);
    sat::CpSolverResponse r = lib.solve(model, 1.5);
    EXPECT_EQ(r.status(), sat::UNKNOWN);
    expectSound(model, r);
}

TEST(MvsolverLimits, TimeLimitKeepsTheBestSolutionAsFeasible) {
    Library lib;
    sat::CpModelProto model = pigeonholes(20, true);
    sat::CpSolverResponse r = lib.solve(model, 2);
    EXPECT_EQ(r.status(), sat::FEASIBLE) << r.solve_log();
    expectSound(model, r);
    EXPECT_GE(objectiveSum(model, r.solution()), 1);
}

TEST(MvsolverLimits, HugeTimeLimitsSaturateInsteadOfOverflowing) {
    // A limit beyond what the clock can count means no limit, never a deadline in the past.
    Library lib;
    sat::CpModelProto easy;
    addExactlyOne(easy, {addBool(easy), addBool(easy)});
    for (const double seconds : {5e8, 1e12, 1e300, std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(lib.solve(easy, seconds).status(), sat::OPTIMAL) << seconds;
    }
}

TEST(MvsolverLimits, CancelFromAnotherThreadEndsTheSolveWithItsBestSolution) {
    Library lib;
    sat::CpModelProto model = pigeonholes(20, true);
    auto running = std::async(std::launch::async, [&] { return lib.solve(model, 600, 4242); });
    // Keep asking until the solve answers; a cancel that comes early is remembered for it.
    while (running.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) lib.cancel(4242);
    sat::CpSolverResponse r = running.get();
    // On a slow machine the first cancel can come while the model is still being read: the call
    // then ends before any search, which is a sound answer too.
    if (r.solve_log().find("Stopped while reading the model") == std::string::npos) expectSound(model, r);
    EXPECT_TRUE(r.status() == sat::FEASIBLE || r.status() == sat::UNKNOWN) << sat::CpSolverStatus_Name(r.status());
}

TEST(MvsolverLimits, CancelBeforeTheSolveIsRememberedForThatIdOnly) {
    Library lib;
    lib.cancel(777);
    sat::CpModelProto easy;
    addExactlyOne(easy, {addBool(easy), addBool(easy)});
    EXPECT_EQ(lib.solve(easy, 600, 778).status(), sat::OPTIMAL);
    sat::CpModelProto hard = pigeonholes(20, true);
    sat::CpSolverResponse r = lib.solve(hard, 600, 777);
    EXPECT_EQ(r.status(), sat::UNKNOWN);
    // It reached the solve while the model was still being read: nothing was encoded.
    EXPECT_NE(r.solve_log().find("Stopped while reading the model"), std::string::npos) << r.solve_log();
    // The remembered cancel was used up.
    EXPECT_EQ(lib.solve(easy, 600, 777).status(), sat::OPTIMAL);
}

TEST(MvsolverLimits, ALimitOrCancelWhileTheSolverGrowsEndsSoundlyAndKeepsACompleteHint) {
    // Enough variables that the SAT solver's tables double several times while the model is
    // encoded; a limit or a cancel may land in any of those steps. The hint gives every variable
    // a value and satisfies the model, so once the model is read the answer is never empty.
    Library lib;
    sat::CpModelProto model;
    for (int s = 0; s < 50000; ++s) {
        std::vector<int> lits;
        for (int k = 0; k < 4; ++k) lits.push_back(addBool(model));
        addExactlyOne(model, lits);
        model.mutable_objective()->add_vars(lits[0]);
        model.mutable_objective()->add_coeffs(1);
        for (int k = 0; k < 4; ++k) {
            model.mutable_solution_hint()->add_vars(lits[k]);
            model.mutable_solution_hint()->add_values(k == s % 3 + 1 ? 1 : 0);
        }
    }
    const auto sound = [&](const sat::CpSolverResponse& r, const std::string& what) {
        if (r.status() == sat::OPTIMAL || r.status() == sat::FEASIBLE) {
            const auto why = violation(model, r.solution());
            EXPECT_FALSE(why.has_value()) << what << ": " << *why;
            EXPECT_EQ(objectiveSum(model, r.solution()), 0) << what;
        } else {
            EXPECT_EQ(r.status(), sat::UNKNOWN) << what << "\n" << r.solve_log();
            EXPECT_EQ(r.solution_size(), 0) << what;
            EXPECT_NE(r.solve_log().find("Stopped while reading the model"), std::string::npos) << what << "\n"
                                                                                                << r.solve_log();
        }
    };
    const sat::CpSolverResponse whole = lib.solve(model, 600);
    ASSERT_EQ(whole.status(), sat::OPTIMAL) << whole.solve_log();
    sound(whole, "no limit");
    EXPECT_GT(whole.num_booleans(), 200000);
    for (const double seconds : {0.01, 0.03, 0.06, 0.1, 0.2, 0.4}) {
        sound(lib.solve(model, seconds), "limit " + std::to_string(seconds));
        auto running = std::async(std::launch::async, [&] { return lib.solve(model, 600, 5151); });
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        while (running.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) lib.cancel(5151);
        sound(running.get(), "cancel after " + std::to_string(seconds));
    }
}

TEST(MvsolverSearch, StartsFromTheHint) {
    Library lib;
    // Sessions with free choice among slots; the hinted placement is feasible, so it is the answer.
    sat::CpModelProto model;
    std::mt19937 rng(5);
    for (int s = 0; s < 30; ++s) {
        std::vector<int> lits;
        for (int k = 0; k < 6; ++k) lits.push_back(addBool(model));
        addExactlyOne(model, lits);
        model.mutable_solution_hint()->add_vars(lits[std::uniform_int_distribution<int>(0, 5)(rng)]);
        model.mutable_solution_hint()->add_values(1);
    }
    sat::CpSolverResponse r = lib.solve(model, 30);
    ASSERT_EQ(r.status(), sat::OPTIMAL);
    for (int i = 0; i < model.solution_hint().vars_size(); ++i) {
        EXPECT_EQ(r.solution(model.solution_hint().vars(i)), 1) << i;
    }
}

TEST(MvsolverSearch, AHintThatBreaksTheModelIsRepairedNearTheHint) {
    Library lib;
    // A Latin square (each cell one symbol, every symbol once per row and column) hinted as the
    // cyclic square with two cells of a row given the same symbol: the search releases the
    // hinted cells that take part in the clash and keeps the rest of the hint.
    const int n = 10;
    sat::CpModelProto model;
    std::vector<std::vector<std::vector<int>>> cell(n, std::vector<std::vector<int>>(n));
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            for (int v = 0; v < n; ++v) cell[r][c].push_back(addBool(model));
            addExactlyOne(model, cell[r][c]);
        }
    }
    for (int a = 0; a < n; ++a) {
        for (int v = 0; v < n; ++v) {
            std::vector<int> row, column;
            for (int b = 0; b < n; ++b) {
                row.push_back(cell[a][b][v]);
                column.push_back(cell[b][a][v]);
            }
            addAtMostOne(model, row);
            addAtMostOne(model, column);
        }
    }
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            const int symbol = r == 0 && c == 1 ? 0 : (r + c) % n;
            model.mutable_solution_hint()->add_vars(cell[r][c][symbol]);
            model.mutable_solution_hint()->add_values(1);
        }
    }
    sat::CpSolverResponse r = lib.solve(model, 30);
    ASSERT_EQ(r.status(), sat::OPTIMAL) << r.solve_log();
    expectSound(model, r);
    EXPECT_NE(r.solve_log().find("Hinted values released"), std::string::npos) << r.solve_log();
    EXPECT_NE(r.solve_log().find("The rest of the hint holds"), std::string::npos) << r.solve_log();
    int kept = 0;
    for (int i = 0; i < model.solution_hint().vars_size(); ++i) kept += r.solution(model.solution_hint().vars(i));
    EXPECT_GE(kept, n * n / 2) << r.solve_log();
}

TEST(MvsolverSearch, InfeasibleBoundsAreInfeasibleNotInvalid) {
    Library lib;
    // A limit that cannot be met arrives as a reversed range.
    sat::CpModelProto model;
    int a = addBool(model);
    int b = addBool(model);
    int on = addBool(model);
    addLinear(model, {a, b}, {1, 1}, {0, -1}, {on});
    model.add_constraints()->mutable_bool_and()->add_literals(on);
    EXPECT_EQ(lib.solve(model, 10).status(), sat::INFEASIBLE);
}

bool usedAdders(const sat::CpSolverResponse& r) {
    size_t at = r.solve_log().rfind(" sums by adders");
    if (at == std::string::npos) return false;
    size_t from = r.solve_log().rfind(' ', at - 1);
    return std::stoll(r.solve_log().substr(from + 1, at - from - 1)) > 0;
}

// Distinct large coefficients: too many partial sums for a diagram, so adders carry the constraint.
std::vector<int64_t> largeCoefficients(std::mt19937& rng, int n) {
    std::vector<int64_t> coeffs;
    for (int i = 0; i < n; ++i) coeffs.push_back(std::uniform_int_distribution<int64_t>(1000, 1000000000)(rng));
    return coeffs;
}

TEST(MvsolverSearch, WideLinearConstraintsAreExact) {
    Library lib;
    std::mt19937 rng(11);
    const int n = 40;
    std::vector<int64_t> coeffs = largeCoefficients(rng, n);
    std::vector<int> vars;
    sat::CpModelProto model;
    for (int i = 0; i < n; ++i) vars.push_back(addBool(model));
    int64_t total = 0;
    for (int64_t c : coeffs) total += c;
    // A narrow window in the middle, or one far above anything reachable.
    addLinear(model, vars, coeffs, {total / 2, total / 2 + 2000000, int64_t{1} << 50, int64_t{1} << 51});
    sat::CpSolverResponse r = lib.solve(model, 60);
    ASSERT_EQ(r.status(), sat::OPTIMAL);
    expectSound(model, r);
    EXPECT_TRUE(usedAdders(r)) << r.solve_log();

    // Even coefficients never reach an odd total.
    for (auto& c : coeffs) c *= 2;
    sat::CpModelProto odd;
    for (int i = 0; i < n; ++i) addBool(odd);
    addLinear(odd, vars, coeffs, {total + 1, total + 1});
    EXPECT_EQ(lib.solve(odd, 60).status(), sat::INFEASIBLE);
}

TEST(MvsolverSearch, WideObjectiveReachesItsProvenOptimum) {
    Library lib;
    std::mt19937 rng(3);
    const int n = 24;
    std::vector<int64_t> costs;
    for (int i = 0; i < n; ++i) costs.push_back(std::uniform_int_distribution<int64_t>(1000000, 1100000)(rng));
    sat::CpModelProto model;
    std::vector<int> vars;
    for (int i = 0; i < n; ++i) {
        vars.push_back(addBool(model));
        model.mutable_objective()->add_vars(vars.back());
        model.mutable_objective()->add_coeffs(costs[i]);
    }
    addLinear(model, vars, std::vector<int64_t>(n, 1), {6, n});
    sat::CpSolverResponse r = lib.solve(model, 120);
    ASSERT_EQ(r.status(), sat::OPTIMAL);
    expectSound(model, r);
    EXPECT_TRUE(usedAdders(r)) << r.solve_log();
    std::sort(costs.begin(), costs.end());
    EXPECT_EQ(objectiveSum(model, r.solution()), std::accumulate(costs.begin(), costs.begin() + 6, int64_t{0}));
}

TEST(MvsolverSearch, WideAtMostOneAndExactlyOneAllowOneLiteralAndNoTwo) {
    // Sets too wide to be written pairwise, of sizes that fill their layout exactly and leave it
    // short, with negated and repeated literals and an enforcement literal: one true literal is
    // always possible, two never while the set is enforced.
    Library lib;
    for (const int n : {10, 11, 17, 40}) {
        for (const bool exactly : {false, true}) {
            for (const bool enforced : {false, true}) {
                sat::CpModelProto base;
                std::vector<int> lits;
                for (int i = 0; i < n; ++i) {
                    const int v = addBool(base);
                    lits.push_back(i % 3 == 1 ? -v - 1 : v);
                }
                int on = -1;
                if (enforced) on = addBool(base);
                auto* set = base.add_constraints();
                if (enforced) set->add_enforcement_literal(on);
                auto* arg = exactly ? set->mutable_exactly_one() : set->mutable_at_most_one();
                for (const int lit : lits) arg->add_literals(lit);
                const auto withTrue = [&](std::vector<int> chosen, bool enforce) {
                    sat::CpModelProto model = base;
                    auto* forced = model.add_constraints()->mutable_bool_and();
                    for (const int i : chosen) forced->add_literals(lits[static_cast<size_t>(i)]);
                    if (enforced) forced->add_literals(enforce ? on : -on - 1);
                    return model;
                };
                for (int i = 0; i < n; ++i) {
                    const sat::CpSolverResponse r = lib.solve(withTrue({i}, true), 10);
                    ASSERT_EQ(r.status(), sat::OPTIMAL) << n << " " << i;
                    expectSound(withTrue({i}, true), r);
                    for (int j = i + 1; j < n; ++j) {
                        EXPECT_EQ(lib.solve(withTrue({i, j}, true), 10).status(), sat::INFEASIBLE)
                            << n << " " << i << " " << j << (exactly ? " exactly" : " at most");
                    }
                }
                if (enforced) {
                    EXPECT_EQ(lib.solve(withTrue({0, n - 1}, false), 10).status(), sat::OPTIMAL) << n;
                }
            }
        }
    }
    // A literal listed twice can only be false.
    sat::CpModelProto twice;
    std::vector<int> lits;
    for (int i = 0; i < 12; ++i) lits.push_back(addBool(twice));
    lits.push_back(lits[4]);
    addAtMostOne(twice, lits);
    twice.add_constraints()->mutable_bool_and()->add_literals(lits[4]);
    EXPECT_EQ(lib.solve(twice, 10).status(), sat::INFEASIBLE);
}

}  // namespace
}  // namespace mvtest
