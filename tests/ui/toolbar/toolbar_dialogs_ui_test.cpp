/*
 * Drives the toolbar's modal dialogs in a real GTK window and checks what they return and what
 * they leave in the school document. A test typically starts a dialog as a task, lets the main
 * loop run so the dialog appears, fetches it through its static current() or by widget name,
 * presses its controls and then waits for the task's outcome. Everything runs on the main loop, so
 * nothing appears, closes or completes until events are pumped. The fixture supplies the executor,
 * theme and parent window; documents and environments are built per test and disposed at its end.
 */
#include <gtkmm.h>

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "environment/data_environment.h"
#include "environment/gui_environment.h"
#include "objects/course.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "objects/student_group.h"
#include "persistence/application_factory.h"
#include "persistence/document_file.h"
#include "services/storage/json_file_store.h"
#include "support/demo_fixture.h"
#include "support/memory_key_value_store.h"
#include "support/shell_fakes.h"
#include "ui/dialogs/apply_scope_dialog.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/dialogs/entities/course_wizard_dialog.h"
#include "ui/dialogs/import/import_wizard_dialog.h"
#include "ui/dialogs/quick_school_setup_dialog.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/dialogs/solver_progress_dialog.h"
#include "ui/dialogs/solver_progress_rules.h"
#include "ui/platform/glib_executor.h"
#include "ui/theme/theme_provider.h"
#include "ui/toolbar/toolbar_fakes.h"
#include "ui/ui_test_support.h"
#include "ui/widgets/school_system_selector.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using ui_testing::pumpFor;
using ui_testing::pumpUntil;

// A catalogue of two countries; the generic system comes on top.
SchoolSystemData dialogsTestCatalogue() {
    // The selector shows these by display name, so "USA" appears as "United States" and sorts
    // after "Spain". With the generic entry last, the indexes that selectCountry takes are 0 for
    // Spain, 1 for the United States and 2 for generic courses.
    SchoolSystemData data;
    data.systems.push_back(
        SchoolSystem{"USA", {SchoolCycle{"High school", {SchoolYear{"Grade 9", {"Maths", "Art"}}}}}});
    data.systems.push_back(SchoolSystem{"Spain", {SchoolCycle{"ESO", {SchoolYear{"1º ESO", {"Mates"}}}}}});
    return data;
}

// Shared ground for the tests below. Members are destroyed in reverse order, so the window goes
// before the theme and the executor it was used with.
struct ToolbarDialogsUiTest : ::testing::Test {
    GlibExecutor executor;
    ThemeProvider theme;
    Gtk::Window window;

    // The light theme is applied before the window is shown, and the constructor waits for the
    // window to be mapped, so dialogs opened later have a parent that is really on screen.
    ToolbarDialogsUiTest() {
        theme.apply(false);
        window.set_default_size(900, 700);
        window.show_all();
        pumpUntil([&] { return window.get_mapped(); });
    }

    template <typename T>
    struct Pending {
        // The slot is shared between this handle and the completion callback, so the callback can
        // still write to it if the handle has been copied or has gone away. An empty optional
        // means the task is still running.
        std::shared_ptr<std::optional<TaskOutcome<T>>> outcome = std::make_shared<std::optional<TaskOutcome<T>>>();
        bool done() const { return outcome->has_value(); }
    };
    // Starts a task and returns at once with a handle on its outcome. It does not wait for
    // completion, because a dialog's task ends only after the test has pressed something in it.
    template <typename T>
    Pending<T> start(Task<T> task) {
        Pending<T> pending;
        auto outcome = pending.outcome;
        startTask(std::move(task), [outcome](TaskOutcome<T> o) { outcome->emplace(std::move(o)); });
        // Gives the dialog time to be built and shown. Callers read current() straight after
        // start, and rely on this pause having passed.
        pumpFor(60ms);
        return pending;
    }
    // A whole solve of the demo takes about a second, and many more on a machine busy with
    // other work: a run is waited for longer.
    template <typename T>
    T finish(Pending<T>& pending, std::chrono::seconds limit = 10s) {
        // Pumps the loop rather than blocking, since the task needs that same loop to complete. A
        // timeout is recorded as a test failure.
        EXPECT_TRUE(pumpUntil([&] { return pending.done(); }, limit));
        // A task without a result has nothing to unpack, so for void this is purely a wait.
        if constexpr (!std::is_void_v<T>) return (*pending.outcome)->value();
    }
    // Builds a document around a fresh default school, with a path made from the name: "Old" gives
    // /tmp/Old.mvx. The school is handed over in memory and nothing is loaded from that path here.
    static std::shared_ptr<DataEnvironment> document(Executor& executor, const std::string& name) {
        auto school = ApplicationFactory::createDefaultSchool();
        school->setName(name);
        return std::make_shared<DataEnvironment>(executor, "/tmp/" + name + ".mvx", school);
    }
    void shoot(ModalDialog& dialog, const std::string& name) {
        // Layout and drawing happen on the main loop, so the dialog gets a moment to settle before
        // its picture is taken.
        pumpFor(150ms);
        ui_testing::screenshot(dialog.dialog(), name);
    }
};

