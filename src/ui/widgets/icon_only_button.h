#pragma once

#include <gtkmm/button.h>
#include <gtkmm/image.h>

namespace morvalen {

// Puts the image in the button as its only child, laid out as an image-only button is. Setting
// it as the button's image instead (Gtk::Button::set_image) wraps it in more widgets and reads the
// button's style properties at once, before the button is on the screen: for the buttons of a
// row or of a window being opened that costs more than the rest of the row together.
inline void showIconOnly(Gtk::Button& button, Gtk::Image& image) {
    image.show();
    button.add(image);
    button.get_style_context()->add_class("image-button");
}

}  // namespace morvalen
