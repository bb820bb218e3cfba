#pragma once

#include <string>

namespace Gtk {
class Box;
class Label;
class Widget;
}  // namespace Gtk

namespace morvalen {

struct DisplayColor;

// The pieces that the read-only summary panels (statistics, itinerary, meeting, stand-by duty and
// the school's notes) draw alike. Every widget is managed by the container it is packed into.
namespace summary_widgets {

// A large muted icon above a line of text (and an optional muted hint), centred; the text label
// is named name so tests and assistive tools find it.
Gtk::Widget* emptyState(const char* icon, const std::string& text, const std::string& name,
                        const std::string& hint = "");
// A bordered, rounded card on the theme's surface holding a vertical column.
Gtk::Box* card(int spacing = 0);
// A card's padded horizontal row that starts with the large primary-coloured icon of that name.
Gtk::Box* iconRow(const char* iconName, int marginEnd = 8);
// A bold section heading.
Gtk::Label* heading(const std::string& text);
// A left-aligned label, optionally bold or muted.
Gtk::Label* text(const std::string& content, bool bold = false, bool muted = false);
// A square of size pixels filled with the colour, with a grey border and corners rounded by 4.
Gtk::Widget* swatch(const DisplayColor& color, int size = 24);
// A scrolling area (vertical only) around the child.
Gtk::Widget* scroller(Gtk::Widget& child);

}  // namespace summary_widgets
}  // namespace morvalen