// The result has three states: true after saving, false after Cancel and nullopt after dismissal.
// The last two are checked in the next test.
TEST_F(ToolbarDialogsUiTest, SettingsSaveATrimmedNameAndRefuseBlankOnes) {
    auto doc = document(executor, "Old");
    auto pending = start(SettingsDialog::show(window, executor, doc));
    auto* dialog = SettingsDialog::current();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->nameEntry().get_text(), "Old");
    EXPECT_EQ(dialog->roomsHelp().get_text(),
              "Check and Solve keep rooms free of double bookings and respect room wishes.");
    shoot(*dialog, "settings_dialog");
    // Three spaces trim to an empty name, so Save must show the error and leave the task pending.
    dialog->nameEntry().set_text("   ");
    dialog->saveButton().clicked();
    pumpFor(20ms);
    EXPECT_FALSE(pending.done());
    EXPECT_TRUE(dialog->nameError().get_visible());
    EXPECT_EQ(dialog->nameError().get_text(), "School name is required");
    dialog->nameEntry().set_text("  A ");
    // Activating the entry is what pressing Enter does; it must take the same path as the Save
    // button. The stored name loses its outer spaces, "  A " becoming "A".
    dialog->nameEntry().activate();
    EXPECT_EQ(finish(pending), std::optional<bool>(true));
    EXPECT_EQ(doc->school()->getName(), "A");
    doc->dispose();
}

// The switch and the name follow different rules: the switch writes to the document the moment it
// is flipped, while the name waits for Save. Cancel therefore discards the name but does not undo
// the switch.
TEST_F(ToolbarDialogsUiTest, TheRoomsSwitchActsAtOnceAndCancelKeepsIt) {
    auto doc = document(executor, "Rooms");
    auto pending = start(SettingsDialog::show(window, executor, doc));
    auto* dialog = SettingsDialog::current();
    ASSERT_NE(dialog, nullptr);
    dialog->roomsSwitch().set_active(false);
    EXPECT_EQ(dialog->roomsHelp().get_text(),
              "Check and Solve ignore rooms. Room assignments are kept and come back when you turn this on.");
    dialog->roomsSwitch().set_active(true);
    dialog->nameEntry().set_text("Not kept");
    dialog->cancelButton().clicked();
    EXPECT_EQ(finish(pending), std::optional<bool>(false));
    // Two flips leave two history entries, oldest first, even though the setting ends where it
    // began. The size is asserted, not just expected, because the next lines index into the
    // history.
    ASSERT_EQ(doc->changeHistory().size(), 2u);
    EXPECT_EQ(doc->changeHistory()[0].description(), "Rooms not scheduled");
    EXPECT_EQ(doc->changeHistory()[1].description(), "Rooms scheduled");
    EXPECT_TRUE(doc->school()->isUseRooms);
    EXPECT_EQ(doc->school()->getName(), "Rooms");

    // Dismissing the dialog gives nullopt, which callers can tell apart from the false given by
    // the Cancel button.
    auto dismissed = start(SettingsDialog::show(window, executor, doc));
    SettingsDialog::current()->dismiss();
    EXPECT_EQ(finish(dismissed), std::nullopt);
    doc->dispose();
}

