#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <vector>

#include "ui/dialogs/colour_picker_dialog_model.h"

namespace morvalen {

// Chooses one colour of the timetable palette: the swatches four to a row, the selected colour's
// bar with its "#RRGGBB" text, Cancel and OK. Only OK hands the colour on.
class ColorPickerDialog : public Gtk::Dialog {
public:
    ColorPickerDialog(Gtk::Window& parent, MVColor initialColor, std::function<void(const MVColor&)> onColorSelected);

    // Opens the dialog; it frees itself when closed.
    static ColorPickerDialog* open(Gtk::Window& parent, MVColor initialColor,
                                   std::function<void(const MVColor&)> onColorSelected);

    ColorPickerModel& model() { return _model; }
    // Taps the swatch at the palette index.
    void tapSwatch(std::size_t index);
    Gtk::Button& okButton() { return *_ok; }
    Gtk::Button& cancelButton() { return *_cancel; }
    Gtk::Label& barText() { return _barText; }

private:
    void _refresh();

    ColorPickerModel _model;
    Gtk::ScrolledWindow _scroller;
    Gtk::Grid _grid;
    std::vector<std::unique_ptr<Gtk::DrawingArea>> _swatches;
    Gtk::Label _heading;
    Gtk::Overlay _bar;
    Gtk::DrawingArea _barFill;
    Gtk::Label _barText;
    Gtk::Button* _ok = nullptr;
    Gtk::Button* _cancel = nullptr;
};

}  // namespace morvalen
