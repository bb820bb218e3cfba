#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "interfaces/yield_hook.h"
#include "solver_v2/decomposition/session_cluster.h"
#include "solver_v2/graph/session_graph.h"

namespace morvalen::solver {

// One level of Louvain modularity moves over the constraint graph, then repairs: clusters below
// 5 sessions join the cluster they are most tied to; clusters above 50 are decomposed again on
// their own (at most 3 levels deep) and finally cut into chunks of 50.
class LouvainDecomposer {
public:
    static constexpr int maxPasses = 100;
    static constexpr std::size_t minClusterSize = 5;
    static constexpr std::size_t maxClusterSize = 50;
    static constexpr int maxDepth = 3;
    static constexpr std::size_t chunkSize = 50;

    // Yields at the start of every pass of every (nested) decomposition.
    std::vector<SessionCluster> decompose(const SessionGraph& graph, int depth = 0, const YieldHook& yield = {}) const;

    // Exposed for the tests of the repair steps.
    std::vector<SessionCluster> _buildClusters(const std::vector<std::size_t>& communities,
                                               const SessionGraph& graph) const;
    double _calculateInternalWeight(const std::vector<std::size_t>& nodes, const SessionGraph& graph) const;
    double _calculateExternalWeight(const std::vector<std::size_t>& nodes, const SessionGraph& graph) const;
    SessionCluster _mergeAndRecalculateWeights(const std::vector<SessionCluster>& clusters,
                                               const SessionGraph& graph) const;
    std::vector<SessionCluster> _enforceMinimumSize(std::vector<SessionCluster> clusters,
                                                    const SessionGraph& graph) const;
    std::vector<SessionCluster> _enforceMaximumSize(const std::vector<SessionCluster>& clusters, int depth,
                                                    const SessionGraph& graph, const YieldHook& yield) const;
    SessionGraph _buildSubgraph(const SessionCluster& cluster, const SessionGraph& graph) const;
    std::vector<SessionCluster> _forceSplit(const SessionCluster& cluster, const SessionGraph& graph) const;

private:
    // (internal, external) weight of a set of nodes, one walk over their edges.
    static std::pair<double, double> _weightsOf(const std::vector<std::size_t>& nodes, const SessionGraph& graph);
    static std::vector<std::size_t> _nodesOf(const SessionCluster& cluster, const SessionGraph& graph);
};

}  // namespace morvalen::solver
