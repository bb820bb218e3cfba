// The problems panel's, rail's and countdown's rules, without any widget.

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "feedback/problems_panel.h"
#include "objects/mv_object.h"
#include "objects/school.h"
#include "services/localization/app_strings.h"
#include "ui/problems/auto_check_countdown_model.h"
#include "ui/problems/problem_list_layout.h"
#include "ui/problems/problems_panel_rules.h"
#include "ui/problems/problems_rail_rules.h"

namespace morvalen {
namespace {

using namespace problems_view;
using namespace std::chrono_literals;

// Only the title and severity are required, so each case spells out just the fields it is about.
// An omitted entity type or id stays nullopt, which is different from an empty text, and an
// omitted source is a null pointer.
TimetableProblem ruleProblem(std::string title, ProblemSeverity severity, std::optional<std::string> entityType = {},
                             std::string description = "", std::shared_ptr<MVObject> source = nullptr,
                             std::optional<std::string> entityId = {}, ProblemType type = ProblemType::none) {
    return TimetableProblem(std::move(title), std::move(description), std::move(source),
                            {.entityId = std::move(entityId),
                             .entityType = std::move(entityType),
                             .problemType = type,
                             .severity = severity});
}

// Keeps the order of the list, so comparing the result with expected titles checks the order of
// the problems as well as which ones are there.
std::vector<std::string> ruleTitles(const std::vector<TimetableProblem>& problems) {
    std::vector<std::string> titles;
    for (const auto& problem : problems) titles.push_back(problem.title());
    return titles;
}

TEST(AutoCheckCountdownRules, ProgressAndLabelFollowTheClock) {
    // A fixed instant stands for the start of the countdown. With "now" passed in as well, no case
    // depends on the machine's clock.
    const auto reference = std::chrono::system_clock::time_point(1'700'000'000s);
    struct Case {
        std::chrono::milliseconds elapsed;
        double progress;
        const char* label;
    };
    // The full span is 300 seconds. Progress is elapsed time over that span, held between 0 and 1:
    // 420 s still gives 1.0 and "0:00", and a clock 5 s behind the start gives 0.0 and "5:00". The
    // label rounds the time left to the nearest second with halves going up: 240.6 s elapsed
    // leaves 59.4 s and reads "0:59", 240.5 s leaves 59.5 s and reads "1:00", 238.5 s leaves 61.5
    // s and reads "1:02".
    const std::vector<Case> cases{
        {0ms, 0.0, "5:00"},         {150'000ms, 0.5, "2:30"},     {300'000ms, 1.0, "0:00"},   {420'000ms, 1.0, "0:00"},
        {240'600ms, 0.802, "0:59"}, {240'500ms, 0.80166, "1:00"}, {238'500ms, 0.795, "1:02"}, {-5'000ms, 0.0, "5:00"},
    };
    for (const auto& c : cases) {
        const auto face = countdownAt(reference, reference + c.elapsed);
        EXPECT_NEAR(face.progress, c.progress, 1e-4) << c.elapsed.count();
        EXPECT_EQ(face.label, c.label) << c.elapsed.count();
    }
}

TEST(AutoCheckCountdownRules, SweepStartsAtTwelveAndRunsClockwise) {
    // A side of 14 gives a radius of 7. The ring is stroked 1 wide along its centre line, so a
    // ring radius of 7 - 0.5 = 6.5 puts its outer edge exactly on the circle.
    const auto empty = sweepGeometry(14, 0.0);
    EXPECT_FALSE(empty.hasSector);
    EXPECT_DOUBLE_EQ(empty.radius, 7.0);
    EXPECT_DOUBLE_EQ(empty.ringRadius, 6.5);
    EXPECT_DOUBLE_EQ(empty.ringWidth, 1.0);

    // Half: twelve to six o'clock through three (the right half on screen, y down).
    const auto half = sweepGeometry(14, 0.5);
    EXPECT_TRUE(half.hasSector);
    EXPECT_DOUBLE_EQ(half.startAngle, -std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(half.endAngle, std::numbers::pi / 2);
    // Halfway between -π/2 and π/2 is 0, whose cosine is 1, so that point of the arc lies a full
    // radius to the right of the centre. A sweep running the other way would put it on the left.
    const double midAngle = (half.startAngle + half.endAngle) / 2;
    EXPECT_GT(half.centreX + half.radius * std::cos(midAngle), half.centreX);

    const auto full = sweepGeometry(14, 1.0);
    // The whole turn has to stay 2π. Start and end point the same way at that moment, so angles
    // reduced to a single turn would leave a sector of no width.
    EXPECT_DOUBLE_EQ(full.endAngle - full.startAngle, 2 * std::numbers::pi);
}

TEST(AutoCheckCountdownRules, RepaintsOnAnyChangeAndAlwaysForNotANumber) {
    const Rgba a = Rgba::hex(0x1E63D0);
    const Rgba b = Rgba::hex(0xE7EFFC);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(shouldRepaint({0.5, a, b}, {0.5, a, b}));
    EXPECT_TRUE(shouldRepaint({0.6, a, b}, {0.5, a, b}));
    EXPECT_TRUE(shouldRepaint({0.5, b, b}, {0.5, a, b}));
    EXPECT_TRUE(shouldRepaint({0.5, a, a}, {0.5, a, b}));
    // NaN compares unequal even to itself, so two identical NaN faces still count as changed. A
    // shortcut that treats equal-looking faces as the same would break this case.
    EXPECT_TRUE(shouldRepaint({nan, a, b}, {nan, a, b}));
    EXPECT_TRUE(shouldRepaint({0.5, a, b}, {nan, a, b}));
}

// GoogleTest builds a new fixture object for each test, so problems and filters set on the model
// in one test do not reach the next.
struct ProblemsPanelRules : ::testing::Test {
    ProblemsPanel model;
    S texts = appStrings();
};

TEST_F(ProblemsPanelRules, EmptyModelShowsNoBadgesAndTheCheckMark) {
    for (const auto& badge : severityBadges(model)) EXPECT_FALSE(badge.shown);
    // An empty model and a model whose problems are all filtered out give different texts and
    // icons. This is the first case; the next test covers the second.
    const auto state = emptyStateOf(model, 200, texts);
    EXPECT_EQ(state.text, "No problems");
    EXPECT_EQ(state.icon, EmptyIcon::checkMark);
    // At 60 pixels or less only the text remains.
    EXPECT_EQ(emptyStateOf(model, 60, texts).icon, EmptyIcon::none);
    // 61 is the smallest whole height that still gets the icon, which pins the limit from above as
    // 60 does from below.
    EXPECT_EQ(emptyStateOf(model, 61, texts).icon, EmptyIcon::checkMark);
}

TEST_F(ProblemsPanelRules, EverySeverityOffDimsTheBadgesAndATapTurnsOneBackOn) {
    // Info gets two problems and the others one each, so the count "2" checked further down can
    // belong to no other badge.
    model.updateProblems({ruleProblem("a", ProblemSeverity::error), ruleProblem("b", ProblemSeverity::warning),
                          ruleProblem("c", ProblemSeverity::info), ruleProblem("d", ProblemSeverity::info)});
    for (ProblemSeverity severity : severityOrder) setSeverityShown(model, severity, false);
    EXPECT_TRUE(model._getFilteredProblems().empty());
    // Problems exist but none passes the filter, hence "No matches" and the filter icon instead of
    // the check mark. The small-height rule holds here too.
    const auto state = emptyStateOf(model, 200, texts);
    EXPECT_EQ(state.text, "No matches");
    EXPECT_EQ(state.icon, EmptyIcon::filter);
    EXPECT_EQ(emptyStateOf(model, 40, texts).icon, EmptyIcon::none);
    for (const auto& badge : severityBadges(model)) {
        // Whether a badge is shown depends on its severity having problems, and dimming depends on
        // the filter. A badge that vanished when switched off would leave nothing to tap to bring
        // it back.
        EXPECT_TRUE(badge.shown);
        EXPECT_TRUE(badge.dimmed);
        EXPECT_DOUBLE_EQ(badge.opacity, 0.4);
    }
    EXPECT_EQ(severityBadges(model)[2].text, "2");

    // Toggling works on one severity at a time: from an empty set the first tap leaves exactly
    // warning visible, and the second tap empties the set again.
    toggleSeverity(model, ProblemSeverity::warning);
    EXPECT_EQ(model.visibleSeverities(), std::vector<ProblemSeverity>{ProblemSeverity::warning});
    EXPECT_FALSE(severityBadges(model)[1].dimmed);
    EXPECT_EQ(ruleTitles(model._getFilteredProblems()), std::vector<std::string>{"b"});
    toggleSeverity(model, ProblemSeverity::warning);
    EXPECT_TRUE(model.visibleSeverities().empty());
}

TEST_F(ProblemsPanelRules, SearchAndEntityChipsFilterThroughTheModel) {
    // Three types end in "Session", but the Sessions chip may match only the plain one. A match on
    // part of the type would let "meeting" and "multi" through as well.
    model.updateProblems({ruleProblem("Empty School Name", ProblemSeverity::warning, "school"),
                          ruleProblem("plain", ProblemSeverity::error, "Session"),
                          ruleProblem("meeting", ProblemSeverity::error, "MeetingSession"),
                          ruleProblem("multi", ProblemSeverity::error, "MultiSession"),
                          ruleProblem("lecture", ProblemSeverity::error, "group_lecture")});
    model.setSearchFilter("school");
    EXPECT_EQ(ruleTitles(model._getFilteredProblems()), std::vector<std::string>{"Empty School Name"});
    // Clears the search, so the chip checks that follow see the entity filter alone at work on all
    // five problems.
    model.setSearchFilter("");

    // This list is a snapshot. Its filter values are reused below, but its selected flags go stale
    // once a chip is chosen, which is why later checks call entityChips again.
    const auto chips = entityChips(model, texts);
    ASSERT_EQ(chips.size(), 7u);
    EXPECT_EQ(chips[0].label, "All");
    EXPECT_TRUE(chips[0].selected);
    EXPECT_EQ(chips[6].label, "Sessions");
    chooseEntityChip(model, chips[6].filter, true);
    EXPECT_EQ(ruleTitles(model._getFilteredProblems()), std::vector<std::string>{"plain"});
    EXPECT_TRUE(entityChips(model, texts)[6].selected);
    EXPECT_FALSE(entityChips(model, texts)[0].selected);

    // Choosing a second chip replaces the first instead of adding to it: only "lecture" is left,
    // and "plain" is gone.
    chooseEntityChip(model, entityChips(model, texts)[3].filter, true);
    EXPECT_EQ(ruleTitles(model._getFilteredProblems()), std::vector<std::string>{"lecture"});

    // Deselecting a chip with a value clears the filter; deselecting "All" does nothing.
    chooseEntityChip(model, chips[3].filter, false);
    EXPECT_FALSE(model.entityTypeFilter().has_value());
    chooseEntityChip(model, std::nullopt, false);
    EXPECT_FALSE(model.entityTypeFilter().has_value());
    EXPECT_TRUE(entityChips(model, texts)[0].selected);
}

// A source whose name cannot be read.
class UnreadableName : public MVObject {
public:
    std::string getName() const override { throw std::runtime_error("name unreadable"); }
};

TEST_F(ProblemsPanelRules, EntityLineNamesTheSourceElseTypeAndId) {
    auto school = School::create();
    // The blanks around the name must be trimmed, and a usable name wins over the type, so the
    // line reads "North Hill" and not "School".
    school->setName("  North Hill ");
    auto unnamed = School::create();
    EXPECT_EQ(entityLabel(ruleProblem("p", ProblemSeverity::error, "School", "", school)), "North Hill");
    // A source without a usable name falls back to the type, and with no id to follow it the type
    // stands alone.
    EXPECT_EQ(entityLabel(ruleProblem("p", ProblemSeverity::error, "System", "", unnamed)), "System");
    EXPECT_EQ(entityLabel(ruleProblem("p", ProblemSeverity::error, "Room", "", nullptr, "17")), "Room 17");
    // The throwing getName() must not escape from entityLabel. It counts as having no name, so the
    // line falls back to type and id, "Professor 4".
    EXPECT_EQ(
        entityLabel(ruleProblem("p", ProblemSeverity::error, "Professor", "", std::make_shared<UnreadableName>(), "4")),
        "Professor 4");
    EXPECT_EQ(problemRow(ruleProblem("p", ProblemSeverity::error, "System", "", unnamed), texts).entityLine,
              std::optional<std::string>("System"));
    // With neither source nor type there is no entity line at all: the row holds nullopt, not an
    // empty text.
    EXPECT_FALSE(problemRow(ruleProblem("p", ProblemSeverity::error), texts).entityLine.has_value());
}

TEST_F(ProblemsPanelRules, RecheckReminderIsListedAsTheIncompleteChecklist) {
    // Neither the stored title nor the description "changed" survives in the row, as both are
    // replaced by fixed texts. The second problem, with no special type, passes through with its
    // own words.
    const auto row = problemRow(ruleProblem("Re-check Required", ProblemSeverity::error, "System", "changed", nullptr,
                                            std::nullopt, ProblemType::validationNotPerformed),
                                texts);
    EXPECT_EQ(row.title, "Validation Checklist Incomplete");
    EXPECT_EQ(row.description,
              "The validation checks have not been run. Please verify the timetable before proceeding.");
    const auto plain = problemRow(ruleProblem("Own", ProblemSeverity::info, {}, "text"), texts);
    EXPECT_EQ(plain.title, "Own");
    EXPECT_EQ(plain.description, "text");
}

TEST(ProblemsRailRules, WidthFollowsTheWindowWithinBounds) {
    // An open rail takes three tenths of the window, kept between 200 and 340: 1000 gives 300, 500
    // would give 150 and is raised to 200, 2000 would give 600 and is cut to 340. A closed rail is
    // 44 wide.
    EXPECT_DOUBLE_EQ(railWidth(1000, true), 300);
    EXPECT_DOUBLE_EQ(railWidth(500, true), 200);
    EXPECT_DOUBLE_EQ(railWidth(2000, true), 340);
    EXPECT_DOUBLE_EQ(railWidth(1000, false), 44);
    // NaN fails every ordering comparison, so std::clamp alone would hand it straight back. The
    // width has to fall to the lower bound instead.
    EXPECT_DOUBLE_EQ(railWidth(std::numeric_limits<double>::quiet_NaN(), true), 200);
}

TEST(ProblemsRailRules, PillsOnlyForSeveritiesWithProblems) {
    ProblemsPanel model;
    EXPECT_TRUE(countPills(model).empty());
    std::vector<TimetableProblem> problems;
    // No warnings are added, so the severity between error and info has no pill and the info pill
    // moves up to index 1.
    for (int i = 0; i < 3; ++i) problems.push_back(ruleProblem("e", ProblemSeverity::error));
    for (int i = 0; i < 12; ++i) problems.push_back(ruleProblem("i", ProblemSeverity::info));
    model.updateProblems(problems);
    const auto pills = countPills(model);
    ASSERT_EQ(pills.size(), 2u);
    EXPECT_EQ(pills[0].count, 3u);
    EXPECT_EQ(pills[0].colour, PillColour::danger);
    EXPECT_EQ(pills[1].count, 12u);
    EXPECT_EQ(pills[1].colour, PillColour::info);
    EXPECT_EQ(colourOf(PillColour::danger, AppColors::light()), Rgba::hex(0xD5402B));
    EXPECT_EQ(colourOf(PillColour::info, AppColors::light()), Rgba::hex(0x2D72C9));
    // The filters never hide a pill.
    model.setSeverityFilter({});
    EXPECT_EQ(countPills(model).size(), 2u);
}

TEST(ProblemListLayoutRules, OnlyRowsMeetingTheViewAreInRange) {
    ProblemListLayout layout;
    layout.setRowHeights(std::vector<double>(1000, 50.0));
    EXPECT_DOUBLE_EQ(layout.totalHeight(), 50'000);
    // The end is exclusive. A view from 0 to 120 meets the rows starting at 0, 50 and 100, so the
    // range is 0 to 3 although the last row is only partly in view.
    auto range = layout.visibleRange(0, 120);
    EXPECT_EQ(range.first, 0u);
    EXPECT_EQ(range.end, 3u);
    // The third argument widens the view on both sides: 1000 to 1100 becomes 950 to 1150. Rows 19
    // to 22 cover exactly that, while rows 18 and 23 only touch its edges and stay out.
    range = layout.visibleRange(1000, 100, 50);
    EXPECT_EQ(range.first, 19u);
    EXPECT_EQ(range.end, 23u);
    // The view reaches far past the end of the content. Only row 999, from 49'950 to 50'000, meets
    // it, and the end stops at the row count.
    range = layout.visibleRange(49'990, 400);
    EXPECT_EQ(range.first, 999u);
    EXPECT_EQ(range.end, 1000u);
    EXPECT_EQ(ProblemListLayout().visibleRange(0, 100).end, 0u);
}

TEST(ProblemListLayoutRules, RowHeightCountsWhatTheRowShows) {
    const ProblemRow titleOnly{ProblemSeverity::error, "t", "", std::nullopt};
    const ProblemRow full{ProblemSeverity::error, "t", std::string(200, 'x'), std::string("Room 1")};
    EXPECT_EQ(descriptionLines(titleOnly, 200, 7), 0);
    // However long the description, it counts for two lines at most here, while an empty one
    // counts for none and a short one for one.
    EXPECT_EQ(descriptionLines(full, 200, 7), 2);
    EXPECT_EQ(descriptionLines({ProblemSeverity::info, "t", "short", std::nullopt}, 200, 7), 1);
    // Compares the two heights instead of fixing pixel values, so spacing can change as long as a
    // description and an entity line make a row taller.
    EXPECT_LT(rowHeight(titleOnly, 0), rowHeight(full, 2));
}

}  // namespace
}  // namespace morvalen
