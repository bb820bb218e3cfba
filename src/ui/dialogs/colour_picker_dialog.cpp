/*
 * Draws a palette of colour swatches and a preview bar, and reports the chosen colour when OK is
 * clicked. The selection lives in ColorPickerModel alone: a press goes through tapSwatch, which
 * changes the model and calls _refresh, and the draw handlers read the model again each time they
 * run. No widget therefore holds a copy of the selection that could go stale, but a change made
 * directly on the model shows up only after the next redraw. Dialogs made by open() delete
 * themselves after a response; one constructed directly belongs to its creator.
 */
#include "ui/dialogs/colour_picker_dialog.h"

#include <cmath>

#include "services/localization/app_strings.h"

namespace morvalen {

namespace {

// Leaves a closed path on the context for the caller to fill or stroke. The four arcs run
// clockwise from the top right corner, and cairo joins each to the next with a straight edge. The
// new sub-path keeps a line from being drawn from an earlier current point. The radius must be at
// most half the shorter side, or the corners overlap.
void roundedRectangle(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
    cr->begin_new_sub_path();
    cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
    cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
    cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
    cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cr->close_path();
}

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, const MVColor& colour, double alpha = 1.0) {
    const DisplayColor c = colour.displayColor();
    cr->set_source_rgba(c.red, c.green, c.blue, alpha);
}

// Looks the name up in the widget's current style at each call, so a theme change is picked up by
// the next draw; the fallback serves when the style does not define the name.
Gdk::RGBA themeColour(Gtk::Widget& widget, const char* name, const char* fallback) {
    Gdk::RGBA colour;
    if (!widget.get_style_context()->lookup_color(name, colour)) colour.set(fallback);
    return colour;
}

}  // namespace

