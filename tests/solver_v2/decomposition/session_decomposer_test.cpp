/*
 * Checks how sessions are split into clusters and how the clusters are then sorted by the weight
 * that ties them to the rest. The small tests build clusters by hand with made-up weights, so
 * thresholds, ordering, merging and text output are checked without a graph. The last test goes
 * the whole way, from a planned school through session adapters to the sorted result. The tests
 * share no state, and each builds its own input.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "exceptions/errors.h"
#include "solver_v2/decomposition/cluster_ids.h"
#include "solver_v2/decomposition/session_decomposer.h"
#include "support/solver_school.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using namespace morvalen::testing;
using solver::ClusterCoupling;
using solver::SessionCluster;
using solver::SessionDecomposer;

// A lecture session that belongs to the given number of student groups.
class GroupsSession : public solver::LectureSession {
public:
    // The base gets a null pointer, so a test may rely only on what is overridden here: the id and
    // the student groups.
    GroupsSession(std::string id, int groups) : LectureSession(nullptr), _id(std::move(id)), _groups(groups) {}
    std::string id() const override { return _id; }
    std::vector<std::shared_ptr<StudentGroup>> studentGroups() const override {
        std::vector<std::shared_ptr<StudentGroup>> list;
        // Each call makes new groups, all built from "G", so only their number carries meaning; a
        // count of 0 gives an empty list.
        for (int i = 0; i < _groups; ++i) list.push_back(std::make_shared<StudentGroup>("G"));
        return list;
    }

private:
    std::string _id;
    int _groups;
};

// The weights are stored as given and never derived from the sessions, so a test can pick any
// coupling it needs.
SessionCluster clusterOf(std::int64_t id, std::vector<std::pair<std::string, int>> sessions, double internal,
                         double external) {
    SessionCluster cluster;
    cluster.id = id;
    for (const auto& [sessionId, groups] : sessions)
        cluster.sessions.push_back(std::make_shared<GroupsSession>(sessionId, groups));
    cluster.internalWeight = internal;
    cluster.externalWeight = external;
    return cluster;
}

TEST(SessionDecomposer, NoSessionsNoClusters) {
    const auto result = SessionDecomposer().decompose({});
    EXPECT_FALSE(result.priorityCluster);
    EXPECT_EQ(result.totalClusters(), 0u);
    EXPECT_EQ(result.totalSessions(), 0u);
    EXPECT_EQ(result.toString(),
              "DecompositionResult(total: 0 clusters, 0 sessions, priority: 0, independent: 0, weakly coupled: 0, "
              "strongly coupled: 0)");
}

TEST(SessionDecomposer, CouplingSortsTheClusters) {
    struct Case {
        double external;
        ClusterCoupling coupling;
    };
    // 49.9 and 50.0 pin the border from both sides: 50 itself is already strong. NaN compares
    // false with every number, so it must come out as strong and not slip into a looser class.
    for (const auto& c : std::vector<Case>{{0.0, ClusterCoupling::independent},
                                           {49.9, ClusterCoupling::weak},
                                           {50.0, ClusterCoupling::strong},
                                           {120.0, ClusterCoupling::strong},
                                           {std::nan(""), ClusterCoupling::strong}}) {
        EXPECT_EQ(solver::couplingOf(c.external), c.coupling) << c.external;
    }
    EXPECT_EQ(solver::toString(ClusterCoupling::weak), "ClusterCoupling.weak");

    // The weak clusters go in as 30, 10, 20 and must come out ascending as 10, 20, 30. Weight 0
    // goes to independent and 60 to strong; cluster 5 has two sessions, hence 6 sessions in 5
    // clusters.
    const auto result = SessionDecomposer::_classify(
        std::nullopt, {clusterOf(1, {{"a", 1}}, 0, 30), clusterOf(2, {{"b", 1}}, 0, 10), clusterOf(3, {{"c", 1}}, 0, 0),
                       clusterOf(4, {{"d", 1}}, 0, 20), clusterOf(5, {{"e", 1}, {"f", 1}}, 0, 60)});
    ASSERT_EQ(result.weaklyCoupledClusters.size(), 3u);
    EXPECT_EQ(result.weaklyCoupledClusters[0].externalWeight, 10.0);
    EXPECT_EQ(result.weaklyCoupledClusters[1].externalWeight, 20.0);
    EXPECT_EQ(result.weaklyCoupledClusters[2].externalWeight, 30.0);
    EXPECT_EQ(result.independentClusters.size(), 1u);
    EXPECT_EQ(result.stronglyCoupledClusters.size(), 1u);
    EXPECT_EQ(result.totalClusters(), 5u);
    EXPECT_EQ(result.totalSessions(), 6u);
}

TEST(SessionCluster, MergeSumsWithoutRecomputing) {
    // The first cluster gives the id, 7, although 3 is smaller. Weights are plain sums, 10 + 4 and
    // 5 + 1: external weight between the two parts is not moved to internal.
    const auto merged =
        SessionCluster::merge({clusterOf(7, {{"a", 1}}, 10, 5), clusterOf(3, {{"b", 1}, {"c", 1}}, 4, 1)});
    EXPECT_EQ(merged.id, 7);
    EXPECT_EQ(idsOf(merged), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(merged.internalWeight, 14.0);
    EXPECT_EQ(merged.externalWeight, 6.0);
    try {
        SessionCluster::merge({});
        // Reached only if the merge returned without throwing.
        FAIL();
    } catch (const ArgumentError& error) {
        EXPECT_STREQ(error.what(), "Cannot merge empty cluster list");
    }
    // The exact text fixes the key order too, which is not alphabetical, and whole weights keep
    // their ".0".
    EXPECT_EQ(merged.toJson().dump(),
              R"({"id":7,"sessionIDs":["a","b","c"],"internalWeight":14.0,"externalWeight":6.0,"solution":null})");
    EXPECT_EQ(
        merged.toString(),
        "SessionCluster(id: 7, size: 3, coupling: ClusterCoupling.weak, internal: 14.0, external: 6.0, solved: false)");
    // Equality looks at neither sessions nor weights: an empty cluster with id 7 and zero weights
    // still equals the merged one.
    EXPECT_EQ(merged, clusterOf(7, {}, 0, 0));
}

TEST(SessionDecomposer, ASchoolDecomposesIntoItsClusters) {
    // Teacher 1 holds six sessions of group 11; the two sessions of group 12 share nothing with them.
    SchoolPlan plan;
    plan.teacher(1).teacher(2).group(11).group(12, 2).lecture(21, 11, {1}).lecture(22, 12, {2}, {}, 0, "lab");
    std::vector<std::shared_ptr<solver::V1SessionAdapter>> sessions;
    for (int id = 1; id <= 6; ++id) plan.session(id, 21);
    plan.session(7, 22).session(8, 22);
    auto school = plan.build();
    // Ids are added in ascending order, which the expected "7", "8" below relies on.
    for (int id = 1; id <= 8; ++id) sessions.push_back(adapterOf(*school, id));
    int yields = 0;
    const auto result = SessionDecomposer().decompose(sessions, YieldHook([&yields] { ++yields; }));
    // Only some yield is required, so the number of passes may change without breaking this test.
    EXPECT_GT(yields, 0);
    EXPECT_FALSE(result.priorityCluster);
    EXPECT_EQ(result.totalSessions(), 8u);
    // With nothing shared between the groups, no edge leaves either cluster, so both have external
    // weight 0. The assertion also guards the indexing below.
    ASSERT_EQ(result.independentClusters.size(), 2u);
    EXPECT_EQ(result.independentClusters[0].size(), 6u);
    EXPECT_EQ(idsOf(result.independentClusters[1]), (std::vector<std::string>{"7", "8"}));
}

}  // namespace
}  // namespace morvalen
