/*
 * Copies, writes out, compares and hashes the solver's settings. The JSON and text forms give the
 * timeout in whole seconds, while equality and hash work on the full milliseconds, so two configs
 * can print alike and still be unequal. Equality and hash cover the same fields and both ignore
 * the order of the weights. A field added to the hash must be compared as well, or equal configs
 * could hash apart.
 */
#include "solver_v2/core/solver_config.h"

#include <algorithm>
#include <functional>

#include <nlohmann/json.hpp>

namespace morvalen::solver {

namespace {

// The cast drops the fraction instead of rounding: 1999 ms gives 1 and 500 ms gives 0.
long long wholeSeconds(std::chrono::milliseconds duration) {
    return std::chrono::duration_cast<std::chrono::seconds>(duration).count();
}

}  // namespace

SolverConfig SolverConfig::withBacktrackingTimeout(std::chrono::milliseconds timeout) const {
    SolverConfig copy = *this;
    copy.backtrackingTimeout = timeout;
    return copy;
}

nlohmann::ordered_json SolverConfig::toJson() const {
    nlohmann::ordered_json out;
    out["minClusterSize"] = minClusterSize;
    out["maxClusterSize"] = maxClusterSize;
    out["backtrackingTimeout"] = wholeSeconds(backtrackingTimeout);
    out["simulatedAnnealingIterations"] = simulatedAnnealingIterations;
    out["simulatedAnnealingCoolingRate"] = simulatedAnnealingCoolingRate;
    out["geneticPopulationSize"] = geneticPopulationSize;
    out["geneticGenerations"] = geneticGenerations;
    out["geneticMutationRate"] = geneticMutationRate;
    // Starts as an explicit object, so an empty weight list is written as {} and not as null. The
    // keys come out in the order of the list because ordered_json keeps insertion order.
    nlohmann::ordered_json weights = nlohmann::ordered_json::object();
    for (const auto& [key, weight] : constraintWeights) weights[key] = weight;
    out["constraintWeights"] = std::move(weights);
    return out;
}

std::string SolverConfig::toString() const {
    return "SolverConfig(minCluster: " + std::to_string(minClusterSize) +
           ", maxCluster: " + std::to_string(maxClusterSize) +
           ", backtrackingTimeout: " + std::to_string(wholeSeconds(backtrackingTimeout)) +
           "s, saIterations: " + std::to_string(simulatedAnnealingIterations) +
           ", gaPopulation: " + std::to_string(geneticPopulationSize) + ")";
}

bool SolverConfig::_mapEquals(const std::vector<std::pair<std::string, double>>& a,
                              const std::vector<std::pair<std::string, double>>& b) {
    // With no key repeated within a list, equal sizes plus a match in b for each entry of a are
    // enough for equality. The search is quadratic, which is cheap for a handful of weights.
    if (a.size() != b.size()) return false;
    // Same keys with equal values, whatever their order.
    return std::all_of(a.begin(), a.end(), [&b](const auto& entry) {
        return std::any_of(b.begin(), b.end(), [&entry](const auto& other) {
            return other.first == entry.first && other.second == entry.second;
        });
    });
}

bool SolverConfig::_equals(const SolverConfig& other) const {
    return minClusterSize == other.minClusterSize && maxClusterSize == other.maxClusterSize &&
           backtrackingTimeout == other.backtrackingTimeout &&
           simulatedAnnealingIterations == other.simulatedAnnealingIterations &&
           simulatedAnnealingCoolingRate == other.simulatedAnnealingCoolingRate &&
           geneticPopulationSize == other.geneticPopulationSize && geneticGenerations == other.geneticGenerations &&
           geneticMutationRate == other.geneticMutationRate && _mapEquals(constraintWeights, other.constraintWeights);
}

std::size_t SolverConfig::hashCode() const {
    std::size_t hash = 17;
    // Each step multiplies what came before, so the order of the mix calls is part of the result.
    const auto mix = [&hash](std::size_t part) { hash = hash * 31 + part; };
    mix(std::hash<int>{}(minClusterSize));
    mix(std::hash<int>{}(maxClusterSize));
    mix(std::hash<long long>{}(backtrackingTimeout.count()));
    mix(std::hash<int>{}(simulatedAnnealingIterations));
    mix(std::hash<double>{}(simulatedAnnealingCoolingRate));
    mix(std::hash<int>{}(geneticPopulationSize));
    mix(std::hash<int>{}(geneticGenerations));
    mix(std::hash<double>{}(geneticMutationRate));
    // Order-independent over the weight entries, like the equality.
    std::size_t weights = 0;
    // The sum gives the same total in whatever order the entries come; passing them through mix
    // one by one would let equal configs hash differently.
    for (const auto& [key, weight] : constraintWeights) {
        weights += std::hash<std::string>{}(key) ^ (std::hash<double>{}(weight) << 1);
    }
    mix(weights);
    return hash;
}

}  // namespace morvalen::solver
