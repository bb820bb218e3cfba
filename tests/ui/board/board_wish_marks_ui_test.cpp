// While a session is dragged with the real pointer, the cells its teacher forbids show the cross
// and the cells the teacher would rather avoid show the warning mark; a drop on a forbidden cell
// is then checked as forbidden only.
#include <gtkmm.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_colors.h"
#include "board/board_model.h"
#include "board/board_placement.h"
#include "environment/data_environment.h"
#include "feedback/timetable_problem.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "objects/sessions/resources.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "objects/wisher.h"
#include "support/board_school.h"
#include "ui/board/board_view.h"
#include "ui/board/grid_body.h"
#include "ui/panels/planning/fix_sessions_panel.h"
#include "ui/platform/glib_executor.h"
#include "ui/theme/theme_provider.h"
#include "ui/ui_test_support.h"
#include "ui/xtest_pointer.h"
#include "validation/validation_setup.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using ui_testing::pumpFor;
using ui_testing::pumpUntil;
using ui_testing::screenshot;

// How many pixels of the grid's picture, in a square of the cell's middle, are close to the colour.
int pixelsNear(GridBody& body, const CellRect& cell, const Rgba& colour) {
    const int width = std::max(1, body.get_allocated_width());
    const int height = std::max(1, body.get_allocated_height());
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
    auto context = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(body.gobj()), context->cobj());
    surface->flush();
    const unsigned char* data = surface->get_data();
    const int stride = surface->get_stride();
    int found = 0;
    const int cx = static_cast<int>(cell.x + cell.width / 2);
    const int cy = static_cast<int>(cell.y + cell.height / 2);
    for (int y = cy - 8; y <= cy + 8; ++y) {
        for (int x = cx - 8; x <= cx + 8; ++x) {
            if (x < 0 || y < 0 || x >= width || y >= height) continue;
            const unsigned char* pixel = data + y * stride + x * 4;  // B, G, R, A in memory
            const int distance =
                std::abs(pixel[2] - colour.r) + std::abs(pixel[1] - colour.g) + std::abs(pixel[0] - colour.b);
            if (distance < 60) ++found;
        }
    }
    return found;
}

struct PlacementProblems {
    int forbidden = 0;
    int discouraged = 0;
    int wished = 0;
};

// The check's problems of where the session lies: forbidden and discouraged name the session,
// a wished position names its lecture.
PlacementProblems placementProblems(GlibExecutor&, DataEnvironment& environment, Session& session) {
    ValidationSetup::configure(environment);
    bool checked = false;
    startTask(environment.validateTimetable(), [&](TaskOutcome<void>) { checked = true; });
    EXPECT_TRUE(pumpUntil([&] { return checked; }, 60s));
    const auto lecture = session.getLecture();
    const std::string sessionId = std::to_string(session.id);
    const std::string lectureId = lecture ? std::to_string(lecture->id) : std::string("-");
    PlacementProblems found;
    for (const auto& problem : environment.problems()) {
        const auto& id = problem.entityId();
        if (problem.problemType() == ProblemType::sessionOnForbiddenSlot && id == sessionId) ++found.forbidden;
        if (problem.problemType() == ProblemType::sessionOnDiscouragedSlot && id == sessionId) ++found.discouraged;
        if (problem.problemType() == ProblemType::sessionNotFixed && id == lectureId) ++found.wished;
    }
    return found;
}

