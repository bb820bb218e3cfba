/*
 * Tests the model behind the export dialog without any widgets, with real exports into a scratch
 * folder and fakes for the picker, clipboard, launcher and usage events. A typical test makes a
 * model, sets its choices, runs the export to its end on a manual executor, and compares the
 * messages, logged events and files that result. Listeners watch progress while an export runs,
 * and they are also where the tests ask for a cancel. Models made in one test share a preference
 * store unless given another, so a folder remembered by one is found by the next.
 */
#include "ui/dialogs/export/export_dialog_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/clipboard.h"
#include "interfaces/manual_executor.h"
#include "interfaces/open_file_picker.h"
#include "interfaces/url_launcher.h"
#include "interfaces/usage_event_service.h"
#include "objects/school.h"
#include "services/localization/lookup_s.h"
#include "support/await_task.h"
#include "support/document_testing.h"
#include "support/export_school.h"
#include "support/fake_directories.h"
#include "support/memory_key_value_store.h"
#include "support/pdf_testing.h"

namespace morvalen {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::awaitTask;

// Answers at once with the value in its field, so no user is needed; set the answer before asking
// for a folder.
class AnsweringFolderPicker : public FolderPicker {
public:
    std::optional<std::string> answer;
    std::vector<std::string> initialFolders;
    Task<std::optional<std::string>> pickFolder(std::string, std::string initialFolder) override {
        initialFolders.push_back(initialFolder);
        co_return answer;
    }
};

class RecordingClipboard : public Clipboard {
public:
    std::vector<std::string> texts;
    void setText(const std::string& text) override { texts.push_back(text); }
};

class RecordingLauncher : public UrlLauncher {
public:
    std::vector<std::string> uris;
    bool fail = false;
    bool launch(const std::string& url) override {
        // Recorded before the possible throw, so a failed launch still leaves its address in the
        // list.
        uris.push_back(url);
        if (fail) throw std::runtime_error("no file manager");
        return true;
    }
};

class RecordingUsageEvents : public UsageEventService {
public:
    std::vector<std::string> lines;
    void log(std::string_view event, const UsageEventFields& fields) override {
        // One line per event, such as "export_attempted:pdf", with "-" in place of a format that
        // is not given.
        lines.push_back(std::string(event) + ":" + fields.format.value_or("-"));
    }
};

// A store whose every read and write fails, as a broken preferences file would.
class BrokenStore : public testing::MemoryKeyValueStore {
public:
    std::optional<std::string> getString(std::string_view) const override { throw FileSystemError("unreadable"); }
};

// The model is handed the executor, picker, clipboard and launcher that live here. The tests hold
// their models in local variables, which are gone before these members are.
struct ExportDialogModelTest : ::testing::Test {
    document_testing::ScratchDirectory scratch;
    testing::FakeDirectories directories{scratch.path()};
    ManualExecutor executor;
    AnsweringFolderPicker picker;
    RecordingClipboard clipboard;
    RecordingLauncher launcher;
    std::shared_ptr<testing::MemoryKeyValueStore> store = std::make_shared<testing::MemoryKeyValueStore>();
    std::shared_ptr<RecordingUsageEvents> events = std::make_shared<RecordingUsageEvents>();
    std::shared_ptr<School> school = testing::exportSchool();
    fs::path out = scratch.path() / "out";
    std::vector<ExportMessage> messages;

    void SetUp() override {
        fs::create_directories(out);
        // The service is installed for the whole process, not per model, so it must be in place
        // before an export starts.
        UsageEventService::install(events);
    }
    // Takes the recorder out again, so that a later test does not log into this one's list.
    void TearDown() override { UsageEventService::install(nullptr); }

