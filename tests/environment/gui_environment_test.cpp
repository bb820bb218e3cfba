/*
 * Drives a GUI environment through whole user actions: opening, saving under another name,
 * closing, quitting, restoring sessions and back-ups, and going from a reported problem to its
 * object. Documents are files in a scratch directory, the save picker and the dialogs answer from
 * lists the test fills beforehand, and timers run on a manual executor. Outcomes are read from the
 * messages panel, the open documents and windows, and the session kept as JSON in the preferences
 * store. A second fixture adds a slow check and a yield hook, to edit or close a document in the
 * middle of its validation.
 */
#include "environment/gui_environment.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "environment/data_environment.h"
#include "environment/environment_test_support.h"
#include "feedback/timetable_problem.h"
#include "objects/school.h"
#include "objects/sessions/session_fixture.h"
#include "persistence/application_factory.h"
#include "services/storage/json_file_store.h"
#include "support/shell_fakes.h"
#include "support/validation_testing.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;
using document_testing::readAll;
using document_testing::runToEnd;
using document_testing::ScratchDirectory;
using document_testing::writeAll;
using shell_testing::QueuedSavePicker;
using shell_testing::ScriptedScreen;

struct GuiEnvironmentTest : ::testing::Test {
    // Comes first because the temporary folder and the store below take their paths from it. In
    // the same way gui has to follow the executor and the picker it is built with.
    ScratchDirectory directory;
    // Documents of the scratch directory count as saved ones, not as new documents in the
    // temporary folder.
    shell_testing::TemporaryFolderAt temporaryFolder{directory.file("tmp")};
    ManualExecutor executor;
    QueuedSavePicker picker;
    std::shared_ptr<JsonFileStore> store = std::make_shared<JsonFileStore>(directory.file("preferences.json"));
    // The store is handed over as a function, not as an object, so getting it can itself fail; a
    // later test passes one that throws.
    GUIEnvironment gui{executor, [this] { return store; }, picker};
    ScriptedScreen screen;

    GuiEnvironmentTest() {
        EXPECT_TRUE(run(gui.initialize()).ok());
        // A window gets no geometry until the canvas has a size, so it is set here and the tests
        // can look at placed windows at once.
        gui.canvasManager().setCanvasSize({1600, 1000});
    }

    // Runs the task to its end and then drains whatever it left queued, so a test looks at the
    // settled state. A failure comes back in the outcome and has to be checked there.
    template <typename T>
    TaskOutcome<T> run(Task<T> task) {
        auto outcome = runToEnd(executor, std::move(task));
        executor.runUntilIdle();
        return outcome;
    }
    // A saved document of a school with that name.
    std::string makeDocument(const std::string& fileName, const std::string& schoolName = "North Hill") {
        const std::string path = directory.file(fileName);
        auto school = ApplicationFactory::createDefaultSchool();
        school->setName(schoolName);
        // This document only writes the file. It is never registered with gui and is disposed
        // before the path is returned, so a later open() starts from the file alone.
        DataEnvironment document(executor, path, school);
        EXPECT_TRUE(runToEnd(executor, document.saveToFile()).ok());
        document.dispose();
        return path;
    }
    // A failed open gives nullptr. Tests that look at the error itself call gui.openFile through
    // run() instead.
    std::shared_ptr<DataEnvironment> open(const std::string& path) {
        auto outcome = run(gui.openFile(path));
        return outcome.ok() ? outcome.value() : nullptr;
    }
    std::shared_ptr<DocumentWindow> window(const std::shared_ptr<DataEnvironment>& document, bool maximize = false) {
        auto outcome = run(gui.createDocumentWindow(document, WindowType::document, maximize));
        return outcome.ok() ? outcome.value() : nullptr;
    }
    // Titles in the order of the panel, with the newest at the back. The cast lets this const
    // helper reach messagesPanel(); nothing is changed through it.
    std::vector<std::string> titles() const {
        std::vector<std::string> result;
        for (const auto& message : const_cast<GUIEnvironment&>(gui).messagesPanel().messages()) {
            result.push_back(message.title());
        }
        return result;
    }
    // Edits the document as a screen would.
    static void edit(DataEnvironment& document, const std::string& name = "Edited") {
        // Nothing is saved afterwards, so the document now has unsaved changes, which the tests of
        // closing, quitting and backing up build on.
        document.school()->setName(name);
    }
    // There must be a stored session when this is called, since the result of getString is used
    // unchecked.
    Json storedSession() const { return Json::parse(*store->getString("session_state")); }
};

TEST_F(GuiEnvironmentTest, OpeningAnOpenFileReturnsItWithAnInfoMessageAndChangesNothingElse) {
    const auto path = makeDocument("week.mvx");
    const auto first = open(path);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(titles(), std::vector<std::string>{"File opened"});
    const auto session = *store->getString("session_state");
    // Long enough for "File opened" to leave the panel, so the next list holds only what the
    // second open adds.
    executor.advance(std::chrono::seconds(5));
    EXPECT_EQ(open(path), first);
    EXPECT_EQ(titles(), std::vector<std::string>{"File already open"});
    EXPECT_EQ(gui.dataEnvironments().size(), 1u);
    EXPECT_EQ(gui.getRecentFiles(), std::vector<std::string>{path});
    // The whole text is compared, so a session written again with nothing but another savedAt
    // would fail here.
    EXPECT_EQ(*store->getString("session_state"), session);
}

