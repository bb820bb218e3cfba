/*
 * Builds a real CanvasToolbar in a window and checks what a user would see of it: which buttons
 * are sensitive, when labels give way to icons, and what the bell, the offline chip and the
 * account menu show. The fixture joins the bar to a real GUIEnvironment, while account, dialogs,
 * pickers and usage events are fakes that the tests script before a press and read after it. Much
 * of the work finishes on the main loop, so tests pump it before they look. The fixture starts
 * with no document open, so a test that needs one makes or opens it first.
 */
#include "ui/toolbar/canvas_toolbar.h"

#include <gtkmm.h>

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "environment/data_environment.h"
#include "environment/gui_environment.h"
#include "environment/solver_result_upload.h"
#include "interfaces/solver_upload_service.h"
#include "objects/school.h"
#include "persistence/application_factory.h"
#include "services/localization/app_strings.h"
#include "services/storage/app_preferences_service.h"
#include "services/storage/json_file_store.h"
#include "solver_v2/core/schedule.h"
#include "support/shell_fakes.h"
#include "support/validation_testing.h"
#include "ui/platform/glib_executor.h"
#include "ui/theme/theme_provider.h"
#include "ui/toolbar/account_menu.h"
#include "ui/toolbar/message_bell.h"
#include "ui/toolbar/toolbar_fakes.h"
#include "ui/ui_test_support.h"
#include "ui/widgets/message_toaster.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using toolbar::Button;
using ui_testing::pumpFor;
using ui_testing::pumpUntil;

struct CanvasToolbarUiTest : ::testing::Test {
    std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("mv-toolbar-ui-" + std::to_string(::getpid()));
    // Reads home, so it has to stay declared after it: members are initialised in the order of
    // declaration.
    shell_testing::TemporaryFolderAt temporaryFolder{(home / "tmp").string()};
    GlibExecutor executor;
    shell_testing::QueuedSavePicker savePicker;
    std::shared_ptr<JsonFileStore> store;
    std::unique_ptr<GUIEnvironment> gui;
    shell_testing::ScriptedScreen screen;
    toolbar_testing::ToolbarAccount account{executor};
    toolbar_testing::RecordingToolbarDialogs dialogs;
    toolbar_testing::ScriptedOpenPicker openPicker;
    toolbar_testing::InstalledUsageEvents usage;
    validation_testing::CleanRegistry registry;
    ThemeProvider theme;
    Gtk::Window window;
    std::unique_ptr<CanvasToolbar> bar;

    CanvasToolbarUiTest() {
        std::filesystem::create_directories(home);
        store = std::make_shared<JsonFileStore>((home / "preferences.json").string());
        gui = std::make_unique<GUIEnvironment>(
            executor, [this] { return store; }, savePicker);
        bool ready = false;
        startTask(gui->initialize(), [&](TaskOutcome<void>) { ready = true; });
        pumpUntil([&] { return ready; });
        gui->canvasManager().setCanvasSize({1600, 1000});
        theme.apply(false);
        account.claimValues = {{"email", "north.west@hill.school"}, {"schoolName", "Hill School"}};
        bar = std::make_unique<CanvasToolbar>(
            ToolbarContext{*gui, account, dialogs, openPicker, &screen, [this] { return (home / "tmp").string(); }});
        window.set_default_size(1600, 200);
        window.add(*bar);
        window.show_all();
        pumpUntil([&] { return window.get_mapped(); });
        pumpFor(50ms);
    }
    ~CanvasToolbarUiTest() override {
        // Takes the bar out of the window before destroying it, and destroys it before the
        // environment, because the bar's context refers to *gui.
        window.remove();
        bar.reset();
        gui->dispose();
        gui.reset();
        std::filesystem::remove_all(home);
    }

