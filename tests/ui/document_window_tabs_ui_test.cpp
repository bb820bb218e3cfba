// The detail tabs of a real document window, driven with the pointer (XTest) as a user drives
// them: the program's own panels, the group lecture's "Options" tab that gives it a lecture
// profile (which the solver then keeps), a problem that opens another lecture in the tree and in
// every tab, and a tap in the tree that builds its tabs once.

#include <gtkmm.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "environment/data_change.h"
#include "environment/data_environment.h"
#include "environment/document_window.h"
#include "environment/gui_environment.h"
#include "environment/window_title.h"
#include "feedback/timetable_problem.h"
#include "messaging/message_bus.h"
#include "objects/group_lecture.h"
#include "objects/profiles/lecture_profile.h"
#include "objects/profiles/min_days_between_sessions_item.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "services/storage/app_preferences_service.h"
#include "services/storage/json_file_store.h"
#include "solver_cpsat/cpsat_engine.h"
#include "support/shell_fakes.h"
#include "support/solver_school.h"
#include "ui/canvas/canvas_sub_window.h"
#include "ui/canvas/canvas_work_area.h"
#include "ui/canvas/document_window_content.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/panel_views.h"
#include "ui/panels/program_panels.h"
#include "ui/panels/tab_panel_container.h"
#include "ui/platform/glib_executor.h"
#include "ui/problems/problem_list_view.h"
#include "ui/problems/problems_panel_widget.h"
#include "ui/problems/problems_rail.h"
#include "ui/screens/main_screen.h"
#include "ui/shell_window_support.h"
#include "ui/theme/theme_provider.h"
#include "ui/ui_test_support.h"
#include "ui/widgets/school_tree_view.h"

// Last: it pulls in Xlib.
#include "ui/choice_input.h"
#include "ui/xtest_input.h"

namespace morvalen {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ui_testing::forEachMappedWidget;
using ui_testing::pumpFor;
using ui_testing::pumpUntil;
using ui_testing::XTestInput;

// Maths of G1 (lecture 21, three lessons) and of G2 (22, two lessons), each with its teacher; a
// lecture profile "Spread" that keeps two days between a lecture's lessons.
std::shared_ptr<School> windowTabsSchool() {
    testing::SchoolPlan plan;
    plan.teacher(1).teacher(2).room(1).group(1).group(2);
    plan.lecture(21, 1, {1}, {1}).session(101, 21).session(102, 21).session(103, 21);
    plan.lecture(22, 2, {2}, {1}).session(201, 22).session(202, 22);
    auto school = plan.build();
    school->setName("Riverside");
    auto profile = std::make_shared<LectureProfile>("Spread");
    profile->minDaysBetweenSessionsItem()->setValue(ProfileValue(std::int64_t{2}));
    profile->minDaysBetweenSessionsItem()->setEnabled(true);
    school->addLectureProfile(profile);
    return school;
}

struct DocumentWindowTabsTest : ::testing::Test {
    fs::path home = fs::temp_directory_path() / ("mv-window-tabs-" + std::to_string(::getpid()));
    shell_testing::TemporaryFolderAt temporaryFolder{(home / "tmp").string()};
    // No CP-SAT engine: the solve runs the heuristic.
    SolverEngineSelector::ScopedExecutor noEngine{SolverEngineSelector::instance(), nullptr};
    GlibExecutor executor;
    shell_testing::QueuedSavePicker picker;
    std::shared_ptr<JsonFileStore> store;
    std::unique_ptr<GUIEnvironment> gui;
    shell_testing::ScriptedScreen screen;
    ThemeProvider theme;
    Gtk::Window window;
    std::unique_ptr<MultiWindowRoot> root;
    XTestInput input;
    std::shared_ptr<School> school = windowTabsSchool();
    std::shared_ptr<DataEnvironment> document;
    std::shared_ptr<DocumentWindow> shown;

