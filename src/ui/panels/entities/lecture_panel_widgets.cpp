/*
 * Builds the small GTK pieces that lecture panels are assembled from, such as headers, labelled
 * lines, colour swatches and empty states. Each returned widget is managed, so the container it is
 * added to frees it and callers must not delete it. Where a caller needs an inner widget later, it
 * comes back through a reference parameter. Apart from the swatch's own drawing, signals are left
 * for the caller to connect.
 */
#include "ui/panels/entities/lecture_panel_widgets.h"

#include <gtkmm.h>

#include "ui/dialogs/colour_picker_dialog_model.h"

namespace morvalen::lecture_widgets {

namespace {

// Converts through the hex text, so hex() must give a form that Gdk::RGBA can parse. The drawing
// below uses red, green and blue only, so a swatch is opaque.
Gdk::RGBA lectureWidgetRgba(const MVColor& colour) {
    Gdk::RGBA rgba;
    rgba.set(colour.hex());
    return rgba;
}

}  // namespace

Gtk::Widget* headerBar(const std::string& iconName, const std::string& title, Gtk::Label*& subtitle) {
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    bar->get_style_context()->add_class("mv-panel-title-bar");
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(iconName, Gtk::ICON_SIZE_LARGE_TOOLBAR);
    bar->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* heading = Gtk::make_managed<Gtk::Label>();
    // The title is set as markup, so it is escaped; a bare ampersand in a name would otherwise
    // make the markup invalid.
    heading->set_markup("<b>" + Glib::Markup::escape_text(title) + "</b>");
    heading->set_xalign(0.0f);
    texts->pack_start(*heading, Gtk::PACK_SHRINK);
    subtitle = Gtk::make_managed<Gtk::Label>();
    subtitle->set_name("panel-subtitle");
    subtitle->set_xalign(0.0f);
    // A long subtitle is cut with dots instead of forcing the panel wider.
    subtitle->set_ellipsize(Pango::ELLIPSIZE_END);
    subtitle->get_style_context()->add_class("mv-subtitle");
    texts->pack_start(*subtitle, Gtk::PACK_SHRINK);
    bar->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    return bar;
}

Gtk::Widget* centredColumn(Gtk::Widget& child, int width) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    child.set_halign(Gtk::ALIGN_CENTER);
    // The width is a minimum, so wider content still grows the column; -1 leaves the height
    // natural.
    child.set_size_request(width, -1);
    row->set_center_widget(child);
    return row;
}

Gtk::Label* sectionTitle(const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0.0f);
    label->get_style_context()->add_class("mv-section-title");
    return label;
}

Gtk::Label* fieldLabel(const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0.0f);
    return label;
}

// The list of children is a separate vector, so destroying them in the loop does not disturb it.
// Use this only on boxes whose children are managed.
void clear(Gtk::Box& box) {
    // Every child here is managed: destroying it frees the wrapper too.
    for (Gtk::Widget* child : box.get_children()) gtk_widget_destroy(child->gobj());
}

// The draw handler keeps its own copy of the colour, so showing another colour takes a new swatch.
Gtk::Button* colourSwatch(const MVColor& colour, bool editMark) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_halign(Gtk::ALIGN_START);
    auto* area = Gtk::make_managed<Gtk::DrawingArea>();
    area->set_size_request(40, 40);
    area->signal_draw().connect([area, colour, editMark](const Cairo::RefPtr<Cairo::Context>& cr) {
        const double w = area->get_allocated_width();
        const double h = area->get_allocated_height();
        // The two pixels leave room for the border, which is 2 wide and straddles the path. In an
        // area of 60 by 40 the side is 38, x is 11 and y is 1, so the square stays centred.
        const double side = std::min(w, h) - 2;
        const double x = (w - side) / 2;
        const double y = (h - side) / 2;
        const double r = 4;
        // Four quarter circles, clockwise from the top right corner; cairo joins them with the
        // straight edges.
        cr->begin_new_sub_path();
        cr->arc(x + side - r, y + r, r, -M_PI / 2, 0);
        cr->arc(x + side - r, y + side - r, r, 0, M_PI / 2);
        cr->arc(x + r, y + side - r, r, M_PI / 2, M_PI);
        cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
        cr->close_path();
        const Gdk::RGBA fill = lectureWidgetRgba(colour);
        cr->set_source_rgb(fill.get_red(), fill.get_green(), fill.get_blue());
        // Keeps the path so that the border can be stroked along the same outline.
        cr->fill_preserve();
        Gdk::RGBA border;
        // A fixed grey stands in when the theme does not define the colour.
        if (!area->get_style_context()->lookup_color("mv_border", border)) border.set("#E3E6EB");
        cr->set_source_rgb(border.get_red(), border.get_green(), border.get_blue());
        cr->set_line_width(2);
        cr->stroke();
        if (editMark) {
            // A small pencil: a slanted bar and its tip, in the contrast colour.
            const Gdk::RGBA mark = lectureWidgetRgba(ColorPickerModel::contrastColor(colour));
            cr->set_source_rgb(mark.get_red(), mark.get_green(), mark.get_blue());
            cr->set_line_width(3);
            // Positions are fractions of the side, so the mark scales with the swatch. With a side
            // of 38 and x and y at 1, the bar runs from about (13, 27) to (27, 13).
            cr->move_to(x + side * 0.32, y + side * 0.68);
            cr->line_to(x + side * 0.68, y + side * 0.32);
            cr->stroke();
            cr->move_to(x + side * 0.24, y + side * 0.76);
            cr->line_to(x + side * 0.30, y + side * 0.58);
            cr->line_to(x + side * 0.42, y + side * 0.70);
            cr->close_path();
            cr->fill();
        }
        return true;
    });
    button->add(*area);
    return button;
}

