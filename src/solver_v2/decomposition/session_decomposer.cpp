#include "solver_v2/decomposition/session_decomposer.h"

#include <algorithm>

#include "interfaces/work_phase.h"
#include "solver_v2/core/solver_session.h"

namespace morvalen::solver {

DecompositionResult SessionDecomposer::decompose(const std::vector<std::shared_ptr<V1SessionAdapter>>& sessions,
                                                 const YieldHook& yield) const {
    DecompositionResult result;
    if (sessions.empty()) return result;
    const auto graph = [&] {
        const WorkPhase phase("graph");
        return _graphBuilder.build(sessions, yield);
    }();
    // The graph's last rows and the first of the decomposition's tables are a stretch apart.
    yield();
    const WorkPhase phase("decomposition");
    // A lesson of several groups stays in its cluster. Lifted into a cluster solved before all
    // others, joint lessons were placed blind to the rest of their groups' and teachers' weeks:
    // on a school whose groups fill every teaching slot, or whose double lessons have only a few
    // starts between breaks, the clusters after it had no solution from their first node.
    return _classify(std::nullopt, _louvain.decompose(graph, 0, yield));
}

DecompositionResult SessionDecomposer::_classify(std::optional<SessionCluster> priority,
                                                 std::vector<SessionCluster> clusters) {
    DecompositionResult result;
    result.priorityCluster = std::move(priority);
    for (auto& cluster : clusters) {
        switch (cluster.coupling()) {
            case ClusterCoupling::independent:
                result.independentClusters.push_back(std::move(cluster));
                break;
            case ClusterCoupling::weak:
                result.weaklyCoupledClusters.push_back(std::move(cluster));
                break;
            case ClusterCoupling::strong:
                result.stronglyCoupledClusters.push_back(std::move(cluster));
                break;
        }
    }
    std::stable_sort(
        result.weaklyCoupledClusters.begin(), result.weaklyCoupledClusters.end(),
        [](const SessionCluster& a, const SessionCluster& b) { return a.externalWeight < b.externalWeight; });
    return result;
}

}  // namespace morvalen::solver
