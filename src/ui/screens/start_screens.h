#pragma once

#include <string>

namespace Gtk {
class Widget;
}

namespace morvalen {

// The splash: the theme's surface framed by a 4-pixel orange border, the logo in its centre (an
// "image missing" icon when the logo cannot be loaded). Owned by the caller.
Gtk::Widget* makeSplashScreen(const std::string& logoPath);
// The blank frame shown while the window is resized: an empty page of the surface colour.
Gtk::Widget* makeBlankFrame();

}  // namespace morvalen
