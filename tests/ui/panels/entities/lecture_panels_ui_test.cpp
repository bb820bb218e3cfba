// The course-lecture panels in the real canvas with the demo school: the school tree's selection
// drives the detail tabs, the panels' dialogs open over the main window and their answers reach
// the model.

#include <gtkmm.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "environment/canvas_window_manager.h"
#include "environment/data_environment.h"
#include "environment/document_window.h"
#include "environment/gui_environment.h"
#include "objects/course.h"
#include "objects/course_multi_lecture.h"
#include "objects/course_sub_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/student_group.h"
#include "services/storage/json_file_store.h"
#include "support/lecture_panel_fakes.h"
#include "support/shell_fakes.h"
#include "ui/canvas/canvas_sub_window.h"
#include "ui/canvas/canvas_work_area.h"
#include "ui/canvas/document_window_content.h"
#include "ui/dialogs/colour_picker_dialog.h"
#include "ui/dialogs/entities/course_lecture_dialog.h"
#include "ui/dialogs/entities/course_lecture_dialog_model.h"
#include "ui/dialogs/entities/sublecture_dialog.h"
#include "ui/panels/entities/course_lecture_configuration_panel.h"
#include "ui/panels/entities/group_lecture_tabbed_panel.h"
#include "ui/panels/entities/gtk_lecture_panel_host.h"
#include "ui/panels/entities/lecture_question_dialog.h"
#include "ui/panels/entities/sub_lecture_panels.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/planning/fix_sessions_panel.h"
#include "ui/panels/tab_panel_container.h"
#include "ui/platform/glib_executor.h"
#include "ui/screens/main_screen.h"
#include "ui/theme/theme_provider.h"
#include "ui/ui_test_support.h"
#include "ui/widgets/distribution_dropdown.h"
#include "ui/widgets/session_count_picker.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using ui_testing::findWidget;
using ui_testing::pumpFor;
using ui_testing::pumpUntil;
using ui_testing::screenshot;

// Members are built from top to bottom, so home must come before the temporary folder derived from
// it, and the executor and picker before the environment made from them. The process id in the
// path keeps test runs going on at the same time out of each other's files.
struct LecturePanelsOnScreen : ::testing::Test {
    std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("mv-lecture-panels-" + std::to_string(::getpid()));
    shell_testing::TemporaryFolderAt temporaryFolder{(home / "tmp").string()};
    GlibExecutor executor;
    shell_testing::QueuedSavePicker picker;
    std::shared_ptr<JsonFileStore> store;
    std::unique_ptr<GUIEnvironment> gui;
    shell_testing::ScriptedScreen screen;
    ThemeProvider theme;
    Gtk::Window window;
    std::unique_ptr<MultiWindowRoot> root;
    std::shared_ptr<DataEnvironment> document;
    std::shared_ptr<DocumentWindow> docWindow;
    std::shared_ptr<Course> sec3;