TEST_F(GuiEnvironmentTest, AMissingFileShowsTwoErrorsThatEachCloseOnTheirTimer) {
    const std::string path = directory.file("gone.mvx");
    const auto outcome = run(gui.openFile(path));
    EXPECT_FALSE(outcome.ok());
    const auto messages = gui.messagesPanel().messages();
    // One failed open raises two messages, the specific reason first and the advice about access
    // after it.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].title(), "File not found");
    EXPECT_EQ(messages[1].title(), "Cannot access file");
    EXPECT_EQ(*messages[1].description(), "Unable to access \"" + path + "\": File not found. Check file permissions.");
    // Both come from a single call, so ids have to differ even for messages made in quick
    // succession.
    EXPECT_NE(messages[0].id(), messages[1].id());
    executor.advance(std::chrono::seconds(10));
    EXPECT_TRUE(gui.messagesPanel().messages().empty());
    EXPECT_FALSE(gui.isFileOpen(path));
}

TEST_F(GuiEnvironmentTest, AMalformedFileIsNotRegisteredAndOpensOnceRepaired) {
    // The good content is read back before the same path is overwritten with broken JSON, so the
    // file can be repaired later in the test.
    const auto good = readAll(makeDocument("week.mvx"));
    const std::string path = directory.file("week.mvx");
    writeAll(path, "{\"metadata\": {,");
    EXPECT_FALSE(run(gui.openFile(path)).ok());
    EXPECT_EQ(titles(), std::vector<std::string>{"Invalid file format"});
    EXPECT_FALSE(gui.isFileOpen(path));
    EXPECT_TRUE(gui.dataEnvironments().empty());
    writeAll(path, good);
    // This can only be a real open if the failed attempt left nothing registered under the path.
    EXPECT_NE(open(path), nullptr);
}

TEST_F(GuiEnvironmentTest, TheEleventhWindowOfADocumentIsRefused) {
    const auto document = open(makeDocument("week.mvx"));
    const auto other = open(makeDocument("other.mvx"));
    // The limit counts per document: ten windows here use up the first document's share, and the
    // second one still gets a window at the end.
    for (int i = 0; i < 10; ++i) ASSERT_NE(window(document), nullptr);
    // Called directly because window() turns a failure into nullptr and would lose the error text
    // checked below.
    const auto outcome = run(gui.createDocumentWindow(document, WindowType::document));
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.errorMessage(), "Maximum window count (10) reached for this environment");
    EXPECT_EQ(titles().back(), "Window limit reached");
    EXPECT_EQ(gui.messagesPanel().messages().back().description(), "Maximum of 10 windows per document reached.");
    EXPECT_NE(window(other), nullptr);
}

TEST_F(GuiEnvironmentTest, TheFirstWindowIsMaximisedAndOnlyTheNewestIsActive) {
    const auto document = open(makeDocument("week.mvx"));
    // window() passes false for maximize, so this window is maximised for being the first and not
    // because it was asked for.
    const auto first = window(document);
    const auto second = window(document);
    EXPECT_TRUE(gui.canvasManager().getWindowGeometry(first->id())->isMaximized);
    EXPECT_FALSE(gui.canvasManager().getWindowGeometry(second->id())->isMaximized);
    EXPECT_FALSE(first->isActive());
    EXPECT_TRUE(second->isActive());
    // Activating one window takes the active state from the other; at no point checked here are
    // both active.
    gui.setActiveWindow(first);
    EXPECT_TRUE(first->isActive());
    EXPECT_FALSE(second->isActive());
}

TEST_F(GuiEnvironmentTest, AWindowMadeBeforeTheCanvasHasASizeIsPlacedWhenTheSizeIsReportedAndOnlyOnce) {
    ScratchDirectory otherDirectory;
    auto otherStore = std::make_shared<JsonFileStore>(otherDirectory.file("preferences.json"));
    // A separate environment is needed, as the fixture has already given its own gui a canvas
    // size. Its own store keeps the two sessions apart.
    GUIEnvironment fresh{executor, [otherStore] { return otherStore; }, picker};
    ASSERT_TRUE(run(fresh.initialize()).ok());
    const auto document = run(fresh.openFile(makeDocument("late.mvx"))).value();
    const auto made = run(fresh.createDocumentWindow(document, WindowType::document)).value();
    // This window is closed again before any size is known. It must drop out of the waiting
    // windows, or the size report would place a window that no longer exists.
    const auto closed = run(fresh.createDocumentWindow(document, WindowType::document)).value();
    auto& canvas = fresh.canvasManager();
    ASSERT_EQ(canvas.getWindowGeometry(made->id()), nullptr);
    run(fresh.closeDocumentWindow(closed));
    // Time alone places nothing while the canvas has no size.
    executor.advance(std::chrono::milliseconds(250));
    EXPECT_EQ(canvas.getWindowGeometry(made->id()), nullptr);

    // No retry has fallen due: the report itself places the window, maximised as the first one.
    canvas.setCanvasSize({1400, 900});
    // Checked before the executor runs again, so the window must be placed within setCanvasSize
    // itself. The maximised state is looked at only after the queue has drained.
    ASSERT_NE(canvas.getWindowGeometry(made->id()), nullptr);
    executor.runUntilIdle();
    EXPECT_TRUE(canvas.getWindowGeometry(made->id())->isMaximized);
    EXPECT_EQ(canvas.getWindowGeometry(closed->id()), nullptr);
    // A second placing of the same window would show here as a repeated id.
    EXPECT_EQ(canvas.windowZOrder(), std::vector<std::string>{made->id()});
    // The retries that were pending find nothing left to place.
    executor.advance(std::chrono::milliseconds(250));
    EXPECT_EQ(canvas.windowZOrder(), std::vector<std::string>{made->id()});
}

