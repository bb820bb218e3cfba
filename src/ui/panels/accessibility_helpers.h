#pragma once

#include <string>

namespace Gtk {
class Widget;
}

namespace morvalen {

// Accessibility annotations of the panels' widgets; each marks the widget itself and returns it.

// An enabled button with that label and hint.
Gtk::Widget& withActionButtonSemantics(Gtk::Widget& button, const std::string& hint, const std::string& label);
// Labelled "Error" with the message as its value, announced when it appears.
Gtk::Widget& withErrorSemantics(Gtk::Widget& text, const std::string& message);
// A header with that label.
Gtk::Widget& withPanelHeaderSemantics(Gtk::Widget& text, const std::string& label);
// Hidden from assistive technologies (decorative icons).
Gtk::Widget& excludeFromSemantics(Gtk::Widget& icon);

}  // namespace morvalen
