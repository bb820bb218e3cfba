/*
 * Drives the save, save as and open commands, and the collapsing of windows on a small canvas,
 * against a real GUI environment with a fake file picker and screen. Commands are tasks: the
 * fixture runs each one to its end on a manual executor, then the tests read the messages shown,
 * the names proposed to the picker and the files on disk. Whether a save writes in place, asks for
 * a file or warns depends on the document's path, its unsaved changes and whether a window shows
 * it.
 */
#include "environment/canvas_commands.h"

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
#include "services/storage/json_file_store.h"
#include "support/document_testing.h"
#include "support/shell_fakes.h"

namespace morvalen {
namespace {

using document_testing::runToEnd;

// Declaration order matters, since members are built from top to bottom and destroyed in reverse.
// The scratch directory comes first because the temporary folder and the store take paths in it,
// and the executor, picker and store precede gui, which is built from them.
struct CanvasCommandsTest : ::testing::Test {
    document_testing::ScratchDirectory directory;
    shell_testing::TemporaryFolderAt temporaryFolder{directory.file("tmp")};
    ManualExecutor executor;
    shell_testing::QueuedSavePicker picker;
    std::shared_ptr<JsonFileStore> store = std::make_shared<JsonFileStore>(directory.file("preferences.json"));
    GUIEnvironment gui{executor, [this] { return store; }, picker};
    shell_testing::ScriptedScreen screen;