TEST_F(ToolbarDialogsUiTest, TheSchoolNamePromptHasOnlySaveAndIgnoresDismissal) {
    auto school = ApplicationFactory::createDefaultSchool();
    // Starts from an empty name, so pressing Save before typing exercises the refusal.
    school->setName("");
    auto pending = start(SchoolNameDialog::show(window, executor, school));
    auto* dialog = SchoolNameDialog::current();
    ASSERT_NE(dialog, nullptr);
    shoot(*dialog, "school_name_dialog");
    // Dismissal must leave the prompt open and its task pending, since the way out is a valid
    // name.
    dialog->dismiss();
    pumpFor(20ms);
    EXPECT_FALSE(pending.done());
    dialog->saveButton().clicked();
    pumpFor(20ms);
    EXPECT_FALSE(pending.done());
    EXPECT_EQ(dialog->nameError().get_text(), "School name is required");
    dialog->nameEntry().set_text(" Lincoln High ");
    dialog->nameEntry().activate();
    EXPECT_TRUE(finish(pending));
    EXPECT_EQ(school->getName(), "Lincoln High");
}

// The catalogue is loaded in the background: the selector reports that it is loading right after
// construction, and its lists can be read once that ends. Each change of the ticks sends the
// complete current list of years to the callback.
TEST_F(ToolbarDialogsUiTest, TheSelectorListsCountriesAndKeepsTheTickOrder) {
    std::vector<std::vector<std::string>> calls;
    SchoolSystemSelector selector([] { return dialogsTestCatalogue(); },
                                  [&](const std::vector<SchoolYear>& years) {
                                      std::vector<std::string> names;
                                      for (const auto& y : years) names.push_back(y.name);
                                      calls.push_back(names);
                                  });
    EXPECT_TRUE(selector.isLoading());
    ASSERT_TRUE(pumpUntil([&] { return !selector.isLoading(); }));
    // Countries are ordered by the name shown, with the generic system kept at the end rather than
    // sorted in. The country shown first is the United States, not the first in the list.
    EXPECT_EQ(selector.countryNames(),
              (std::vector<std::string>{"Spain", "United States", "Other country (generic courses)"}));
    EXPECT_EQ(selector.shownCountry(), "United States");
    selector.selectCountry(2);
    EXPECT_EQ(selector.cycleNames(),
              (std::vector<std::string>{"Primary education", "Lower secondary", "Upper secondary"}));
    ASSERT_NE(selector.yearButton("Year 7"), nullptr);
    selector.yearButton("Year 7")->set_active(true);
    selector.yearButton("Year 2")->set_active(true);
    // Year 7 was ticked before Year 2, and the callback must report them in that order, not in the
    // order of the school years.
    EXPECT_EQ(calls.back(), (std::vector<std::string>{"Year 7", "Year 2"}));
    // Switching country drops the ticks and reports an empty list. The buttons of the former
    // country go too, so looking up "Year 7" now gives null.
    selector.selectCountry(0);
    EXPECT_TRUE(calls.back().empty());
    EXPECT_EQ(selector.yearButton("Year 7"), nullptr);
}

TEST_F(ToolbarDialogsUiTest, AnUnreadableCatalogueLeavesTheGenericSystem) {
    // The loader's exception must not escape or leave the selector loading for good. Loading ends
    // as usual, with the generic system as the one choice. The change callback is left empty
    // because no year is ticked here.
    SchoolSystemSelector selector([]() -> SchoolSystemData { throw std::runtime_error("no catalogue"); }, {});
    ASSERT_TRUE(pumpUntil([&] { return !selector.isLoading(); }));
    EXPECT_EQ(selector.countryNames(), std::vector<std::string>{"Other country (generic courses)"});
}

TEST_F(ToolbarDialogsUiTest, TheWizardCreatesOneCoursePerTickedYear) {
    auto doc = document(executor, "Wizard");
    // The default school may already hold courses, so the test compares against this count instead
    // of expecting exactly three.
    const auto before = doc->school()->courses().size();
    auto pending = start(CourseWizardDialog::show(window, executor, doc, [] { return dialogsTestCatalogue(); }));
    auto* dialog = CourseWizardDialog::current();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return !dialog->selector().isLoading(); }));
    // With no year ticked there is nothing to create, so the button starts disabled. The ticks
    // below enable it and also set the number in its label.
    EXPECT_FALSE(dialog->createButton().get_sensitive());
    dialog->selector().selectCountry(2);
    for (const char* year : {"Year 1", "Year 2", "Year 3"}) dialog->selector().yearButton(year)->set_active(true);
    EXPECT_EQ(dialog->createButton().get_label(), "Create 3 Courses");
    EXPECT_TRUE(dialog->createButton().get_sensitive());
    shoot(*dialog, "course_wizard_dialog");
    dialog->createButton().clicked();
    finish(pending);
    // Three ticked years in the generic system add three courses to the document's school.
    EXPECT_EQ(doc->school()->courses().size(), before + 3);
    doc->dispose();
}

