/*
 * Runs the import wizard in a real GTK window against a real GUIEnvironment, with scripted answers
 * in place of the file choosers. The executor is the GLib one, so pumpUntil moves the display and
 * the wizard's tasks together. Each test starts ImportWizardDialog::show, fetches the wizard
 * through current(), chooses an origin, sets the picker answers and calls next(). Outcomes are
 * read from the document windows, the messages panel or the dialog that comes up, and the task
 * from show ends when the wizard closes.
 */
#include "ui/dialogs/import/import_wizard_dialog.h"

#include <gtkmm.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "environment/gui_environment.h"
#include "environment/messages_panel.h"
#include "export/excel/xlsx_writer.h"
#include "services/fet_converter_service.h"
#include "services/storage/json_file_store.h"
#include "support/import_wizard_fakes.h"
#include "ui/dialogs/import/import_wizard_converters.h"
#include "ui/platform/glib_executor.h"
#include "ui/platform/gtk_dialogs.h"
#include "ui/theme/theme_provider.h"
#include "ui/ui_test_support.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using ui_testing::pumpFor;
using ui_testing::pumpUntil;
using ui_testing::screenshot;

const std::string wizardFetFixture = std::string(MV_SOURCE_DIR) + "/tests/data/fet/harbour_lane.fet";

// The declaration order carries lifetimes: gui is built from savePicker, and both from executor
// and window, so destruction in reverse order lets go of each user before the thing it uses.
struct ImportWizardDialogUiTest : ::testing::Test {
    // The process id keeps test processes that run side by side out of each other's folder. Tests
    // within one process use the name in turn, since TearDown removes the folder.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("mv-import-wizard-" + std::to_string(::getpid()));
    GlibExecutor executor;
    Gtk::Window window;
    std::unique_ptr<GtkSaveFilePicker> savePicker;
    std::unique_ptr<GUIEnvironment> gui;
    import_wizard_testing::ScriptedPickers pickers;
    ThemeProvider theme;

    void SetUp() override {
        std::filesystem::create_directories(folder);
        window.set_default_size(1000, 760);
        window.show_all();
        savePicker = std::make_unique<GtkSaveFilePicker>(executor, window);
        // The store factory points into the test folder, so the environment reads and writes its
        // own p.json and no settings of the user.
        gui = std::make_unique<GUIEnvironment>(
            executor, [this] { return std::make_shared<JsonFileStore>((folder / "p.json").string()); }, *savePicker);
        // Switched off before initialize() runs, so the window counts in the tests include just
        // the documents they import.
        gui->sessionRestorationEnabled = false;
        auto starting = startTask(gui->initialize());
        // A fatal failure here makes GoogleTest skip the test body, so no test works with a
        // half-started environment.
        ASSERT_TRUE(pumpUntil([&] { return starting.isDone(); }));
    }
    void TearDown() override {
        theme.apply(false);
        // The environment goes before the folder that its store and the imported documents live
        // in.
        gui->dispose();
        std::filesystem::remove_all(folder);
    }
    ImportWizardDialog::Platform platform(ImportConverterTable converters) {
        // One object plays three pickers, so a single answers list serves the source and the
        // target, in the order the wizard asks.
        return ImportWizardDialog::Platform{&pickers, &pickers, &pickers, std::move(converters)};
    }
    void shoot(Gtk::Widget& widget, const std::string& name) {
        for (const bool dark : {false, true}) {
            theme.apply(dark);
            pumpFor(150ms);
            screenshot(widget, name + (dark ? "-dark" : "-light"));
            ui_testing::expectReadableEmphasisedButtons(widget, name + (dark ? "-dark" : "-light"));
        }
        theme.apply(false);
    }
};