TEST(BoardWishMarksUiTest, ADragShowsTheTeachersForbiddenAndDiscouragedCellsAndTheCheckAgrees) {
    GlibExecutor executor;
    // T2's Biology session 103 waits unplaced in a week of five days of eight hours.
    auto school = School::fromJson(testing::boardSchoolBody());
    auto environment = std::make_shared<DataEnvironment>(executor, "board.mvx", school);
    ThemeProvider theme;
    theme.apply(false);
    Gtk::Window window;
    window.set_default_size(1500, 1040);
    window.move(0, 0);
    const auto moved = school->findSessionById("103");
    const auto teacher = school->findProfessorById(2);
    ASSERT_TRUE(moved && teacher);

    auto state = std::make_shared<FixSessionsPanel>(environment, teacher)->createState();
    auto* boardState = dynamic_cast<FixSessionsPanelState*>(state.get());
    ASSERT_NE(boardState, nullptr);
    BoardWidget board(boardState->model());
    state->start();
    window.add(board);
    window.show_all();
    ASSERT_TRUE(pumpUntil([&] { return board.body() && board.body()->scale().columnWidth > 0; }));
    auto& model = board.model();
    model.selectSource(model.sourceOfSession(*moved));
    ASSERT_TRUE(pumpUntil([&] { return board.chipOf(moved->id) != nullptr && board.layout().topHeight > 0; }));
    pumpFor(200ms);

    // Two free cells the session may take and nothing marks yet: one the teacher now forbids, one
    // the teacher would rather avoid.
    std::vector<std::pair<int, int>> free;
    {
        const DropVerdicts verdicts(model, moved);
        for (int slot = 0; slot < 8; ++slot) {
            for (int day = 0; day < 5; ++day) {
                bool empty = true;
                for (const auto& placed : model.placedSessions()) {
                    if (placed->day == day && placed->hour <= slot && slot < placed->hour + placed->length()) {
                        empty = false;
                    }
                }
                const auto rect = board.body()->cellRect(day, slot);
                const bool visible =
                    rect && rect->y + rect->height <= board.body()->get_parent()->get_allocated_height();
                if (empty && visible && verdicts.accepts(day, slot) && verdicts.wishAt(day, slot) == SlotWish::none) {
                    free.emplace_back(day, slot);
                }
            }
        }
    }
    ASSERT_GE(free.size(), 2u);
    const auto forbidden = free[0];
    const auto discouraged = free[free.size() / 2];
    teacher->getWisher()->setWish(forbidden.first, forbidden.second, 2);
    teacher->getWisher()->setWish(discouraged.first, discouraged.second, 1);

    const auto before = placementProblems(executor, *environment, *moved);
    const AppColors& colours = AppColors::light();
    const auto forbiddenCell = *board.body()->cellRect(forbidden.first, forbidden.second);
    const auto discouragedCell = *board.body()->cellRect(discouraged.first, discouraged.second);
    EXPECT_EQ(pixelsNear(*board.body(), forbiddenCell, colours.danger), 0) << "no cross before the drag";

    // The real pointer picks up the chip and holds it over the grid.
    ui_testing::RealPointer pointer;
    auto* chip = board.chipOf(moved->id);
    pointer.moveToCentre(*chip);
    pointer.press();
    const auto middle = *board.body()->cellRect(2, 0);
    for (int step = 1; step <= 10; ++step) {
        pointer.moveTo(*board.body(), middle.x + middle.width / 2, middle.y + middle.height * step / 10.0);
    }
    ASSERT_TRUE(pumpUntil([&] { return model.draggedSession != nullptr; }));
    pumpFor(150ms);
    EXPECT_GT(pixelsNear(*board.body(), forbiddenCell, colours.danger), 5) << "the forbidden cell shows the cross";
    EXPECT_GT(pixelsNear(*board.body(), discouragedCell, colours.warning), 5) << "the discouraged cell is marked";
    screenshot(window, "board_wish_marks_while_dragging");

    // Dropped on the forbidden cell: taken, and checked as forbidden only.
    for (int step = 1; step <= 10; ++step) {
        pointer.moveTo(*board.body(), forbiddenCell.x + forbiddenCell.width / 2,
                       middle.y + middle.height / 2 + (forbiddenCell.y - middle.y) * step / 10.0);
    }
    pointer.release();
    ASSERT_TRUE(pumpUntil([&] { return moved->day == forbidden.first && moved->hour == forbidden.second; }));
    const auto after = placementProblems(executor, *environment, *moved);
    EXPECT_EQ(after.forbidden, before.forbidden + 1);
    EXPECT_EQ(after.discouraged, before.discouraged);
    EXPECT_EQ(after.wished, before.wished) << "a forbidden place is not also a wished position";
    pumpFor(200ms);
    screenshot(window, "board_wish_marks_after_drop");

    window.remove();
    state->dispose();
    environment->dispose();
}

}  // namespace
}  // namespace morvalen
