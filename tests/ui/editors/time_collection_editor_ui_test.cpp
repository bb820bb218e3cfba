/*
 * Drives the time collection editor inside a real document window, with a teacher's board open in
 * a second window, and checks that edits reach the shared school, the board and the message list.
 * A pointer helper sends X server events in widget coordinates, and the fixture builds the windows
 * around one demo school and takes them down in a fixed order. GTK handles input and redraws in
 * its main loop, so steps that depend on it pump the loop or wait for a condition before they
 * check. The first test is one long session whose later steps rely on earlier edits; the second
 * uses widget calls in place of the pointer.
 */
#include "ui/editors/time_collection_editor.h"

#include <gtkmm.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "board/board_model.h"
#include "environment/data_environment.h"
#include "environment/document_window.h"
#include "environment/gui_environment.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "objects/wisher.h"
#include "services/storage/json_file_store.h"
#include "support/demo_fixture.h"
#include "support/shell_fakes.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"
#include "ui/board/board_view.h"
#include "ui/board/grid_body.h"
#include "ui/canvas/document_window_content.h"
#include "ui/dialogs/time_collection_settings_dialog.h"
#include "ui/editors/time_collection_grid_editor.h"
#include "ui/editors/time_collection_question_dialog.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/planning/fix_sessions_panel.h"
#include "ui/panels/school/time_collection_panel.h"
#include "ui/panels/tab_panel_container.h"
#include "ui/platform/glib_executor.h"
#include "ui/theme/theme_provider.h"
#include "ui/ui_test_support.h"
#include "utils/log_sink.h"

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
class TimeGridPointer {
public:
    // Takes the X connection GDK already has open, so it needs GDK's X11 backend and a default
    // display. The connection belongs to GDK and is not closed here.
    TimeGridPointer() : _display(gdk_x11_display_get_xdisplay(gdk_display_get_default())) {}

    // Turns widget coordinates into screen coordinates in two steps: to the toplevel, then by
    // adding the origin of its window. The toplevel must be realized, since it has no window to
    // ask before that.
    void moveTo(Gtk::Widget& widget, double x, double y) {
        auto* toplevel = widget.get_toplevel();
        int tx = 0, ty = 0;
        widget.translate_coordinates(*toplevel, static_cast<int>(x), static_cast<int>(y), tx, ty);
        int ox = 0, oy = 0;
        toplevel->get_window()->get_origin(ox, oy);
        _x = ox + tx;
        _y = oy + ty;
        // Screen -1 means the one the pointer is on, and the last argument asks for no delay.
        XTestFakeMotionEvent(_display, -1, _x, _y, 0);
        // Xlib buffers requests, so without the flush the event could sit in the client while the
        // loop is pumped for its effect.
        XFlush(_display);
        pumpFor(40ms);
    }
    // Moves by whole pixels, one step at a time, with the button held or not.
    void moveBy(int dy, int steps) {
        // Each position is worked out from the start and multiplies before it divides, so rounding
        // does not add up and the last step lands exactly on dy. With dy -15 and 5 steps the
        // offsets are -3, -6, -9, -12 and -15.
        for (int step = 1; step <= steps; ++step) {
            XTestFakeMotionEvent(_display, -1, _x, _y + dy * step / steps, 0);
            XFlush(_display);
            pumpFor(30ms);
        }
        // Updated only after the loop, which measures from the old value. The next moveBy then
        // goes on from here, so two calls can make up one drag.
        _y += dy;
    }
    // Acts wherever the pointer was last put. A press lasts until a call with down set to false,
    // which is what lets moveBy drag in between.
    void button(unsigned int which, bool down) {
        XTestFakeButtonEvent(_display, which, down ? 1 : 0, 0);
        XFlush(_display);
        pumpFor(60ms);
    }
    // Button 1 is the left one and 3 the right one, in X numbering.
    void click(Gtk::Widget& widget, double x, double y, unsigned int which = 1) {
        moveTo(widget, x, y);
        button(which, true);
        button(which, false);
    }
    void clickCentre(Gtk::Widget& widget) {
        click(widget, widget.get_allocated_width() / 2.0, widget.get_allocated_height() / 2.0);
    }
    // The pointer stays still between the presses, and each event is followed by 60 ms of pumping.
    // The second press thus comes about 120 ms after the first, soon enough for GDK to report a
    // double click.
    void doubleClick(Gtk::Widget& widget, double x, double y) {
        moveTo(widget, x, y);
        for (int i = 0; i < 2; ++i) {
            button(1, true);
            button(1, false);
        }
    }

private:
    Display* _display;
    // Last position in screen coordinates, set by moveTo and carried on by moveBy.
    int _x = 0, _y = 0;
};

