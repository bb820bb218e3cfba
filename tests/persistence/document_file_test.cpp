// Loading and saving a document: the envelope, the caps before reading, atomic writes, the
// failure problems and the guard against overlapping operations.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "environment/data_environment.h"
#include "persistence/document_file.h"
#include "persistence/document_validator.h"
#include "support/document_testing.h"
#include "support/session_school.h"
#include "utils/json_structure.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;
using document_testing::documentElementsIn;
using document_testing::readAll;
using document_testing::runToEnd;
using document_testing::ScratchDirectory;
using document_testing::writeAll;
using document_testing::WriteFault;
using sessions_testing::makeSessionSchool;
using sessions_testing::SessionSchool;

// The environment is built last because it needs the executor, the path and the school. The file
// itself does not exist until a test saves or writes it.
struct DocumentFileTest : ::testing::Test {
    ScratchDirectory directory;
    ManualExecutor executor;
    SessionSchool s = makeSessionSchool();
    std::string path = directory.file("school.mvx");
    std::unique_ptr<DataEnvironment> environment = std::make_unique<DataEnvironment>(executor, path, s.school);

    // Disposes the environment while the executor it runs on is still there, as members are
    // destroyed after this body.
    ~DocumentFileTest() override { environment->dispose(); }

    // Drives the executor until the save has an outcome, so the file can be read right after it
    // returns. Tests that need to act while a save is under way use startTask instead.
    TaskOutcome<void> save() { return runToEnd(executor, environment->saveToFile()); }
    TaskOutcome<void> load() { return runToEnd(executor, environment->loadFromFile()); }
    // Reads the disk each time, so a test sees what was written and not what the environment holds
    // in memory.
    Json written() const { return Json::parse(readAll(path)); }
    // New problems are added at the end of the list. The list must not be empty, so this is for
    // use after a failure.
    TimetableProblem lastProblem() const { return environment->problems().back(); }
    // A document file whose school body is the given map.
    void writeSchool(const Json& school) { writeAll(path, Json{{"school", school}}.dump()); }
};

// The version starts at 1 and goes up with each save, to 2 and then 3, even though nothing was
// changed before the second one.
TEST_F(DocumentFileTest, SavesRaiseTheVersionAndClearTheUnsavedFlag) {
    environment->markAsChanged();
    ASSERT_TRUE(save().ok());
    EXPECT_EQ(written()["metadata"]["version"], 2);
    EXPECT_FALSE(environment->hasUnsavedChanges());
    ASSERT_TRUE(save().ok());
    EXPECT_EQ(written()["metadata"]["version"], 3);
    const auto& history = environment->changeHistory();
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.back().changeType(), ChangeType::saved);
    EXPECT_EQ(history.back().description(), "Document saved to file");
    // The name follows from where the file lies, so it is not stored; a renamed file would
    // otherwise carry an outdated one.
    EXPECT_FALSE(written()["metadata"].contains("fileName"));
}

TEST_F(DocumentFileTest, PendingSolutionIsSavedFreeAndSavedAsAutolocated) {
    // The same session is looked at in three places: the file written by a save, the memory, and
    // the envelope for Save As.
    const auto placed = s.addSession(s.mathsA);
    placed->day = 1;
    placed->hour = 3;
    placed->status = SessionStatus::autolocated;
    environment->adoptAutolocatedAsPendingSolution();
    ASSERT_EQ(environment->pendingSolutionIds(), std::vector<std::string>{std::to_string(placed->id)});

    // Finds the session in a written school body, checks that its place was kept and returns its
    // status number. A missing session fails the test and gives -1, which equals neither expected
    // status.
    const auto statusIn = [&](const Json& body) {
        for (const auto& stored : body["sessions"]) {
            // The id may be stored as a number or as text. The dumps differ, 7 against "7", so
            // both forms are compared.
            if (stored.value("id", Json()).dump() == Json(placed->id).dump() ||
                stored.value("id", Json()).dump() == Json(std::to_string(placed->id)).dump()) {
                EXPECT_EQ(stored["day"], 1);
                EXPECT_EQ(stored["hour"], 3);
                return stored["status"].get<int>();
            }
        }
        ADD_FAILURE() << "session not written";
        return -1;
    };
    ASSERT_TRUE(save().ok());
    // A save writes the status as 4 and Save As as 2. The day and hour are written in both, so the
    // place is not lost while the solution is still undecided.
    EXPECT_EQ(statusIn(written()["school"]), 4);
    EXPECT_EQ(placed->status, SessionStatus::autolocated) << "memory is not changed";
    EXPECT_EQ(statusIn(environment->saveAsEnvelope()["school"]), 2);

    // A file written by Save As comes back as a pending solution.
    writeAll(path, environment->saveAsEnvelope().dump());
    DataEnvironment reopened(executor, path, School::create());
    ASSERT_TRUE(runToEnd(executor, reopened.loadFromFile()).ok());
    // The status 2 in the file is enough for the load to find the pending solution; the other
    // environment knows nothing of it beforehand.
    EXPECT_EQ(reopened.pendingSolutionIds(), std::vector<std::string>{std::to_string(placed->id)});
    reopened.dispose();
}