// Holds a real FET conversion at a gate to look at the wizard while it is busy, then lets it
// finish and follows the document and its warnings into the environment.
TEST_F(ImportWizardDialogUiTest, ConvertsAFetFileIntoANewWindowAndIsInertWhileConverting) {
    testing::Gate gate(executor);
    ImportConverterTable converters;
    // The captures live in the closure and not in the coroutine's frame, so the table that holds
    // this lambda must outlive a running conversion. The two paths are taken by value, which does
    // put them in the frame, where they last across the waits.
    converters.rows["fet"] = [this, &gate](std::string source, std::string output) -> Task<ImportConversion> {
        auto waiting = gate.wait();
        co_await waiting;
        auto converting = FetConverterService::convertFile(executor, source, output);
        FetConversionResult result = co_await converting;
        co_return ImportConversion{result.outputPath, result.result.warnings};
    };
    auto shown = startTask(ImportWizardDialog::show(window, executor, *gui, platform(std::move(converters))));
    // Available without pumping: starting the task already ran show far enough to create the
    // wizard.
    ImportWizardDialog* wizard = ImportWizardDialog::current();
    ASSERT_NE(wizard, nullptr);
    Gtk::Dialog& dialog = wizard->dialog();
    ASSERT_TRUE(pumpUntil([&] { return dialog.get_mapped(); }));
    EXPECT_TRUE(dialog.get_modal());
    EXPECT_EQ(dialog.get_title(), "Import Data");
    const auto find = [&](const std::string& name) -> Gtk::Widget* {
        // A lambda cannot call itself by name, hence the std::function with its type spelled out.
        // The search also finds hidden widgets, which the visibility checks below need.
        std::function<Gtk::Widget*(Gtk::Widget&)> search = [&](Gtk::Widget& widget) -> Gtk::Widget* {
            if (widget.get_name() == name) return &widget;
            if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
                for (auto* child : container->get_children())
                    if (auto* found = search(*child)) return found;
            }
            return nullptr;
        };
        return search(dialog);
    };
    Gtk::Widget* download = find("import-download-template");
    Gtk::Widget* busy = find("import-converting");
    ASSERT_TRUE(download && busy);
    EXPECT_FALSE(download->get_visible()) << "only for the template";
    EXPECT_FALSE(busy->get_visible());
    shoot(dialog, "import-wizard-idle");

    wizard->chooseOrigin("template");
    EXPECT_EQ(wizard->model().origin(), "template");
    EXPECT_TRUE(download->get_visible());
    pumpFor(100ms);
    shoot(dialog, "import-wizard-template");

    wizard->chooseOrigin("fet");
    EXPECT_FALSE(download->get_visible());
    const std::string target = (folder / "harbour.mvx").string();
    // The first answer is the file to read, the second the document to write; both must be in
    // place before next() asks.
    pickers.answers = {wizardFetFixture, target};
    wizard->next();
    // next() returns before the conversion is through. One waiter at the gate proves that both
    // pickers were answered and the converter was called.
    ASSERT_TRUE(pumpUntil([&] { return gate.waiting() == 1; }));
    EXPECT_TRUE(wizard->model().converting());
    EXPECT_TRUE(busy->get_visible());
    for (const char* name : {"import-origin-fet", "import-origin-vedrix", "import-next", "import-cancel"}) {
        ASSERT_NE(find(name), nullptr) << name;
        EXPECT_FALSE(find(name)->get_sensitive()) << name;
    }
    wizard->cancel();
    // gtk_window_close() queues the close for the main loop instead of acting at once, so the pump
    // after it is what makes the check on isShown() mean something.
    gtk_window_close(GTK_WINDOW(dialog.gobj()));
    pumpFor(100ms);
    EXPECT_TRUE(wizard->model().isShown()) << "Cancel, Escape and the close button are inert while converting";
    pumpFor(300ms);
    shoot(dialog, "import-wizard-converting");

    gate.open();
    ASSERT_TRUE(pumpUntil([&] { return shown.isDone(); }, 60s));
    // The wizard is gone once its task is done, so the pointer taken above is not used from here
    // on.
    EXPECT_EQ(ImportWizardDialog::current(), nullptr);
    ASSERT_EQ(gui->documentWindows().size(), 1u) << "the new document opens in its window";
    EXPECT_TRUE(gui->isFileOpen(target));
    bool imported = false;
    std::size_t infos = 0;
    // Joins the history with the messages still shown, history first, because the count below
    // depends on their order.
    auto messages = gui->messagesPanel().messageHistory();
    for (auto& message : gui->messagesPanel().messages()) messages.push_back(message);
    for (const auto& message : messages) {
        imported = imported || message.title() == "Imported: harbour.mvx";
        // Counting starts once the success message has been seen: information messages before it
        // would not count, and the five after it do.
        if (imported && message.type() == MessageType::info) ++infos;
    }
    EXPECT_TRUE(imported);
    EXPECT_EQ(infos, 5u) << "the FET conversion's warnings after the success message";
}

