/*
 * Drives the course dialog through real GTK widgets over a parent window of a chosen size, to
 * check its scrolling, its confirm button and its cancel button. A test first shows the window,
 * then launches the dialog's task and waits until the dialog is on screen, and from there finds
 * widgets by name and clicks them. The task's result lands in a shared optional that stays empty
 * until the dialog ends, so pumping the main loop until it has a value is how a test waits for the
 * answer.
 */
#include "ui/dialogs/entities/entity_form_dialog.h"

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "environment/data_environment.h"
#include "objects/course.h"
#include "objects/school.h"
#include "support/await_task.h"
#include "ui/dialogs/entities/course_dialog.h"
#include "ui/platform/glib_executor.h"
#include "ui/theme/theme_provider.h"
#include "ui/ui_test_support.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using ui_testing::findWidget;
using ui_testing::pumpFor;
using ui_testing::pumpUntil;
using ui_testing::screenshot;

// Declaration order matters: the environment is built from the executor and the school, so both
// must stand above it.
struct EntityFormDialogUiTest : ::testing::Test {
    GlibExecutor executor;
    ThemeProvider theme;
    std::shared_ptr<School> school = School::create("Dialog school");
    std::shared_ptr<DataEnvironment> environment = std::make_shared<DataEnvironment>(executor, "dialog.mvx", school);
    Gtk::Window window;

    // A destructor body runs before the members are destroyed, so the environment is disposed
    // while the executor and window still exist.
    ~EntityFormDialogUiTest() override { environment->dispose(); }

    void showWindow(int width, int height) {
        window.set_default_size(width, height);
        window.show_all();
        pumpUntil([&] { return window.get_mapped(); });
        pumpFor(100ms);
    }
    // The result comes long after this returns, so the caller receives it through the outcome
    // parameter. The returned pointer is null if no dialog of that name turned up, which the tests
    // assert on first.
    Gtk::Dialog* openCourseDialog(std::shared_ptr<std::optional<TaskOutcome<std::shared_ptr<Course>>>>& outcome) {
        outcome = testing::launchTask(AddCourseDialog::show(window, executor, *environment));
        Gtk::Dialog* dialog = nullptr;
        // The lookup is repeated on each pass, and being mapped is required as well, because a
        // dialog can exist before it is on screen with its final size.
        pumpUntil([&] {
            dialog = EntityFormFrame::openDialog("course-dialog");
            return dialog != nullptr && dialog->get_mapped();
        });
        pumpFor(200ms);
        return dialog;
    }
};

TEST_F(EntityFormDialogUiTest, TheCourseDialogScrollsOverASmallWindowAndStillAdds) {
    showWindow(640, 380);
    std::shared_ptr<std::optional<TaskOutcome<std::shared_ptr<Course>>>> outcome;
    auto* dialog = openCourseDialog(outcome);
    ASSERT_NE(dialog, nullptr);
    auto* fields = findWidget<Gtk::ScrolledWindow>(*dialog, "course-dialog-fields");
    ASSERT_NE(fields, nullptr);
    // The adjustment's upper bound is the height of the whole content and its page size the
    // visible part: 500 against 300 would mean 200 pixels to scroll.
    const auto adjustment = fields->get_vadjustment();
    // Taller than the window allows: the fields scroll, and the dialog stays within the window's height.
    EXPECT_GT(adjustment->get_upper(), adjustment->get_page_size() + 20);
    EXPECT_LE(dialog->get_allocated_height(), 380);
    screenshot(*dialog, "course_dialog_small_window_top");

    // The lowest field comes into reach.
    auto* description = findWidget<Gtk::TextView>(*dialog, "course-description");
    ASSERT_NE(description, nullptr);
    // The largest value an adjustment can hold is upper minus page size, so this scrolls to the
    // very end.
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    pumpFor(150ms);
    int x = 0, y = 0;
    // Gives the text view's top edge measured from the scrolled window's own top. Zero or more
    // there, with the bottom edge inside the height, means the field is wholly visible.
    ASSERT_TRUE(description->translate_coordinates(*fields, 0, 0, x, y));
    EXPECT_GE(y, 0);
    EXPECT_LE(y + description->get_allocated_height(), fields->get_allocated_height());
    screenshot(*dialog, "course_dialog_small_window_scrolled");
    theme.apply(true);
    pumpFor(200ms);
    screenshot(*dialog, "course_dialog_small_window_scrolled_dark");
    theme.apply(false);

    findWidget<Gtk::Entry>(*dialog, "course-name")->set_text("Secondary 4");
    findWidget<Gtk::Button>(*dialog, "course-confirm")->clicked();
    ASSERT_TRUE(pumpUntil([&] { return outcome->has_value(); }));
    const auto course = (*outcome)->value();
    ASSERT_NE(course, nullptr);
    EXPECT_EQ(course->getName(), "Secondary 4");
}

TEST_F(EntityFormDialogUiTest, OverALargeWindowTheFieldsNeedNoScrolling) {
    showWindow(1200, 900);
    std::shared_ptr<std::optional<TaskOutcome<std::shared_ptr<Course>>>> outcome;
    auto* dialog = openCourseDialog(outcome);
    ASSERT_NE(dialog, nullptr);
    auto* fields = findWidget<Gtk::ScrolledWindow>(*dialog, "course-dialog-fields");
    ASSERT_NE(fields, nullptr);
    const auto adjustment = fields->get_vadjustment();
    // Content that fits has an upper bound equal to the page size; the extra pixel leaves room for
    // rounding.
    EXPECT_LE(adjustment->get_upper(), adjustment->get_page_size() + 1);
    auto* cancel = findWidget<Gtk::Button>(*dialog, "course-dialog-cancel");
    ASSERT_NE(cancel, nullptr);
    cancel->clicked();
    ASSERT_TRUE(pumpUntil([&] { return outcome->has_value(); }));
    // Cancelling ends the task normally with a null course, rather than leaving it pending.
    EXPECT_EQ((*outcome)->value(), nullptr);
}

}  // namespace
}  // namespace morvalen