    template <typename T>
    T run(Task<T> task) {
        // The task may finish later on the main loop, so the loop is turned here for up to 60
        // seconds until the callback has stored the outcome. A value task hands its value back; a
        // void task is checked for having finished, and its outcome is not looked at.
        std::optional<TaskOutcome<T>> outcome;
        startTask(std::move(task), [&](TaskOutcome<T> o) { outcome.emplace(std::move(o)); });
        EXPECT_TRUE(pumpUntil([&] { return outcome.has_value(); }, 60s));
        if constexpr (!std::is_void_v<T>) return outcome->value();
    }
    bool on(Button b) { return bar->button(b).get_sensitive(); }
    // Keeps the order of buttonSpecs, which the expected vectors follow. The cloud button is left
    // out while it is hidden, because a hidden widget can still be sensitive.
    std::vector<Button> enabledButtons() {
        std::vector<Button> result;
        for (const auto& spec : toolbar::buttonSpecs(appStrings())) {
            if (spec.id == Button::importFromAws && !bar->adminButtonShown()) continue;
            if (on(spec.id)) result.push_back(spec.id);
        }
        return result;
    }
    void press(Button b) {
        // clicked() emits the signal directly, without asking whether the button is sensitive, so
        // a press that works is no proof of that; tests ask on() for it. The short pump lets
        // follow-up work on the main loop run.
        bar->button(b).clicked();
        pumpFor(30ms);
    }
    void newDocument() {
        // Counting from the size before makes this work with windows already open. A failed ASSERT
        // here leaves this helper and not the calling test.
        const auto before = gui->documentWindows().size();
        press(Button::newDocument);
        ASSERT_TRUE(pumpUntil([&] { return gui->documentWindows().size() == before + 1; }));
    }
    bool labelShown(Button b) {
        // The label is the last child of the button's box. get_visible() is the label's own flag,
        // so it does not depend on whether the button or the window is shown; a button without a
        // box counts as having no label.
        auto* face = dynamic_cast<Gtk::Box*>(bar->button(b).get_child());
        return face != nullptr && face->get_children().back()->get_visible();
    }
};

TEST_F(CanvasToolbarUiTest, WithoutADocumentOnlyTheDocumentFreeButtonsWork) {
    EXPECT_EQ(enabledButtons(),
              (std::vector<Button>{Button::newDocument, Button::open, Button::importData, Button::guide}));
    EXPECT_FALSE(bar->adminButtonShown());
    EXPECT_TRUE(bar->bell().get_sensitive());
    EXPECT_TRUE(bar->accountMenu().get_sensitive());
    EXPECT_EQ(bar->button(Button::check).get_name(), "toolbar-check");
    EXPECT_EQ(bar->button(Button::solve).get_name(), "toolbar-solve");
}

TEST_F(CanvasToolbarUiTest, SolveFollowsTheCheckTheRunAndItsChanges) {
    newDocument();
    EXPECT_TRUE(on(Button::save));
    EXPECT_FALSE(on(Button::solve));
    // No checks: the check finds nothing (a new school's own checks would find errors).
    registry->clear();
    bar->tourCheck();
    ASSERT_TRUE(pumpUntil([&] { return on(Button::solve); }));
    EXPECT_EQ(usage.service->find("check_pressed")->fields.screen, "guided_tour");

    // The demo school: a solve that changes the timetable leaves Solve off until the next check.
    const std::string copy = (home / "demo.mvx").string();
    std::filesystem::copy_file(std::string(MV_SOURCE_DIR) + "/assets/data/demo_school.mvx", copy);
    openPicker.answers.push_back(copy);
    press(Button::open);
    ASSERT_TRUE(pumpUntil([&] { return gui->documentWindows().size() == 2; }));
    registry->clear();
    press(Button::check);
    ASSERT_TRUE(pumpUntil([&] { return on(Button::solve); }));
    // Three states: empty means the running solve was never observed, and the comparison with
    // false further down fails for that too.
    std::optional<bool> solveOnWhileRunning;
    dialogs.onSolverProgress = [&](std::shared_ptr<DataEnvironment> d) {
        // Posted so that the button is read on a later turn of the main loop, when the toolbar has
        // had a chance to react to the run.
        executor.post([&, d] {
            if (d->isSolving()) solveOnWhileRunning = on(Button::solve);
        });
    };
    const auto document = gui->activeDataEnvironment();
    press(Button::solve);
    ASSERT_TRUE(pumpUntil([&] { return usage.service->find("solve_finished") != nullptr; }, 60s));
    pumpFor(30ms);
    EXPECT_EQ(solveOnWhileRunning, false);
    ASSERT_TRUE(document->hasPendingSolution());
    EXPECT_FALSE(on(Button::solve));
    EXPECT_TRUE(on(Button::apply));
    EXPECT_TRUE(on(Button::discard));
    press(Button::discard);
    EXPECT_FALSE(document->hasPendingSolution());
    EXPECT_FALSE(on(Button::apply));
}

