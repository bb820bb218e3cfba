#pragma once

#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <string>

namespace morvalen {

// A rounded toggle chip: its label in a box that a click, Space or Enter turns on or off, drawn
// by the page's style ("mv-options-chip", ":checked" when on). It is much lighter to build than
// a toggle button, whose theme styling costs several times as much, so pages of hundreds of chips
// are built again within a frame.
class OptionsChip : public Gtk::EventBox {
public:
    explicit OptionsChip(const std::string& label);

    bool get_active() const noexcept { return _active; }
    // Turns the chip on or off; toggled is emitted when that changed its state.
    void set_active(bool active);
    sigc::signal<void>& signal_toggled() { return _toggled; }

protected:
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& context) override;

private:
    Gtk::Label _label;
    bool _active = false;
    bool _pressed = false;
    sigc::signal<void> _toggled;
};

}  // namespace morvalen
