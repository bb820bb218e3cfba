/*
 * Opens the board's small dialogs over a plain window and answers them as a user would. Each
 * dialog is started as a task that ends only once the dialog is answered, so a test starts it,
 * pumps the main loop until a window of the known name is visible, and then presses a button or
 * activates a row. The outcome arrives in a callback that sets a flag, and the test pumps again
 * until it is set. Dialogs and their parts are found by widget name, so renaming one breaks these
 * tests.
 */
#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "objects/professor.h"
#include "ui/dialogs/copy_result_dialog.h"
#include "ui/dialogs/copy_source_dialog.h"
#include "ui/dialogs/free_remove_dialog.h"
#include "ui/platform/glib_executor.h"
#include "ui/theme/theme_provider.h"
#include "ui/ui_test_support.h"

namespace morvalen {
namespace {

using ui_testing::pumpUntil;
using ui_testing::screenshot;

// The open dialog of that name, or null.
Gtk::Dialog* openDialogNamed(const std::string& name) {
    for (auto* window : Gtk::Window::list_toplevels()) {
        // The visible check passes over a dialog that is already closed but still listed by GTK.
        if (window->get_name() == name && window->get_visible()) return dynamic_cast<Gtk::Dialog*>(window);
    }
    return nullptr;
}

// Searches depth first, starting with `root` itself, and gives the first widget with that name and
// type. A child with the right name but another type does not end the search; its siblings are
// still tried.
template <typename T>
T* childNamed(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) return dynamic_cast<T*>(&root);
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) {
            if (auto* found = childNamed<T>(*child, name)) return found;
        }
    }
    return nullptr;
}

// The window is there only as the parent of the dialogs.
struct BoardDialogsUiTest : ::testing::Test {
    GlibExecutor executor;
    ThemeProvider theme;
    Gtk::Window window;

    BoardDialogsUiTest() {
        theme.apply(false);
        window.set_default_size(600, 400);
        window.show_all();
    }

    // Opens the question, answers it with the named button, or with the window's close button for
    // "close", and returns what the task gave. An empty result means that no choice was made.
    std::optional<FreeRemoveChoice> askFreeRemove(const std::string& button) {
        // A flag apart from the answer, because an empty answer is a valid outcome and cannot show
        // that the task has ended.
        bool done = false;
        std::optional<FreeRemoveChoice> answer;
        // Returns while the dialog is still open. The callback refers to the locals above, so the
        // function waits for `done` before it returns.
        startTask(showFreeRemoveDialog(&window, executor, "Free or remove sessions", "Remove all sessions?",
                                       "Free (keep position)", "Remove from timetable", "Cancel"),
                  [&](TaskOutcome<std::optional<FreeRemoveChoice>> outcome) {
                      answer = outcome.value();
                      done = true;
                  });
        // EXPECT and not ASSERT, since ASSERT can only be used in functions that return void.
        EXPECT_TRUE(pumpUntil([&] { return openDialogNamed("free-remove-dialog") != nullptr; }));
        auto* dialog = openDialogNamed("free-remove-dialog");
        if (button == "close") {
            GdkEvent* event = gdk_event_new(GDK_DELETE);
            // gdk_event_free drops a reference to the window, so the event is given one of its
            // own.
            event->any.window = GDK_WINDOW(g_object_ref(dialog->get_window()->gobj()));
            gtk_main_do_event(event);
            gdk_event_free(event);
        } else {
            if (button == "free") {
                ui_testing::pumpFor(std::chrono::milliseconds(150));
                screenshot(*dialog, "free_remove_dialog");
            }
            // The button's name is built from the argument: "remove" presses "free-remove-remove".
            childNamed<Gtk::Button>(*dialog, "free-remove-" + button)->clicked();
        }
        EXPECT_TRUE(pumpUntil([&] { return done; }));
        return answer;
    }
};

// Cancelling and closing the window must both give the empty answer, not one of the two actions.
TEST_F(BoardDialogsUiTest, FreeRemoveAnswersByItsButtons) {
    EXPECT_EQ(askFreeRemove("free"), FreeRemoveChoice::free);
    EXPECT_EQ(askFreeRemove("remove"), FreeRemoveChoice::remove);
    EXPECT_EQ(askFreeRemove("cancel"), std::nullopt);
    EXPECT_EQ(askFreeRemove("close"), std::nullopt);
}

TEST_F(BoardDialogsUiTest, ThePickerAnswersTheTappedRowAndTheResultCloses) {
    std::vector<std::shared_ptr<MVObject>> candidates;
    // Professors serve as plain named objects here. The "Group " in the row text can therefore
    // come only from the label function passed to the picker.
    for (const char* name : {"1A", "1B", "2A"}) candidates.push_back(std::make_shared<Professor>(name));
    bool done = false;
    std::shared_ptr<MVObject> chosen;
    startTask(showCopySourcePicker(
                  &window, executor, "Copy timetable from…", "Copies Fixed sessions only.", candidates,
                  [](const MVObject& object) { return "Group " + object.getName(); }, "Cancel"),
              [&](TaskOutcome<std::shared_ptr<MVObject>> outcome) {
                  chosen = outcome.value();
                  done = true;
              });
    ASSERT_TRUE(pumpUntil([&] { return openDialogNamed("copy-source-dialog") != nullptr; }));
    auto* dialog = openDialogNamed("copy-source-dialog");
    auto* list = childNamed<Gtk::ListBox>(*dialog, "copy-source-list");
    ASSERT_NE(list, nullptr);
    // A row at index 2 shows that the three candidates are listed.
    ASSERT_NE(list->get_row_at_index(2), nullptr);
    // The second row holds the second candidate, so the list keeps the order it was given.
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(list->get_row_at_index(1)->get_child())->get_text(), "Group 1B");
    ui_testing::pumpFor(std::chrono::milliseconds(150));
    screenshot(*dialog, "copy_source_dialog");
    list->get_row_at_index(1)->activate();
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    // Compares pointers: the picker must give back the very object it was offered, not an equal
    // one.
    EXPECT_EQ(chosen, candidates[1]);

    bool closed = false;
    // This task carries no value; that it ends at all is the answer.
    startTask(showCopyResultDialog(&window, executor, "Copy complete", "3 sessions placed.", "Close"),
              [&](TaskOutcome<void>) { closed = true; });
    ASSERT_TRUE(pumpUntil([&] { return openDialogNamed("copy-result-dialog") != nullptr; }));
    auto* result = openDialogNamed("copy-result-dialog");
    ui_testing::pumpFor(std::chrono::milliseconds(150));
    screenshot(*result, "copy_result_dialog");
    childNamed<Gtk::Button>(*result, "copy-result-close")->clicked();
    EXPECT_TRUE(pumpUntil([&] { return closed; }));
}

}  // namespace
}  // namespace morvalen
