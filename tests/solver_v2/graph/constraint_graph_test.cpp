#include <gtest/gtest.h>

#include "exceptions/errors.h"
#include "solver_v2/graph/constraint_graph_builder.h"
#include "solver_v2/graph/diver_session_class.h"
#include "support/solver_school.h"

namespace morvalen {
namespace {

using namespace morvalen::testing;
using solver::ConstraintGraphBuilder;
using solver::DiverSessionClass;
using solver::SessionGraph;
using solver::V1SessionAdapter;

std::vector<std::shared_ptr<V1SessionAdapter>> adapters(const School& school, const std::vector<int>& ids) {
    std::vector<std::shared_ptr<V1SessionAdapter>> list;
    for (int id : ids) list.push_back(adapterOf(school, id));
    return list;
}

TEST(ConstraintGraph, EmptyListGivesAnEmptyGraph) {
    const auto graph = ConstraintGraphBuilder().build({});
    EXPECT_EQ(graph.nodeCount(), 0u);
    EXPECT_EQ(graph.totalEdgeWeight(), 0.0);
    EXPECT_EQ(graph.edgeCount(), 0u);
    EXPECT_EQ(graph.toString(), "SessionGraph(nodes: 0, edges: 0, totalWeight: 0.0)");
}

TEST(ConstraintGraph, WeightsOfSharedResources) {
    // Sessions 1, 2: one group lecture (teacher 1, room 1). Session 3: group 12 of the same
    // course, teacher 2, type "lab". Session 4: another course, teacher 3, type "art".
    SchoolPlan plan;
    plan.teacher(1).teacher(2).teacher(3).room(1).group(11).group(12).group(21, 2);
    plan.lecture(21, 11, {1}, {1}).lecture(22, 12, {2}, {}, 0, "lab").lecture(23, 21, {3}, {}, 0, "art");
    plan.session(1, 21).session(2, 21).session(3, 22).session(4, 23);
    auto school = plan.build();
    const auto graph = ConstraintGraphBuilder().build(adapters(*school, {1, 2, 3, 4}));
    EXPECT_EQ(graph.weightBetween("1", "2"), 330.0);
    // Sessions that share no teacher, group, room or diversification group never compete for a
    // time: the same course alone makes no edge (it would tie every pair of a school together).
    EXPECT_EQ(graph.weightBetween("1", "3"), 0.0);
    EXPECT_EQ(graph.weightBetween("3", "4"), 0.0);
    EXPECT_EQ(graph.getNodeDegree("4"), 0.0);
    EXPECT_EQ(graph.getNodeDegree("1"), 330.0);
    EXPECT_EQ(graph.getNodeDegree("missing"), 0.0);
    EXPECT_EQ(graph.edgeCount(), 1u);
    EXPECT_EQ(graph.totalEdgeWeight(), 330.0);
    EXPECT_EQ(graph.node(0).toString(), "SessionNode(L21, fixed: false)");
    EXPECT_EQ(solver::EdgeWeightCalculator().calculate(*adapterOf(*school, 1), *adapterOf(*school, 2)), 330.0);

    V1SessionAdapter orphan(nullptr, school->findSessionById("1"));
    EXPECT_THROW(solver::EdgeWeightCalculator().calculate(orphan, *adapterOf(*school, 1)), StateError);
}

TEST(ConstraintGraph, ASecondTeacherTiesSessionsToo) {
    // Session 1 is taught by teachers 1 and 2, session 2 by 3 and 2, in groups of two courses:
    // only the common second teacher ties them (plus their shared lecture type).
    SchoolPlan plan;
    plan.teacher(1).teacher(2).teacher(3).group(11).group(21, 2);
    plan.lecture(21, 11, {1, 2}).lecture(22, 21, {3, 2}).session(1, 21).session(2, 22);
    auto school = plan.build();
    const auto graph = ConstraintGraphBuilder().build(adapters(*school, {1, 2}));
    EXPECT_EQ(graph.weightBetween("1", "2"), 110.0);
    EXPECT_EQ(graph.edgeCount(), 1u);
}

TEST(ConstraintGraph, YieldsAfterEveryTwentyRows) {
    SchoolPlan plan;
    plan.group(11).lecture(21, 11);
    std::vector<int> ids;
    for (int id = 1; id <= 45; ++id) {
        plan.session(id, 21);
        ids.push_back(id);
    }
    auto school = plan.build();
    int yields = 0;
    const auto graph = ConstraintGraphBuilder().build(adapters(*school, ids), YieldHook([&yields] { ++yields; }));
    EXPECT_EQ(yields, 2);
    EXPECT_EQ(graph.edgeCount(), 45u * 44u / 2u);
}

// Diversification group 19 is fed by groups 11 and 12; group 18 by group 13.
TEST(DiverSessionClass, CouplingOfFeederAndMainSessions) {
    SchoolPlan plan;
    plan.group(11).group(12).group(13).group(19).group(18);
    plan.groupJson(19)["kind"] = "diversification";
    plan.groupJson(19)["feederGroupIds"] = {11, 12};
    plan.groupJson(18)["kind"] = "diversification";
    plan.groupJson(18)["feederGroupIds"] = {13};
    plan.lecture(21, 11).lecture(22, 11).lecture(91, 19).lecture(92, 19).lecture(93, 19).lecture(81, 18);
    plan.lecture(24, 12, {}, {}, -10);
    const auto role = [&plan](int courseLecture, const char* name, int topic) {
        plan.courseLecture(courseLecture)["diverRole"] = name;
        plan.courseLecture(courseLecture)["diverTopicId"] = topic;
    };
    role(1022, "substitute", 1);
    role(1091, "main", 1);
    role(1092, "main", 1);
    role(1093, "main", 2);
    role(1081, "main", 1);
    plan.session(1, 21).session(2, 22).session(3, 91).session(4, 92).session(5, 93).session(6, 24).session(7, 81);
    auto school = plan.build();
    const auto classOf = [&school](int id) { return DiverSessionClass::of(*adapterOf(*school, id)); };
    ASSERT_TRUE(classOf(1));
    EXPECT_EQ(*classOf(1), (DiverSessionClass{19, std::nullopt, false}));
    EXPECT_EQ(*classOf(2), (DiverSessionClass{19, 1, false}));
    EXPECT_EQ(*classOf(3), (DiverSessionClass{19, 1, true}));
    EXPECT_FALSE(classOf(6)) << "a lunch pseudo-lecture";

    // 1-2: a feeder's common lecture and a substitute lecture never share a time (the
    // diversification students follow one of them), so they conflict like any two tags.
    struct Case {
        int a;
        int b;
        int weight;
    };
    for (const auto& c : std::vector<Case>{
             {1, 3, 100}, {3, 1, 100}, {3, 4, 90}, {3, 5, 100}, {2, 3, 90}, {2, 5, 100}, {3, 7, 0}, {1, 2, 100}}) {
        EXPECT_EQ(DiverSessionClass::couplingWeight(classOf(c.a), classOf(c.b)), c.weight) << c.a << "-" << c.b;
    }
    // The graph carries the term on top of the shared group: 100 + 90 + 40 + 10.
    const auto graph = ConstraintGraphBuilder().build(adapters(*school, {3, 4}));
    EXPECT_EQ(graph.weightBetween("3", "4"), 240.0);
}

}  // namespace
}  // namespace morvalen
