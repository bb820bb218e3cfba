/*
 * Builds one window with four buttons, measures the contrast of their labels on their own fill in
 * the light and the dark theme, and keeps a picture of each. The two filled buttons must reach
 * 4.5, while a third, made hard to read through its own CSS, must stay under 3.0, which shows that
 * the measurement can fail.
 */
#include <gtkmm.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "ui/theme/theme_provider.h"
#include "ui/ui_test_support.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;

// The measurement the screens' tests use, on buttons made to read well and badly.
TEST(EmphasisedButtonContrastUiTest, FilledButtonsReadInBothThemesAndAGreyLabelOnBlueIsCaught) {
    ThemeProvider theme;
    Gtk::Window window;
    Gtk::Box box(Gtk::ORIENTATION_HORIZONTAL, 12);
    Gtk::Button save("Save"), remove("Delete"), faded("Continue"), plain("Cancel");
    save.get_style_context()->add_class("suggested-action");
    remove.get_style_context()->add_class("destructive-action");
    faded.get_style_context()->add_class("suggested-action");
    // The fault once seen on the sign-in pages: dark grey on the accent blue, about 2.5:1.
    auto grey = Gtk::CssProvider::create();
    grey->load_from_data("button { background-image: none; background-color: #3584E4; } label { color: #555555; }");
    faded.get_style_context()->add_provider(grey, GTK_STYLE_PROVIDER_PRIORITY_USER);
    // A provider added to a style context styles that widget alone, not its children. The label is
    // a child widget with a context of its own, so the label rule needs this second call.
    faded.get_child()->get_style_context()->add_provider(grey, GTK_STYLE_PROVIDER_PRIORITY_USER);
    for (auto* button : {&save, &remove, &faded, &plain}) box.pack_start(*button, false, false);
    box.set_border_width(16);
    window.add(box);
    window.show_all();
    for (const bool dark : {false, true}) {
        theme.apply(dark);
        ui_testing::pumpFor(150ms);
        const auto readings = ui_testing::emphasisedButtonContrasts(window);
        // Without this count a search that found no button would pass, as the loop would check
        // nothing.
        ASSERT_EQ(readings.size(), 3u) << "the plain button is not emphasised";
        for (const auto& reading : readings) {
            if (reading.label == "Continue") {
                EXPECT_LT(reading.contrast, 3.0) << dark;
            } else {
                EXPECT_GE(reading.contrast, 4.5) << reading.label << " " << dark;
            }
        }
        ui_testing::screenshot(window, std::string("emphasised-buttons-") + (dark ? "dark" : "light"));
    }
    theme.apply(false);
}

}  // namespace
}  // namespace morvalen
