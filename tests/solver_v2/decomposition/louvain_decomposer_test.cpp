#include <gtest/gtest.h>

#include <array>

#include "exceptions/errors.h"
#include "solver_v2/decomposition/cluster_ids.h"
#include "solver_v2/decomposition/louvain_decomposer.h"

namespace morvalen {
namespace {

using solver::LouvainDecomposer;
using solver::SessionCluster;
using solver::SessionGraph;

// A solver session that is only an id.
class Stub : public solver::Session {
public:
    explicit Stub(std::string id) : _id(std::move(id)) {}
    std::string id() const override { return _id; }
    std::string name() const override { return _id; }
    int durationMinutes() const override { return 60; }
    std::string toString() const override { return "Stub(" + _id + ")"; }
    bool equals(const solver::Session& other) const override { return other.id() == _id; }

private:
    std::string _id;
};

// n nodes "s0".."s(n-1)"; labels from firstLabel on.
SessionGraph graphOf(int n, const std::vector<std::array<int, 3>>& edges = {}, std::int64_t firstLabel = 0) {
    SessionGraph graph;
    for (int i = 0; i < n; ++i) graph.addNode(std::make_shared<Stub>("s" + std::to_string(i)), false, firstLabel + i);
    for (const auto& [a, b, weight] : edges) {
        graph.setWeight(static_cast<std::size_t>(a), static_cast<std::size_t>(b),
                        static_cast<SessionGraph::Weight>(weight));
    }
    return graph;
}

using testing::idsOf;

std::vector<std::size_t> sizesOf(const std::vector<SessionCluster>& clusters) {
    std::vector<std::size_t> sizes;
    for (const auto& cluster : clusters) sizes.push_back(cluster.size());
    return sizes;
}

TEST(LouvainDecomposer, WithoutEdgesEverythingMergesInNodeOrder) {
    EXPECT_TRUE(LouvainDecomposer().decompose(SessionGraph()).empty());
    const auto clusters = LouvainDecomposer().decompose(graphOf(4, {}, 9));
    ASSERT_EQ(clusters.size(), 1u);
    EXPECT_EQ(clusters[0].id, 9);
    EXPECT_EQ(idsOf(clusters[0]), (std::vector<std::string>{"s0", "s1", "s2", "s3"}));
}

TEST(LouvainDecomposer, OversizedClustersEndInChunksOfFifty) {
    int yields = 0;
    const auto clusters = LouvainDecomposer().decompose(graphOf(120, {}, 7), 0, YieldHook([&yields] { ++yields; }));
    EXPECT_EQ(sizesOf(clusters), (std::vector<std::size_t>{50, 50, 20}));
    ASSERT_EQ(clusters.size(), 3u);
    EXPECT_EQ(clusters[0].id, 7000);
    EXPECT_EQ(clusters[1].id, 7001);
    EXPECT_EQ(clusters[2].id, 7002);
    EXPECT_EQ(clusters[1].sessions.front()->id(), "s50");
    EXPECT_EQ(yields, 4) << "one pass at each of the depths 0 to 3";

    SessionCluster big;
    big.id = 3;
    const auto graph = graphOf(51, {{0, 50, 10}});
    big.sessions = graph.sessions();
    const auto chunks = LouvainDecomposer()._forceSplit(big, graph);
    EXPECT_EQ(sizesOf(chunks), (std::vector<std::size_t>{50, 1}));
    EXPECT_EQ(chunks[1].id, 3001);
    EXPECT_EQ(chunks[0].externalWeight, 10.0);
    EXPECT_EQ(chunks[1].externalWeight, 10.0);
}

TEST(LouvainDecomposer, PassesRunUntilNothingMovesOrTheLimit) {
    int yields = 0;
    const YieldHook count([&yields] { ++yields; });
    LouvainDecomposer().decompose(graphOf(3, {{0, 1, 10}, {1, 2, 10}, {0, 2, 10}}), 0, count);
    EXPECT_EQ(yields, 100) << "a triangle never settles";

    yields = 0;
    const auto path = LouvainDecomposer().decompose(
        graphOf(6, {{0, 1, 10}, {1, 2, 10}, {2, 3, 10}, {3, 4, 10}, {4, 5, 10}}), 0, count);
    EXPECT_EQ(yields, 5);
    ASSERT_EQ(path.size(), 1u);
    EXPECT_EQ(path[0].size(), 6u);
    EXPECT_EQ(path[0].internalWeight, 50.0);
    EXPECT_EQ(path[0].externalWeight, 0.0);
}

TEST(LouvainDecomposer, SmallClustersJoinTheirStrongestTieAndKeepEverySession) {
    // Two large clusters that carry the same id (as labels of nested decompositions may) and a
    // small one tied to the second: the merge must replace the second, not the first.
    const auto graph = graphOf(12, {{10, 6, 5}, {11, 10, 5}});
    const auto all = graph.sessions();
    const auto clusterOf = [&all](std::int64_t id, int first, int last) {
        SessionCluster cluster;
        cluster.id = id;
        cluster.sessions.assign(all.begin() + first, all.begin() + last);
        return cluster;
    };
    const auto result =
        LouvainDecomposer()._enforceMinimumSize({clusterOf(4, 0, 5), clusterOf(4, 5, 10), clusterOf(8, 10, 12)}, graph);
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(idsOf(result[0]), (std::vector<std::string>{"s0", "s1", "s2", "s3", "s4"}));
    EXPECT_EQ(idsOf(result[1]), (std::vector<std::string>{"s5", "s6", "s7", "s8", "s9", "s10", "s11"}));
    EXPECT_EQ(result[1].internalWeight, 10.0);

    // An untied small cluster stays and may absorb a later one tied to it.
    const auto untied = LouvainDecomposer()._enforceMinimumSize(
        {clusterOf(1, 0, 5), clusterOf(2, 10, 11), clusterOf(3, 11, 12)}, graph);
    EXPECT_EQ(sizesOf(untied), (std::vector<std::size_t>{5, 2}));
    EXPECT_EQ(untied[1].id, 2);
}

TEST(LouvainDecomposer, NestedPartsCountTheEdgesThatLeaveThemInTheWholeGraph) {
    // Three blocks of 70 sessions, each a ring with chords (one community too large for a
    // cluster, so it is decomposed again on its own), tied to each other by a few teachers only.
    // A part of a nested decomposition whose ties all lead out of its block must not count as
    // independent: it would be placed last, into whatever the others left.
    constexpr int block = 70;
    std::vector<std::array<int, 3>> edges;
    for (int b = 0; b < 3; ++b) {
        for (int i = 0; i < block; ++i) {
            edges.push_back({b * block + i, b * block + (i + 1) % block, 100});
            edges.push_back({b * block + i, b * block + (i + 7) % block, 100});
        }
    }
    for (int i = 0; i < block; i += 10) edges.push_back({i, block + i + 3, 100});
    for (int i = 5; i < block; i += 10) edges.push_back({block + i, 2 * block + i + 2, 100});
    const auto graph = graphOf(3 * block, edges);

    const auto clusters = LouvainDecomposer().decompose(graph);
    ASSERT_GT(clusters.size(), 3u);
    std::size_t sessions = 0;
    for (const auto& cluster : clusters) {
        sessions += cluster.size();
        std::vector<char> inside(graph.nodeCount(), 0);
        for (const auto& session : cluster.sessions) inside[*graph.indexOf(session->id())] = 1;
        double leaving = 0.0;
        for (const auto& session : cluster.sessions) {
            for (const auto& edge : graph.row(*graph.indexOf(session->id()))) {
                if (!inside[edge.to]) leaving += edge.weight;
            }
        }
        EXPECT_EQ(cluster.externalWeight, leaving) << cluster.toString();
    }
    EXPECT_EQ(sessions, graph.nodeCount());
}

TEST(LouvainDecomposer, MergingNothingFails) {
    const auto graph = graphOf(1);
    try {
        LouvainDecomposer()._mergeAndRecalculateWeights({}, graph);
        FAIL();
    } catch (const ArgumentError& error) {
        EXPECT_STREQ(error.what(), "Cannot merge empty cluster list");
    }
}

}  // namespace
}  // namespace morvalen
