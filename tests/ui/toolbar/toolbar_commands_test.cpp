/*
 * Calls the toolbar's commands directly through a ToolbarContext, with no toolbar widget on the
 * screen. Tests script the fakes, run a command to its end with run(), and read the effects from
 * the titles in the messages panel, the usage events and the documents themselves. The fake
 * dialogs also record what was opened, so a test can tell a refused command from one that asked
 * the user. The last test covers a plain function that names the outcome of a solve from its
 * figures.
 */
#include "ui/toolbar/toolbar_commands.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "environment/data_environment.h"
#include "environment/document_window.h"
#include "environment/gui_environment.h"
#include "objects/school.h"
#include "persistence/application_factory.h"
#include "services/storage/json_file_store.h"
#include "services/update/update_service.h"
#include "support/fake_http_client.h"
#include "support/shell_fakes.h"
#include "support/validation_testing.h"
#include "ui/dialogs/solver_progress_rules.h"
#include "ui/platform/glib_executor.h"
#include "ui/toolbar/toolbar_fakes.h"
#include "ui/ui_test_support.h"
#include "validation/validation_registry.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using toolbar_testing::RecordingToolbarDialogs;
using toolbar_testing::ScriptedOpenPicker;
using toolbar_testing::ToolbarAccount;
using ui_testing::pumpUntil;

struct ToolbarCommandsTest : ::testing::Test {
    std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("mv-toolbar-commands-" + std::to_string(::getpid()));
    shell_testing::TemporaryFolderAt temporaryFolder{(home / "tmp").string()};
    GlibExecutor executor;
    shell_testing::QueuedSavePicker savePicker;
    std::shared_ptr<JsonFileStore> store;
    std::unique_ptr<GUIEnvironment> gui;
    shell_testing::ScriptedScreen screen;
    ToolbarAccount account{executor};
    RecordingToolbarDialogs dialogs;
    ScriptedOpenPicker openPicker;
    toolbar_testing::InstalledUsageEvents usage;
    validation_testing::CleanRegistry registry;
    // Refers to members above, so it is declared last and reset first in the destructor.
    std::unique_ptr<ToolbarContext> context;

    ToolbarCommandsTest() {
        std::filesystem::create_directories(home);
        store = std::make_shared<JsonFileStore>((home / "preferences.json").string());
        gui = std::make_unique<GUIEnvironment>(
            executor, [this] { return store; }, savePicker);
        run(gui->initialize());
        gui->canvasManager().setCanvasSize({1600, 1000});
        context = std::make_unique<ToolbarContext>(
            ToolbarContext{*gui, account, dialogs, openPicker, &screen, [this] { return (home / "tmp").string(); }});
    }
    ~ToolbarCommandsTest() override {
        context.reset();
        gui->dispose();
        gui.reset();
        std::filesystem::remove_all(home);
    }

    template <typename T>
    T run(Task<T> task) {
        // Turns the main loop until the task has ended, for at most 60 seconds. For a void task,
        // such as the commands run here, a failed outcome is turned into a test failure, so an
        // error in a command can't pass unnoticed.
        std::optional<TaskOutcome<T>> outcome;
        startTask(std::move(task), [&](TaskOutcome<T> o) { outcome.emplace(std::move(o)); });
        EXPECT_TRUE(pumpUntil([&] { return outcome.has_value(); }, 60s));
        if constexpr (!std::is_void_v<T>) {
            return outcome->value();
        } else if (!outcome->ok()) {
            ADD_FAILURE() << outcome->errorMessage();
        }
    }
    // Writes a default school named after the file, extension included, and disposes of the
    // document so that the path is not open when a test hands it to the picker. The path lies in
    // home and goes with it.
    std::string savedFile(const std::string& name) {
        const std::string path = (home / name).string();
        auto school = ApplicationFactory::createDefaultSchool();
        school->setName(name);
        DataEnvironment document(executor, path, school);
        run(document.saveToFile());
        document.dispose();
        return path;
    }
    // Oldest first, so back() is the newest. The vector is a copy, which lets tests keep one from
    // before a command and compare.
    std::vector<std::string> titles() const {
        std::vector<std::string> result;
        for (const auto& m : gui->messagesPanel().messages()) result.push_back(m.title());
        return result;
    }
    bool maximised(const std::shared_ptr<DocumentWindow>& window) {
        return gui->canvasManager().getWindowGeometry(window->id())->isMaximized;
    }
};

