// The desktop's own file choosers opened from the modal import wizard and export dialog, driven
// with real keys and clicks: they must take the input, not the dialog below them.

#include <gtkmm.h>

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "environment/gui_environment.h"
#include "services/localization/lookup_s.h"
#include "services/storage/json_file_store.h"
#include "support/demo_fixture.h"
#include "support/memory_key_value_store.h"
#include "ui/dialogs/export/export_dialog.h"
#include "ui/dialogs/import/import_wizard_dialog.h"
#include "ui/platform/glib_executor.h"
#include "ui/platform/gtk_dialogs.h"
#include "ui/theme/theme_provider.h"
#include "ui/ui_test_support.h"

// Last: it pulls in Xlib.
#include "ui/xtest_input.h"

namespace morvalen {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ui_testing::findWidget;
using ui_testing::pumpFor;
using ui_testing::pumpUntil;
using ui_testing::screenshot;
using ui_testing::shownFileChooser;
using ui_testing::XTestInput;

// Shared ground for the picker tests: a shown main window, an executor, synthetic keyboard and
// mouse input, and a temporary folder named after the process id, so that parallel test processes
// do not share files.
struct DialogFilePickerUiTest : ::testing::Test {
    // Letters, digits, "/" and "-" only, so every character is one key of the test keyboard.
    fs::path folder = fs::temp_directory_path() / ("mv-picker-" + std::to_string(::getpid()));
    GlibExecutor executor;
    Gtk::Window window;
    ThemeProvider theme;
    XTestInput input;

    void SetUp() override {
        // A run that was cut short may have left a folder under the same process id, so it is
        // emptied before use. TearDown() removes it again.
        fs::remove_all(folder);
        fs::create_directories(folder);
        theme.apply(false);
        window.set_default_size(1000, 760);
        window.move(0, 0);
        window.show_all();
        // The window must be mapped before dialogs are placed above it and real input is sent.
        pumpUntil([&] { return window.get_mapped(); });
    }
    void TearDown() override { fs::remove_all(folder); }

    // The caller keeps its own pointer to the store, so it can read back what the dialog wrote to
    // the preferences.
    ExportDialogOptions exportOptions(std::shared_ptr<testing::MemoryKeyValueStore> store) {
        ExportDialogOptions options;
        options.executor = &executor;
        options.preferences = std::move(store);
        options.strings = lookupS("en");
        return options;
    }
    static std::shared_ptr<School> placedDemoSchool() {
        return testing::loadPlacedDemoSchool(std::string(MV_SOURCE_DIR) + "/tests/data/demo_school_placed.mvx");
    }

