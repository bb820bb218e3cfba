/*
 * Drives the export dialog through real GTK widgets on a display and checks the result from three
 * sides: the widgets, the dialog's model and the files on disk. The fixture supplies a folder
 * picker, a launcher and a preference store held in memory, plus an executor that moves when a
 * test runs it. An export started by a response therefore stays pending while pumpFor handles GTK
 * events, and goes forward once settle or advance runs the executor. Tests find widgets by name,
 * so the names set by the dialog are part of what is checked here.
 */
#include "ui/dialogs/export/export_dialog.h"

#include <gtkmm.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interfaces/manual_executor.h"
#include "interfaces/open_file_picker.h"
#include "interfaces/url_launcher.h"
#include "services/localization/lookup_s.h"
#include "support/await_task.h"
#include "support/demo_fixture.h"
#include "support/document_testing.h"
#include "support/fake_directories.h"
#include "support/memory_key_value_store.h"
#include "ui/platform/glib_executor.h"
#include "ui/platform/gtk_desktop.h"
#include "ui/theme/theme_provider.h"
#include "ui/ui_test_support.h"
#include "ui/xtest_pointer.h"

namespace morvalen {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ui_testing::pumpFor;
using ui_testing::pumpUntil;
using ui_testing::screenshot;

// Answers a folder request at once with whatever answer holds, so no chooser window opens. The
// tests here leave it unset, which gives nullopt.
class ChosenFolderPicker : public FolderPicker {
public:
    std::optional<std::string> answer;
    Task<std::optional<std::string>> pickFolder(std::string, std::string) override { co_return answer; }
};

// Records the URIs in launch order instead of opening them, and returns true so the caller takes
// the launch as successful.
class OpenedUris : public UrlLauncher {
public:
    std::vector<std::string> uris;
    bool launch(const std::string& url) override {
        uris.push_back(url);
        return true;
    }
};

// Searches depth first, the root included, and returns the first match in child order or nullptr.
// Hidden widgets are found too, so a hit says nothing about what is on screen. GTK's
// get_children() leaves out internal children, so the private parts of a composite widget are not
// reached.
Gtk::Widget* findNamed(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) return &root;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) {
            if (auto* found = findNamed(*child, name)) return found;
        }
    }
    return nullptr;
}

// A widget that is missing or is no label gives a text such as "<no export-folder>", so a
// comparison fails with a readable message instead of dereferencing null.
std::string labelText(Gtk::Widget& root, const std::string& name) {
    auto* label = dynamic_cast<Gtk::Label*>(findNamed(root, name));
    return label ? std::string(label->get_text()) : "<no " + name + ">";
}

// Members are built in the order they stand in: directories and out read scratch.path(), so
// scratch must stay first. A dialog gets raw pointers to the executor, picker, clipboard and
// launcher, so it must not outlive the fixture; the tests keep theirs as locals.
struct ExportDialogUiTest : ::testing::Test {
    document_testing::ScratchDirectory scratch;
    testing::FakeDirectories directories{scratch.path()};
    ManualExecutor executor;
    Gtk::Window window;
    ThemeProvider theme;
    ChosenFolderPicker picker;
    GtkClipboard clipboard;
    OpenedUris launcher;
    std::shared_ptr<testing::MemoryKeyValueStore> store = std::make_shared<testing::MemoryKeyValueStore>();
    // GoogleTest builds a new fixture for each test, so the school is loaded afresh and no test
    // sees another's changes.
    std::shared_ptr<School> school =
        testing::loadPlacedDemoSchool(std::string(MV_SOURCE_DIR) + "/tests/data/demo_school_placed.mvx");
    fs::path out = scratch.path() / "exports";

    void SetUp() override {
        fs::create_directories(out);
        // Has to be stored before a dialog is constructed, since the dialog shows this folder from
        // the start. It also keeps the exports inside the scratch directory.
        store->setString("last_export_path", out.string());
        window.set_default_size(900, 700);
        window.show_all();
        theme.apply(false);
    }
    // Runs even when a test stopped at a failed ASSERT, so the next one begins with the light
    // theme again.
    void TearDown() override { theme.apply(false); }