TEST_F(ToolbarCommandsTest, NewMakesANewSchoolMaximisedOnlyOnAnEmptyCanvas) {
    run(toolbar_commands::createNewDocument(*context));
    ASSERT_EQ(gui->documentWindows().size(), 1u);
    // Maximising may come after the command has ended, so it gets up to 2 seconds; the expectation
    // further down gives the verdict.
    pumpUntil([&] { return maximised(gui->documentWindows()[0]); }, 2s);
    const auto first = gui->activeDataEnvironment();
    EXPECT_EQ(first->school()->getName(), "New School");
    EXPECT_TRUE(DataEnvironment::isTemporaryFilePath(first->filePath()));
    // rfind with start position 0 finds a match at the very beginning or none, which makes this a
    // starts-with test.
    EXPECT_EQ(std::filesystem::path(first->filePath()).filename().string().rfind("untitled_", 0), 0u);
    EXPECT_TRUE(maximised(gui->documentWindows()[0]));
    EXPECT_EQ(titles().back().rfind("Created new document: untitled_", 0), 0u);

    ASSERT_TRUE(gui->setAppSchoolName("Hill School"));
    run(toolbar_commands::createNewDocument(*context));
    ASSERT_EQ(gui->documentWindows().size(), 2u);
    EXPECT_EQ(gui->activeDataEnvironment()->school()->getName(), "Hill School");
    // Gives a late maximise time to show itself before the test says there is none.
    ui_testing::pumpFor(50ms);
    EXPECT_FALSE(maximised(gui->documentWindows()[1]));
}

TEST_F(ToolbarCommandsTest, OpenOfAnOpenFileOnlyTellsOrGivesItsWindowBack) {
    const auto path = savedFile("north.mvx");
    openPicker.answers.push_back(path);
    run(toolbar_commands::openFile(*context));
    ASSERT_EQ(gui->documentWindows().size(), 1u);
    EXPECT_EQ(titles().back(), "Opened: north.mvx");

    openPicker.answers.push_back(path);
    run(toolbar_commands::openFile(*context));
    EXPECT_EQ(gui->documentWindows().size(), 1u);
    EXPECT_EQ(titles().back(), "File is already open");

    // A document left without a window gets one.
    run(gui->closeDocumentWindow(gui->documentWindows()[0]));
    // Whether the file stays open after its last window has closed is not asserted, and the rest
    // is checked just in the case that it does.
    if (gui->isFileOpen(path)) {
        openPicker.answers.push_back(path);
        run(toolbar_commands::openFile(*context));
        EXPECT_EQ(gui->documentWindows().size(), 1u);
    }

    // A cancelled picker does nothing.
    const auto before = titles().size();
    openPicker.answers.push_back(std::string());
    run(toolbar_commands::openFile(*context));
    EXPECT_EQ(titles().size(), before);
}

TEST_F(ToolbarCommandsTest, CheckReportsTheCountLogsTheEventAndStartsTheRecheck) {
    run(toolbar_commands::createNewDocument(*context));
    const auto document = gui->activeDataEnvironment();
    // Only the test's check: a new document's own checks would find errors.
    registry->clear();
    std::vector<std::string> walk;
    registry->registerCheck(EntityKind::school, std::make_shared<validation_testing::RecordingCheck>(
                                                    "two infos", walk, [](const std::shared_ptr<MVObject>& entity) {
                                                        std::vector<TimetableProblem> found;
                                                        // Two infos separate the two counts: the message
                                                        // counts them as problems and says 2, while the
                                                        // event's errors and warnings stay 0. Their presence
                                                        // also makes the message a warning and starts the
                                                        // recheck.
                                                        for (int i = 0; i < 2; ++i) {
                                                            found.emplace_back(
                                                                "Note " + std::to_string(i), "a note", entity,
                                                                ProblemDetails{.severity = ProblemSeverity::info});
                                                        }
                                                        return found;
                                                    }));
    run(toolbar_commands::runValidation(*context));
    EXPECT_EQ(titles().back(), "Found 2 problems.");
    EXPECT_EQ(gui->messagesPanel().messages().back().type(), MessageType::warning);
    EXPECT_TRUE(document->isAutoValidationRunning());
    const auto* event = usage.service->find("check_pressed");
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->fields.errors, 0);
    EXPECT_EQ(event->fields.warnings, 0);
    EXPECT_EQ(event->fields.demo, false);
    EXPECT_FALSE(event->fields.screen.has_value());

    // Check pressed while a check runs answers at once, with the problems as they are.
    registry->clear();
    std::vector<std::string> answeredMeanwhile;
    registry->registerCheck(EntityKind::school, std::make_shared<validation_testing::RecordingCheck>(
                                                    "presses Check again", walk, [&](const std::shared_ptr<MVObject>&) {
                                                        // The check presses Check again from inside the
                                                        // running one. The guard keeps this to one nested
                                                        // press, since the titles copied after it are not
                                                        // empty: the earlier "Found 2 problems." is among
                                                        // them. Reading them straight after startTask, with
                                                        // no pump, is what proves the immediate answer.
                                                        if (answeredMeanwhile.empty()) {
                                                            startTask(toolbar_commands::runValidation(*context));
                                                            answeredMeanwhile = titles();
                                                        }
                                                        return std::vector<TimetableProblem>{};
                                                    }));
    run(toolbar_commands::runValidation(*context));
    ASSERT_FALSE(answeredMeanwhile.empty());
    EXPECT_EQ(answeredMeanwhile.back(), "Found 2 problems.");
    EXPECT_EQ(titles().back(), "No problems found.");

    registry->clear();
    run(toolbar_commands::runValidation(*context, std::string("guided_tour")));
    EXPECT_EQ(titles().back(), "No problems found.");
    EXPECT_FALSE(document->isAutoValidationRunning());
    EXPECT_EQ(usage.service->events.back().fields.screen, "guided_tour");
}