TEST_F(ToolbarDialogsUiTest, QuickSetUpAnswersTheYearsOrNothing) {
    auto pending = start(QuickSchoolSetupDialog::show(window, executor, [] { return dialogsTestCatalogue(); }));
    auto* dialog = QuickSchoolSetupDialog::current();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return !dialog->selector().isLoading(); }));
    EXPECT_FALSE(dialog->createButton().get_sensitive());
    // No country is selected first: the dialog opens on the United States, where Grade 9 comes
    // from the test catalogue.
    dialog->selector().yearButton("Grade 9")->set_active(true);
    EXPECT_TRUE(dialog->createButton().get_sensitive());
    // Unticking the last year must disable the button again, which shows that it follows the
    // current ticks and not merely the first one.
    dialog->selector().yearButton("Grade 9")->set_active(false);
    EXPECT_FALSE(dialog->createButton().get_sensitive());
    dialog->selector().yearButton("Grade 9")->set_active(true);
    shoot(*dialog, "quick_setup_dialog");
    dialog->createButton().clicked();
    const auto years = finish(pending);
    ASSERT_TRUE(years.has_value());
    ASSERT_EQ(years->size(), 1u);
    EXPECT_EQ((*years)[0].name, "Grade 9");

    auto cancelled = start(QuickSchoolSetupDialog::show(window, executor, [] { return dialogsTestCatalogue(); }));
    QuickSchoolSetupDialog::current()->cancelButton().clicked();
    // Cancelling gives nullopt rather than an empty list, so the caller can tell that no set-up
    // was asked for.
    EXPECT_EQ(finish(cancelled), std::nullopt);

    // The summary turns the counts into text lines; the second value, 3, becomes "3 sample
    // professors created". This dialog ignores dismissal and completes through its open button.
    auto done = start(QuickSchoolSetupDoneDialog::show(window, executor, DemoSchoolResult{4, 3, 4, 10, 12}));
    auto* summary = QuickSchoolSetupDoneDialog::current();
    ASSERT_NE(summary, nullptr);
    ASSERT_EQ(summary->lines().size(), 6u);
    EXPECT_EQ(summary->lines()[1], "3 sample professors created");
    shoot(*summary, "quick_setup_done_dialog");
    summary->dismiss();
    pumpFor(20ms);
    EXPECT_FALSE(done.done());
    summary->openButton().clicked();
    EXPECT_TRUE(finish(done));
}

TEST_F(ToolbarDialogsUiTest, ApplyScopeOpensOnAllAndKeepsTheTicks) {
    auto school = ApplicationFactory::createDefaultSchool();
    std::vector<std::shared_ptr<StudentGroup>> groups;
    for (const char* name : {"A", "B"}) {
        auto group = std::make_shared<StudentGroup>(name);
        // The id is taken before the group is added, so A gets 0 + 11 = 11 and B gets 1 + 11 = 12.
        // The result at the end is checked against these ids.
        group->id = static_cast<std::int64_t>(groups.size()) + 11;
        groups.push_back(group);
    }
    auto teacher = std::make_shared<Professor>("Ada");
    teacher->id = 5;
    auto pending = start(ApplyScopeDialog::show(window, executor, groups, {teacher}));
    auto* dialog = ApplyScopeDialog::current();
    ASSERT_NE(dialog, nullptr);
    // The dialog opens on applying to everything, with the lists hidden and the fix button ready.
    // Choosing the selected-only option shows the lists and disables the button until something is
    // ticked.
    EXPECT_FALSE(dialog->selectedOnly().get_active());
    EXPECT_FALSE(dialog->listsShown());
    EXPECT_TRUE(dialog->fixButton().get_sensitive());
    dialog->selectedOnly().set_active(true);
    EXPECT_TRUE(dialog->listsShown());
    EXPECT_FALSE(dialog->fixButton().get_sensitive());
    EXPECT_EQ(dialog->headers(), (std::vector<std::string>{"Groups", "Professors"}));
    const std::string labelA = applyScopeGroupLabel(*groups[0]);
    const std::string labelB = applyScopeGroupLabel(*groups[1]);
    ASSERT_NE(dialog->itemButton(labelA), nullptr);
    // B is ticked before A on purpose, so that the order of the returned ids shows the order of
    // ticking.
    dialog->itemButton(labelB)->set_active(true);
    dialog->itemButton(labelA)->set_active(true);
    EXPECT_TRUE(dialog->fixButton().get_sensitive());
    shoot(*dialog, "apply_scope_dialog");
    // Going back to everything must not clear the ticks. The result says all, yet still carries
    // "12" and "11", so a reader of it has to look at the all flag before the ids.
    dialog->selectedOnly().set_active(false);
    dialog->fixButton().clicked();
    const auto result = finish(pending);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->all);
    EXPECT_EQ(result->groupIds, (std::vector<std::string>{"12", "11"}));

    auto dismissed = start(ApplyScopeDialog::show(window, executor, {}, {}));
    // A list with no entries gets no header, so with neither groups nor professors there are none.
    EXPECT_TRUE(ApplyScopeDialog::current()->headers().empty());
    ApplyScopeDialog::current()->dismiss();
    EXPECT_EQ(finish(dismissed), std::nullopt);
}