TEST_F(DocumentFileTest, WriteFailuresAreWordedFromTheErrorNumberAndKeepTheDocumentDirty) {
    struct Case {
        int code;
        std::string description;
    };
    // Two error numbers have words of their own. EIO stands for the others, whose text names the
    // path and the system's reason.
    const std::vector<Case> cases = {
        {EACCES, "Permission denied: Cannot write to file. Check file permissions."},
        {ENOSPC, "Disk full: Not enough space to save file. Please free up disk space."},
        {EIO, "Cannot save file: Cannot write file " + path + ": simulated failure"},
    };
    for (const auto& c : cases) {
        environment->markAsChanged();
        LogCapture log;
        {
            // Fails at sync, when the bytes are written but not yet under the document's name. The
            // block ends the fault before the next case sets its own.
            WriteFault fault("sync", c.code);
            const auto outcome = save();
            ASSERT_FALSE(outcome.ok());
            EXPECT_EQ(outcome.errorMessage(), c.description);
        }
        EXPECT_EQ(lastProblem().title(), "Save Error");
        EXPECT_EQ(lastProblem().description(), c.description);
        EXPECT_EQ(lastProblem().severity(), ProblemSeverity::error);
        EXPECT_TRUE(log.containsSubstring("File system error saving document: "));
        EXPECT_TRUE(environment->hasUnsavedChanges());
        // The flag must go down after a failure too, or the guard against overlapping saves would
        // refuse the next one.
        EXPECT_FALSE(environment->isSaving());
    }
    // No save succeeded in this test, so even the document itself is absent.
    EXPECT_EQ(directory.entries(), std::vector<std::string>{}) << "no temporary file stays behind";
}

// The superuser writes anywhere: run as an ordinary user would meet the folder, and come back.
class OrdinaryUserWhileAlive {
public:
    // Does something only for the superuser, to whom permission bits do not apply. It changes the
    // effective user alone, which is why the destructor can go back, and notes whether the change
    // worked.
    OrdinaryUserWhileAlive() {
        if (::geteuid() == 0) _changed = ::seteuid(65534) == 0;
    }
    ~OrdinaryUserWhileAlive() {
        // Goes back only if the constructor switched, so an ordinary user running the tests is
        // left alone.
        if (_changed) {
            EXPECT_EQ(::seteuid(0), 0);
        }
    }
    // A copy would switch back to the superuser when it is destroyed, while the first object still
    // counts on the ordinary user.
    OrdinaryUserWhileAlive(const OrdinaryUserWhileAlive&) = delete;
    OrdinaryUserWhileAlive& operator=(const OrdinaryUserWhileAlive&) = delete;

private:
    bool _changed = false;
};

