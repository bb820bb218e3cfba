/*
 * Tests the timetable board with the placed demo school, partly through the tab container and the
 * message bus, as in the program, and partly as a bare widget. A tree selection message goes over
 * the bus, the first tab becomes the board, and the tests then work on its model, grid and body.
 * Drags and the context menu use the display's real pointer, so the window must be on screen and
 * the widgets laid out before positions are read. Changes are confirmed through the environment's
 * change history and through the chips and boxes the board draws.
 */
#include "ui/board/board_view.h"

#include <gtkmm.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/board_model.h"
#include "board/board_placement.h"
#include "environment/data_change.h"
#include "environment/data_environment.h"
#include "messaging/message_bus.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "support/demo_fixture.h"
#include "ui/board/grid_body.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/planning/fix_sessions_panel.h"
#include "ui/panels/tab_panel_container.h"
#include "ui/platform/glib_executor.h"
#include "ui/theme/theme_provider.h"
#include "ui/ui_test_support.h"

// After the test framework and gtkmm: Xlib defines None, Bool and Status as macros.
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using ui_testing::pumpFor;
using ui_testing::pumpUntil;
using ui_testing::screenshot;

// The real pointer of the display, moved and pressed through XTest, in a widget's coordinates.
class XTestPointer {
public:
    // The connection belongs to GDK and is only borrowed here. GDK has to run on its X11 backend.
    XTestPointer() : _display(gdk_x11_display_get_xdisplay(gdk_display_get_default())) {}

    void moveTo(Gtk::Widget& widget, double x, double y) {
        int rx = 0, ry = 0;
        rootOf(widget, x, y, rx, ry);
        // Screen -1 means the one the pointer is on, and the last argument asks for no delay.
        XTestFakeMotionEvent(_display, -1, rx, ry, 0);
        // Xlib buffers requests. Without the flush, the pump below could pass before the server
        // had seen the motion.
        XFlush(_display);
        pumpFor(30ms);
    }
    // Moves in steps so the toolkit sees the drag pass its threshold and cross the targets.
    void glideTo(Gtk::Widget& widget, double x, double y, int steps = 12) {
        int tx = 0, ty = 0;
        rootOf(widget, x, y, tx, ty);
        for (int step = 1; step <= steps; ++step) {
            const int px = _x + (tx - _x) * step / steps;
            const int py = _y + (ty - _y) * step / steps;
            XTestFakeMotionEvent(_display, -1, px, py, 0);
            XFlush(_display);
            pumpFor(40ms);
        }
        _x = tx;
        _y = ty;
    }
    // Press and release are separate so that a test can move the pointer with the button held
    // down, which is what makes a drag.
    void press() { button(true); }
    void release() { button(false); }
    // A press and release of the third (context) button where the pointer is.
    void rightClick() {
        // Press and release each get their own pumping, so the toolkit has handled the first
        // before the second arrives.
        for (const bool down : {true, false}) {
            XTestFakeButtonEvent(_display, 3, down ? 1 : 0, 0);
            XFlush(_display);
            pumpFor(60ms);
        }
    }

private:
    // Turns a point in a widget into a point on the display, in two steps: first into the
    // coordinates of its toplevel, then by adding the toplevel's origin on the display. For a
    // window at (0, 0), the point (10, 20) of a widget placed at (100, 50) becomes (110, 70).
    void rootOf(Gtk::Widget& widget, double x, double y, int& rx, int& ry) {
        auto* toplevel = widget.get_toplevel();
        int tx = 0, ty = 0;
        widget.translate_coordinates(*toplevel, static_cast<int>(x), static_cast<int>(y), tx, ty);
        int ox = 0, oy = 0;
        toplevel->get_window()->get_origin(ox, oy);
        rx = ox + tx;
        ry = oy + ty;
        _x = rx;
        _y = ry;
    }
    void button(bool down) {
        // Button 1 is the primary one, which starts drags.
        XTestFakeButtonEvent(_display, 1, down ? 1 : 0, 0);
        XFlush(_display);
        pumpFor(60ms);
    }

    Display* _display;
    int _x = 0, _y = 0;
};