// Searches depth first and counts the root itself, so the first match in child order wins; nullptr
// means there is none. get_children leaves out a container's internal children, so those are not
// searched.
template <typename W>
W* firstOfType(Gtk::Widget& root) {
    if (auto* found = dynamic_cast<W*>(&root)) return found;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (auto* found = firstOfType<W>(*child)) return found;
        }
    }
    return nullptr;
}

using EditorUiSlots = std::vector<std::pair<std::int64_t, std::int64_t>>;

EditorUiSlots editorUiSlotsOf(const TimeCollection& collection, int day) {
    EditorUiSlots out;
    for (const auto& slot : collection.getTimeSlotsForDay(day)) {
        out.emplace_back(slot->getStartMinutes(), slot->getDurationMinutes());
    }
    return out;
}

// The test framework builds a new fixture for each test, so edits to the school do not carry over.
// Members are initialized in declaration order: the executor and the school must come before the
// environment that takes them, and that before the document window.
struct TimeCollectionEditorUiTest : ::testing::Test {
    // The process id keeps test processes that run at the same time out of each other's directory,
    // which the destructor deletes.
    std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("mv-time-collections-" + std::to_string(::getpid()));
    GlibExecutor executor;
    shell_testing::QueuedSavePicker picker;
    std::shared_ptr<JsonFileStore> store;
    std::unique_ptr<GUIEnvironment> gui;
    ThemeProvider theme;
    std::shared_ptr<School> school = testing::loadPlacedDemoSchool(
        (std::filesystem::path(MV_SOURCE_DIR) / "tests" / "data" / "demo_school_placed.mvx").string());
    std::shared_ptr<DataEnvironment> environment = std::make_shared<DataEnvironment>(executor, "demo.mvx", school);
    std::shared_ptr<DocumentWindow> documentWindow =
        std::make_shared<DocumentWindow>(environment, WindowType::document, nlohmann::ordered_json::object());
    std::unique_ptr<DocumentWindowContent> content;
    Connection windowConnection;
    Gtk::Window window;
    Gtk::Window boardWindow;
    std::unique_ptr<BasePanelState> boardState;
    std::unique_ptr<BoardWidget> board;
    // Silences the log with a writer that does nothing, and keeps the former one so that the
    // destructor can put it back.
    LogSink::Writer previous = LogSink::setWriter([](std::string_view) {});
    TimeGridPointer pointer;
    std::shared_ptr<Professor> boardTeacher;

