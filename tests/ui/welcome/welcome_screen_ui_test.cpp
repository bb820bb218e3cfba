/*
 * Shows the real welcome screen, tour and guide dialog in a GTK window and works them by clicking
 * their buttons. Tasks and layout go through the GLib main loop, so the tests pump the loop, until
 * a condition holds or for a set time, before they look at a result that comes later. The welcome
 * dialogs and the screen object are scripted, while preferences and documents are files in a
 * scratch directory. The tour keeps shared static state, which the fixture resets before and after
 * each test.
 */
#include "ui/screens/welcome/welcome_screen.h"

#include <gtkmm.h>

#include <filesystem>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "environment/data_environment.h"
#include "environment/gui_environment.h"
#include "objects/school.h"
#include "persistence/application_factory.h"
#include "services/storage/json_file_store.h"
#include "support/document_testing.h"
#include "support/shell_fakes.h"
#include "support/welcome_fakes.h"
#include "ui/guide/guide_markdown.h"
#include "ui/guide/user_guide_dialog.h"
#include "ui/platform/glib_executor.h"
#include "ui/screens/main_screen.h"
#include "ui/theme/theme_provider.h"
#include "ui/tour/first_run_tour.h"
#include "ui/ui_test_support.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using ui_testing::pumpFor;
using ui_testing::pumpUntil;
using ui_testing::screenshot;

struct WelcomeScreenUiTest : ::testing::Test {
    document_testing::ScratchDirectory directory;
    shell_testing::TemporaryFolderAt temporaryFolder{directory.file("tmp")};
    GlibExecutor executor;
    shell_testing::QueuedSavePicker picker;
    std::shared_ptr<JsonFileStore> store = std::make_shared<JsonFileStore>(directory.file("preferences.json"));
    std::unique_ptr<GUIEnvironment> gui;
    shell_testing::ScriptedScreen screen;
    std::shared_ptr<welcome_testing::ScriptedWelcomeDialogs> dialogs =
        std::make_shared<welcome_testing::ScriptedWelcomeDialogs>();
    ThemeProvider theme;
    Gtk::Window window;
    Gtk::Overlay host;
    std::unique_ptr<MultiWindowRoot> root;
    std::shared_ptr<PanelSizePersistence> widths;

    WelcomeScreenUiTest() {
        gui = std::make_unique<GUIEnvironment>(
            executor, [this] { return store; }, picker);
        // startTask() may return before the environment is ready; ready is set by the task's
        // callback, and pumping the loop is what lets it run.
        bool ready = false;
        startTask(gui->initialize(), [&](TaskOutcome<void>) { ready = true; });
        pumpUntil([&] { return ready; });
        theme.apply(false);
        window.set_default_size(1280, 800);
        widths = std::make_shared<PanelSizePersistence>([this] { return store; });
        root = std::make_unique<MultiWindowRoot>(*gui, &screen, widths);
        host.add(*root);
        window.add(host);
        window.show_all();
        // The tour is static and outlives a fixture, so one left by an earlier test is cleared
        // before it gets this window's overlay and executor.
        FirstRunTour::reset();
        FirstRunTour::setHost(&host, &executor);
    }
    ~WelcomeScreenUiTest() override {
        // The order matters: the tour was given pointers to host and executor, and the root was
        // built on *gui, so both go before gui is disposed. The last pump lets work still queued
        // on the loop run while the members it may use exist.
        FirstRunTour::reset();
        root.reset();
        gui->dispose();
        pumpFor(50ms);
    }
    void showWelcome() {
        // The root builds the welcome screen itself through this factory and drops it when a
        // document takes over, so a test sets the gui up first and then calls this.
        root->setWelcomeFactory([this]() -> std::unique_ptr<Gtk::Widget> {
            WelcomeScreen::Options options;
            options.environment.gui = gui.get();
            options.environment.screen = &screen;
            options.environment.dialogs = dialogs;
            options.environment.assetsDirectory = std::string(MV_SOURCE_DIR) + "/assets";
            options.environment.readVersion = [] { return std::optional<std::string>("3.1.4"); };
            options.environment.startTour = [] { startTask(FirstRunTour::start(), [](TaskOutcome<void>) {}); };
            return std::make_unique<WelcomeScreen>(std::move(options));
        });
        pumpFor(300ms);
    }
    // Valid just while the root shows a welcome screen: otherwise the cast gives null and there is
    // nothing to refer to. Fetched anew on each call, since the root may have removed it in
    // between.
    WelcomeScreen& welcome() { return *dynamic_cast<WelcomeScreen*>(root->welcomeScreen()); }
    std::string savedDocument(const std::string& name) {
        const std::string path = directory.file(name);
        auto school = ApplicationFactory::createDefaultSchool();
        school->setName("Hill School");
        DataEnvironment document(executor, path, school);
        bool saved = false;
        // The task works on document and sets saved, both locals, so the function must not return
        // before the callback has run.
        startTask(document.saveToFile(), [&](TaskOutcome<void>) { saved = true; });
        pumpUntil([&] { return saved; });
        document.dispose();
        return path;
    }
};

