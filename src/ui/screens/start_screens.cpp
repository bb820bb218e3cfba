/*
 * Builds the splash and the empty resize frame as plain GTK boxes. Each builder returns a raw
 * pointer from new, with the widget already shown, so the caller only has to place it and take
 * care of its lifetime.
 */
#include "ui/screens/start_screens.h"

#include <gtkmm.h>

namespace morvalen {

Gtk::Widget* makeSplashScreen(const std::string& logoPath) {
    auto* frame = new Gtk::Box(Gtk::ORIENTATION_VERTICAL);
    frame->set_name("splash");
    Gtk::Image* image = nullptr;
    try {
        auto logo = Gdk::Pixbuf::create_from_file(logoPath);
        // The logo keeps its proportions within a third of the splash's width.
        const int width = std::min(logo->get_width(), 260);
        // Multiplying before dividing keeps the ratio in whole numbers: a 1040x400 logo gives
        // width 260 and height 400 * 260 / 1040 = 100. A logo narrower than 260 keeps its size.
        const int height = logo->get_height() * width / std::max(1, logo->get_width());
        image = Gtk::make_managed<Gtk::Image>(logo->scale_simple(width, height, Gdk::INTERP_BILINEAR));
        image->set_name("splash-logo");
    } catch (const Glib::Error&) {
        // An unreadable file and undecodable picture data both arrive here as Glib::Error.
        image = Gtk::make_managed<Gtk::Image>();
        image->set_from_icon_name("image-missing", Gtk::ICON_SIZE_DIALOG);
        image->set_pixel_size(64);
        image->get_style_context()->add_class("missing");
        image->set_name("splash-logo-missing");
    }
    image->set_vexpand(true);
    image->set_hexpand(true);
    image->set_halign(Gtk::ALIGN_CENTER);
    image->set_valign(Gtk::ALIGN_CENTER);
    frame->pack_start(*image, true, true);
    frame->show_all();
    return frame;
}

Gtk::Widget* makeBlankFrame() {
    auto* blank = new Gtk::Box(Gtk::ORIENTATION_VERTICAL);
    blank->set_name("blank-frame");
    blank->show();
    return blank;
}

}  // namespace morvalen