// Members are set up in the order they are declared: the environment needs the executor and the
// school, so it has to come after both.
struct BoardViewUiTest : ::testing::Test {
    GlibExecutor executor;
    std::shared_ptr<School> school = testing::loadPlacedDemoSchool(
        (std::filesystem::path(MV_SOURCE_DIR) / "tests" / "data" / "demo_school_placed.mvx").string());
    std::shared_ptr<DataEnvironment> environment = std::make_shared<DataEnvironment>(executor, "demo.mvx", school);
    std::shared_ptr<MessageBus> bus = MessageBus::local();
    ThemeProvider theme;
    Gtk::Window window;

    BoardViewUiTest() {
        // The factory's cache is shared by the whole test program, so it is cleared before and
        // after each test to keep panels from crossing over.
        PanelFactory::clearCache();
        FixSessionsPanel::registerPanel();
        theme.apply(false);
        window.set_default_size(1500, 1040);
        // The real pointer reaches only what lies on the display, so the window starts in its
        // corner.
        window.move(0, 0);
    }
    ~BoardViewUiTest() override {
        // The window lets go of its content before the environment behind that content is
        // disposed.
        window.remove();
        PanelFactory::clearCache();
        environment->dispose();
    }

    // The group with the most sessions. On a tie the first one stays, and a school without groups
    // gives null.
    std::shared_ptr<StudentGroup> busiestGroup() const {
        std::shared_ptr<StudentGroup> best;
        for (const auto& group : school->studentGroups()) {
            if (!best || group->getSessions().size() > best->getSessions().size()) best = group;
        }
        return best;
    }

    std::vector<std::string> descriptions() const {
        std::vector<std::string> texts;
        // A change without a description becomes an empty text, so the list has one entry per
        // change.
        for (const auto& change : environment->changeHistory()) texts.push_back(change.description().value_or(""));
        return texts;
    }
};