TEST_F(GuiEnvironmentTest, SaveAsSuggestsANameFromTheSchoolOfAnUntitledDocument) {
    struct Case {
        std::string schoolName, fileName, expected;
    };
    for (const Case& c : {Case{"São Tomé", "untitled_1.mvx", "So_Tom.mvx"},
                          Case{"North Hill", "untitled_2.mvx", "North_Hill.mvx"}, Case{"???", "untitled_3.mvx", ".mvx"},
                          Case{"", "untitled_4.mvx", "timetable.mvx"}, Case{"Anything", "week.mvx", "week.mvx"}}) {
        auto school = ApplicationFactory::createDefaultSchool();
        school->setName(c.schoolName);
        DataEnvironment document(executor, directory.file(c.fileName), school);
        EXPECT_EQ(GUIEnvironment::suggestedSaveName(document), c.expected) << c.schoolName;
        document.dispose();
    }
}

TEST_F(GuiEnvironmentTest, SaveAsMovesTheWindowsToTheNewDocumentAndDropsTheOldBackUp) {
    const auto oldPath = makeDocument("week.mvx");
    const auto document = open(oldPath);
    const auto windowA = window(document);
    const auto windowB = window(document);
    // Planted by hand, so that its absence at the end shows that Save As removed it.
    writeAll(oldPath + ".bak", "{}");
    // The answer has no extension; the document is expected under "renamed.mvx".
    picker.answers.push_back(directory.file("renamed"));
    ASSERT_TRUE(run(gui.saveDocumentAs(document)).value());
    const std::string newPath = directory.file("renamed.mvx");
    // Looked up by the new path because the old document is no longer the open one. The windows
    // stay the same objects and are only pointed at the replacement.
    const auto replacement = gui.getEnvironmentByFilePath(newPath);
    ASSERT_NE(replacement, nullptr);
    EXPECT_EQ(windowA->dataEnvironment(), replacement);
    EXPECT_EQ(windowB->dataEnvironment(), replacement);
    EXPECT_FALSE(gui.isFileOpen(oldPath));
    EXPECT_EQ(gui.activeDataEnvironment(), replacement);
    EXPECT_EQ(gui.getRecentFiles().front(), newPath);
    EXPECT_FALSE(fileExists(oldPath + ".bak"));
    EXPECT_EQ(titles().back(), "Saved as: renamed.mvx");
    EXPECT_EQ(replacement->metadata().fileName, "renamed.mvx");
}

TEST_F(GuiEnvironmentTest, ACancelledSaveAsWarnsOfNothing) {
    const auto document = open(makeDocument("week.mvx"));
    // An empty string is a picker the user cancelled, which adds no message. No value at all means
    // there was no picker, and that is reported. Both answer false and neither counts as an error.
    picker.answers.push_back(std::string());
    EXPECT_FALSE(run(gui.saveDocumentAs(document)).value());
    EXPECT_EQ(titles(), std::vector<std::string>{"File opened"});
    picker.answers.push_back(std::nullopt);  // no picker at all
    EXPECT_FALSE(run(gui.saveDocumentAs(document)).value());
    EXPECT_EQ(titles().back(), "File picker not available");
}

TEST_F(GuiEnvironmentTest, ClosingWithUnsavedChangesAsksAndCancelKeepsEverythingOpen) {
    const auto document = open(makeDocument("week.mvx"));
    const auto shown = window(document);
    edit(*document);
    // Answers are the values of the dialog's buttons and are used up in order, one for each dialog
    // shown.
    screen.answers = {std::string("cancel")};
    // This is the document's only window, so closing it would close the document too, and that is
    // why the question comes up.
    ASSERT_TRUE(run(gui.requestCloseWindow(screen, shown)).ok());
    EXPECT_EQ(screen.titles(), std::vector<std::string>{"Unsaved Changes"});
    EXPECT_EQ(screen.shown[0].buttons.back().label, "Save");
    EXPECT_EQ(gui.documentWindows().size(), 1u);

    // Closed without an answer (Escape): as Cancel.
    screen.answers = {std::nullopt};
    ASSERT_TRUE(run(gui.requestCloseWindow(screen, shown)).ok());
    EXPECT_EQ(screen.shown.size(), 2u);
    EXPECT_EQ(gui.documentWindows().size(), 1u);
    // Neither refusal may save or drop the edit; the document is as changed as before the first
    // question.
    EXPECT_TRUE(document->hasUnsavedChanges());

    screen.answers = {std::string("discard")};
    ASSERT_TRUE(run(gui.requestCloseWindow(screen, shown)).ok());
    // The count runs on across requests: three requests, three dialogs.
    EXPECT_EQ(screen.shown.size(), 3u);
    EXPECT_TRUE(gui.documentWindows().empty());
    EXPECT_TRUE(gui.dataEnvironments().empty());
    EXPECT_EQ(gui.activeDataEnvironment(), nullptr);
}

