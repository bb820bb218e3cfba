// Back-ups of the open document on the virtual clock: when they are written, what they hold,
// and how a restore brings them back.

#include "persistence/backup_service.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "environment/data_environment.h"
#include "persistence/document_file.h"
#include "support/document_testing.h"
#include "support/session_school.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using document_testing::readAll;
using document_testing::runToEnd;
using document_testing::ScratchDirectory;
using document_testing::writeAll;
using document_testing::WriteFault;
using sessions_testing::makeSessionSchool;
using sessions_testing::SessionSchool;

// Members are built in this order and destroyed in reverse: the path needs the directory, and the
// environment needs the executor, the path and the school, so it stands last.
struct BackupTest : ::testing::Test {
    ScratchDirectory directory;
    ManualExecutor executor;
    SessionSchool s = makeSessionSchool();
    std::string path = directory.file("school.mvx");
    std::string backupPath = path + ".bak";
    DataEnvironment environment{executor, path, s.school};

    // Runs before any member is destroyed, so the environment is disposed while its executor and
    // directory still exist.
    ~BackupTest() override { environment.dispose(); }

    void change() {
        // Broadcasts a change as an edit would, which is what starts the delay; the school itself
        // stays as it was.
        environment.broadcastChange(DataChange(ChangeType::updated, "course", "1", {}, {}, executor.clock()));
    }
    void wait(std::chrono::seconds step) { executor.advance(step); }
    // Lets a back-up started by the timer finish its write on the worker.
    bool settle(const std::function<bool()>& done) { return executor.runUntil(done, std::chrono::seconds(10)); }
};

// The second change, at 299 s, starts the delay again. At 598 s there is still no file, though the
// first change is long past 300 s; the back-up is due at 599 s.
TEST_F(BackupTest, WrittenThreeHundredSecondsAfterTheLastChange) {
    change();
    wait(299s);
    change();
    wait(299s);
    EXPECT_FALSE(fileExists(backupPath));
    wait(1s);
    ASSERT_TRUE(settle([&] { return fileExists(backupPath); }));

    const Json backup = Json::parse(readAll(backupPath));
    std::vector<std::string> keys;
    // The ordered JSON type keeps the keys as they stand in the file, so this compares their
    // written order too.
    for (const auto& [key, value] : backup.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"metadata", "school", "backupTimestamp"}));
    EXPECT_EQ(backup["metadata"]["version"], 1) << "the back-up writes the metadata as it is";
    EXPECT_FALSE(fileExists(path)) << "the back-up never writes the document";
}

TEST_F(BackupTest, ASaveWithinTheDelayWritesNothingAndRemovesTheBackup) {
    // Stands for a back-up left from earlier, so the test sees both effects: the old file goes,
    // and the delay started by the change brings no new one.
    writeAll(backupPath, "{}");
    change();
    ASSERT_TRUE(runToEnd(executor, environment.saveToFile()).ok());
    EXPECT_FALSE(fileExists(backupPath));
    // Waits the whole delay after the save; a timer still running from the change would write its
    // file by now.
    wait(300s);
    EXPECT_FALSE(fileExists(backupPath));
}

// Saves that follow one another skip the removal while no back-up was written between them; one
// written in between, or a failed write that kept an earlier one, is still removed.
TEST_F(BackupTest, EverySaveRemovesTheBackupWrittenSinceThePreviousSave) {
    change();
    ASSERT_TRUE(runToEnd(executor, environment.saveToFile()).ok());
    // No back-up was written since the save before, so this is a save that may skip the removal.
    // The one after the wait may not.
    change();
    ASSERT_TRUE(runToEnd(executor, environment.saveToFile()).ok());
    change();
    wait(300s);
    ASSERT_TRUE(settle([&] { return fileExists(backupPath); }));
    ASSERT_TRUE(runToEnd(executor, environment.saveToFile()).ok());
    EXPECT_FALSE(fileExists(backupPath));

    // Put there by the test and not by the service, so the service can learn of it only through
    // the failed write that follows.
    writeAll(backupPath, "previous");
    const auto problemsBefore = environment.problems().size();
    {
        WriteFault fault("write", ENOSPC);
        change();
        wait(300s);
        // A failed write leaves no new file to wait for, so the growing problem list is the sign
        // that the worker is done.
        ASSERT_TRUE(settle([&] { return environment.problems().size() > problemsBefore; }));
    }
    // The fault ended with the block above; otherwise the save would fail on it and the back-up
    // would rightly stay.
    ASSERT_TRUE(runToEnd(executor, environment.saveToFile()).ok());
    EXPECT_FALSE(fileExists(backupPath)) << "the kept back-up of a failed write is removed";
}

