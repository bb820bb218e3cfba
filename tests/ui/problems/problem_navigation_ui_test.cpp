// The rail beside a document window's school tree and panel tabs: the Check fills it and starts
// the countdown, and a click on a problem brings its window forward and selects its object.
// The school tree and the detail tabs are stand-ins here that follow the window's selection
// the way the real ones do.

#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "environment/data_environment.h"
#include "environment/document_window.h"
#include "environment/gui_environment.h"
#include "interfaces/manual_executor.h"
#include "support/document_testing.h"
#include "support/memory_key_value_store.h"
#include "support/session_school.h"
#include "support/shell_fakes.h"
#include "ui/problems/problems_rail.h"
#include "ui/theme/theme_provider.h"
#include "ui/ui_test_support.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;

// A school tree stand-in: the school, its groups and their lectures. It follows the window's
// selection: opens the path to the node, selects it and scrolls it into view.
class StandInSchoolTree : public Gtk::ScrolledWindow {
public:
    // The object column holds the address of the entity behind a row. It serves only for
    // comparison and is not dereferenced, so entities of different types fit in one column.
    struct Columns : Gtk::TreeModelColumnRecord {
        Gtk::TreeModelColumn<Glib::ustring> name;
        Gtk::TreeModelColumn<const void*> object;
        // Columns must be added to the record before a store is created from it, because the store
        // takes its column types from the record.
        Columns() {
            add(name);
            add(object);
        }
    };

    // Builds the rows once, from the school as it is now; groups or lectures added later get no
    // row. The listener is registered last, when the rows it searches are in place.
    StandInSchoolTree(const School& school, DocumentWindow& window) : _window(window) {
        _store = Gtk::TreeStore::create(_columns);
        auto root = *_store->append();
        root[_columns.name] = school.getName().empty() ? "School" : school.getName();
        root[_columns.object] = static_cast<const void*>(&school);
        auto groups = *_store->append(root.children());
        groups[_columns.name] = "Groups";
        // The Groups heading stands for no entity, and its null address keeps it from matching a
        // selected one.
        groups[_columns.object] = static_cast<const void*>(nullptr);
        for (const auto& group : school.studentGroups()) {
            auto groupRow = *_store->append(groups.children());
            groupRow[_columns.name] = group->getName();
            groupRow[_columns.object] = static_cast<const void*>(group.get());
            for (const auto& lecture : group->lectures()) {
                auto lectureRow = *_store->append(groupRow.children());
                lectureRow[_columns.name] = lecture->getName();
                lectureRow[_columns.object] = static_cast<const void*>(lecture.get());
            }
        }
        _view.set_model(_store);
        _view.append_column("School", _columns.name);
        _view.set_headers_visible(false);
        add(_view);
        set_size_request(240, -1);
        _connection = _window.addListener([this] { _follow(); });
    }

    Gtk::TreeView& view() { return _view; }
    // Returns null both when no row is selected and when the selected row is the Groups heading.
    const void* selectedObject() {
        auto row = _view.get_selection()->get_selected();
        return row ? static_cast<const void*>((*row)[_columns.object]) : nullptr;
    }
    Gtk::TreePath selectedPath() {
        auto row = _view.get_selection()->get_selected();
        return row ? _store->get_path(row) : Gtk::TreePath();
    }

private:
    // Follows only the first selected entity. An empty selection, or an entity without a row,
    // leaves the tree as it was.
    void _follow() {
        const auto& selected = _window.selectedEntities();
        if (selected.empty()) return;
        const void* target = selected.front().get();
        // The walk goes depth first and ends when the callback returns true, so an entity with
        // several rows is selected at the first of them.
        _store->foreach_iter([&](const Gtk::TreeModel::iterator& it) {
            if (static_cast<const void*>((*it)[_columns.object]) != target) return false;
            const auto path = _store->get_path(it);
            // The ancestors are opened first, because GTK can neither select nor scroll to a row
            // inside a collapsed branch.
            _view.expand_to_path(path);
            _view.get_selection()->select(it);
            _view.scroll_to_row(path);
            return true;
        });
    }

    DocumentWindow& _window;
    Columns _columns;
    Glib::RefPtr<Gtk::TreeStore> _store;
    Gtk::TreeView _view;
    // Declared after the store and the view that the listener uses, so it is destroyed before
    // them.
    Connection _connection;
};

