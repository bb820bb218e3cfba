/*
 * Runs saveDocumentAs to its end on a manual executor, with a picker that gives a preset answer,
 * recorded messages and a real scratch directory. Each test sets the picker's answer, saves a
 * small envelope, then checks the returned path, the messages shown and the files left on disk.
 */
#include "persistence/file_dialog_service.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "persistence/document_file.h"
#include "support/document_testing.h"

namespace morvalen {
namespace {

using Json = nlohmann::ordered_json;
using document_testing::FakeMessages;
using document_testing::readAll;
using document_testing::runToEnd;
using document_testing::ScratchDirectory;
using document_testing::WriteFault;

// Answers a fixed path and remembers what it was asked.
class FakePicker : public SaveFilePicker {
public:
    // Unset stands for a picker that is not available, an empty string for a dialog the user
    // cancelled.
    std::optional<std::string> answer;
    std::vector<std::string> asked;

    Task<std::optional<std::string>> pickSavePath(std::string title, std::string proposedName,
                                                  std::string allowedExtension) override {
        asked = {title, proposedName, allowedExtension};
        co_return answer;
    }
};

struct FileDialogServiceTest : ::testing::Test {
    ScratchDirectory directory;
    ManualExecutor executor;
    FakeMessages messages;
    FakePicker picker;
    // Declared after the three objects it is built from, since members are initialised in
    // declaration order and destroyed in reverse.
    FileDialogService service{executor, messages, picker};
    Json envelope = Json{{"metadata", {{"version", 3}}}, {"school", {{"name", "S"}}}};

    // A failed task and a save that gave no result both come back as nullopt, so the tests tell
    // the reasons apart by the messages.
    std::optional<SaveAsResult> saveAs(const std::string& proposed) {
        auto outcome = runToEnd(executor, service.saveDocumentAs(proposed, envelope));
        return outcome.ok() ? outcome.value() : std::nullopt;
    }
};

TEST_F(FileDialogServiceTest, WritesTheEnvelopeAndAppendsTheExtension) {
    picker.answer = directory.file("chosen");
    // The upper-case extension is cut from the name proposed to the picker, and the chosen path,
    // which has none, gains ".mvx".
    const auto result = saveAs("School.MVX");
    EXPECT_EQ(picker.asked, (std::vector<std::string>{"Save Timetable As", "School", "mvx"}));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->path, directory.file("chosen.mvx"));
    EXPECT_EQ(Json::parse(readAll(result->path)), envelope);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(FileDialogServiceTest, NothingWrittenWithoutAUsablePath) {
    picker.answer = std::nullopt;
    EXPECT_FALSE(saveAs("a.mvx").has_value());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].starts_with("warning: File picker not available | ")) << messages.shown[0];

    picker.answer = "";
    EXPECT_FALSE(saveAs("a.mvx").has_value());
    // Messages add up over the test, so the count of 1 is still the warning from the first step.
    EXPECT_EQ(messages.shown.size(), 1u) << "a cancelled dialog says nothing";

    picker.answer = directory.file("missing/a.mvx");
    EXPECT_FALSE(saveAs("a.mvx").has_value());
    EXPECT_EQ(messages.shown.back(),
              "error: Invalid path | The directory does not exist: " + directory.file("missing"));
}

TEST_F(FileDialogServiceTest, WriteFailuresAreReportedByKind) {
    picker.answer = directory.file("a.mvx");
    const std::vector<std::pair<int, std::string>> cases = {
        {ENOSPC, "Disk full"}, {EACCES, "Permission denied"}, {EIO, "Cannot save file"}};
    for (const auto& [code, title] : cases) {
        // Lives for one turn of the loop, so each error code is tried by itself.
        WriteFault fault("sync", code);
        EXPECT_FALSE(saveAs("a.mvx").has_value());
        EXPECT_TRUE(messages.shown.back().starts_with("error: " + title + " | Cannot write file "))
            << messages.shown.back();
    }
    // Checked after all three failures: neither the target nor a temporary file may remain.
    EXPECT_EQ(directory.entries(), std::vector<std::string>{});
}

// A document the readers' caps would refuse is never written: the message names the reason.
TEST_F(FileDialogServiceTest, ADocumentThatCouldNotBeReopenedIsNotWritten) {
    picker.answer = directory.file("big.mvx");
    DocumentLimits lowered;
    lowered.elements = 5;
    // Must stay alive during the save, which has to run under the lowered limit for this tiny
    // envelope to be refused.
    const ScopedDocumentLimits limits(lowered);
    EXPECT_FALSE(saveAs("big.mvx").has_value());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], "error: Cannot save file | " + unsavableDocumentMessage("more than 5 elements"));
    EXPECT_EQ(directory.entries(), std::vector<std::string>{});
}

}  // namespace
}  // namespace morvalen
