// The problems rail and panel as real widgets in an Xvfb display.

#include <gtkmm.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "feedback/problems_panel.h"
#include "interfaces/manual_executor.h"
#include "ui/panels/options/options_chip_flow.h"
#include "ui/problems/problems_rail.h"
#include "ui/theme/theme_provider.h"
#include "ui/ui_test_support.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;

// Title and severity are enough for a problem here; one made without an entityType carries no type
// at all rather than an empty text.
TimetableProblem railProblem(std::string title, ProblemSeverity severity, std::optional<std::string> entityType = {},
                             std::string description = "") {
    return TimetableProblem(std::move(title), std::move(description), nullptr,
                            {.entityType = std::move(entityType), .severity = severity});
}

// Scales channels of 0 to 255, alpha included, to GDK's 0 to 1, so 255 becomes 1.0 and 51 becomes
// 0.2. Theme colours can then be compared with those of a style context.
Gdk::RGBA asGdk(const Rgba& colour) {
    Gdk::RGBA rgba;
    rgba.set_rgba(colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, colour.a / 255.0);
    return rgba;
}

// The rail is created in show() rather than with the fixture, so a test can fill the model before
// or after the widgets exist. The theme is applied earlier still, in the constructor.
struct ProblemsRailWidgets : ::testing::Test {
    ThemeProvider theme;
    ManualExecutor executor;
    ProblemsPanel model;
    Gtk::Window window;
    std::unique_ptr<ProblemsRail> rail;

    ProblemsRailWidgets() { theme.apply(false); }
    ~ProblemsRailWidgets() override {
        // The rail leaves the window before it is deleted, and it is deleted before the model and
        // the executor it was built with. A test that ended before show() has no rail to take out.
        if (rail) window.remove();
        rail.reset();
    }

    void show(int width = 1000, int height = 700) {
        rail = std::make_unique<ProblemsRail>(model, executor);
        // Aligned to the end, the rail keeps its own width; with the default alignment it would be
        // stretched over the whole window.
        rail->set_halign(Gtk::ALIGN_END);
        window.add(*rail);
        window.set_default_size(width, height);
        window.resize(width, height);
        window.show_all();
        settle();
    }
    // Pumps only the GTK loop. The manual executor is not touched, so a countdown moves only when
    // a test advances the clock.
    void settle() {
        ui_testing::pumpUntil([&] { return window.get_allocated_width() > 1; });
        ui_testing::pumpFor(80ms);
    }
    // Valid only while the rail is expanded, as panel() is null when it is collapsed. Expanding
    // builds a new panel, so references to its widgets must not be kept across a collapse.
    ProblemsPanelWidget& panel() { return *rail->panel(); }
    void click(Gtk::Button& button) {
        button.clicked();
        settle();
    }
};

TEST_F(ProblemsRailWidgets, EmptyModelShowsTheCheckMarkAndNoBadges) {
    show();
    ASSERT_NE(rail->panel(), nullptr);
    EXPECT_TRUE(panel().showsEmptyState());
    EXPECT_EQ(panel().emptyText().get_text(), "No problems");
    EXPECT_TRUE(panel().emptyIcon().get_visible());
    EXPECT_TRUE(panel().emptyIcon().get_style_context()->has_class("check"));
    // A badge is hidden while its severity has no problems.
    for (ProblemSeverity severity : problems_view::severityOrder) EXPECT_FALSE(panel().badge(severity).get_visible());
    EXPECT_EQ(panel().countdown(), nullptr);
}

