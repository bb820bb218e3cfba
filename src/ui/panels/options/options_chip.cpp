#include "ui/panels/options/options_chip.h"

#include <atkmm/object.h>
#include <gdk/gdkkeysyms.h>

namespace morvalen {

OptionsChip::OptionsChip(const std::string& label) : _label(label) {
    // No window of its own to paint: the chip draws its rounded box itself, so the page shows
    // through its corners.
    set_visible_window(false);
    set_above_child(true);
    set_can_focus(true);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK);
    get_style_context()->add_class("mv-options-chip");
    // An event box leaves the style's padding and border out of its size: the label keeps them.
    _label.set_margin_top(3);
    _label.set_margin_bottom(3);
    _label.set_margin_start(13);
    _label.set_margin_end(13);
    add(_label);
    _label.show();
    get_accessible()->set_role(Atk::ROLE_TOGGLE_BUTTON);
    get_accessible()->set_name(label);
}

void OptionsChip::set_active(bool active) {
    if (active == _active) return;
    _active = active;
    if (_active) {
        set_state_flags(Gtk::STATE_FLAG_CHECKED, false);
    } else {
        unset_state_flags(Gtk::STATE_FLAG_CHECKED);
    }
    queue_draw();
    _toggled.emit();
}

bool OptionsChip::on_button_press_event(GdkEventButton* event) {
    if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return false;
    _pressed = true;
    grab_focus();
    return true;
}

bool OptionsChip::on_button_release_event(GdkEventButton* event) {
    if (event->button != 1 || !_pressed) return false;
    _pressed = false;
    // A release outside the chip takes the press back.
    const bool inside =
        event->x >= 0 && event->y >= 0 && event->x < get_allocated_width() && event->y < get_allocated_height();
    if (inside) set_active(!_active);
    return true;
}

bool OptionsChip::on_key_press_event(GdkEventKey* event) {
    switch (event->keyval) {
        case GDK_KEY_space:
        case GDK_KEY_KP_Space:
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
            set_active(!_active);
            return true;
        default:
            return Gtk::EventBox::on_key_press_event(event);
    }
}

bool OptionsChip::on_draw(const Cairo::RefPtr<Cairo::Context>& context) {
    const auto style = get_style_context();
    const int width = get_allocated_width();
    const int height = get_allocated_height();
    style->render_background(context, 0, 0, width, height);
    style->render_frame(context, 0, 0, width, height);
    Gtk::EventBox::on_draw(context);
    if (has_visible_focus()) style->render_focus(context, 2, 2, width - 4, height - 4);
    return true;
}

}  // namespace morvalen