    // The order is needed: panel classes are registered before a document can ask for them, the
    // folder exists before the store uses it, and the environment is initialized before the root
    // is built on it. The document window is created last, once the main window is mapped.
    LecturePanelsOnScreen() {
        FixSessionsPanel::registerPanel();
        CourseLectureConfigurationPanel::registerPanel();
        CourseLectureSubLecturesPanel::registerPanel();
        GroupLectureSubLecturesPanel::registerPanel();
        GroupSubLecturePanel::registerPanel();
        GroupLectureTabbedPanel::registerPanel();
        GroupSubLectureTabbedView::registerPanel();
        std::filesystem::create_directories(home);
        store = std::make_shared<JsonFileStore>((home / "preferences.json").string());
        gui = std::make_unique<GUIEnvironment>(
            executor, [this] { return store; }, picker);
        await(gui->initialize());
        theme.apply(false);
        auto widths = std::make_shared<PanelSizePersistence>([this] { return gui->preferencesService().store(); });
        root = std::make_unique<MultiWindowRoot>(*gui, &screen, widths);
        window.set_default_size(1500, 950);
        window.add(*root);
        window.show_all();
        pumpUntil([&] { return window.get_mapped(); });
        auto school = lecture_testing::demoLectureSchool();
        sec3 = lecture_testing::courseNamed(*school, "Secondary 3");
        document = await(gui->createDataEnvironment((home / "demo.mvx").string(), school));
        docWindow = await(gui->createDocumentWindow(document, WindowType::document, true));
        // The canvas adds the sub-window, and the sub-window its tabs, while the main loop runs.
        // Both are waited for here because the helpers below use tabs() without a null check.
        pumpUntil([&] { return root->canvas() != nullptr && root->canvas()->subWindow(docWindow->id()) != nullptr; });
        pumpUntil([&] { return tabs() != nullptr; });
        pumpFor(100ms);
    }
    // Takes things down from the outside in: the root leaves the window before it is destroyed,
    // and goes before the environment it refers to. The document objects are released ahead of
    // that environment too, and the folder is deleted last.
    ~LecturePanelsOnScreen() override {
        window.remove();
        root.reset();
        docWindow.reset();
        document.reset();
        gui.reset();
        PanelFactory::clearCache();
        std::filesystem::remove_all(home);
    }

    // Lets plain test code wait for a task: the callback stores the outcome while pumpUntil keeps
    // the main loop turning, without which the task could not go on. A void task has no value, so
    // the return is compiled out for it.
    template <typename T>
    T await(Task<T> task) {
        std::optional<TaskOutcome<T>> outcome;
        startTask(std::move(task), [&](TaskOutcome<T> o) { outcome.emplace(std::move(o)); });
        EXPECT_TRUE(pumpUntil([&] { return outcome.has_value(); }));
        if constexpr (!std::is_void_v<T>) {
            return outcome->value();
        }
    }
    // Gives null as long as the canvas or the document's sub-window does not exist, which lets the
    // constructor poll it.
    TabPanelContainer* tabs() {
        auto* sub = root->canvas() ? root->canvas()->subWindow(docWindow->id()) : nullptr;
        return sub != nullptr ? sub->content().tabs() : nullptr;
    }
    // Checks the panel's class and also that its page widget exists, since a page can be built
    // later than its panel. Wait for this before calling page(), which dereferences the widget
    // unchecked.
    bool showsPanel(int index, const std::string& panelClass) {
        auto panel = tabs()->panelAt(index);
        return panel && panel->panelClass() == panelClass && tabs()->pageAt(index) != nullptr;
    }
    // Selecting changes the detail tabs, and that takes a few turns of the main loop. Widget
    // pointers found earlier may be gone afterwards, so look them up again after each call.
    void select(const std::string& type, const std::shared_ptr<MVObject>& entity) {
        docWindow->setSelection(type, entity, 1);
        pumpFor(150ms);
    }
    Gtk::Widget& page(int index) { return *tabs()->pageAt(index); }
    // Looked up by name at each call instead of being kept, because a conversion replaces the
    // object in the course. After it, the same call returns the multi-lecture.
    std::shared_ptr<CourseLecture> physics() { return lecture_testing::lectureNamed(*sec3, "Physics and Chemistry"); }
    std::vector<std::string> notebookTitles(Gtk::Widget& where) {
        std::vector<std::string> titles;
        auto* notebook = findWidget<Gtk::Notebook>(where, "group-lecture-notebook");
        // A missing notebook gives an empty list, so a test that polls for a number of tabs simply
        // goes on waiting.
        if (notebook == nullptr) return titles;
        for (int i = 0; i < notebook->get_n_pages(); ++i)
            titles.push_back(notebook->get_tab_label_text(*notebook->get_nth_page(i)));
        return titles;
    }
    // Works on the current tab, so the sublectures tab must be chosen first. It returns void
    // because ASSERT macros need that; a failed one leaves this helper but not the calling test,
    // so the caller checks the number of parts itself.
    void addSubLecture(const std::string& name) {
        auto* add = findWidget<Gtk::Button>(page(tabs()->currentTab()), "sublecture-add");
        ASSERT_NE(add, nullptr);
        add->clicked();
        ASSERT_TRUE(pumpUntil([] { return SubLectureDialog::current() != nullptr; }));
        SubLectureDialog::current()->nameField().set_text(name);
        SubLectureDialog::current()->confirmButton().clicked();
        pumpFor(150ms);
    }
};