TEST_F(GuiEnvironmentTest, TheCloseButtonOfOneOfTwoWindowsClosesJustThatWindow) {
    const auto document = open(makeDocument("week.mvx"));
    const auto first = window(document);
    const auto second = window(document);
    edit(*document);
    ASSERT_TRUE(run(gui.requestCloseWindow(screen, second)).ok());
    // The document has unsaved changes, yet nothing is asked, because the other window keeps it
    // open and nothing would be lost.
    EXPECT_TRUE(screen.shown.empty());
    EXPECT_EQ(gui.getWindowsForEnvironment(*document), std::vector{first});
    // The closed window was the active one, so the active state has to pass to the one that
    // remains.
    EXPECT_TRUE(first->isActive());
    EXPECT_TRUE(gui.isFileOpen(document->filePath()));
}

TEST_F(GuiEnvironmentTest, SavingAChangedNewDocumentOnCloseGoesThroughSaveAs) {
    auto school = ApplicationFactory::createDefaultSchool();
    school->setName("Old Name");
    const auto document = run(gui.createDataEnvironment(directory.file("untitled_5.mvx"), school)).value();
    window(document);
    // The name changes after the document is made, so the proposal below must come from the school
    // as it is now and not from "Old Name".
    edit(*document, "North Hill");
    screen.answers = {std::string("save")};
    picker.answers.push_back(std::string());  // cancelled: stays open
    ASSERT_TRUE(run(gui.closeDataEnvironment(document, &screen)).ok());
    // The picker is given the suggested name without its extension: "North_Hill.mvx" is proposed
    // as "North_Hill".
    EXPECT_EQ(picker.proposals, std::vector<std::string>{"North_Hill"});
    // Choosing to save and then cancelling the picker calls off the whole close, though the task
    // itself still ends without an error.
    EXPECT_EQ(gui.dataEnvironments().size(), 1u);

    screen.answers = {std::string("save")};
    picker.answers.push_back(directory.file("north"));
    // The close goes on after the save by itself, so one call both writes the new file and leaves
    // nothing open.
    ASSERT_TRUE(run(gui.closeDataEnvironment(document, &screen)).ok());
    EXPECT_TRUE(gui.dataEnvironments().empty());
    EXPECT_TRUE(gui.documentWindows().empty());
    EXPECT_TRUE(fileExists(directory.file("north.mvx")));
}

TEST_F(GuiEnvironmentTest, TheClosingHookRunsOnceTheQuestionIsSettledWhileTheWindowsAreStillOpen) {
    const auto document = open(makeDocument("hooked.mvx"));
    window(document);
    edit(*document);
    // Holds the number of open windows at each call of the hook. The expected {1} therefore says
    // two things: the hook ran once, and the window had not been closed yet.
    std::vector<std::size_t> windowsAtHook;
    gui.setDocumentClosingHook([&] { windowsAtHook.push_back(gui.documentWindows().size()); });
    screen.answers = {std::string("cancel")};
    ASSERT_TRUE(run(gui.closeDataEnvironment(document, &screen)).ok());
    // A cancelled close must not reach the hook.
    EXPECT_TRUE(windowsAtHook.empty());
    screen.answers = {std::string("discard")};
    ASSERT_TRUE(run(gui.closeDataEnvironment(document, &screen)).ok());
    EXPECT_EQ(windowsAtHook, std::vector<std::size_t>{1});
    EXPECT_TRUE(gui.dataEnvironments().empty());
}

TEST_F(GuiEnvironmentTest, QuitWithAPendingSolutionAndEditsSavesOnceWithoutASecondDialog) {
    struct Case {
        std::string fileName;
        bool savedAs;
    };
    // A new document's pending solution is saved through Save As, not into the temporary folder.
    for (const Case& c : {Case{"week.mvx", false}, Case{"untitled_9.mvx", true}}) {
        auto s = sessions_testing::makeSessionSchool();
        auto session = s.addSession(s.mathsA);
        // A session with a place in the timetable and the autolocated status is what
        // adoptAutolocatedAsPendingSolution() takes up as the pending solution.
        session->day = 1;
        session->hour = 1;
        session->status = SessionStatus::autolocated;
        const auto document = run(gui.createDataEnvironment(directory.file(c.fileName), s.school)).value();
        document->adoptAutolocatedAsPendingSolution();
        ASSERT_TRUE(document->hasPendingSolution());
        // The edit gives quitting a second reason to ask. The single expected title shows that
        // "fix" settles both the solution and the edit.
        edit(*document);
        screen.shown.clear();
        screen.answers = {std::string("fix")};
        // Queued in both rounds, but only the untitled document asks the picker. "week.mvx" is
        // saved in place and leaves its answer unused.
        picker.answers.push_back(directory.file("saved-" + c.fileName));
        EXPECT_TRUE(run(gui.canQuitApplication(screen)).value()) << c.fileName;
        EXPECT_EQ(screen.titles(), std::vector<std::string>{"Pending Solver Solution"});
        EXPECT_EQ(screen.shown[0].buttons.back().label, "Fix & Save");
        const std::string savedPath = c.savedAs ? directory.file("saved-" + c.fileName) : directory.file(c.fileName);
        EXPECT_TRUE(fileExists(savedPath));
        // Fetched again by path, since Save As puts another document in the place of the one made
        // above.
        const auto current = gui.getEnvironmentByFilePath(savedPath);
        ASSERT_NE(current, nullptr);
        EXPECT_FALSE(current->hasUnsavedChanges());
        EXPECT_FALSE(current->hasPendingSolution());
        // Closed without a screen, which needs no answer because everything is saved. It also
        // leaves the next round with just its own document to settle.
        ASSERT_TRUE(run(gui.closeDataEnvironment(current, nullptr)).ok());
        // Drops an answer the round did not use. Otherwise "saved-week.mvx" would be taken first
        // in the untitled round and the file looked for there would be missing.
        picker.answers.clear();
    }
}

