#pragma once

#include <functional>
#include <vector>

#include "objects/mv_color.h"

namespace morvalen {

// The colour picker's state, GTK-free: the palette, the selected colour (any colour, also one
// off the palette), and the callback that only OK reaches.
class ColorPickerModel {
public:
    ColorPickerModel(MVColor initialColor, std::function<void(const MVColor&)> onColorSelected);

    const std::vector<MVColor>& palette() const noexcept { return _palette; }
    const MVColor& selected() const noexcept { return _selected; }
    // The index of the marked swatch, or -1 when the selected colour is off the palette.
    int markedSwatch() const;
    void select(const MVColor& color) { _selected = color; }
    void confirm();
    void cancel() {}

    // WCAG 2.0 relative luminance of an sRGB colour.
    static double relativeLuminance(const MVColor& color);
    // Black when the luminance is above 0.5, otherwise white ("#000000" / "#FFFFFF").
    static MVColor contrastColor(const MVColor& color);

private:
    std::vector<MVColor> _palette;
    MVColor _selected;
    std::function<void(const MVColor&)> _onColorSelected;
};

}  // namespace morvalen