    // Builds a new set on each call, so a test can change its copy, as the German dialog does with
    // strings, without touching later dialogs. The store is shared: a folder written to it before
    // construction reaches the next dialog.
    ExportDialogOptions options() {
        ExportDialogOptions given;
        given.executor = &executor;
        given.preferences = store;
        given.folderPicker = &picker;
        given.clipboard = &clipboard;
        given.launcher = &launcher;
        // The hook handles pending GTK events when it is called, which lets the display redraw in
        // the middle of long work on the same thread.
        given.resources = ExportDialogResources{MV_BUILD_DIR, &directories, YieldHook([] { pumpPendingEvents(); })};
        given.strings = lookupS("en");
        return given;
    }
    // Runs the display and the dialog's executor until done holds.
    bool settle(const std::function<bool()>& done, std::chrono::milliseconds limit = 90s) {
        // The executor and the GTK loop do not drive each other, so both have to turn here. Each
        // round empties the executor before it asks done, so a result reached in that round counts
        // at once. The 90 second default leaves room for a real export; the waits for a close pass
        // 5 seconds. A false return means the limit ran out.
        return pumpUntil(
            [&] {
                executor.runUntilIdle();
                return done();
            },
            limit);
    }
    // Takes the light picture first, then the dark one: "export-error" gives "export-error-light"
    // and "export-error-dark". The pause after each theme change lets GTK restyle and redraw
    // before the picture. The light theme is put back at the end, so the checks that follow do not
    // depend on whether pictures were taken.
    void shoot(Gtk::Widget& widget, const std::string& name) {
        for (const bool dark : {false, true}) {
            theme.apply(dark);
            pumpFor(120ms);
            screenshot(widget, name + (dark ? "-dark" : "-light"));
            ui_testing::expectReadableEmphasisedButtons(widget, name + (dark ? "-dark" : "-light"));
        }
        theme.apply(false);
    }
    // Asks for mapped rather than visible, because a widget can be marked visible while a hidden
    // parent keeps it off the screen. A missing widget gives false just as a hidden one does.
    static bool mapped(Gtk::Widget& root, const std::string& name) {
        auto* widget = findNamed(root, name);
        return widget != nullptr && widget->get_mapped();
    }
};

// Goes from the initial web layout to PDF and then to Excel in one dialog, so each step also
// checks that the options of the format before it went away.
TEST_F(ExportDialogUiTest, EachFormatShowsItsOwnOptions) {
    ExportDialog dialog(window, school, options());
    auto& box = dialog.dialog();
    pumpFor(150ms);
    EXPECT_EQ(box.get_title(), "Export Timetable");
    EXPECT_EQ(labelText(box, "export-folder"), out.string());
    EXPECT_TRUE(mapped(box, "export-folder-name"));
    EXPECT_FALSE(mapped(box, "export-file-name"));
    EXPECT_FALSE(mapped(box, "export-report-type"));
    shoot(box, "export-dialog-html");

    // Setting a radio button active emits the same toggled signal as a click and switches off the
    // rest of its group, so the dialog reacts as it would to a user.
    dynamic_cast<Gtk::RadioButton*>(findNamed(box, "export-format-pdf"))->set_active(true);
    pumpFor(150ms);
    EXPECT_EQ(dialog.model().format(), ExportFormat::pdf);
    for (const char* name : {"export-report-type", "export-page-size", "export-orientation", "export-logo",
                             "export-combine", "export-toc"}) {
        EXPECT_TRUE(mapped(box, name)) << name;
    }
    EXPECT_FALSE(mapped(box, "export-folder-name"));
    auto* report = dynamic_cast<Gtk::ComboBoxText*>(findNamed(box, "export-report-type"));
    // Choosing this report by its id has to move the page size as well: the other combo box then
    // reads A0 without having been touched.
    report->set_active_id("schoolProfessorReport");
    pumpFor(50ms);
    EXPECT_EQ(dynamic_cast<Gtk::ComboBoxText*>(findNamed(box, "export-page-size"))->get_active_text(),
              "A0 (841×1189mm)");
    report->set_active_id("individualTimetables");
    shoot(box, "export-dialog-pdf");

    dynamic_cast<Gtk::RadioButton*>(findNamed(box, "export-format-excel"))->set_active(true);
    pumpFor(150ms);
    EXPECT_TRUE(mapped(box, "export-file-name"));
    EXPECT_FALSE(mapped(box, "export-report-type"));
    // The proposed name comes from the model and is compared with the model, as the test does not
    // need to know how it is made up; the dialog adds the extension.
    auto* fileName = dynamic_cast<Gtk::Entry*>(findNamed(box, "export-file-name"));
    EXPECT_EQ(std::string(fileName->get_text()), dialog.model().defaultName() + ".xlsx");
    shoot(box, "export-dialog-excel");

    // A failed check: the error dialog on top, the dialog stays.
    dynamic_cast<Gtk::CheckButton*>(findNamed(box, "export-item-studentGroups"))->set_active(false);
    box.response(Gtk::RESPONSE_OK);
    ASSERT_TRUE(settle([&] { return dialog.messageDialog() != nullptr; }));
    EXPECT_EQ(labelText(*dialog.messageDialog(), "export-message-body"),
              "Please select at least one item type to export");
    shoot(*dialog.messageDialog(), "export-error");
    // OK on an error closes that message alone. After a successful export the same response closes
    // the export dialog too, as the PDF test shows.
    dialog.messageDialog()->response(Gtk::RESPONSE_OK);
    pumpFor(50ms);
    EXPECT_EQ(dialog.messageDialog(), nullptr);
    EXPECT_FALSE(dialog.isClosed());

    auto german = options();
    german.strings = lookupS("de");
    // A second dialog on the same window, with just the strings exchanged. Its title is compared
    // with the lookup itself, so a reworded translation does not break the test.
    ExportDialog translated(window, school, german);
    dynamic_cast<Gtk::RadioButton*>(findNamed(translated.dialog(), "export-format-pdf"))->set_active(true);
    pumpFor(100ms);
    EXPECT_EQ(translated.dialog().get_title(), lookupS("de").exportTitle());
    shoot(translated.dialog(), "export-dialog-pdf-de");
}

