#include "solver_v2/graph/constraint_graph_builder.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "solver_v2/core/solver_session.h"

namespace morvalen::solver {

namespace {

constexpr std::size_t rowsPerYield = 20;

// Sessions by what they hold: the pairs that share a teacher, a group, a specific room or a
// diversification group are the only ones that can compete for a time. Pairs tied only by their
// course or their lecture type would make the graph complete (every course lecture has a type)
// without telling the decomposition anything it can cut along.
class Buckets {
public:
    void add(std::int64_t key, std::uint32_t session) { _members[key].push_back(session); }
    const std::vector<std::uint32_t>* find(std::int64_t key) const {
        const auto found = _members.find(key);
        return found == _members.end() ? nullptr : &found->second;
    }

private:
    std::unordered_map<std::int64_t, std::vector<std::uint32_t>> _members;
};

}  // namespace

SessionGraph ConstraintGraphBuilder::build(const std::vector<std::shared_ptr<V1SessionAdapter>>& sessions,
                                           const YieldHook& yield) const {
    SessionGraph graph;
    const auto n = sessions.size();
    std::vector<EdgeWeightCalculator::Features> features;
    features.reserve(n);
    Buckets byProfessor;
    Buckets byGroup;
    Buckets byRoom;
    Buckets byDiverGroup;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& session = sessions[i];
        graph.addNode(session, session->isFixed());
        features.push_back(EdgeWeightCalculator::featuresOf(*session));
        const auto& f = features.back();
        const auto index = static_cast<std::uint32_t>(i);
        for (const auto professor : f.professorIds) byProfessor.add(professor, index);
        for (const auto group : f.groupIds) byGroup.add(group, index);
        if (f.preferredRoomId) byRoom.add(*f.preferredRoomId, index);
        if (f.diverClass) byDiverGroup.add(f.diverClass->diverGroupId, index);
        if ((i + 1) % (rowsPerYield * 8) == 0) yield();
    }

    // Row j takes its later partners in ascending order, so both rows stay sorted as they grow.
    std::vector<std::uint32_t> seenBy(n, UINT32_MAX);
    std::vector<std::uint32_t> partners;
    const auto collect = [&](const std::vector<std::uint32_t>* members, std::uint32_t j) {
        if (!members) return;
        // Members are ascending: the later ones follow j.
        auto at = std::upper_bound(members->begin(), members->end(), j);
        for (; at != members->end(); ++at) {
            if (seenBy[*at] == j) continue;
            seenBy[*at] = j;
            partners.push_back(*at);
        }
    };
    for (std::size_t j = 0; j < n; ++j) {
        const auto& f = features[j];
        const auto index = static_cast<std::uint32_t>(j);
        partners.clear();
        for (const auto professor : f.professorIds) collect(byProfessor.find(professor), index);
        for (const auto group : f.groupIds) collect(byGroup.find(group), index);
        if (f.preferredRoomId) collect(byRoom.find(*f.preferredRoomId), index);
        if (f.diverClass) collect(byDiverGroup.find(f.diverClass->diverGroupId), index);
        std::sort(partners.begin(), partners.end());
        for (const auto k : partners) {
            const int weight = EdgeWeightCalculator::weightOf(f, features[k]);
            if (weight > 0) graph.appendEdge(j, k, static_cast<SessionGraph::Weight>(weight));
        }
        if ((j + 1) % rowsPerYield == 0) yield();
    }
    return graph;
}

}  // namespace morvalen::solver
