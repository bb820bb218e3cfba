/*
 * Checks the state behind the problems list: the problems it holds, the filters laid over them,
 * the panel height and the automatic check schedule. Problems enter through updateProblems, the
 * filters are set one by one, and _getFilteredProblems gives what passes all of them in the given
 * order. The fixture counts notifications, so several tests also fix how often listeners are
 * called. Counts by severity are taken from the held problems, not from the filtered ones.
 */
#include "feedback/problems_panel.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/problem_titles.h"
#include "utils/developer_log.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

// Builds a problem without a source. The severity is passed explicitly, so the default that goes
// with the problem type plays no part in these tests.
TimetableProblem problem(std::string title, ProblemSeverity severity, std::optional<std::string> entityType = {},
                         std::string description = "") {
    return TimetableProblem(std::move(title), std::move(description), nullptr,
                            {.entityType = std::move(entityType), .severity = severity});
}

using testing::titlesOf;

// The order of the members matters: notified is set before the listener that raises it is added,
// and connection is destroyed before the panel it came from.
struct ProblemsPanelModel : ::testing::Test {
    ProblemsPanel panel;
    int notified = 0;
    Connection connection = panel.addListener([this] { ++notified; });
};

TEST_F(ProblemsPanelModel, StartsExpandedWithEverySeverityAndNoFilters) {
    EXPECT_TRUE(panel.expanded());
    // The starting height is below 160, the least that setHeight stores for an ordinary number, so
    // a new panel has a height that setHeight would not give.
    EXPECT_DOUBLE_EQ(panel.height(), 150.0);
    EXPECT_EQ(panel.visibleSeverities(),
              (std::vector<ProblemSeverity>{ProblemSeverity::error, ProblemSeverity::warning, ProblemSeverity::info}));
    EXPECT_EQ(panel.searchText(), "");
    EXPECT_FALSE(panel.entityTypeFilter().has_value());
    EXPECT_FALSE(panel.autoCheckStartTime().has_value());
    EXPECT_EQ(panel.autoCheckInterval(), std::chrono::seconds(300));
}

