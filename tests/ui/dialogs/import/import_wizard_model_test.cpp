/*
 * Checks the import wizard's decisions without a display, on the model alone. One step of the
 * wizard asks for a source, proposes and asks for a target, runs the converter of the chosen
 * origin, then opens the document and reports. Scripted pickers feed that path, and a fake
 * environment logs the calls and messages that come out of it. A manual executor runs the tasks,
 * so a test can let a step finish or stop it halfway at a gate.
 */
#include "ui/dialogs/import/import_wizard_model.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interfaces/manual_executor.h"
#include "services/localization/app_strings.h"
#include "services/localization/lookup_s.h"
#include "support/await_task.h"
#include "support/document_testing.h"
#include "support/import_wizard_fakes.h"
#include "ui/dialogs/import/import_wizard_converters.h"

namespace morvalen {
namespace {

using import_wizard_testing::FakeWizardEnvironment;
using import_wizard_testing::scriptedConverter;
using import_wizard_testing::ScriptedPickers;

// The converters and the model's callbacks write into these members through pointers and this, so
// a model must not outlive the fixture. Tests keep theirs as locals.
struct ImportWizardModelTest : ::testing::Test {
    ManualExecutor executor;
    ScriptedPickers pickers;
    FakeWizardEnvironment environment;
    std::vector<std::string> converted;
    std::vector<std::string> written;
    // One entry per time the model asks for undefined items to be shown, each holding the lines of
    // that listing.
    std::vector<std::vector<std::string>> listed;
    bool closed = false;

    // Gives each of the eight origins a converter that succeeds without warnings and logs into
    // converted. A test exchanges the row it cares about before it passes the table to make(),
    // which moves it into the model.
    ImportConverterTable table() {
        ImportConverterTable converters;
        for (const char* key : {"vedrix", "penalara", "asc", "additio", "untis", "fet", "timetabler", "template"})
            converters.rows[key] = scriptedConverter({}, &converted);
        converters.writeTemplate = [this](std::string path) -> Task<void> {
            written.push_back(path);
            co_return;
        };
        return converters;
    }
    // Adds the two callbacks a dialog would supply: closing sets a flag, and the listing of
    // undefined items is recorded and finishes at once, as if the user had answered it.
    std::unique_ptr<ImportWizardModel> make(ImportConverterTable converters) {
        auto model = std::make_unique<ImportWizardModel>(environment, pickers.pickers(), std::move(converters));
        model->onClose = [this] { closed = true; };
        model->showValidationErrors = [this](std::vector<std::string> lines) -> Task<void> {
            listed.push_back(std::move(lines));
            co_return;
        };
        return model;
    }
    // Runs the step to its end, so it does not suit a converter held at a gate; the test for
    // closing midway launches _handleNext() itself.
    void next(ImportWizardModel& model) { testing::awaitTask(executor, model._handleNext()); }
};

// Fixes the order of the origins as well as their keys, since the checks below pick labels by
// index: 1 is penalara, 4 untis, 5 fet and 7 template.
TEST_F(ImportWizardModelTest, OffersTheEightOriginsWithVedrixChosen) {
    const auto origins = ImportWizardModel::origins(appStrings());
    std::vector<std::string> keys;
    for (const auto& origin : origins) keys.push_back(origin.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"vedrix", "penalara", "asc", "additio", "untis", "fet", "timetabler",
                                              "template"}));
    // The literal is split after \xB1 because a hex escape runs on through every hex digit, and
    // the "a" that follows would be taken as one.
    EXPECT_EQ(origins[1].label,
              "Pe\xC3\xB1"
              "alara GHC (.xml)");
    EXPECT_TRUE(origins[4].asksForFolder);
    // The two labels that are words, not product names, speak the user's language.
    const auto german = ImportWizardModel::origins(lookupS("de"));
    EXPECT_EQ(german[4].label, "Untis (GPU-Ordner)");
    EXPECT_EQ(german[7].label, "Tabellenvorlage (.xlsx)");
    EXPECT_EQ(german[5].label, "FET (.fet)");
    auto model = make(table());
    EXPECT_EQ(model->origin(), "vedrix");
    EXPECT_FALSE(model->showsTemplateDownload());
    // A key that no origin carries leaves the choice as it was, so there is a valid origin at all
    // times.
    model->selectOrigin("");
    model->selectOrigin("word");
    EXPECT_EQ(model->origin(), "vedrix");
    model->selectOrigin("template");
    EXPECT_TRUE(model->showsTemplateDownload());
}