TEST_F(DocumentFileTest, ReadOnlyDirectoryRefusesTheSave) {
    ::chmod(directory.path().c_str(), 0500);
    // The mode 0500 set above takes away the right to create files in the directory, and a save
    // needs that for its temporary file.
    environment->markAsChanged();
    {
        // Ends with this block, before the mode is set back: a user switched to does not own the
        // directory and could not change it.
        const OrdinaryUserWhileAlive ordinary;
        // As the superuser the save would succeed, so a switch that did not work stops the test
        // here instead of looking like a fault of the save.
        ASSERT_NE(::geteuid(), 0u);
        EXPECT_EQ(save().errorMessage(), "Permission denied: Cannot write to file. Check file permissions.");
    }
    EXPECT_TRUE(environment->hasUnsavedChanges());
    ::chmod(directory.path().c_str(), 0700);
}

TEST_F(DocumentFileTest, InterruptedSaveLeavesThePreviousFileByteForByte) {
    ASSERT_TRUE(save().ok());
    const std::string before = readAll(path);
    writeAll(path + ".bak", "{}");
    // Makes the next text differ from the file; without it, equal bytes would not prove that the
    // old file stayed.
    s.school->setName("Changed");
    for (const char* step : {"write", "sync", "rename"}) {
        WriteFault fault(step, EIO);
        EXPECT_FALSE(save().ok()) << step;
        EXPECT_EQ(readAll(path), before) << step;
    }
    // The removal belongs to a save that has landed: after a failed one the back-up may hold the
    // newest state on disk.
    EXPECT_TRUE(fileExists(path + ".bak")) << "the back-up survives a failed save";
    // Two names and no third: each of the three failures has cleared its temporary file away.
    EXPECT_EQ(directory.entries(), (std::vector<std::string>{"school.mvx", "school.mvx.bak"}));
}

TEST_F(DocumentFileTest, AnEditWhileTheFileIsWrittenKeepsTheDocumentUnsavedAndItsBackup) {
    writeAll(path + ".bak", "{}");
    environment->markAsChanged();
    std::optional<TaskOutcome<void>> outcome;
    // Starts the save and returns before it is done, as the executor has not been run to its end.
    // The edit below thus falls between taking the text and finishing the write.
    startTask(environment->saveToFile(), [&](TaskOutcome<void> result) { outcome.emplace(std::move(result)); });
    ASSERT_TRUE(environment->isSaving());
    environment->applyChange(DataChange(ChangeType::updated, "course", "1", {}, {}, executor.clock()));
    executor.runUntil([&] { return outcome.has_value(); });
    ASSERT_TRUE(outcome && outcome->ok());
    // The file holds the document from before the edit, so clearing the flag here would hide a
    // change that is nowhere in the file.
    EXPECT_TRUE(environment->hasUnsavedChanges());
    ASSERT_TRUE(fileExists(path + ".bak"));
    // The back-up is the document as it now stands, not the one older than the file.
    EXPECT_NE(readAll(path + ".bak"), "{}");
    EXPECT_TRUE(Json::parse(readAll(path + ".bak")).contains("backupTimestamp"));

    // The next quiet save clears both.
    ASSERT_TRUE(save().ok());
    // No edit fell into this save, so the file holds what memory holds and neither the flag nor
    // the back-up is needed any longer.
    EXPECT_FALSE(environment->hasUnsavedChanges());
    EXPECT_FALSE(fileExists(path + ".bak"));
}

// The save removes the back-up on the trip that writes the file; one that cannot be removed (here
// a folder in its place) costs the save nothing but a warning, and is looked for again next time.
TEST_F(DocumentFileTest, ASaveRemovesTheBackupAndOneThatCannotGoLeavesTheSaveDone) {
    // Deleting this as a file fails whoever runs the test, the superuser included, which
    // permission bits could not bring about.
    std::filesystem::create_directory(path + ".bak");
    environment->markAsChanged();
    {
        LogCapture log;
        ASSERT_TRUE(save().ok());
        // The file is written by then, so the document counts as saved; a flag left up would ask
        // for a save that has already happened.
        EXPECT_FALSE(environment->hasUnsavedChanges());
        EXPECT_TRUE(log.containsSubstring("Warning: Could not delete the back-up after saving: Cannot delete file " +
                                          path + ".bak"));
    }
    // Puts a plain file where the folder was. The next save must remove it, which it would not if
    // the failed removal had been noted as done.
    std::filesystem::remove(path + ".bak");
    writeAll(path + ".bak", "{}");
    environment->markAsChanged();
    LogCapture log;
    ASSERT_TRUE(save().ok());
    EXPECT_FALSE(fileExists(path + ".bak"));
    EXPECT_TRUE(log.contains("BackupService: backup discarded"));
}