TEST_F(ToolbarCommandsTest, CheckWithoutADocumentDoesNothing) {
    run(toolbar_commands::runValidation(*context));
    // Unlike the commands in the next test, Check gives no warning here.
    EXPECT_TRUE(titles().empty());
    EXPECT_TRUE(usage.service->events.empty());
}

TEST_F(ToolbarCommandsTest, CommandsThatNeedADocumentWarnWithoutOne) {
    run(toolbar_commands::openSettings(*context));
    run(toolbar_commands::saveDocument(*context));
    run(toolbar_commands::openCourseWizard(*context));
    EXPECT_EQ(titles(), std::vector<std::string>(3, "No active document"));
    EXPECT_TRUE(dialogs.opened.empty());
}

TEST_F(ToolbarCommandsTest, SettingsSavedOnlyForTrue) {
    run(toolbar_commands::createNewDocument(*context));
    const auto before = titles().size();
    // The three answers are used up in order, one at each opening. Neither false nor an empty
    // answer leaves a message; true alone does.
    dialogs.settingsAnswers = {false, std::nullopt, true};
    run(toolbar_commands::openSettings(*context));
    run(toolbar_commands::openSettings(*context));
    EXPECT_EQ(titles().size(), before);
    run(toolbar_commands::openSettings(*context));
    EXPECT_EQ(titles().back(), "Settings saved");
}

TEST_F(ToolbarCommandsTest, ACancelledSaveAsIsSilent) {
    run(toolbar_commands::createNewDocument(*context));
    const auto document = gui->activeDataEnvironment();
    const auto before = titles();
    savePicker.answers.push_back(std::string());
    run(toolbar_commands::saveDocumentAs(*context));
    EXPECT_EQ(titles(), before);
    // The same document pointer shows that the cancelled save has not replaced the active
    // document.
    EXPECT_EQ(gui->activeDataEnvironment(), document);
}

TEST_F(ToolbarCommandsTest, TheEleventhWindowIsRefusedWithBothMessages) {
    run(toolbar_commands::createNewDocument(*context));
    // One new window and nine duplicates, i running from 1 to 9, make the ten that are allowed;
    // the next one is refused.
    for (int i = 1; i < 10; ++i) run(toolbar_commands::duplicateWindow(*context, gui->activeWindow()));
    ASSERT_EQ(gui->documentWindows().size(), 10u);
    EXPECT_EQ(titles().back(), "Window duplicated");
    run(toolbar_commands::duplicateWindow(*context, gui->activeWindow()));
    EXPECT_EQ(gui->documentWindows().size(), 10u);
    const auto shown = titles();
    // Protects the unsigned subtraction below: with fewer than two messages, size() - 2 would wrap
    // round. The refusal leaves two messages, the warning first and the error title last.
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown.back(), "Error duplicating window");
    EXPECT_EQ(gui->messagesPanel().messages()[shown.size() - 2].type(), MessageType::warning);
}