TEST_F(CanvasToolbarUiTest, ArrangementNeedsTwoWindowsAndDuplicateARoomyCanvas) {
    newDocument();
    EXPECT_FALSE(on(Button::columns));
    EXPECT_FALSE(on(Button::rows));
    EXPECT_FALSE(on(Button::grid));
    EXPECT_TRUE(on(Button::duplicate));
    newDocument();
    EXPECT_TRUE(on(Button::columns));
    EXPECT_TRUE(on(Button::rows));
    EXPECT_TRUE(on(Button::grid));
    // The heights are equal, so the width decides: 900 leaves no room for a duplicate, 1400 does,
    // as did the 1600 of the fixture. The arrangement buttons depend on the number of windows, one
    // being too few.
    gui->canvasManager().setCanvasSize({900, 800});
    pumpFor(20ms);
    EXPECT_FALSE(on(Button::duplicate));
    gui->canvasManager().setCanvasSize({1400, 800});
    pumpFor(20ms);
    EXPECT_TRUE(on(Button::duplicate));
}

TEST_F(CanvasToolbarUiTest, LabelsFrom1240AndIconsBelow) {
    newDocument();
    window.resize(1240, 120);
    // Both conditions are awaited together, since the resize reaches the bar later. 1240 is the
    // narrowest wide width; 1239 below is the widest narrow one.
    ASSERT_TRUE(pumpUntil([&] { return bar->get_allocated_width() == 1240 && bar->isWide(); }, 5s));
    EXPECT_TRUE(labelShown(Button::solve));
    EXPECT_TRUE(labelShown(Button::save));
    EXPECT_FALSE(labelShown(Button::importFromAws));
    pumpFor(100ms);
    ui_testing::screenshot(window, "toolbar_wide_1240");
    window.resize(1239, 120);
    ASSERT_TRUE(pumpUntil([&] { return bar->get_allocated_width() == 1239 && !bar->isWide(); }, 5s));
    EXPECT_FALSE(labelShown(Button::solve));
    EXPECT_EQ(bar->button(Button::solve).get_tooltip_text(), "Run Solver");
    pumpFor(100ms);
    ui_testing::screenshot(window, "toolbar_narrow_1239");
    theme.apply(true);
    pumpFor(100ms);
    ui_testing::screenshot(window, "toolbar_narrow_dark");
    window.resize(1600, 120);
    ASSERT_TRUE(pumpUntil([&] { return bar->isWide(); }, 5s));
    pumpFor(100ms);
    ui_testing::screenshot(window, "toolbar_wide_dark");
    theme.apply(false);
}

TEST_F(CanvasToolbarUiTest, SaveTurnsToTheWarningColourFromAChangeToASave) {
    const std::string path = (home / "saved.mvx").string();
    {
        // Writes a file through a document of its own and disposes of it before the toolbar opens
        // that path. The opened document then has a real path, so Save needs no file name from a
        // picker.
        DataEnvironment document(executor, path, ApplicationFactory::createDefaultSchool());
        run(document.saveToFile());
        document.dispose();
    }
    openPicker.answers.push_back(path);
    press(Button::open);
    ASSERT_TRUE(pumpUntil([&] { return gui->activeDataEnvironment() != nullptr; }));
    EXPECT_FALSE(bar->saveShowsWarning());
    const auto document = gui->activeDataEnvironment();
    // The school itself is not altered: the broadcast alone marks the document as changed, which
    // is enough for the Save button to warn.
    document->broadcastChange(DataChange(ChangeType::updated, "school"));
    pumpFor(20ms);
    EXPECT_TRUE(bar->saveShowsWarning());
    press(Button::save);
    ASSERT_TRUE(pumpUntil([&] { return !bar->saveShowsWarning(); }));
    EXPECT_EQ(gui->messagesPanel().messages().back().title(), "Saved: saved.mvx");
}

TEST_F(CanvasToolbarUiTest, AnAdministratorsTokenShowsTheCloudButton) {
    EXPECT_FALSE(bar->adminButtonShown());
    account.admin = true;
    account.token = "admin-token";
    account.auth.notifyListeners();
    pumpFor(20ms);
    EXPECT_TRUE(bar->adminButtonShown());
    press(Button::importFromAws);
    EXPECT_EQ(dialogs.storedResultsToken, "admin-token");
    // The token stays set while the flag is taken away, so the button follows the administrator
    // flag and not the presence of a token.
    account.admin = false;
    account.auth.notifyListeners();
    pumpFor(20ms);
    EXPECT_FALSE(bar->adminButtonShown());
}

