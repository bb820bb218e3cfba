/*
 * Drives the school tree of a real GTK window and checks what it draws and what it passes on. Most
 * tests go through a fixture that builds school, environment, document window and content in that
 * order and tears them down roughly in reverse. Presses are either GDK events made by hand or
 * moves of the real pointer; a selection then travels from the tree to the document window and on
 * to the tab panels, or from the document window back to the tree. Since redraws happen later on
 * the main loop, the tests pump that loop before reading the tree's current frame. The last test
 * builds its own window to check which page a view configuration leads to.
 */
#include "ui/widgets/school_tree_view.h"

#include <gtkmm.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/board_placement.h"
#include "config/demo_school.h"
#include "environment/data_environment.h"
#include "environment/document_window.h"
#include "interfaces/manual_executor.h"
#include "objects/group_lecture.h"
#include "objects/professor.h"
#include "objects/room_category.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "persistence/application_factory.h"
#include "persistence/document_file.h"
#include "services/localization/app_strings.h"
#include "support/board_school.h"
#include "support/tree_school.h"
#include "ui/board/board_view.h"
#include "ui/board/grid_body.h"
#include "ui/canvas/document_window_content.h"
#include "ui/panels/error_panel_view.h"
#include "ui/panels/planning/fix_sessions_panel.h"
#include "ui/panels/program_panels.h"
#include "ui/panels/tab_panel_container.h"
#include "ui/platform/glib_executor.h"
#include "ui/theme/theme_provider.h"
#include "ui/ui_test_support.h"
#include "ui/xtest_pointer.h"
#include "utils/log_sink.h"
#include "validation/validation_setup.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using ui_testing::pumpFor;
using ui_testing::pumpUntil;