// The proposal depends on what was picked. For a folder it lies inside and repeats the folder's
// name, with a trailing slash ignored: "/data/gpu/" gives "/data/gpu/gpu". For a file it is the
// path without its last extension, so "year.2024.fet" keeps "year.2024".
TEST_F(ImportWizardModelTest, SuggestsTheNewDocumentBesideTheSourceOrInsideTheUntisFolder) {
    const struct {
        const char* origin;
        const char* source;
        const char* pickerKind;
        const char* proposal;
    } cases[] = {{"untis", "/data/gpu export", "folder", "/data/gpu export/gpu export"},
                 {"untis", "/data/gpu/", "folder", "/data/gpu/gpu"},
                 {"fet", "/data/year.2024.fet", "open", "/data/year.2024"},
                 {"additio", "/data/1r ESO.csv", "open", "/data/1r ESO"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        pickers.calls.clear();
        // The second answer cancels the save, so each case ends right after the proposal was made
        // and no converter runs.
        pickers.answers = {std::string(c.source), std::string()};
        auto model = make(table());
        model->selectOrigin(c.origin);
        next(*model);
        // Must hold before the calls are indexed below.
        ASSERT_EQ(pickers.calls.size(), 2u);
        EXPECT_EQ(pickers.calls[0].kind, c.pickerKind);
        EXPECT_EQ(pickers.calls[1].title, "Save Imported Timetable As");
        EXPECT_EQ(pickers.calls[1].proposal, c.proposal);
        EXPECT_EQ(pickers.calls[1].extension, "mvx");
    }
    // The suggested file name carries the extension, while the picker received the proposal and
    // "mvx" separately.
    EXPECT_EQ(ImportWizardModel::suggestedTarget("untis", "/data/gpu").fileName, "gpu.mvx");
    // The log is cleared at the start of each round, so it still holds the calls of the last case,
    // additio.
    EXPECT_EQ(pickers.calls[0].title, "Select Additio .csv File");
    // Both pickers cancelled: nothing is converted and nothing is said.
    EXPECT_TRUE(converted.empty());
    EXPECT_TRUE(environment.recorded.lines.empty());
    // Here the first picker is cancelled already, so the step ends without asking for a target.
    pickers.answers = {std::string()};
    auto model = make(table());
    next(*model);
    EXPECT_TRUE(converted.empty());
    EXPECT_TRUE(environment.recorded.lines.empty());
    EXPECT_FALSE(closed);
}

// Checks the order of what follows a conversion: the document is opened, its state restored and
// its window shown, and the messages come as success first, then the warnings in the converter's
// order.
TEST_F(ImportWizardModelTest, AnImportOpensItsWindowThenShowsItsWarningsInOrder) {
    auto converters = table();
    converters.rows["fet"] = scriptedConverter({"first", "second", "third"}, &converted);
    auto model = make(std::move(converters));
    model->selectOrigin("fet");
    std::vector<bool> convertingSeen;
    // Added after selectOrigin, so the record holds only what the import itself announces; its
    // first entry must already show converting as true.
    auto listening = model->addListener([&] { convertingSeen.push_back(model->converting()); });
    pickers.answers = {std::string("/in/school.fet"), std::string("/out/school.mvx")};
    next(*model);
    EXPECT_EQ(converted, std::vector<std::string>{"/in/school.fet -> /out/school.mvx"});
    EXPECT_EQ(environment.calls, (std::vector<std::string>{"open /out/school.mvx", "restore /out/school.mvx",
                                                           "window /out/school.mvx maximized"}));
    EXPECT_EQ(environment.recorded.lines, (std::vector<std::string>{"success: Imported: school.mvx", "info: first",
                                                                    "info: second", "info: third"}));
    EXPECT_TRUE(closed);
    EXPECT_FALSE(model->isShown());
    ASSERT_FALSE(convertingSeen.empty());
    EXPECT_TRUE(convertingSeen.front());

    // With a window open already, the new one is not maximised; Vedrix shows no warnings.
    closed = false;
    // Clearing empties the log but not the fake's knowledge that a window is open, which is why
    // the expected call below lacks "maximized".
    environment.calls.clear();
    environment.recorded.lines.clear();
    auto second = make(table());
    // The target has no extension, and the message repeats the name as it was given: "Imported:
    // b".
    pickers.answers = {std::string("/in/b.hor"), std::string("/out/b")};
    next(*second);
    EXPECT_EQ(environment.calls.back(), "window /out/b");
    EXPECT_EQ(environment.recorded.lines, std::vector<std::string>{"success: Imported: b"});
}

// Runs the same model twice, as a user would after correcting the workbook: the first attempt ends
// in a listing, the second in an import.
TEST_F(ImportWizardModelTest, UndefinedTemplateItemsAreListedAndAFixedTemplateThenImports) {
    auto converters = table();
    int attempts = 0;
    converters.rows["template"] = [&attempts](std::string, std::string output) -> Task<ImportConversion> {
        // The counter lives in the test, so it carries over from one attempt to the next. The
        // third list is empty and must give no line, hence two lines below instead of three.
        if (++attempts == 1) throw ImportValidationError(ImportUndefinedItems{{"Ann", "Bo"}, {"Lab"}, {}});
        co_return ImportConversion{output, {}};
    };
    auto model = make(std::move(converters));
    model->selectOrigin("template");
    pickers.answers = {std::string("/in/t.xlsx"), std::string("/out/t.mvx")};
    next(*model);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0],
              (std::vector<std::string>{"Teachers used in lessons but not defined in the Teachers list: Ann, Bo",
                                        "Rooms used in lessons but not defined in the Rooms list: Lab"}));
    // Undefined items go to the listing alone and are not reported as a failed import as well.
    EXPECT_TRUE(environment.recorded.lines.empty());
    EXPECT_TRUE(model->isShown());
    EXPECT_FALSE(model->converting());
    // The answers are given again because a new attempt asks for both files afresh.
    pickers.answers = {std::string("/in/t.xlsx"), std::string("/out/t.mvx")};
    next(*model);
    EXPECT_EQ(environment.recorded.lines, std::vector<std::string>{"success: Imported: t.mvx"});
    EXPECT_TRUE(closed);
}