TEST_F(DocumentFileTest, ASecondOperationWhileOneRunsFailsClearly) {
    std::optional<TaskOutcome<void>> first;
    // Left unfinished on purpose: the second save must meet it while it runs.
    startTask(environment->saveToFile(), [&](TaskOutcome<void> result) { first.emplace(std::move(result)); });
    const auto secondSave = runToEnd(executor, environment->saveToFile());
    // The second call fails at once instead of waiting its turn. The first is not disturbed and
    // still succeeds below.
    EXPECT_EQ(secondSave.errorMessage(), "Cannot save the document: a save is already running");
    executor.runUntil([&] { return first.has_value(); });
    EXPECT_TRUE(first->ok());

    std::optional<TaskOutcome<void>> loading;
    // Comes after the save on purpose, because that save created the file this load reads.
    startTask(environment->loadFromFile(), [&](TaskOutcome<void> result) { loading.emplace(std::move(result)); });
    const auto secondLoad = runToEnd(executor, environment->loadFromFile());
    EXPECT_EQ(secondLoad.errorMessage(), "Cannot load the document: a load is already running");
    executor.runUntil([&] { return loading.has_value(); });
    EXPECT_TRUE(loading->ok());
}

TEST_F(DocumentFileTest, LoadReplacesOnlyWhatTheFileHoldsAndRenewsTheChecklistProblem) {
    // A problem of this type from before the load; it must give way to a fresh one, not stand
    // beside it.
    environment->addProblem(
        TimetableProblem("Old", "old", s.school, {.problemType = ProblemType::validationNotPerformed}));
    environment->markAsChanged();
    // A file with metadata and no school. The version is taken from it, while the name comes from
    // the path of the open document.
    writeAll(path, Json{{"metadata", {{"version", 7}, {"customProperties", {{"k", 1}}}}}}.dump());
    ASSERT_TRUE(load().ok());
    EXPECT_EQ(environment->metadata().version, 7);
    EXPECT_EQ(environment->metadata().fileName, "school.mvx") << "the open document keeps its name";
    EXPECT_EQ(environment->school(), s.school) << "no school in the file keeps the school";
    EXPECT_FALSE(environment->hasUnsavedChanges());
    const auto problems = environment->problems();
    // One problem, under the new title: the old one was taken out and its successor added. Two
    // would mean that loads pile them up.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].title(), "Validation Checklist Incomplete");
    EXPECT_EQ(environment->changeHistory().back().changeType(), ChangeType::loaded);

    // The opposite case, a school and no metadata, so the 7 from the load before must still stand.
    writeSchool(Json{{"name", "From file"}});
    ASSERT_TRUE(load().ok());
    EXPECT_EQ(environment->school()->getName(), "From file");
    EXPECT_EQ(environment->metadata().version, 7) << "no metadata in the file keeps the metadata";

    // The listener moved to the new school.
    environment->school()->notifyListeners();
    // The load has cleared the flag, so only a listener on the new school can have raised it
    // again.
    EXPECT_TRUE(environment->hasUnsavedChanges());

    // A school that is null or a list is no failure: the load succeeds, and the school read before
    // does not stay.
    for (const char* value : {"null", "[1, 2]"}) {
        writeAll(path, std::string(R"({"school": )") + value + "}");
        ASSERT_TRUE(load().ok()) << value;
        EXPECT_NE(environment->school()->getName(), "From file") << value;
    }
}

TEST_F(DocumentFileTest, UnreadableMetadataIsSkippedAndTheLoadGoesOn) {
    LogCapture log;
    writeAll(path, R"({"metadata": {"version": 9, "created": "yesterday"}, "school": {"name": "Read"}})");
    ASSERT_TRUE(load().ok());
    // The version 9 could be read, but the created date beside it could not. The block is taken
    // whole or not at all, so the version stays 1 while the school is still loaded.
    EXPECT_EQ(environment->metadata().version, 1);
    EXPECT_EQ(environment->school()->getName(), "Read");
    EXPECT_TRUE(log.containsSubstring("Warning: Could not load metadata: "));
}