// Splits an export at the point where it has begun but no work is done: pumpFor leaves the
// executor alone, so the locked state can be checked without racing the export. The settle further
// down then runs the work to its end.
TEST_F(ExportDialogUiTest, APdfExportLocksTheDialogAndCountsItsFiles) {
    ExportDialog dialog(window, school, options());
    auto& box = dialog.dialog();
    dynamic_cast<Gtk::RadioButton*>(findNamed(box, "export-format-pdf"))->set_active(true);
    pumpFor(100ms);
    box.response(Gtk::RESPONSE_OK);
    pumpFor(100ms);  // the export waits for the executor: the locked dialog is on screen
    ASSERT_TRUE(dialog.model().exporting());
    for (const char* name : {"export-format-html", "export-report-type", "export-page-size", "export-browse",
                             "export-item-rooms", "export-start", "export-cancel-action", "export-combine"}) {
        // is_sensitive() takes the parents into account, so a control counts as locked whether it
        // was disabled itself or sits in a disabled container.
        EXPECT_FALSE(findNamed(box, name)->is_sensitive()) << name;
    }
    EXPECT_TRUE(mapped(box, "export-cancel-progress"));
    // For the same reason this button must not sit inside a container that is disabled during the
    // export.
    EXPECT_TRUE(findNamed(box, "export-cancel-progress")->is_sensitive());
    EXPECT_EQ(labelText(box, "export-progress-message"), "Starting export...");
    shoot(box, "export-dialog-exporting");

    ASSERT_TRUE(settle([&] { return dialog.messageDialog() != nullptr; }));
    EXPECT_EQ(labelText(*dialog.messageDialog(), "export-message-body"), "Generated 20 PDF files in:\n" + out.string());
    // The lock has to be gone while the result is still on screen, before anyone answers it.
    EXPECT_TRUE(findNamed(box, "export-start")->is_sensitive());
    shoot(*dialog.messageDialog(), "export-pdf-success");
    bool closed = false;
    // Set before the response is sent, so the close cannot be missed.
    dialog.onClosed = [&] { closed = true; };
    dialog.messageDialog()->response(Gtk::RESPONSE_OK);
    ASSERT_TRUE(settle([&] { return closed; }, 5s)) << "OK closes the export dialog too";
}