// Localises the demo file as raw text first and parses it afterwards, so the names in the
// resulting school are already in the language of the app strings. Only the document's "school"
// member is used, and at() throws if it is absent.
std::shared_ptr<School> demoTreeSchool() {
    std::ifstream in(std::string(MV_SOURCE_DIR) + "/assets/data/demo_school.mvx", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const auto document = parseDocumentText(DemoSchool::localise(text.str(), appStrings()));
    return ApplicationFactory::createSchoolFromJson(document.at("school"));
}

// A press of the first button in the middle of a part of the tree's rows area (which has a
// window of its own, so the point is in its coordinates), with the given modifier state.
void pressTreeRows(SchoolTreeView& view, const Gdk::Rectangle& where, guint state = 0) {
    // The area's GDK window exists only once the widget is realised, so the view must be on screen
    // before this is called.
    auto& area = view.rowsArea();
    GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
    // gdk_event_free drops a reference to the event's window, so the event has to own one of its
    // own. Without the extra reference the free would release the widget's window under it.
    event->button.window = GDK_WINDOW(g_object_ref(area.get_window()->gobj()));
    event->button.send_event = TRUE;
    event->button.x = where.get_x() + where.get_width() / 2.0;
    event->button.y = where.get_y() + where.get_height() / 2.0;
    event->button.button = 1;
    event->button.state = state;
    GdkDevice* device = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    // An event made by gdk_event_new carries no input device, and GTK code that handles button
    // events asks for one, so the seat's pointer is attached by hand.
    gdk_event_set_device(event, device);
    // Hands the event straight to the widget and returns when its handlers have run. The place of
    // the real pointer plays no part, and no release follows the press.
    gtk_widget_event(GTK_WIDGET(area.gobj()), event);
    gdk_event_free(event);
}

// Holds one window around one school. A test has to call open before it uses the tree, because the
// school and the window size differ from test to test; the destructor copes with open never having
// run.
struct SchoolTreeViewUiTest : ::testing::Test {
    // Members are destroyed from the last to the first, so the executor, handed to both the
    // environment and the content, outlives them.
    GlibExecutor executor;
    ThemeProvider theme;
    Gtk::Window window;
    std::shared_ptr<School> school;
    std::shared_ptr<DataEnvironment> environment;
    std::shared_ptr<DocumentWindow> documentWindow;
    std::unique_ptr<DocumentWindowContent> content;
    LogSink::Writer previous;
    // True once open has replaced the log writer, which tells the destructor that previous holds a
    // writer worth putting back.
    bool quiet = false;

    // Returns void because the ASSERT macros leave a function with a bare return. It comes back
    // only when the tree is mapped and the window has the school as its initial selection, so a
    // test starts from a known state.
    void open(std::shared_ptr<School> shown, int width = 900, int height = 700) {
        previous = LogSink::setWriter([](std::string_view) {});
        quiet = true;
        theme.apply(false);
        school = std::move(shown);
        environment = std::make_shared<DataEnvironment>(executor, "tree.mvx", school);
        documentWindow =
            std::make_shared<DocumentWindow>(environment, WindowType::document, nlohmann::ordered_json::object());
        content = std::make_unique<DocumentWindowContent>(documentWindow, executor, nullptr);
        // The sub-window's part: a change of the window rebuilds its content.
        windowConnection = documentWindow->addListener([this] { content->rebuild(); });
        window.set_default_size(width, height);
        window.add(*content);
        window.show_all();
        // The pointer check has to come first: until the content has built its tree, tree() would
        // dereference null.
        ASSERT_TRUE(pumpUntil([&] { return content->schoolTree() != nullptr && tree().get_mapped(); }));
        ASSERT_TRUE(pumpUntil([&] { return documentWindow->selectedEntityType() == "school"; }));
        pumpFor(100ms);
    }
    // The listener goes first, as it calls into content. The content is then taken out of the
    // window before it is destroyed, and the document window is disposed before the environment it
    // was made from. The log writer returns last, so messages logged during the teardown stay
    // silent too.
    ~SchoolTreeViewUiTest() override {
        windowConnection.disconnect();
        window.remove();
        content.reset();
        if (documentWindow) documentWindow->dispose();
        if (environment) environment->dispose();
        if (quiet) LogSink::setWriter(previous);
    }
    // Looks the tree up at each call, so it needs a content that currently shows one; in the
    // configurations of the last test schoolTree() is null.
    SchoolTreeView& tree() { return *content->schoolTree(); }
    // The last group lecture of the fully expanded tree, far below the fold.
    std::shared_ptr<GroupLecture> farGroupLecture() {
        // Rows under closed branches are not in the frame, so the tree is opened and redrawn
        // before the search. Walking backwards makes the first hit the lowest group lecture; null
        // means the tree has none.
        tree().expandAllButton().clicked();
        settle();
        const auto& rows = tree().frame().rows;
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            if (it->selectionType == "group_lecture" && it->entity) {
                return std::dynamic_pointer_cast<GroupLecture>(it->entity);
            }
        }
        return nullptr;
    }
    // Waits until the model has no redraw pending, then pumps 30 ms more so that the widgets can
    // catch up with the new frame. A wait that runs out is not reported here; it shows up in the
    // checks that follow.
    void settle() {
        pumpUntil([&] { return !tree().model().redrawDue(); });
        pumpFor(30ms);
    }
    // Settles before measuring, so that the rectangle belongs to the current frame, and again
    // afterwards, so that the caller sees the effect. For a row 400 pixels wide the pressed part
    // starts at 200 and is 100 wide, which puts the press at x 250.
    void click(const std::string& key, guint state = 0) {
        settle();
        const auto where = tree().rowRectangle(key);
        ASSERT_GT(where.get_height(), 0) << key;
        // Off the chevron: the middle of the row's right half.
        pressTreeRows(tree(),
                      Gdk::Rectangle(where.get_width() / 2, where.get_y(), where.get_width() / 4, where.get_height()),
                      state);
        settle();
    }
    // The width check stops the test when the row is not drawn or has no chevron, instead of
    // pressing at some meaningless point.
    void clickChevron(const std::string& key) {
        settle();
        const auto where = tree().chevronRectangle(key);
        ASSERT_GT(where.get_width(), 0) << key;
        pressTreeRows(tree(), where);
        settle();
    }

    // Kept so that the rebuild listener can be cut off before content is destroyed, by the
    // destructor or earlier by a test that closes the window itself.
    Connection windowConnection;
};

