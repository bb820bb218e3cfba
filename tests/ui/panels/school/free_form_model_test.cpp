/*
 * Tests FreeFormModel, which edits the notes and the logo of a school, without a window: fakes
 * answer the file picker and record messages. Notes are held as a pending edit until the field is
 * left or the model disposed of. An upload runs as a task: the picked file is checked, copied into
 * the logos folder, and its new name is then stored in the school. Changes mark the document as
 * unsaved but do not write its file, and a failure must leave the stored name and the folder as
 * they were.
 */
#include "ui/panels/school/free_form_model.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "environment/data_environment.h"
#include "generated/s.h"
#include "interfaces/manual_executor.h"
#include "objects/school.h"
#include "persistence/atomic_file.h"
#include "support/document_testing.h"
#include "support/fake_directories.h"
#include "support/school_logo_fakes.h"
#include "ui/panels/school/free_form_panel.h"

namespace morvalen {
namespace {

namespace fs = std::filesystem;

// A document of a school of id 0 whose file lies in a fresh folder (so a write would show), the
// program's folders in that folder too, a queued picker and recorded messages.
struct FreeFormModelTest : ::testing::Test {
    // The test name is part of the path, so tests running at the same time with the same seed do
    // not share a folder.
    fs::path root = fs::temp_directory_path() /
                    ("free_form_model_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ManualExecutor executor;
    std::shared_ptr<School> school = School::create("Northfield");
    std::shared_ptr<DataEnvironment> environment =
        std::make_shared<DataEnvironment>(executor, (root / "documents" / "northfield.mvx").string(), school);
    std::shared_ptr<testing::FakeDirectories> directories = std::make_shared<testing::FakeDirectories>(root);
    std::shared_ptr<testing::QueuedLogoPicker> picker = std::make_shared<testing::QueuedLogoPicker>();
    document_testing::FakeMessages messages;
    std::shared_ptr<FreeFormModel> model;

    // The folder is emptied before the model is made, as an aborted run may have left files there
    // that would upset the checks for absent ones.
    FreeFormModelTest() {
        fs::remove_all(root);
        model = std::make_shared<FreeFormModel>(environment, directories);
        model->setPicker(picker);
        model->setPictureProbe(logoLoadsAsPicture);
        model->setMessages(&messages);
    }
    // The model goes before the environment, since disposing of it may still store pending notes
    // there. The folder is removed last.
    ~FreeFormModelTest() override {
        model->dispose();
        environment->dispose();
        fs::remove_all(root);
    }

    fs::path logos() const { return root / "support" / "logos"; }
    // Puts each change on one line as type, id and description, with "-" for an absent part, so
    // that a whole history can be compared at once.
    std::vector<std::string> records() const {
        std::vector<std::string> lines;
        for (const auto& change : environment->changeHistory()) {
            lines.push_back(change.entityType() + " | " + change.entityId().value_or("-") + " | " +
                            change.description().value_or("-"));
        }
        return lines;
    }
    // Answers the picker with path and runs the upload to its end (the copy runs on a worker).
    void upload(const std::optional<std::string>& path) {
        picker->answers.push_back(path);
        bool done = false;
        // The callback writes to a local variable by reference, which holds because this method
        // waits for it. Calling value() on the outcome brings a failure of the task itself into
        // the test; a refused picture is not one, as the model reports it as a message.
        startTask(model->uploadLogo(), [&done](TaskOutcome<void> outcome) {
            outcome.value();
            done = true;
        });
        // Waits for the worker as well as the queue; the second call then runs whatever the
        // finished upload still has queued.
        ASSERT_TRUE(executor.runUntil([&] { return done; }));
        executor.runUntilIdle();
    }
    // The order of a directory listing is not defined, so the names are sorted. The folder may not
    // exist before the first upload, and iterating over a missing one would throw.
    std::vector<std::string> logoFiles() const {
        std::vector<std::string> names;
        if (!fs::exists(logos())) return names;
        for (const auto& entry : fs::directory_iterator(logos())) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(FreeFormModelTest, NotesAreStoredWhenLeftOrWhenThePanelGoesButNeverWrittenToTheFile) {
    EXPECT_EQ(model->notesText(), "");
    // Leaving an untouched field must not turn absent notes into empty ones, nor add a record.
    model->leaveNotes();
    EXPECT_EQ(school->comments(), std::nullopt);
    EXPECT_TRUE(records().empty());

    // Two edits and one leave give a single record with the last text: typing alone stores
    // nothing.
    model->editNotes("Open");
    model->editNotes("Open day");
    EXPECT_TRUE(model->hasUnsavedNotes());
    model->leaveNotes();
    EXPECT_EQ(school->comments(), "Open day");
    EXPECT_FALSE(model->hasUnsavedNotes());
    EXPECT_EQ(records(), (std::vector<std::string>{"school | - | School comments updated"}));
    EXPECT_TRUE(environment->hasUnsavedChanges());
    EXPECT_FALSE(fs::exists(environment->filePath()));
    // Leaving again without typing sends nothing more.
    model->leaveNotes();
    EXPECT_EQ(records().size(), 1u);

    // A new panel shows the stored notes; emptying them stores "" (not absent); selecting another
    // node while the field has the focus stores the edit too.
    auto again = std::make_shared<FreeFormModel>(environment, directories);
    EXPECT_EQ(again->notesText(), "Open day");
    again->editNotes("");
    // Disposing stores the pending edit, just as leaving the field does. The second call further
    // down finds nothing pending and adds no record.
    again->dispose();
    EXPECT_EQ(school->comments(), std::optional<std::string>(""));
    EXPECT_EQ(records().size(), 2u);
    again->dispose();
    EXPECT_EQ(records().size(), 2u);
}

TEST(FreeFormLogoRules, TheEndingIsTheFilesOwnAndOneOfThePictureEndings) {
    // The ending is what follows the last dot of the file name itself, with its case kept. A dot
    // in a folder name does not count, nor does a leading one as in ".png", and of "crest.png.txt"
    // only "txt" is looked at, which is not a picture ending.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"/home/u/Pictures/crest.png", "png"},  {"/home/a/Logo.PNG", "PNG"},
        {"/home/u/crest.JPEG", "JPEG"},         {"C:crest.webp", "webp"},
        {"/home/u/a.b/crest", std::nullopt},    {"/home/u/.png", std::nullopt},
        {"/home/u/crest.", std::nullopt},       {"/home/u/crest.tiff", std::nullopt},
        {"/home/u/crest.png.txt", std::nullopt}};
    for (const auto& [path, expected] : cases) EXPECT_EQ(FreeFormModel::logoExtension(path), expected) << path;

    const std::string first = FreeFormModel::logoFileName(0, "one picture", "png");
    // The name is made of the school id, eight hex digits taken from the content, and the ending.
    // The same picture therefore gets the same name again, and a different one does not overwrite
    // it.
    EXPECT_TRUE(std::regex_match(first, std::regex("school_0_[0-9a-f]{8}\\.png"))) << first;
    EXPECT_EQ(FreeFormModel::logoFileName(0, "one picture", "png"), first);
    EXPECT_NE(FreeFormModel::logoFileName(0, "another picture", "png"), first);
    EXPECT_EQ(FreeFormModel::logoFileName(12, "one picture", "PNG").substr(0, 10), "school_12_");
}

TEST_F(FreeFormModelTest, AnUploadCopiesThePictureUnderItsOwnNameAndRemoveKeepsTheFile) {
    // Cancelling changes nothing, not even the folder.
    upload(std::string());
    EXPECT_EQ(school->logoPath(), std::nullopt);
    EXPECT_FALSE(fs::exists(logos()));
    EXPECT_EQ(model->uploadLabel(S::of()), "Upload Logo");
    ASSERT_EQ(picker->titles.size(), 1u);
    EXPECT_EQ(picker->titles.front(), "Select School Logo");
    // The endings are offered to the picker in lower case, although a file ending in ".PNG" is
    // accepted as well.
    EXPECT_EQ(picker->extensions.front(), (std::vector<std::string>{"bmp", "gif", "jpeg", "jpg", "png", "webp"}));

    const auto crest = testing::writeCrestPicture(root / "home" / "u" / "Pictures" / "crest.png");
    upload(crest.string());
    ASSERT_TRUE(school->logoPath().has_value());
    // The school stores the bare file name; logoFile joins it to the logos folder of this machine
    // when the picture is needed.
    const std::string stored = *school->logoPath();
    EXPECT_TRUE(std::regex_match(stored, std::regex("school_0_[0-9a-f]{8}\\.png"))) << stored;
    // The copy holds the same bytes as the source: the picture is not converted or scaled.
    EXPECT_EQ(readFileCapped((logos() / stored).string(), FreeFormModel::maxLogoBytes),
              readFileCapped(crest.string(), FreeFormModel::maxLogoBytes));
    EXPECT_EQ(model->logoFile(), logos() / stored);
    EXPECT_EQ(model->uploadLabel(S::of()), "Replace Logo");
    EXPECT_EQ(records(), (std::vector<std::string>{"school | - | School logo updated"}));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(fs::exists(environment->filePath()));

    // Another picture (upper-case ending) gets its own file; the first one stays.
    const auto second = testing::writeCrestPicture(root / "home" / "u" / "Logo.PNG", 0.8, 0.2, 0.1);
    upload(second.string());
    ASSERT_TRUE(school->logoPath().has_value());
    EXPECT_NE(*school->logoPath(), stored);
    EXPECT_EQ(school->logoPath()->substr(school->logoPath()->size() - 4), ".PNG");
    EXPECT_EQ(logoFiles().size(), 2u);

    // Takes the name out of the school and leaves both files on disk. The two uploads and this
    // removal together leave two records in the history.
    model->removeLogo();
    EXPECT_EQ(school->logoPath(), std::nullopt);
    EXPECT_FALSE(model->hasLogo());
    EXPECT_EQ(model->uploadLabel(S::of()), "Upload Logo");
    EXPECT_EQ(logoFiles().size(), 2u);
    EXPECT_EQ(records().size(), 2u);
    EXPECT_TRUE(environment->hasUnsavedChanges());
}

TEST_F(FreeFormModelTest, ARefusedOrFailedUploadShowsTheErrorAndKeepsTheStoredName) {
    // A name is set beforehand so that each refusal can be seen to keep it. No file of that name
    // exists in the logos folder, which therefore has to stay empty throughout.
    school->setLogoPath("school_0_previous.png");
    const std::string text = "not a picture at all";
    // Writes size times the letter x; the text above serves only for its length.
    const auto writeText = [&](const fs::path& path, std::size_t size) {
        fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out << std::string(size, 'x');
        return path.string();
    };
    const auto writeBytes = [&](const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    };
    // Opening a FIFO for reading would wait for a writer forever.
    const auto fifo = [&](const fs::path& path) {
        fs::create_directories(path.parent_path());
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        return path.string();
    };
    struct Refusal {
        std::string name;
        std::string path;
        std::string reasonPart;
    };
    // Each entry breaks one rule, and part of the expected reason shows that this rule was the one
    // that refused it. The order of the checks matters for a file that could fail several of them.
    const std::vector<Refusal> refusals = {
        {"dotted folder, no ending", writeText(root / "home" / "u" / "a.b" / "crest", 100), "does not end in"},
        {"another ending", testing::writeCrestPicture(root / "home" / "u" / "crest.tiff").string(), "does not end in"},
        {"not a picture", writeText(root / "home" / "u" / "fake.png", text.size()), "not a picture"},
        {"over 10 MB", writeText(root / "home" / "u" / "huge.png", FreeFormModel::maxLogoBytes + 1), "too large"},
        {"missing file", (root / "home" / "u" / "gone.png").string(), "Cannot read"},
        {"many pixels in a small file",
         writeBytes(root / "home" / "u" / "vast.png", testing::pngHeaderDeclaring(20000, 20000)),
         "20000 x 20000 pixels; at most 40 megapixels"},
        {"an SVG named .png",
         writeBytes(root / "home" / "u" / "drawn.png",
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"40\"><rect width=\"40\" "
                    "height=\"40\"/></svg>"),
         "not the .png picture its name says"},
        {"a PNG named .jpg", testing::writeCrestPicture(root / "home" / "u" / "crest.jpg").string(),
         "not the .jpg picture its name says"},
        {"a FIFO", fifo(root / "home" / "u" / "pipe.png"), "not a regular file"},
    };
    for (const auto& refusal : refusals) {
        // Cleared in each round, so that exactly one message belongs to the file at hand.
        messages.shown.clear();
        upload(refusal.path);
        EXPECT_EQ(school->logoPath(), "school_0_previous.png") << refusal.name;
        ASSERT_EQ(messages.shown.size(), 1u) << refusal.name;
        // The recorded message starts with its kind and title, followed by the reason; rfind with
        // position 0 checks only that start.
        EXPECT_EQ(messages.shown.front().rfind("error: Logo upload failed | ", 0), 0u) << messages.shown.front();
        EXPECT_NE(messages.shown.front().find(refusal.reasonPart), std::string::npos) << messages.shown.front();
    }
    EXPECT_TRUE(records().empty());
    EXPECT_TRUE(logoFiles().empty());

    // A copy that fails on its way to the disk leaves neither a file nor a new name.
    const auto crest = testing::writeCrestPicture(root / "home" / "u" / "crest.png");
    // Lets the write go as far as the rename and fails there, which is the last moment before the
    // copy would appear under its final name.
    const auto previous = setAtomicWriteFaultHook([](std::string_view step, const std::string&) {
        if (step == "rename") throw std::runtime_error("disk went away");
    });
    messages.shown.clear();
    upload(crest.string());
    // Put back before the checks, because a failing ASSERT leaves the test at once and the hook
    // would then break the writes of later tests.
    setAtomicWriteFaultHook(previous);
    EXPECT_EQ(school->logoPath(), "school_0_previous.png");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown.front().rfind("error: Logo upload failed | ", 0), 0u) << messages.shown.front();
    // Lists everything in the folder, so a temporary file left behind there would show as well.
    EXPECT_TRUE(logoFiles().empty());
    EXPECT_TRUE(records().empty());

    // A stored name without its file resolves to no file, and the button offers replacing it.
    EXPECT_EQ(model->logoFile(), std::nullopt);
    EXPECT_EQ(model->uploadLabel(S::of()), "Replace Logo");
    school->setLogoPath("");
    // hasLogo tells whether a name is stored, not whether it leads to a file: here it is true
    // while logoFile finds nothing.
    EXPECT_TRUE(model->hasLogo());
    EXPECT_EQ(model->logoFile(), std::nullopt);
}

}  // namespace
}  // namespace morvalen
