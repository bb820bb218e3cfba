/*
 * Holds the settings as plain members with defaults, so a default-constructed config is already
 * complete. Changing the timeout goes through a method that returns an altered copy, and
 * comparison goes through the private helpers, which treat the weights as a set of pairs.
 */
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace morvalen::solver {

// Settings of one heuristic solve. Only backtrackingTimeout is read; the rest is carried and written.
struct SolverConfig {
    int minClusterSize = 5;
    int maxClusterSize = 50;
    // Kept in milliseconds; the default converts without loss to 60000 ms.
    std::chrono::milliseconds backtrackingTimeout = std::chrono::seconds(60);
    int simulatedAnnealingIterations = 10000;
    double simulatedAnnealingCoolingRate = 0.995;
    int geneticPopulationSize = 100;
    int geneticGenerations = 500;
    double geneticMutationRate = 0.1;
    // In their fixed order.
    std::vector<std::pair<std::string, double>> constraintWeights = {
        {"professor", 100.0}, {"studentGroup", 100.0}, {"room", 80.0},           {"prerequisite", 90.0},
        {"course", 40.0},     {"department", 20.0},    {"timePreference", 30.0}, {"roomType", 10.0}};

    // The empty braces leave each member at the initializer given above, so the defaults live in
    // one place.
    static SolverConfig defaultConfig() { return {}; }
    SolverConfig withBacktrackingTimeout(std::chrono::milliseconds timeout) const;

    nlohmann::ordered_json toJson() const;
    std::string toString() const;
    std::size_t hashCode() const;

    // Defined as a friend so that it can reach the private _equals.
    friend bool operator==(const SolverConfig& a, const SolverConfig& b) { return a._equals(b); }

private:
    bool _equals(const SolverConfig& other) const;
    static bool _mapEquals(const std::vector<std::pair<std::string, double>>& a,
                           const std::vector<std::pair<std::string, double>>& b);
};

}  // namespace morvalen::solver