// Takes one session through a full round: unplaced in the model, dragged from its chip to a free
// cell, then dragged from the grid back to the unplaced box.
TEST_F(BoardViewUiTest, TheTimetableTabShowsTheBoardAndPlacesByRealDrags) {
    const auto group = busiestGroup();
    ASSERT_NE(group, nullptr);
    // One session of the group's first source is unplaced by hand, so its chip waits in the box.
    std::shared_ptr<Session> moved;
    for (const auto& session : group->getSessions()) {
        // A length of 1 matters because the search for a target below looks at single slots; a
        // longer session would need the following slots free as well.
        if (session->isScheduled() && session->length() == 1 && session->getStatus() != SessionStatus::locked) {
            moved = session;
            break;
        }
    }
    ASSERT_NE(moved, nullptr);

    TabPanelContainer container(environment, bus);
    window.add(container);
    window.show_all();
    // The same message the tree sends when a group is chosen; the container builds its tabs from
    // it.
    bus->send(treeSelectionTopic, TreeSelectionMessage::single(group, TreeNodeType::group).toMap());
    pumpFor(50ms);
    ASSERT_EQ(container.tabTitles().front(), "Timetable");
    container.selectTab(0);
    auto* board = dynamic_cast<BoardWidget*>(container.pageAt(0));
    ASSERT_NE(board, nullptr);
    // Cell positions mean nothing until the body has been given a size.
    ASSERT_TRUE(pumpUntil([&] { return board->body() && board->body()->scale().columnWidth > 0; }));

    // The session's source is selected and the session unplaced in the model.
    auto& model = board->model();
    const auto source = model.sourceOfSession(*moved);
    ASSERT_NE(source, nullptr);
    // Day and hour of -1 stand for "not placed". The session is changed directly here and not
    // through the board, so the source is selected afterwards and the test waits for the chip to
    // appear.
    moved->setLocation(-1, -1);
    moved->setStatus(SessionStatus::free);
    model.selectSource(source);
    ASSERT_TRUE(pumpUntil([&] { return board->chipOf(moved->id) != nullptr && board->layout().topHeight > 0; }));
    pumpFor(200ms);
    screenshot(window, "board_light");

    // A free cell the session may take.
    const DropVerdicts verdicts(model, moved);
    std::optional<std::pair<int, int>> target;
    // Goes through the days of the first slot, then of the next. Both loops stop at the first cell
    // that is empty, visible and accepted.
    for (int slot = 0; slot < 6 && !target; ++slot) {
        for (int day = 0; day < 5 && !target; ++day) {
            bool empty = true;
            for (const auto& placed : model.placedSessions()) {
                // A session covers its starting slot and as many as it is long: with hour 2 and
                // length 2 it fills slots 2 and 3, but not 4.
                if (placed->day == day && placed->hour <= slot && slot < placed->hour + placed->length()) empty = false;
            }
            // Within the part of the body the window shows.
            const auto rect = board->body()->cellRect(day, slot);
            // A cell below the visible part has a rectangle too, but the pointer could not drop
            // anything there.
            const bool visible = rect && rect->y + rect->height <= board->body()->get_parent()->get_allocated_height();
            if (empty && visible && verdicts.accepts(day, slot)) target = std::make_pair(day, slot);
        }
    }
    ASSERT_TRUE(target.has_value());
    // The search took this cell only because it had a rectangle, so the optional holds a value.
    const auto cell = *board->body()->cellRect(target->first, target->second);

    XTestPointer pointer;
    auto* chip = board->chipOf(moved->id);
    pointer.moveTo(*chip, chip->get_allocated_width() / 2.0, chip->get_allocated_height() / 2.0);
    pointer.press();
    pointer.glideTo(*board->body(), cell.x + cell.width / 2, cell.y + cell.height / 2);
    pointer.release();
    // Day first, then slot: a drop of session 7 on day 3, slot 2 reads "Session 7 moved to 3, 2".
    // Finding this record shows that the drop went through the environment and did not just alter
    // the session.
    const std::string placed = "Session " + std::to_string(moved->id) + " moved to " + std::to_string(target->first) +
                               ", " + std::to_string(target->second);
    ASSERT_TRUE(pumpUntil([&] {
        const auto all = descriptions();
        return std::find(all.begin(), all.end(), placed) != all.end();
    }));
    EXPECT_EQ(moved->day, target->first);
    EXPECT_EQ(moved->hour, target->second);
    // The drawn boxes may follow later than the record, so they are waited for separately.
    ASSERT_TRUE(pumpUntil([&] {
        const auto& boxes = board->body()->boxes();
        return std::any_of(boxes.begin(), boxes.end(), [&](const auto& box) { return box.session == moved; });
    }));
    pumpFor(200ms);

    // Its box, dragged back onto the unplaced box, is unplaced.
    const auto& boxes = board->body()->boxes();
    const auto box = std::find_if(boxes.begin(), boxes.end(), [&](const auto& b) { return b.session == moved; });
    ASSERT_NE(box, boxes.end());
    // A copy, because the moves below pump the loop, and the board may rebuild its boxes meanwhile
    // and leave the iterator dangling.
    const CellRect rect = box->rect;
    pointer.moveTo(*board->body(), rect.x + rect.width / 2, rect.y + rect.height / 2);
    pointer.press();
    auto* unplaced = board->unplacedDropArea();
    pointer.glideTo(*unplaced, unplaced->get_allocated_width() * 0.75, unplaced->get_allocated_height() / 2.0);
    pointer.release();
    const std::string back = "Session " + std::to_string(moved->id) + " unplaced";
    ASSERT_TRUE(pumpUntil([&] {
        const auto all = descriptions();
        return std::find(all.begin(), all.end(), back) != all.end();
    }));
    EXPECT_EQ(moved->day, -1);
    // The session is offered as a chip again, so it could be dragged once more.
    ASSERT_TRUE(pumpUntil([&] { return board->chipOf(moved->id) != nullptr; }));

    theme.apply(true);
    pumpFor(300ms);
    screenshot(window, "board_dark");
    theme.apply(false);
    container.dispose();
}

