/*
 * Builds small GTK widgets and gives them their look through CSS classes, whose rules stand in one
 * style sheet string that style_sheets::summaryPanels hands out. Code and sheet meet only through
 * the class names, so a renamed class has to change in both. Each function returns a managed
 * widget without a parent, which the caller must put into a container.
 */
#include "ui/panels/summary_panel_widgets.h"

#include <gtkmm.h>

#include <cmath>

#include "objects/mv_color.h"
#include "ui/panels/panel_chrome.h"
#include "ui/theme/program_style_sheets.h"

namespace morvalen::summary_widgets {
namespace {

// The mv_ colours are not defined here, so the sheet needs a theme that defines them. Order
// matters for the buttons: the hover and marked rules weigh the same, so marked, coming later,
// wins and a marked card keeps its colour under the pointer. The table head's radius of 7 is the
// card's 8 less its border of 1, which fits it inside the card's corners.
constexpr const char* summaryPanelCss = R"css(
.mv-summary-panel { background-color: @mv_background; color: @mv_text_primary; }
.mv-summary-card { border: 1px solid @mv_border; border-radius: 8px; background-color: @mv_surface; }
.mv-summary-card.marked { background-color: @mv_accent_soft; border-color: alpha(@mv_accent, 0.6); }
button.mv-summary-card { background-image: none; background-color: @mv_surface; box-shadow: none;
  color: @mv_text_primary; text-shadow: none; }
button.mv-summary-card:hover { background-color: alpha(@mv_accent, 0.10); }
button.mv-summary-card.marked { background-color: @mv_accent_soft; }
.mv-summary-heading { font-weight: bold; font-size: 15px; }
.mv-summary-bold { font-weight: bold; }
.mv-summary-muted { color: @mv_text_secondary; }
.mv-summary-small { font-size: 12px; }
.mv-summary-table-head { background-color: @mv_surface_muted; }
.mv-summary-table-head.first { border-top-left-radius: 7px; }
.mv-summary-table-head.last { border-top-right-radius: 7px; }
.mv-summary-divider { background-color: @mv_border; min-height: 1px; }
.mv-summary-check { color: @mv_success; }
.mv-summary-cancel { color: @mv_text_secondary; }
.mv-summary-primary { color: @mv_accent; }
.mv-summary-danger, .mv-summary-danger label, .mv-summary-danger image { color: @mv_danger; }
.mv-summary-big-icon { color: alpha(@mv_text_secondary, 0.7); }
.mv-summary-badge { background-color: @mv_accent_soft; color: @mv_text_primary; border-radius: 20px;
  font-weight: bold; }
.mv-summary-chip { background-color: @mv_surface_muted; border: 1px solid @mv_border; border-radius: 12px;
  padding: 2px 8px; }
.mv-logo-box { border: 1px solid @mv_border; border-radius: 8px; background-color: @mv_surface; }
.mv-notes-field { border: 1px solid @mv_border; border-radius: 4px; }
.mv-notes-field text { background-color: @mv_surface; color: @mv_text_primary; }
)css";

}  // namespace

Gtk::Widget* emptyState(const char* icon, const std::string& text, const std::string& name, const std::string& hint) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_valign(Gtk::ALIGN_CENTER);
    column->set_margin_top(32);
    column->set_margin_bottom(32);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_DIALOG);
    // The pixel size overrides the named icon size above.
    image->set_pixel_size(64);
    image->get_style_context()->add_class("mv-summary-big-icon");
    column->pack_start(*image, Gtk::PACK_SHRINK);
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_name(name);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_line_wrap(true);
    label->get_style_context()->add_class("mv-summary-muted");
    column->pack_start(*label, Gtk::PACK_SHRINK);
    // Without a hint there is no second label, so no empty line or extra spacing shifts the
    // centred column.
    if (!hint.empty()) {
        auto* second = Gtk::make_managed<Gtk::Label>(hint);
        second->set_justify(Gtk::JUSTIFY_CENTER);
        second->set_line_wrap(true);
        second->get_style_context()->add_class("mv-summary-muted");
        second->get_style_context()->add_class("mv-summary-small");
        column->pack_start(*second, Gtk::PACK_SHRINK);
    }
    return column;
}