    DocumentWindowTabsTest() {
        fs::create_directories(home);
        registerProgramPanels(std::string(MV_SOURCE_DIR) + "/assets");
        PanelFactory::clearCache();
        store = std::make_shared<JsonFileStore>((home / "preferences.json").string());
        gui = std::make_unique<GUIEnvironment>(
            executor, [this] { return store; }, picker);
        bool ready = false;
        startTask(gui->initialize(), [&](TaskOutcome<void>) { ready = true; });
        pumpUntil([&] { return ready; });
        theme.apply(false);
        auto widths = std::make_shared<PanelSizePersistence>([this] { return gui->preferencesService().store(); });
        root = std::make_unique<MultiWindowRoot>(*gui, &screen, widths);
        window.set_default_size(1600, 1000);
        window.add(*root);
        window.show_all();
        pumpUntil([&] { return window.get_mapped(); });
        pumpFor(50ms);
        input.focus(window);
        document = await(gui->createDataEnvironment((home / "riverside.mvx").string(), school));
        shown = await(gui->createDocumentWindow(document, WindowType::document, true));
        gui->setActiveWindow(shown);
        pumpUntil([&] { return content() != nullptr && content()->page() == "layout" && tabs() != nullptr; }, 10s);
        // The school's own first selection.
        pumpUntil([&] { return tabs() != nullptr && tabs()->nodeType() == TreeNodeType::school; }, 10s);
        pumpFor(200ms);
    }
    ~DocumentWindowTabsTest() override {
        window.remove();
        root.reset();
        gui.reset();
        PanelFactory::clearCache();
        fs::remove_all(home);
    }

    template <typename T>
    T await(Task<T> task) {
        std::optional<TaskOutcome<T>> outcome;
        startTask(std::move(task), [&](TaskOutcome<T> o) { outcome.emplace(std::move(o)); });
        EXPECT_TRUE(pumpUntil([&] { return outcome.has_value(); }, 60s));
        if constexpr (!std::is_void_v<T>) return outcome->value();
    }
    DocumentWindowContent* content() {
        auto* sub = root->canvas() != nullptr ? root->canvas()->subWindow(shown->id()) : nullptr;
        return sub != nullptr ? &sub->content() : nullptr;
    }
    TabPanelContainer* tabs() { return content() != nullptr ? content()->tabs() : nullptr; }
    SchoolTreeView& tree() { return *content()->schoolTree(); }
    std::shared_ptr<GroupLecture> lecture(int id) { return school->findGroupLectureById(std::int64_t{id}); }