TEST_F(ProblemsRailWidgets, SeveritiesSwitchedOffDimTheBadgesAndATapSwitchesBack) {
    model.updateProblems({railProblem("Clash", ProblemSeverity::error, "GroupLecture", "Two lessons at once"),
                          railProblem("Thin", ProblemSeverity::warning), railProblem("Note", ProblemSeverity::info)});
    show();
    EXPECT_EQ(panel().list().rowCount(), 3u);
    for (ProblemSeverity severity : problems_view::severityOrder) {
        EXPECT_TRUE(panel().severityChip(severity).get_active());
        // Changing the toggle's state emits its signal as a click would, so the model loses one
        // severity with each pass.
        panel().severityChip(severity).set_active(false);
    }
    settle();
    EXPECT_TRUE(model.visibleSeverities().empty());
    EXPECT_TRUE(panel().showsEmptyState());
    // There are problems, but the filter hides them all, so the text and the icon differ from
    // those of an empty model.
    EXPECT_EQ(panel().emptyText().get_text(), "No matches");
    EXPECT_TRUE(panel().emptyIcon().get_style_context()->has_class("filter"));
    for (ProblemSeverity severity : problems_view::severityOrder) {
        EXPECT_TRUE(panel().badge(severity).get_visible());
        // The badges count the whole list and not the filtered one: each severity still shows its
        // single problem, dimmed and struck through because it is switched off.
        EXPECT_DOUBLE_EQ(panel().badge(severity).get_opacity(), 0.4);
        EXPECT_EQ(panel().badgeLabel(severity).get_label(), "<s>1</s>");
    }
    ui_testing::screenshot(window, "problems_panel_all_hidden");
    click(panel().badge(ProblemSeverity::error));
    // With everything off, a tap on one badge brings back that severity alone. Its chip follows
    // through the model, and one of the three rows returns.
    EXPECT_EQ(model.visibleSeverities(), std::vector<ProblemSeverity>{ProblemSeverity::error});
    EXPECT_TRUE(panel().severityChip(ProblemSeverity::error).get_active());
    EXPECT_DOUBLE_EQ(panel().badge(ProblemSeverity::error).get_opacity(), 1.0);
    EXPECT_EQ(panel().list().rowCount(), 1u);
    EXPECT_EQ(panel().list().rowContent(0).title, "Clash");
}

TEST_F(ProblemsRailWidgets, EntityChipsAreSingleChoiceAndAllCannotBeDeselected) {
    model.updateProblems({railProblem("a", ProblemSeverity::error, "Session"),
                          railProblem("b", ProblemSeverity::error, "MeetingSession"),
                          railProblem("c", ProblemSeverity::error, "MultiSession")});
    show();
    OptionsChipFlow& chips = panel().entityChips();
    // Chip 0 is the choice of all types, and the last one, 6, stands for sessions.
    ASSERT_EQ(chips.chipCount(), 7u);
    EXPECT_EQ(chips.chip(6).label, "Sessions");
    EXPECT_TRUE(chips.chip(0).selected);
    // As tall as the chips' style asks, taller than their small text and padding.
    EXPECT_GE(chips.chipArea(0).get_height(), 22);
    EXPECT_TRUE(chips.toggleChip(6, true));
    settle();
    // The filter compares the whole type name: MeetingSession and MultiSession contain the word
    // but are left out, so one row of three remains.
    EXPECT_EQ(model.entityTypeFilter(), std::optional<std::string>("Session"));
    EXPECT_FALSE(chips.chip(0).selected);
    EXPECT_EQ(panel().list().rowCount(), 1u);
    EXPECT_TRUE(chips.toggleChip(0, true));
    settle();
    EXPECT_FALSE(model.entityTypeFilter().has_value());
    EXPECT_FALSE(chips.chip(6).selected);
    // Switching off the chip for all types changes nothing: there is still no filter, and the chip
    // is selected again, so the row of chips is not left without a choice.
    EXPECT_TRUE(chips.toggleChip(0, false));
    settle();
    EXPECT_FALSE(model.entityTypeFilter().has_value());
    EXPECT_TRUE(chips.chip(0).selected);
}