TEST_F(ToolbarDialogsUiTest, SignOutIsConfirmedOnlyByItsButton) {
    shell_testing::QueuedSavePicker picker;
    GUIEnvironment gui(
        executor, [] { return std::shared_ptr<KeyValueStore>(); }, picker);
    toolbar_testing::ToolbarAccount account{executor};
    DialogService service(window, executor, gui, account, std::string(MV_SOURCE_DIR) + "/assets");
    // Opens the confirmation, sends it one response and returns the answer. The dialog is found by
    // widget name among the visible top-level windows, since the service hands out no pointer to
    // it.
    const auto answerWith = [&](int response) {
        auto pending = start(service.confirmSignOut());
        Gtk::Dialog* shown = nullptr;
        for (auto* w : Gtk::Window::list_toplevels()) {
            if (w->get_name() == "sign-out-dialog" && w->get_visible()) shown = dynamic_cast<Gtk::Dialog*>(w);
        }
        EXPECT_NE(shown, nullptr);
        if (shown != nullptr) shown->response(response);
        return finish(pending);
    };
    EXPECT_FALSE(answerWith(0));                           // Cancel
    EXPECT_FALSE(answerWith(Gtk::RESPONSE_DELETE_EVENT));  // closed outside its buttons
    // Response 1 is the one that confirms; Cancel and closing the window both count as a refusal.
    EXPECT_TRUE(answerWith(1));
    gui.dispose();
}

TEST_F(ToolbarDialogsUiTest, ImportReportsAndGuideOpenTheirDialogs) {
    shell_testing::QueuedSavePicker picker;
    GUIEnvironment gui(
        executor, [] { return std::shared_ptr<KeyValueStore>(); }, picker);
    toolbar_testing::ToolbarAccount account{executor};
    DialogService service(window, executor, gui, account, "");

    service.showImportWizard();
    ASSERT_NE(ImportWizardDialog::current(), nullptr);
    ImportWizardDialog::current()->cancel();
    // Cancelling the wizard does not remove it on the spot, so the test waits for current() to
    // become null before opening the next dialog.
    EXPECT_TRUE(ui_testing::pumpUntil([] { return ImportWizardDialog::current() == nullptr; }));

    auto exporting = start(service.showExport(ApplicationFactory::createDefaultSchool()));
    Gtk::Dialog* exportDialog = nullptr;
    // The dialog may take several turns of the loop to appear, so the window list is searched
    // again on each pass until the visible export dialog turns up.
    EXPECT_TRUE(ui_testing::pumpUntil([&] {
        for (auto* w : Gtk::Window::list_toplevels()) {
            if (w->get_name() == "export-dialog" && w->get_visible()) exportDialog = dynamic_cast<Gtk::Dialog*>(w);
        }
        return exportDialog != nullptr;
    }));
    ASSERT_NE(exportDialog, nullptr);
    // Closing the dialog is what lets the export task complete; without a response the wait below
    // would time out.
    exportDialog->response(Gtk::RESPONSE_DELETE_EVENT);
    finish(exporting);

    service.showUserGuide();
    Gtk::Window* guide = nullptr;
    EXPECT_TRUE(ui_testing::pumpUntil([&] {
        for (auto* w : Gtk::Window::list_toplevels()) {
            if (w->get_name() == "user-guide-dialog" && w->get_visible()) guide = w;
        }
        return guide != nullptr;
    }));
    // The guide was opened without a task to wait for, so hiding its window is enough to put it
    // away.
    if (guide != nullptr) guide->hide();

    // Without a sign-in flow over the window (signed out), My Profile shows nothing.
    service.showProfile();
    EXPECT_TRUE(gui.messagesPanel().messages().empty());
    gui.dispose();
}