TEST_F(SchoolTreeViewUiTest, TheWindowContentShowsTheTreeAndItsSelectionReachesWindowAndPanels) {
    open(School::fromJson(testing::treeSchoolBody()));
    EXPECT_EQ(tree().title().get_text(), "North Hill");
    EXPECT_EQ(tree().get_parent(), content->treePanel());
    EXPECT_EQ(content->tabs()->nodeType(), TreeNodeType::school);
    EXPECT_EQ(tree().optionalLecturesButton().get_tooltip_text(), "Hide optional lectures");
    EXPECT_EQ(tree().pendingGroupsButton().get_tooltip_text(), "Show groups with sessions to place");

    // Branches are opened from the outside in, as a row must be drawn before it can be pressed.
    clickChevron("branch:rooms");
    clickChevron("branch:roomCategories");
    click("roomCategory:2");
    ASSERT_EQ(documentWindow->selectedEntities().size(), 1u);
    // Compares pointers: the selection has to hold the school's own object, not an equal copy.
    EXPECT_EQ(documentWindow->selectedEntities()[0], school->findRoomCategoryById(2));
    EXPECT_EQ(content->tabs()->nodeType(), TreeNodeType::room);
    // A category has no board: the factory answers with an error panel.
    EXPECT_NE(dynamic_cast<ErrorPanelView*>(content->tabs()->pageAt(0)), nullptr);

    click("branch:professors");
    EXPECT_EQ(documentWindow->selectedEntityType(), "professors");
    EXPECT_TRUE(tree().frame().row("branch:professors")->selected);
}

TEST_F(SchoolTreeViewUiTest, CtrlClicksGatherGroupLectures) {
    open(School::fromJson(testing::treeSchoolBody()));
    tree().expandAllButton().clicked();
    // The window starts with the school selected, yet two Ctrl presses must give exactly two
    // entities, so the first press may not add to the school.
    click("grouplecture:12", GDK_CONTROL_MASK);
    click("grouplecture:21", GDK_CONTROL_MASK);
    EXPECT_EQ(documentWindow->selectedEntities().size(), 2u);
    EXPECT_EQ(content->tabs()->nodeType(), TreeNodeType::manyLectures);
    // A press without Ctrl replaces the gathered selection, which brings the count from two back
    // to one.
    click("grouplecture:22");
    EXPECT_EQ(documentWindow->selectedEntities().size(), 1u);
    EXPECT_EQ(content->tabs()->nodeType(), TreeNodeType::groupLecture);
}

TEST_F(SchoolTreeViewUiTest, ABadgeOpensItsProblemsAndAChoiceSelectsTheObject) {
    open(School::fromJson(testing::treeSchoolBody()));
    environment->addProblem(TimetableProblem(
        "Ada teaches two groups at once", "", nullptr,
        ProblemDetails{.entityId = "2", .entityType = "Professor", .severity = ProblemSeverity::error}));
    // Adding a problem is followed by an explicit notification, which lets the tree learn of it;
    // settle then waits for the redraw.
    environment->notifyListeners();
    settle();
    // The professor's row is not open yet, so the branch above it has to carry the count for the
    // problem hidden below.
    ASSERT_EQ(tree().frame().row("branch:professors")->errorCount(), 1);
    pressTreeRows(tree(), tree().errorBadgeRectangle("branch:professors"));
    pumpFor(50ms);
    EXPECT_TRUE(tree().popover().is_visible());
    EXPECT_TRUE(tree().model().popoverOpen());
    // Gives the popover time to finish appearing before the pictures are taken.
    pumpFor(400ms);
    ui_testing::screenshot(window, "school_tree_badge_light");
    ui_testing::screenshot(tree().popover(), "school_tree_popover_light");
    auto* list = dynamic_cast<Gtk::Box*>(tree().popover().get_child());
    ASSERT_NE(list, nullptr);
    const auto entries = list->get_children();
    // The popover lists one button per problem, and the branch has just one.
    ASSERT_EQ(entries.size(), 1u);
    dynamic_cast<Gtk::Button*>(entries[0])->clicked();
    pumpFor(100ms);
    EXPECT_FALSE(tree().model().popoverOpen());
    EXPECT_EQ(documentWindow->selectedEntityType(), "professor");
    ASSERT_EQ(documentWindow->selectedEntities().size(), 1u);
    EXPECT_EQ(documentWindow->selectedEntities()[0], school->findProfessorById(2));
    // Its path opened; the professor's own badge and pending pill show.
    settle();
    EXPECT_EQ(tree().frame().row("professor:2")->errorCount(), 1);
    // Two pixels inside the pill's top left corner is enough to hit it.
    EXPECT_EQ(tree().tooltipAt(tree().pendingBadgeRectangle("professor:2").get_x() + 2,
                               tree().pendingBadgeRectangle("professor:2").get_y() + 2),
              "2 sessions still to place");
}

