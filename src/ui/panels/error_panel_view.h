#pragma once

#include <gtkmm.h>

#include <memory>

#include "ui/panels/error_panel.h"

namespace morvalen {

// The error panel on screen: icon, "An Error Occurred", the message and a button that shows or
// hides the selectable details. The details flag is this view's own and starts hidden.
class ErrorPanelView : public Gtk::Box {
public:
    explicit ErrorPanelView(std::shared_ptr<ErrorPanel> panel);

    bool detailsShown() const noexcept { return _detailsShown; }
    Gtk::Button& toggleButton() { return _toggle; }
    Gtk::Label& heading() { return _heading; }
    Gtk::Label& message() { return _message; }
    // Null while the details are hidden.
    Gtk::Label* detailsLabel() { return _detailsShown ? &_details : nullptr; }

private:
    void _toggleDetails();
    void _rebuild();

    std::shared_ptr<ErrorPanel> _panel;
    bool _detailsShown = false;
    Gtk::Box _column{Gtk::ORIENTATION_VERTICAL, 16};
    Gtk::Image _icon;
    Gtk::Label _heading;
    Gtk::Label _message;
    Gtk::Button _toggle;
    Gtk::Box _toggleContent{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Image _toggleIcon;
    Gtk::Label _toggleLabel;
    Gtk::EventBox _detailsBox;
    Gtk::Label _details;
};

}  // namespace morvalen