TEST_F(DocumentFileTest, AFailedLoadLeavesSchoolAndMetadataAsTheyWere) {
    // Here the metadata is fine and the school is not. A version still at 1 afterwards shows that
    // nothing is put in place until the school has passed.
    writeAll(path, Json{{"metadata", {{"version", 9}}}, {"school", {{"sessions", "many"}}}}.dump());
    const auto outcome = load();
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.errorMessage(),
              "Invalid school data: DocumentValidationException: Field \"sessions\" must be a list but was string.");
    EXPECT_EQ(environment->school(), s.school);
    EXPECT_EQ(environment->metadata().version, 1);
    EXPECT_EQ(lastProblem().title(), "File Format Error");
    // Must be down after a failure as well, or the next load would be refused as overlapping.
    EXPECT_FALSE(environment->isLoading());
}

TEST_F(DocumentFileTest, LoadFailuresBecomeTheirProblems) {
    struct Case {
        std::optional<std::string> content;  // none: no file
        std::string title;
        std::string descriptionStart;
    };
    // The titles tell the stages apart: no file at all, text that is no JSON, JSON that is no
    // object, and text that is well formed but 300 levels deep where 256 are allowed.
    const std::vector<Case> cases = {
        {std::nullopt, "File System Error", "File does not exist: " + path},
        {"{\"school\": ", "File Format Error", "Invalid JSON format: "},
        {"[1, 2]", "Load Error", "Unexpected error: The document file does not hold a JSON object"},
        {std::string(300, '[') + std::string(300, ']'), "File Format Error",
         "Invalid JSON format: nesting deeper than 256 levels"},
    };
    for (const auto& c : cases) {
        // Clears the file of the case before, so that the case without content really has none.
        // Removing a file that is not there is no error.
        std::filesystem::remove(path);
        if (c.content) writeAll(path, *c.content);
        const auto outcome = load();
        EXPECT_FALSE(outcome.ok());
        EXPECT_EQ(lastProblem().title(), c.title);
        EXPECT_TRUE(lastProblem().description().starts_with(c.descriptionStart)) << lastProblem().description();
        EXPECT_EQ(environment->school(), s.school);
    }
}

TEST_F(DocumentFileTest, OversizedFileIsRefusedBeforeReading) {
    writeAll(path, "{}");
    // One byte over the cap. The size alone decides, so the zero bytes that fill the file are not
    // reported as bad JSON.
    std::filesystem::resize_file(path, maxDocumentFileBytes + 1);  // sparse: nothing is really written
    const auto outcome = load();
    EXPECT_EQ(outcome.errorMessage(), "File is too large: " + std::to_string(maxDocumentFileBytes + 1) +
                                          " bytes (max " + std::to_string(maxDocumentFileBytes) + ")");
    EXPECT_EQ(lastProblem().title(), "File Format Error");
}