    TimeCollectionEditorUiTest() {
        std::filesystem::create_directories(home);
        store = std::make_shared<JsonFileStore>((home / "preferences.json").string());
        // The store is handed over as a function that reads the member when it is called, so this
        // object must outlive gui's use of it.
        gui = std::make_unique<GUIEnvironment>(
            executor, [this] { return store; }, picker);
        // The factory is reached through static calls and so outlives a fixture. It is emptied
        // before the panels are registered here, and again in the destructor, so no panel of one
        // test is left for the next.
        PanelFactory::clearCache();
        FixSessionsPanel::registerPanel();
        TimeCollectionPanel::registerPanel();
        theme.apply(false);

        // A teacher's board in a window of its own, as an open board beside the editor: one who
        // teaches on "Secondary 1–3", whose board shows that grid.
        for (const auto& professor : school->professors()) {
            BoardModel probe(*environment, professor);
            if (probe.getTimeCollection() == collectionNamed("Secondary 1–3")) {
                boardTeacher = professor;
                break;
            }
        }
        auto teacherPanel = std::make_shared<FixSessionsPanel>(environment, boardTeacher);
        // The board widget is built on the model inside this state, so the state has to live
        // longer than the widget.
        boardState = teacherPanel->createState();
        board = std::make_unique<BoardWidget>(dynamic_cast<FixSessionsPanelState&>(*boardState).model());
        boardState->start();
        boardWindow.set_default_size(900, 700);
        boardWindow.move(1000, 0);
        boardWindow.add(*board);
        boardWindow.show_all();

        content = std::make_unique<DocumentWindowContent>(documentWindow, executor, nullptr);
        // Stands in for the application's wiring: a change of the document window rebuilds its
        // content.
        windowConnection = documentWindow->addListener([this] { content->rebuild(); });
        window.set_default_size(1400, 1000);
        window.move(0, 0);
        window.add(*content);
        window.show_all();
        // The two waits depend on each other: the second one reads tabs(), which may still be null
        // until the first has passed.
        pumpUntil([&] { return window.get_mapped() && content->tabs() != nullptr; });
        pumpUntil([&] { return content->tabs()->nodeType() == TreeNodeType::school; });
        pumpFor(100ms);
    }
    // Takes things down from the outside in: open dialogs, then widgets, then the states and
    // environments they use. Changing the order can leave a widget or listener with an object that
    // is gone.
    ~TimeCollectionEditorUiTest() override {
        if (auto* dialog = TimeCollectionQuestionDialog::current()) dialog->dismiss();
        if (auto* dialog = TimeCollectionSettingsDialog::current()) dialog->dismiss();
        pumpFor(50ms);
        // Comes before content is destroyed, because the listener calls into content.
        windowConnection.disconnect();
        // Takes the content out of the window while both still exist; the window itself is a
        // member and is destroyed later.
        window.remove();
        content.reset();
        boardWindow.remove();
        // The widget goes before boardState, which owns the model it shows.
        board.reset();
        boardState->dispose();
        boardState.reset();
        documentWindow->dispose();
        PanelFactory::clearCache();
        environment->dispose();
        gui.reset();
        LogSink::setWriter(previous);
        std::filesystem::remove_all(home);
    }

    std::shared_ptr<Professor> teacher() const { return boardTeacher; }
    std::shared_ptr<TimeCollection> collectionNamed(const std::string& name) const {
        for (const auto& collection : school->timeCollections()) {
            if (collection->getName() == name) return collection;
        }
        return nullptr;
    }
    // Looked up anew on each call, since a rebuild of the content may replace the editor. It is
    // null until the tab has been built, and the tests wait on that.
    TimeCollectionEditor* editor() { return firstOfType<TimeCollectionEditor>(*content); }
    // Only for use once the editor and its grid exist; neither pointer is checked.
    TimeCollectionGridBody& body() { return editor()->grid()->body(); }
    // The point at a fraction of a slot's height, in the body's coordinates.
    std::pair<double, double> slotPoint(int day, int slot, double fraction) {
        // slotRect gives an optional that is dereferenced unchecked, so the day and slot must
        // exist. It is asked again each time because edits move the slots.
        const auto box = *body().geometry().slotRect(day, slot);
        // The geometry counts x from the left of the time labels while the body starts to their
        // right, hence the subtraction. Fraction 0 is the slot's top edge and 1 its bottom edge.
        return {box.x - TimeGridGeometry::labelWidth + box.width / 2, box.y + box.height * fraction};
    }
    // Waits until the dialog with this widget name is on screen, then returns the current one.
    // That is null if none is open after the wait, so callers assert on it.
    TimeCollectionQuestionDialog* waitForQuestion(const std::string& name) {
        pumpUntil([&] {
            auto* dialog = TimeCollectionQuestionDialog::current();
            return dialog != nullptr && dialog->dialog().get_name() == name && dialog->dialog().get_mapped();
        });
        // Gives the dialog time to settle in its place, so that clicks computed from its layout
        // hit their button.
        pumpFor(150ms);
        return TimeCollectionQuestionDialog::current();
    }
    std::vector<std::string> messageTitles() const {
        std::vector<std::string> titles;
        for (const auto& message : gui->messagesPanel().messages()) titles.push_back(message.title());
        return titles;
    }
    // Leaves the light theme on at the end, so the caller's later screenshots stay light. Both
    // changes are given time to be drawn.
    void darkShot(Gtk::Widget& widget, const std::string& name) {
        theme.apply(true);
        pumpFor(250ms);
        screenshot(widget, name + "_dark");
        theme.apply(false);
        pumpFor(150ms);
    }
};