TEST_F(BackupTest, AFailedBackupKeepsThePreviousOneAndBecomesAProblem) {
    writeAll(backupPath, "previous");
    const auto before = environment.problems().size();
    LogCapture log;
    {
        WriteFault fault("write", ENOSPC);
        change();
        wait(300s);
        ASSERT_TRUE(settle([&] { return environment.problems().size() > before; }));
    }
    EXPECT_TRUE(log.containsSubstring("BackupService: backup write failed — "));
    // The write goes to a temporary file first, so a full disk costs the new back-up and not the
    // one already there.
    EXPECT_EQ(readAll(backupPath), "previous");
    const auto problems = environment.problems();
    ASSERT_EQ(problems.size(), before + 1);
    const auto& problem = problems.back();
    EXPECT_EQ(problem.title(), "Backup Error");
    EXPECT_THAT(problem.description(),
                ::testing::StartsWith("The back-up file could not be written: Cannot write file "));
    EXPECT_THAT(problem.description(), ::testing::HasSubstr("simulated failure"));
}

// A back-up that could not be restored is not written: the previous one stays.
TEST_F(BackupTest, ABackupPastTheDocumentCapsKeepsThePreviousOne) {
    writeAll(backupPath, "previous");
    const auto before = environment.problems().size();
    DocumentLimits lowered;
    lowered.elements = 5;
    // Must live until the worker has written: the limits are looked at when the back-up is made,
    // not when the change is broadcast.
    const ScopedDocumentLimits limits(lowered);
    change();
    wait(300s);
    ASSERT_TRUE(settle([&] { return environment.problems().size() > before; }));
    EXPECT_EQ(readAll(backupPath), "previous");
    EXPECT_EQ(environment.problems().back().description(),
              "The back-up file could not be written: The back-up could not be restored (more than 5 elements)");
}

TEST_F(BackupTest, RestoreReadoptsThePendingSolutionAndKeepsTheDocumentsName) {
    // A session with the status autolocated and a place in the week is what the restored
    // environment must take up again as its pending solution.
    const auto placed = s.addSession(s.mathsA);
    placed->day = 0;
    placed->hour = 2;
    placed->status = SessionStatus::autolocated;
    s.school->setName("Backed up");
    // Called directly, so no change has to be broadcast and no delay waited for.
    ASSERT_TRUE(runToEnd(executor, environment._doBackup()).ok());

    const std::string tempPath = directory.file("untitled_1736150400000.mvx");
    // A back-up is looked for at the document's path plus ".bak", so the rename hands it to a
    // document of another name. That tells apart what comes from the back-up, the school, and what
    // comes from the open document, its name and path.
    std::rename(backupPath.c_str(), (tempPath + ".bak").c_str());
    DataEnvironment restored(executor, tempPath, School::create("Empty"));
    ASSERT_TRUE(runToEnd(executor, restored.checkForBackup()).value());
    ASSERT_TRUE(runToEnd(executor, restored.restoreBackup()).ok());
    EXPECT_EQ(restored.school()->getName(), "Backed up");
    EXPECT_EQ(restored.pendingSolutionIds(), std::vector<std::string>{std::to_string(placed->id)});
    EXPECT_EQ(restored.metadata().fileName, "untitled_1736150400000.mvx");
    EXPECT_EQ(restored.metadata().filePath, tempPath);
    // The restored state is in no document file yet, so closing without a save would lose it.
    EXPECT_TRUE(restored.hasUnsavedChanges());
    EXPECT_TRUE(restored.changeHistory().empty()) << "a restore broadcasts nothing";

    ASSERT_TRUE(runToEnd(executor, restored.discardBackup()).ok());
    EXPECT_FALSE(runToEnd(executor, restored.checkForBackup()).value());
    // The fixture disposes its own environment only, so this second one is disposed here while the
    // executor still runs.
    restored.dispose();
}

TEST_F(BackupTest, ABackupFailingTheSizeGuardFailsTheRestoreAndReplacesNothing) {
    Json school = Json::object();
    // One entry more than a list may hold. The entries are null because the count alone is what
    // refuses the file.
    school["rooms"] = Json(std::vector<std::nullptr_t>(100001, nullptr));
    writeAll(backupPath, Json{{"metadata", {{"version", 5}}}, {"school", school}}.dump());
    const auto outcome = runToEnd(executor, environment.restoreBackup());
    EXPECT_EQ(outcome.errorMessage(), "Too many entries in \"rooms\": 100001 (max 100000).");
    EXPECT_EQ(environment.school(), s.school);
    // The back-up holds version 5; a 1 here shows that readable metadata is not taken over when
    // the school beside it is refused.
    EXPECT_EQ(environment.metadata().version, 1);
    EXPECT_FALSE(environment.hasUnsavedChanges());

    // A back-up whose metadata cannot be read leaves the school in place too.
    writeAll(backupPath, R"({"metadata": {"created": 3}, "school": {"name": "Other"}})");
    // A number is no creation date. Unlike a load, which skips unreadable metadata and goes on, a
    // restore fails as a whole.
    EXPECT_FALSE(runToEnd(executor, environment.restoreBackup()).ok());
    EXPECT_EQ(environment.school(), s.school);
}

TEST_F(BackupTest, WithoutABackupRestoreDoesNothing) {
    // No back-up counts as success, so a caller that must know whether one exists has to ask
    // checkForBackup first.
    ASSERT_TRUE(runToEnd(executor, environment.restoreBackup()).ok());
    EXPECT_EQ(environment.school(), s.school);
    EXPECT_FALSE(environment.hasUnsavedChanges());
}

}  // namespace
}  // namespace morvalen