    std::shared_ptr<ExportDialogModel> makeModel(S strings = lookupS("en"),
                                                 std::shared_ptr<KeyValueStore> preferences = nullptr) {
        // A null store means the fixture's shared one; a test passes its own to try out a failing
        // store.
        if (!preferences) preferences = store;
        auto model = ExportDialogModel::create(
            school, strings, ExportDialogPlatform{executor, picker, clipboard, launcher, preferences, executor.clock()},
            ExportDialogResources{MV_BUILD_DIR, &directories, {}});
        // Messages from different models gather in the same list, so a test that runs more than
        // one export clears it in between.
        model->onMessage = [this](const ExportMessage& message) { messages.push_back(message); };
        return model;
    }
    std::shared_ptr<ExportDialogModel> modelWithFolder(S strings = lookupS("en")) {
        // Written before the model is made, so that the model finds its output folder in the
        // preferences and no pick is needed.
        store->setString(ExportDialogModel::lastExportPathKey, out.string());
        return makeModel(strings);
    }
    // Returns once the export task has ended, so its messages and files can be checked straight
    // away.
    void run(ExportDialogModel& model) { awaitTask(executor, model.startExport()); }
    std::vector<std::string> bodies() const {
        std::vector<std::string> texts;
        for (const auto& message : messages) texts.push_back(message.body);
        return texts;
    }
};

TEST_F(ExportDialogModelTest, ChecksRunInOrderAndTheFirstFailureIsTheOnlyMessage) {
    const S en = lookupS("en");
    struct Case {
        const char* what;
        bool anyType;
        bool folder;
        ExportFormat format;
        std::string folderName;
        std::string fileName;
        std::string expected;
    };
    // The first case breaks two rules at once, no type and no folder, and expects just the message
    // about the type, which proves the order. The last two leave both names blank: a web export
    // complains about the folder name, a workbook about the file name.
    const std::vector<Case> cases = {
        {"no type, no folder", false, false, ExportFormat::html, "web", "a.xlsx", en.exportSelectAtLeastOneType()},
        {"no folder", true, false, ExportFormat::html, "web", "a.xlsx", en.exportSelectBaseFolder()},
        {"blank folder name", true, true, ExportFormat::html, "   ", "   ", en.exportEnterFolderName()},
        {"blank file name", true, true, ExportFormat::excel, "   ", " \t ", en.exportEnterFileName()},
    };
    for (const auto& c : cases) {
        messages.clear();
        // Without this, the folder stored for an earlier case would satisfy the folder check of a
        // later one.
        store->values.clear();
        if (c.folder) store->setString(ExportDialogModel::lastExportPathKey, out.string());
        auto model = makeModel();
        // Student groups are ticked in a new model, so removing that one tick leaves nothing
        // selected.
        if (!c.anyType) model->setSelected(ExportType::studentGroups, false);
        model->selectFormat(c.format);
        model->setFolderName(c.folderName);
        model->setFileName(c.fileName);
        run(*model);
        ASSERT_EQ(messages.size(), 1u) << c.what;
        EXPECT_EQ(messages[0].kind, ExportMessage::Kind::error) << c.what;
        EXPECT_EQ(messages[0].title, "Export Error") << c.what;
        EXPECT_EQ(messages[0].body, c.expected) << c.what;
        EXPECT_FALSE(model->exporting()) << c.what;
    }
    EXPECT_TRUE(events->lines.empty()) << "no export got past its checks";
    EXPECT_TRUE(fs::is_empty(out));
}

TEST_F(ExportDialogModelTest, TheStoredFolderIsReadTolerantlyAndBrowseRemembersTheChoice) {
    store->setString(ExportDialogModel::lastExportPathKey, "");
    EXPECT_FALSE(makeModel()->outputFolder().has_value()) << "a stored empty text is no folder";
    // A read that throws counts as no folder too, and making the model still succeeds.
    EXPECT_FALSE(makeModel(lookupS("en"), std::make_shared<BrokenStore>())->outputFolder().has_value());

    auto model = makeModel();
    picker.answer = "/srv/exports";
    awaitTask(executor, model->selectOutputFolder());
    EXPECT_EQ(model->outputFolder(), "/srv/exports");
    EXPECT_EQ(store->getString(ExportDialogModel::lastExportPathKey), "/srv/exports");
    EXPECT_EQ(makeModel()->outputFolder(), "/srv/exports") << "a reopened dialog shows the same folder";

    picker.answer = "";  // cancelled
    awaitTask(executor, model->selectOutputFolder());
    // An empty answer leaves the earlier folder in place instead of clearing it.
    EXPECT_EQ(model->outputFolder(), "/srv/exports");
    // The picker was opened at the folder chosen before.
    EXPECT_EQ(picker.initialFolders.back(), "/srv/exports");

    // With writes failing, the new choice still holds in the open model; it just cannot be
    // remembered.
    store->failWrites = true;
    picker.answer = "/srv/other";
    awaitTask(executor, model->selectOutputFolder());
    EXPECT_EQ(model->outputFolder(), "/srv/other") << "a store that cannot be written is ignored";
}

TEST_F(ExportDialogModelTest, TicksKeepTheirOrderAndPdfDefaultsFollowTheReportType) {
    auto model = makeModel();
    EXPECT_EQ(model->selectedTypes(), std::vector<ExportType>{ExportType::studentGroups});
    // Ticking again puts a type at the end: the list goes from student groups to empty, then
    // rooms, then rooms and student groups.
    model->setSelected(ExportType::studentGroups, false);
    model->setSelected(ExportType::rooms, true);
    model->setSelected(ExportType::studentGroups, true);
    EXPECT_EQ(model->selectedTypes(), (std::vector<ExportType>{ExportType::rooms, ExportType::studentGroups}));

    model->selectFormat(ExportFormat::pdf);
    EXPECT_EQ(model->pageSize(), pdf::PageSize::a4);
    model->selectReportType(pdf::ReportType::schoolProfessorReport);
    EXPECT_EQ(model->pageSize(), pdf::PageSize::a0);
    // These two choices made by hand are dropped when the format changes to HTML and back:
    // entering PDF again restores the defaults of the report type, A0 and landscape.
    model->selectPageSize(pdf::PageSize::a4);
    model->selectOrientation(pdf::PageOrientation::portrait);
    model->selectFormat(ExportFormat::html);
    model->selectFormat(ExportFormat::pdf);
    EXPECT_EQ(model->pageSize(), pdf::PageSize::a0);
    EXPECT_EQ(model->orientation(), pdf::PageOrientation::landscape);
    model->selectReportType(pdf::ReportType::individualTimetables);
    EXPECT_EQ(model->pageSize(), pdf::PageSize::a4);
    EXPECT_EQ(toString(ExportFormat::excel), "ExportFormat.excel");
}

TEST_F(ExportDialogModelTest, PdfRunsFollowTheTickOrderWithProgressSpreadOverTheRuns) {
    auto model = modelWithFolder();
    model->setSelected(ExportType::studentGroups, false);
    model->setSelected(ExportType::rooms, true);
    model->setSelected(ExportType::studentGroups, true);
    model->selectFormat(ExportFormat::pdf);
    std::vector<std::pair<std::string, double>> progress;
    bool sawStart = false;
    // Listeners get no arguments and read the state from the model. The start counts as seen only
    // if message, exporting flag and zero progress are all there in one notification.
    auto listening = model->addListener([&] {
        if (model->progressMessage() == "Starting export..." && model->exporting() && model->progress() == 0)
            sawStart = true;
        if (model->exporting() && model->progressMessage().rfind("Generating", 0) == 0)
            progress.emplace_back(model->progressMessage(), model->progress());
    });
    run(*model);
    EXPECT_TRUE(sawStart);
    // Two types share the bar, half each. The first of two room files gives (0 + 1/2) / 2 = 0.25
    // and the first student group file (1 + 1/2) / 2 = 0.75. Quarters are exact as doubles, so
    // comparing with equality works.
    const std::vector<std::pair<std::string, double>> expected = {
        {"Generating rooms PDFs (1 of 2)...", 0.25},
        {"Generating rooms PDFs (2 of 2)...", 0.5},
        {"Generating studentGroups PDFs (1 of 2)...", 0.75},
        {"Generating studentGroups PDFs (2 of 2)...", 1.0},
    };
    EXPECT_EQ(progress, expected);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, ExportMessage::Kind::pdfSuccess);
    EXPECT_EQ(messages[0].title, "PDF Export Successful");
    EXPECT_EQ(messages[0].body, "Generated 4 PDF files in:\n" + out.string());
    EXPECT_TRUE(messages[0].closesDialog);
    EXPECT_FALSE(model->exporting());
    EXPECT_EQ(events->lines, std::vector<std::string>{"export_attempted:pdf"});
}

