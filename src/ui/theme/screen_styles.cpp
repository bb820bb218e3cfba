/*
 * Parses one caller-supplied sheet into a provider of its own and adds that to the default screen;
 * each successful call adds another provider, so a caller should not repeat it after true.
 */
#include "ui/theme/screen_styles.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include "utils/log_sink.h"

namespace morvalen {

bool installScreenStyles(const std::string& css) {
    const auto screen = Gdk::Screen::get_default();
    if (!screen) return false;
    auto provider = Gtk::CssProvider::create();
    try {
        provider->load_from_data(css);
    } catch (const Glib::Error& error) {
        LogSink::write("Styles not loaded: " + std::string(error.what()));
        return false;
    }
    Gtk::StyleContext::add_provider_for_screen(screen, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION - 1);
    return true;
}

}  // namespace morvalen
