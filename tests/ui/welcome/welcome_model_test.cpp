/*
 * Runs the welcome screen's model without a window: dialogs, screen and save picker are scripted,
 * and a manual executor carries the tasks to their end. The model works on a real preferences file
 * and real documents in a scratch directory, so the tests can check what is left on disk, in the
 * recent files and among the open documents. Back-up recovery takes up much of it: a back-up is
 * offered by comparing its modification time with the time stored at the user's last answer. The
 * other tests cover creating schools, the version and opening a recent file.
 */
#include "ui/screens/welcome/welcome_model.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "environment/data_environment.h"
#include "environment/gui_environment.h"
#include "interfaces/manual_executor.h"
#include "objects/school.h"
#include "persistence/application_factory.h"
#include "services/localization/app_strings.h"
#include "services/storage/json_file_store.h"
#include "support/document_testing.h"
#include "support/shell_fakes.h"
#include "support/welcome_fakes.h"
#include "ui/screens/welcome/welcome_recovery.h"

namespace morvalen {
namespace {

using document_testing::runToEnd;
using document_testing::ScratchDirectory;
using document_testing::writeAll;

// Sets a file's modification time to the given milliseconds since the epoch.
void setBackupModifiedMillis(const std::string& path, std::int64_t millis) {
    struct timespec times[2];
    // tv_sec takes whole seconds and tv_nsec the rest: 1700000000123 gives 1700000000 s and
    // 123000000 ns. The milliseconds must survive, since a test tells two back-up times apart by a
    // single one.
    times[0].tv_sec = millis / 1000;
    times[0].tv_nsec = (millis % 1000) * 1000000;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct WelcomeModelTest : ::testing::Test {
    ScratchDirectory directory;
    // Members are built in the order they are declared: directory must come before the folder and
    // the preferences file inside it, and executor, store and picker before gui, which uses them
    // and is destroyed before them.
    shell_testing::TemporaryFolderAt temporaryFolder{directory.file("tmp")};
    ManualExecutor executor;
    shell_testing::QueuedSavePicker picker;
    std::shared_ptr<JsonFileStore> store = std::make_shared<JsonFileStore>(directory.file("preferences.json"));
    GUIEnvironment gui{executor, [this] { return store; }, picker};
    shell_testing::ScriptedScreen screen;
    std::shared_ptr<welcome_testing::ScriptedWelcomeDialogs> dialogs =
        std::make_shared<welcome_testing::ScriptedWelcomeDialogs>();
    std::shared_ptr<WelcomeScreenModel> model;

    WelcomeModelTest() {
        // An ASSERT macro returns from its function and cannot be used in a constructor, so a
        // failure here is reported and the set-up goes on.
        EXPECT_TRUE(run(gui.initialize()).ok());
        gui.canvasManager().setCanvasSize({1600, 1000});
        WelcomeEnvironment environment;
        environment.gui = &gui;
        environment.screen = &screen;
        environment.dialogs = dialogs;
        environment.assetsDirectory = std::string(MV_SOURCE_DIR) + "/assets";
        environment.readVersion = [] { return std::optional<std::string>("2.4.1"); };
        model = std::make_shared<WelcomeScreenModel>(environment);
    }
    template <typename T>
    TaskOutcome<T> run(Task<T> task) {
        auto outcome = runToEnd(executor, std::move(task));
        // Reaching the task's end may leave work posted on the executor; running until idle
        // finishes that too, so the assertions that follow see the settled state.
        executor.runUntilIdle();
        return outcome;
    }
    // A saved document, its back-up beside it, and the document among the recent files.
    std::string documentWithBackup(const std::string& name, std::int64_t backupMillis = 1700000000123) {
        const std::string path = directory.file(name);
        auto school = ApplicationFactory::createDefaultSchool();
        school->setName("School " + name);
        DataEnvironment document(executor, path, school);
        EXPECT_TRUE(runToEnd(executor, document.saveToFile()).ok());
        document.dispose();
        // The back-up is a byte copy of the saved document. Its time is set after the write,
        // because writing would replace it with the present time.
        writeAll(path + ".bak", document_testing::readAll(path));
        setBackupModifiedMillis(path + ".bak", backupMillis);
        gui.addRecentFile(path);
        return path;
    }
    std::vector<std::string> messageTitles() {
        std::vector<std::string> titles;
        for (const auto& message : gui.messagesPanel().messages()) titles.push_back(message.title());
        return titles;
    }
};

TEST_F(WelcomeModelTest, ABackupIsOfferedUntilAnsweredAndAgainOnceItIsOneMillisecondNewer) {
    const std::string path = documentWithBackup("a.mvx", 1700000000500);
    auto& preferences = gui.preferencesService();
    // One entry equals the back-up's time, 1700000000500; the other is for a back-up that was
    // never written, so the check has something to drop.
    preferences.setIgnoredBackups({{path + ".bak", 1700000000500}, {directory.file("gone.mvx.bak"), 5}});
    gui.addRecentFile(directory.file("gone.mvx"));

    // Equal to the stored time: not offered; the entry of the vanished back-up is dropped.
    auto check = WelcomeRecovery::findRecoverable(preferences, {path, directory.file("gone.mvx")});
    EXPECT_TRUE(check.recoverable.empty());
    EXPECT_EQ(preferences.getIgnoredBackups(), (std::map<std::string, std::int64_t>{{path + ".bak", 1700000000500}}));

    setBackupModifiedMillis(path + ".bak", 1700000000501);
    check = WelcomeRecovery::findRecoverable(preferences, {path});
    EXPECT_EQ(check.recoverable, std::vector<std::string>{path});
    EXPECT_EQ(check.newEntries.at(path + ".bak"), 1700000000501);
}

TEST_F(WelcomeModelTest, TheDialogListsFiveFilesAndCountsTheRest) {
    const S texts = appStrings();
    struct Case {
        std::size_t files;
        std::size_t bullets;
        std::optional<std::string> others;
    };
    // Five files fit, giving five bullets and no extra line; with seven, five are listed and 7 - 5
    // = 2 are counted as others.
    for (const Case& c : {Case{5, 5, std::nullopt}, Case{7, 5, std::string("...and 2 others")}}) {
        std::vector<std::string> documents;
        for (std::size_t i = 0; i < c.files; ++i) documents.push_back("/x/school" + std::to_string(i) + ".mvx");
        const auto lines = WelcomeRecovery::dialogLines(texts, documents);
        std::size_t bullets = 0;
        for (const auto& line : lines) bullets += line.rfind("• ", 0) == 0 ? 1 : 0;
        EXPECT_EQ(bullets, c.bullets);
        EXPECT_EQ(lines[1], "• school0.mvx");
        EXPECT_EQ(lines.front(), "The following files have unsaved backup data:");
        EXPECT_EQ(lines.back(), "Do you want to restore them now?");
        const bool hasOthers = lines[lines.size() - 2].rfind("...and", 0) == 0;
        EXPECT_EQ(hasOthers, c.others.has_value());
        if (c.others) {
            EXPECT_EQ(lines[lines.size() - 2], *c.others);
        }
    }
}

TEST_F(WelcomeModelTest, DismissingRecordsNothingAndIgnoreRecordsTheTimesAndKeepsTheFiles) {
    const std::string path = documentWithBackup("b.mvx");
    // No answer is scripted, which stands for closing the dialog without a choice: it was shown,
    // yet no time is stored.
    run(model->checkForRecoverableFiles(gui.getRecentFiles()));
    ASSERT_EQ(dialogs->recoveryLines.size(), 1u);
    EXPECT_TRUE(gui.preferencesService().getIgnoredBackups().empty());

    // Offered again at the next appearance; Ignore records it.
    dialogs->recoveryAnswers.push_back(false);
    run(model->checkForRecoverableFiles(gui.getRecentFiles()));
    ASSERT_EQ(dialogs->recoveryLines.size(), 2u);
    EXPECT_EQ(gui.preferencesService().getIgnoredBackups().at(path + ".bak"), 1700000000123);
    EXPECT_TRUE(std::filesystem::exists(path + ".bak"));
    EXPECT_TRUE(gui.dataEnvironments().empty());

    // The stored time now equals the back-up's own, so the dialog does not come up a third time.
    run(model->checkForRecoverableFiles(gui.getRecentFiles()));
    EXPECT_EQ(dialogs->recoveryLines.size(), 2u);
}

TEST_F(WelcomeModelTest, RecoverSkipsOpenDocumentsGoesPastAFailureAndStopsWhenTheScreenGoes) {
    const std::string first = documentWithBackup("first.mvx");
    const std::string broken = documentWithBackup("broken.mvx");
    // The document is spoilt while its back-up stays whole, so its recovery fails midway through
    // the list and the next one has to be tried all the same.
    writeAll(broken, "{ this is not a document");
    const std::string open = documentWithBackup("open.mvx");
    const std::string last = documentWithBackup("last.mvx");
    // Opened beforehand without a window, which is why three documents but two windows are
    // expected after recovery.
    ASSERT_TRUE(run(gui.openFile(open)).ok());
    // Most recent first: last, open, broken, first.
    dialogs->recoveryAnswers.push_back(true);
    run(model->checkForRecoverableFiles(gui.getRecentFiles()));
    const auto paths = [&] {
        std::vector<std::string> result;
        for (const auto& document : gui.dataEnvironments()) result.push_back(document->filePath());
        return result;
    };
    EXPECT_EQ(paths(), (std::vector<std::string>{open, last, first}));
    EXPECT_EQ(gui.documentWindows().size(), 2u);
    // The failed one's back-up is recorded as answered all the same.
    EXPECT_TRUE(gui.preferencesService().getIgnoredBackups().count(broken + ".bak"));

    // A second round, with the screen leaving once the first window is open.
    for (const auto& document : gui.dataEnvironments()) run(gui.closeDataEnvironment(document, nullptr));
    // The later time brings these two back into the dialog; the other two back-ups keep their
    // times and stay out of it.
    for (const auto& path : {first, last}) setBackupModifiedMillis(path + ".bak", 1700000009999);
    // Runs while recovery is under way: the first window hides the screen, and the model must
    // notice that before it takes the second file.
    auto connection = gui.addListener([&] {
        if (!gui.documentWindows().empty()) model->setShown(false);
    });
    dialogs->recoveryAnswers.push_back(true);
    const auto recent = gui.getRecentFiles();
    run(model->checkForRecoverableFiles(recent));
    ASSERT_EQ(dialogs->recoveryLines.back().size(), 4u);  // intro, two files, question
    EXPECT_EQ(paths().size(), 1u);
    EXPECT_EQ(gui.documentWindows().size(), 1u);
}

TEST_F(WelcomeModelTest, NewDocumentUsesTheStoredNameOrAsksForOne) {
    // Asked, cancelled: nothing.
    run(model->newDocument());
    EXPECT_EQ(dialogs->schoolNameAsked, 1);
    EXPECT_TRUE(gui.dataEnvironments().empty());
    EXPECT_TRUE(messageTitles().empty());

    dialogs->schoolName = "Riverside High";
    run(model->newDocument());
    ASSERT_EQ(gui.dataEnvironments().size(), 1u);
    EXPECT_EQ(gui.getAppSchoolName(), "Riverside High");
    EXPECT_TRUE(DataEnvironment::isTemporaryFilePath(gui.dataEnvironments().front()->filePath()));
    EXPECT_EQ(messageTitles().back(), "Created new document: Riverside High");

    // Stored now: asked no more.
    run(model->newDocument());
    // Two questions so far, the cancelled one and the one answered with Riverside High; the third
    // call takes the stored name.
    EXPECT_EQ(dialogs->schoolNameAsked, 2);
    EXPECT_EQ(gui.dataEnvironments().size(), 2u);
    EXPECT_EQ(gui.dataEnvironments().back()->school()->getName(), "Riverside High");
}

TEST_F(WelcomeModelTest, QuickSetupWithoutAStoredNameIsMySchoolAndStoresNothing) {
    // An empty list of years is an answer too, but there is nothing to set up, so no document
    // comes of it.
    dialogs->years = std::vector<SchoolYear>{};
    run(model->quickSchoolSetup());
    EXPECT_TRUE(gui.dataEnvironments().empty());

    dialogs->years = std::vector<SchoolYear>{SchoolYear{"Year 1", {"Mathematics", "Art"}}};
    run(model->quickSchoolSetup());
    ASSERT_EQ(gui.dataEnvironments().size(), 1u);
    EXPECT_EQ(gui.dataEnvironments().front()->school()->getName(), "My School");
    // The default name goes into the document alone; storing it would keep newDocument() from
    // asking for the real one.
    EXPECT_FALSE(gui.getAppSchoolName().has_value());
    EXPECT_EQ(dialogs->setupResults.size(), 1u);
    EXPECT_EQ(gui.documentWindows().size(), 1u);
}

TEST_F(WelcomeModelTest, TheDemoSchoolOpensWithoutARecentEntryAndStartsTheTour) {
    int tours = 0;
    WelcomeEnvironment environment;
    environment.gui = &gui;
    environment.dialogs = dialogs;
    environment.assetsDirectory = std::string(MV_SOURCE_DIR) + "/assets";
    environment.startTour = [&] { ++tours; };
    auto demo = std::make_shared<WelcomeScreenModel>(environment);
    run(demo->openDemoSchool());
    ASSERT_EQ(gui.documentWindows().size(), 1u);
    EXPECT_TRUE(gui.getRecentFiles().empty());
    EXPECT_EQ(tours, 1);
}

TEST_F(WelcomeModelTest, TheVersionFallsBackAndADeletedRecentFileShowsTheDialogAndStays) {
    WelcomeEnvironment environment;
    environment.gui = &gui;
    environment.dialogs = dialogs;
    environment.readVersion = [] { return std::optional<std::string>(); };
    auto unreadable = std::make_shared<WelcomeScreenModel>(environment);
    run(unreadable->loadAppInfo());
    EXPECT_EQ(unreadable->version(), "1.0.0");
    run(model->loadAppInfo());
    EXPECT_EQ(model->version(), "2.4.1");

    const std::string path = documentWithBackup("gone.mvx");
    std::filesystem::remove(path + ".bak");
    // The list is loaded while the file exists, so the model holds the path before it vanishes,
    // and the last check can show that the failed opening does not remove it.
    run(model->loadRecentFiles());
    std::filesystem::remove(path);
    run(model->openRecentFile(path));
    ASSERT_EQ(dialogs->errorBodies.size(), 1u);
    // The readable text comes first and the raw error follows after a blank line; its wording is
    // left open, as it depends on the failure.
    EXPECT_EQ(dialogs->errorBodies[0].rfind("File not found. The file may have been moved or deleted.", 0), 0u);
    EXPECT_NE(dialogs->errorBodies[0].find("\n\nRaw error: "), std::string::npos);
    EXPECT_EQ(messageTitles().back(), "Error opening file");
    EXPECT_EQ(model->recentFiles(), std::vector<std::string>{path});
}

}  // namespace
}  // namespace morvalen
