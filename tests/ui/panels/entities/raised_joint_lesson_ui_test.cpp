// A lesson of several groups raised to two sessions a week on the lecture's own page, with the
// real keyboard and pointer, then solved, accepted and checked: the group's board draws what the
// check counts.
#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "environment/data_environment.h"
#include "feedback/timetable_problem.h"
#include "objects/course_lecture.h"
#include "objects/school.h"
#include "objects/student_group.h"
#include "solver_cpsat/cpsat_engine.h"
#include "support/joint_lesson_school.h"
#include "ui/board/board_view.h"
#include "ui/board/grid_body.h"
#include "ui/panels/entities/course_lecture_configuration_panel.h"
#include "ui/panels/panel_views.h"
#include "ui/panels/planning/fix_sessions_panel.h"
#include "ui/platform/glib_executor.h"
#include "ui/theme/theme_provider.h"
#include "ui/ui_test_support.h"
#include "ui/widgets/session_count_picker.h"
#include "ui/xtest_pointer.h"
#include "validation/validation_setup.h"

// After the pointer's header, which takes back Xlib's macros.
#include <X11/keysym.h>

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using ui_testing::findWidget;
using ui_testing::pumpFor;
using ui_testing::pumpUntil;
using ui_testing::screenshot;

// One key of the real keyboard, through XTest.
void pressRealKey(unsigned long keysym) {
    // The fake key enters at the X server, so it reaches whichever window holds the keyboard
    // focus, as a typed key would. XTest takes keycodes, which depend on the keyboard layout, so
    // the keysym is translated first.
    Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    const KeyCode code = XKeysymToKeycode(display, keysym);
    // Press (1), then release (0): without the release the server would hold the key down and
    // repeat it.
    XTestFakeKeyEvent(display, code, 1, 0);
    XTestFakeKeyEvent(display, code, 0, 0);
    // Xlib buffers its requests. The flush sends them and the pump lets GTK handle this key before
    // the next one.
    XFlush(display);
    pumpFor(60ms);
}

TEST(RaisedJointLessonUiTest, RaisedOnItsPageSolvedAndAcceptedTheBoardDrawsWhatTheCheckCounts) {
    // Declared first, so it is destroyed last and stays in force while the environment below
    // exists.
    SolverEngineSelector::ScopedExecutor noEngine(SolverEngineSelector::instance(), nullptr);
    GlibExecutor executor;
    auto environment =
        std::make_shared<DataEnvironment>(executor, "joint.mvx", School::fromJson(testing::jointLessonSchool()));
    const auto school = environment->school();
    std::shared_ptr<CourseLecture> pe;
    for (const auto& lecture : school->courseLectures()) {
        if (lecture->getName() == "PE") pe = lecture;
    }
    ASSERT_NE(pe, nullptr);
    const auto group = school->studentGroups().front();

    ThemeProvider theme;
    theme.apply(false);
    CourseLectureConfigurationPanel::registerPanel();
    auto page = PanelViews::build(std::make_shared<CourseLectureConfigurationPanel>(environment, pe));
    ASSERT_NE(page.widget, nullptr);
    page.state->start();
    // Only the panel's state is created here. The board widget is built straight over the state's
    // model, before start().
    auto boardState = std::make_shared<FixSessionsPanel>(environment, group)->createState();
    auto* boardPanel = dynamic_cast<FixSessionsPanelState*>(boardState.get());
    ASSERT_NE(boardPanel, nullptr);
    BoardWidget board(boardPanel->model());
    boardState->start();

    Gtk::Window window;
    // A fixed size and place give the same layout on every run: 560 pixels for the page, the rest
    // of the 1500 for the board.
    window.set_default_size(1500, 900);
    window.move(0, 0);
    Gtk::Paned sides(Gtk::ORIENTATION_HORIZONTAL);
    sides.pack1(*page.widget, false, false);
    sides.pack2(board, true, false);
    sides.set_position(560);
    window.add(sides);
    window.show_all();
    // The grid has a column width only once GTK has laid the window out.
    ASSERT_TRUE(pumpUntil([&] { return board.body() && board.body()->scale().columnWidth > 0; }));

    // 1 → 2 sessions: the drop-down opened with the pointer, the next count taken with the keys.
    ui_testing::RealPointer pointer;
    auto* counts = findWidget<Gtk::ComboBox>(*page.widget, "session-count-dropdown");
    ASSERT_NE(counts, nullptr);
    pointer.click(*counts);
    // The popup needs time to open and take the keyboard, or the keys below would go elsewhere.
    pumpFor(300ms);
    pressRealKey(XK_Down);
    pressRealKey(XK_Return);
    // The lecture is polled, not the drop-down, so this proves that the choice reached the school.
    ASSERT_TRUE(pumpUntil([&] { return pe->sessionsPerWeek() == 2; }));
    pumpFor(200ms);
    // Checked here, before the solver runs, and again after the solution is accepted, so a failure
    // tells which step caused it.
    EXPECT_EQ(testing::sessionsListedNowhere(*school), std::vector<std::int64_t>{});

    bool solved = false;
    // The callback sets the flag whatever the outcome, so the statistics below have to show
    // whether the solve gave a result.
    startTask(environment->runSolver(true, std::nullopt), [&](TaskOutcome<void>) { solved = true; });
    ASSERT_TRUE(pumpUntil([&] { return solved; }, 120s));
    ASSERT_TRUE(environment->lastSolveStats().has_value()) << environment->solverStatus();
    EXPECT_EQ(environment->lastSolveStats()->collisions, 0);
    // The solution is applied before the check, which would otherwise judge the timetable as it
    // stood before the solve.
    environment->applyPendingSolution();
    ValidationSetup::configure(*environment);
    bool checked = false;
    startTask(environment->validateTimetable(), [&](TaskOutcome<void>) { checked = true; });
    ASSERT_TRUE(pumpUntil([&] { return checked; }, 60s));
    int collisions = 0;
    for (const auto& problem : environment->problems()) {
        if (problem.problemType() == ProblemType::sessionsColliding) ++collisions;
    }
    EXPECT_EQ(collisions, 0);
    // 1A: two PE sessions and one Maths, each one box.
    ASSERT_TRUE(pumpUntil([&] { return board.body()->boxes().size() == 3u; }))
        << board.body()->boxes().size() << " boxes";
    EXPECT_EQ(testing::sessionsListedNowhere(*school), std::vector<std::int64_t>{});
    pumpFor(200ms);
    screenshot(window, "raised_joint_lesson_solved_board");

    // The page's widget and the board belong to this test, not to the window, so they are taken
    // out of their containers first. The states are disposed of before the environment they were
    // built on.
    window.remove();
    sides.remove(*page.widget);
    sides.remove(board);
    boardState->dispose();
    page.state->dispose();
    environment->dispose();
}

}  // namespace
}  // namespace morvalen
