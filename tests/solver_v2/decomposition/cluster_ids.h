#pragma once

#include <string>
#include <vector>

#include "solver_v2/decomposition/session_cluster.h"

namespace morvalen::testing {

// The session ids of a cluster in order: what the decomposition tests compare.
inline std::vector<std::string> idsOf(const solver::SessionCluster& cluster) {
    std::vector<std::string> ids;
    for (const auto& session : cluster.sessions) ids.push_back(session->id());
    return ids;
}

}  // namespace morvalen::testing