TEST_F(SchoolTreeViewUiTest, ASelectionFromOutsideScrollsItsRowToTheMiddle) {
    open(demoTreeSchool(), 700, 500);
    const auto far = farGroupLecture();
    // Guards the premise of the test: with few rows everything would fit in the window and nothing
    // would need to scroll.
    ASSERT_GT(tree().frame().rows.size(), 80u);
    ASSERT_NE(far, nullptr);
    // Sets the selection on the document window and not through the tree, which is the case that
    // must scroll.
    documentWindow->setSelection(std::string("group_lecture"), far);
    settle();
    const int index = tree().frame().indexOf("grouplecture:" + std::to_string(far->id));
    ASSERT_GE(index, 0);
    const auto adjustment = tree().scroller().get_vadjustment();
    ASSERT_TRUE(pumpUntil(
        [&] {
            // A row's centre lies half a row below its top. Were rows 20 high, row 90 would be
            // centred at 1810, and a page of 400 would have to start at 1610. The second condition
            // accepts the very end of the list, since a row near the bottom cannot be brought to
            // the middle.
            const double middle = adjustment->get_value() + adjustment->get_page_size() / 2;
            return std::abs(middle - (index + 0.5) * SchoolTreeView::rowHeight) < 1.0 ||
                   std::abs(adjustment->get_value() - (adjustment->get_upper() - adjustment->get_page_size())) < 1.0;
        },
        2s));
    const double before = adjustment->get_value();
    // A click in the tree does not scroll.
    click("grouplecture:" + std::to_string(far->id));
    // Leaves time for an unwanted scroll to start and move; the exact comparison after it then
    // fails on even a fraction of a pixel.
    pumpFor(350ms);
    EXPECT_EQ(adjustment->get_value(), before);
}

TEST_F(SchoolTreeViewUiTest, AWindowClosedWhileTheTreeScrollsLeavesNoToolkitCritical) {
    open(demoTreeSchool(), 700, 500);
    const auto far = farGroupLecture();
    ASSERT_NE(far, nullptr);
    // Created before the scroll begins, so that it is already collecting when the window is taken
    // apart.
    ui_testing::ToolkitCriticals criticals;
    // The scroll to the far row runs frame by frame; the window goes in the middle of it.
    documentWindow->setSelection(std::string("group_lecture"), far);
    // Long enough for the scroll to get under way, short enough that it should still be running
    // when the content goes.
    pumpFor(40ms);
    // Cut first, so that no change of the document window can call rebuild on a content that is
    // gone.
    windowConnection.disconnect();
    window.remove();
    content.reset();
    // Keeps the loop running after the teardown, so that a frame callback left behind would fire
    // now and be recorded.
    pumpFor(50ms);
    // The streamed message is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(criticals.messages.empty()) << criticals.messages.front();
}

// The tooltip of a row's pending pill where the user points at it; empty without a pill.
std::string pendingPillText(SchoolTreeView& view, const std::string& key) {
    const auto pill = view.pendingBadgeRectangle(key);
    if (pill.get_width() <= 0) return {};
    return view.tooltipAt(pill.get_x() + pill.get_width() / 2, pill.get_y() + pill.get_height() / 2);
}

