/*
 * Holds the selection apart from any widget and derives the mark and the contrast colour from it
 * on demand. Selecting has no outside effect; confirm() passes the current colour on, and does
 * nothing when the callback is empty.
 */
#include "ui/dialogs/colour_picker_dialog_model.h"

#include <cmath>

namespace morvalen {

ColorPickerModel::ColorPickerModel(MVColor initialColor, std::function<void(const MVColor&)> onColorSelected)
    : _palette(MVColor::getTimetablePalette()),
      _selected(std::move(initialColor)),
      _onColorSelected(std::move(onColorSelected)) {}

// Compares by value, so if the palette held the same colour twice, just the first would be marked.
int ColorPickerModel::markedSwatch() const {
    for (std::size_t i = 0; i < _palette.size(); ++i) {
        if (_palette[i] == _selected) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void ColorPickerModel::confirm() {
    if (_onColorSelected) {
        _onColorSelected(_selected);
    }
}

double ColorPickerModel::relativeLuminance(const MVColor& color) {
    const DisplayColor c = color.displayColor();
    const auto linear = [](double channel) {
        // Undoes the sRGB curve before weighting: a channel of 0.5 becomes about 0.21, so a middle
        // grey stays below the 0.5 limit and gets white.
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}

MVColor ColorPickerModel::contrastColor(const MVColor& color) {
    return MVColor::fromHex(relativeLuminance(color) > 0.5 ? "#000000" : "#FFFFFF");
}

}  // namespace morvalen