TEST_F(ProblemsRailWidgets, SearchSurvivesCollapseInTheModelButNotInTheField) {
    model.updateProblems({railProblem("Empty School Name", ProblemSeverity::warning, "school"),
                          railProblem("Room overbooked", ProblemSeverity::error, "Room")});
    show();
    panel().searchField().set_text("school");
    settle();
    EXPECT_EQ(model.searchText(), "school");
    EXPECT_EQ(panel().list().rowCount(), 1u);
    EXPECT_FALSE(panel().searchField().get_icon_name(Gtk::ENTRY_ICON_SECONDARY).empty());

    click(panel().collapseButton());
    EXPECT_FALSE(rail->isExpanded());
    EXPECT_EQ(rail->panel(), nullptr);
    click(*rail->expandButton());
    ASSERT_TRUE(rail->isExpanded());
    // The text lives in the model and goes on filtering the new panel's list, while the new field
    // starts empty. The clear icon therefore has to follow the model's text and not the field's,
    // or nothing would show that a search is still active.
    EXPECT_EQ(panel().searchField().get_text(), "");
    EXPECT_EQ(panel().list().rowCount(), 1u);
    EXPECT_FALSE(panel().searchField().get_icon_name(Gtk::ENTRY_ICON_SECONDARY).empty());

    // The clear button empties the model's search.
    g_signal_emit_by_name(panel().searchField().gobj(), "icon-release", GTK_ENTRY_ICON_SECONDARY, nullptr);
    settle();
    EXPECT_EQ(model.searchText(), "");
    // Both problems are back, although the field was already empty: the icon acts on the model.
    EXPECT_EQ(panel().list().rowCount(), 2u);
    EXPECT_TRUE(panel().searchField().get_icon_name(Gtk::ENTRY_ICON_SECONDARY).empty());
}

TEST_F(ProblemsRailWidgets, RailWidthFollowsTheWindow) {
    struct Case {
        int window;
        int rail;
    };
    show(1000);
    // The widths fit 30 percent of the window, held between 200 and 340: 1000 gives 300, 500 would
    // give 150 and is raised to 200, and 2000 would give 600 and is cut to 340.
    for (const Case& c : std::vector<Case>{{1000, 300}, {500, 200}, {2000, 340}}) {
        window.resize(c.window, 700);
        // The window's new size arrives from the display first and the rail's layout follows, so
        // each is waited for in turn. A wait that runs out does not fail by itself; the
        // expectations below report it.
        ui_testing::pumpUntil([&] { return window.get_allocated_width() == c.window; }, 3s);
        ui_testing::pumpUntil([&] { return rail->get_allocated_width() == c.rail; }, 3s);
        // Checks both the width the rail has worked out and the width GTK has really given it.
        EXPECT_EQ(rail->railWidth(), c.rail) << c.window;
        EXPECT_EQ(rail->get_allocated_width(), c.rail) << c.window;
    }
    window.resize(1000, 700);
    rail->setExpanded(false);
    ui_testing::pumpUntil([&] { return rail->get_allocated_width() == 44; }, 3s);
    EXPECT_EQ(rail->get_allocated_width(), 44);
}