// Every drawn row of the window's tree reads as a tree made afresh from the same inputs reads it.
void expectTreeAsFresh(SchoolTreeView& view, const std::string& step) {
    // The fresh model is redrawn by a direct call below, so it needs no running main loop.
    ManualExecutor executor;
    SchoolTreeModel fresh(executor);
    fresh.setInputs(view.model().inputs());
    // The fresh tree is fully opened, so the window's tree must be too, or the row counts differ.
    // Callers press the expand-all button beforehand.
    fresh.expandAll();
    const auto made = fresh.redraw();
    const auto& drawn = view.frame();
    // Has to be an ASSERT: the loop uses one index for both lists and would run past the end of a
    // shorter one.
    ASSERT_EQ(drawn.rows.size(), made.rows.size()) << step;
    for (std::size_t i = 0; i < drawn.rows.size(); ++i) {
        const auto& row = drawn.rows[i];
        EXPECT_EQ(row.key, made.rows[i].key) << step;
        EXPECT_EQ(row.label, made.rows[i].label) << step << ": " << row.key;
        EXPECT_EQ(row.errorCount(), made.rows[i].errorCount()) << step << ": " << row.key;
        // Each model is asked about its own row, so a stale count kept by the window's model shows
        // up against the newly computed one.
        EXPECT_EQ(view.model().pendingFor(row), fresh.pendingFor(made.rows[i])) << step << ": " << row.key;
    }
}

