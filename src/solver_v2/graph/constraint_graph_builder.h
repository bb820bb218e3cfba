#pragma once

#include <memory>
#include <vector>

#include "interfaces/yield_hook.h"
#include "solver_v2/graph/edge_weight_calculator.h"
#include "solver_v2/graph/session_graph.h"

namespace morvalen::solver {

class V1SessionAdapter;

// Turns the sessions to place (distinct ids) into their weighted constraint graph.
class ConstraintGraphBuilder {
public:
    // Yields after every 20 rows so the window stays responsive on large schools.
    SessionGraph build(const std::vector<std::shared_ptr<V1SessionAdapter>>& sessions,
                       const YieldHook& yield = {}) const;

private:
    EdgeWeightCalculator _calculator;
};

}  // namespace morvalen::solver