// Neither the box nor its style rule adds padding, so the content brings its own margins, as
// iconRow does.
Gtk::Box* card(int spacing) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, spacing);
    box->get_style_context()->add_class("mv-summary-card");
    return box;
}

// Packs only the icon; the caller adds the rest to the returned row, where the spacing keeps 12
// between the parts.
Gtk::Box* iconRow(const char* iconName, int marginEnd) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->set_margin_start(12);
    row->set_margin_end(marginEnd);
    row->set_margin_top(8);
    row->set_margin_bottom(8);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(iconName, Gtk::ICON_SIZE_LARGE_TOOLBAR);
    icon->get_style_context()->add_class("mv-summary-primary");
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    return row;
}

Gtk::Label* heading(const std::string& content) {
    auto* label = Gtk::make_managed<Gtk::Label>(content);
    // GTK centres a label's text in its space by default; 0 moves it to the left.
    label->set_xalign(0.0f);
    label->get_style_context()->add_class("mv-summary-heading");
    return label;
}

Gtk::Label* text(const std::string& content, bool bold, bool muted) {
    auto* label = Gtk::make_managed<Gtk::Label>(content);
    label->set_xalign(0.0f);
    // An ellipsized label can shrink below its text, so a long content is cut instead of widening
    // the panel.
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    if (bold) label->get_style_context()->add_class("mv-summary-bold");
    if (muted) label->get_style_context()->add_class("mv-summary-muted");
    return label;
}

Gtk::Widget* swatch(const DisplayColor& color, int size) {
    auto* area = Gtk::make_managed<Gtk::DrawingArea>();
    area->set_size_request(size, size);
    area->set_halign(Gtk::ALIGN_START);
    area->set_valign(Gtk::ALIGN_CENTER);
    // The colour is copied, as the caller's reference may not last until the drawing. The plain
    // area pointer is enough, since the handler belongs to that widget and goes with it.
    area->signal_draw().connect([area, color](const Cairo::RefPtr<Cairo::Context>& context) {
        const double width = area->get_allocated_width();
        const double height = area->get_allocated_height();
        constexpr double radius = 4.0;
        // A line one pixel wide covers half a pixel on either side of its path, so the path runs
        // through pixel centres. At a width of 24 the right edge lies at 23.5 and the line fills
        // exactly 23 to 24.
        constexpr double inset = 0.5;
        context->begin_new_sub_path();
        // Four quarter circles clockwise from the top right; cairo joins the end of each to the
        // start of the next with a straight side.
        context->arc(width - radius - inset, radius + inset, radius, -M_PI / 2, 0);
        context->arc(width - radius - inset, height - radius - inset, radius, 0, M_PI / 2);
        context->arc(radius + inset, height - radius - inset, radius, M_PI / 2, M_PI);
        context->arc(radius + inset, radius + inset, radius, M_PI, 3 * M_PI / 2);
        context->close_path();
        context->set_source_rgba(color.red, color.green, color.blue, color.alpha);
        // Keeps the path for the border, which is stroked after the fill so that it lies on top.
        context->fill_preserve();
        context->set_source_rgb(0.62, 0.62, 0.62);
        context->set_line_width(1.0);
        context->stroke();
        return true;
    });
    return area;
}

Gtk::Widget* scroller(Gtk::Widget& child) {
    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    // With no horizontal scrolling, the area is at least as wide as the child needs.
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scrolled->add(child);
    return scrolled;
}

}  // namespace morvalen::summary_widgets

namespace morvalen {

// Points to a constant that lasts as long as the program, so the caller must not free it.
const char* style_sheets::summaryPanels() {
    return summary_widgets::summaryPanelCss;
}

}  // namespace morvalen