// Beside the teacher's board: a session dragged onto the grid with the real pointer, a check and
// an edit each reach the window's tree, which keeps its readings between them.
TEST_F(SchoolTreeViewUiTest, ABoardMoveACheckAndAnEditShowInThePillsAndRows) {
    // The school's tabs beside the tree are the program's own, as the user sees them.
    registerProgramPanels(std::string(MV_SOURCE_DIR) + "/assets");
    open(School::fromJson(testing::boardSchoolBody()), 1500, 1000);
    const auto moved = school->findSessionById("103");
    const auto teacher = school->findProfessorById(2);
    ASSERT_TRUE(moved && teacher);
    // Declared before the board that is built on its model, so the board is destroyed first.
    auto state = std::make_shared<FixSessionsPanel>(environment, teacher)->createState();
    auto* boardState = dynamic_cast<FixSessionsPanelState*>(state.get());
    ASSERT_NE(boardState, nullptr);
    BoardWidget board(boardState->model());
    state->start();
    Gtk::Box row(Gtk::ORIENTATION_HORIZONTAL, 0);
    // A GTK widget has one parent at a time, so the content must leave the window before it can be
    // packed into the row.
    window.remove();
    // The tree side asks for 420 pixels and does not expand; the board takes the rest of the 1500.
    content->set_size_request(420, -1);
    row.pack_start(*content, false, true);
    row.pack_start(board, true, true);
    window.add(row);
    // The real pointer works on the screen, so the window is put in the corner to have its widgets
    // within reach.
    window.move(0, 0);
    window.show_all();
    // The board's body appears later, and its scale has a column width only after layout. Cell
    // rectangles read sooner would be of no use.
    ASSERT_TRUE(pumpUntil([&] { return board.body() && board.body()->scale().columnWidth > 0; }));
    auto& model = board.model();
    // The chip to be dragged is shown only for the selected source, so the session's own source is
    // chosen and the chip awaited.
    model.selectSource(model.sourceOfSession(*moved));
    ASSERT_TRUE(pumpUntil([&] { return board.chipOf(moved->id) != nullptr && board.layout().topHeight > 0; }));

    ui_testing::RealPointer pointer;
    pointer.click(tree().expandAllButton());
    settle();
    EXPECT_EQ(pendingPillText(tree(), "professor:2"), "2 sessions still to place");
    EXPECT_EQ(pendingPillText(tree(), "group:41"), "3 sessions still to place");
    EXPECT_EQ(pendingPillText(tree(), "group:42"), "1 session still to place");
    expectTreeAsFresh(tree(), "opened");

    // The chip picked up, carried over the grid and dropped on a cell that takes it.
    std::optional<std::pair<int, int>> free;
    {
        // Asks the board's own rules which of the first five days takes the session at hour index
        // 1, and keeps the first. If days 0 and 1 refuse and day 2 accepts, the target is (2, 1).
        const DropVerdicts verdicts(model, moved);
        for (int day = 0; day < 5 && !free; ++day) {
            if (verdicts.accepts(day, 1)) free.emplace(day, 1);
        }
    }
    ASSERT_TRUE(free);
    const auto middle = *board.body()->cellRect(2, 0);
    const auto target = *board.body()->cellRect(free->first, free->second);
    pointer.moveToCentre(*board.chipOf(moved->id));
    pointer.press();
    // Moves down the first cell of day 2 in ten small steps; for a cell 50 high they fall at 5, 10
    // and so on to 50. The repeated motion with the button held is what lets the drag begin.
    for (int step = 1; step <= 10; ++step) {
        pointer.moveTo(*board.body(), middle.x + middle.width / 2, middle.y + middle.height * step / 10.0);
    }
    ASSERT_TRUE(pumpUntil([&] { return model.draggedSession != nullptr; }));
    pumpFor(150ms);
    // Goes in a straight line from the centre of that cell to the target. With cells 100 wide, a
    // start at x 200 and a target at x 100, the pointer passes 240, 230 and so on, and ends at
    // 150.
    for (int step = 1; step <= 10; ++step) {
        pointer.moveTo(*board.body(), middle.x + middle.width / 2 + (target.x - middle.x) * step / 10.0,
                       middle.y + middle.height / 2 + (target.y - middle.y) * step / 10.0);
    }
    pointer.release();
    // The drop has to change the session object itself, so its own day and hour are watched.
    ASSERT_TRUE(pumpUntil([&] { return moved->day == free->first && moved->hour == free->second; }));
    settle();
    // One session was placed: its teacher goes from 2 to 1 and group 41 from 3 to 2, while group
    // 42, which has no part in it, keeps its 1.
    EXPECT_EQ(pendingPillText(tree(), "professor:2"), "1 session still to place");
    EXPECT_EQ(pendingPillText(tree(), "group:41"), "2 sessions still to place");
    EXPECT_EQ(pendingPillText(tree(), "group:42"), "1 session still to place");
    expectTreeAsFresh(tree(), "after the board move");
    ui_testing::screenshot(window, "school_tree_beside_board_after_move");

    // A check: its error problems become the badges.
    ValidationSetup::configure(*environment);
    bool checked = false;
    // The check finishes later through the executor, and its callback writes to a local variable,
    // so the test must pump until the flag is set. A full check may take long, hence the limit of
    // 60 seconds.
    startTask(environment->validateTimetable(), [&](TaskOutcome<void>) { checked = true; });
    ASSERT_TRUE(pumpUntil([&] { return checked; }, 60s));
    settle();
    int errors = 0;
    // Adds the comparison as 0 or 1, so only problems of error severity are counted.
    for (const auto& problem : environment->problems()) errors += problem.severity() == ProblemSeverity::error;
    EXPECT_EQ(tree().model().inputs().problems.size(), environment->problems().size());
    expectTreeAsFresh(tree(), "after a check");
    int badges = 0;
    for (const auto& drawn : tree().frame().rows) badges += tree().errorBadgeRectangle(drawn.key).get_width() > 0;
    // Compares only whether there are any: one badge can stand for several problems, so the two
    // totals need not be equal.
    EXPECT_EQ(badges > 0, errors > 0);

    // An edit: a teacher renamed and a lecture taken from its group.
    teacher->setName("Teacher Two");
    const auto group = school->findStudentGroupById(41);
    ASSERT_NE(group, nullptr);
    group->deleteLecture(school->findGroupLectureById(22));
    settle();
    ASSERT_NE(tree().frame().row("professor:2"), nullptr);
    EXPECT_EQ(tree().frame().row("professor:2")->label, "Teacher Two");
    EXPECT_EQ(tree().frame().row("grouplecture:22"), nullptr);
    // Losing lecture 22 leaves the group's count at the 2 it had after the move.
    EXPECT_EQ(pendingPillText(tree(), "group:41"), "2 sessions still to place");
    expectTreeAsFresh(tree(), "after an edit");
    ui_testing::screenshot(window, "school_tree_beside_board_after_edit");

    // The row is local to this test, so the content is moved back into the window before the row
    // is destroyed, and the fixture's destructor finds it where open had put it.
    window.remove();
    row.remove(*content);
    window.add(*content);
    state->dispose();
}