TEST_F(TimeCollectionEditorUiTest, TheTabShapesBellTimesAndCombinesThemIntoTheMainCollection) {
    // The school's "Time Collections" tab, chosen by a click on its label.
    auto* tabs = content->tabs();
    const auto titles = tabs->tabTitles();
    const auto found = std::find(titles.begin(), titles.end(), "Time Collections");
    ASSERT_NE(found, titles.end());
    // The position in the title list serves as the notebook's page number, which relies on the two
    // having the same order.
    const int index = static_cast<int>(found - titles.begin());
    auto* notebook = firstOfType<Gtk::Notebook>(*tabs);
    ASSERT_NE(notebook, nullptr);
    // The tab label is asked for by page, as it is not among the children firstOfType walks
    // through.
    auto* label = notebook->get_tab_label(*notebook->get_nth_page(index));
    ASSERT_NE(label, nullptr);
    pointer.clickCentre(*label);
    ASSERT_TRUE(pumpUntil([&] { return editor() != nullptr && editor()->get_mapped(); }));

    // The warning opens once the editor is drawn.
    auto* warning = waitForQuestion("time-collection-warning-dialog");
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->text().get_text(),
              "Warning: Making any changes to the Time Collection will affect all fixed sessions (unfixing them) and "
              "will clear the wishes of elements in the timetable.");
    EXPECT_EQ(warning->confirmButton().get_label(), "I Understand");
    screenshot(warning->dialog(), "time_collections_warning_light");
    pointer.clickCentre(warning->confirmButton());
    // current() turning null is the sign that the dialog is closed; the pointer steps below need
    // it out of the way.
    ASSERT_TRUE(pumpUntil([] { return TimeCollectionQuestionDialog::current() == nullptr; }));

    auto& view = *editor();
    EXPECT_EQ(view.collectionChoice().get_active_text(), "General");
    // Visibility is read from the button's parent, because the editor shows or hides the holder
    // around the button.
    EXPECT_FALSE(view.deleteButton().get_parent()->get_visible());
    EXPECT_TRUE(view.combineButton().get_parent()->get_visible());

    // "Secondary 1–3": a double click in the middle of Monday 09:00 splits it on every day.
    const auto secondary = collectionNamed("Secondary 1–3");
    ASSERT_NE(secondary, nullptr);
    // The entries of the choice use the model's choiceKey as their id, so a collection can be
    // picked without knowing its row.
    view.collectionChoice().set_active_id(TimeCollectionEditorModel::choiceKey(*secondary));
    ASSERT_TRUE(pumpUntil([&] { return view.grid() && view.grid()->collection() == secondary; }));
    EXPECT_TRUE(view.deleteButton().get_parent()->get_visible());
    EXPECT_FALSE(view.combineButton().get_parent()->get_visible());
    // Lets the new grid get its size before slotPoint reads the geometry.
    pumpFor(150ms);
    auto [x, y] = slotPoint(0, 1, 0.5);
    pointer.doubleClick(body(), x, y);
    // Six slots a day become seven, and the wait covers the time until GTK has delivered the
    // double click.
    ASSERT_TRUE(pumpUntil([&] { return secondary->getNumSlots(0) == 7; }));
    // The teacher's open board follows at once: seven rows a day.
    ASSERT_TRUE(pumpUntil([&] { return board->body() && board->body()->cellRect(0, 6).has_value(); }));
    // Rows count from 0, so row 6 is the seventh; that row 7 is absent proves there are no more
    // than seven.
    EXPECT_FALSE(board->body()->cellRect(0, 7).has_value());
    for (int day = 0; day < secondary->getDays(); ++day) {
        const auto slots = editorUiSlotsOf(*secondary, day);
        // 540 is 09:00 and 570 is 09:30: the hour has become two halves of 30 minutes.
        EXPECT_EQ(slots[1], (std::pair<std::int64_t, std::int64_t>{540, 30})) << day;
        EXPECT_EQ(slots[2], (std::pair<std::int64_t, std::int64_t>{570, 30})) << day;
    }

    // A right click on Monday's 11:00 opens the slot menu; "Lunch" makes it the lunch of every day,
    // since all days are equal.
    std::tie(x, y) = slotPoint(0, 4, 0.5);
    // Index 4 is 11:00 because the split added a slot before it: 08:00, 09:00, 09:30, 10:00,
    // 11:00.
    pointer.click(body(), x, y, 3);
    ASSERT_TRUE(pumpUntil([&] { return body().slotMenu() && body().slotMenu()->get_mapped(); }));
    pumpFor(150ms);
    Gtk::MenuItem* lunch = nullptr;
    std::vector<std::string> entries;
    // The entries are collected in menu order, so the comparison below checks their order as well
    // as their labels.
    for (Gtk::Widget* child : body().slotMenu()->get_children()) {
        auto* item = dynamic_cast<Gtk::MenuItem*>(child);
        if (item == nullptr) continue;
        entries.push_back(item->get_label());
        if (item->get_label() == "Lunch") lunch = item;
    }
    EXPECT_EQ(entries, (std::vector<std::string>{"Lective", "Lunch", "Break"}));
    ASSERT_NE(lunch, nullptr);
    pointer.clickCentre(*lunch);
    ASSERT_TRUE(pumpUntil([&] { return secondary->getSlotType(0, 4) == slotTypeLunch; }));
    for (int day = 1; day < secondary->getDays(); ++day) {
        EXPECT_EQ(secondary->getSlotType(day, 4), slotTypeLunch) << "all days equal: day " << day << " follows";
    }

    // The bottom strip of Monday's lunch drags its end in 5-minute steps, the feedback on top.
    std::tie(x, y) = slotPoint(0, 4, 1.0);
    // Four pixels above the bottom edge is still inside this slot, in the strip that starts a
    // drag; the next slot begins at the edge.
    pointer.moveTo(body(), x, y - 4);
    pointer.button(1, true);
    pointer.moveBy(-15, 5);
    // The lunch ended at 12:00, which is 720. A pixel stands for a minute, so 15 pixels up give
    // 705, or 11:45. The change is made while the button is still down.
    ASSERT_TRUE(pumpUntil([&] { return secondary->getInterval(0, 4)->getEndMinutes() == 705; }));
    EXPECT_EQ(body().feedback(), "Time: 11:00 - 11:45 (45m)");
    // Thursday's last slot was not dragged itself. The slots after the divider move along with it,
    // so its end goes from 840 to 825.
    EXPECT_EQ(secondary->getInterval(3, 6)->getEndMinutes(), 825) << "all days equal: every day follows";
    pumpFor(100ms);
    screenshot(window, "time_collections_grid_drag_light");
    darkShot(window, "time_collections_grid_drag");
    // Past the main collection's end the drag goes no further.
    pointer.moveBy(30, 6);
    // The pointer is now 15 pixels below where it was pressed, which would end lunch at 735 and
    // the day at 855. The main collection ends at 840, so lunch stops at 720, the last step that
    // still fitted.
    ASSERT_TRUE(pumpUntil([&] { return secondary->getInterval(0, 4)->getEndMinutes() == 720; }));
    pointer.button(1, false);
    // The feedback belongs to the drag and goes when the button is released.
    EXPECT_FALSE(body().feedback().has_value());
    EXPECT_EQ(secondary->getInterval(0, 6)->getEndMinutes(), 840);

    // The settings of the secondary collection: an earlier start than the main one is refused.
    pointer.clickCentre(view.settingsButton());
    ASSERT_TRUE(pumpUntil([] { return TimeCollectionSettingsDialog::current() != nullptr; }));
    auto* settings = TimeCollectionSettingsDialog::current();
    ASSERT_TRUE(pumpUntil([&] { return settings->dialog().get_mapped(); }));
    // The number of days can't be chosen for a secondary collection; the choice only displays it.
    EXPECT_FALSE(settings->dayChoice().get_sensitive());
    EXPECT_EQ(settings->dayChoice().get_active_text(), "5 Days");
    // Together with the minutes below this is 07:55, five minutes before the main collection
    // starts.
    settings->hourChoice().set_active_id("7");
    settings->minuteChoice().set_active_id("55");
    pointer.clickCentre(settings->applyButton());
    ASSERT_TRUE(pumpUntil([&] { return settings->errorLabel().get_visible(); }));
    EXPECT_EQ(settings->errorLabel().get_text(), "Start time cannot be earlier than Main Collection (08:00)");
    pumpFor(150ms);
    screenshot(settings->dialog(), "time_collections_settings_light");
    darkShot(settings->dialog(), "time_collections_settings");
    // The choice now reads 07:00, which is still too early, yet the message goes. It speaks of the
    // last attempt to apply, and any new choice clears it until the next one.
    settings->minuteChoice().set_active_id("0");
    EXPECT_FALSE(settings->errorLabel().get_visible());
    pointer.clickCentre(settings->cancelButton());
    ASSERT_TRUE(pumpUntil([] { return TimeCollectionSettingsDialog::current() == nullptr; }));
    // 480 is 08:00: neither the refused attempt nor the choices before Cancel reached the
    // collection.
    EXPECT_EQ(secondary->getInterval(0, 0)->getStartMinutes(), 480);

    // The main collection: "Combine the others", cancelled first, then rebuilt.
    const auto main = school->getTimeCollection();
    // Set only now, after the grid edits above, because such changes can clear wishes, as the
    // opening warning says.
    teacher()->getWisher()->setWish(0, 1, 2);  // Impossible on Monday 09:00
    view.collectionChoice().set_active_id(TimeCollectionEditorModel::choiceKey(*main));
    ASSERT_TRUE(pumpUntil([&] { return view.grid() && view.grid()->collection() == main; }));
    ASSERT_TRUE(view.combineButton().get_parent()->get_visible());
    pumpFor(100ms);
    screenshot(window, "time_collections_grid_light");
    darkShot(window, "time_collections_grid");

    pointer.clickCentre(view.combineButton());
    auto* question = waitForQuestion("time-collection-combine-dialog");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text().get_text(),
              "Rebuild «General» so it holds every slot boundary of the other collections combined?\n\n"
              "1 will be added and 0 that no other collection uses will be removed.\n\n"
              "1 professor and room preferences will be kept at the times they were set for.");
    pointer.clickCentre(question->cancelButton());
    ASSERT_TRUE(pumpUntil([] { return TimeCollectionQuestionDialog::current() == nullptr; }));
    pumpFor(100ms);
    // Cancelling leaves the six slots as they were. This also makes the wait for seven after the
    // second attempt meaningful.
    EXPECT_EQ(main->getNumSlots(0), 6);

    pointer.clickCentre(view.combineButton());
    // Fetched again, because the dialog behind the earlier pointer was closed by Cancel.
    question = waitForQuestion("time-collection-combine-dialog");
    ASSERT_NE(question, nullptr);
    screenshot(question->dialog(), "time_collections_combine_light");
    darkShot(question->dialog(), "time_collections_combine");
    pointer.clickCentre(question->confirmButton());
    ASSERT_TRUE(pumpUntil([&] { return main->getNumSlots(0) == 7; }));
    for (int day = 0; day < main->getDays(); ++day) EXPECT_EQ(main->getNumSlots(day), 7) << day;
    // The wish on 09:00 to 10:00 now covers both halves, slots 1 and 2.
    EXPECT_EQ(teacher()->getWisher()->getWishes()[0], (std::vector<std::int64_t>{0, 2, 2, 0, 0, 0, 0}));
    // The result is reported through the environment's message list, which is polled as it need
    // not be filled at once.
    ASSERT_TRUE(pumpUntil([&] {
        const auto all = messageTitles();
        return std::find(all.begin(), all.end(), "Rebuilt: 7 slots per day, 1 preferences kept.") != all.end();
    }));

    // The teacher's board, redrawn: still seven rows a day, its sessions freed.
    ASSERT_TRUE(pumpUntil([&] { return board->body() && board->body()->cellRect(0, 6).has_value(); }));
    EXPECT_FALSE(board->body()->cellRect(0, 7).has_value());
    pumpFor(200ms);
    screenshot(boardWindow, "time_collections_board_after_combine_light");
    // The edits were made on the document's own school, so the environment must know that there is
    // something to save.
    EXPECT_TRUE(environment->hasUnsavedChanges());

    // Once combined, the main collection already holds them all: a notice, nothing asked.
    pointer.clickCentre(view.combineButton());
    ASSERT_TRUE(pumpUntil([&] {
        const auto all = messageTitles();
        return std::find(all.begin(), all.end(), "This collection already holds every boundary of the others.") !=
               all.end();
    }));
    // Checked after the notice has arrived, so the click has certainly been handled by then and a
    // missing dialog is not just a late one.
    EXPECT_EQ(TimeCollectionQuestionDialog::current(), nullptr);
}