// Stacks three dialogs, the export dialog, its success message and the serving instructions, and
// then closes them from the top to show that each close takes away one dialog.
TEST_F(ExportDialogUiTest, AWebExportExplainsHowToServeItAndCopiesTheCommand) {
    ExportDialog dialog(window, school, options());
    auto& box = dialog.dialog();
    // The name becomes a folder below the chosen one, so the export goes to exports/site.
    dynamic_cast<Gtk::Entry*>(findNamed(box, "export-folder-name"))->set_text("site");
    box.response(Gtk::RESPONSE_OK);
    ASSERT_TRUE(settle([&] { return dialog.messageDialog() != nullptr; }));
    // Kept for comparing addresses later: while messageDialog() returns &success, the same dialog
    // is still up and not a second one built in its place.
    Gtk::Dialog& success = *dialog.messageDialog();
    EXPECT_EQ(success.get_title(), "Export Successful");
    EXPECT_EQ(labelText(success, "export-message-body"), "Exported 20 items to:");
    EXPECT_EQ(labelText(success, "export-message-path"), (out / "site").string());
    shoot(success, "export-web-success");

    dynamic_cast<Gtk::Button*>(findNamed(success, "export-how-to-view"))->clicked();
    pumpFor(150ms);
    ASSERT_NE(dialog.instructionsDialog(), nullptr);
    Gtk::Dialog& instructions = *dialog.instructionsDialog();
    EXPECT_EQ(instructions.get_transient_for(), &success) << "on top of the success dialog, which stays";
    EXPECT_EQ(dialog.messageDialog(), &success);
    EXPECT_EQ(labelText(instructions, "export-address"), "http://localhost:8000");
    shoot(instructions, "export-server-instructions");

    auto* copy = dynamic_cast<Gtk::Button*>(findNamed(instructions, "export-copy-linux"));
    copy->clicked();
    pumpFor(50ms);
    const auto expected = ExportDialogModel::serverInstructions((out / "site").string()).linuxCommand;
    // Reads the display's real clipboard, as the fixture passes the GTK one and no fake.
    // wait_for_text() runs the main loop until the text arrives.
    EXPECT_EQ(std::string(Gtk::Clipboard::get()->wait_for_text()), expected);
    EXPECT_EQ(std::string(copy->get_tooltip_text()), "Command copied to clipboard");
    screenshot(instructions, "export-server-instructions-copied");
    // The executor's clock is moved by hand, so the edge can be tested without waiting: the
    // confirmation still stands after 1900 ms and is gone after 1900 + 100 = 2000 ms.
    executor.advance(1900ms);
    EXPECT_EQ(std::string(copy->get_tooltip_text()), "Command copied to clipboard");
    executor.advance(100ms);
    EXPECT_EQ(std::string(copy->get_tooltip_text()), "Copy");

    dynamic_cast<Gtk::Button*>(findNamed(instructions, "export-open-folder"))->clicked();
    // Has to stop the test here, since back() on an empty vector is undefined.
    ASSERT_FALSE(launcher.uris.empty());
    // The path is absolute and brings its own leading slash, so the URI starts with three.
    EXPECT_EQ(launcher.uris.back(), "file://" + (out / "site").string());

    instructions.response(Gtk::RESPONSE_DELETE_EVENT);  // the window's close button: only this one goes
    pumpFor(50ms);
    EXPECT_EQ(dialog.instructionsDialog(), nullptr);
    EXPECT_EQ(dialog.messageDialog(), &success);
    // Closing the success message by its window button differs from answering OK: the export
    // dialog stays open for another export.
    success.response(Gtk::RESPONSE_DELETE_EVENT);
    pumpFor(50ms);
    EXPECT_EQ(dialog.messageDialog(), nullptr);
    EXPECT_FALSE(dialog.isClosed()) << "the export dialog stays open and idle";
    EXPECT_TRUE(findNamed(box, "export-start")->is_sensitive());
}

