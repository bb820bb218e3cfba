/*
 * Connects the clipboard and link-opening interfaces to GTK; a failed launch is logged and
 * reported as false.
 */
#include "ui/platform/gtk_desktop.h"

#include <gtkmm.h>

#include "utils/log_sink.h"

namespace morvalen {

void GtkClipboard::setText(const std::string& text) {
    if (auto clipboard = Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)) {
        clipboard->set_text(text);
    }
}

bool GtkUriLauncher::launch(const std::string& uri) {
    GError* error = nullptr;
    // Without a window the launch has no parent. GTK fills error on failure, and it must be freed
    // here.
    const gboolean ok =
        gtk_show_uri_on_window(_window != nullptr ? _window->gobj() : nullptr, uri.c_str(), GDK_CURRENT_TIME, &error);
    if (error != nullptr) {
        LogSink::write("Cannot open " + uri + ": " + error->message);
        g_error_free(error);
    }
    return ok != FALSE;
}

}  // namespace morvalen