// The program's assets are where the shell was told, not necessarily beside the running binary
// (here the test's): the web export still finds its viewer there.
TEST_F(ToolbarDialogsUiTest, AWebExportFromReportsTakesTheViewerFromTheProgramsAssets) {
    // The process id keeps test runs that go on side by side out of each other's folders. Anything
    // left under the same name is removed first, so a viewer found later must come from this run.
    const auto folder = std::filesystem::temp_directory_path() / ("mv-reports-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto store = std::make_shared<testing::MemoryKeyValueStore>();
    // The remembered export path directs the output to the temporary folder. It has to be stored
    // before the preferences are initialised from this store.
    store->setString("last_export_path", folder.string());
    shell_testing::QueuedSavePicker picker;
    GUIEnvironment gui(
        executor, [store] { return std::shared_ptr<KeyValueStore>(store); }, picker);
    gui.preferencesService().initialize(store);
    toolbar_testing::ToolbarAccount account{executor};
    DialogService service(window, executor, gui, account, std::string(MV_BUILD_DIR) + "/assets");

    // The school is loaded already placed, so there is a timetable to export without running the
    // solver first.
    auto exporting = start(service.showExport(testing::loadPlacedDemoSchool(
        (std::filesystem::path(MV_SOURCE_DIR) / "tests" / "data" / "demo_school_placed.mvx").string())));
    Gtk::Dialog* exportDialog = nullptr;
    ASSERT_TRUE(ui_testing::pumpUntil([&] {
        for (auto* w : Gtk::Window::list_toplevels()) {
            if (w->get_name() == "export-dialog" && w->get_visible()) exportDialog = dynamic_cast<Gtk::Dialog*>(w);
        }
        return exportDialog != nullptr;
    }));
    ui_testing::findWidget<Gtk::ToggleButton>(*exportDialog, "export-format-html")->set_active(true);
    exportDialog->response(Gtk::RESPONSE_OK);
    Gtk::Label* said = nullptr;
    // Success and failure both end in a message window, so the wait is for that window and the
    // wording is checked afterwards. The limit is a minute because the whole export has to finish
    // first.
    ASSERT_TRUE(ui_testing::pumpUntil(
        [&] {
            for (auto* w : Gtk::Window::list_toplevels()) {
                if (w->get_name() == "export-message" && w->get_visible()) {
                    said = ui_testing::findWidget<Gtk::Label>(*w, "export-message-body");
                }
            }
            return said != nullptr;
        },
        std::chrono::seconds(60)));
    // Searching backwards from position 0 can match only at the very start, so this is a
    // starts-with check. The full message is printed if it fails.
    EXPECT_EQ(said->get_text().raw().rfind("Exported", 0), 0u) << said->get_text().raw();
    bool viewer = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // The export creates its own entry inside the chosen folder, so index.html is looked for
        // one level down, in whichever entry holds it.
        viewer |= std::filesystem::exists(entry.path() / "index.html");
    }
    EXPECT_TRUE(viewer);
    // OK on the message closes the export too; after a failure only the message goes.
    for (auto* w : Gtk::Window::list_toplevels()) {
        auto* box = dynamic_cast<Gtk::Dialog*>(w);
        if (box != nullptr && w->get_name() == "export-message" && w->get_visible()) box->response(Gtk::RESPONSE_OK);
    }
    ui_testing::pumpFor(std::chrono::milliseconds(100));
    // After a successful export this loop finds nothing to do. After a failure the export dialog
    // is still open, and closing it here lets the task end so that the wait below does not run
    // out.
    for (auto* w : Gtk::Window::list_toplevels()) {
        auto* box = dynamic_cast<Gtk::Dialog*>(w);
        if (box != nullptr && w->get_name() == "export-dialog" && w->get_visible()) {
            box->response(Gtk::RESPONSE_DELETE_EVENT);
        }
    }
    finish(exporting);
    gui.dispose();
    std::filesystem::remove_all(folder);
}

