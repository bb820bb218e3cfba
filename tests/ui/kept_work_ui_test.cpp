// What a user types and edits in the real window is kept: every key typed into a text field of the
// main window arrives there and saves nothing, the Unsaved Changes question answered with Escape
// keeps the document, and a recovered back-up saved under a new name is one document that closes
// whole. Driven with XTest keys and clicks under Xvfb.

#include <gtkmm.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/signed_out_startup_services.h"
#include "environment/canvas_commands.h"
#include "environment/data_environment.h"
#include "environment/gui_environment.h"
#include "environment/messages_panel.h"
#include "objects/school.h"
#include "objects/shell_services.h"
#include "runner/runner_plugins.h"
#include "services/storage/app_preferences_service.h"
#include "services/storage/json_file_store.h"
#include "support/document_testing.h"
#include "support/shell_fakes.h"
#include "ui/app_shell.h"
#include "ui/panels/profiles/profile_management_view.h"
#include "ui/panels/profiles/profile_wizard_model.h"
#include "ui/panels/profiles/profile_wizard_view.h"
#include "ui/problems/problems_rail.h"
#include "ui/screens/main_screen.h"
#include "ui/shell_window_support.h"
#include "ui/theme/theme_provider.h"
#include "ui/toolbar/canvas_toolbar.h"
#include "ui/toolbar/toolbar_rules.h"
#include "ui/ui_test_support.h"
#include "ui/widgets/school_tree_view.h"

// Last: it pulls in Xlib.
#include "ui/xtest_input.h"

namespace morvalen {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ui_testing::forEachMappedWidget;
using ui_testing::HidingWindowManager;
using ui_testing::pumpFor;
using ui_testing::pumpUntil;
using ui_testing::SignedInServices;
using ui_testing::XTestInput;

std::string keptBytes(const fs::path& path) {
    return document_testing::readAll(path.string());
}

// Every letter, digit and punctuation mark of the keyboard, and the space.
std::string keptEveryPrintable() {
    std::string all;
    for (char c = 'a'; c <= 'z'; ++c) all += c;
    for (char c = 'A'; c <= 'Z'; ++c) all += c;
    for (char c = '0'; c <= '9'; ++c) all += c;
    all += R"( !"#$%&'()*+,-./:;<=>?@[\]^_`{|}~)";
    return all;
}

struct KeptWorkUiTest : ::testing::Test {
    fs::path home = fs::temp_directory_path() / ("kept-work-" + std::to_string(::getpid()));
    // The system's temporary folder is one inside home, so the documents beside it are not in
    // it: a document there counts as never saved, and Save asks for a name instead of writing it.
    shell_testing::TemporaryFolderAt temporaryFolder{(home / "tmp").string()};
    Gtk::Window window;
    Gtk::EventBox container;
    std::unique_ptr<HidingWindowManager> windowManager;
    std::unique_ptr<runner::GdkScreenRetriever> screens;
    std::unique_ptr<AppShell> shell;
    XTestInput input;