// Zoom and chosen source have to outlive three events: the same group selected again, a schedule
// record, and, for the zoom, a change to another group.
TEST_F(BoardViewUiTest, TheBoardKeepsItsZoomAndSelectedLectureAcrossSelectionsAndApply) {
    const auto group = busiestGroup();
    std::shared_ptr<StudentGroup> other;
    // Takes the last other group that has sessions, since a group without any might give the board
    // little to show.
    for (const auto& candidate : school->studentGroups())
        if (candidate != group && !candidate->getSessions().empty()) other = candidate;
    ASSERT_TRUE(group && other);
    TabPanelContainer container(environment, bus);
    window.add(container);
    window.show_all();
    const auto select = [&](const std::shared_ptr<StudentGroup>& which) {
        bus->send(treeSelectionTopic, TreeSelectionMessage::single(which, TreeNodeType::group).toMap());
        // Gives the panels time to react to the message before the caller checks them.
        pumpFor(100ms);
    };
    select(group);
    container.selectTab(0);
    auto* board = dynamic_cast<BoardWidget*>(container.pageAt(0));
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return board->body() && board->body()->scale().columnWidth > 0; }));
    board->grid()->zoomInButton()->clicked();
    board->grid()->zoomInButton()->clicked();
    pumpFor(50ms);
    const double zoom = board->model().zoom;
    const std::string zoomText = board->grid()->zoomLabel()->get_text();
    // Each click adds 25 points: 100, 125, 150. Multiplying by 1.25 twice would give about 156
    // instead.
    EXPECT_EQ(zoomText, "150%");
    // With a single source, the checks that the choice is kept would prove nothing.
    ASSERT_GE(board->model().sources().size(), 2u);
    const auto chosen = board->model().sources().back();
    board->model().selectSource(chosen);
    const auto keeps = [&](const char* after) {
        // The same checks run after several events, so the trace tells which event a failure
        // belongs to.
        SCOPED_TRACE(after);
        // Compares widget addresses: a new board that happened to have the same zoom would still
        // fail.
        EXPECT_EQ(container.pageAt(0), board) << "the same board, not a new one";
        EXPECT_DOUBLE_EQ(board->model().zoom, zoom);
        EXPECT_EQ(std::string(board->grid()->zoomLabel()->get_text()), zoomText);
    };

    select(group);
    keeps("the same group chosen again");
    EXPECT_EQ(board->model().selectedSource(), chosen);

    // Apply and every solve end with a "schedule" record.
    environment->broadcastChange(DataChange(ChangeType::updated, "schedule"));
    pumpFor(200ms);
    keeps("a schedule record");
    ASSERT_NE(board->model().selectedSource(), nullptr);
    // Compared by id here, not by pointer as above, so the check also holds when the record makes
    // the model build new source objects.
    EXPECT_EQ(board->model().selectedSource()->id, chosen->id);

    select(other);
    keeps("another group");
    EXPECT_EQ(board->model().entity(), other) << "the board follows the new group";
    pumpFor(200ms);
    screenshot(window, "board_kept_zoom_after_selection");
    window.remove();
}

// Uses the board without the tab container, so the test itself must start and dispose the panel
// state that holds the model.
TEST_F(BoardViewUiTest, ZoomDensityAndTheNarrowLayout) {
    const auto group = busiestGroup();
    auto state = std::make_shared<FixSessionsPanel>(environment, group)->createState();
    auto* boardState = dynamic_cast<FixSessionsPanelState*>(state.get());
    ASSERT_NE(boardState, nullptr);
    // Declared after `state`, so the board is destroyed before the state whose model it shows.
    BoardWidget board(boardState->model());
    state->start();
    window.add(board);
    window.show_all();
    ASSERT_TRUE(pumpUntil([&] { return board.body() && board.body()->scale().columnWidth > 0; }));
    EXPECT_EQ(board.shown(), "wide");
    // The scale follows the allocated size once it is known.
    pumpFor(300ms);
    // Measured before the click, since the scale depends on the size the window really got.
    const double before = board.body()->scale().pixelsPerMinute;
    board.grid()->zoomInButton()->clicked();
    pumpFor(50ms);
    EXPECT_DOUBLE_EQ(board.body()->scale().pixelsPerMinute, before * 1.25);
    EXPECT_EQ(board.grid()->zoomLabel()->get_text(), "125%");
    // At 25 points a click, eleven would lead from 125% to 400%, so twenty run into the upper
    // limit. There the button must turn insensitive.
    for (int i = 0; i < 20; ++i) board.grid()->zoomInButton()->clicked();
    EXPECT_FALSE(board.grid()->zoomInButton()->get_sensitive());
    EXPECT_EQ(board.grid()->zoomLabel()->get_text(), "400%");

    window.resize(500, 800);
    // At this width the board shows one page at a time, first the list of sources.
    ASSERT_TRUE(pumpUntil([&] { return board.shown() == "list"; }));
    // Set before the selection: in the narrow layout, choosing a source leads on to its detail
    // page.
    board.model().isNarrow = true;
    board.model().selectSource(board.model().sources().front());
    ASSERT_TRUE(pumpUntil([&] { return board.shown() == "detail"; }));
    pumpFor(200ms);
    screenshot(window, "board_narrow");
    // The board is a local variable, so it is taken out of the window before the state is disposed
    // and both go away.
    window.remove();
    state->dispose();
}