TEST_F(WelcomeScreenUiTest, TheCardShowsVersionRecentFilesAndTheRestoreButtonOnlyWithASession) {
    const std::string first = savedDocument("north.mvx");
    const std::string second = savedDocument("south.mvx");
    gui->addRecentFile(first);
    gui->addRecentFile(second);
    showWelcome();
    ASSERT_NE(root->welcomeScreen(), nullptr);
    EXPECT_EQ(welcome().versionLabel().get_text(), "Version 3.1.4");
    EXPECT_TRUE(welcome().recentFilesShown());
    EXPECT_EQ(welcome().recentRows().size(), 2u);
    EXPECT_FALSE(welcome().restoreButton().get_visible());
    EXPECT_TRUE(welcome().logoIsImage());
    EXPECT_EQ(welcome().openFileButton().get_label(), "Open File");
    screenshot(window, "welcome-light");
    theme.apply(true);
    pumpFor(300ms);
    EXPECT_TRUE(welcome().background().drawsDark());
    screenshot(window, "welcome-dark");
    theme.apply(false);

    welcome().clearButton().clicked();
    pumpFor(100ms);
    EXPECT_FALSE(welcome().recentFilesShown());
    EXPECT_TRUE(gui->getRecentFiles().empty());

    // A saved session brings the restore button as soon as the environment notifies.
    bool saved = false;
    std::shared_ptr<DataEnvironment> document;
    startTask(gui->openFile(first), [&](TaskOutcome<std::shared_ptr<DataEnvironment>> opened) {
        document = opened.value();
        saved = true;
    });
    pumpUntil([&] { return saved; });
    pumpFor(50ms);
    EXPECT_TRUE(welcome().restoreButton().get_visible());
}

TEST_F(WelcomeScreenUiTest, TheLogoKeepsToTheLeftOfTheCardAtEveryWidth) {
    // Where there is room the logo is 30 % of the width; never into the card, none when too narrow.
    EXPECT_EQ(WelcomeScreen::logoSideFor(1920), 576);
    // 30 % of 1280 would be 384, but the room left of the card allows 330.
    EXPECT_EQ(WelcomeScreen::logoSideFor(1280), 330);
    EXPECT_EQ(WelcomeScreen::logoSideFor(640), 0);
    showWelcome();
    for (const int width : {1280, 1920}) {
        window.resize(width, 800);
        // A resize is carried out by the loop later, and the positions below are meaningless until
        // the new width has been allocated.
        ASSERT_TRUE(pumpUntil([&] { return welcome().get_allocated_width() == width; }));
        pumpFor(200ms);
        int logoRight = 0, cardLeft = 0, unused = 0;
        // The point at the logo's full width is its right edge, given here in the screen's
        // coordinates; the card's left edge follows the same way, so the two can be compared.
        welcome().logo().translate_coordinates(welcome(), welcome().logo().get_allocated_width(), 0, logoRight, unused);
        welcome().card().translate_coordinates(welcome(), 0, 0, cardLeft, unused);
        EXPECT_GT(welcome().logo().get_allocated_width(), 100) << width;
        EXPECT_LE(logoRight, cardLeft) << width;
        for (const bool dark : {false, true}) {
            theme.apply(dark);
            pumpFor(200ms);
            screenshot(window, "welcome-" + std::to_string(width) + (dark ? "-dark" : "-light"));
            ui_testing::expectReadableEmphasisedButtons(
                window, "welcome-" + std::to_string(width) + (dark ? "-dark" : "-light"));
        }
        theme.apply(false);
    }
}

TEST_F(WelcomeScreenUiTest, NewDocumentWithAStoredNameAsksNothingAndTheCanvasTakesOver) {
    gui->setAppSchoolName("Lakeside");
    showWelcome();
    welcome().newDocumentButton().clicked();
    ASSERT_TRUE(pumpUntil([&] { return !gui->documentWindows().empty(); }));
    pumpFor(100ms);
    EXPECT_EQ(root->layout(), "canvas");
    // The screen is gone with the new layout, so welcome() must not be called from here on.
    EXPECT_EQ(root->welcomeScreen(), nullptr);
    EXPECT_EQ(dialogs->schoolNameAsked, 0);
    pumpFor(300ms);
    screenshot(window, "welcome-new-document-canvas");
    std::vector<std::string> titles;
    for (const auto& message : gui->messagesPanel().messages()) titles.push_back(message.title());
    EXPECT_THAT(titles, ::testing::Contains("Created new document: Lakeside"));
}

