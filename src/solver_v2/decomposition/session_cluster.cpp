/*
 * Grades clusters by the edge weight that leaves them and puts a finished decomposition into the
 * order it is to be solved. The grade depends on the external weight alone, so that figure has to
 * be right before a cluster is sorted into a group. The result then lines up the priority cluster,
 * the strongly coupled ones merged into one, the weakly coupled and last the independent ones. The
 * remaining code reports totals and writes clusters as JSON or text.
 */
#include "solver_v2/decomposition/session_cluster.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"

namespace morvalen::solver {

namespace {

// Inclusive bound: 50.0 is already strong, 49.0 still weak.
constexpr double strongCouplingWeight = 50.0;

std::string oneDecimal(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
}

}  // namespace

ClusterCoupling couplingOf(double externalWeight) {
    // NaN is tested by name because it fails every comparison and would otherwise fall through to
    // weak.
    if (std::isnan(externalWeight) || externalWeight >= strongCouplingWeight) return ClusterCoupling::strong;
    if (externalWeight == 0.0) return ClusterCoupling::independent;
    return ClusterCoupling::weak;
}

std::string toString(ClusterCoupling coupling) {
    switch (coupling) {
        case ClusterCoupling::independent:
            return "ClusterCoupling.independent";
        case ClusterCoupling::weak:
            return "ClusterCoupling.weak";
        case ClusterCoupling::strong:
            break;
    }
    return "ClusterCoupling.strong";
}

// Adds the parts' weights without looking at the graph, so edges between the parts stay counted as
// external. Two clusters of external weight 60 tied by an edge of 20 give 120 here, where a count
// from the graph gives 80. The first cluster's id is kept, and no part's solution is carried over.
SessionCluster SessionCluster::merge(const std::vector<SessionCluster>& clusters) {
    if (clusters.empty()) throw ArgumentError("Cannot merge empty cluster list");
    SessionCluster merged;
    merged.id = clusters.front().id;
    for (const auto& cluster : clusters) {
        merged.sessions.insert(merged.sessions.end(), cluster.sessions.begin(), cluster.sessions.end());
        merged.internalWeight += cluster.internalWeight;
        merged.externalWeight += cluster.externalWeight;
    }
    return merged;
}

nlohmann::ordered_json SessionCluster::toJson() const {
    nlohmann::ordered_json out;
    out["id"] = id;
    nlohmann::ordered_json ids = nlohmann::ordered_json::array();
    // A null session still writes an empty id, so the array stays as long as the session list.
    for (const auto& session : sessions) ids.push_back(session ? session->id() : std::string());
    out["sessionIDs"] = std::move(ids);
    out["internalWeight"] = internalWeight;
    out["externalWeight"] = externalWeight;
    // An unsolved cluster writes JSON null, so the key is present either way.
    out["solution"] = solution ? solution->toJson() : nlohmann::ordered_json();
    return out;
}

std::string SessionCluster::toString() const {
    // The namespace is spelled out because the member toString hides the free function for
    // couplings.
    return "SessionCluster(id: " + std::to_string(id) + ", size: " + std::to_string(size()) +
           ", coupling: " + solver::toString(coupling()) + ", internal: " + oneDecimal(internalWeight) +
           ", external: " + oneDecimal(externalWeight) + ", solved: " + (isSolved() ? "true" : "false") + ")";
}

std::vector<SessionCluster> DecompositionResult::solvingOrder() const {
    std::vector<SessionCluster> clusters;
    if (priorityCluster) clusters.push_back(*priorityCluster);
    // merge throws on an empty list, hence the test. The entries returned are copies, so setting a
    // solution on one leaves this result unchanged.
    if (!stronglyCoupledClusters.empty()) clusters.push_back(SessionCluster::merge(stronglyCoupledClusters));
    clusters.insert(clusters.end(), weaklyCoupledClusters.begin(), weaklyCoupledClusters.end());
    clusters.insert(clusters.end(), independentClusters.begin(), independentClusters.end());
    return clusters;
}

// Counts strongly coupled clusters one by one, though solvingOrder merges them: three strong and
// two weak give 5 here but 3 entries there.
std::size_t DecompositionResult::totalClusters() const {
    return independentClusters.size() + weaklyCoupledClusters.size() + stronglyCoupledClusters.size() +
           (priorityCluster ? 1 : 0);
}

std::size_t DecompositionResult::totalSessions() const {
    std::size_t total = priorityCluster ? priorityCluster->size() : 0;
    for (const auto* list : {&independentClusters, &weaklyCoupledClusters, &stronglyCoupledClusters}) {
        for (const auto& cluster : *list) total += cluster.size();
    }
    return total;
}

std::string DecompositionResult::toString() const {
    return "DecompositionResult(total: " + std::to_string(totalClusters()) + " clusters, " +
           std::to_string(totalSessions()) +
           " sessions, priority: " + std::to_string(priorityCluster ? priorityCluster->size() : 0) +
           ", independent: " + std::to_string(independentClusters.size()) +
           ", weakly coupled: " + std::to_string(weaklyCoupledClusters.size()) +
           ", strongly coupled: " + std::to_string(stronglyCoupledClusters.size()) + ")";
}

}  // namespace morvalen::solver