    void clickAt(Gtk::Widget& widget, double x, double y) {
        input.moveTo(widget, x, y);
        Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
        for (const bool down : {true, false}) {
            XTestFakeButtonEvent(display, 1, down ? 1 : 0, 0);
            XFlush(display);
            pumpFor(60ms);
        }
        pumpFor(200ms);
    }
    // A click on the tree's row of that key, off its chevron.
    void clickTreeRow(const std::string& key) {
        tree().refreshNow();
        const auto where = tree().rowRectangle(key);
        ASSERT_GT(where.get_height(), 0) << key;
        clickAt(tree().rowsArea(), where.get_x() + where.get_width() * 0.6, where.get_y() + where.get_height() / 2.0);
    }
    // A click that enters the widget first: a button under a pointer that has not moved since
    // it appeared sees no entry and takes no click.
    void clickWidget(Gtk::Widget& widget) {
        input.moveTo(widget, 1, 1);
        input.click(widget);
    }
    void openWholeTree() {
        clickWidget(tree().expandAllButton());
        ASSERT_TRUE(pumpUntil([&] {
            tree().refreshNow();
            return tree().rowRectangle("grouplecture:22").get_height() > 0;
        }));
    }
    // The first mapped widget of that name and type.
    template <typename W>
    W* named(const std::string& name) {
        W* found = nullptr;
        forEachMappedWidget(window, [&](Gtk::Widget& widget) {
            if (found == nullptr && widget.get_name() == name) found = dynamic_cast<W*>(&widget);
        });
        return found;
    }
    // Clicks the label of the shown group lecture's tab of that title.
    void chooseLectureTab(const std::string& title) {
        Gtk::Notebook* notebook = nullptr;
        ASSERT_TRUE(pumpUntil([&] { return (notebook = named<Gtk::Notebook>("group-lecture-notebook")) != nullptr; }));
        for (int page = 0; page < notebook->get_n_pages(); ++page) {
            Gtk::Widget* label = notebook->get_tab_label(*notebook->get_nth_page(page));
            if (label != nullptr && notebook->get_tab_label_text(*notebook->get_nth_page(page)) == title) {
                clickWidget(*label);
                pumpFor(300ms);
                ASSERT_EQ(notebook->get_current_page(), page) << title;
                return;
            }
        }
        FAIL() << "no tab " << title;
    }
    // Chooses the entry of the named drop-down in its list with the pointer.
    void chooseInList(const std::string& name, int entry) {
        ChoiceButton* choice = nullptr;
        ASSERT_TRUE(pumpUntil([&] { return (choice = named<ChoiceButton>(name)) != nullptr; })) << name;
        ASSERT_TRUE(ui_testing::chooseWithPointer(input, *choice, entry)) << name << ": no list or no such entry";
        pumpFor(300ms);
    }
    // The entity of the group lecture the detail area shows.
    std::shared_ptr<MVObject> lectureShownInTabs() {
        auto* container = tabs();
        if (container == nullptr || container->panels().size() != 1 || !container->panelAt(0)) return nullptr;
        return container->panelAt(0)->entity().object;
    }
    std::string windowTitle() {
        auto* sub = root->canvas()->subWindow(shown->id());
        return sub != nullptr ? sub->title() : "";
    }
};

TEST_F(DocumentWindowTabsTest, TheOptionsTabGivesTheLectureItsProfileAndTheSolverKeepsIt) {
    const auto placeholdersBefore = PanelViews::placeholderTypes().size();
    openWholeTree();
    clickTreeRow("grouplecture:21");
    ASSERT_TRUE(pumpUntil([&] { return lectureShownInTabs() == lecture(21); }));
    chooseLectureTab("Options");
    // The lecture's own form, not the options page that stores nothing.
    EXPECT_NE(named<Gtk::Widget>("group-lecture-options-form"), nullptr);
    EXPECT_EQ(named<Gtk::Widget>("Panel: GroupLectureOptionsPanel"), nullptr);
    ASSERT_FALSE(document->hasUnsavedChanges());
    // "(None)", then the school's lecture profiles.
    chooseInList("group-lecture-profile", 1);
    ASSERT_NE(lecture(21)->getLectureProfile(), nullptr);
    EXPECT_EQ(lecture(21)->getLectureProfile()->getName(), "Spread");
    EXPECT_EQ(lecture(22)->getLectureProfile(), nullptr);
    EXPECT_TRUE(document->hasUnsavedChanges());
    auto* choice = named<ChoiceButton>("group-lecture-profile");
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->active(), 1);
    EXPECT_EQ(PanelViews::placeholderTypes().size(), placeholdersBefore);
    ui_testing::screenshot(window, "document_window_lecture_options_light");
    theme.apply(true);
    pumpFor(300ms);
    ui_testing::screenshot(window, "document_window_lecture_options_dark");
    theme.apply(false);

    // The solver keeps two days between the lecture's lessons.
    await(document->runSolver(true, std::nullopt));
    std::set<int> days;
    for (const auto& session : lecture(21)->getSessions()) {
        ASSERT_GE(session->day, 0) << session->id;
        days.insert(static_cast<int>(session->day));
    }
    ASSERT_EQ(days.size(), 3u);
    for (auto a = days.begin(); a != days.end(); ++a) {
        for (auto b = std::next(a); b != days.end(); ++b) EXPECT_GE(*b - *a, 2) << *a << " and " << *b;
    }
}