Gtk::CheckButton* checkLine(const std::string& title, const std::string& subtitle, bool active) {
    auto* check = Gtk::make_managed<Gtk::CheckButton>();
    auto* face = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* heading = Gtk::make_managed<Gtk::Label>(title);
    heading->set_xalign(0.0f);
    face->pack_start(*heading, Gtk::PACK_SHRINK);
    auto* small = Gtk::make_managed<Gtk::Label>(subtitle);
    small->set_xalign(0.0f);
    small->get_style_context()->add_class("mv-subtitle");
    face->pack_start(*small, Gtk::PACK_SHRINK);
    check->add(*face);
    // Set before the caller can connect a handler, so the starting value does not look like a
    // user's change; switchLine does the same.
    check->set_active(active);
    return check;
}

Gtk::Widget* switchLine(const std::string& title, const std::string& subtitle, bool active, Gtk::Switch*& toggle) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->get_style_context()->add_class("mv-lecture-row");
    auto* face = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* heading = Gtk::make_managed<Gtk::Label>(title);
    heading->set_xalign(0.0f);
    face->pack_start(*heading, Gtk::PACK_SHRINK);
    auto* small = Gtk::make_managed<Gtk::Label>(subtitle);
    small->set_xalign(0.0f);
    small->set_name("switch-subtitle");
    small->get_style_context()->add_class("mv-subtitle");
    face->pack_start(*small, Gtk::PACK_SHRINK);
    row->pack_start(*face, Gtk::PACK_EXPAND_WIDGET);
    toggle = Gtk::make_managed<Gtk::Switch>();
    toggle->set_active(active);
    // Keeps the switch at its natural height instead of stretching it over both text lines.
    toggle->set_valign(Gtk::ALIGN_CENTER);
    row->pack_end(*toggle, Gtk::PACK_SHRINK);
    return row;
}

Gtk::Widget* emptyState(const std::string& iconName, const std::string& title, const std::string& text) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_valign(Gtk::ALIGN_CENTER);
    column->set_margin_top(32);
    // An empty icon name or title leaves out that widget and its spacing; the text label is always
    // added.
    if (!iconName.empty()) {
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name(iconName, Gtk::ICON_SIZE_DIALOG);
        // Overrides the pixel size that the dialog icon size would give.
        icon->set_pixel_size(64);
        icon->get_style_context()->add_class("mv-secondary-icon");
        column->pack_start(*icon, Gtk::PACK_SHRINK);
    }
    if (!title.empty()) {
        auto* heading = Gtk::make_managed<Gtk::Label>(title);
        heading->set_name("empty-title");
        heading->get_style_context()->add_class("mv-title-medium");
        column->pack_start(*heading, Gtk::PACK_SHRINK);
    }
    auto* body = Gtk::make_managed<Gtk::Label>(text);
    body->set_name("empty-text");
    body->set_justify(Gtk::JUSTIFY_CENTER);
    body->set_line_wrap(true);
    body->set_max_width_chars(50);
    body->get_style_context()->add_class("mv-muted");
    column->pack_start(*body, Gtk::PACK_SHRINK);
    return column;
}

}  // namespace morvalen::lecture_widgets
