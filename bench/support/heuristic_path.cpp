#include "bench/support/heuristic_path.h"

#include <set>
#include <string>
#include <vector>

#include "objects/group_lecture.h"
#include "objects/meeting.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "solver_v2/core/solver_config.h"
#include "solver_v2/decomposition/session_decomposer.h"
#include "solver_v2/solvers/backtracking_solver.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"

namespace morvalen::bench {

namespace {

using Clock = std::chrono::steady_clock;
using solver::Schedule;
using solver::SessionCluster;
using solver::TimeSlot;
using solver::V1SessionAdapter;

bool immovable(const Session& session) {
    return session.status == SessionStatus::fixed || session.status == SessionStatus::locked;
}

std::optional<TimeSlot> slotOf(const Session& session, const School& school) {
    auto collection = session.getTimeCollection();
    if (!collection) collection = school.getTimeCollection();
    if (!collection) return std::nullopt;
    try {
        const auto interval = collection->getInterval(static_cast<int>(session.day), static_cast<int>(session.hour));
        return TimeSlot(static_cast<int>(session.day), static_cast<int>(interval->getStartMinutes()),
                        static_cast<int>(interval->getDurationMinutes()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The placements the solver must keep: placed immovable lecture sessions and placed meetings.
Schedule initialSchedule(const School& school) {
    Schedule schedule;
    if (!school.getTimeCollection()) return schedule;
    std::set<std::string> seen;
    for (const auto& lecture : school.getGroupLectures()) {
        if (!lecture || !lecture->isLective()) continue;
        for (const auto& session : lecture->getSessions()) {
            if (!session || !session->isScheduled() || !immovable(*session)) continue;
            const auto id = std::to_string(session->id);
            if (!seen.insert(id).second) continue;
            if (const auto slot = slotOf(*session, school)) {
                schedule.assign(id, *slot, V1SessionAdapter(lecture, session).assignedRoom());
            }
        }
    }
    for (const auto& meeting : school.meetings()) {
        if (!meeting) continue;
        for (const auto& session : meeting->getSessions()) {
            if (!session || !session->isScheduled()) continue;
            const auto id = std::to_string(session->id);
            if (!seen.insert(id).second) continue;
            if (const auto slot = slotOf(*session, school)) schedule.assign(id, *slot);
        }
    }
    return schedule;
}

}  // namespace

HeuristicRun runHeuristicPath(const School& school) {
    HeuristicRun run;
    const auto started = Clock::now();
    auto lastTurn = started;
    const auto turn = [&] {
        const auto now = Clock::now();
        const auto pause = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastTurn);
        if (pause > run.longestPause) run.longestPause = pause;
        lastTurn = now;
    };
    const YieldHook yield(turn);

    std::vector<std::shared_ptr<V1SessionAdapter>> adapters;
    std::set<std::string> seen;
    for (const auto& lecture : school.getGroupLectures()) {
        if (!lecture || !lecture->isLective()) continue;
        for (const auto& session : lecture->getSessions()) {
            if (!session || immovable(*session)) continue;
            if (!seen.insert(std::to_string(session->id)).second) continue;
            adapters.push_back(std::make_shared<V1SessionAdapter>(lecture, session));
        }
    }
    if (adapters.empty()) return run;

    const auto decomposition = solver::SessionDecomposer().decompose(adapters, yield);
    turn();
    std::vector<SessionCluster> clusters;
    if (decomposition.priorityCluster) clusters.push_back(*decomposition.priorityCluster);
    if (!decomposition.stronglyCoupledClusters.empty()) {
        clusters.push_back(SessionCluster::merge(decomposition.stronglyCoupledClusters));
    }
    for (const auto& cluster : decomposition.weaklyCoupledClusters) clusters.push_back(cluster);
    for (const auto& cluster : decomposition.independentClusters) clusters.push_back(cluster);
    run.clusters = static_cast<int>(clusters.size());
    for (const auto& cluster : clusters) run.total += static_cast<int>(cluster.size());

    const auto seeded = initialSchedule(school);
    const auto baseLimit = solver::SolverConfig::defaultConfig().backtrackingTimeout;
    int bestPlaced = -1;
    for (int attempt = 0; attempt < 5; ++attempt) {
        ++run.attempts;
        Schedule collected;
        int placed = 0;
        bool failed = false;
        for (const auto& cluster : clusters) {
            turn();  // the run waits before each cluster
            Schedule input = seeded.copy();
            for (const auto& entry : collected.assignments()) input.assign(entry.id, entry.slot, entry.room);
            auto limit = baseLimit;
            if (cluster.size() > 35) limit += std::chrono::seconds(2 * (static_cast<int>(cluster.size()) - 35));
            const auto config = solver::SolverConfig::defaultConfig().withBacktrackingTimeout(limit);
            const double share = run.total < 1 ? 0.0 : static_cast<double>(input.assignedCount()) / run.total;
            const int tries = share > 0.8 ? 200 : share > 0.5 ? 100 : 50;
            solver::BacktrackingSolver backtracking;
            const auto result = backtracking.solve(cluster, school, config, input, tries, {}, {}, yield);
            run.nodes += backtracking.lastRunStats().nodes;
            run.restarts += backtracking.lastRunStats().restarts;
            if (backtracking.lastRunStats().greedySucceeded) ++run.greedySolved;
            const Schedule* delivered = result ? &*result : nullptr;
            if (!result && backtracking.bestPartial() && backtracking.bestPartialPlaced() > 0) {
                delivered = &*backtracking.bestPartial();
            }
            if (delivered) {
                for (const auto& entry : delivered->assignments()) collected.assign(entry.id, entry.slot, entry.room);
            }
            if (result) {
                for (const auto& session : cluster.sessions) {
                    if (result->contains(session->id())) ++placed;
                }
                continue;
            }
            placed += backtracking.bestPartialPlaced();
            failed = true;
            break;
        }
        if (placed > bestPlaced) bestPlaced = placed;
        if (!failed) break;
    }
    run.placed = std::max(bestPlaced, 0);
    run.wall = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    return run;
}

}  // namespace morvalen::bench
