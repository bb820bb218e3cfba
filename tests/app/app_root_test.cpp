/*
 * Exercises AppRoot between a real GUIEnvironment and a fake window, sign-in services and dialog
 * screen. Tests change a document or the fake services' fields, fire the listener the root has
 * registered, let the executor run, and then read the recorded title, the dialogs shown, the
 * backup file or the home screen. Documents are real files in a scratch directory.
 */
#include "app/app_root.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "environment/data_environment.h"
#include "environment/environment_test_support.h"
#include "environment/gui_environment.h"
#include "objects/school.h"
#include "persistence/application_factory.h"
#include "services/storage/json_file_store.h"
#include "support/shell_fakes.h"

namespace morvalen {
namespace {

using shell_testing::FakeStartupServices;
using shell_testing::QueuedSavePicker;
using shell_testing::RecordingWindowManager;
using shell_testing::ScriptedScreen;

// The order of the members matters: the root refers to the others and is declared last, so it is
// destroyed first, and the directory outlives whatever works in it.
struct AppRootTest : ::testing::Test {
    document_testing::ScratchDirectory directory;
    ManualExecutor executor;
    QueuedSavePicker picker;
    std::shared_ptr<JsonFileStore> store = std::make_shared<JsonFileStore>(directory.file("p.json"));
    GUIEnvironment gui{executor, [this] { return store; }, picker};
    RecordingWindowManager window;
    FakeStartupServices services{executor};
    OnlineServices online;
    ScriptedScreen screen;
    std::unique_ptr<AppRoot> root;

    AppRootTest() {
        // The environment is initialised to the end before the root is built on it.
        document_testing::runToEnd(executor, gui.initialize());
        root = std::make_unique<AppRoot>(gui, services, online, window, [this] { return &screen; });
    }
    template <typename T>
    TaskOutcome<T> run(Task<T> task) {
        auto outcome = document_testing::runToEnd(executor, std::move(task));
        // Running until idle after the result also finishes work the task merely queued, so a test
        // can check the effects straight away.
        executor.runUntilIdle();
        return outcome;
    }
    std::shared_ptr<DataEnvironment> document(const std::string& name) {
        auto outcome = run(gui.createDataEnvironment(directory.file(name), ApplicationFactory::createDefaultSchool()));
        return outcome.value();
    }
    // Lets a started close flow run to its end.
    void settle() {
        // The condition never holds, so this runs for the full 200 ms; a flow that takes longer
        // would still be under way afterwards.
        executor.runUntil([] { return false; }, std::chrono::milliseconds(200));
    }
};

TEST_F(AppRootTest, TheTitleFollowsTheActiveDocumentAndItsUnsavedChanges) {
    EXPECT_EQ(window.title, "Morvalen Timetable");
    const auto x = document("x.mvx");
    EXPECT_EQ(window.title, "Morvalen Timetable - x.mvx");
    // The asterisk appears without the executor being run: the change reaches the title
    // synchronously.
    x->school()->setName("Changed");
    EXPECT_EQ(window.title, "Morvalen Timetable - * x.mvx");
    ASSERT_TRUE(run(x->saveToFile()).ok());
    EXPECT_EQ(window.title, "Morvalen Timetable - x.mvx");

    const auto y = document("y.mvx");
    const auto windowX = run(gui.createDocumentWindow(x, WindowType::document)).value();
    const auto windowY = run(gui.createDocumentWindow(y, WindowType::document)).value();
    // The window created last is the active one, so the title names y until x is activated.
    EXPECT_EQ(window.title, "Morvalen Timetable - y.mvx");
    gui.setActiveWindow(windowX);
    EXPECT_EQ(window.title, "Morvalen Timetable - x.mvx");
    y->school()->setName("Elsewhere");  // no longer the active document: the title stays
    EXPECT_EQ(window.title, "Morvalen Timetable - x.mvx");
}

TEST_F(AppRootTest, ClosingWithUnsavedChangesAsksAndCancelKeepsTheWindowUntilTheNextClose) {
    // Set by the root on construction. Without it the window would close before the question could
    // be asked.
    EXPECT_TRUE(window.preventClose);
    const auto x = document("x.mvx");
    x->school()->setName("Changed");
    screen.answers = {std::string("cancel")};
    // The listener only starts the close flow; settle() carries it through the scripted answer.
    window.closeListener();
    settle();
    EXPECT_FALSE(window.destroyed);
    EXPECT_EQ(screen.shown.size(), 1u);
    screen.answers = {std::string("discard")};
    window.closeListener();
    settle();
    // The second close asks again, so a cancelled one leaves nothing behind that would block or
    // skip the question.
    EXPECT_EQ(screen.shown.size(), 2u);
    EXPECT_TRUE(window.destroyed);
}

TEST_F(AppRootTest, GoingToTheBackgroundBacksUpTheActiveDocumentOnlyWhenItChanged) {
    const auto x = document("x.mvx");
    // Saving first makes the document unchanged, so the three background states below must not
    // write a backup.
    ASSERT_TRUE(run(x->saveToFile()).ok());
    for (auto state : {LifecycleState::hidden, LifecycleState::detached, LifecycleState::paused}) {
        window.lifecycleListener(state);
        settle();
    }
    EXPECT_FALSE(fileExists(x->filePath() + ".bak"));
    x->school()->setName("Changed");
    window.lifecycleListener(LifecycleState::detached);
    // Waits for the file itself, up to five seconds, instead of a fixed time.
    executor.runUntil([&] { return fileExists(x->filePath() + ".bak"); }, std::chrono::seconds(5));
    EXPECT_TRUE(fileExists(x->filePath() + ".bak"));
    window.lifecycleListener(LifecycleState::resumed);
    settle();
    // The total is 1, so resuming renewed the session once and none of the background states did.
    EXPECT_EQ(services.renewals, 1);
}

TEST_F(AppRootTest, TheHomeScreenAndTheSchoolNameFollowTheSignedInState) {
    EXPECT_EQ(root->home(), HomeScreen::spinner);
    services.known = true;
    services.authenticated = true;
    services.claims = true;
    services.schoolNameClaim = "North Hill";
    // Changing the fake's fields tells nobody; the school name is updated only on this
    // notification.
    services.auth.notifyListeners();
    EXPECT_EQ(root->home(), HomeScreen::main);
    EXPECT_EQ(gui.getAppSchoolName(), "North Hill");

    services.schoolNameClaim.reset();  // a valid token without the claim clears a stale name
    services.auth.notifyListeners();
    // A cleared name may be none or an empty string; both are accepted.
    EXPECT_EQ(gui.getAppSchoolName().value_or(""), "");

    services.schoolNameClaim = "Kept";
    services.auth.notifyListeners();
    services.authenticated = false;  // expired: the session ended, the name stays
    services.ended = true;
    // A different claim is offered to prove that it is not taken over once the session has ended.
    services.schoolNameClaim = "Other";
    services.auth.notifyListeners();
    EXPECT_EQ(gui.getAppSchoolName(), "Kept");
    EXPECT_EQ(root->home(), HomeScreen::main);

    // With neither claims nor an ended session this is a real sign-out: the name goes and the
    // login screen replaces the main one.
    services.claims = false;
    services.ended = false;
    services.auth.notifyListeners();
    EXPECT_EQ(gui.getAppSchoolName().value_or(""), "");
    EXPECT_EQ(root->home(), HomeScreen::login);
}

}  // namespace
}  // namespace morvalen