TEST_F(WelcomeScreenUiTest, TheTourWalksItsStepsOverOwnAnchors) {
    showWelcome();
    // Anchors of our own, named as the toolbar and the tree name theirs.
    Gtk::Box bar(Gtk::ORIENTATION_HORIZONTAL, 8);
    Gtk::Button tree("Tree"), check("Check"), solve("Solve"), reports("Reports");
    tree.set_name("school-tree-place");
    check.set_name("toolbar-check");
    solve.set_name("toolbar-solve");
    reports.set_name("toolbar-reports");
    for (auto* button : {&tree, &check, &solve, &reports}) bar.pack_start(*button, false, false);
    root->toolbarPlace().pack_start(bar, false, false);
    bar.show_all();
    int checks = 0;
    int solves = 0;
    solve.signal_clicked().connect([&] { ++solves; });
    // Check is counted through the activation set for its target, Solve through the click of its
    // button, so two ways in which a guided step can act are covered.
    FirstRunTour::setDefaultActivation(FirstRunTourTarget::check, [&checks]() -> Task<void> {
        ++checks;
        co_return;
    });
    bool started = false;
    startTask(FirstRunTour::start(), [&](TaskOutcome<void>) { started = true; });
    ASSERT_TRUE(pumpUntil([&] { return started; }));
    ASSERT_TRUE(FirstRunTour::isShown());
    TourOverlay& overlay = *FirstRunTour::overlay();
    pumpFor(300ms);
    // The eight are the four numbered steps, one for each anchor, then the offer and the guided
    // tree, check and solve; the counter leaves the last four out.
    EXPECT_EQ(overlay.model().steps().size(), 8u);
    EXPECT_EQ(overlay.counterLabel().get_text(), "1 of 4");
    screenshot(window, "tour-light");
    theme.apply(true);
    overlay.primaryButton().clicked();  // to Check
    pumpFor(300ms);
    screenshot(window, "tour-dark");
    theme.apply(false);
    EXPECT_TRUE(overlay.cardLayout().hole.has_value());
    // A second start while shown does nothing.
    startTask(FirstRunTour::start(), [](TaskOutcome<void>) {});
    EXPECT_EQ(FirstRunTour::overlay(), &overlay);

    overlay.pressEscape();  // to the offer
    EXPECT_EQ(overlay.model().current().kind, TourStepKind::offer);
    overlay.primaryButton().clicked();  // Yes
    overlay.primaryButton().clicked();  // guided tree
    pumpFor(100ms);
    EXPECT_EQ(overlay.model().target(), FirstRunTourTarget::check);
    overlay.primaryButton().clicked();  // guided check
    // The guided check is a task, so the move to solve comes later through the loop; by then the
    // activation has run once.
    ASSERT_TRUE(pumpUntil([&] { return overlay.model().target() == FirstRunTourTarget::solve; }));
    EXPECT_EQ(checks, 1);
    overlay.primaryButton().clicked();  // Do it: closes, then solves
    // The tour is closed within the click itself, while the solving may follow through the loop;
    // overlay is not used after this point.
    EXPECT_FALSE(FirstRunTour::isShown());
    pumpFor(100ms);
    EXPECT_EQ(solves, 1);
}

TEST_F(WelcomeScreenUiTest, TheGuideDialogRendersTheEnglishGuide) {
    const std::string folder = std::string(MV_SOURCE_DIR) + "/assets/userguide";
    // There is no guide for the language xx, so the dialog falls back to the English one.
    auto* dialog = UserGuideDialog::open(window, folder, "xx");
    ASSERT_TRUE(pumpUntil([&] { return dialog->bodyState() == "guide"; }));
    EXPECT_EQ(dialog->source()->languageCode, "en");
    ASSERT_NE(dialog->guide(), nullptr);
    EXPECT_FALSE(dialog->guide()->shownPictures().empty());
    pumpFor(300ms);
    screenshot(*dialog, "user-guide");
    bool closed = false;
    dialog->closeButton().clicked();
    (void)closed;
    pumpFor(100ms);

    document_testing::ScratchDirectory empty;
    std::filesystem::create_directories(empty.file("guide"));
    // The file exists but holds nothing except blanks, which must count as no guide rather than
    // show an empty page.
    document_testing::writeAll(empty.file("guide") + "/user-guide-en.md", "   \n");
    auto* blank = UserGuideDialog::open(window, empty.file("guide"), "en");
    ASSERT_TRUE(pumpUntil([&] { return blank->bodyState() == "unavailable"; }));
    blank->closeButton().clicked();
    pumpFor(100ms);
}

}  // namespace
}  // namespace morvalen