// Goes through ExportDialog::show, which hands back a task and no dialog object, so the windows
// have to be found among the toplevels by name. The task must stay unfinished until the last
// dialog is answered.
TEST_F(ExportDialogUiTest, AWorkbookExportOpensItsFolderAndShowEndsWhenTheDialogCloses) {
    auto shown = testing::launchTask(ExportDialog::show(window, school, options()));
    pumpFor(100ms);
    Gtk::Dialog* box = nullptr;
    for (auto* top : Gtk::Window::list_toplevels()) {
        // GTK lists hidden toplevels as well, so the name alone does not show that the dialog is
        // up.
        if (top->get_name() == "export-dialog" && top->get_visible()) box = dynamic_cast<Gtk::Dialog*>(top);
    }
    ASSERT_NE(box, nullptr);
    dynamic_cast<Gtk::RadioButton*>(findNamed(*box, "export-format-excel"))->set_active(true);
    dynamic_cast<Gtk::Entry*>(findNamed(*box, "export-file-name"))->set_text("Plan");
    box->response(Gtk::RESPONSE_OK);
    Gtk::Dialog* result = nullptr;
    // The search runs inside the condition because the message window does not exist until the
    // export has finished; each round looks again.
    ASSERT_TRUE(settle([&] {
        for (auto* top : Gtk::Window::list_toplevels()) {
            if (top->get_name() == "export-message" && top->get_visible()) result = dynamic_cast<Gtk::Dialog*>(top);
        }
        return result != nullptr;
    }));
    EXPECT_EQ(labelText(*result, "export-message-body"), "Saved the Excel workbook to:");
    EXPECT_EQ(labelText(*result, "export-message-path"), (out / "Plan.xlsx").string());
    EXPECT_TRUE(fs::is_regular_file(out / "Plan.xlsx"));
    shoot(*result, "export-excel-success");
    dynamic_cast<Gtk::Button*>(findNamed(*result, "export-open-folder"))->clicked();
    // Comparing the whole vector also proves that there was exactly one launch, and that it named
    // the folder and not the workbook in it.
    EXPECT_EQ(launcher.uris, std::vector<std::string>{"file://" + out.string()});
    EXPECT_TRUE(result->get_visible()) << "opening the folder leaves the dialog open";
    EXPECT_FALSE(shown->has_value());
    result->response(Gtk::RESPONSE_OK);
    ASSERT_TRUE(settle([&] { return shown->has_value(); }, 5s));
    EXPECT_TRUE((*shown)->ok());
}

// Whether every line of a wrapped label starts its text or follows a "/" or a line end; lines
// counts the lines laid out.
bool exportPathBreaksOnlyAfterSlashes(Gtk::Label& label, int& lines) {
    const std::string text = label.get_text();
    lines = 0;
    bool clean = true;
    // The list and its lines belong to the layout and are only read here, so nothing is freed.
    for (GSList* item = pango_layout_get_lines_readonly(label.get_layout()->gobj()); item != nullptr;
         item = item->next) {
        ++lines;
        // Pango counts start_index in bytes, which fits indexing the std::string. In "a/bc" a line
        // starting at 2 follows text[1] = '/' and passes, while one starting at 3 follows 'b' and
        // fails. Testing start > 0 lets the first line through and keeps start - 1 in range. Both
        // separators are ASCII, so they cannot match inside a multi-byte UTF-8 character.
        const int start = static_cast<PangoLayoutLine*>(item->data)->start_index;
        if (start > 0 && text[static_cast<std::size_t>(start) - 1] != '/' &&
            text[static_cast<std::size_t>(start) - 1] != '\n') {
            // Does not end the function, so later lines are still checked and lines ends up as the
            // full count.
            ADD_FAILURE() << "a line starts inside a name: " << text.substr(static_cast<std::size_t>(start));
            clean = false;
        }
    }
    return clean;
}

