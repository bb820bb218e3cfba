/*
 * Runs a complete AppShell in a real GTK window and checks what a user would see: window size and
 * title, toasts, the question on closing, and messages for stray exceptions. The fixture builds
 * the window and its helpers first, then the shell that works on them, and nothing starts until a
 * test calls start(). Most tests go through startToRoot and then act through the shell's gui(),
 * theme() or executor(). Results arrive through the GTK main loop, so the tests pump it until a
 * condition holds, or for a fixed time when there is no condition to wait for.
 */
#include "ui/app_shell.h"

#include <gtkmm.h>

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/app_root.h"
#include "app/signed_out_startup_services.h"
#include "environment/data_environment.h"
#include "environment/gui_environment.h"
#include "objects/school.h"
#include "runner/runner_plugins.h"
#include "services/storage/json_file_store.h"
#include "ui/platform/glib_executor.h"
#include "ui/platform/gtk_dialogs.h"
#include "ui/screens/app_root_view.h"
#include "ui/shell_window_support.h"
#include "ui/theme/theme_provider.h"
#include "ui/ui_test_support.h"
#include "ui/widgets/message_toaster.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using ui_testing::HidingWindowManager;
using ui_testing::pumpFor;
using ui_testing::pumpUntil;
using ui_testing::screenshot;
using ui_testing::SignedInServices;

// The shell is built on references to the window, the container, the window manager and the screen
// retriever, so these must be made before it and outlive it.
struct AppShellUiTest : ::testing::Test {
    // The process id keeps test programs running at the same time from sharing preferences and
    // documents.
    std::filesystem::path home = std::filesystem::temp_directory_path() / ("mv-ui-" + std::to_string(::getpid()));
    Gtk::Window window;
    Gtk::EventBox container;
    std::unique_ptr<HidingWindowManager> windowManager;
    std::unique_ptr<runner::GdkScreenRetriever> screens;
    std::unique_ptr<AppShell> shell;

    AppShellUiTest() {
        std::filesystem::create_directories(home);
        // The starting title and size differ from what the shell should set, so the start-up test
        // can tell that the shell changed them.
        window.set_title("morvalen_timetable");
        window.set_default_size(1280, 720);
        container.show();
        window.add(container);
        // Realizing creates the GDK window without showing it. The window manager and screen
        // retriever below are thus built on a window that has one, while the screen stays empty
        // until the shell shows it.
        gtk_widget_realize(GTK_WIDGET(window.gobj()));
        windowManager = std::make_unique<HidingWindowManager>(window);
        screens = std::make_unique<runner::GdkScreenRetriever>(window.gobj());
        AppShellOptions options;
        options.assetsDirectory = std::string(MV_SOURCE_DIR) + "/assets";
        // Handed over as a function, so the store is made when the shell asks for it. Its file
        // lies under `home`, away from the user's own preferences.
        options.openStore = [this] { return std::make_shared<JsonFileStore>((home / "preferences.json").string()); };
        options.services = std::make_unique<SignedInServices>();
        // The options have to be moved because they own the services through a unique_ptr.
        shell = std::make_unique<AppShell>(window, container, *windowManager, *screens, std::move(options));
    }
    ~AppShellUiTest() override {
        // Members are destroyed only after this body ends, so without the reset the folder would
        // vanish while the shell still had its store there.
        shell.reset();
        std::filesystem::remove_all(home);
    }
    // Brings the shell to its main page, where most tests begin. An ASSERT in here ends only this
    // helper, not the test that called it.
    void startToRoot() {
        shell->start();
        ASSERT_TRUE(pumpUntil([&] { return shell->stage() == "root"; }, 30s));
        // Lets work still queued at the change of stage finish before the test acts.
        pumpFor(200ms);
    }
    std::string title() const { return window.get_title(); }
};