TEST_F(GuiEnvironmentTest, SaveAsKeepsThePendingSolution) {
    auto s = sessions_testing::makeSessionSchool();
    auto session = s.addSession(s.mathsA);
    session->day = 0;
    session->hour = 0;
    session->status = SessionStatus::autolocated;
    const auto document = run(gui.createDataEnvironment(directory.file("untitled_7.mvx"), s.school)).value();
    document->adoptAutolocatedAsPendingSolution();
    picker.answers.push_back(directory.file("kept"));
    ASSERT_TRUE(run(gui.saveDocumentAs(document)).value());
    const auto replacement = gui.getEnvironmentByFilePath(directory.file("kept.mvx"));
    ASSERT_NE(replacement, nullptr);
    // Ids are held as decimal strings. The expected one is the id the session had before the save,
    // so ids must survive the move to the new document.
    EXPECT_EQ(replacement->pendingSolutionIds(), std::vector<std::string>{std::to_string(session->id)});
}

TEST_F(GuiEnvironmentTest, AProblemSelectsItsObjectAsANodeOfTheTree) {
    auto s = sessions_testing::makeSessionSchool();
    // Two lessons of Maths B in one box, as a synchronised pair is held.
    const auto joint = s.addMulti();
    ASSERT_TRUE(joint->addSession(s.addSession(s.mathsB)));
    const auto document = run(gui.createDataEnvironment(directory.file("navigate.mvx"), s.school)).value();
    const auto shown = window(document);
    ASSERT_NE(shown, nullptr);
    // Navigation changes the selection of the active window, so the window under observation is
    // made active explicitly.
    gui.setActiveWindow(shown);
    // Each case gives a problem, the type of node it should select and the object expected in the
    // selection. That object differs from the problem's own for lessons: a session of Maths A has
    // to select the lecture it belongs to.
    const struct {
        TimetableProblem problem;
        std::string type;
        std::shared_ptr<MVObject> entity;
    } cases[] = {
        // Without an entity type the lecture's class ("GroupSimpleLecture") names no node.
        {TimetableProblem("Unassigned", "", s.artA), "group_lecture", s.artA},
        // A synchronised box has no node: the lecture of its lesson.
        {TimetableProblem("Shared room", "", joint, {.entityType = "MultiSession"}), "group_lecture", s.mathsB},
        {TimetableProblem("Clash", "", s.addSession(s.mathsA), {.entityType = "Session"}), "group_lecture", s.mathsA},
        {TimetableProblem("Busy", "", s.ada, {.entityType = "Professor"}), "professor", s.ada},
        {TimetableProblem("Full", "", s.groupB, {.entityType = "StudentGroup"}), "group", s.groupB},
        {TimetableProblem("Hall", "", s.hall), "room", s.hall},
        {TimetableProblem("Year", "", s.course, {.entityType = "Course"}), "course", s.course},
    };
    for (const auto& c : cases) {
        gui.handleProblemNavigation(c.problem);
        EXPECT_EQ(shown->selectedEntityType(), c.type) << c.problem.title();
        // Every problem replaces the selection of the one before, so one entity is left each time.
        ASSERT_EQ(shown->selectedEntities().size(), 1u) << c.problem.title();
        EXPECT_EQ(shown->selectedEntities().front(), c.entity) << c.problem.title();
    }
    // The school is selected by its type alone, without an entity, and the course selected by the
    // last case must be gone.
    gui.handleProblemNavigation(TimetableProblem("Check", "", s.school, {.entityType = "School"}));
    EXPECT_EQ(shown->selectedEntityType(), "school");
    EXPECT_TRUE(shown->selectedEntities().empty());
}

TEST_F(GuiEnvironmentTest, QuitAnswersFalseAtTheFirstCancelAndTrueWithNothingToSettle) {
    // With no document open there is nothing to ask, so an empty list of answers is enough.
    EXPECT_TRUE(run(gui.canQuitApplication(screen)).value());
    const auto first = open(makeDocument("a.mvx"));
    const auto second = open(makeDocument("b.mvx"));
    edit(*first);
    edit(*second);
    // One answer for each changed document. The first one's "discard" must not take effect by
    // itself: once the second is cancelled, both documents still have their changes.
    screen.answers = {std::string("discard"), std::string("cancel")};
    EXPECT_FALSE(run(gui.canQuitApplication(screen)).value());
    EXPECT_EQ(screen.shown.size(), 2u);
    EXPECT_TRUE(first->hasUnsavedChanges());
    EXPECT_TRUE(second->hasUnsavedChanges());
    // The second question closed without an answer: the program stays.
    screen.answers = {std::string("discard"), std::nullopt};
    EXPECT_FALSE(run(gui.canQuitApplication(screen)).value());
    // The dialogs of both attempts add up, two and two, so the second attempt asked about the
    // first document again.
    EXPECT_EQ(screen.shown.size(), 4u);

    screen.answers = {std::string("save"), std::string("discard")};
    EXPECT_TRUE(run(gui.canQuitApplication(screen)).value());
    // Only the first document was answered with "save", so it is the one expected to be clean.
    EXPECT_FALSE(first->hasUnsavedChanges());
}