    // Waits for a chooser with this exact title. Each pass of the loop stores its lookup in the
    // local pointer, so a timeout returns null and callers assert on the result before using it.
    Gtk::FileChooserDialog* awaitChooser(const std::string& title) {
        Gtk::FileChooserDialog* chooser = nullptr;
        pumpUntil([&] { return (chooser = shownFileChooser(title)) != nullptr; });
        if (chooser != nullptr) pumpFor(300ms);  // its folder listing settles
        return chooser;
    }
    // Types a path into the chooser's location field.
    void typeLocation(Gtk::FileChooserDialog& chooser, const std::string& path) {
        // Keys go to whatever holds the keyboard focus, so the chooser is focused before the first
        // one is sent.
        input.focus(chooser);
        // Control+L opens the location entry of a GTK file chooser, whichever part of the chooser
        // had the focus.
        input.key(XK_l, true);
        input.key(XK_a, true);  // select what the field proposes, so the path replaces it
        input.type(path);
    }
};

TEST_F(DialogFilePickerUiTest, TheImportWizardsPickersTakeKeysAndTheImportRuns) {
    // The copy lies in the temporary folder under a short name without an underscore. The name the
    // save dialog proposes later derives from it: harbour.fet becomes harbour.mvx in the same
    // folder.
    const fs::path source = folder / "harbour.fet";
    fs::copy_file(fs::path(MV_SOURCE_DIR) / "tests" / "data" / "fet" / "harbour_lane.fet", source);
    // Declared before the environment that is handed a reference to it, so it is destroyed after
    // that environment.
    GtkSaveFilePicker documentPicker(executor, window);
    GUIEnvironment gui(
        executor, [this] { return std::make_shared<JsonFileStore>((folder / "p.json").string()); }, documentPicker);
    // Set before initialize() runs, so no earlier session is reopened and the count of one
    // document window at the end stands for the import.
    gui.sessionRestorationEnabled = false;
    auto starting = startTask(gui.initialize());
    ASSERT_TRUE(pumpUntil([&] { return starting.isDone(); }));

    auto shown = startTask(ImportWizardDialog::show(window, executor, gui));
    // Read straight after the task is started, without pumping: the wizard has to exist by the
    // time show() first suspends.
    ImportWizardDialog* wizard = ImportWizardDialog::current();
    ASSERT_NE(wizard, nullptr);
    Gtk::Dialog& box = wizard->dialog();
    ASSERT_TRUE(pumpUntil([&] { return box.get_mapped(); }));
    // With this origin chosen, pressing Next brings up the file picker.
    wizard->chooseOrigin("fet");
    auto* next = findWidget<Gtk::Button>(box, "import-next");
    ASSERT_NE(next, nullptr);

    // Escape closes the picker alone; the wizard stays with its choice.
    input.click(*next);
    Gtk::FileChooserDialog* chooser = awaitChooser("Select FET .fet File");
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->get_modal());
    // The parent has to be the wizard's own dialog, not the main window. The wizard is modal
    // itself, so a picker attached below it could lose its input to it.
    EXPECT_EQ(chooser->get_transient_for(), &box);
    input.focus(*chooser);
    input.key(XK_Escape);
    ASSERT_TRUE(pumpUntil([&] { return shownFileChooser("Select FET .fet File") == nullptr; }, 5s));
    // Gives an Escape that leaked through time to reach the wizard; without the wait, the next two
    // checks could pass too early.
    pumpFor(200ms);
    EXPECT_TRUE(wizard->model().isShown());
    EXPECT_EQ(wizard->model().origin(), "fet");

    // A typed path and Enter open the file; the save dialog takes Enter for its proposed name.
    input.click(*next);
    // The wait above saw the first picker disappear, so this lookup cannot return the cancelled
    // one.
    chooser = awaitChooser("Select FET .fet File");
    ASSERT_NE(chooser, nullptr);
    typeLocation(*chooser, source.string());
    screenshot(*chooser, "import-wizard-fet-picker");
    input.key(XK_Return);
    Gtk::FileChooserDialog* saver = awaitChooser("Save Imported Timetable As");
    ASSERT_NE(saver, nullptr) << "Enter in the picker opened the file";
    EXPECT_TRUE(saver->get_modal());
    EXPECT_EQ(saver->get_transient_for(), &box);
    // A Return that also reached the wizard would press Next, which still has its earlier role,
    // and a second picker with this title would appear.
    EXPECT_EQ(shownFileChooser("Select FET .fet File"), nullptr) << "Enter did not press the wizard's Next again";
    input.focus(*saver);
    input.key(XK_Return);

    // The task started by show() ends when the wizard is finished, so this covers reading the
    // source, building the timetable and saving it. That is why it gets 60 seconds and not the
    // usual wait.
    ASSERT_TRUE(pumpUntil([&] { return shown.isDone(); }, 60s));
    const std::string target = (folder / "harbour.mvx").string();
    EXPECT_TRUE(fs::exists(target));
    // The file on disk is not enough: the import also has to open it, in exactly one document
    // window.
    EXPECT_TRUE(gui.isFileOpen(target));
    EXPECT_EQ(gui.documentWindows().size(), 1u);
    // Shut down while the executor, the window and the temporary folder with its p.json settings
    // file still exist; TearDown() deletes the folder afterwards.
    gui.dispose();
}