    void SetUp() override {
        fs::remove_all(home);
        fs::create_directories(home / "tmp");
        fs::create_directories(fs::path(MV_SCREENSHOT_DIR) / "kept_work");
        window.set_title("morvalen_timetable");
        window.set_default_size(1280, 720);
        window.move(0, 0);
        container.show();
        window.add(container);
        gtk_widget_realize(GTK_WIDGET(window.gobj()));
        windowManager = std::make_unique<HidingWindowManager>(window);
        screens = std::make_unique<runner::GdkScreenRetriever>(window.gobj());
    }
    void TearDown() override {
        shell.reset();
        fs::remove_all(home);
    }
    fs::path preferencesFile() const { return home / "preferences.json"; }
    // The demo school as a document of the user's own.
    fs::path copyOfTheDemo(const std::string& name) {
        const fs::path path = home / name;
        fs::copy_file(fs::path(MV_SOURCE_DIR) / "assets" / "data" / "demo_school.mvx", path);
        return path;
    }
    void start() {
        AppShellOptions options;
        options.assetsDirectory = std::string(MV_BUILD_DIR) + "/assets";
        const fs::path preferences = preferencesFile();
        options.openStore = [preferences] { return std::make_shared<JsonFileStore>(preferences.string()); };
        options.services = std::make_unique<SignedInServices>();
        options.wiring = StartupWiring{[] {}, [] {}, [] { shell::installLectureSessionFactory(); }};
        shell = std::make_unique<AppShell>(window, container, *windowManager, *screens, std::move(options));
        shell->theme().apply(false);
        shell->start();
        ASSERT_TRUE(pumpUntil([&] { return shell->stage() == "root" && shell->mainScreen() != nullptr; }, 40s));
        pumpFor(500ms);
        input.focus(window);
    }
    void open(const fs::path& path) {
        bool opened = false;
        startTask(canvas_commands::openDocument(shell->gui(), &shell->screenContext(), path.string()),
                  [&](TaskOutcome<std::shared_ptr<DocumentWindow>>) { opened = true; });
        ASSERT_TRUE(pumpUntil([&] { return opened && tree() != nullptr; }, 40s));
        pumpFor(800ms);
    }
    SchoolTreeView* tree() {
        SchoolTreeView* found = nullptr;
        forEachMappedWidget(window, [&](Gtk::Widget& widget) {
            if (found == nullptr) found = dynamic_cast<SchoolTreeView*>(&widget);
        });
        return found;
    }
    template <typename W = Gtk::Widget>
    W* findNamed(const std::string& name) {
        for (Gtk::Window* shown : Gtk::Window::list_toplevels()) {
            if (!shown->get_mapped()) continue;
            if (auto* found = ui_testing::findWidget<W>(*shown, name); found && found->get_mapped()) return found;
        }
        return nullptr;
    }
    Gtk::Window* shownWindowNamed(const std::string& name) {
        for (Gtk::Window* shown : Gtk::Window::list_toplevels()) {
            if (shown->get_mapped() && shown->get_name() == name) return shown;
        }
        return nullptr;
    }
    // A click on the tab of the shown notebook whose label reads title.
    bool clickTab(const std::string& title) {
        Gtk::Widget* label = nullptr;
        pumpUntil([&] {
            label = ui_testing::shownTabLabel(window, title);
            return label != nullptr;
        });
        EXPECT_NE(label, nullptr) << "no tab " << title;
        if (label == nullptr) return false;
        input.click(*label);
        pumpFor(400ms);
        return true;
    }
    bool clickTreeRow(const std::string& key) {
        auto* view = tree();
        if (view == nullptr) return false;
        view->refreshNow();
        const auto where = view->rowRectangle(key);
        EXPECT_GT(where.get_height(), 0) << key;
        if (where.get_height() <= 0) return false;
        input.moveTo(view->rowsArea(), where.get_x() + where.get_width() * 0.6,
                     where.get_y() + where.get_height() / 2.0);
        Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
        XTestFakeButtonEvent(display, 1, True, 0);
        XTestFakeButtonEvent(display, 1, False, 0);
        XFlush(display);
        pumpFor(400ms);
        return true;
    }
    Gtk::TextView* schoolComments() {
        input.click(tree()->header());
        pumpFor(300ms);
        clickTab("Comments");
        Gtk::TextView* field = nullptr;
        pumpUntil([&] { return (field = findNamed<Gtk::TextView>("school-notes")) != nullptr; });
        return field;
    }
    // The search field of the problems rail.
    Gtk::Entry* problemsSearch() {
        ProblemsRail* rail = shell->mainScreen()->problemsRail();
        if (rail == nullptr || rail->panel() == nullptr) return nullptr;
        Gtk::Entry* found = nullptr;
        forEachMappedWidget(*rail->panel(), [&](Gtk::Widget& widget) {
            auto* entry = dynamic_cast<Gtk::Entry*>(&widget);
            if (found == nullptr && entry != nullptr && entry->get_style_context()->has_class("problems-search"))
                found = entry;
        });
        return found;
    }
    // The name field of a new teachers' profile in the profile wizard.
    Gtk::Entry* newProfileName() {
        if (!clickTreeRow("branch:professors") || !clickTab("Profiles")) return nullptr;
        ProfileManagementView* profiles = nullptr;
        pumpUntil([&] {
            forEachMappedWidget(window, [&](Gtk::Widget& widget) {
                if (auto* view = dynamic_cast<ProfileManagementView*>(&widget)) profiles = view;
            });
            return profiles != nullptr && profiles->newButton() != nullptr && profiles->newButton()->get_mapped();
        });
        if (profiles == nullptr) return nullptr;
        pumpFor(200ms);
        input.click(*profiles->newButton());
        pumpUntil([&] {
            auto* wizard = profiles->wizard();
            return wizard != nullptr && !wizard->model()->isLoading() && wizard->nameField() != nullptr &&
                   wizard->nameField()->get_mapped();
        });
        pumpFor(300ms);
        return profiles->wizard() != nullptr ? profiles->wizard()->nameField() : nullptr;
    }
    // Leaves a text field the way a user does: a click into another, the problems search; the
    // comments are kept as the field is left.
    void leaveTheField() {
        Gtk::Entry* search = problemsSearch();
        ASSERT_NE(search, nullptr);
        input.click(*search);
        pumpFor(300ms);
    }
    std::vector<std::string> messageTitles() {
        std::vector<std::string> titles;
        for (const auto& message : shell->gui().messagesPanel().messages()) titles.push_back(message.title());
        return titles;
    }
    bool hasMessage(const std::string& title) {
        for (const auto& said : messageTitles()) {
            if (said == title) return true;
        }
        return false;
    }
    void shoot(const std::string& name, Gtk::Widget* what = nullptr) {
        pumpFor(200ms);
        ui_testing::screenshot(what != nullptr ? *what : window, "kept_work/" + name);
    }
    std::shared_ptr<DataEnvironment> onlyDocument() {
        const auto documents = shell->gui().dataEnvironments();
        EXPECT_EQ(documents.size(), 1u);
        return documents.empty() ? nullptr : documents.front();
    }
    // Presses the key with the modifier key held, as a user does.
    void keyWith(unsigned long modifierKeysym, unsigned long keysym) {
        Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
        const KeyCode modifier = XKeysymToKeycode(display, modifierKeysym);
        const KeyCode code = XKeysymToKeycode(display, keysym);
        ASSERT_NE(modifier, 0) << modifierKeysym;
        XTestFakeKeyEvent(display, modifier, True, 0);
        XTestFakeKeyEvent(display, code, True, 0);
        XTestFakeKeyEvent(display, code, False, 0);
        XTestFakeKeyEvent(display, modifier, False, 0);
        XFlush(display);
        pumpFor(300ms);
    }
};

TEST_F(KeptWorkUiTest, EveryKeyTypedIntoTheMainWindowsFieldsArrivesAndSavesNothing) {
    const fs::path file = copyOfTheDemo("week.mvx");
    start();
    open(file);
    const std::string before = keptBytes(file);
    const auto written = fs::last_write_time(file);
    const std::string typed = keptEveryPrintable();

    // The school's comments.
    Gtk::TextView* comments = schoolComments();
    ASSERT_NE(comments, nullptr);
    input.click(*comments);
    input.type(typed);
    EXPECT_EQ(std::string(comments->get_buffer()->get_text()), typed);
    shoot("typed-comments");

    // The problems search.
    Gtk::Entry* search = problemsSearch();
    ASSERT_NE(search, nullptr);
    input.click(*search);
    input.type(typed);
    EXPECT_EQ(std::string(search->get_text()), typed);
    shoot("typed-problems-search");
    // Emptied again, so the rail lists the problems as before.
    input.key(XK_a, true);
    input.key(XK_BackSpace);

    // A new profile's name.
    Gtk::Entry* name = newProfileName();
    ASSERT_NE(name, nullptr);
    input.click(*name);
    input.key(XK_a, true);
    input.type(typed);
    EXPECT_EQ(std::string(name->get_text()), typed);
    shoot("typed-profile-name");

    // Alt is no command key: Alt with the letter saves nothing either.
    keyWith(XK_Alt_L, XK_s);
    pumpFor(500ms);
    EXPECT_EQ(keptBytes(file), before) << "the file was written while typing";
    EXPECT_EQ(fs::last_write_time(file), written);
    EXPECT_FALSE(hasMessage("Saved: week.mvx"));

    // Control+S saves, from within the field too, and the field keeps what it holds.
    auto document = onlyDocument();
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return document->hasUnsavedChanges(); }, 5s));
    input.key(XK_s, true);
    ASSERT_TRUE(pumpUntil([&] { return keptBytes(file) != before; }, 20s));
    EXPECT_TRUE(pumpUntil([&] { return hasMessage("Saved: week.mvx"); }, 5s));
    EXPECT_EQ(std::string(name->get_text()), typed);
}