TEST_F(ExportDialogModelTest, CombiningMakesOneFileOfIndividualTimetablesButOneRunPerTypeForSchoolReports) {
    auto model = modelWithFolder();
    // Joins the student groups that are ticked from the start, so two types go into the combined
    // file.
    model->setSelected(ExportType::professors, true);
    model->selectFormat(ExportFormat::pdf);
    model->setCombinePdfs(true);
    std::vector<std::pair<std::string, double>> progress;
    auto listening = model->addListener([&] {
        if (model->exporting() && model->progressMessage().rfind("Generating", 0) == 0)
            progress.emplace_back(model->progressMessage(), model->progress());
    });
    run(*model);
    ASSERT_EQ(progress.size(), 4u);
    // Combined, the two types form one run of 2 + 2 = 4 timetables, so the third stands at 3/4 =
    // 0.75, and the message no longer names a type.
    EXPECT_EQ(progress[2], (std::pair<std::string, double>{"Generating timetables (3 of 4)...", 0.75}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].body, "Generated 1 PDF file in:\n" + out.string());

    messages.clear();
    // Combining is still switched on here, yet a school report is made once per type, which gives
    // two files.
    model->selectReportType(pdf::ReportType::schoolProfessorReport);
    run(*model);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].body, "Generated 2 PDF files in:\n" + out.string()) << "one report per ticked type";
}