TEST_F(DialogFilePickerUiTest, TheExportDialogsFolderPickerTakesATypedPath) {
    // Empty, unlike the folders of the next test, so the location field has no subfolder to
    // propose after the typed path.
    const fs::path chosen = folder / "exports";
    fs::create_directories(chosen);
    auto store = std::make_shared<testing::MemoryKeyValueStore>();
    ExportDialog dialog(window, placedDemoSchool(), exportOptions(store));
    Gtk::Dialog& box = dialog.dialog();
    ASSERT_TRUE(pumpUntil([&] { return box.get_mapped(); }));
    auto* browse = findWidget<Gtk::Button>(box, "export-browse");
    ASSERT_NE(browse, nullptr);

    // Browse sits in the dialog's scrolled column; pressing it is not what is under test.
    browse->clicked();
    Gtk::FileChooserDialog* chooser = awaitChooser("Select Export Folder");
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->get_modal());
    EXPECT_EQ(chooser->get_transient_for(), &box);
    typeLocation(*chooser, chosen.string());
    screenshot(*chooser, "export-dialog-folder-picker");
    // The typed path reached the picker's own field; its Open answers with it.
    chooser->response(Gtk::RESPONSE_ACCEPT);

    ASSERT_TRUE(pumpUntil([&] { return dialog.model().outputFolder().has_value(); }, 5s));
    // The model holds the path exactly as typed, with no trailing slash or URI form.
    EXPECT_EQ(*dialog.model().outputFolder(), chosen.string());
    // The choice is also remembered in the preferences, under the key the store is asked for here.
    EXPECT_EQ(store->getString("last_export_path").value_or(""), chosen.string());
    // Leaves time for a late event to reach the dialog before its state is checked.
    pumpFor(200ms);
    EXPECT_EQ(shownFileChooser("Select Export Folder"), nullptr);
    EXPECT_FALSE(dialog.model().exporting()) << "the click never reached the dialog's Export";
    EXPECT_FALSE(dialog.isClosed());
}

TEST_F(DialogFilePickerUiTest, AFolderTypedIntoThePickerAndOpenedIsTheExportFolder) {
    const fs::path chosen = folder / "typed";
    // The inner folder gives the location field something to complete, which is the case the Enter
    // pass below has to deal with.
    fs::create_directories(chosen / "inner");
    auto store = std::make_shared<testing::MemoryKeyValueStore>();
    ExportDialog dialog(window, placedDemoSchool(), exportOptions(store));
    Gtk::Dialog& box = dialog.dialog();
    ASSERT_TRUE(pumpUntil([&] { return box.get_mapped(); }));
    auto* browse = findWidget<Gtk::Button>(box, "export-browse");
    ASSERT_NE(browse, nullptr);

    auto* shownFolder = findWidget<Gtk::Label>(box, "export-folder");
    ASSERT_NE(shownFolder, nullptr);
    // The typed folder is taken by Enter, and by a click on Open.
    const fs::path other = folder / "second";
    fs::create_directories(other / "inner");
    // Clicking Open comes first, with "second", then Enter with "typed". The targets differ so
    // that the second pass cannot succeed on the folder left by the first.
    for (const bool clickOpen : {true, false}) {
        const fs::path& target = clickOpen ? other : chosen;
        browse->clicked();
        Gtk::FileChooserDialog* chooser = awaitChooser("Select Export Folder");
        ASSERT_NE(chooser, nullptr);
        typeLocation(*chooser, target.string());
        if (clickOpen) {
            auto* open = chooser->get_widget_for_response(Gtk::RESPONSE_ACCEPT);
            ASSERT_NE(open, nullptr);
            // Time for the chooser to take in the typed path before its Open button is judged and
            // clicked.
            pumpFor(300ms);
            screenshot(*chooser, "export-dialog-folder-typed");
            EXPECT_TRUE(open->get_sensitive());
            input.click(*open);
        } else {
            // The field proposes the folder's only subfolder, selected; Delete drops it.
            input.key(XK_Delete);
            // Return is sent after the proposal is gone; otherwise it would accept typed/inner and
            // not typed.
            input.key(XK_Return);
        }
        // Compares with the target and does not just ask for a value, since in the second pass the
        // model already holds the folder from the first.
        ASSERT_TRUE(pumpUntil([&] { return dialog.model().outputFolder().value_or("") == target.string(); }, 5s))
            << "clicked Open: " << clickOpen << ", chosen: " << dialog.model().outputFolder().value_or("none");
        // The old chooser has to be gone before the next pass, which looks one up by the same
        // title.
        ASSERT_TRUE(pumpUntil([&] { return shownFileChooser("Select Export Folder") == nullptr; }, 5s));
        EXPECT_EQ(shownFolder->get_text(), target.string());
    }
    EXPECT_FALSE(dialog.isClosed());
}

}  // namespace
}  // namespace morvalen
