/*
 * Checks that problem severities and problem types survive the trip to a name and back, that
 * severities rank from info up to error, and that text matching no name exactly yields nullopt.
 */
#include "objects/problem_severity.h"

#include <gtest/gtest.h>

#include <set>

namespace morvalen {
namespace {

TEST(ProblemSeverity, OrderedAndStoredByName) {
    EXPECT_LT(ProblemSeverity::info, ProblemSeverity::warning);
    EXPECT_LT(ProblemSeverity::warning, ProblemSeverity::error);
    EXPECT_EQ(nameOf(ProblemSeverity::warning), "warning");
    EXPECT_EQ(problemSeverityFromName("warning"), ProblemSeverity::warning);
    EXPECT_EQ(toString(ProblemSeverity::error), "ProblemSeverity.error");
    for (ProblemSeverity s : allProblemSeverities) {
        EXPECT_EQ(problemSeverityFromName(nameOf(s)), s);
    }
    // Lookup is case-sensitive and by name only, so neither a capital letter nor a digit finds a
    // value.
    EXPECT_EQ(problemSeverityFromName("Warning"), std::nullopt);
    EXPECT_EQ(problemSeverityFromName("1"), std::nullopt);
}

TEST(ProblemType, EveryValueRoundTripsByName) {
    std::set<std::string_view> names;
    for (ProblemType t : allProblemTypes) {
        EXPECT_EQ(problemTypeFromName(nameOf(t)), t) << nameOf(t);
        names.insert(nameOf(t));
    }
    // Two types sharing a name would shrink the set, and adding or removing a type changes its
    // size, so this number must follow the enum.
    EXPECT_EQ(names.size(), 68u);
    EXPECT_EQ(nameOf(ProblemType::none), "none");
    EXPECT_EQ(nameOf(ProblemType::sessionsFromProfessorColliding), "sessionsFromProfessorColliding");
    EXPECT_EQ(toString(ProblemType::roomOverbooked), "ProblemType.roomOverbooked");
    for (const char* unknown : {"", "None", "roomoverbooked", "zzz", "aaa"}) {
        EXPECT_EQ(problemTypeFromName(unknown), std::nullopt) << unknown;
    }
}

}  // namespace
}  // namespace morvalen