TEST_F(ToolbarDialogsUiTest, TheSolverDialogFollowsTheRunAndStopClosesAtOnce) {
    const std::string demo = std::string(MV_SOURCE_DIR) + "/assets/data/demo_school.mvx";
    auto doc = document(executor, "unused");
    {
        // The demo is read by a temporary environment, and its school is then given to a document
        // with a path under /tmp. The document being solved is thus not tied to the asset file.
        DataEnvironment loaded(executor, demo, ApplicationFactory::createDefaultSchool());
        auto loading = start(loaded.loadFromFile());
        finish(loading);
        doc = std::make_shared<DataEnvironment>(executor, "/tmp/solver-dialog-demo.mvx", loaded.school());
        loaded.dispose();
    }
    // As in the program: the solver lets the screen draw while it works. The demo is placed in a
    // fraction of a second, so the dialog is looked at from the run's own pauses: there it shows
    // its running face.
    SolverProgressDialog* watched = nullptr;
    bool seenRunning = false;
    // The solver calls this hook from within its run. Pumping events there lets the dialog redraw,
    // and gives the test its chance to see the running state before the run is over.
    doc->setSolverYieldHook(YieldHook([&] {
        pumpPendingEvents();
        // The pointer is null before the dialog is opened and after the first run has finished,
        // and then the hook does no more than pump events.
        if (watched == nullptr) return;
        if (!seenRunning && watched->runningFace() && watched->stopButton().get_visible() &&
            !watched->closeButton().get_visible()) {
            // The flag goes up before the picture is taken, because shoot runs the main loop
            // itself and a further call of the hook in that time must not take a second one.
            seenRunning = true;
            shoot(*watched, "solver_dialog_running");
        }
    }));
    toolbar_testing::ToolbarAccount account{executor};
    auto* dialog = SolverProgressDialog::open(window, executor, doc, &account);
    watched = dialog;
    // The dialog is opened before the solver starts, so it must show its starting text with
    // neither the running face nor the summary.
    EXPECT_FALSE(dialog->runningFace());
    EXPECT_EQ(dialog->statusLabel().get_text(), "Starting…");
    EXPECT_FALSE(dialog->summaryShown());
    EXPECT_FALSE(dialog->closingHintShown());
    auto run = start(doc->runSolver(false, std::nullopt));
    // Overrides the default limit of ten seconds.
    finish(run, 120s);
    // Cleared as soon as the first run is over. The hook stays installed for the second run, where
    // Stop closes the dialog, and it must not reach through a pointer to a closed one.
    watched = nullptr;
    EXPECT_TRUE(seenRunning);
    // The end of a run does not close the dialog: the same one stays open and changes to its
    // summary.
    ASSERT_EQ(SolverProgressDialog::current(), dialog);
    EXPECT_FALSE(dialog->runningFace());
    EXPECT_TRUE(dialog->summaryShown());
    EXPECT_TRUE(dialog->closingHintShown());
    EXPECT_TRUE(dialog->solveAgainButton().get_visible());
    const auto& stats = *doc->lastSolveStats();
    // The expected text comes from the same rules function applied to the document's statistics,
    // so the check does not depend on how many lessons the solver managed to place.
    EXPECT_EQ(dialog->placedFigure().get_text(), solver_dialog::summaryFigures(stats).placedText);
    shoot(*dialog, "solver_dialog_finished");
    theme.apply(true);
    shoot(*dialog, "solver_dialog_finished_dark");
    // Back to the light theme, so the rest of the test runs as it began.
    theme.apply(false);

    // Solve again, then Stop before the run's first turn of the loop (the demo placed, the run
    // would only check it and return): the dialog goes at once, the run ends without changes.
    dialog->solveAgainButton().clicked();
    // The click starts the run at once, with no pumping in between. Stop can therefore be pressed
    // before the loop has taken a turn.
    EXPECT_TRUE(doc->isSolving());
    dialog->stopButton().clicked();
    pumpFor(20ms);
    EXPECT_EQ(SolverProgressDialog::current(), nullptr);
    // The dialog closes before the solver has ended, so the document has to be watched separately
    // until it reports that solving is over.
    ASSERT_TRUE(pumpUntil([&] { return !doc->isSolving(); }, 30s));
    // The stop request is recorded for the document and outlives the dialog, so it can still be
    // collected here after the run has ended.
    EXPECT_TRUE(solver_dialog::takeStopRequest(*doc));
    // Lets work still queued on the loop run out before the document it may refer to is disposed.
    pumpFor(50ms);
    doc->dispose();
}

}  // namespace
}  // namespace morvalen