TEST_F(CanvasToolbarUiTest, TheBellCountsNewMessagesAndListsTheRecentOnes) {
    auto& bell = bar->bell();
    auto& panel = gui->messagesPanel();
    EXPECT_FALSE(bell.badgeShown());
    panel.showInfo("one", std::nullopt);
    panel.showWarning("two", std::string("with a description"));
    panel.showError("three", std::nullopt);
    EXPECT_TRUE(bell.badgeShown());
    EXPECT_EQ(bell.badgeText(), "3");
    bell.clicked();
    pumpFor(50ms);
    EXPECT_TRUE(bell.historyOpen());
    EXPECT_EQ(bell.unseenCount(), 0u);
    EXPECT_FALSE(bell.badgeShown());
    EXPECT_EQ(bell.historyLines(), (std::vector<std::string>{"three", "two", "one"}));
    pumpFor(200ms);
    ui_testing::screenshot(window, "toolbar_bell_history");
    panel.showSuccess("four", std::nullopt);
    // Counting starts again from zero after the history was opened: "four" gives 1 and not 4.
    EXPECT_EQ(bell.badgeText(), "1");
}

TEST_F(CanvasToolbarUiTest, ALongImportWarningReadsWholeInTheBell) {
    const std::string warning =
        "186 FET constraint(s) of 15 type(s) were not imported: ConstraintActivitiesPreferredStartingTimes, "
        "ConstraintStudentsSetMaxGapsPerWeek, ConstraintTeacherMaxHoursDaily";
    gui->messagesPanel().showInfo(warning, std::nullopt);
    auto& bell = bar->bell();
    bell.clicked();
    pumpFor(200ms);
    // The label widgets are fetched, not just their text, because wrapping and ellipsis can be
    // asked of the laid-out text alone; the 200 ms before let the popover get its size.
    const auto titles = bell.historyTitles();
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(std::string(titles[0]->get_text()), warning);
    EXPECT_FALSE(titles[0]->get_layout()->is_ellipsized()) << "nothing of the warning is cut";
    EXPECT_GT(titles[0]->get_layout()->get_line_count(), 2) << "it wraps inside the list";
    EXPECT_LE(titles[0]->get_allocated_width(), bell.historyPopover().get_allocated_width());
    ui_testing::screenshot(bell.historyPopover(), "toolbar_bell_long_warning");
}

TEST_F(CanvasToolbarUiTest, TwoMessagesOfOneMillisecondAreTwoToastsAndCountTwice) {
    Gtk::Window host;
    Gtk::Overlay overlay;
    Gtk::Label content("content");
    overlay.add(content);
    host.add(overlay);
    host.set_default_size(600, 300);
    host.show_all();
    auto& panel = gui->messagesPanel();
    panel.showInfo("already there", std::nullopt);
    // Created after the first message, so that one counts as seen from the start: 1 already there
    // plus the 2 alike ones gives the seenCount() of 3 below. Messages equal in title and type,
    // possibly in time too, must not be merged.
    MessageToaster toaster(panel, overlay);
    panel.showInfo("same", std::nullopt);
    panel.showInfo("same", std::nullopt);
    ASSERT_TRUE(pumpUntil([&] { return toaster.currentToast() != nullptr; }));
    pumpFor(50ms);
    EXPECT_EQ(toaster.seenCount(), 3u);
    // The bell was there before "already there" and counts all three.
    EXPECT_EQ(bar->bell().badgeText(), "3");
    // A later notification for another message toasts only that one.
    panel.showWarning("later", std::nullopt);
    pumpFor(50ms);
    EXPECT_EQ(toaster.seenCount(), 4u);
    auto* toast = dynamic_cast<Gtk::Box*>(toaster.currentToast());
    ASSERT_NE(toast, nullptr);
    std::vector<std::string> texts;
    // The toast's texts sit two levels down, in a box within the toast's own box; children that
    // are not boxes fail the cast and are passed over.
    for (auto* part : toast->get_children()) {
        if (auto* column = dynamic_cast<Gtk::Box*>(part)) {
            for (auto* line : column->get_children()) {
                if (auto* label = dynamic_cast<Gtk::Label*>(line)) texts.push_back(label->get_text());
            }
        }
    }
    EXPECT_EQ(texts, std::vector<std::string>{"later"});
    EXPECT_EQ(bar->bell().badgeText(), "4");
}

