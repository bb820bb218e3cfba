#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "interfaces/yield_hook.h"
#include "solver_v2/decomposition/louvain_decomposer.h"
#include "solver_v2/decomposition/session_cluster.h"
#include "solver_v2/graph/constraint_graph_builder.h"

namespace morvalen::solver {

class V1SessionAdapter;

// The heuristic solve's preparation: graph, Louvain clusters, sorted by how strongly they are tied
// to the school.
class SessionDecomposer {
public:
    SessionDecomposer() = default;

    DecompositionResult decompose(const std::vector<std::shared_ptr<V1SessionAdapter>>& sessions,
                                  const YieldHook& yield = {}) const;

    // Sorts the clusters by coupling; the weak ones by external weight, smallest first.
    static DecompositionResult _classify(std::optional<SessionCluster> priority, std::vector<SessionCluster> clusters);

private:
    ConstraintGraphBuilder _graphBuilder;
    LouvainDecomposer _louvain;
};

}  // namespace morvalen::solver