TEST_F(KeptWorkUiTest, EscapeInTheUnsavedChangesQuestionKeepsTheDocumentOpenAndChanged) {
    const fs::path file = copyOfTheDemo("week.mvx");
    start();
    open(file);
    const std::string before = keptBytes(file);
    Gtk::TextView* comments = schoolComments();
    ASSERT_NE(comments, nullptr);
    input.click(*comments);
    input.type("Open day on Friday");
    EXPECT_EQ(std::string(comments->get_buffer()->get_text()), "Open day on Friday");
    shoot("unsaved-changes-typed");
    leaveTheField();
    auto document = onlyDocument();
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return document->hasUnsavedChanges(); }, 5s));

    // Closing the document's window asks; Escape answers nothing, which is Cancel.
    auto* close = findNamed<Gtk::Button>("sub-window-close");
    ASSERT_NE(close, nullptr);
    input.click(*close);
    Gtk::Window* question = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (question = shownWindowNamed("choice-dialog")) != nullptr; }));
    pumpFor(300ms);
    auto* asked = dynamic_cast<Gtk::MessageDialog*>(question);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->property_text().get_value(), "Unsaved Changes");
    shoot("unsaved-changes-question", question);
    input.focus(*question);
    input.key(XK_Escape);
    ASSERT_TRUE(pumpUntil([&] { return shownWindowNamed("choice-dialog") == nullptr; }));
    pumpFor(500ms);
    EXPECT_EQ(shell->gui().dataEnvironments().size(), 1u);
    EXPECT_EQ(shell->gui().documentWindows().size(), 1u);
    EXPECT_EQ(shell->gui().activeDataEnvironment(), document);
    EXPECT_TRUE(document->hasUnsavedChanges());
    EXPECT_EQ(window.get_title(), "Morvalen Timetable - * week.mvx");
    EXPECT_EQ(shell->mainScreen()->layout(), "canvas");
    EXPECT_EQ(keptBytes(file), before);
    shoot("unsaved-changes-escaped");

    // Closing the main window asks the same; Escape keeps the program and the document.
    input.focus(window);
    window.close();
    ASSERT_TRUE(pumpUntil([&] { return (question = shownWindowNamed("choice-dialog")) != nullptr; }));
    pumpFor(300ms);
    input.focus(*question);
    input.key(XK_Escape);
    ASSERT_TRUE(pumpUntil([&] { return shownWindowNamed("choice-dialog") == nullptr; }));
    pumpFor(500ms);
    EXPECT_TRUE(window.get_visible());
    EXPECT_EQ(shell->gui().documentWindows().size(), 1u);
    EXPECT_TRUE(document->hasUnsavedChanges());
    EXPECT_EQ(keptBytes(file), before);
}

