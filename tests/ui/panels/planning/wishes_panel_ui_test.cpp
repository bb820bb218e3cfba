/*
 * Drives the wishes tab of the demo school in a real GTK window, with presses and drags sent to
 * the X server rather than calls on the grid. A tree selection on the message bus leads to the
 * tab, whose page, grid and model the test then reads. Each action is checked in the school
 * objects, in the model, or in the environment's change history. Waits pump the main loop between
 * steps, since input, dialogs and layout take effect only when it runs. The order matters: later
 * steps build on the wishes and selection left by earlier ones.
 */
#include "ui/panels/planning/wishes_panel.h"

#include <gtkmm.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "environment/data_environment.h"
#include "messaging/message_bus.h"
#include "objects/professor.h"
#include "objects/profiles/professor_profile.h"
#include "objects/school.h"
#include "objects/wisher.h"
#include "support/demo_fixture.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/planning/fix_sessions_panel.h"
#include "ui/panels/planning/wish_grid_widget.h"
#include "ui/panels/planning/wishes_panel_model.h"
#include "ui/panels/planning/wishes_panel_view.h"
#include "ui/panels/tab_panel_container.h"
#include "ui/platform/glib_executor.h"
#include "ui/theme/theme_provider.h"
#include "ui/ui_test_support.h"
#include "ui/widgets/profile_selection_row.h"

// After the test framework and gtkmm: Xlib defines None, Bool and Status as macros.
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using ui_testing::pumpFor;
using ui_testing::pumpUntil;
using ui_testing::screenshot;

// The display's real pointer, moved and pressed through XTest, in a widget's coordinates.
class WishesXPointer {
public:
    WishesXPointer() : _display(gdk_x11_display_get_xdisplay(gdk_display_get_default())) {}

    // Jumps in one event and stores the root position in _x and _y, which is where a later glideTo
    // starts.
    void moveTo(Gtk::Widget& widget, double x, double y) {
        _rootOf(widget, x, y, _x, _y);
        XTestFakeMotionEvent(_display, -1, _x, _y, 0);
        XFlush(_display);
        pumpFor(40ms);
    }
    // Interpolates with integers from the stored position, so the grid sees a run of motions as in
    // a drag by hand. From 100 to 200 in 10 steps it sends 110, 120 and so on; the last step lands
    // exactly on the target because step equals steps. It needs at least one step to move the
    // pointer.
    void glideTo(Gtk::Widget& widget, double x, double y, int steps = 10) {
        int tx = 0, ty = 0;
        _rootOf(widget, x, y, tx, ty);
        // The start stays fixed during the loop; _x and _y are updated only once the glide is
        // over.
        const int fromX = _x, fromY = _y;
        for (int step = 1; step <= steps; ++step) {
            XTestFakeMotionEvent(_display, -1, fromX + (tx - fromX) * step / steps, fromY + (ty - fromY) * step / steps,
                                 0);
            XFlush(_display);
            pumpFor(30ms);
        }
        _x = tx;
        _y = ty;
    }
    void press() { _button(true); }
    void release() { _button(false); }
    void click(Gtk::Widget& widget, double x, double y) {
        moveTo(widget, x, y);
        press();
        release();
    }

private:
    // Converts widget coordinates to root coordinates: first to the toplevel, then by adding the
    // origin of its window on the screen. The toplevel must already be realized to have a window.
    // Fractions are cut off, so 5.7 becomes 5.
    void _rootOf(Gtk::Widget& widget, double x, double y, int& rx, int& ry) {
        auto* toplevel = widget.get_toplevel();
        int tx = 0, ty = 0;
        widget.translate_coordinates(*toplevel, static_cast<int>(x), static_cast<int>(y), tx, ty);
        int ox = 0, oy = 0;
        toplevel->get_window()->get_origin(ox, oy);
        rx = ox + tx;
        ry = oy + ty;
    }
    void _button(bool down) {
        XTestFakeButtonEvent(_display, 1, down ? 1 : 0, 0);
        XFlush(_display);
        // Runs the main loop so the handlers for this press or release get time to finish before
        // the next event is sent.
        pumpFor(80ms);
    }

    Display* _display;
    // Starts at zero and not at the pointer's real place, so a moveTo must come before the first
    // glideTo.
    int _x = 0, _y = 0;
};