TEST_F(GuiEnvironmentTest, ThePeriodicPassBacksUpOnlyChangedDocumentsThenSavesTheSession) {
    const auto a = open(makeDocument("a.mvx"));
    const auto b = open(makeDocument("b.mvx"));
    const auto c = open(makeDocument("c.mvx"));
    edit(*b);
    // Opening the files has already stored a session. Removing it means that the one read at the
    // end was written by the pass.
    store->remove("session_state");
    // Run the pass at once rather than waiting for the document's own back-up timer.
    ASSERT_TRUE(run(gui._periodicBackupCheck()).ok());
    EXPECT_FALSE(fileExists(a->filePath() + ".bak"));
    EXPECT_TRUE(fileExists(b->filePath() + ".bak"));
    EXPECT_FALSE(fileExists(c->filePath() + ".bak"));
    // The back-up skips unchanged documents, but the session lists all three open files.
    EXPECT_EQ(storedSession()["openFilePaths"].size(), 3u);
}

TEST_F(GuiEnvironmentTest, InitializingTwiceStartsOneTimerThatRunsEveryFiveMinutes) {
    // The fixture's constructor has initialised gui already, so this is the second call, and it
    // has to succeed as well.
    ASSERT_TRUE(run(gui.initialize()).ok());
    EXPECT_TRUE(gui.hasBackupTimer());
    const auto document = open(makeDocument("a.mvx"));
    // Removed after the open, which stores a session too, so that only the timer's pass can bring
    // the key back.
    store->remove("session_state");
    executor.advance(std::chrono::seconds(300));
    // The timer falling due only starts the pass; this gives it up to five more seconds to reach
    // the storing of the session.
    executor.runUntil([&] { return store->containsKey("session_state"); }, std::chrono::seconds(5));
    EXPECT_TRUE(store->containsKey("session_state"));
}

TEST_F(GuiEnvironmentTest, AFailingStoreIsReportedOnceAndTheEnvironmentStillStarts) {
    QueuedSavePicker otherPicker;
    GUIEnvironment failing(
        executor, []() -> std::shared_ptr<KeyValueStore> { throw FileSystemError("no home"); }, otherPicker);
    // A store that cannot be had is reported in the panel and not as a failed task. The
    // environment counts as initialised, but no back-up timer is started.
    ASSERT_TRUE(run(failing.initialize()).ok());
    EXPECT_TRUE(failing.isInitialized());
    EXPECT_FALSE(failing.hasBackupTimer());
    const auto messages = failing.messagesPanel().messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title(), "Initialization error");
    EXPECT_EQ(*messages[0].description(), "Failed to initialize application: no home");
}

TEST_F(GuiEnvironmentTest, RestoreCountsMissingFilesAndFailedWindows) {
    const auto kept = makeDocument("kept.mvx");
    const std::string gone = directory.file("gone.mvx");
    // No window state carries the active id "123"; all of them have "1". The restored window is
    // still expected to be the active one.
    Json session = {{"version", "1.0.0"},
                    {"savedAt", "2025-01-06T08:00:00.000"},
                    {"openFilePaths", {kept, gone}},
                    {"activeFilePath", kept},
                    {"windowStates", Json::array()},
                    {"activeWindowId", "123"},
                    {"preferences", {{"sessionRestorationEnabled", true}, {"maxWindowsPerEnvironment", 10}}}};
    // Three windows for two files, with the missing file named twice. This gives the counts in the
    // message: 1 file restored and 1 not found, 1 window restored and 2 failed, as a window
    // without its document counts as failed.
    for (const auto& path : {kept, gone, gone}) {
        session["windowStates"].push_back({{"windowId", "1"},
                                           {"dataEnvironmentFilePath", path},
                                           {"windowType", "WindowType.document"},
                                           {"configuration", Json::object()},
                                           {"viewState", nullptr},
                                           {"savedAt", "2025-01-06T08:00:00.000"}});
    }
    // Written straight into the store, over whatever gui had put there, to act as the session left
    // by an earlier run.
    store->setString("session_state", session.dump());
    EXPECT_TRUE(run(gui.restoreLastSession()).value());
    const auto messages = gui.messagesPanel().messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().title(), "Session partially restored");
    EXPECT_EQ(*messages.back().description(),
              "Restored 1 file(s) and 1 window(s). Issues: 1 file(s) not found, 2 window(s) failed.");
    // The missing file's windows leave nothing half made behind.
    EXPECT_EQ(gui.documentWindows().size(), 1u);
    EXPECT_TRUE(gui.documentWindows().front()->isActive());
    // The stored session now pictures what was restored, with the new window id.
    EXPECT_EQ(storedSession()["windowStates"][0]["windowId"], gui.documentWindows().front()->id());
}