TEST_F(SchoolTreeViewUiTest, ScreenshotsOfTheDemoSchoolOpened) {
    open(demoTreeSchool(), 760, 1000);
    // A few errors, so that badges show beside the pending pills.
    const auto lectures = school->getGroupLectures();
    // The first professor is listed twice on purpose, to give one badge a count of 2. The school
    // needs at least 31 group lectures, as at(30) throws otherwise.
    for (const auto& [type, id] : std::vector<std::pair<std::string, std::string>>{
             {"Professor", std::to_string(school->professors().front()->id)},
             {"Professor", std::to_string(school->professors().front()->id)},
             {"group_lecture", std::to_string(lectures.at(1)->id)},
             {"group_lecture", std::to_string(lectures.at(30)->id)}}) {
        environment->addProblem(
            TimetableProblem("Teacher teaches two groups at once on Monday, period 3", "", nullptr,
                             ProblemDetails{.entityId = id, .entityType = type, .severity = ProblemSeverity::error}));
    }
    environment->notifyListeners();
    tree().expandAllButton().clicked();
    settle();
    // One group's lectures and a course's lectures with their topics in view.
    for (const auto& row : tree().frame().rows) {
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        if (row.key.rfind("divertopic_", 0) == 0) {
            // Expand-all leaves topics closed, so this toggle opens the first one; the check of
            // isExpanded further down relies on that. The loop ends right after it, as the rows it
            // walks may then be out of date.
            tree().model().toggleRow(row);
            break;
        }
    }
    settle();
    const auto& rows = tree().frame().rows;
    for (const auto& row : rows) {
        if (row.selectionType == "group_lecture" && row.entity) {
            documentWindow->setSelection(std::string("group_lecture"), row.entity);
            break;
        }
    }
    settle();
    pumpFor(400ms);
    // What the pictures show, checked: the badges count their problems, the chosen lecture is the
    // one selected row and stands in view, and the topic shows its lectures.
    const auto rowOfKey = [&](const std::string& prefix, const std::string& selectionId) -> const SchoolTreeRow* {
        // The pointer leads into the rows of the current frame, so it is good only until the tree
        // draws a new one.
        for (const auto& row : tree().frame().rows) {
            if (row.key.rfind(prefix, 0) == 0 && row.selectionId == selectionId) return &row;
        }
        return nullptr;
    };
    const auto* teacherRow = rowOfKey("professor", std::to_string(school->professors().front()->id));
    ASSERT_NE(teacherRow, nullptr);
    // Two problems were added for this professor, and both must be counted although their texts
    // are the same.
    EXPECT_EQ(teacherRow->errorCount(), 2);
    const auto* badged = rowOfKey("", std::to_string(lectures.at(30)->id));
    ASSERT_NE(badged, nullptr);
    EXPECT_EQ(badged->errorCount(), 1);
    int selectedRows = 0;
    const SchoolTreeRow* selectedRow = nullptr;
    for (const auto& row : tree().frame().rows) {
        if (row.selected) {
            ++selectedRows;
            selectedRow = &row;
        }
    }
    EXPECT_EQ(selectedRows, 1);
    ASSERT_NE(selectedRow, nullptr);
    EXPECT_EQ(selectedRow->selectionType, std::optional<std::string>("group_lecture"));
    EXPECT_EQ(documentWindow->selectedEntityType(), "group_lecture");
    {
        const auto where = tree().rowRectangle(selectedRow->key);
        const auto adjustment = tree().scroller().get_vadjustment();
        const double top = adjustment->get_value();
        // Row rectangles and the scroll value share the coordinates of the whole list. With the
        // top at 600 and a page of 400, a row 20 high may start from 599 and must end by 1001, one
        // pixel being allowed for rounding.
        EXPECT_GE(where.get_y(), top - 1) << "the selected row is in view";
        EXPECT_LE(where.get_y() + where.get_height(), top + adjustment->get_page_size() + 1)
            << "the selected row is in view";
    }
    std::size_t topicChildren = 0;
    // Written as i + 1 < size so that an empty list gives no unsigned wrap-around; the last row is
    // left out because nothing can follow it.
    for (std::size_t i = 0; i + 1 < tree().frame().rows.size(); ++i) {
        const auto& row = tree().frame().rows[i];
        if (row.key.rfind("divertopic_", 0) != 0) continue;
        ASSERT_TRUE(row.expansionKey.has_value());
        EXPECT_TRUE(tree().model().isExpanded(*row.expansionKey)) << row.key;
        // The children of a row are the rows right after it that are indented deeper. For indents
        // 3, 4, 4, 3 the count starting at the first row is 2.
        for (std::size_t j = i + 1; j < tree().frame().rows.size() && tree().frame().rows[j].indent > row.indent; ++j) {
            ++topicChildren;
        }
        break;
    }
    EXPECT_GT(topicChildren, 0u) << "the opened topic shows its lectures";
    for (const bool dark : {false, true}) {
        theme.apply(dark);
        pumpFor(200ms);
        ui_testing::screenshot(*content->treePanel(), std::string("school_tree_demo_") + (dark ? "dark" : "light"));
    }
    // Scrolled to the lectures sub-branch of a course with topics.
    const int topic = [&] {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].key.rfind("divertopic_", 0) == 0) return static_cast<int>(i);
        }
        return 0;
    }();
    // Leaves up to 14 rows of context above the topic: row 40 scrolls to row 26, while row 10
    // would give -4 and stays at 0.
    tree().scroller().get_vadjustment()->set_value(std::max(0, topic - 14) * SchoolTreeView::rowHeight);
    for (const bool dark : {false, true}) {
        theme.apply(dark);
        pumpFor(200ms);
        ui_testing::screenshot(*content->treePanel(),
                               std::string("school_tree_demo_topics_") + (dark ? "dark" : "light"));
    }
    // The loop ends on the dark theme, so the light one that open had set is put back.
    theme.apply(false);
}