TEST_F(ToolbarCommandsTest, ArrangementsTellWhatTheyDid) {
    // No document is open and the messages come all the same: it is the toolbar that switches
    // these buttons off, not the command that refuses.
    toolbar_commands::distributeHorizontally(*context);
    toolbar_commands::distributeVertically(*context);
    toolbar_commands::distributeGrid(*context);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Windows distributed horizontally", "Windows distributed vertically",
                                                  "Windows distributed in grid"}));
}

TEST_F(ToolbarCommandsTest, ASchoolWithNothingToPlaceFailsAndShowsOnlyTheStatus) {
    run(toolbar_commands::createNewDocument(*context));
    run(toolbar_commands::runSolver(*context));
    EXPECT_EQ(dialogs.opened, std::vector<std::string>{"solver progress"});
    const auto* started = usage.service->find("solve_started");
    const auto* finished = usage.service->find("solve_finished");
    ASSERT_NE(started, nullptr);
    ASSERT_NE(finished, nullptr);
    EXPECT_EQ(finished->fields.outcome, "failed");
    // Nothing was placed, so the event has no placed figure at all instead of a 0; the duration is
    // there even so.
    EXPECT_FALSE(finished->fields.placed.has_value());
    EXPECT_FALSE(finished->fields.screen.has_value());
    EXPECT_TRUE(finished->fields.durationMs.has_value());
    const auto last = gui->messagesPanel().messages().back();
    EXPECT_EQ(last.type(), MessageType::info);
    EXPECT_EQ(last.title(), gui->activeDataEnvironment()->solverStatus());
    EXPECT_FALSE(last.description().has_value());
}

TEST_F(ToolbarCommandsTest, SolvingTheDemoSchoolReportsTheReviewHintAndStopCancels) {
    const std::string demo = std::string(MV_SOURCE_DIR) + "/assets/data/demo_school.mvx";
    const std::string copy = (home / "demo.mvx").string();
    std::filesystem::copy_file(demo, copy);
    openPicker.answers.push_back(copy);
    run(toolbar_commands::openFile(*context));
    const auto document = gui->activeDataEnvironment();
    ASSERT_NE(document, nullptr);
    bool sawRunning = false;
    dialogs.onSolverProgress = [&](std::shared_ptr<DataEnvironment> d) {
        // Posted to the main loop, so isSolving() is asked on a later turn than the opening of the
        // dialog.
        executor.post([&, d] { sawRunning = d->isSolving(); });
    };
    run(toolbar_commands::runSolver(*context, std::string("guided_tour")));
    EXPECT_TRUE(sawRunning);
    ASSERT_TRUE(document->hasPendingSolution());
    const auto last = gui->messagesPanel().messages().back();
    EXPECT_EQ(last.title(), "Solver finished");
    EXPECT_EQ(*last.description(),
              document->solverStatus() + " Review the pending solution and click Apply or Discard.");
    const auto* finished = usage.service->find("solve_finished");
    ASSERT_NE(finished, nullptr);
    EXPECT_EQ(finished->fields.screen, "guided_tour");
    // Both outcomes pass, since how much gets placed depends on the run; what the test needs is
    // the pending solution asserted above.
    EXPECT_TRUE(finished->fields.outcome == "solved" || finished->fields.outcome == "partial");
    EXPECT_TRUE(finished->fields.placed.has_value());

    // Apply with the scope dialog cancelled keeps the pending solution; all accepts it.
    dialogs.scopeAnswers = {std::nullopt, ApplyScopeResult{true, {}, {}}};
    run(toolbar_commands::applyPendingSolution(*context, document));
    EXPECT_TRUE(document->hasPendingSolution());
    EXPECT_GT(dialogs.scopeGroups, 0u);
    EXPECT_GT(dialogs.scopeProfessors, 0u);
    run(toolbar_commands::applyPendingSolution(*context, document));
    EXPECT_FALSE(document->hasPendingSolution());

    // Stop at once: the run ends without changes and counts as cancelled.
    usage.service->events.clear();
    dialogs.onSolverProgress = [&](std::shared_ptr<DataEnvironment> d) {
        // The stop waits in the main loop's queue and is carried out while run() is still turning
        // the loop for the command; d is captured by value, so the document lives until then.
        executor.post([d] { solver_dialog::requestStop(*d); });
    };
    run(toolbar_commands::runSolver(*context));
    ASSERT_NE(usage.service->find("solve_finished"), nullptr);
    EXPECT_EQ(usage.service->find("solve_finished")->fields.outcome, "cancelled");
}