TEST_F(ExportDialogModelTest, CancelDuringTheSecondOfThreeTypesStopsBeforeTheThird) {
    auto model = modelWithFolder();
    // With the default tick first, the order is student groups, professors, rooms.
    model->setSelected(ExportType::professors, true);
    model->setSelected(ExportType::rooms, true);
    model->selectFormat(ExportFormat::pdf);
    bool sawRooms = false;
    auto listening = model->addListener([&] {
        // The cancel comes from inside a notification, so the model has to accept being called
        // back while it informs its listeners. The file just announced still counts: 2 student
        // groups + 1 professor = 3.
        if (model->progressMessage() == "Generating professors PDFs (1 of 2)...") model->cancelExport();
        if (model->progressMessage().find("rooms") != std::string::npos) sawRooms = true;
    });
    run(*model);
    EXPECT_FALSE(sawRooms);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, ExportMessage::Kind::pdfCancelled);
    EXPECT_EQ(messages[0].title, "PDF Export Cancelled");
    EXPECT_EQ(messages[0].body,
              "Export was cancelled.\nGenerated 3 PDF files before cancellation in:\n" + out.string());
    EXPECT_FALSE(model->exporting());
    EXPECT_FALSE(model->cancelling());
}

TEST_F(ExportDialogModelTest, CancelDuringWebOrWorkbookExportOnlyShowsThatItIsCancelling) {
    for (const auto format : {ExportFormat::html, ExportFormat::excel}) {
        messages.clear();
        auto model = modelWithFolder();
        model->selectFormat(format);
        // Each format gets its own folder name, such as "web ExportFormat.html", so the two rounds
        // do not share one.
        model->setFolderName("web " + toString(format));
        std::optional<std::string> messageAfterCancel;
        bool cancelHidden = false;
        auto listening = model->addListener([&] {
            // The check on cancelling makes this a single request; without it, later notifications
            // would ask again.
            if (model->exporting() && model->progress() > 0 && !model->cancelling()) {
                model->cancelExport();
                cancelHidden = !model->cancelShown();
            }
            // Overwritten on each notification while cancelling, so the final comparison also
            // shows that later progress did not replace the cancelling text.
            if (model->cancelling()) messageAfterCancel = model->progressMessage();
        });
        run(*model);
        EXPECT_EQ(messageAfterCancel, "Cancelling export...") << toString(format);
        EXPECT_TRUE(cancelHidden);
        ASSERT_EQ(messages.size(), 1u);
        // The export was not stopped: it ends with the ordinary success message of its format.
        EXPECT_EQ(messages[0].kind,
                  format == ExportFormat::html ? ExportMessage::Kind::webSuccess : ExportMessage::Kind::excelSuccess);
    }
}