// A detail-area stand-in: the tabs of the selected node's kind.
class StandInDetailTabs : public Gtk::Notebook {
public:
    explicit StandInDetailTabs(DocumentWindow& window) : _window(window) {
        set_hexpand(true);
        _connection = _window.addListener([this] { _follow(); });
    }
    std::vector<std::string> tabTitles() {
        std::vector<std::string> titles;
        for (int i = 0; i < get_n_pages(); ++i) titles.push_back(get_tab_label_text(*get_nth_page(i)));
        return titles;
    }

private:
    // Rebuilds the tabs from nothing at each notification, so tabs of an earlier selection do not
    // linger when the new one has none.
    void _follow() {
        while (get_n_pages() > 0) remove_page(-1);
        // The notebook has let go of its pages by now, so the labels owned here can be destroyed.
        _pages.clear();
        const auto kind = _window.selectedEntityType().value_or("");
        // Only a group lecture has tabs here; for other kinds the notebook stays empty.
        if (kind != "group_lecture" || _window.selectedEntities().empty()) return;
        for (const char* title : {"Lecture", "Teachers", "Wishes"}) {
            _pages.push_back(std::make_unique<Gtk::Label>(_window.selectedEntities().front()->getName()));
            append_page(*_pages.back(), title);
        }
        // Widgets start hidden in GTK 3, and these pages are created after the window's own
        // show_all, so they have to be shown here.
        show_all();
    }

    DocumentWindow& _window;
    std::vector<std::unique_ptr<Gtk::Label>> _pages;
    Connection _connection;
};

// The order of the members matters: they are built from top to bottom and destroyed in reverse.
// The temporary folder lies inside the scratch directory, and gui takes the executor, the store
// and the picker declared above it.
struct ProblemNavigationOnScreen : ::testing::Test {
    document_testing::ScratchDirectory directory;
    shell_testing::TemporaryFolderAt temporaryFolder{directory.file("tmp")};
    ThemeProvider theme;
    ManualExecutor executor;
    shell_testing::QueuedSavePicker picker;
    std::shared_ptr<testing::MemoryKeyValueStore> store = std::make_shared<testing::MemoryKeyValueStore>();
    GUIEnvironment gui{executor, [this] { return store; }, picker};
    sessions_testing::SessionSchool s = sessions_testing::makeSessionSchool();

    template <typename T>
    TaskOutcome<T> run(Task<T> task) {
        // Finishing the task can leave follow-up work queued, so the executor is drained before
        // the outcome is handed back and the test looks at the state.
        auto outcome = document_testing::runToEnd(executor, std::move(task));
        executor.runUntilIdle();
        return outcome;
    }
    // Takes turns between the GTK main loop and the manual executor, since work done in one can
    // queue work in the other. The first wait is for a real layout: a widget that has not been
    // allocated yet reports a width of 1.
    void settle(Gtk::Window& window) {
        ui_testing::pumpUntil([&] { return window.get_allocated_width() > 1; });
        executor.runUntilIdle();
        ui_testing::pumpFor(100ms);
        executor.runUntilIdle();
    }
};

// Delivers a release of the primary button straight to the widget, without moving a pointer. The
// widget must be realized, because its GDK window is read here.
void releaseButtonOn(Gtk::Widget& widget) {
    GdkEvent* event = gdk_event_new(GDK_BUTTON_RELEASE);
    event->button.button = 1;
    // Freeing the event drops a reference to its window, so one is added here; without it the
    // widget's window would lose a reference that GTK still counts on.
    event->button.window = GDK_WINDOW(g_object_ref(widget.get_window()->gobj()));
    event->button.send_event = TRUE;
    gtk_widget_event(widget.gobj(), event);
    gdk_event_free(event);
}

