/*
 * Shows an error panel in a real window and toggles its details with the button. The label for the
 * details does not exist until they are first opened, and the button's caption and its accessible
 * description change with the state.
 */
#include "ui/panels/error_panel_view.h"

#include <gtkmm.h>

#include <memory>

#include <gtest/gtest.h>

#include "ui/ui_test_support.h"

namespace morvalen {
namespace {

TEST(ErrorPanelView, ShowsTheMessageAndTogglesTheDetails) {
    auto panel = std::make_shared<ErrorPanel>(nullptr, "The selected entity does not support this panel.",
                                              "Required interface: Roomable\nEntity type: Professor");
    Gtk::Window window;
    ErrorPanelView view(panel);
    window.add(view);
    window.set_default_size(640, 480);
    window.show_all();
    ui_testing::pumpFor(std::chrono::milliseconds(50));

    EXPECT_EQ(view.heading().get_text(), "An Error Occurred");
    EXPECT_EQ(view.message().get_text(), "The selected entity does not support this panel.");
    EXPECT_FALSE(view.detailsShown());
    EXPECT_EQ(view.detailsLabel(), nullptr);
    // The caption is the last child of the box inside the button. The pointer is kept over the
    // clicks below, so the view has to change this label's text and not replace the label.
    auto* toggleLabel =
        dynamic_cast<Gtk::Label*>(dynamic_cast<Gtk::Box*>(view.toggleButton().get_child())->get_children().back());
    ASSERT_NE(toggleLabel, nullptr);
    EXPECT_EQ(toggleLabel->get_text(), "Show Details");

    view.toggleButton().clicked();
    ASSERT_NE(view.detailsLabel(), nullptr);
    EXPECT_TRUE(view.detailsLabel()->get_visible());
    EXPECT_TRUE(view.detailsLabel()->get_selectable());
    EXPECT_EQ(view.detailsLabel()->get_text(), "Required interface: Roomable\nEntity type: Professor");
    EXPECT_EQ(toggleLabel->get_text(), "Hide Details");
    AtkObject* node = gtk_widget_get_accessible(GTK_WIDGET(view.toggleButton().gobj()));
    EXPECT_STREQ(atk_object_get_description(node), "Hide error details");

    view.toggleButton().clicked();
    EXPECT_FALSE(view.detailsShown());
    EXPECT_EQ(toggleLabel->get_text(), "Show Details");
    // The view is a local object, so it is taken out of the window before both are destroyed.
    window.remove();
}

}  // namespace
}  // namespace morvalen