// Uses a real pointer instead of setting widgets, then switches formats back and forth: ticks and
// PDF options have to survive while their controls are hidden. Two exports into a folder with a
// long path follow, to check how the result messages name and wrap it.
TEST_F(ExportDialogUiTest, ChangingTheFormatKeepsTheTicksAndOptionsAndTheResultNamesItsFile) {
    const fs::path deep = out / "a-rather-long-folder-for-this-term" / "timetables-of-the-upper-school-2026";
    fs::create_directories(deep);
    // Replaces the folder stored by SetUp, and again must come before the dialog is built.
    store->setString("last_export_path", deep.string());
    ExportDialog dialog(window, school, options());
    auto& box = dialog.dialog();
    // The dialog has to be laid out before the pointer can aim at its widgets.
    pumpFor(200ms);
    ui_testing::RealPointer pointer;
    auto click = [&](const char* name) {
        auto* widget = findNamed(box, name);
        // A failed ASSERT leaves just this lambda; the test itself goes on.
        ASSERT_NE(widget, nullptr) << name;
        pointer.click(*widget);
        pumpFor(60ms);
    };
    auto active = [&](const char* name) {
        return dynamic_cast<Gtk::ToggleButton*>(findNamed(box, name))->get_active();
    };
    click("export-item-rooms");
    click("export-item-professors");
    click("export-format-pdf");
    ASSERT_EQ(dialog.model().format(), ExportFormat::pdf);
    // Clicks toggle, so the outcome depends on the starting state: the logo starts on and goes
    // off, while the combined file and the table of contents start off and go on.
    click("export-logo");
    click("export-combine");
    click("export-toc");
    dynamic_cast<Gtk::ComboBoxText*>(findNamed(box, "export-report-type"))->set_active_id("schoolStudentGroupReport");
    pumpFor(50ms);
    // Begins in PDF and ends there, so the PDF options are hidden for two rounds and come back in
    // the third. Inside the loop the model is asked for them; after it, the widgets are asked too.
    for (const char* format : {"export-format-excel", "export-format-html", "export-format-pdf"}) {
        click(format);
        EXPECT_TRUE(active("export-item-studentGroups")) << format;
        EXPECT_TRUE(active("export-item-rooms")) << format;
        EXPECT_TRUE(active("export-item-professors")) << format;
        EXPECT_FALSE(active("export-item-meetings")) << format;
        EXPECT_FALSE(dialog.model().includeSchoolLogo()) << format;
        EXPECT_TRUE(dialog.model().combinePdfs()) << format;
        EXPECT_TRUE(dialog.model().includeTableOfContents()) << format;
        EXPECT_EQ(dialog.model().reportType(), pdf::ReportType::schoolStudentGroupReport) << format;
    }
    EXPECT_EQ(dialog.model().selectedTypes(),
              (std::vector<ExportType>{ExportType::studentGroups, ExportType::rooms, ExportType::professors}));
    EXPECT_FALSE(active("export-logo"));
    EXPECT_TRUE(active("export-combine"));
    EXPECT_TRUE(active("export-toc"));
    EXPECT_EQ(dynamic_cast<Gtk::ComboBoxText*>(findNamed(box, "export-report-type"))->get_active_id(),
              "schoolStudentGroupReport");

    // A combined file of individual timetables: the result names the one file written.
    dynamic_cast<Gtk::ComboBoxText*>(findNamed(box, "export-report-type"))->set_active_id("individualTimetables");
    // These two clicks untick rooms and professors again, which leaves student groups alone for
    // the export.
    click("export-item-rooms");
    click("export-item-professors");
    click("export-start");
    ASSERT_TRUE(settle([&] { return dialog.messageDialog() != nullptr; }));
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(deep)) written.push_back(entry.path().filename().string());
    // The folder was created empty, so one entry means the groups went into one combined file. It
    // also makes front() below valid; the name is read from the disk and not assumed.
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(labelText(*dialog.messageDialog(), "export-message-body"), "Generated 1 PDF file in:\n" + deep.string());
    EXPECT_EQ(labelText(*dialog.messageDialog(), "export-message-path"), written.front());
    pumpFor(100ms);
    int bodyLines = 0;
    EXPECT_TRUE(exportPathBreaksOnlyAfterSlashes(
        *dynamic_cast<Gtk::Label*>(findNamed(*dialog.messageDialog(), "export-message-body")), bodyLines));
    // "Generated 1 PDF file in:" takes the first line, so three lines mean that the folder itself
    // needed at least two.
    EXPECT_GE(bodyLines, 3) << "the folder wraps under its first line";
    shoot(*dialog.messageDialog(), "export-pdf-success-one-file");
    dialog.messageDialog()->response(Gtk::RESPONSE_DELETE_EVENT);
    pumpFor(50ms);

    // The workbook's path breaks between folders only, with the file's own name whole.
    click("export-format-excel");
    auto* fileName = dynamic_cast<Gtk::Entry*>(findNamed(box, "export-file-name"));
    // The spaces matter: ordinary word wrapping could break at one of them, and the check below
    // would then report a line that starts inside the name.
    fileName->set_text("Timetable of the whole upper school");
    click("export-start");
    ASSERT_TRUE(settle([&] { return dialog.messageDialog() != nullptr; }));
    Gtk::Dialog& success = *dialog.messageDialog();
    const std::string expected = (deep / "Timetable of the whole upper school.xlsx").string();
    EXPECT_EQ(labelText(success, "export-message-path"), expected);
    EXPECT_TRUE(fs::is_regular_file(expected));
    pumpFor(100ms);
    auto* path = dynamic_cast<Gtk::Label*>(findNamed(success, "export-message-path"));
    int lines = 0;
    EXPECT_TRUE(exportPathBreaksOnlyAfterSlashes(*path, lines));
    // This label holds the path without a heading line, so two lines already show that it wrapped.
    EXPECT_GE(lines, 2) << "the long path wraps";
    shoot(success, "export-excel-success-long-path");
}

}  // namespace
}  // namespace morvalen