// What the program writes it can read: with the caps lowered to fit a small school, a school at
// 95 % of a cap saves and reopens, and at 105 % the save is refused and the file on disk kept.
TEST_F(DocumentFileTest, ASaveThatCouldNotBeReopenedIsRefusedAndTheFileKept) {
    // Enough sessions that five per cent of the size or of the elements is a wide step, even after
    // rounding down to whole numbers.
    for (int i = 0; i < 200; ++i) s.addSession(i % 2 ? s.mathsA : s.artA);
    environment->markAsChanged();
    ASSERT_TRUE(save().ok());
    // The limits are worked out from this text, measured in the form in which the program itself
    // writes it.
    const std::string saved = readAll(path);
    const std::size_t elements = documentElementsIn(saved);
    const int deepest = measureJsonStructure(saved).deepestLevel;
    const struct {
        const char* cap;
        std::function<DocumentLimits(double)> at;  // limits under which the file is that share of the cap
        std::function<std::string(const DocumentLimits&)> reason;
    } cases[] = {
        {"elements",
         [&](double share) {
             DocumentLimits limits;
             // The file stays as it is and the limit moves. With 1000 elements, a share of 0.95
             // gives a limit of 1052, which fits them, and 1.05 gives 952, which does not.
             limits.elements = static_cast<std::size_t>(static_cast<double>(elements) / share);
             return limits;
         },
         [](const DocumentLimits& limits) { return "more than " + std::to_string(limits.elements) + " elements"; }},
        {"bytes",
         [&](double share) {
             DocumentLimits limits;
             limits.fileBytes = static_cast<std::size_t>(static_cast<double>(saved.size()) / share);
             return limits;
         },
         [&](const DocumentLimits& limits) {
             // The message names the exact size, so the refused text must be as long as the one
             // measured at the start.
             return std::to_string(saved.size()) + " bytes (max " + std::to_string(limits.fileBytes) + ")";
         }},
        // Last: the saves before it leave the text's length as it was when measured.
        {"nesting",
         [&](double share) {
             DocumentLimits limits;
             // Depths are small, so the cut to a whole number matters. At a depth of 6, a share of
             // 0.95 gives 6.3 and so a limit of 6, just enough, and 1.05 gives 5.7 and so 5, one
             // too few.
             limits.nesting = static_cast<int>(deepest / share);
             return limits;
         },
         [](const DocumentLimits& limits) {
             return "nesting deeper than " + std::to_string(limits.nesting) + " levels";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cap);
        {
            // Covers the reload as well as the save, so the same limits are shown to accept the
            // text in both directions.
            const ScopedDocumentLimits near(c.at(0.95));
            environment->markAsChanged();
            ASSERT_TRUE(save().ok());
            DataEnvironment reopened(executor, path, School::create("other"));
            EXPECT_TRUE(runToEnd(executor, reopened.loadFromFile()).ok());
            // Compares what was read with memory; a load that quietly dropped sessions at the
            // limit would show here.
            EXPECT_EQ(reopened.school()->sessions().size(), s.school->sessions().size());
            reopened.dispose();
        }
        // Read again in each case, since the save under the wider limit has just written the file
        // with a new version.
        const std::string before = readAll(path);
        const DocumentLimits past = c.at(1.05);
        const ScopedDocumentLimits lowered(past);
        environment->markAsChanged();
        const auto outcome = save();
        ASSERT_FALSE(outcome.ok());
        // Built by the same function the program uses, so this checks the reason and where it is
        // shown rather than the exact wording.
        const std::string message = unsavableDocumentMessage(c.reason(past));
        EXPECT_EQ(outcome.errorMessage(), message);
        EXPECT_EQ(lastProblem().title(), "Data Format Error");
        EXPECT_EQ(lastProblem().description(), message);
        EXPECT_TRUE(environment->hasUnsavedChanges());
        EXPECT_EQ(readAll(path), before) << "the old file stays byte for byte";
        EXPECT_EQ(directory.entries(), std::vector<std::string>{"school.mvx"}) << "no temporary file is left";

        // The write failing as well does not hide why the document cannot be saved.
        const WriteFault diskFull("sync", ENOSPC);
        environment->markAsChanged();
        EXPECT_EQ(save().errorMessage(), message);
        EXPECT_EQ(readAll(path), before);
    }
    // The guards of the last case ended with the loop, and limits left lowered would make later
    // tests fail for no reason of their own.
    EXPECT_EQ(documentLimits().elements, maxDocumentElements) << "the caps are back";
    EXPECT_EQ(documentLimits().fileBytes, maxDocumentFileBytes);
}

TEST_F(DocumentFileTest, SizeGuardMessagesReachTheProblemList) {
    // Null entries keep the test small: the guard counts entries before it looks at what they are.
    const auto listOf = [](std::size_t n) { return Json(std::vector<std::nullptr_t>(n, nullptr)); };
    // Writes the school, loads it and gives the text of the newest problem, or an empty string if
    // the load went through. The title is checked on the way, so it is meant for schools that must
    // fail.
    const auto failureOf = [&](const Json& school) {
        writeSchool(school);
        const auto outcome = load();
        EXPECT_EQ(lastProblem().title(), "File Format Error");
        return outcome.ok() ? std::string() : lastProblem().description();
    };
    // One more than a single list may hold.
    EXPECT_EQ(failureOf(Json{{"sessions", listOf(100001)}}),
              "Invalid school data: DocumentValidationException: Too many entries in \"sessions\": 100001 (max "
              "100000).");
    Json eleven = Json::object();
    for (const char* key : {"timeCollections", "roomCategories", "professorProfiles", "lectureProfiles", "professors",
                            "rooms", "courses", "sessions", "meetings", "standBys", "lectureRelations"}) {
        // Each list keeps well under its own limit of 100000; only the sum, 11 times 50000, goes
        // past the 500000 for the whole document.
        eleven[key] = listOf(50000);
    }
    EXPECT_EQ(failureOf(eleven),
              "Invalid school data: DocumentValidationException: Document contains too many entities: 550000 (max "
              "500000).");

    // Depth is counted inside the school body: a value at level 65 fails, at 64 passes.
    const auto nested = [](int levels) {
        Json inner = 1;
        // Starts at 1 because the number itself takes a level: nested(65) wraps it in 64 arrays
        // and so puts it at level 65. Json::array is spelled out because bare braces around one
        // value may be taken as a copy of it.
        for (int i = 1; i < levels; ++i) inner = Json::array({inner});
        return Json{{"name", "Deep"}, {"extra", inner}};
    };
    EXPECT_EQ(failureOf(nested(65)),
              "Invalid school data: DocumentValidationException: Document is nested too deeply (max 64 levels).");
    writeSchool(nested(64));
    EXPECT_TRUE(load().ok());
    EXPECT_EQ(environment->school()->getName(), "Deep");

    // The parser measures depth and text length as it builds, and the guard leaves out its own walk
    // when those show it cannot fail; every case near either limit, by either parser (a byte-order
    // mark sends the text to the general one) and with a deep part outside the body, must come
    // out as the walk alone would have it.
    const std::string deep =
        "Invalid school data: DocumentValidationException: Document is nested too deeply (max 64 "
        "levels).";
    const std::string longText =
        "Invalid school data: DocumentValidationException: A text field exceeds the maximum length of 1048576 "
        "characters.";
    // Puts the text in a field of the school body, next to a name, so the text is the one thing
    // that can break a limit.
    const auto withText = [](std::string text) { return Json{{"name", "Long"}, {"comments", std::move(text)}}; };
    std::string twoByteCharacters;
    // The character takes two bytes in UTF-8, so the finished text has 1048576 characters in
    // 2097152 bytes.
    for (std::size_t i = 0; i < DocumentValidator::maxTextLength; ++i) twoByteCharacters += "\u00e9";
    struct Case {
        std::string text;
        std::string failure;  // empty: the document opens
    };
    const std::string bom = "\xEF\xBB\xBF";
    // Builds the text of a whole document. Metadata, if given, goes under customProperties,
    // outside the school body, to add depth that the guard must not count.
    const auto document = [](const Json& school, const Json& metadata = nullptr) {
        Json envelope = Json::object();
        if (!metadata.is_null()) envelope["metadata"] = {{"customProperties", {{"deep", metadata}}}};
        envelope["school"] = school;
        return envelope.dump();
    };
    // The limits are tried from both sides: 64 and 65 levels, 1048576 characters and one more.
    // Metadata 100 levels deep takes the depth of the whole text past 64, so that figure alone
    // cannot settle the matter; the school's own depth decides, and 64 opens where 65 fails.
    const std::vector<Case> cases = {
        {bom + document(nested(65)), deep},
        {bom + document(nested(64)), ""},
        {document(nested(64), nested(100)), ""},
        {document(nested(65), nested(100)), deep},
        {document(withText(std::string(DocumentValidator::maxTextLength, 'x'))), ""},
        {document(withText(std::string(DocumentValidator::maxTextLength + 1, 'x'))), longText},
        {bom + document(withText(std::string(DocumentValidator::maxTextLength + 1, 'x'))), longText},
        // Twice the limit in bytes, the limit in characters: the walk runs and passes.
        {R"({"school":{"name":"Long","comments":")" + twoByteCharacters + R"("}})", ""},
    };
    // Messages name a case by its index, as printing its text could mean two million bytes.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        writeAll(path, cases[i].text);
        const auto outcome = load();
        if (cases[i].failure.empty()) {
            EXPECT_TRUE(outcome.ok()) << "case " << i << ": " << outcome.errorMessage();
        } else {
            EXPECT_FALSE(outcome.ok()) << "case " << i;
            EXPECT_EQ(lastProblem().description(), cases[i].failure) << "case " << i;
        }
    }
}