// The warnings of what the aSc, Additio, TimeTabler and template imports assumed or left out
// reach the user: the wizard's own converters run, and each warning is an information message.
TEST_F(ImportWizardDialogUiTest, EachImportSaysWhatItAssumedOrLeftOut) {
    // The smallest workbook that still imports, with a Notes sheet that is none of the four known
    // names and so causes the warning.
    XlsxWorkbook book;
    book.addSheet("Teachers").setCell(0, 0, "Name");
    XlsxSheet& lectures = book.addSheet("Lectures");
    const char* header[] = {"Course", "Subject", "Hours"};
    const char* row[] = {"", "Art", "1"};
    for (int c = 0; c < 3; ++c) {
        // Cells go by row and column from zero: row 0 gets the headings, row 1 a lesson of Art
        // with one hour and no course.
        lectures.setCell(0, c, header[c]);
        lectures.setCell(1, c, row[c]);
    }
    book.addSheet("Notes").setCell(0, 0, "x");
    // Each file is minimal and holds one thing its import leaves out. The students section has one
    // entry, hence "1 section(s)" and "1 entr(ies)"; the roster has the extra column Nota; Latin
    // is listed in the SB line while the one lesson is Art.
    const struct {
        const char* origin;
        const char* file;
        std::string bytes;
        const char* warning;
    } cases[] = {
        {"asc", "school.xml",
         "<timetable ascttversion=\"1\"><subject id=\"S\" name=\"Art\"/><class id=\"C\" name=\"1A\"/>"
         "<lesson id=\"L\" subjectid=\"S\" classids=\"C\"/><students><student/></students></timetable>",
         "1 section(s) of the aSc file were not imported, with 1 entr(ies): students (1)."},
        {"additio", "roster.csv", "Grup:;2A;\nAssignatura:;Art;\nNom;Nota\nOna;7\n",
         "1 roster column(s) besides the student names were not imported: Nota."},
        {"timetabler", "export.csv", "SB,Latin\nMon,1,1,C,7A,,T,Art,,,,,\n",
         "1 subject(s) of the basic data have no lesson and were not imported: Latin."},
        {"template", "filled.xlsx", book.encode(),
         "1 sheet(s) of the workbook are none of Teachers, Rooms, Courses or Lectures and were not read: Notes."},
    };
    for (const auto& c : cases) {
        const auto source = (folder / c.file).string();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the wizard reads it. Binary mode keeps the workbook's bytes unchanged.
        std::ofstream(source, std::ios::binary) << c.bytes;
        auto shown =
            startTask(ImportWizardDialog::show(window, executor, *gui, platform(standardImportConverters(executor))));
        ImportWizardDialog* wizard = ImportWizardDialog::current();
        ASSERT_NE(wizard, nullptr) << c.origin;
        wizard->chooseOrigin(c.origin);
        // The target takes the origin's name, such as asc.mvx, so the four imports write four
        // different documents.
        pickers.answers = {source, (folder / (std::string(c.origin) + ".mvx")).string()};
        wizard->next();
        ASSERT_TRUE(pumpUntil([&] { return shown.isDone(); }, 60s)) << c.origin;
        // The panel still holds the messages of earlier rounds. That does no harm, as the four
        // warnings differ and a round can match its own alone.
        auto messages = gui->messagesPanel().messageHistory();
        for (auto& message : gui->messagesPanel().messages()) messages.push_back(message);
        const bool said = std::any_of(messages.begin(), messages.end(), [&](const auto& message) {
            return message.type() == MessageType::info && message.title() == c.warning;
        });
        EXPECT_TRUE(said) << c.origin;
    }
    EXPECT_EQ(gui->documentWindows().size(), 4u) << "each import opened its document";
}

// Uses a converter that fails validation to check the listing dialog, and that answering it leads
// back to a wizard that can be used again.
TEST_F(ImportWizardDialogUiTest, ListsATemplatesUndefinedItemsInADialogOfTheirOwn) {
    ImportConverterTable converters;
    converters.rows["template"] = [](std::string, std::string) -> Task<ImportConversion> {
        throw ImportValidationError(ImportUndefinedItems{{"Ann Berg"}, {"Lab 2"}, {"5C"}});
        // Not reached, but its presence makes the lambda a coroutine, so the exception is raised
        // inside the task and not in the plain call.
        co_return ImportConversion{};
    };
    auto shown = startTask(ImportWizardDialog::show(window, executor, *gui, platform(std::move(converters))));
    ImportWizardDialog* wizard = ImportWizardDialog::current();
    ASSERT_NE(wizard, nullptr);
    wizard->chooseOrigin("template");
    // Neither file needs to exist, as this converter opens nothing.
    pickers.answers = {(folder / "filled.xlsx").string(), (folder / "filled.mvx").string()};
    wizard->next();
    Gtk::Window* listing = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        // The listing is a toplevel of its own, so it is looked for by name on each round until it
        // is on screen.
        for (auto* top : Gtk::Window::list_toplevels())
            if (top->get_name() == "import-validation" && top->get_mapped()) listing = top;
        return listing != nullptr;
    }));
    auto* message = dynamic_cast<Gtk::MessageDialog*>(listing);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->property_text().get_value(), "Import cancelled \xE2\x80\x94 fix these errors");
    const std::string body = message->property_secondary_text().get_value();
    EXPECT_NE(body.find("\xE2\x80\xA2  Teachers used in lessons but not defined in the Teachers list: Ann Berg"),
              std::string::npos);
    EXPECT_LT(body.find("Teachers"), body.find("Rooms used"));
    shoot(*listing, "import-wizard-validation");
    message->response(Gtk::RESPONSE_CLOSE);
    ASSERT_TRUE(pumpUntil([&] { return !wizard->model().converting(); }));
    EXPECT_TRUE(wizard->model().isShown()) << "the wizard stays open for the corrected file";
    // With the conversion over, cancel() works again. It ends the task from show before the
    // fixture is taken down.
    wizard->cancel();
    ASSERT_TRUE(pumpUntil([&] { return shown.isDone(); }));
}

}  // namespace
}  // namespace morvalen