TEST_F(GuiEnvironmentTest, RestoreWithoutWindowsGivesEachFileOneAndAllMissingClearsTheSession) {
    const auto a = makeDocument("a.mvx");
    // The file is listed but no window is. The restore is expected to give it one, so that the
    // document is not open without being shown.
    Json session = {{"version", "1.0.0"},           {"savedAt", "2025-01-06T08:00:00.000"}, {"openFilePaths", {a}},
                    {"activeFilePath", nullptr},    {"windowStates", Json::array()},        {"activeWindowId", nullptr},
                    {"preferences", Json::object()}};
    store->setString("session_state", session.dump());
    EXPECT_TRUE(run(gui.restoreLastSession()).value());
    EXPECT_EQ(titles().back(), "Session restored");
    EXPECT_EQ(gui.documentWindows().size(), 1u);

    // A second environment on the same store stands for the next start of the program: it shares
    // the stored session but has no documents open.
    GUIEnvironment fresh(
        executor, [this] { return store; }, picker);
    ASSERT_TRUE(run(fresh.initialize()).ok());
    // The only file in the session does not exist, so nothing can be restored and the session is
    // cleared. Otherwise the same failure would come back at every start.
    session["openFilePaths"] = {directory.file("nothing.mvx")};
    store->setString("session_state", session.dump());
    EXPECT_FALSE(run(fresh.restoreLastSession()).value());
    EXPECT_EQ(fresh.messagesPanel().messages().back().title(), "Session restoration incomplete");
    EXPECT_FALSE(fresh.hasSessionToRestore());

    // Restoring is switched off in the session's own preferences. This also answers false, but
    // without a message, as nothing went wrong.
    session["preferences"] = {{"sessionRestorationEnabled", false}};
    store->setString("session_state", session.dump());
    // The message of the attempt before may still be in the panel, so the test compares counts and
    // does not expect an empty panel.
    const auto shownBefore = fresh.messagesPanel().messages().size();
    EXPECT_FALSE(run(fresh.restoreLastSession()).value());
    EXPECT_EQ(fresh.messagesPanel().messages().size(), shownBefore);
}

TEST_F(GuiEnvironmentTest, ABackUpIsRestoredIgnoredOrDiscardedAsAnswered) {
    const auto path = makeDocument("week.mvx");
    const auto document = open(path);
    edit(*document);
    // Writes the back-up at once, without waiting for its timer.
    ASSERT_TRUE(run(document->_doBackup()).ok());
    ASSERT_TRUE(fileExists(path + ".bak"));

    // "ignore" leaves the back-up on disk, so the same question can be asked again; "discard"
    // deletes it.
    screen.answers = {std::string("ignore")};
    ASSERT_TRUE(run(gui.promptForRestore(screen, document)).ok());
    EXPECT_EQ(screen.titles(), std::vector<std::string>{"Restore Backup?"});
    EXPECT_TRUE(fileExists(path + ".bak"));

    screen.answers = {std::string("discard")};
    ASSERT_TRUE(run(gui.promptForRestore(screen, document)).ok());
    EXPECT_FALSE(fileExists(path + ".bak"));
}

TEST_F(GuiEnvironmentTest, ASilentRestoreAsksOnlyForTheSaveAsTarget) {
    const auto path = makeDocument("week.mvx");
    const auto document = open(path);
    edit(*document, "Restored School");
    ASSERT_TRUE(run(document->_doBackup()).ok());
    // The restored content goes to a new file, so a target is needed even when the question is
    // skipped. As before, the answer has no extension.
    picker.answers.push_back(directory.file("recovered"));
    // The last argument skips the dialog. The value returned is the document to go on with, which
    // need not be the one passed in.
    const auto shown = run(gui.promptForRestore(screen, document, true)).value();
    EXPECT_TRUE(screen.shown.empty());
    EXPECT_EQ(picker.proposals.size(), 1u);
    EXPECT_TRUE(gui.isFileOpen(directory.file("recovered.mvx")));
    // The document to show is the one under the new name, the only one open.
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->filePath(), directory.file("recovered.mvx"));
    EXPECT_EQ(gui.dataEnvironments(), std::vector{shown});
    EXPECT_EQ(gui.activeDataEnvironment(), shown);
    // The document under the old path is closed by the restore, so callers have to continue with
    // the returned one.
    EXPECT_FALSE(gui.isFileOpen(path));

    // Without a back-up the document itself is answered.
    EXPECT_EQ(run(gui.promptForRestore(screen, shown, true)).value(), shown);
}

TEST_F(GuiEnvironmentTest, AnUnexpectedErrorBecomesOneMessage) {
    gui.reportUnexpectedError(std::make_exception_ptr(std::runtime_error("boom")));
    const auto messages = gui.messagesPanel().messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title(), "An Error Occurred");
    // The text of the exception itself ends the description.
    EXPECT_EQ(*messages[0].description(), "An unexpected error occurred: boom");
}