TEST_F(ImportWizardModelTest, AFailureIsReportedAndTheWizardStaysOpen) {
    auto converters = table();
    // The callable passed last runs within the conversion and throws. Its text must come out as
    // the detail behind "Import failed", and no window may open.
    converters.rows["asc"] =
        scriptedConverter({}, &converted, nullptr, [] { throw FormatError("This does not look like an aSc export"); });
    auto model = make(std::move(converters));
    model->selectOrigin("asc");
    pickers.answers = {std::string("/in/x.xml"), std::string("/out/x.mvx")};
    next(*model);
    EXPECT_EQ(environment.recorded.lines,
              std::vector<std::string>{"error: Import failed | This does not look like an aSc export"});
    EXPECT_TRUE(environment.calls.empty());
    EXPECT_TRUE(model->isShown());
    EXPECT_FALSE(model->converting());
    EXPECT_FALSE(closed);
}

// Closing does not stop a conversion that has begun. It still runs to its end, and its result, the
// warning included, is then dropped.
TEST_F(ImportWizardModelTest, ClosedWhileConvertingNothingFollows) {
    testing::Gate gate(executor);
    auto converters = table();
    converters.rows["fet"] = scriptedConverter({"w"}, &converted, &gate);
    auto model = make(std::move(converters));
    model->selectOrigin("fet");
    pickers.answers = {std::string("/in/a.fet"), std::string("/out/a.mvx")};
    // Launched instead of run through next(), which would wait for an end that cannot come while
    // the gate is shut.
    auto running = testing::launchTask(model->_handleNext());
    executor.runUntil([&] { return gate.waiting() == 1; });
    EXPECT_TRUE(model->converting());
    model->close();
    gate.open();
    // Waits for the whole step, so the empty logs below show that nothing follows and not just
    // that nothing has followed yet.
    executor.runUntil([&] { return running->has_value(); });
    EXPECT_TRUE(environment.calls.empty());
    EXPECT_TRUE(environment.recorded.lines.empty());
}