TEST_F(DocumentWindowTabsTest, AProblemOpensItsLectureInTheTreeAndEveryTab) {
    openWholeTree();
    clickTreeRow("grouplecture:21");
    ASSERT_TRUE(pumpUntil([&] { return lectureShownInTabs() == lecture(21); }));
    chooseLectureTab("Options");

    // A problem about the other lecture, as a check leaves it (no entity type: the lecture's own
    // class names no node of the tree).
    document->addProblem(TimetableProblem("No room", "Maths of G2 has no room.", lecture(22)));
    document->notifyListeners();
    auto* rail = root->problemsRail();
    ASSERT_NE(rail, nullptr);
    if (!rail->isExpanded()) clickWidget(*rail->expandButton());
    // The list shows the new problem from its next frame on.
    std::optional<std::size_t> row;
    ASSERT_TRUE(pumpUntil([&] {
        if (rail->panel() == nullptr) return false;
        const auto& shownList = rail->panel()->list();
        for (std::size_t index = 0; index < shownList.rowCount(); ++index) {
            if (shownList.rowContent(index).title == "No room") row = index;
        }
        return row.has_value();
    }));
    auto& list = rail->panel()->list();
    ASSERT_TRUE(
        pumpUntil([&] { return list.rowWidget(*row) != nullptr && list.rowWidget(*row)->get_allocated_width() > 1; }));
    pumpFor(200ms);
    clickWidget(*list.rowWidget(*row));
    ASSERT_TRUE(pumpUntil([&] { return lectureShownInTabs() == lecture(22); }, 5s))
        << "the title reads " << windowTitle();
    pumpFor(300ms);
    EXPECT_EQ(shown->selectedEntityType(), std::optional<std::string>("group_lecture"));
    EXPECT_EQ(windowTitle(), entityTitle(lecture(22)));
    tree().refreshNow();
    const auto* selectedRow = tree().frame().row("grouplecture:22");
    ASSERT_NE(selectedRow, nullptr);
    EXPECT_TRUE(selectedRow->selected);
    EXPECT_FALSE(tree().frame().row("grouplecture:21")->selected);
    ui_testing::screenshot(window, "document_window_problem_navigated_light");

    // An edit in its "Options" tab lands on the lecture shown.
    chooseLectureTab("Options");
    chooseInList("group-lecture-profile", 1);
    EXPECT_NE(lecture(22)->getLectureProfile(), nullptr);
    EXPECT_EQ(lecture(21)->getLectureProfile(), nullptr);
}

TEST_F(DocumentWindowTabsTest, ATapPublishesOnceAndBuildsOnlyTheShownTab) {
    std::vector<TreeNodeType> published;
    auto subscription = content()->messageBus()->subscribe(treeSelectionTopic, [&](const Message& message) {
        published.push_back(TreeSelectionMessage::fromMap(message).nodeType());
    });
    openWholeTree();
    clickTreeRow("professor:1");
    pumpFor(500ms);
    EXPECT_EQ(published, (std::vector<TreeNodeType>{TreeNodeType::professor}));
    ASSERT_EQ(tabs()->panels().size(), 4u);
    EXPECT_TRUE(tabs()->tabBuilt(0));
    for (int index = 1; index < 4; ++index) EXPECT_FALSE(tabs()->tabBuilt(index)) << index;

    // The "Wishes" tab, chosen with the pointer, is built then; a "schedule" record keeps it
    // as it is, with its undo history.
    Gtk::Notebook* notebook = nullptr;
    forEachMappedWidget(*tabs(), [&](Gtk::Widget& widget) {
        if (notebook == nullptr) notebook = dynamic_cast<Gtk::Notebook*>(&widget);
    });
    ASSERT_NE(notebook, nullptr);
    clickWidget(*notebook->get_tab_label(*notebook->get_nth_page(3)));
    ASSERT_TRUE(pumpUntil([&] { return tabs()->tabBuilt(3); }));
    BasePanelState* wishes = tabs()->stateAt(3);
    ASSERT_NE(wishes, nullptr);
    document->broadcastChange(DataChange(ChangeType::updated, "schedule"));
    pumpFor(300ms);
    EXPECT_EQ(tabs()->stateAt(3), wishes);
    EXPECT_EQ(tabs()->currentTab(), 3);
    EXPECT_EQ(published.size(), 1u);
    content()->messageBus()->unsubscribe(treeSelectionTopic, subscription);
}

}  // namespace
}  // namespace morvalen