ColorPickerDialog::ColorPickerDialog(Gtk::Window& parent, MVColor initialColor,
                                     std::function<void(const MVColor&)> onColorSelected)
    : Gtk::Dialog(appStrings().colorPickerDialogTitle(), parent, true),
      _model(std::move(initialColor), std::move(onColorSelected)) {
    const S t = appStrings();
    set_name("colour-picker-dialog");
    auto* content = get_content_area();
    content->set_border_width(16);
    content->set_spacing(10);
    content->set_size_request(280, 500);
    _grid.set_row_spacing(8);
    _grid.set_column_spacing(8);
    _grid.set_column_homogeneous(true);
    const auto& palette = _model.palette();
    for (std::size_t i = 0; i < palette.size(); ++i) {
        auto swatch = std::make_unique<Gtk::DrawingArea>();
        swatch->set_name("colour-swatch");
        swatch->set_size_request(58, 58);
        // A drawing area does not receive button presses unless the event mask asks for them.
        swatch->add_events(Gdk::BUTTON_PRESS_MASK);
        swatch->signal_button_press_event().connect([this, i](GdkEventButton*) {
            tapSwatch(i);
            return true;
        });
        // The draw handler keeps a raw pointer to its own area. It stays valid when _swatches
        // grows, because the vector then moves the owning pointers and not the areas themselves.
        auto* area = swatch.get();
        swatch->signal_draw().connect([this, i, area](const Cairo::RefPtr<Cairo::Context>& cr) {
            const double w = area->get_allocated_width();
            const double h = area->get_allocated_height();
            // The margin of 8 leaves room for the halo. In a 58 by 58 area the side is 50 and x is
            // 4, so the halo starts at 1 and is 56 wide, ending at 57, still inside the area. A
            // wider cell only centres the square.
            const double side = std::min(w, h) - 8;
            const double x = (w - side) / 2;
            const double y = (h - side) / 2;
            const MVColor& colour = _model.palette()[i];
            const bool marked = _model.markedSwatch() == static_cast<int>(i);
            const Gdk::RGBA primary = themeColour(*this, "mv_accent", "#3F51B5");
            const Gdk::RGBA divider = themeColour(*this, "mv_border", "#E0E0E0");
            if (marked) {
                roundedRectangle(cr, x - 3, y - 3, side + 6, side + 6, 10);
                cr->set_source_rgba(primary.get_red(), primary.get_green(), primary.get_blue(), 0.3);
                cr->fill();
            }
            roundedRectangle(cr, x, y, side, side, 8);
            setSource(cr, colour);
            // Keeps the path after filling, so that the border below is stroked along the same
            // outline.
            cr->fill_preserve();
            if (marked) {
                cr->set_source_rgba(primary.get_red(), primary.get_green(), primary.get_blue(), 1.0);
                cr->set_line_width(3);
            } else {
                cr->set_source_rgba(divider.get_red(), divider.get_green(), divider.get_blue(), 1.0);
                cr->set_line_width(1);
            }
            cr->stroke();
            if (marked) {
                // A check mark about 32 pixels across, in the contrast colour.
                const double cx = w / 2;
                const double cy = h / 2;
                setSource(cr, ColorPickerModel::contrastColor(colour));
                cr->set_line_width(3.5);
                cr->set_line_cap(Cairo::LINE_CAP_ROUND);
                cr->set_line_join(Cairo::LINE_JOIN_ROUND);
                cr->move_to(cx - 9, cy + 1);
                cr->line_to(cx - 3, cy + 7);
                cr->line_to(cx + 10, cy - 7);
                cr->stroke();
            }
            return true;
        });
        // Fills the grid row by row: index 6 lands in column 2 of row 1.
        _grid.attach(*swatch, static_cast<int>(i % 4), static_cast<int>(i / 4));
        _swatches.push_back(std::move(swatch));
    }
    _scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    _scroller.set_vexpand(true);
    _scroller.add(_grid);
    // The translated text is escaped because a bare `&` or `<` in it would make the markup
    // invalid.
    _heading.set_markup("<b>" + Glib::Markup::escape_text(t.colorPickerDialogSelectedColor()) + "</b>");
    _heading.set_halign(Gtk::ALIGN_START);
    _barFill.set_size_request(-1, 48);
    _barFill.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        const double w = _barFill.get_allocated_width();
        const double h = _barFill.get_allocated_height();
        const Gdk::RGBA divider = themeColour(*this, "mv_border", "#E0E0E0");
        // A stroke is centred on its path, so the 2 pixel border covers one pixel on each side;
        // the inset of 1 keeps its outer half from being clipped at the widget's edge.
        roundedRectangle(cr, 1, 1, w - 2, h - 2, 8);
        setSource(cr, _model.selected());
        cr->fill_preserve();
        cr->set_source_rgba(divider.get_red(), divider.get_green(), divider.get_blue(), 1.0);
        cr->set_line_width(2);
        cr->stroke();
        return true;
    });
    _barText.set_name("colour-picker-hex");
    _bar.add(_barFill);
    _bar.add_overlay(_barText);
    content->pack_start(_scroller, true, true);
    content->pack_start(_heading, false, false);
    content->pack_start(_bar, false, false);
    _cancel = add_button(t.cancel(), Gtk::RESPONSE_CANCEL);
    _ok = add_button(t.ok(), Gtk::RESPONSE_OK);
    _ok->get_style_context()->add_class("suggested-action");
    // The colour is reported by the click and not by the response code: the handler in open()
    // ignores the code, so emitting RESPONSE_OK from code closes the dialog without calling
    // confirm().
    _ok->signal_clicked().connect([this] { _model.confirm(); }, false);
    _refresh();
    show_all();
}

ColorPickerDialog* ColorPickerDialog::open(Gtk::Window& parent, MVColor initialColor,
                                           std::function<void(const MVColor&)> onColorSelected) {
    auto* dialog = new ColorPickerDialog(parent, std::move(initialColor), std::move(onColorSelected));
    dialog->signal_response().connect([dialog](int) {
        dialog->hide();
        // Deletion waits for the idle turn because the OK button's click handlers, among them the
        // one calling confirm(), use this object during the same emission.
        Glib::signal_idle().connect_once([dialog] { delete dialog; });
    });
    dialog->present();
    return dialog;
}

void ColorPickerDialog::tapSwatch(std::size_t index) {
    // An index beyond the palette is ignored, leaving the selection as it was.
    if (index < _model.palette().size()) {
        _model.select(_model.palette()[index]);
        _refresh();
    }
}

void ColorPickerDialog::_refresh() {
    const MVColor contrast = ColorPickerModel::contrastColor(_model.selected());
    // Pango counts this size in 1024ths of a point, so 10500 is about 10.25 points. The contrast
    // colour is worked out anew for each selection to keep the text readable on the bar.
    _barText.set_markup("<span weight=\"bold\" size=\"10500\" foreground=\"" + contrast.hex() + "\">" +
                        _model.selected().hex() + "</span>");
    for (auto& swatch : _swatches) swatch->queue_draw();
    _barFill.queue_draw();
}

}  // namespace morvalen