TEST_F(LecturePanelsOnScreen, ALectureIsShapedConvertedAndSplitAndAGroupLeavesOneOfItsParts) {
    select("course_lecture", physics());
    ASSERT_TRUE(pumpUntil([&] { return showsPanel(0, "CourseLectureConfigurationPanel"); }));
    EXPECT_EQ(tabs()->tabTitles().front(), "General");

    auto* counts = findWidget<SessionCountPicker>(page(0), "session-count-picker");
    ASSERT_NE(counts, nullptr);
    // Goes through the widget, and the wait below looks at the lecture, so the whole way from
    // picker to stored value is covered.
    counts->choose(4);
    ASSERT_TRUE(pumpUntil([&] { return physics()->sessionsPerWeek() == 4; }));
    pumpFor(100ms);
    auto* distribution = findWidget<DistributionDropdown>(page(0), "distribution-dropdown");
    ASSERT_NE(distribution, nullptr);
    // These are all the ways to split 4 into parts regardless of order, five in number, with the
    // parts of each written from small to large.
    EXPECT_EQ(distribution->choices(), (std::vector<std::string>{"1+1+1+1", "1+1+2", "1+3", "2+2", "4"}));
    distribution->choose("2+2");
    ASSERT_TRUE(pumpUntil([&] { return physics()->getDistribution() == std::vector<std::int64_t>{2, 2}; }));
    pumpFor(100ms);

    findWidget<Gtk::Button>(page(0), "lecture-colour-swatch")->clicked();
    ASSERT_TRUE(pumpUntil([] { return GtkLecturePanelHost::openColourPicker() != nullptr; }));
    // The picker is a dialog of its own, reached through the host and not below the page. Tapping
    // a swatch only marks the colour; the OK button sends it to the lecture.
    auto* colours = GtkLecturePanelHost::openColourPicker();
    colours->tapSwatch(5);  // #4CAF50
    colours->okButton().clicked();
    ASSERT_TRUE(pumpUntil([&] { return physics()->color().hex() == "#4CAF50"; }));
    pumpFor(150ms);
    EXPECT_TRUE(document->hasUnsavedChanges());
    screenshot(window, "course_lecture_configuration_light");

    // Ticking the box does not convert anything yet. It opens the question, and the conversion
    // follows when that is confirmed.
    findWidget<Gtk::CheckButton>(page(0), "lecture-multi")->set_active(true);
    ASSERT_TRUE(pumpUntil([] { return LectureQuestionDialog::current() != nullptr; }));
    pumpFor(100ms);
    screenshot(LectureQuestionDialog::current()->dialog(), "course_lecture_convert_question_light");
    LectureQuestionDialog::current()->confirmButton().clicked();
    ASSERT_TRUE(pumpUntil([&] { return std::dynamic_pointer_cast<CourseMultiLecture>(physics()) != nullptr; }));
    const auto multi = std::dynamic_pointer_cast<CourseMultiLecture>(physics());
    // The multi-lecture's "Sublectures" tab, built when it is chosen.
    ASSERT_TRUE(pumpUntil([&] {
        const auto titles = tabs()->tabTitles();
        return titles.size() == 4u && titles[1] == "Sublectures";
    }));
    tabs()->selectTab(1);
    ASSERT_TRUE(pumpUntil([&] { return showsPanel(1, "CourseLectureSubLecturesPanel"); }));
    EXPECT_EQ(docWindow->selectedEntityType().value_or(""), "course_multi_lecture");
    ASSERT_EQ(docWindow->selectedEntities().size(), 1u);
    EXPECT_EQ(docWindow->selectedEntities().front(), multi);
    // The colour and the 2+2 distribution were set on the simple lecture, so finding them here
    // shows that they were carried over to the new object.
    EXPECT_EQ(multi->color().hex(), "#4CAF50");
    EXPECT_EQ(multi->getDistribution(), (std::vector<std::int64_t>{2, 2}));

    tabs()->selectTab(1);
    pumpFor(100ms);
    // The order of adding matters further down, where Lab B is taken as the last part of the
    // group's lecture.
    addSubLecture("Lab A");
    addSubLecture("Lab B");
    ASSERT_TRUE(pumpUntil([&] { return multi->subLectures().size() == 2u; }));
    pumpFor(150ms);
    screenshot(window, "course_sublectures_light");

    // The lambda runs at once and yields null when no group is called A. Casting null gives null
    // again, so the one assertion below catches both a missing group and a lecture of the wrong
    // kind.
    auto groupA = std::dynamic_pointer_cast<GroupMultiLecture>([&]() -> std::shared_ptr<GroupLecture> {
        for (const auto& groupLecture : multi->groupLectures()) {
            if (groupLecture->group()->getName() == "A") return groupLecture;
        }
        return nullptr;
    }());
    ASSERT_NE(groupA, nullptr);
    select("group_multi_lecture", groupA);
    ASSERT_TRUE(pumpUntil([&] { return tabs()->panels().size() == 4u; }));
    tabs()->selectTab(1);
    ASSERT_TRUE(pumpUntil([&] { return showsPanel(1, "GroupLectureSubLecturesPanel"); }));
    pumpFor(100ms);
    auto* row = findWidget<Gtk::Widget>(page(1), "sublecture-switch-Lab B");
    ASSERT_NE(row, nullptr);
    // Turning the switch off takes group A out of this part, for which the test waits on the
    // group's own object and not on the course's.
    findWidget<Gtk::Switch>(*row, "performed-switch")->set_active(false);
    const auto labB = groupA->subLectures().back();
    ASSERT_EQ(labB->MVObject::getName(), "Lab B");
    ASSERT_TRUE(pumpUntil([&] { return !labB->isDoOptional(); }));
    pumpFor(150ms);
    // The row is searched for again instead of reusing the earlier pointer, as the panel may have
    // rebuilt its rows after the switch.
    auto* subtitle =
        findWidget<Gtk::Label>(*findWidget<Gtk::Widget>(page(1), "sublecture-switch-Lab B"), "switch-subtitle");
    ASSERT_NE(subtitle, nullptr);
    EXPECT_EQ(subtitle->get_text(), "This group does not take it");
    screenshot(window, "group_sublectures_light");

    select("group_sub_lecture", labB);
    ASSERT_TRUE(pumpUntil([&] { return showsPanel(0, "GroupSubLectureTabbedView"); }));
    pumpFor(100ms);
    // A part the group does not take is left with the Options tab, where it can be taken up again.
    EXPECT_EQ(notebookTitles(page(0)), std::vector<std::string>{"Options"});
    screenshot(window, "group_sublecture_tabs_light");
    // Set on the object and not through a widget. The open panel must notice the change on its own
    // and grow from one tab to three while the selection stays the same.
    labB->setDoOptional(true);
    ASSERT_TRUE(pumpUntil([&] { return notebookTitles(page(0)).size() == 3u; }));
    EXPECT_EQ(notebookTitles(page(0)), (std::vector<std::string>{"Options", "Professors", "Rooms"}));

    // From here on the same panels are shown again in the dark theme for screenshots. The waits
    // are still needed, because each selection swaps the tabs and a picture taken too early would
    // show the former ones.
    theme.apply(true);
    select("course_multi_lecture", multi);
    ASSERT_TRUE(pumpUntil([&] { return showsPanel(0, "CourseLectureConfigurationPanel"); }));
    tabs()->selectTab(0);
    pumpFor(200ms);
    screenshot(window, "course_lecture_configuration_dark");
    tabs()->selectTab(1);
    pumpFor(200ms);
    screenshot(window, "course_sublectures_dark");
    select("group_multi_lecture", groupA);
    ASSERT_TRUE(pumpUntil([&] { return tabs()->panels().size() == 4u; }));
    tabs()->selectTab(1);
    ASSERT_TRUE(pumpUntil([&] { return showsPanel(1, "GroupLectureSubLecturesPanel"); }));
    pumpFor(200ms);
    screenshot(window, "group_sublectures_dark");
    theme.apply(false);
}