TEST_F(ExportDialogModelTest, AClosedDialogLetsTheExportFinishAndShowsNothing) {
    auto model = modelWithFolder();
    model->selectFormat(ExportFormat::pdf);
    int changes = 0;
    auto listening = model->addListener([&] { ++changes; });
    // Launched rather than awaited, so that the test gets control back with the export still under
    // way and can close the dialog in the middle.
    auto running = testing::launchTask(model->startExport());
    EXPECT_TRUE(model->exporting());
    model->close();
    const int changesAtClose = changes;
    ASSERT_TRUE(executor.runUntil([&] { return running->has_value(); }));
    EXPECT_TRUE(messages.empty());
    // Closing cuts off the listeners as well as the messages, although the work goes on until the
    // task ends.
    EXPECT_EQ(changes, changesAtClose);
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 2) << "both PDFs written";
}

TEST_F(ExportDialogModelTest, WebAndWorkbookResultsNameWhereTheFilesLie) {
    auto model = modelWithFolder();
    // The spaces around the name are trimmed, so the files go to "site". No format is selected, so
    // this is the default web export.
    model->setFolderName("  site  ");
    run(*model);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, ExportMessage::Kind::webSuccess);
    EXPECT_EQ(messages[0].title, "Export Successful");
    EXPECT_EQ(messages[0].body, "Exported 2 items to:");
    EXPECT_EQ(messages[0].path, (out / "site").string());
    EXPECT_TRUE(fs::exists(out / "site" / "manifest.json"));

    // The same name again is refused by the web export: its own message, in the error dialog.
    std::ofstream(out / "taken") << "not an export";
    model->setFolderName("taken");
    messages.clear();
    run(*model);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, ExportMessage::Kind::error);
    EXPECT_EQ(messages[0].body.rfind("Export failed: ", 0), 0u) << messages[0].body;

    model->selectFormat(ExportFormat::excel);
    model->setFolderName("   ");  // not read for a workbook
    // The extension is recognised whatever its case, so "Plan.XLSX" stays as it is, while " Plan "
    // is trimmed and gets ".xlsx" added.
    for (const auto& [given, written] :
         std::vector<std::pair<std::string, std::string>>{{"Plan.XLSX", "Plan.XLSX"}, {" Plan ", "Plan.xlsx"}}) {
        messages.clear();
        model->setFileName(given);
        run(*model);
        ASSERT_EQ(messages.size(), 1u) << given;
        EXPECT_EQ(messages[0].kind, ExportMessage::Kind::excelSuccess);
        EXPECT_EQ(messages[0].body, "Saved the Excel workbook to:");
        EXPECT_EQ(messages[0].path, (out / written).string());
        EXPECT_EQ(messages[0].folder, out.string());
        EXPECT_TRUE(fs::is_regular_file(out / written));
    }
    // Four runs give four events, the refused web export included: an attempt is logged once the
    // checks pass, whether or not the export then succeeds.
    EXPECT_EQ(events->lines, (std::vector<std::string>{"export_attempted:html", "export_attempted:html",
                                                       "export_attempted:xlsx", "export_attempted:xlsx"}));

    model->openExportFolder("/srv/a b/é");
    // Slashes stay, the space becomes %20, and é is encoded byte by byte from its UTF-8 form, C3
    // A9.
    EXPECT_EQ(launcher.uris.back(), "file:///srv/a%20b/%C3%A9");
    launcher.fail = true;
    // A launcher that throws must not bring down the dialog, so the model keeps the exception to
    // itself.
    EXPECT_NO_THROW(model->openExportFolder("/srv"));
}

TEST_F(ExportDialogModelTest, AGermanInterfaceKeepsEnglishDefaultNames) {
    auto model = modelWithFolder(lookupS("de"));
    EXPECT_EQ(model->folderName(), "Timetables_Morvalen High_20250106");
    EXPECT_EQ(model->fileName(), "Timetables_Morvalen High_20250106.xlsx");
    model->setSelected(ExportType::studentGroups, false);
    run(*model);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].body, lookupS("de").exportSelectAtLeastOneType());
    // Makes sure the two languages really differ here; if they did not, the comparison above would
    // pass for an English message too.
    EXPECT_NE(messages[0].body, lookupS("en").exportSelectAtLeastOneType());
    EXPECT_TRUE(events->lines.empty());
}