TEST_F(BoardViewUiTest, ASessionsContextMenuDividesItsEntriesWithALine) {
    const auto group = busiestGroup();
    ASSERT_NE(group, nullptr);
    TabPanelContainer container(environment, bus);
    window.add(container);
    window.show_all();
    bus->send(treeSelectionTopic, TreeSelectionMessage::single(group, TreeNodeType::group).toMap());
    pumpFor(50ms);
    container.selectTab(0);
    auto* board = dynamic_cast<BoardWidget*>(container.pageAt(0));
    ASSERT_NE(board, nullptr);
    // Waits for boxes and not just for a layout, because the menu is opened on one of them.
    ASSERT_TRUE(pumpUntil([&] { return board->body() && !board->body()->boxes().empty(); }));
    pumpFor(200ms);
    const auto& boxes = board->body()->boxes();
    const auto visible = board->body()->get_parent()->get_allocated_height();
    // Not each box need belong to a session, and one that reaches below the visible part might not
    // be under the pointer, so both are ruled out.
    const auto box = std::find_if(boxes.begin(), boxes.end(),
                                  [&](const auto& b) { return b.session && b.rect.y + b.rect.height <= visible; });
    ASSERT_NE(box, boxes.end());
    XTestPointer pointer;
    pointer.moveTo(*board->body(), box->rect.x + box->rect.width / 2, box->rect.y + box->rect.height / 2);
    pointer.rightClick();
    // The menu exists only after a right click, so the pointer is tested before asking whether it
    // is on the display.
    ASSERT_TRUE(pumpUntil([&] { return board->contextMenu() && board->contextMenu()->get_mapped(); }));
    pumpFor(200ms);
    auto* divider = ui_testing::findWidget<Gtk::SeparatorMenuItem>(*board->contextMenu(), "board-menu-divider");
    ASSERT_NE(divider, nullptr);
    // A thin rule, far lower than the entries around it.
    Gtk::Widget* entry = nullptr;
    for (auto* child : board->contextMenu()->get_children()) {
        // Ends with the last entry that is not a separator; it serves as the measure for an
        // ordinary entry's height.
        if (child != divider && dynamic_cast<Gtk::SeparatorMenuItem*>(child) == nullptr) entry = child;
    }
    ASSERT_NE(entry, nullptr);
    // Whole-number division: next to an entry of 27 pixels the divider may be at most 12 high, as
    // 27 / 2 gives 13.
    EXPECT_LT(divider->get_allocated_height(), entry->get_allocated_height() / 2);
    // A menu lives in a popup window of its own, so a picture of the main window would not contain
    // it.
    if (auto* popup = dynamic_cast<Gtk::Window*>(board->contextMenu()->get_toplevel())) {
        screenshot(*popup, "board_context_menu_light");
    }
    // An open menu holds the pointer grab, so it is closed before the board it belongs to is
    // disposed.
    board->contextMenu()->popdown();
    pumpFor(100ms);
    container.dispose();
}

}  // namespace
}  // namespace morvalen
