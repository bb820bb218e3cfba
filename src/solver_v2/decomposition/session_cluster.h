#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "solver_v2/core/schedule.h"
#include "solver_v2/core/solver_session.h"

namespace morvalen::solver {

// How strongly a cluster is tied to the rest of the school, from its external weight.
enum class ClusterCoupling { independent, weak, strong };

ClusterCoupling couplingOf(double externalWeight);
std::string toString(ClusterCoupling coupling);

// A group of sessions solved together. Not changed after it is made.
struct SessionCluster {
    std::int64_t id = 0;
    SessionList sessions;
    double internalWeight = 0.0;
    double externalWeight = 0.0;
    // Never set by any operation; kept for the JSON form.
    std::optional<Schedule> solution;

    std::size_t size() const { return sessions.size(); }
    ClusterCoupling coupling() const { return couplingOf(externalWeight); }
    bool isSolved() const { return solution.has_value(); }

    // Sessions in list order, weights summed (not recomputed), the first cluster's id. Throws
    // ArgumentError "Cannot merge empty cluster list" for an empty list.
    static SessionCluster merge(const std::vector<SessionCluster>& clusters);

    nlohmann::ordered_json toJson() const;
    std::string toString() const;

    friend bool operator==(const SessionCluster& a, const SessionCluster& b) { return a.id == b.id; }
};

struct DecompositionResult {
    std::optional<SessionCluster> priorityCluster;
    std::vector<SessionCluster> independentClusters;
    // Smallest external weight first.
    std::vector<SessionCluster> weaklyCoupledClusters;
    std::vector<SessionCluster> stronglyCoupledClusters;

    std::size_t totalClusters() const;
    std::size_t totalSessions() const;
    // The order a whole-school run solves them in: the priority cluster, the strongly coupled
    // ones merged into one, the weakly coupled, then the independent ones.
    std::vector<SessionCluster> solvingOrder() const;
    std::string toString() const;
};

}  // namespace morvalen::solver