TEST_F(ToolbarCommandsTest, TheAccountMenuSignsOutOnlyWhenConfirmed) {
    account.claimValues["email"] = "a@x.org";
    dialogs.signOutAnswers = {false, true};
    run(toolbar_commands::handleAccountSelection(*context, "sign_out"));
    EXPECT_EQ(account.signOuts, 0);
    run(toolbar_commands::handleAccountSelection(*context, "sign_out"));
    // The count is awaited because the sign-out may still be under way when the command has ended.
    pumpUntil([&] { return account.signOuts == 1; }, 2s);
    EXPECT_EQ(account.signOuts, 1);
    run(toolbar_commands::handleAccountSelection(*context, "profile"));
    // An unknown entry is ignored: it opens no dialog, so the list below ends with "profile".
    run(toolbar_commands::handleAccountSelection(*context, "something"));
    EXPECT_EQ(dialogs.opened, (std::vector<std::string>{"sign out?", "sign out?", "profile"}));
}

TEST_F(ToolbarCommandsTest, CheckForUpdatesAnswersWithAMessageOrTheStrip) {
    setDownloadHostForTesting("https://downloads.example.test");
    testing::FakeHttpClient http;
    // The last argument supplies the installed version, 1.4.0, against which the answers are
    // compared: the same number gives the up-to-date message, 1.5.0 offers an update, a 503 gives
    // the failure message.
    StoreUpdateService updates(executor, http, nullptr, [] { return std::string("1.4.0"); });
    // A raw pointer to a local object is installed, so it has to be taken back before the test
    // ends.
    StoreUpdateService::setInstance(&updates);
    const auto lastTitle = [this] {
        const auto shown = gui->messagesPanel().messages();
        return shown.empty() ? std::string() : shown.back().title();
    };

    http.answer(200, R"({"version":"1.4.0"})");
    run(toolbar_commands::handleAccountSelection(*context, "check_updates"));
    EXPECT_EQ(lastTitle(), "You have the latest version of Morvalen Timetable.");

    http.answer(503, "");
    run(toolbar_commands::handleAccountSelection(*context, "check_updates"));
    EXPECT_EQ(lastTitle(), "Could not check for updates. Please try again later.");

    // A strip dismissed with "Later" comes back with a check by hand, without a message.
    http.answer(200, R"({"version":"1.5.0"})");
    run(updates.check());
    updates.dismiss();
    // Counted before the check by hand, because the strip is the answer this time and the panel
    // must gain nothing.
    const std::size_t before = gui->messagesPanel().messages().size();
    run(toolbar_commands::handleAccountSelection(*context, "check_updates"));
    EXPECT_FALSE(updates.isDismissed());
    EXPECT_EQ(updates.availableVersion(), "1.5.0");
    EXPECT_EQ(gui->messagesPanel().messages().size(), before);

    StoreUpdateService::setInstance(nullptr);
    run(toolbar_commands::handleAccountSelection(*context, "check_updates"));
    EXPECT_EQ(lastTitle(), "Could not check for updates. Please try again later.") << "no service is no answer";
    setDownloadHostForTesting("");
}

TEST_F(ToolbarCommandsTest, TheStoredResultsImportGetsTheTokenOrNothing) {
    // The token is read from the account at each opening: an account without one gives an empty
    // string, and the token set afterwards reaches the next opening.
    toolbar_commands::openStoredResults(*context);
    EXPECT_EQ(dialogs.storedResultsToken, "");
    account.token = "t0k";
    toolbar_commands::openStoredResults(*context);
    EXPECT_EQ(dialogs.storedResultsToken, "t0k");
}

// Cancelling takes precedence, so it wins even with 5 of 5 placed. Missing figures count as
// failed, as does 0 of 4; 3 of 4 is partial and 4 of 4 solved.
TEST(ToolbarSolveOutcome, FromTheFlagsAndTheFigures) {
    EXPECT_EQ(toolbar_commands::solveOutcome(true, 5, 5), "cancelled");
    EXPECT_EQ(toolbar_commands::solveOutcome(false, std::nullopt, std::nullopt), "failed");
    EXPECT_EQ(toolbar_commands::solveOutcome(false, 0, 4), "failed");
    EXPECT_EQ(toolbar_commands::solveOutcome(false, 3, 4), "partial");
    EXPECT_EQ(toolbar_commands::solveOutcome(false, 4, 4), "solved");
}

}  // namespace
}  // namespace morvalen