TEST_F(ExportDialogModelTest, ServerCommandsStayInTheirFolderAndListenOnlyOnThisMachine) {
    // The name holds a space, both kinds of quote and a command substitution, so a slip in the
    // quoting would split the path or run x.
    const fs::path folder = scratch.path() / "it's \"$(x)\"";
    fs::create_directories(folder);
    // A program named x that leaves a mark, first on the path: running it would show.
    const fs::path bin = scratch.path() / "bin";
    fs::create_directories(bin);
    {
        // The inner block closes the script, so it is fully written before it is made executable
        // and could be run.
        std::ofstream script(bin / "x");
        script << "#!/bin/sh\ntouch \"" << (scratch.path() / "ran").string() << "\"\n";
    }
    fs::permissions(bin / "x", fs::perms::owner_all);
    const auto commands = ExportDialogModel::serverInstructions(folder.string());
    // Everything before the first " && " is the change of folder, which can then be run without
    // starting a server.
    const std::string cdPart = commands.linuxCommand.substr(0, commands.linuxCommand.find(" && "));
    EXPECT_EQ(cdPart, "cd " + shellQuoted(folder.string()));
    // The folder is quoted once for the cd, and the whole script once more for the outer sh -c, so
    // the quoting has to survive being nested.
    const std::string script = "PATH=" + shellQuoted(bin.string()) + ":$PATH; " + cdPart + " && pwd";
    const std::string output = testing::commandOutput("sh -c " + shellQuoted(script));
    // The shell prints the folder exactly as named, so nothing in it was expanded.
    EXPECT_EQ(output, folder.string() + "\n");
    EXPECT_FALSE(fs::exists(scratch.path() / "ran"));
    EXPECT_EQ(commands.linuxCommand.substr(cdPart.size()), " && python3 -m http.server 8000 --bind 127.0.0.1");
    EXPECT_NE(commands.windowsCommand.find("python -m http.server 8000 --bind 127.0.0.1"), std::string::npos);
    // The /d switch lets cd change the drive as well as the folder.
    EXPECT_EQ(commands.windowsCommand.rfind("cd /d \"", 0), 0u);
    EXPECT_EQ(commands.address, "http://localhost:8000");

    // An empty text still needs its quotes, or the shell would see no argument at all.
    EXPECT_EQ(shellQuoted(""), "''");
    // A single quote cannot be escaped inside single quotes, so the text is closed, an escaped
    // quote added, and the text opened again.
    EXPECT_EQ(shellQuoted("a'b"), "'a'\\''b'");
}

TEST_F(ExportDialogModelTest, ACopiedCommandShowsItsCheckMarkForTwoSeconds) {
    auto model = makeModel();
    auto block = model->makeCommandBlock("macOS / Linux", "cd '/srv' && python3 -m http.server 8000");
    EXPECT_EQ(block->tooltip(), "Copy");
    block->copy();
    EXPECT_EQ(clipboard.texts, std::vector<std::string>{"cd '/srv' && python3 -m http.server 8000"});
    EXPECT_TRUE(block->copied());
    EXPECT_EQ(block->tooltip(), "Command copied to clipboard");
    executor.advance(1500ms);
    block->copy();  // a second copy starts the 2 seconds again
    // The first copy's 2 seconds would have ended at 2000 ms. The second copy came at 1500 ms, so
    // the mark still shows at 3499 ms and goes at 3500 ms.
    executor.advance(1999ms);
    EXPECT_TRUE(block->copied());
    executor.advance(1ms);
    EXPECT_FALSE(block->copied());
    // Starts a fresh timer, so one is pending when the block is destroyed; moving the clock past
    // its end would reach the dead block if it were still set.
    block->copy();
    block.reset();  // a closed block leaves no timer behind
    executor.advance(3s);
}

}  // namespace
}  // namespace morvalen