TEST_F(GuiEnvironmentTest, EntityTypesBecomeTreeNodeKinds) {
    // Each capital starts a new word joined by an underscore, so "CourseLecture" becomes
    // "course_lecture"; names already in that form and the empty string pass unchanged. "StandBy"
    // is an exception: the rule would give "stand_by", but the node kind is "standby".
    for (const auto& [raw, kind] :
         std::vector<std::pair<std::string, std::string>>{{"CourseLecture", "course_lecture"},
                                                          {"group_multi_lecture", "group_multi_lecture"},
                                                          {"TimeCollection", "time_collection"},
                                                          {"school", "school"},
                                                          {"", ""},
                                                          {"StandBy", "standby"}}) {
        EXPECT_EQ(GUIEnvironment::_normalizeEntityType(raw), kind);
    }
}

// The program's check gives way to the window: the hook the app installs runs pending events
// between entities, so the user may edit or close the document while a long check runs.
struct GuiEnvironmentYieldingCheck : GuiEnvironmentTest {
    validation_testing::CleanRegistry registry;
    std::vector<std::string> log;
    // What the next yield is to do in place of the user. Left empty, a yield is only counted.
    std::function<void()> duringYield;
    int yields = 0;

    GuiEnvironmentYieldingCheck() {
        // The app's one yield hook: the solver's passes and the checks give way through it.
        gui.setSolverYieldHook(YieldHook([this] {
            ++yields;
            // The action is taken out before it is called. It may pump the executor and so lead to
            // another yield, which must not start it a second time.
            if (auto action = std::exchange(duringYield, nullptr)) action();
        }));
    }
    std::shared_ptr<DataEnvironment> openSlowDocument() {
        // Opened before the slow check is registered, so the check first takes part in the
        // validation that the test starts itself.
        auto document = open(makeDocument("week.mvx"));
        // A school check that takes longer than a frame, so the walk gives way right after it.
        registry->registerCheck(EntityKind::school,
                                std::make_shared<validation_testing::RecordingCheck>("Slow", log, [](const auto&) {
                                    // A real sleep, since the time the walk has taken is what
                                    // makes it give way. The check reports no problems and so adds
                                    // nothing to the lists being compared.
                                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                    return std::vector<TimetableProblem>{};
                                }));
        return document;
    }
};

TEST_F(GuiEnvironmentYieldingCheck, AnEditWhileTheCheckGaveWayLeavesRecheckRequired) {
    const auto document = openSlowDocument();
    ASSERT_NE(document, nullptr);
    std::vector<std::string> before, shownMeanwhile;
    // The titles from before the walk, to be compared with what can be read in the middle of it.
    for (const auto& problem : document->problems()) before.push_back(problem.title());
    duringYield = [&] {
        // The last check's list stands while the walk is away (Solve reads it).
        for (const auto& problem : document->problems()) shownMeanwhile.push_back(problem.title());
        // The walk has already passed the school by now, so its results no longer describe the
        // document as it is.
        edit(*document);
    };
    ASSERT_TRUE(run(document->validateTimetable()).ok());
    EXPECT_GE(yields, 1);
    // Two empty lists would be equal as well, and the next comparison would then prove nothing.
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(shownMeanwhile, before);
    ASSERT_FALSE(document->problems().empty());
    // The outdated result is not passed off as current: the extra entry comes last and counts as
    // fatal until the document is checked again.
    EXPECT_EQ(document->problems().back().title(), "Re-check Required");
    EXPECT_TRUE(document->hasFatalErrors());
}

TEST_F(GuiEnvironmentYieldingCheck, ClosingTheDocumentWhileTheCheckGaveWayEndsTheWalkAndThenTheClose) {
    const auto document = openSlowDocument();
    ASSERT_NE(document, nullptr);
    // Filled inside the yield but examined after the validation, so it has to outlive the action.
    std::optional<StartedTask> closing;
    // Starts as true so that the test fails if the action never runs.
    bool closedInsideTheYield = true;
    duringYield = [&] {
        // Started but not waited for. The close waits for the walk and the walk waits for this
        // action to return, so waiting here for the close to finish would never end.
        closing = startTask(gui.closeDataEnvironment(document, nullptr));
        // Pumps the events as the app's hook does, until the close has disposed the document.
        executor.runUntil([&] { return document->isDisposed(); }, std::chrono::seconds(10));
        // By now the document may be disposed while the closing task is still unfinished, and that
        // gap is what is recorded.
        closedInsideTheYield = closing->isDone();
    };
    EXPECT_TRUE(run(document->validateTimetable()).ok());
    // After the close the walk must not go on to another entity, so no second yield may follow.
    EXPECT_EQ(yields, 1);
    EXPECT_FALSE(closedInsideTheYield) << "the close waits for the walk";
    // The document was disposed during the walk, but the test still holds it, so its problems can
    // be read.
    const auto problems = document->problems();
    EXPECT_TRUE(std::any_of(problems.begin(), problems.end(), [](const TimetableProblem& problem) {
        return problem.title() == "Validation Check Failed";
    })) << "the walk ended at the yield";
    EXPECT_FALSE(document->isValidating());
    // Gives the waiting close time to notice that the walk has ended and to finish.
    executor.advance(std::chrono::milliseconds(50));
    ASSERT_TRUE(closing.has_value());
    EXPECT_TRUE(closing->isDone());
    EXPECT_TRUE(gui.dataEnvironments().empty());
}

}  // namespace
}  // namespace morvalen