// A window whose configuration names the teacher management view shows the teacher list alone;
// one whose view type is not text cannot be read and shows the error view with Retry.
TEST(DocumentWindowContentUiTest, TheViewTypeChoosesTheTeacherListOrTheErrorView) {
    // This test does without the fixture, whose open always passes an empty configuration and
    // waits for a school tree, so it silences and restores the log itself.
    const auto previous = LogSink::setWriter([](std::string_view) {});
    GlibExecutor executor;
    ThemeProvider theme;
    theme.apply(false);
    const auto school = School::fromJson(testing::treeSchoolBody());
    const auto environment = std::make_shared<DataEnvironment>(executor, "tree.mvx", school);
    for (const auto& [configuration, page] : std::vector<std::pair<nlohmann::ordered_json, std::string>>{
             {{{"viewType", "professor_management"}}, "professors"}, {{{"viewType", 7}}, "error"}}) {
        // Adds the configuration to failure messages, as both cases run through the same checks.
        SCOPED_TRACE(configuration.dump());
        Gtk::Window window;
        const auto documentWindow = std::make_shared<DocumentWindow>(environment, WindowType::document, configuration);
        {
            // The inner block makes the content end before its document window is disposed.
            DocumentWindowContent content(documentWindow, executor, nullptr);
            window.set_default_size(800, 600);
            window.add(content);
            window.show_all();
            ASSERT_TRUE(pumpUntil([&] { return content.page() == page; }));
            pumpFor(50ms);
            // Checked again after the pause, to see that the page stays and was not just passed
            // through.
            EXPECT_EQ(content.page(), page);
            EXPECT_EQ(content.schoolTree(), nullptr) << "no school tree beside it";
            EXPECT_EQ(content.tabs(), nullptr) << "no tabbed panels beside it";
            if (page == "professors") {
                EXPECT_NE(ui_testing::findWidget<Gtk::Widget>(content, "professor-list-place"), nullptr);
                EXPECT_EQ(ui_testing::findWidget<Gtk::Widget>(content, "content-error"), nullptr);
            } else {
                EXPECT_NE(ui_testing::findWidget<Gtk::Widget>(content, "content-error"), nullptr);
                EXPECT_NE(ui_testing::findWidget<Gtk::Button>(content, "content-retry"), nullptr);
                EXPECT_EQ(ui_testing::findWidget<Gtk::Widget>(content, "professor-list-place"), nullptr);
                // Retry reads the window again and still cannot.
                ui_testing::findWidget<Gtk::Button>(content, "content-retry")->clicked();
                pumpFor(50ms);
                EXPECT_EQ(content.page(), "error");
            }
            // The content lives on the stack, so it is taken out of the window before the block
            // destroys it.
            window.remove();
        }
        documentWindow->dispose();
    }
    // Both document windows share this environment, so it is disposed only after the loop.
    environment->dispose();
    LogSink::setWriter(previous);
}

}  // namespace
}  // namespace morvalen