// Returns null when no visible toplevel has the name, so the same call serves to wait for a dialog
// to appear and to wait for it to close.
Gtk::Dialog* wishesOpenDialog(const std::string& name) {
    for (auto* window : Gtk::Window::list_toplevels()) {
        if (window->get_name() == name && window->get_visible()) return dynamic_cast<Gtk::Dialog*>(window);
    }
    return nullptr;
}

// Members are built in the order declared: the environment takes the executor and the school, so
// both must stay above it.
struct WishesPanelUiTest : ::testing::Test {
    GlibExecutor executor;
    std::shared_ptr<School> school = testing::loadPlacedDemoSchool(
        (std::filesystem::path(MV_SOURCE_DIR) / "tests" / "data" / "demo_school_placed.mvx").string());
    std::shared_ptr<DataEnvironment> environment = std::make_shared<DataEnvironment>(executor, "demo.mvx", school);
    std::shared_ptr<MessageBus> bus = MessageBus::local();
    ThemeProvider theme;
    Gtk::Window window;

    WishesPanelUiTest() {
        // The factory is reached through static calls and outlives a test, so it is cleared here
        // before registering and again in the destructor.
        PanelFactory::clearCache();
        FixSessionsPanel::registerPanel();
        WishesPanel::registerPanel();
        theme.apply(false);
        window.set_default_size(1400, 900);
        window.move(0, 0);
    }
    ~WishesPanelUiTest() override {
        window.remove();
        PanelFactory::clearCache();
        environment->dispose();
    }

    std::vector<std::string> descriptions() const {
        std::vector<std::string> texts;
        // A change without a description becomes an empty text, so the list keeps one entry for
        // each change.
        for (const auto& change : environment->changeHistory()) texts.push_back(change.description().value_or(""));
        return texts;
    }
    // Counts whole-text matches, which lets a test tell one recorded change from none or from two.
    long count(const std::string& description) const {
        const auto all = descriptions();
        return std::count(all.begin(), all.end(), description);
    }
};

