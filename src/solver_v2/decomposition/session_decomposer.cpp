#include "solver_v2/decomposition/session_decomposer.h"

#include <algorithm>
#include <set>
#include <string>

#include "interfaces/work_phase.h"
#include "solver_v2/core/solver_session.h"
#include "utils/log_sink.h"

namespace morvalen::solver {

namespace {

std::size_t groupCount(const Session& session) {
    if (const auto* lecture = dynamic_cast<const LectureSession*>(&session)) return lecture->studentGroups().size();
    return 0;
}

}  // namespace

DecompositionResult SessionDecomposer::decompose(const std::vector<std::shared_ptr<V1SessionAdapter>>& sessions,
                                                 const YieldHook& yield) const {
    DecompositionResult result;
    if (sessions.empty()) return result;
    const auto graph = [&] {
        const WorkPhase phase("graph");
        return _graphBuilder.build(sessions, yield);
    }();
    const WorkPhase phase("decomposition");
    const auto clusters = _louvain.decompose(graph, 0, yield);
    auto [priority, remaining] = _extractMultiGroupSessions(clusters);
    return _classify(std::move(priority), std::move(remaining));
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

std::pair<std::optional<SessionCluster>, std::vector<SessionCluster>> SessionDecomposer::_extractMultiGroupSessions(
    const std::vector<SessionCluster>& clusters) {
    SessionList collected;
    std::set<std::string> ids;
    for (const auto& cluster : clusters) {
        for (const auto& session : cluster.sessions) {
            if (session && groupCount(*session) >= 2) {
                collected.push_back(session);
                ids.insert(session->id());
            }
        }
    }
    if (collected.empty()) return {std::nullopt, clusters};
    LogSink::write("[DECOMPOSER] Extracted " + std::to_string(collected.size()) +
                   " multi-group session(s) into priority cluster");
    SessionCluster priority;
    priority.id = -1;
    priority.sessions = std::move(collected);
    std::vector<SessionCluster> remaining;
    for (const auto& cluster : clusters) {
        SessionCluster rebuilt;
        rebuilt.id = cluster.id;
        // The weights still describe the cluster before the extraction.
        rebuilt.internalWeight = cluster.internalWeight;
        rebuilt.externalWeight = cluster.externalWeight;
        for (const auto& session : cluster.sessions) {
            if (session && ids.count(session->id()) == 0) rebuilt.sessions.push_back(session);
        }
        if (!rebuilt.sessions.empty()) remaining.push_back(std::move(rebuilt));
    }
    return {std::move(priority), std::move(remaining)};
}

}  // namespace morvalen::solver