    CanvasCommandsTest() {
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(run(gui.initialize()).ok());
        // Big enough that no test meets a compact canvas unless it asks for one.
        gui.canvasManager().setCanvasSize({1600, 1000});
    }
    template <typename T>
    TaskOutcome<T> run(Task<T> task) {
        auto outcome = runToEnd(executor, std::move(task));
        // Also runs work the task left queued, so that its effects are visible when the caller
        // checks them.
        executor.runUntilIdle();
        return outcome;
    }
    // Writes a default school through an environment of its own and disposes of it, so gui has not
    // yet seen the file when a test opens it.
    std::string savedDocument(const std::string& fileName) {
        const std::string path = directory.file(fileName);
        DataEnvironment document(executor, path, ApplicationFactory::createDefaultSchool());
        EXPECT_TRUE(runToEnd(executor, document.saveToFile()).ok());
        document.dispose();
        return path;
    }
    // Null means either that the command failed or that it opened no window, as when the file
    // already has one.
    std::shared_ptr<DocumentWindow> openInWindow(const std::string& path) {
        auto outcome = run(canvas_commands::openDocument(gui, &screen, path));
        return outcome.ok() ? outcome.value() : nullptr;
    }
    std::vector<std::string> titles() {
        std::vector<std::string> result;
        for (const auto& message : gui.messagesPanel().messages()) result.push_back(message.title());
        return result;
    }
    void clearMessages() {
        for (const auto& message : gui.messagesPanel().messages()) gui.messagesPanel().dismissMessage(message.id());
    }
};

TEST_F(CanvasCommandsTest, TheShortcutDoesNothingWithoutADocumentOrWithoutChanges) {
    EXPECT_TRUE(run(canvas_commands::handleSaveShortcut(gui, &screen)).ok());
    ASSERT_NE(openInWindow(savedDocument("week.mvx")), nullptr);
    // Opening may leave messages of its own; clearing them makes the empty list below speak for
    // the shortcut alone.
    clearMessages();
    EXPECT_TRUE(run(canvas_commands::handleSaveShortcut(gui, &screen)).ok());
    EXPECT_TRUE(titles().empty());
    EXPECT_TRUE(picker.proposals.empty());
}

TEST_F(CanvasCommandsTest, TheShortcutOnANewDocumentAsksForAFileInsteadOfWritingTheTemporaryOne) {
    // The path lies in the temporary folder, which marks the document as one the user has not yet
    // given a place.
    const std::string temporaryPath = directory.file("tmp") + "/untitled_1700000000000.mvx";
    auto created = run(gui.createDataEnvironment(temporaryPath));
    ASSERT_TRUE(created.ok());
    ASSERT_TRUE(run(gui.createDocumentWindow(created.value(), WindowType::document, true)).ok());
    created.value()->school()->setName("North Hill");
    ASSERT_TRUE(created.value()->hasUnsavedChanges());

    picker.answers.push_back(std::string());  // cancelled
    EXPECT_TRUE(run(canvas_commands::handleSaveShortcut(gui, &screen)).ok());
    EXPECT_EQ(picker.proposals, std::vector<std::string>{"North_Hill"});  // the picker adds ".mvx"
    // The cancelled dialog must not fall back to writing the temporary path.
    EXPECT_TRUE(std::filesystem::is_empty(directory.file("tmp")));
    // rfind from position 0 tests for a prefix, so no title may start with "Saved:".
    for (const auto& title : titles()) EXPECT_EQ(title.rfind("Saved:", 0), std::string::npos) << title;
    // After a cancel the edit still counts as unsaved, so the second attempt below has something
    // to write.
    EXPECT_TRUE(gui.activeDataEnvironment()->hasUnsavedChanges());

    const std::string chosen = directory.file("north.mvx");
    picker.answers.push_back(chosen);
    EXPECT_TRUE(run(canvas_commands::handleSaveShortcut(gui, &screen)).ok());
    EXPECT_TRUE(std::filesystem::exists(chosen));
    EXPECT_TRUE(std::filesystem::is_empty(directory.file("tmp")));
    // The document moves to the chosen path, so later saves go there.
    EXPECT_EQ(gui.activeDataEnvironment()->filePath(), chosen);
}

TEST_F(CanvasCommandsTest, TheShortcutWritesAnEditedSavedFileInPlace) {
    const auto path = savedDocument("week.mvx");
    ASSERT_NE(openInWindow(path), nullptr);
    // Changing the name is what makes the document unsaved; without it the shortcut would do
    // nothing.
    gui.activeDataEnvironment()->school()->setName("Edited");
    clearMessages();
    EXPECT_TRUE(run(canvas_commands::handleSaveShortcut(gui, &screen)).ok());
    EXPECT_EQ(titles(), std::vector<std::string>{"Saved: week.mvx"});
    EXPECT_FALSE(gui.activeDataEnvironment()->hasUnsavedChanges());
    EXPECT_TRUE(picker.proposals.empty());
}

TEST_F(CanvasCommandsTest, AFileTheUserNamedSavesInPlaceAndSaveAsOpensInItsFolder) {
    // An import's new document, written where the user said, here inside the temporary folder.
    std::filesystem::create_directories(directory.file("tmp"));
    const std::string named = directory.file("tmp") + "/imported.mvx";
    {
        DataEnvironment written(executor, named, ApplicationFactory::createDefaultSchool());
        ASSERT_TRUE(runToEnd(executor, written.saveToFile()).ok());
        written.dispose();
    }
    // This sets the file apart from the untitled document of the earlier test: it also lies in the
    // temporary folder, but a remembered path is saved in place.
    gui.rememberChosenFile(named);
    ASSERT_NE(openInWindow(named), nullptr);
    gui.activeDataEnvironment()->school()->setName("Imported School");
    clearMessages();
    EXPECT_TRUE(run(canvas_commands::handleSaveShortcut(gui, &screen)).ok());
    EXPECT_TRUE(picker.proposals.empty()) << "no Save As for the file the import wrote";
    EXPECT_EQ(titles(), std::vector<std::string>{"Saved: imported.mvx"});
    EXPECT_FALSE(gui.activeDataEnvironment()->hasUnsavedChanges());

    // Save As proposes the document's own folder, not the program's.
    picker.answers.push_back(std::string());
    EXPECT_TRUE(run(canvas_commands::saveDocumentAs(gui)).ok());
    // The proposal is built from the file's own path without its extension, not from the school's
    // name, "Imported School".
    EXPECT_EQ(picker.proposals, std::vector<std::string>{directory.file("tmp") + "/imported"});
}

TEST_F(CanvasCommandsTest, SaveWithoutADocumentWarns) {
    EXPECT_TRUE(run(canvas_commands::saveDocument(gui, &screen)).ok());
    EXPECT_TRUE(run(canvas_commands::saveDocumentAs(gui)).ok());
    EXPECT_EQ(titles(), (std::vector<std::string>{"No active document", "No active document"}));
}

// An environment can be active without a window. Saving it would write changes the user cannot
// see, so the commands treat it as no document.
TEST_F(CanvasCommandsTest, ADocumentNoWindowShowsIsNeverSaved) {
    const auto path = savedDocument("week.mvx");
    const auto before = std::filesystem::last_write_time(path);
    auto opened = run(gui.openFile(path));
    ASSERT_TRUE(opened.ok());
    ASSERT_EQ(gui.activeDataEnvironment(), opened.value());
    opened.value()->school()->setName("Edited out of sight");
    clearMessages();
    EXPECT_TRUE(run(canvas_commands::handleSaveShortcut(gui, &screen)).ok());
    EXPECT_TRUE(run(canvas_commands::saveDocument(gui, &screen)).ok());
    EXPECT_TRUE(run(canvas_commands::saveDocumentAs(gui)).ok());
    // Three commands but two warnings: the shortcut stays silent, while save and save as each
    // report.
    EXPECT_EQ(titles(), (std::vector<std::string>{"No active document", "No active document"}));
    EXPECT_TRUE(picker.proposals.empty());
    // The edit must not have reached the disk, so the file's write time is unchanged.
    EXPECT_EQ(std::filesystem::last_write_time(path), before);
    EXPECT_EQ(canvas_commands::shownActiveDocument(gui), nullptr);
    // The window is the only thing added, and with it the same document becomes the shown one.
    ASSERT_TRUE(run(gui.createDocumentWindow(opened.value(), WindowType::document, true)).ok());
    EXPECT_EQ(canvas_commands::shownActiveDocument(gui), opened.value());
}

TEST_F(CanvasCommandsTest, ACompactCanvasKeepsTheActiveViewAndOpenBringsTheOthersBack) {
    std::vector<std::string> paths;
    std::vector<std::shared_ptr<DocumentWindow>> windows;
    for (const char* name : {"a.mvx", "b.mvx", "c.mvx"}) {
        paths.push_back(savedDocument(name));
        windows.push_back(openInWindow(paths.back()));
        ASSERT_NE(windows.back(), nullptr);
    }
    // The middle window is made active, so keeping simply the first or the last one would fail.
    gui.setActiveWindow(windows[1]);

    auto collapse = std::make_shared<ViewCollapse>();
    const CanvasSize small{1200, 650};
    gui.canvasManager().setCanvasSize(small);
    // Width 1200 is enough, but height 650 is below the limit, so one short side is enough to
    // collapse.
    ASSERT_TRUE(collapse->scheduleIfNeeded(small, gui.documentWindows().size()));
    EXPECT_FALSE(collapse->scheduleIfNeeded(small, gui.documentWindows().size()));  // once
    EXPECT_TRUE(run(ViewCollapse::run(collapse, gui, &screen)).ok());
    EXPECT_FALSE(collapse->isCollapsing());

    ASSERT_EQ(gui.documentWindows(), std::vector{windows[1]});
    EXPECT_TRUE(gui.canvasManager().getWindowGeometry(windows[1]->id())->isMaximized);
    EXPECT_EQ(screen.titles(), std::vector<std::string>{"Views Reduced"});
    // Only the windows are closed; the three documents stay loaded, with their edits.
    EXPECT_EQ(gui.dataEnvironments().size(), 3u);
    // The canvas is still small, but a single window is left and there is nothing more to
    // collapse.
    EXPECT_FALSE(collapse->scheduleIfNeeded(small, gui.documentWindows().size()));

    // The documents left without a window get one from Open; one with a window only says so.
    clearMessages();
    const auto again = openInWindow(paths[0]);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->dataEnvironment()->filePath(), paths[0]);
    EXPECT_EQ(gui.activeWindow(), again);
    // Opening it a second time adds no window and returns null, with a message in its place.
    EXPECT_EQ(openInWindow(paths[0]), nullptr);
    EXPECT_EQ(titles(), std::vector<std::string>{"File is already open"});
    EXPECT_EQ(gui.documentWindows().size(), 2u);
}

// The limits are exclusive: 1000 by 700 is still large enough, while a width of 999 is too small
// even at height 900. One window is left alone at 800 by 600.
TEST_F(CanvasCommandsTest, ALargeEnoughCanvasOrASingleWindowIsNotCollapsed) {
    ViewCollapse collapse;
    EXPECT_FALSE(collapse.scheduleIfNeeded({1000, 700}, 3));
    EXPECT_FALSE(collapse.scheduleIfNeeded({800, 600}, 1));
    EXPECT_TRUE(collapse.scheduleIfNeeded({999, 900}, 2));
}

}  // namespace
}  // namespace morvalen