TEST_F(TimeCollectionEditorUiTest, TypingANameRenamesAndAddAndDeleteKeepTheSelection) {
    // Selects the tab by its index directly, since the click on the label is covered by the other
    // test.
    content->tabs()->selectTab([&] {
        const auto titles = content->tabs()->tabTitles();
        return static_cast<int>(std::find(titles.begin(), titles.end(), "Time Collections") - titles.begin());
    }());
    ASSERT_TRUE(pumpUntil([&] { return editor() != nullptr && editor()->get_mapped(); }));
    auto* warning = waitForQuestion("time-collection-warning-dialog");
    ASSERT_NE(warning, nullptr);
    // Emits the button's signal without the pointer; the warning still has to be closed before the
    // editor is used.
    warning->confirmButton().clicked();
    ASSERT_TRUE(pumpUntil([] { return TimeCollectionQuestionDialog::current() == nullptr; }));
    auto& view = *editor();

    view.addButton().clicked();
    pumpFor(50ms);
    // The demo school has four collections, so the added one makes five, and it is found at the
    // end of the list.
    ASSERT_EQ(school->timeCollections().size(), 5u);
    const auto added = school->timeCollections().back();
    EXPECT_EQ(view.collectionChoice().get_active_text(), "New Collection");
    EXPECT_EQ(view.nameEntry().get_text(), "New Collection");
    EXPECT_EQ(view.grid()->collection(), added);

    view.nameEntry().set_text("");
    // Focus is taken before the typing so that the check after the loop means something: a rename
    // that rebuilt the entry would lose it.
    view.nameEntry().grab_focus();
    for (const char* typed : {"A", "Af", "Aft"}) {
        view.nameEntry().set_text(typed);
        pumpFor(20ms);
        // Each text must reach both the collection and the entry in the choice, without any
        // confirming key.
        EXPECT_EQ(added->getName(), typed);
        EXPECT_EQ(view.collectionChoice().get_active_text(), typed);
    }
    EXPECT_TRUE(view.nameEntry().has_focus());

    view.deleteButton().clicked();
    pumpFor(50ms);
    EXPECT_EQ(school->timeCollections().size(), 4u);
    // Deleting the selected collection falls back to the main one, for which the delete button is
    // hidden.
    EXPECT_EQ(view.collectionChoice().get_active_text(), "General");
    EXPECT_FALSE(view.deleteButton().get_parent()->get_visible());
}

}  // namespace
}  // namespace morvalen