TEST_F(ProblemsPanelModel, UpdateCopiesInOrderCountsIgnoreFiltersAndClearEmpties) {
    LogCapture capture;
    std::vector<TimetableProblem> given = {problem("a", ProblemSeverity::error), problem("b", ProblemSeverity::warning),
                                           problem("c", ProblemSeverity::error), problem("d", ProblemSeverity::info)};
    panel.updateProblems(given);
    // Emptying the caller's list shows that the panel keeps its own copy.
    given.clear();
    EXPECT_EQ(titlesOf(panel.problems()), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_TRUE(capture.contains("ProblemsPanel: updateProblems called with 4 problems"));
    EXPECT_TRUE(capture.contains("ProblemsPanel: _problems now has 4 items"));

    // Both filters together let nothing through, since no title or description holds "zzz", yet
    // the counts stay at 2, 1 and 1.
    panel.setSeverityFilter({ProblemSeverity::info});
    panel.setSearchFilter("zzz");
    EXPECT_EQ(panel.errorCount(), 2u);
    EXPECT_EQ(panel.warningCount(), 1u);
    EXPECT_EQ(panel.infoCount(), 1u);
    EXPECT_TRUE(panel._getFilteredProblems().empty());

    panel.clearProblems();
    EXPECT_TRUE(panel.problems().empty());
    // One notification each for the update, the severity filter, the search filter and the
    // clearing.
    EXPECT_EQ(notified, 4);
}

// A chip's value admits its chip's types in every spelling; a lecture is a lecture, not a course.
TEST_F(ProblemsPanelModel, EntityChipFilterAdmitsTheChipsTypes) {
    panel.updateProblems({problem("course", ProblemSeverity::error, "Course"),
                          problem("lecture", ProblemSeverity::error, "CourseLecture"),
                          problem("snake", ProblemSeverity::error, "course_lecture"),
                          problem("group lecture", ProblemSeverity::error, "GroupLecture"),
                          problem("none", ProblemSeverity::error)});
    // "CourseLecture" begins with "Course" too, so a plain prefix match would wrongly let it in
    // here.
    panel.setEntityTypeFilter("Course");
    EXPECT_EQ(titlesOf(panel._getFilteredProblems()), (std::vector<std::string>{"course"}));
    panel.setEntityTypeFilter("Lecture");
    EXPECT_EQ(titlesOf(panel._getFilteredProblems()), (std::vector<std::string>{"lecture", "snake", "group lecture"}));
    // Lifting the filter also brings back the problem without an entity type, which neither chip
    // admitted.
    panel.setEntityTypeFilter(std::nullopt);
    EXPECT_EQ(panel._getFilteredProblems().size(), 5u);
}

// A filter text that is no chip's value stays a case-sensitive prefix of the entity type.
TEST_F(ProblemsPanelModel, OtherEntityFilterIsACaseSensitivePrefix) {
    panel.updateProblems({problem("multi", ProblemSeverity::error, "MultiSession"),
                          problem("lower", ProblemSeverity::error, "multi_session"),
                          problem("none", ProblemSeverity::error)});
    // "multi_session" differs in its first letter's case and is left out, as is the problem
    // without a type.
    panel.setEntityTypeFilter("Multi");
    EXPECT_EQ(titlesOf(panel._getFilteredProblems()), (std::vector<std::string>{"multi"}));
}

TEST_F(ProblemsPanelModel, SearchIgnoresCaseInTitleAndDescriptionButNotHiddenSeverities) {
    LogCapture capture;
    std::vector<std::string> traced;
    // setWriter hands back the writer it replaces. The new one holds a reference to traced, so the
    // old one has to be restored before this test ends.
    const auto previousWriter = DeveloperLog::setWriter([&](std::string_view line) { traced.emplace_back(line); });
    // The first problem matches by title and the second by description. The third matches the text
    // but has a severity that is switched off, and the fourth does not match at all.
    panel.updateProblems({problem("room overbooked", ProblemSeverity::error),
                          problem("Other", ProblemSeverity::warning, {}, "the Room is full"),
                          problem("room hidden", ProblemSeverity::info), problem("unrelated", ProblemSeverity::error)});
    panel.setSeverityFilter({ProblemSeverity::error, ProblemSeverity::warning});
    panel.setSearchFilter("ROOM");
    // This call writes the trace lines checked below, so it has to run while the replaced writer
    // is still in place.
    EXPECT_EQ(titlesOf(panel._getFilteredProblems()), (std::vector<std::string>{"room overbooked", "Other"}));
    DeveloperLog::setWriter(previousWriter);
    // Both trace lines of every filtering (every redraw of the list) go to the developer log,
    // not the console.
    for (const std::string trace : {"ProblemsPanel: _getFilteredProblems called. Total: 4, Filters: "
                                    "{ProblemSeverity.error, ProblemSeverity.warning}, Search: ROOM",
                                    "ProblemsPanel: Returning 2 filtered problems"}) {
        EXPECT_NE(std::find(traced.begin(), traced.end(), trace), traced.end()) << trace;
        EXPECT_FALSE(capture.contains(trace)) << trace;
    }
}

TEST_F(ProblemsPanelModel, HeightIsBroughtIntoRange) {
    // Pairs of given and stored height. Values below 160 or above 200 move to the nearer bound,
    // and the bounds themselves are kept.
    const std::pair<double, double> cases[] = {{100, 160}, {500, 200}, {180, 180}, {160, 160}, {200, 200}};
    for (const auto& [given, stored] : cases) {
        panel.setHeight(given);
        EXPECT_DOUBLE_EQ(panel.height(), stored) << given;
    }
    // Not-a-number is stored as it is instead of being moved to a bound.
    panel.setHeight(std::nan(""));
    EXPECT_TRUE(std::isnan(panel.height()));
    // Five calls from the table and one with not-a-number. Each stored height differs from the one
    // before it (160, 200, 180, 160, 200), which matters if the table is reordered.
    EXPECT_EQ(notified, 6);
}

TEST_F(ProblemsPanelModel, AutoCheckScheduleNotifiesOnlyWhenItChanges) {
    const auto start = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    panel.setAutoCheckSchedule(start);
    // The same start time again changes nothing and must stay silent, so the count is still 1.
    panel.setAutoCheckSchedule(start);
    EXPECT_EQ(panel.autoCheckStartTime(), start);
    EXPECT_EQ(notified, 1);
    panel.setAutoCheckSchedule(std::nullopt);
    EXPECT_FALSE(panel.autoCheckStartTime().has_value());
    EXPECT_EQ(notified, 2);
}

}  // namespace
}  // namespace morvalen