TEST_F(AppShellUiTest, StartUpShowsTheSplashThenTheRootAtEightyPercentOfTheDisplay) {
    shell->theme().apply(false);
    shell->start();
    // Both conditions matter: the stage tells how far the shell has come, but size and picture
    // need a window that is on the display.
    ASSERT_TRUE(pumpUntil([&] { return shell->stage() == "splash" && window.get_mapped(); }));
    pumpFor(300ms);
    EXPECT_EQ(title(), "Morvalen Timetable");
    int width = 0, height = 0;
    window.get_size(width, height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    screenshot(window, "splash");

    ASSERT_TRUE(pumpUntil([&] { return shell->stage() == "root"; }, 30s));
    // The new size may come later than the stage, so it is polled. 1536 by 864 is 80 percent of
    // 1920 by 1080, which means the test needs a display of that size.
    ASSERT_TRUE(pumpUntil([&] {
        window.get_size(width, height);
        return width == 1536 && height == 864;
    }));
    EXPECT_EQ(shell->rootView()->visiblePage(), "main");
    EXPECT_EQ(title(), "Morvalen Timetable");
    pumpFor(200ms);
    screenshot(window, "root-main-light");
    shell->theme().apply(true);
    pumpFor(300ms);
    screenshot(window, "root-main-dark");
    shell->theme().apply(false);

    // The least size holds against a smaller request.
    window.resize(400, 300);
    // A resize is only a request to the window system; the size read below is settled after the
    // loop has run.
    pumpFor(300ms);
    window.get_size(width, height);
    EXPECT_GE(width, 800);
    EXPECT_GE(height, 600);
}

TEST_F(AppShellUiTest, TheTitleFollowsTheActiveDocumentAndAToastShowsEachNewMessage) {
    startToRoot();
    auto& gui = shell->gui();
    std::shared_ptr<DataEnvironment> document;
    // The callback writes to a local variable, so the test waits for it before going on.
    startTask(gui.createDataEnvironment((home / "x.mvx").string()),
              [&](TaskOutcome<std::shared_ptr<DataEnvironment>> outcome) { document = outcome.value(); });
    ASSERT_TRUE(pumpUntil([&] { return document != nullptr; }));
    EXPECT_EQ(title(), "Morvalen Timetable - x.mvx");
    document->school()->setName("Changed");
    // The star marks unsaved work. Nothing is pumped between the change and this check, so the
    // title has to follow at once.
    EXPECT_EQ(title(), "Morvalen Timetable - * x.mvx");
    bool saved = false;
    startTask(document->saveToFile(), [&](TaskOutcome<void>) { saved = true; });
    ASSERT_TRUE(pumpUntil([&] { return saved; }));
    EXPECT_EQ(title(), "Morvalen Timetable - x.mvx");

    // Both are sent before the loop runs again, which makes the second replace the first.
    gui.messagesPanel().showSuccess("File opened", std::string("Successfully opened x.mvx"));
    gui.messagesPanel().showWarning("Window limit reached", std::string("Maximum of 10 windows per document reached."));
    ASSERT_TRUE(pumpUntil([&] { return shell->rootView()->toaster().currentToast() != nullptr; }));
    pumpFor(200ms);
    // One toast at a time: the newest.
    auto* toast = dynamic_cast<Gtk::Container*>(shell->rootView()->toaster().currentToast());
    ASSERT_NE(toast, nullptr);
    bool sawWarning = false;
    // A std::function rather than `auto`, because the lambda calls itself by name while it walks
    // the toast's widgets depth first.
    std::function<void(Gtk::Widget&)> find = [&](Gtk::Widget& widget) {
        if (auto* label = dynamic_cast<Gtk::Label*>(&widget); label && label->get_text() == "Window limit reached") {
            sawWarning = true;
        }
        if (auto* inner = dynamic_cast<Gtk::Container*>(&widget)) {
            for (auto* child : inner->get_children()) find(*child);
        }
    };
    find(*toast);
    EXPECT_TRUE(sawWarning);
    screenshot(window, "root-toast-light");
    shell->theme().apply(true);
    pumpFor(300ms);
    screenshot(window, "root-toast-dark");
    shell->theme().apply(false);
}

TEST_F(AppShellUiTest, ClosingWithUnsavedWorkAsksAndCancelKeepsTheWindowUntilTheNextClose) {
    startToRoot();
    auto& gui = shell->gui();
    std::shared_ptr<DataEnvironment> document;
    startTask(gui.createDataEnvironment((home / "week.mvx").string()),
              [&](TaskOutcome<std::shared_ptr<DataEnvironment>> outcome) { document = outcome.value(); });
    ASSERT_TRUE(pumpUntil([&] { return document != nullptr; }));
    // This edit is what makes the document unsaved and so makes the close ask.
    document->school()->setName("Changed");

    bool destroyed = false;
    // Despite its name the flag records that the window was hidden, which is how the test sees
    // that a close went through.
    window.signal_hide().connect([&] { destroyed = true; });
    const auto requestClose = [&] {
        GdkEvent* event = gdk_event_new(GDK_DELETE);
        // Freeing the event also releases its window, so the event needs a reference of its own.
        event->any.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
        // Sends the event down GTK's normal path, as when the user presses the window's close
        // button.
        gtk_main_do_event(event);
        gdk_event_free(event);
    };
    // Waits for the open question and answers it by position: cancel is 0, discard 1 and save 2.
    // The list must keep the order of the dialog's responses; an unknown name would leave -1.
    const auto answer = [&](const std::string& name) {
        ASSERT_TRUE(pumpUntil([] { return GtkScreenContext::openDialog() != nullptr; }));
        auto* dialog = dynamic_cast<Gtk::Dialog*>(GtkScreenContext::openDialog());
        ASSERT_NE(dialog, nullptr);
        pumpFor(150ms);
        if (name == "cancel") screenshot(*dialog, "dialog-unsaved-changes");
        int response = -1;
        const std::vector<std::string> order{"cancel", "discard", "save"};
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (order[i] == name) response = static_cast<int>(i);
        }
        dialog->response(response);
        // After "cancel" the test checks that nothing happened, and that cannot be waited for, so
        // the loop gets a fixed time to show a wrong close.
        pumpFor(100ms);
    };

    requestClose();
    answer("cancel");
    EXPECT_TRUE(window.get_visible());
    EXPECT_FALSE(destroyed);
    requestClose();
    answer("discard");
    EXPECT_TRUE(pumpUntil([&] { return destroyed; }));
}

TEST_F(AppShellUiTest, ACallbackThatThrowsGivesOneMessageAndTheProgramGoesOn) {
    startToRoot();
    // Start-up may already have left messages, so the new ones are counted from here.
    const auto before = shell->gui().messagesPanel().messages().size();
    // Only queued here; it runs when the loop is pumped. The click below calls its handler at
    // once, so the button's message comes first although this line stands before it.
    shell->executor().post([] { throw std::runtime_error("deferred task exploded"); });
    Gtk::Button button;
    button.signal_clicked().connect([] { throw std::runtime_error("button handler exploded"); });
    // An exception cannot travel through GTK's C code: glibmm catches it at the slot and gives it
    // to the registered handler, so clicked() returns normally.
    button.clicked();
    pumpFor(200ms);
    const auto messages = shell->gui().messagesPanel().messages();
    ASSERT_EQ(messages.size(), before + 2);
    EXPECT_EQ(messages[before].title(), "An Error Occurred");
    EXPECT_EQ(*messages[before + 1].description(), "An unexpected error occurred: deferred task exploded");
    EXPECT_EQ(*messages[before].description(), "An unexpected error occurred: button handler exploded");
    EXPECT_EQ(shell->stage(), "root");
}

}  // namespace
}  // namespace morvalen
