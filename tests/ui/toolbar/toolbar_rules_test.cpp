/*
 * Checks the decisions behind the toolbar and its dialogs as plain values and models, without
 * creating a widget. The toolbar rules are asked with an Inputs value that a test alters step by
 * step, so each expectation rests on the changes made above it. The bell, apply-scope and
 * school-system models are driven through a sequence of calls in the same way. Tests that need a
 * messages panel or a document declare the executor first, so that it outlives them, and dispose
 * of them at the end.
 */
#include "ui/toolbar/toolbar_rules.h"

#include <gtest/gtest.h>

#include "environment/data_environment.h"
#include "objects/course.h"
#include "objects/school.h"
#include "objects/student_group.h"
#include "persistence/application_factory.h"
#include "services/localization/app_strings.h"
#include "ui/dialogs/dialog_form_rules.h"
#include "ui/dialogs/solver_progress_rules.h"
#include "ui/platform/glib_executor.h"
#include "ui/toolbar/message_bell_model.h"
#include "ui/widgets/school_system_selector_model.h"

namespace morvalen {
namespace {

using toolbar::Button;
using toolbar::Inputs;

// Walks the specs in their own order, so comparing the result with a list also pins the order of
// the buttons, not just which ones are on.
std::vector<Button> enabledButtonsOf(const Inputs& inputs) {
    std::vector<Button> enabled;
    for (const auto& spec : toolbar::buttonSpecs(appStrings())) {
        if (toolbar::isEnabled(spec.id, inputs)) enabled.push_back(spec.id);
    }
    return enabled;
}

TEST(ToolbarRules, WithoutADocumentOnlyTheAlwaysButtonsAreOn) {
    Inputs none;
    EXPECT_EQ(enabledButtonsOf(none), (std::vector<Button>{Button::newDocument, Button::open, Button::importData,
                                                           Button::importFromAws, Button::guide}));
    EXPECT_FALSE(toolbar::showsAdminButton(none));
    // The administrator button depends on the flag alone: it shows here although there is still no
    // document.
    none.admin = true;
    EXPECT_TRUE(toolbar::showsAdminButton(none));
}

TEST(ToolbarRules, SolveNeedsADocumentWithoutErrorsAndNoRunningSolve) {
    struct Case {
        bool document, fatal, solving, enabled;
    };
    // The first case is the one that allows solving. Each later case changes a single input of it,
    // so a failing case names the condition that broke.
    for (const auto& c : {Case{true, false, false, true}, Case{true, true, false, false},
                          Case{true, false, true, false}, Case{false, false, false, false}}) {
        Inputs inputs;
        inputs.hasDocument = c.document;
        inputs.fatalErrors = c.fatal;
        inputs.solving = c.solving;
        EXPECT_EQ(toolbar::isEnabled(Button::solve, inputs), c.enabled) << c.document << c.fatal << c.solving;
        // Saving follows the document alone, so it stays on in the cases with fatal errors or a
        // running solve.
        EXPECT_EQ(toolbar::isEnabled(Button::save, inputs), c.document);
    }
}

TEST(ToolbarRules, ApplyAndDiscardFollowThePendingSolutionWhateverTheSolvingState) {
    Inputs inputs;
    inputs.hasDocument = true;
    // Stays true for the whole test, which leaves the pending solution as the one input that can
    // switch Apply on.
    inputs.solving = true;
    EXPECT_FALSE(toolbar::isEnabled(Button::apply, inputs));
    inputs.pendingSolution = true;
    EXPECT_TRUE(toolbar::isEnabled(Button::apply, inputs));
    EXPECT_TRUE(toolbar::isEnabled(Button::discard, inputs));
}

TEST(ToolbarRules, ArrangementCountsAllWindowsAndDuplicateNeedsARoomyCanvas) {
    Inputs inputs;
    inputs.hasDocument = inputs.hasActiveWindow = true;
    // One window is enough to duplicate but leaves nothing to arrange; the three arrangement
    // buttons come on at two.
    inputs.windowCount = 1;
    for (auto b : {Button::columns, Button::rows, Button::grid}) EXPECT_FALSE(toolbar::isEnabled(b, inputs));
    EXPECT_TRUE(toolbar::isEnabled(Button::duplicate, inputs));
    inputs.windowCount = 2;
    for (auto b : {Button::columns, Button::rows, Button::grid}) EXPECT_TRUE(toolbar::isEnabled(b, inputs));
    // The document and the active window are still set, so the compact canvas alone turns
    // Duplicate off.
    inputs.compact = true;
    EXPECT_FALSE(toolbar::isEnabled(Button::duplicate, inputs));
}

TEST(ToolbarRules, TheBarIsWideFrom1240) {
    EXPECT_TRUE(toolbar::isWide(1240));
    EXPECT_FALSE(toolbar::isWide(1239));
    // A fractional width is compared as it is. Rounding it to 1240 first would wrongly make the
    // bar wide.
    EXPECT_FALSE(toolbar::isWide(1239.5));
}

TEST(ToolbarRules, EveryButtonHasAStableDistinctWidgetName) {
    const auto specs = toolbar::buttonSpecs(appStrings());
    std::set<std::string> names;
    for (const auto& spec : specs) names.insert(spec.widgetName);
    // The set drops repeated names, so equal sizes mean that no two buttons share one.
    EXPECT_EQ(names.size(), specs.size());
    EXPECT_EQ(toolbar::specOf(specs, Button::check).widgetName, "toolbar-check");
    EXPECT_EQ(toolbar::specOf(specs, Button::solve).widgetName, "toolbar-solve");
    EXPECT_EQ(toolbar::specOf(specs, Button::newDocument).tooltip, "New Document");
    EXPECT_EQ(toolbar::specOf(specs, Button::save).tooltip, "Save (Ctrl+S)");
}

TEST(ToolbarRules, InitialsComeFromThePartBeforeTheAt) {
    // The part before the at sign is split at dots, hyphens and underscores, and empty pieces are
    // skipped: "a..b" gives AB and ".a" gives A. Two or more pieces give the first letters of the
    // first two, so "red-green.blue" is RG. A single piece gives up to two of its letters: "sun"
    // is SU, "x" is X. With no piece left the result is a question mark, and without an at sign
    // the whole text is used.
    const std::pair<const char*, const char*> cases[] = {
        {"north.west@x.org", "NW"}, {"sun@x.org", "SU"}, {"x@x.org", "X"},     {"red-green.blue@x", "RG"},
        {"top_o@x", "TO"},          {"", "?"},           {"@x.org", "?"},      {".a@x", "A"},
        {"a..b@x", "AB"},           {"-_@x", "?"},       {"no-at-sign", "NA"}, {"a@x", "A"},
    };
    for (const auto& [email, initials] : cases) EXPECT_EQ(toolbar::initialsOf(email), initials) << email;
}

// ---- The bell's counting ----

TEST(MessageBellModel, CountsOnlyMessagesThatArriveAfterAttaching) {
    GlibExecutor executor;
    MessagesPanel panel(executor);
    panel.showInfo("before", std::nullopt);
    toolbar::MessageBellModel bell;
    bell.attach(panel);
    // The listener holds the bell by reference, and the bell is destroyed before the panel.
    // Disposing of the panel at the end of the test happens while the bell still exists.
    panel.addListener([&] { bell.onMessages(); }).release();
    EXPECT_EQ(bell.unseenCount(), 0u);
    for (int i = 0; i < 3; ++i) panel.showInfo("m" + std::to_string(i), std::nullopt);
    EXPECT_EQ(bell.unseenCount(), 3u);
    // Opening the history makes everything so far count as seen, so the warning below counts from
    // zero and gives 1 rather than 4.
    bell.historyOpened();
    EXPECT_EQ(bell.unseenCount(), 0u);
    panel.showWarning("fourth", std::nullopt);
    EXPECT_EQ(bell.unseenCount(), 1u);
    // Two messages made within one millisecond are still two.
    panel.showInfo("same", std::nullopt);
    panel.showInfo("same", std::nullopt);
    // One from the warning plus two with equal text: messages are not merged by title.
    EXPECT_EQ(bell.unseenCount(), 3u);
    panel.dispose();
}

TEST(MessageBellModel, RecentMessagesAreCurrentThenHistoryNewestFirstAtMostFifteen) {
    GlibExecutor executor;
    MessagesPanel panel(executor);
    EXPECT_TRUE(toolbar::MessageBellModel::recentMessages(panel).empty());
    // These twelve are dismissed into the history and five more stay current, 17 in all. The cap
    // of 15 cuts the oldest two, old1 and old0: places 0 to 4 hold now4 down to now0, and places 5
    // to 14 hold old11 down to old2.
    for (int i = 0; i < 12; ++i) panel.showInfo("old" + std::to_string(i), std::nullopt);
    for (const auto& m : panel.messages()) panel.dismissMessage(m.id());
    for (int i = 0; i < 5; ++i) panel.showInfo("now" + std::to_string(i), std::nullopt);
    const auto recent = toolbar::MessageBellModel::recentMessages(panel);
    // Asserted rather than expected, because the lines below index up to 14.
    ASSERT_EQ(recent.size(), 15u);
    EXPECT_EQ(recent[0].title(), "now4");
    EXPECT_EQ(recent[4].title(), "now0");
    EXPECT_EQ(recent[5].title(), "old11");
    EXPECT_EQ(recent[14].title(), "old2");
    panel.dispose();
}

// ---- The solver dialog's figures ----

TEST(SolverDialogRules, FiguresPercentagesAndColours) {
    using solver_dialog::FigureColour;
    struct Case {
        SolveStats stats;
        const char* placed;
        FigureColour placedColour;
        const char* unplaced;
        FigureColour unplacedColour;
        FigureColour conflictsColour;
    };
    // In the stats the second number is the lessons placed and the third the total, so unplaced is
    // their difference: 8 - 1 = 7. Percentages round to the nearest whole, with halves going up:
    // 2/3 is 67 and 1/8, or 12.5, is 13. A total of zero must give 0% without dividing. The last
    // case has everything placed and still shows an error colour for conflicts, because its first
    // number is 5.
    const Case cases[] = {
        {{0, 0, 0}, "0/0 (0%)", FigureColour::good, "0", FigureColour::good, FigureColour::good},
        {{0, 2, 3}, "2/3 (67%)", FigureColour::normal, "1", FigureColour::warning, FigureColour::good},
        {{0, 1, 8}, "1/8 (13%)", FigureColour::normal, "7", FigureColour::warning, FigureColour::good},
        {{5, 4, 4}, "4/4 (100%)", FigureColour::good, "0", FigureColour::good, FigureColour::error},
    };
    for (const auto& c : cases) {
        const auto figures = solver_dialog::summaryFigures(c.stats);
        EXPECT_EQ(figures.placedText, c.placed);
        EXPECT_EQ(figures.placedColour, c.placedColour) << c.placed;
        EXPECT_EQ(figures.unplacedText, c.unplaced);
        EXPECT_EQ(figures.unplacedColour, c.unplacedColour) << c.placed;
        EXPECT_EQ(figures.conflictsColour, c.conflictsColour) << c.placed;
    }
}

TEST(SolverDialogRules, StatusMovedLinesBarAndHint) {
    const S texts = appStrings();
    EXPECT_EQ(solver_dialog::statusLine("", texts), "Starting…");
    EXPECT_EQ(solver_dialog::statusLine("Solving timetable…", texts), "Solving timetable…");
    // Days and slots are stored from zero and shown from one: day 0 slot 2 reads "Day 1 slot 3". A
    // target of -1, as in the next line, means that the lesson found no place.
    EXPECT_EQ(solver_dialog::movedLine({"Maths", 0, 2, 1, 0}, texts), "Maths: Day 1 slot 3 → Day 2 slot 1");
    EXPECT_EQ(solver_dialog::movedLine({"Art", 1, 1, -1, -1}, texts), "Art: removed — couldn't fit");
    // The bar is indeterminate only while the first argument is true and progress is still exactly
    // zero; any progress makes it a measured bar.
    EXPECT_TRUE(solver_dialog::barIndeterminate(true, 0.0));
    EXPECT_FALSE(solver_dialog::barIndeterminate(true, 0.25));
    EXPECT_FALSE(solver_dialog::barIndeterminate(false, 0.0));
    EXPECT_TRUE(solver_dialog::showsClosingHint(false, 1.0));
    // Progress short of 1.0 gives no hint, even when the first argument is false.
    EXPECT_FALSE(solver_dialog::showsClosingHint(false, 0.95));
    EXPECT_FALSE(solver_dialog::showsClosingHint(true, 1.0));
}

// ---- Form rules ----

TEST(DialogFormRules, SchoolNamesAreStoredTrimmedAndBlankOnesRefused) {
    const S texts = appStrings();
    auto school = ApplicationFactory::createDefaultSchool();
    school->setName("Old");
    EXPECT_EQ(dialog_rules::validateSchoolName("   ", texts), "School name is required");
    // Tabs count as blank too. A refused save returns false and must leave the old name untouched.
    EXPECT_FALSE(dialog_rules::saveSchoolName(*school, "  \t "));
    EXPECT_EQ(school->getName(), "Old");
    EXPECT_EQ(dialog_rules::validateSchoolName("  A ", texts), std::nullopt);
    EXPECT_TRUE(dialog_rules::saveSchoolName(*school, "  A "));
    EXPECT_EQ(school->getName(), "A");
}

TEST(DialogFormRules, TheRoomsSwitchBroadcastsEachChange) {
    GlibExecutor executor;
    auto school = ApplicationFactory::createDefaultSchool();
    DataEnvironment document(executor, "/tmp/rooms-switch.mvx", school);
    // Both values are set in turn, so each description is seen once and the school ends with rooms
    // on, whatever the steps recorded before it.
    dialog_rules::setUseRooms(document, false);
    dialog_rules::setUseRooms(document, true);
    ASSERT_EQ(document.changeHistory().size(), 2u);
    EXPECT_EQ(document.changeHistory()[0].description(), "Rooms not scheduled");
    EXPECT_EQ(document.changeHistory()[1].description(), "Rooms scheduled");
    EXPECT_EQ(document.changeHistory()[1].entityType(), "school");
    EXPECT_TRUE(school->isUseRooms);
    document.dispose();
}

TEST(ApplyScopeModel, OpensOnTheWholeSchoolAndKeepsTicksAcrossTheSwitch) {
    // Fixing is allowed for the whole school without a tick, but a selection needs at least one
    // group or professor.
    ApplyScopeModel scope;
    EXPECT_TRUE(scope.all());
    EXPECT_TRUE(scope.canFix());
    scope.setSelectedOnly(true);
    EXPECT_FALSE(scope.canFix());
    scope.setGroupTicked("7", true);
    scope.setGroupTicked("3", true);
    EXPECT_TRUE(scope.canFix());
    scope.setSelectedOnly(false);
    const auto result = scope.result();
    EXPECT_TRUE(result.all);
    // The ids come in the order they were ticked, not sorted, and are still reported while the
    // whole school is chosen. A filled list therefore does not by itself mean a narrowed scope.
    EXPECT_EQ(result.groupIds, (std::vector<std::string>{"7", "3"}));
    scope.setSelectedOnly(true);
    scope.setGroupTicked("7", false);
    scope.setGroupTicked("3", false);
    EXPECT_FALSE(scope.canFix());
    // A professor alone is enough for a selection; the groups were unticked just above.
    scope.setProfessorTicked("1", true);
    EXPECT_EQ(scope.result().professorIds, (std::vector<std::string>{"1"}));
    EXPECT_FALSE(scope.result().all);
}

// ---- The school-system selector's choice ----

std::vector<SchoolSystem> selectorCatalogue() {
    const auto year = [](std::string name, int lectures) {
        // Only the number of lectures matters here, so each is the same placeholder. The cast is
        // there because the vector takes an unsigned count.
        return SchoolYear{std::move(name), std::vector<std::string>(static_cast<std::size_t>(lectures), "L")};
    };
    // USA stands before Spain on purpose for the tests: by shown name the order is the reverse,
    // which makes the sorting visible.
    return {SchoolSystem{"USA", {SchoolCycle{"High school", {year("Grade 9", 6)}}}},
            SchoolSystem{"Spain", {SchoolCycle{"ESO", {year("1º ESO", 8), year("2º ESO", 8)}}}}};
}

TEST(SchoolSystemChoice, CountriesByShownNameThenTheGenericSystem) {
    SchoolSystemChoice choice(selectorCatalogue(), appStrings());
    std::vector<std::string> names;
    for (const auto* system : choice.entries()) names.push_back(localizedCountryName(appStrings(), system->country));
    // The generic entry is put last rather than sorted in, since "Other country" would otherwise
    // come before "Spain".
    EXPECT_EQ(names, (std::vector<std::string>{"Spain", "United States", "Other country (generic courses)"}));
    // The catalogue's first system is selected, in catalogue order.
    EXPECT_EQ(choice.selected().country, "USA");
    // A country without a translation is shown under its own name.
    EXPECT_EQ(localizedCountryName(appStrings(), "Atlantis"), "Atlantis");
}

TEST(SchoolSystemChoice, YearsKeepTheirTickOrderAndANewCountryEmptiesThem) {
    SchoolSystemChoice choice(selectorCatalogue(), appStrings());
    // The index counts in entries() order, not catalogue order: 0 is Spain, 1 the United States
    // and 2 the generic system.
    choice.select(2);
    const auto& generic = choice.selected();
    ASSERT_EQ(generic.cycles.size(), 3u);
    EXPECT_EQ(generic.cycles[0].years.size(), 6u);
    EXPECT_EQ(generic.cycles[2].years.back().name, "Year 12");
    EXPECT_EQ(generic.cycles[0].years[0].lectures.size(), 9u);
    // The later year is ticked first, so the result shows tick order rather than year order. The
    // first cycle holds six years, which makes the second one start at Year 7.
    choice.setTicked(generic.cycles[1].years[0], true);  // Year 7
    choice.setTicked(generic.cycles[0].years[1], true);  // Year 2
    const auto chosen = choice.chosenYears();
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0].name, "Year 7");
    EXPECT_EQ(chosen[1].name, "Year 2");
    choice.select(0);
    EXPECT_EQ(choice.chosenCount(), 0u);
}

TEST(SchoolSystemChoice, WithoutACatalogueOnlyTheGenericSystemIsOffered) {
    // With an empty catalogue the selection falls to the generic system, whose stored country is
    // "Other" and not the longer name shown in the list.
    SchoolSystemChoice choice({}, appStrings());
    ASSERT_EQ(choice.entries().size(), 1u);
    EXPECT_EQ(choice.selected().country, "Other");
}

}  // namespace
}  // namespace morvalen