TEST_F(ProblemsRailWidgets, CollapsedRailShowsPillsOfTheWholeList) {
    show();
    rail->setExpanded(false);
    settle();
    ASSERT_NE(rail->expandButton(), nullptr);
    EXPECT_EQ(rail->expandButton()->get_tooltip_text(), "Expand");
    // No pills appear while the list is empty.
    EXPECT_TRUE(rail->pills().empty());
    ASSERT_NE(rail->verticalTitle(), nullptr);
    EXPECT_EQ(rail->verticalTitle()->get_text(), "Problems");
    EXPECT_DOUBLE_EQ(rail->verticalTitle()->get_angle(), 90.0);

    std::vector<TimetableProblem> problems;
    for (int i = 0; i < 3; ++i) problems.push_back(railProblem("e", ProblemSeverity::error));
    for (int i = 0; i < 12; ++i) problems.push_back(railProblem("i", ProblemSeverity::info));
    model.updateProblems(problems);
    settle();
    // Three errors, twelve notes and no warnings make two pills: a severity without problems gets
    // none, and errors come before notes.
    ASSERT_EQ(rail->pills().size(), 2u);
    EXPECT_EQ(rail->pills()[0]->get_text(), "3");
    EXPECT_EQ(rail->pills()[1]->get_text(), "12");
    const auto& colours = theme.colors();
    // Reads the colour from the style context, so this also shows that the theme's style sheet
    // reaches the pill.
    EXPECT_EQ(rail->pills()[0]->get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL), asGdk(colours.danger));
    EXPECT_EQ(rail->pills()[1]->get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL), asGdk(colours.info));
    ui_testing::screenshot(*rail, "problems_rail_collapsed_pills");

    // An update replaces the whole list, so the earlier errors and notes vanish and a single pill
    // is left.
    model.updateProblems({railProblem("w", ProblemSeverity::warning)});
    settle();
    ASSERT_EQ(rail->pills().size(), 1u);
    EXPECT_EQ(rail->pills()[0]->get_text(), "1");
    EXPECT_EQ(rail->pills()[0]->get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL), asGdk(colours.warning));
}

TEST_F(ProblemsRailWidgets, ThousandsOfProblemsBuildOnlyTheRowsInView) {
    std::vector<TimetableProblem> problems;
    for (int i = 0; i < 5000; ++i) {
        problems.push_back(railProblem("Problem " + std::to_string(i), ProblemSeverity::error, "GroupLecture",
                                       "A description long enough to wrap onto a second line in the rail"));
    }
    model.updateProblems(problems);
    show(1000, 700);
    EXPECT_EQ(panel().list().rowCount(), 5000u);
    EXPECT_GT(panel().list().builtRowCount(), 0u);
    // The row count covers the whole model, while widgets are built only around the visible part.
    // Forty is a loose limit for a window 700 pixels high.
    EXPECT_LT(panel().list().builtRowCount(), 40u);
    auto adjustment = panel().list().get_vadjustment();
    // The upper end minus one page is the furthest an adjustment can scroll, which brings the last
    // row into view.
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    settle();
    EXPECT_NE(panel().list().rowWidget(4999), nullptr);
    // Rows that scroll out of view are let go, so the number of widgets stays under the same limit
    // instead of growing with the distance scrolled.
    EXPECT_EQ(panel().list().rowWidget(0), nullptr);
    EXPECT_LT(panel().list().builtRowCount(), 40u);
}

TEST_F(ProblemsRailWidgets, CountdownTicksOnTheExecutorsClock) {
    // The period has to start from the executor's own clock. Measured against the system clock,
    // advancing the executor would not give exact labels.
    model.setAutoCheckSchedule(executor.clock().wallNow());
    show();
    ASSERT_NE(panel().countdown(), nullptr);
    EXPECT_EQ(panel().countdown()->face().label, "5:00");
    EXPECT_EQ(panel().countdown()->get_allocated_width(), 14);
    executor.advance(150s);
    EXPECT_EQ(panel().countdown()->face().label, "2:30");
    EXPECT_EQ(panel().countdown()->get_tooltip_text(), "2:30");
    // 150 of 300 seconds have passed, so the painted progress is one half, in step with the 2:30
    // of the label.
    EXPECT_DOUBLE_EQ(panel().countdown()->painter().progress, 0.5);
    // A new period starts the clock again; no reference drops it.
    model.setAutoCheckSchedule(executor.clock().wallNow());
    settle();
    EXPECT_EQ(panel().countdown()->face().label, "5:00");
    model.setAutoCheckSchedule(std::nullopt);
    settle();
    // Without a schedule the countdown widget is gone altogether, not merely stopped, so it has to
    // be fetched from the panel again after each change.
    EXPECT_EQ(panel().countdown(), nullptr);
}

}  // namespace
}  // namespace morvalen
