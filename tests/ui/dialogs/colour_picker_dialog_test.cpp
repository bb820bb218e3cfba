/*
 * Checks a colour picker at two levels: its model without a window, then the real dialog above a
 * GTK parent window. In both, the callback given at the start receives the colour once the choice
 * is confirmed. The dialog test pumps the GTK loop between steps, so queued events are handled
 * before results are read.
 */
#include "ui/dialogs/colour_picker_dialog.h"

#include <gtkmm.h>

#include <optional>

#include <gtest/gtest.h>

#include "ui/ui_test_support.h"

namespace morvalen {
namespace {

TEST(ColorPickerModelTest, AnOffPaletteColourMarksNothingAndComesBackUnchanged) {
    std::optional<MVColor> chosen;
    ColorPickerModel model(MVColor::fromHex("#123456"), [&](const MVColor& colour) { chosen = colour; });
    EXPECT_EQ(model.palette().size(), 36u);
    EXPECT_EQ(model.markedSwatch(), -1);
    model.confirm();
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->hex(), "#123456");

    // Lower-case hex still finds its swatch: the upper-case #FFC107 is index 11 of the 36. The
    // callback can be empty because this model is never confirmed.
    ColorPickerModel onPalette(MVColor::fromHex("#ffc107"), {});
    EXPECT_EQ(onPalette.markedSwatch(), 11);
}

TEST(ColorPickerModelTest, TheCheckMarkContrastsWithItsSwatch) {
    EXPECT_EQ(ColorPickerModel::contrastColor(MVColor::fromHex("#FFC107")).hex(), "#000000");
    EXPECT_EQ(ColorPickerModel::contrastColor(MVColor::fromHex("#3F51B5")).hex(), "#FFFFFF");
    EXPECT_EQ(ColorPickerModel::contrastColor(MVColor::fromHex("#FFFFFF")).hex(), "#000000");
    EXPECT_NEAR(ColorPickerModel::relativeLuminance(MVColor::fromHex("#FFFFFF")), 1.0, 1e-9);
}

TEST(ColorPickerDialogUiTest, CancelCallsNothingAndOkHandsOnTheTappedSwatch) {
    Gtk::Window parent;
    parent.set_default_size(800, 700);
    parent.show();
    int calls = 0;
    std::optional<MVColor> chosen;
    auto* dialog = ColorPickerDialog::open(parent, MVColor::fromHex("#3F51B5"), [&](const MVColor& colour) {
        ++calls;
        chosen = colour;
    });
    ui_testing::pumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(dialog->barText().get_text(), "#3F51B5");
    dialog->tapSwatch(11);
    EXPECT_EQ(dialog->barText().get_text(), "#FFC107");
    ui_testing::pumpFor(std::chrono::milliseconds(200));
    ui_testing::screenshot(*dialog, "colour-picker");
    dialog->cancelButton().clicked();
    ui_testing::pumpFor(std::chrono::milliseconds(100));
    // Tapping swatch 11 changed the bar text but did not run the callback, and Cancel leaves the
    // count at 0.
    EXPECT_EQ(calls, 0);

    auto* again = ColorPickerDialog::open(parent, MVColor::fromHex("#3F51B5"), [&](const MVColor& colour) {
        ++calls;
        chosen = colour;
    });
    again->tapSwatch(2);
    again->okButton().clicked();
    // From here on the test reads its own variables, not the dialog that OK has just answered.
    ui_testing::pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(chosen->hex(), "#009688");
}

}  // namespace
}  // namespace morvalen