TEST_F(ProblemNavigationOnScreen, CheckFillsTheRailAndAClickSelectsTheLecture) {
    theme.apply(false);
    ASSERT_TRUE(run(gui.initialize()).ok());
    gui.canvasManager().setCanvasSize({1200, 800});
    s.school->setName("North Hill");
    auto opened = run(gui.createDataEnvironment(directory.file("north-hill.mvx"), s.school));
    ASSERT_TRUE(opened.ok());
    const auto document = opened.value();
    auto first = run(gui.createDocumentWindow(document, WindowType::document));
    auto second = run(gui.createDocumentWindow(document, WindowType::document));
    ASSERT_TRUE(first.ok() && second.ok());
    const auto window = first.value();
    // The first window is the active one but lies beneath the second. The click further down has
    // to raise it, which the z-order check at the end can prove only if the other window is in
    // front now.
    gui.setActiveWindow(window);
    // The other window of the document lies on top.
    gui.canvasManager().bringToFront(second.value()->id());
    executor.runUntilIdle();
    ASSERT_EQ(gui.canvasManager().windowZOrder().front(), second.value()->id());

    Gtk::Window screen;
    Gtk::Box row(Gtk::ORIENTATION_HORIZONTAL, 0);
    StandInSchoolTree tree(*s.school, *window);
    StandInDetailTabs tabs(*window);
    ProblemsRail rail(gui);
    row.pack_start(tree, Gtk::PACK_SHRINK);
    row.pack_start(tabs, Gtk::PACK_EXPAND_WIDGET);
    row.pack_start(rail, Gtk::PACK_SHRINK);
    screen.add(row);
    screen.set_default_size(1280, 760);
    screen.show_all();
    settle(screen);
    ASSERT_NE(rail.panel(), nullptr);
    // At 1280 pixels the rail already has the width it also shows in a 2000 pixel window, its
    // upper bound.
    EXPECT_EQ(rail.railWidth(), 340);

    // The Check command: validate, then keep re-checking while problems remain.
    ASSERT_TRUE(run(document->validateTimetable()).ok());
    ASSERT_FALSE(document->problems().empty());
    document->startAutoValidation();
    settle(screen);
    auto& list = rail.panel()->list();
    EXPECT_EQ(list.rowCount(), document->problems().size());
    ASSERT_NE(rail.panel()->countdown(), nullptr);
    EXPECT_EQ(rail.panel()->countdown()->face().label, "5:00");
    // The countdown runs on the executor's clock, so half of the five minutes passes without real
    // waiting: 300 - 150 = 150 seconds, shown as 2:30.
    executor.advance(150s);
    EXPECT_EQ(rail.panel()->countdown()->face().label, "2:30");
    settle(screen);
    ui_testing::screenshot(screen, "problems_rail_expanded_light");

    // The group lecture without a teacher.
    const auto problems = gui.problemsPanel()._getFilteredProblems();
    const auto at = std::find_if(problems.begin(), problems.end(), [&](const TimetableProblem& problem) {
        // Compares the source by address, since other group lectures can have problems of the same
        // type.
        return problem.entityType() == "GroupLecture" && problem.source().get() == s.mathsB.get();
    });
    ASSERT_NE(at, problems.end());
    // The list shows its rows in the order of the filtered problems, so the position found there
    // is also the row number. The entity line is compared next to confirm it.
    const std::size_t index = static_cast<std::size_t>(at - problems.begin());
    EXPECT_EQ(list.rowContent(index).entityLine, std::optional<std::string>(s.mathsB->getName()));
    auto adjustment = list.get_vadjustment();
    // Rows exist as widgets only around the visible part, so the list is scrolled before the
    // click. Sixty pixels per row is a rough height: row 10 aims at 600. The value is held between
    // 0 and the last full page, and is 0 when the list is shorter than its page.
    adjustment->set_value(std::max(0.0, std::min(adjustment->get_upper() - adjustment->get_page_size(), index * 60.0)));
    settle(screen);
    // The scroll only asks for new rows; the main loop has to run before the widget exists.
    ui_testing::pumpUntil([&] { return list.rowWidget(index) != nullptr; }, 3s);
    ASSERT_NE(list.rowWidget(index), nullptr);
    releaseButtonOn(*list.rowWidget(index));
    ui_testing::pumpUntil([&] { return tree.selectedObject() == s.mathsB.get(); }, 3s);
    settle(screen);

    EXPECT_EQ(gui.canvasManager().windowZOrder().front(), window->id());
    EXPECT_EQ(window->selectedEntityType(), std::optional<std::string>("group_lecture"));
    EXPECT_EQ(tree.selectedObject(), s.mathsB.get());
    auto parent = tree.selectedPath();
    // Turns the lecture's path into that of its group. It fails on an empty path, so a missing
    // selection ends the test here.
    ASSERT_TRUE(parent.up());
    EXPECT_TRUE(tree.view().row_expanded(parent));
    EXPECT_EQ(tabs.tabTitles(), (std::vector<std::string>{"Lecture", "Teachers", "Wishes"}));
    ui_testing::screenshot(screen, "problems_navigation_light");

    theme.apply(true);
    settle(screen);
    ui_testing::screenshot(screen, "problems_rail_expanded_dark");
    rail.setExpanded(false);
    settle(screen);
    EXPECT_EQ(rail.get_allocated_width(), 44);
    ui_testing::screenshot(screen, "problems_rail_collapsed_dark");
    theme.apply(false);
    settle(screen);
    ui_testing::screenshot(screen, "problems_rail_collapsed_light");
    // Takes the row out of the window while all the widgets on the stack are still alive.
    screen.remove();
    // Ends the repeated check while the executor and the environment it runs on still exist.
    document->stopAutoValidation();
}

}  // namespace
}  // namespace morvalen