TEST(TemporaryDocuments, RecognisedByNameOrByLyingInsideTheTemporaryDirectory) {
    // Asked for at run time because the place depends on the machine; the cases below are built
    // around it.
    const std::string tmp = systemTemporaryDirectory();
    struct Case {
        std::string path;
        bool temporary;
    };
    // The endings of the name count exactly, so .MVX is not taken. A path is resolved before it is
    // compared with the temporary directory: "/home/u/../.." leads to the root, and what follows
    // is inside. The directory's name with an x behind it is a different directory.
    const std::vector<Case> cases = {
        {"/home/u/untitled_1736150400000.mvx", true},
        {"/home/u/untitled.mvx", true},
        {"/home/u/unnamed.mvx", true},
        {"unknown.mvx", true},
        {"/home/u/untitled_1736150400000.MVX", false},
        {"/home/u/school.mvx", false},
        {tmp + "/any/school.mvx", true},
        {tmp + "x/school.mvx", false},  // a text prefix only
        {"/home/u/../.." + tmp + "/school.mvx", true},
    };
    for (const auto& c : cases) EXPECT_EQ(DataEnvironment::isTemporaryFilePath(c.path), c.temporary) << c.path;
}

TEST(TemporaryDocuments, CreatedExclusivelyInAPrivateDirectory) {
    ManualExecutor executor;
    const std::string first = createTemporaryDocumentPath(executor.clock());
    // The virtual clock has not moved, so both calls start from the same millisecond. They can
    // differ only because the first call created its file and the second found the name taken.
    const std::string second = createTemporaryDocumentPath(executor.clock());
    EXPECT_NE(first, second) << "a taken name moves to the next millisecond";
    const auto directory = std::filesystem::path(first).parent_path();
    EXPECT_EQ(directory, temporaryDocumentsDirectory());
    EXPECT_TRUE(std::filesystem::path(first).filename().string().starts_with("untitled_"));
    EXPECT_TRUE(DataEnvironment::isTemporaryFilePath(first));
    struct stat info {};
    ASSERT_EQ(::stat(directory.c_str(), &info), 0);
    // Access for the owner alone, since unsaved documents lie there and the temporary directory
    // around it is shared with other users.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // These lie in the real temporary directory, not in a scratch one, so the test removes them
    // itself.
    std::filesystem::remove(first);
    std::filesystem::remove(second);
}

TEST(TemporaryDocuments, ADirectoryOpenToOthersIsNotUsed) {
    ScratchDirectory scratch;
    const char* previous = std::getenv("TMPDIR");
    // Copied because setenv may make the pointer from getenv invalid. Afterwards the pointer is
    // only asked whether the variable was set, and the copy gives the value.
    const std::string saved = previous ? previous : "";
    ::setenv("TMPDIR", scratch.path().c_str(), 1);
    // The name carries the user's number and must match the one the program builds, or it would
    // make its own directory and throw nothing.
    const std::string planted = scratch.file("morvalen-timetable-" + std::to_string(::getuid()));
    std::filesystem::create_directory(planted);
    ::chmod(planted.c_str(), 0777);
    // A directory that others may write to is refused with an error, instead of being used as
    // found.
    EXPECT_THROW(temporaryDocumentsDirectory(), FileSystemError);
    // The variable belongs to the whole process, so later tests would see the scratch path. One
    // that was not set before is removed again, as an empty value is not the same as none.
    if (previous)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

}  // namespace
}  // namespace morvalen
