#include "solver_v2/graph/constraint_graph_builder.h"

#include "solver_v2/core/solver_session.h"

namespace morvalen::solver {

namespace {

constexpr std::size_t rowsPerYield = 20;

}  // namespace

SessionGraph ConstraintGraphBuilder::build(const std::vector<std::shared_ptr<V1SessionAdapter>>& sessions,
                                           const YieldHook& yield) const {
    SessionGraph graph;
    std::vector<EdgeWeightCalculator::Features> features;
    features.reserve(sessions.size());
    for (const auto& session : sessions) {
        graph.addNode(session, session->isFixed());
        features.push_back(EdgeWeightCalculator::featuresOf(*session));
    }
    for (std::size_t j = 0; j < sessions.size(); ++j) {
        for (std::size_t k = j + 1; k < sessions.size(); ++k) {
            const int weight = EdgeWeightCalculator::weightOf(features[j], features[k]);
            if (weight > 0) graph.setWeight(j, k, static_cast<SessionGraph::Weight>(weight));
        }
        if ((j + 1) % rowsPerYield == 0) yield();
    }
    return graph;
}

}  // namespace morvalen::solver
