/*
 * Implements the application's window, screen and link interfaces on one GTK window. Calls from
 * the application go straight to GTK, while GTK signals come back through static handlers that
 * recover the object from their data pointer. Focus, minimise and shutdown events all meet in
 * _report, which passes on only changes of state. Sizes requested through setSize are remembered,
 * because centring calculates from them.
 */
#include "runner/runner_plugins.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace morvalen::runner {

// Each signal carries this object as its data, so the object must stay at the same address while
// the handlers are connected.
GtkWindowManager::GtkWindowManager(GtkWindow* window, GtkWidget* headerBar) : _window(window), _headerBar(headerBar) {
    g_signal_connect(window, "delete-event", G_CALLBACK(_onDelete), this);
    g_signal_connect(window, "focus-in-event", G_CALLBACK(_onFocusIn), this);
    g_signal_connect(window, "focus-out-event", G_CALLBACK(_onFocusOut), this);
    g_signal_connect(window, "window-state-event", G_CALLBACK(_onWindowState), this);
}

GtkWindowManager::~GtkWindowManager() {
    if (!_destroyed) {
        g_signal_handlers_disconnect_by_data(_window, this);
    }
}

void GtkWindowManager::waitUntilReadyToShow(const WindowOptions& options, std::function<void()> ready) {
    setTitleBarHidden(options.titleBarHidden);
    gtk_window_unfullscreen(_window);
    gtk_window_unmaximize(_window);
    gtk_window_deiconify(_window);
    // The size must be set before centring, which uses the stored width and height.
    setSize(options.width, options.height);
    if (options.center) {
        center();
    }
    gtk_window_set_skip_taskbar_hint(_window, options.skipTaskbar);
    setTitle(options.title);
    // The callback moves to the heap because it runs from the main loop after this method has
    // returned. The source runs once, and its destroy function frees the callback even if the
    // source is removed before running. Default priority puts it ahead of ordinary idle work.
    auto* callback = new std::function<void()>(std::move(ready));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        callback, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void GtkWindowManager::show() {
    gtk_window_deiconify(_window);
    gtk_widget_show(GTK_WIDGET(_window));
    gtk_window_present(_window);
}

void GtkWindowManager::focus() {
    gtk_window_present(_window);
}

void GtkWindowManager::setSize(double width, double height) {
    // Fractions are cut off: 1280.9 becomes 1280.
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    gtk_window_resize(_window, _width, _height);
}

void GtkWindowManager::center() {
#ifdef GDK_WINDOWING_X11
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(_window));
    if (!GDK_IS_X11_DISPLAY(display)) {
        return;  // elsewhere the compositor places windows
    }
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // Some displays name no primary monitor. The one showing the window is tried next, which needs
    // a realized window, and then the first in the list.
    if (monitor == nullptr && gtk_widget_get_window(GTK_WIDGET(_window)) != nullptr) {
        monitor = gdk_display_get_monitor_at_window(display, gtk_widget_get_window(GTK_WIDGET(_window)));
    }
    if (monitor == nullptr) {
        monitor = gdk_display_get_monitor(display, 0);
    }
    if (monitor == nullptr) {
        return;
    }
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    // On a 1920x1080 monitor whose origin is (1920, 0), a 1280x720 window goes to x = 1920 + 320 =
    // 2240 and y = 180. A window larger than the monitor gets a negative offset, so it overhangs
    // evenly on both sides.
    gtk_window_move(_window, area.x + (area.width - _width) / 2, area.y + (area.height - _height) / 2);
#endif
}

void GtkWindowManager::setMinimumSize(double width, double height) {
    GdkGeometry hints{};
    hints.min_width = static_cast<int>(width);
    hints.min_height = static_cast<int>(height);
    gtk_window_set_geometry_hints(_window, nullptr, &hints, GDK_HINT_MIN_SIZE);
}

void GtkWindowManager::setTitleBarHidden(bool hidden) {
    // With a header bar only that widget is hidden; without one the window manager is asked to
    // drop the frame.
    if (_headerBar != nullptr) {
        gtk_widget_set_visible(_headerBar, !hidden);
    } else {
        gtk_window_set_decorated(_window, !hidden);
    }
}

void GtkWindowManager::setTitle(const std::string& title) {
    gtk_window_set_title(_window, title.c_str());
    // The header bar holds a title of its own, set when the window was built, which would
    // otherwise stay on display.
    if (_headerBar != nullptr) {
        gtk_header_bar_set_title(GTK_HEADER_BAR(_headerBar), title.c_str());
    }
}

void GtkWindowManager::destroy() {
    if (_destroyed) {
        return;
    }
    // The flag is set and the handlers are removed before the window goes, so destroying it sends
    // no late focus or state events to this object.
    _destroyed = true;
    g_signal_handlers_disconnect_by_data(_window, this);
    gtk_widget_destroy(GTK_WIDGET(_window));
}

void GtkWindowManager::shutdown() {
    _report(LifecycleState::detached);
}

// GTK can signal the same state twice, for example restoring a window and then focusing it, both
// meaning resumed; the listener hears it once. The state is recorded even without a listener, so
// one set later is not told the current state.
void GtkWindowManager::_report(LifecycleState state) {
    if (_last == state) {
        return;
    }
    _last = state;
    if (_lifecycleListener) {
        _lifecycleListener(state);
    }
}

gboolean GtkWindowManager::_onDelete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<GtkWindowManager*>(data);
    // FALSE lets GTK go on to its default, which destroys the window. TRUE keeps it open and
    // leaves the decision to the close listener.
    if (!self->_preventClose) {
        return FALSE;
    }
    if (self->_closeListener) {
        self->_closeListener();
    }
    return TRUE;
}

gboolean GtkWindowManager::_onFocusIn(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<GtkWindowManager*>(data)->_report(LifecycleState::resumed);
    // FALSE lets GTK's own focus handling continue.
    return FALSE;
}

gboolean GtkWindowManager::_onFocusOut(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<GtkWindowManager*>(data)->_report(LifecycleState::inactive);
    return FALSE;
}

gboolean GtkWindowManager::_onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* self = static_cast<GtkWindowManager*>(data);
    // The mask tells which bits changed, so maximising or tiling alone reports nothing.
    if ((event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) != 0) {
        self->_report((event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0 ? LifecycleState::hidden
                                                                                  : LifecycleState::resumed);
    }
    return FALSE;
}

std::optional<DisplaySize> GdkScreenRetriever::primaryDisplay() {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(_window));
    if (display == nullptr) {
        return std::nullopt;
    }
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr && gtk_widget_get_window(GTK_WIDGET(_window)) != nullptr) {
        monitor = gdk_display_get_monitor_at_window(display, gtk_widget_get_window(GTK_WIDGET(_window)));
    }
    if (monitor == nullptr) {
        monitor = gdk_display_get_monitor(display, 0);
    }
    if (monitor == nullptr) {
        return std::nullopt;
    }
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    // GDK gives the geometry in application pixels, so on a scaled display the result is smaller
    // than the physical resolution.
    return DisplaySize{static_cast<double>(area.width), static_cast<double>(area.height)};
}

bool GtkUrlLauncher::launch(const std::string& url) {
    GError* error = nullptr;
    const gboolean ok = gtk_show_uri_on_window(_window, url.c_str(), GDK_CURRENT_TIME, &error);
    // GTK allocates the error, so it is freed here once logged; the caller learns only success or
    // failure.
    if (error != nullptr) {
        g_warning("Cannot open %s: %s", url.c_str(), error->message);
        g_error_free(error);
    }
    return ok;
}

}  // namespace morvalen::runner