TEST_F(CanvasToolbarUiTest, AnEmptyHistorySaysSo) {
    bar->bell().openHistory();
    EXPECT_EQ(bar->bell().historyLines(), std::vector<std::string>{"No recent messages"});
}

TEST_F(CanvasToolbarUiTest, TheOfflineChipShowsUntilACheckSucceeds) {
    EXPECT_TRUE(bar->offlineIndicator().chipShown());
    account.online = true;
    // The chip is read with no pump in between, so the bar has to react within the notification
    // itself.
    account.connectivity.notifyListeners();
    EXPECT_FALSE(bar->offlineIndicator().chipShown());
    account.online = false;
    account.connectivity.notifyListeners();
    EXPECT_TRUE(bar->offlineIndicator().chipShown());
}

TEST_F(CanvasToolbarUiTest, DataSharingIsOnByDefaultAndSwitchedOffNoSolveIsSent) {
    auto& menu = bar->accountMenu();
    menu.clicked();
    pumpFor(200ms);
    ASSERT_TRUE(menu.dataSharingShown());
    EXPECT_TRUE(menu.dataSharingOn());
    EXPECT_EQ(std::string(menu.dataSharingEntry().get_label()), "Share anonymised solver results");
    EXPECT_NE(std::string(menu.dataSharingEntry().get_tooltip_text()).find("teachers' names replaced by codes"),
              std::string::npos);
    ui_testing::screenshot(menu.menu(), "toolbar_account_menu_entries");

    // The upload asks the program's preferences, as the program's own hook does.
    SolverUploadService::setOptOutHook([store = gui->preferencesService().store()] {
        // Builds a fresh preferences service on the same store at each call, so the answer is what
        // has been stored at that moment and not a value remembered from when the hook was set.
        AppPreferencesService preferences;
        preferences.initialize(store);
        return preferences.solverResultUploadOptOut();
    });
    const auto school = ApplicationFactory::createDefaultSchool();
    const solver::Schedule schedule;
    const auto upload = [&] {
        // Tells whether the upload was skipped, not whether it was sent: true means the opt-out
        // line was logged during this call.
        LogCapture log;
        startSolverResultUpload(
            std::string("token"), executor.clock(), *school, [] { return nlohmann::ordered_json::object(); }, schedule,
            1, 1);
        return log.contains("[SOLVER-UPLOAD] Skipped — this school opted out");
    };
    EXPECT_FALSE(upload()) << "sharing is on";
    menu.dataSharingEntry().clicked();
    pumpFor(20ms);
    EXPECT_FALSE(menu.dataSharingOn());
    EXPECT_TRUE(gui->preferencesService().solverResultUploadOptOut()) << "stored in the preferences";
    EXPECT_TRUE(upload());
    // Leaves the menu through another entry and opens it again, so the switch is checked after a
    // new opening.
    menu.select("profile");
    menu.clicked();
    pumpFor(20ms);
    EXPECT_FALSE(menu.dataSharingOn()) << "the menu shows the stored choice";
    menu.dataSharingEntry().clicked();
    EXPECT_FALSE(upload());
    // The hook is static and holds this test's store, so it is emptied for the tests that follow.
    SolverUploadService::setOptOutHook({});
}

TEST_F(CanvasToolbarUiTest, TheAccountButtonShowsInitialsAndTheHeader) {
    auto& menu = bar->accountMenu();
    // The initials come from the two parts of the address before the @: north.west gives N and W.
    EXPECT_EQ(menu.initials(), "NW");
    EXPECT_EQ(menu.headerEmail(), "north.west@hill.school");
    EXPECT_EQ(menu.headerSchool(), "Hill School");
    EXPECT_TRUE(menu.updateEntryShown()) << "manual update checks are offered";
    menu.clicked();
    pumpFor(50ms);
    EXPECT_TRUE(menu.menuOpen());
    pumpFor(200ms);
    ui_testing::screenshot(window, "toolbar_account_menu");
    menu.select("profile");
    pumpFor(20ms);
    EXPECT_EQ(dialogs.opened, std::vector<std::string>{"profile"});
    account.claimValues.clear();
    // With no claims left the button falls back to a question mark and the header to an empty
    // address, again within the notification.
    account.auth.notifyListeners();
    EXPECT_EQ(menu.initials(), "?");
    EXPECT_EQ(menu.headerEmail(), "");
}

}  // namespace
}  // namespace morvalen