TEST_F(WishesPanelUiTest, ATeachersWishesArePaintedByPointerCopiedAndGivenAProfile) {
    const auto teacher = school->professors().front();
    const auto other = school->professors()[1];
    ASSERT_NE(teacher->getWisher(), nullptr);
    // Cells the drag covers start Good, so the paint shows.
    teacher->getWisher()->setWish(0, 0, 0);
    teacher->getWisher()->setWish(0, 1, 0);
    // The copy step later expects 2 in this cell, so it must start at another value.
    teacher->getWisher()->setWish(1, 1, 0);

    TabPanelContainer container(environment, bus);
    window.add(container);
    window.show_all();
    bus->send(treeSelectionTopic, TreeSelectionMessage::single(teacher, TreeNodeType::professor).toMap());
    pumpFor(50ms);
    const auto titles = container.tabTitles();
    const auto wishesTab = std::find(titles.begin(), titles.end(), "Wishes");
    ASSERT_NE(wishesTab, titles.end());
    const int index = static_cast<int>(wishesTab - titles.begin());
    container.selectTab(index);
    auto* view = dynamic_cast<WishesPanelView*>(container.pageAt(index));
    ASSERT_NE(view, nullptr);
    // Cell rectangles are turned into screen points below, so the grid must have its real height
    // before they are read.
    ASSERT_TRUE(pumpUntil([&] { return view->grid() && view->grid()->dayArea().get_allocated_height() > 100; }));
    pumpFor(300ms);
    auto* grid = view->grid();
    const auto& model = view->model();
    // Building the profile row reports no choice.
    ASSERT_NE(view->profileRow(), nullptr);
    // A count of zero here means that the one found at the end comes from the choice in the
    // drop-down.
    EXPECT_EQ(count("Assigned profile to " + teacher->getName()), 0);
    EXPECT_FALSE(view->undoButton()->get_sensitive());

    // Monday's first two slots by a drag.
    const auto first = *grid->geometry().cellRect(0, 0);
    const auto second = *grid->geometry().cellRect(0, 1);
    WishesXPointer pointer;
    // Aims at the middle of the cell: a cell at x 40 with width 100 is pressed at 90.
    pointer.moveTo(grid->dayArea(), first.x + first.width / 2, first.y + first.height / 2);
    pointer.press();
    pointer.glideTo(grid->dayArea(), second.x + second.width / 2, second.y + second.height / 2);
    pointer.release();
    // The selection outlives the release; the click that follows relies on that.
    EXPECT_EQ(model->selection(), (std::vector<CellPosition>{CellPosition(0, 0), CellPosition(0, 1)}));
    pumpFor(150ms);
    screenshot(window, "wishes_panel_selection");

    // A click inside the selection opens the value menu; "Impossible" paints both.
    pointer.click(grid->dayArea(), first.x + first.width / 2, first.y + first.height / 2);
    ASSERT_TRUE(pumpUntil([&] { return view->valueMenu() && view->valueMenu()->get_visible(); }));
    pumpFor(200ms);
    screenshot(*view->valueMenu(), "wishes_value_menu");
    auto* impossible = ui_testing::findWidget(*view->valueMenu(), "wishes-value-2");
    ASSERT_NE(impossible, nullptr);
    // The menu is a toplevel of its own, and the conversion starts from the widget's own toplevel,
    // so the point is right here too.
    pointer.moveTo(*impossible, impossible->get_allocated_width() / 2.0, impossible->get_allocated_height() / 2.0);
    pointer.press();
    pointer.release();
    ASSERT_TRUE(pumpUntil([&] { return teacher->getWisher()->getWish(0, 0) == 2; }));
    // Checked without another wait: once the first cell holds 2, the second must hold it as well.
    EXPECT_EQ(teacher->getWisher()->getWish(0, 1), 2);
    EXPECT_TRUE(model->selection().empty());
    EXPECT_TRUE(environment->hasUnsavedChanges());
    EXPECT_TRUE(view->undoButton()->get_sensitive());
    pumpFor(200ms);
    screenshot(window, "wishes_panel_light");

    // The button's signal runs its handlers before returning, so the undone value can be read at
    // once.
    view->undoButton()->clicked();
    EXPECT_EQ(teacher->getWisher()->getWish(0, 0), 0);
    EXPECT_TRUE(view->redoButton()->get_sensitive());

    // Copy from another teacher through the real dialogs.
    other->getWisher()->setWish(1, 1, 2);
    ASSERT_NE(view->copyButton(), nullptr);
    // The handler has to return with the dialog still open, because the test goes on to work the
    // dialog from this same thread.
    view->copyButton()->clicked();
    ASSERT_TRUE(pumpUntil([] { return wishesOpenDialog("copy-source-dialog") != nullptr; }));
    auto* picker = wishesOpenDialog("copy-source-dialog");
    auto* list = ui_testing::findWidget<Gtk::ListBox>(*picker, "copy-source-list");
    ASSERT_NE(list, nullptr);
    pumpFor(150ms);
    screenshot(*picker, "wishes_copy_picker");
    Gtk::ListBoxRow* row = nullptr;
    // The list returns null past its last row, which ends the loop. Rows are matched by their
    // label text; with equal names the last one would win.
    for (int i = 0; auto* candidate = list->get_row_at_index(i); ++i) {
        if (dynamic_cast<Gtk::Label*>(candidate->get_child())->get_text() == other->getName()) row = candidate;
    }
    ASSERT_NE(row, nullptr);
    row->activate();
    ASSERT_TRUE(pumpUntil([] { return wishesOpenDialog("copy-result-dialog") != nullptr; }));
    EXPECT_EQ(count("Copied wishes to " + teacher->getName()), 1);
    EXPECT_EQ(teacher->getWisher()->getWish(1, 1), 2);
    auto* result = wishesOpenDialog("copy-result-dialog");
    pumpFor(150ms);
    screenshot(*result, "wishes_copy_result");
    ui_testing::findWidget<Gtk::Button>(*result, "copy-result-close")->clicked();
    ASSERT_TRUE(pumpUntil([] { return wishesOpenDialog("copy-result-dialog") == nullptr; }));

    // "Compact" in the profile row.
    auto& dropDown = view->profileRow()->dropDown();
    const auto& labels = view->profileRow()->choices().labels;
    const auto compact = std::find(labels.begin(), labels.end(), "Compact");
    ASSERT_NE(compact, labels.end());
    // Setting the index emits the changed signal just as a user's choice does. The position in the
    // labels is used as the position in the drop-down.
    dropDown.set_active(static_cast<int>(compact - labels.begin()));
    ASSERT_TRUE(pumpUntil([&] { return teacher->getProfile() != nullptr; }));
    EXPECT_EQ(teacher->getProfile()->getName(), "Compact");
    EXPECT_EQ(count("Assigned profile to " + teacher->getName()), 1);

    theme.apply(true);
    pumpFor(300ms);
    screenshot(window, "wishes_panel_dark");
    theme.apply(false);
    // The container is disposed while the environment is still alive; the fixture disposes that
    // afterwards.
    container.dispose();
}

}  // namespace
}  // namespace morvalen