TEST_F(KeptWorkUiTest, ARecoveredDocumentSavedUnderANewNameIsOneDocumentThatClosesWhole) {
    // The last run left a back-up of week.mvx with work that was never saved.
    const fs::path file = copyOfTheDemo("week.mvx");
    {
        auto backup = nlohmann::ordered_json::parse(keptBytes(file));
        backup["school"]["comments"] = "Recovered notes";
        std::ofstream(home / "week.mvx.bak") << backup.dump();
        AppPreferencesService preferences;
        preferences.initialize(std::make_shared<JsonFileStore>(preferencesFile().string()));
        preferences.addRecentFile(file.string());
    }
    const std::string original = keptBytes(file);
    start();

    // "Unsaved Work Found": Recover, then the new name in the save dialog.
    Gtk::Window* recovery = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (recovery = shownWindowNamed("welcome-recovery-dialog")) != nullptr; }, 30s));
    pumpFor(300ms);
    shoot("recovery-question", recovery);
    auto* recover = findNamed<Gtk::Button>("recovery-recover");
    ASSERT_NE(recover, nullptr);
    input.focus(*recovery);
    input.click(*recover);
    Gtk::FileChooserDialog* chooser = nullptr;
    ASSERT_TRUE(
        pumpUntil([&] { return (chooser = ui_testing::shownFileChooser("Save Timetable As")) != nullptr; }, 30s));
    pumpFor(300ms);
    const fs::path renamed = home / "renamed.mvx";
    input.focus(*chooser);
    input.key(XK_l, true);
    input.key(XK_a, true);
    input.type(renamed.string());
    input.key(XK_Return);
    ASSERT_TRUE(pumpUntil([&] { return fs::exists(renamed) && tree() != nullptr; }, 30s));
    pumpFor(800ms);
    input.focus(window);
    shoot("recovered-and-renamed");

    // One document, under the new name everywhere.
    auto document = onlyDocument();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->filePath(), renamed.string());
    ASSERT_EQ(shell->gui().documentWindows().size(), 1u);
    EXPECT_EQ(shell->gui().documentWindows().front()->dataEnvironment(), document);
    EXPECT_EQ(shell->gui().activeDataEnvironment(), document);
    EXPECT_EQ(window.get_title(), "Morvalen Timetable - renamed.mvx");
    ASSERT_FALSE(shell->gui().getRecentFiles().empty());
    EXPECT_EQ(shell->gui().getRecentFiles().front(), renamed.string());
    const auto session = shell->gui().preferencesService().loadSession();
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ(session->openFilePaths, (std::vector<std::string>{renamed.string()}));
    EXPECT_EQ(document->school()->comments(), std::optional<std::string>("Recovered notes"));
    EXPECT_EQ(keptBytes(file), original);

    // An edit and the save shortcut write the new file, not the old one.
    Gtk::TextView* comments = schoolComments();
    ASSERT_NE(comments, nullptr);
    input.click(*comments);
    input.key(XK_End, true);
    input.type(" kept");
    leaveTheField();
    ASSERT_TRUE(pumpUntil([&] { return document->hasUnsavedChanges(); }, 5s));
    // Super is a key of its own on this keymap: Super+S saves where no text field has the key
    // (a text field takes Super+S as a letter).
    shell->mainScreen()->grab_focus();
    keyWith(XK_Super_L, XK_s);
    ASSERT_TRUE(pumpUntil([&] { return keptBytes(renamed).find("Recovered notes kept") != std::string::npos; }, 20s));
    EXPECT_EQ(keptBytes(file), original);

    // Closing its window closes it: nothing stays open behind the welcome screen.
    const std::string saved = keptBytes(renamed);
    auto* close = findNamed<Gtk::Button>("sub-window-close");
    ASSERT_NE(close, nullptr);
    input.click(*close);
    ASSERT_TRUE(pumpUntil([&] { return shell->mainScreen()->layout() == "welcome"; }, 10s));
    pumpFor(800ms);
    EXPECT_EQ(shownWindowNamed("choice-dialog"), nullptr);
    EXPECT_TRUE(shell->gui().dataEnvironments().empty());
    EXPECT_EQ(shell->gui().activeDataEnvironment(), nullptr);
    EXPECT_EQ(window.get_title(), "Morvalen Timetable");
    CanvasToolbar* bar = shell->toolbar();
    ASSERT_NE(bar, nullptr);
    for (const auto button : {toolbar::Button::save, toolbar::Button::check, toolbar::Button::reports}) {
        EXPECT_FALSE(bar->button(button).get_sensitive()) << static_cast<int>(button);
    }
    shoot("closed-to-welcome");
    input.focus(window);
    input.key(XK_s, true);
    pumpFor(800ms);
    EXPECT_EQ(keptBytes(renamed), saved);
    EXPECT_EQ(keptBytes(file), original);
}

}  // namespace
}  // namespace morvalen