// Uses the real converters and real files, so an overwritten target would show up on disk and not
// just in a log.
TEST_F(ImportWizardModelTest, ATargetOpenInTheProgramIsLeftAloneAndNothingIsWritten) {
    document_testing::ScratchDirectory folder;
    const std::string target = folder.file("open.mvx");
    document_testing::writeAll(target, "the open school");
    const std::string source = folder.file("roster.csv");
    document_testing::writeAll(source, "Grup:;1A\nNom\nAna\n");
    // Makes the fake environment report the target as open. The wizard then says so and closes,
    // although nothing was imported.
    environment.openPaths.push_back(target);
    auto model = make(standardImportConverters(executor));
    model->selectOrigin("additio");
    pickers.answers = {source, target};
    next(*model);
    EXPECT_EQ(environment.recorded.lines, std::vector<std::string>{"info: Imported file is already open"});
    // The text written above is no valid document, so finding it unchanged proves that the
    // converter did not write there.
    EXPECT_EQ(document_testing::readAll(target), "the open school");
    EXPECT_TRUE(environment.calls.empty());
    EXPECT_TRUE(closed);

    // The same real row imports onto a free path.
    closed = false;
    environment.recorded.lines.clear();
    auto again = make(standardImportConverters(executor));
    again->selectOrigin("additio");
    pickers.answers = {source, folder.file("new.mvx")};
    next(*again);
    EXPECT_EQ(environment.calls.front(), "open " + folder.file("new.mvx"));
    // Looks at the first line alone, which leaves room for warnings from the real converter after
    // it.
    EXPECT_EQ(environment.recorded.lines.front(), "success: Imported: new.mvx");
    EXPECT_TRUE(std::filesystem::exists(folder.file("new.mvx")));
}

// Saving the blank template asks for one path and has its own messages; it does not run a
// converter or close the wizard.
TEST_F(ImportWizardModelTest, DownloadTemplateWritesTheBlankTemplateWhereChosen) {
    auto model = make(table());
    model->selectOrigin("template");
    pickers.answers = {std::string("/out/blank.xlsx")};
    testing::awaitTask(executor, model->_downloadTemplate());
    ASSERT_EQ(pickers.calls.size(), 1u);
    EXPECT_EQ(pickers.calls[0].title, "Save template as");
    EXPECT_EQ(pickers.calls[0].proposal, "morvalen-import-template");
    EXPECT_EQ(pickers.calls[0].extension, "xlsx");
    EXPECT_EQ(written, std::vector<std::string>{"/out/blank.xlsx"});
    EXPECT_EQ(environment.recorded.lines,
              std::vector<std::string>{"success: Template saved \xE2\x80\x94 fill it in, then import it"});

    auto failing = table();
    failing.writeTemplate = [](std::string) -> Task<void> {
        throw FileSystemError("Permission denied");
        // Not reached; it makes the lambda a coroutine, so the error is raised inside the task
        // that the model awaits.
        co_return;
    };
    environment.recorded.lines.clear();
    auto other = make(std::move(failing));
    pickers.answers = {std::string("/out/blank.xlsx")};
    testing::awaitTask(executor, other->_downloadTemplate());
    // A template that cannot be written is reported under the same title as a failed import, with
    // the error's text as detail.
    EXPECT_EQ(environment.recorded.lines, std::vector<std::string>{"error: Import failed | Permission denied"});
    EXPECT_TRUE(other->isShown());
}

}  // namespace
}  // namespace morvalen