TEST_F(LecturePanelsOnScreen, AGroupLectureShowsItsTabsAndTheCourseLectureDialogOpensOverTheWindow) {
    auto maths = lecture_testing::lectureNamed(*sec3, "Mathematics");
    auto groupLecture = maths->groupLectures().front();
    select("group_lecture", groupLecture);
    ASSERT_TRUE(pumpUntil([&] { return showsPanel(0, "GroupLectureTabbedPanel"); }));
    pumpFor(150ms);
    EXPECT_EQ(notebookTitles(page(0)),
              (std::vector<std::string>{"Timetable", "Options", "Professors", "Rooms", "Relationships"}));
    screenshot(window, "group_lecture_tabs_light");

    // The dialog answers only after a button is clicked, and the test does the clicking. Using
    // await here would wait for an answer nobody gives, so the task is started and its outcome is
    // collected in this variable.
    std::optional<TaskOutcome<std::shared_ptr<CourseLecture>>> answered;
    startTask(openCourseLectureDialog(window, *document, sec3, maths),
              [&](TaskOutcome<std::shared_ptr<CourseLecture>> outcome) { answered.emplace(std::move(outcome)); });
    ASSERT_TRUE(pumpUntil([] { return CourseLectureDialog::current() != nullptr; }));
    pumpFor(150ms);
    screenshot(CourseLectureDialog::current()->dialog(), "course_lecture_dialog_light");
    CourseLectureDialog::current()->nameField().set_text("Maths");
    CourseLectureDialog::current()->confirmButton().clicked();
    ASSERT_TRUE(pumpUntil([&] { return answered.has_value(); }));
    // Editing returns the lecture that was passed in, changed in place, so pointers held elsewhere
    // stay valid.
    EXPECT_EQ(answered->value(), maths);
    EXPECT_EQ(maths->getName(), "Maths");

    theme.apply(true);
    // Must be emptied before the second dialog. With the first outcome still in it, the wait for
    // an answer after the cancel would end at once and check the old value.
    answered.reset();
    // Passing null for the lecture opens the dialog for a new one, so the name field starts
    // without a valid name.
    startTask(openCourseLectureDialog(window, *document, sec3, nullptr),
              [&](TaskOutcome<std::shared_ptr<CourseLecture>> outcome) { answered.emplace(std::move(outcome)); });
    ASSERT_TRUE(pumpUntil([] { return CourseLectureDialog::current() != nullptr; }));
    // The count is set on the model behind the widgets' back, so the pickers have to be refreshed
    // to show it.
    CourseLectureDialog::current()->model().chooseSessionsPerWeek(8);
    CourseLectureDialog::current()->refreshPickers();
    // Confirming without a name must leave the dialog open with the error below the field. The
    // lines that follow depend on it, since they still reach the dialog through current().
    CourseLectureDialog::current()->confirmButton().clicked();  // no name yet
    pumpFor(200ms);
    EXPECT_EQ(CourseLectureDialog::current()->nameError().get_text(), "Please enter a lecture name");
    screenshot(CourseLectureDialog::current()->dialog(), "course_lecture_dialog_dark");
    CourseLectureDialog::current()->cancelButton().clicked();
    ASSERT_TRUE(pumpUntil([&] { return answered.has_value(); }));
    // Cancelling is a normal outcome that holds a null lecture, so callers of the dialog have to
    // test the pointer before using it.
    EXPECT_EQ(answered->value(), nullptr);
    theme.apply(false);
}

}  // namespace
}  // namespace morvalen
