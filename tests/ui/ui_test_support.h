#pragma once

// What the widget tests share: pumping the GTK main loop until something holds, and writing a
// widget's picture to the screenshot folder.

#include <gtkmm.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace morvalen::ui_testing {

// Runs the main loop until done() holds or the wait gives up (a safety net, not a measure).
inline bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        if (!gtk_events_pending()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        while (gtk_events_pending()) {
            gtk_main_iteration_do(FALSE);
        }
    }
    return true;
}

inline void pumpFor(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    pumpUntil([&] { return std::chrono::steady_clock::now() >= end; }, time + std::chrono::seconds(1));
}

// The first widget of the given name (set_name) under root, root included, as the type asked for;
// none when there is none or it is of another type.
template <typename W = Gtk::Widget>
W* findWidget(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) return dynamic_cast<W*>(&root);
    auto* container = dynamic_cast<Gtk::Container*>(&root);
    if (container == nullptr) return nullptr;
    for (Gtk::Widget* child : container->get_children()) {
        if (auto* found = findWidget<W>(*child, name)) return found;
    }
    return nullptr;
}

// Gathers the toolkit's critical messages while it lives (instead of printing them).
class ToolkitCriticals {
public:
    ToolkitCriticals()
        : _handler(g_log_set_handler("Gtk", GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_FLAG_FATAL), &_record, this)) {}
    ~ToolkitCriticals() { g_log_remove_handler("Gtk", _handler); }
    ToolkitCriticals(const ToolkitCriticals&) = delete;
    ToolkitCriticals& operator=(const ToolkitCriticals&) = delete;

    std::vector<std::string> messages;

private:
    static void _record(const gchar*, GLogLevelFlags, const gchar* message, gpointer self) {
        static_cast<ToolkitCriticals*>(self)->messages.emplace_back(message != nullptr ? message : "");
    }
    guint _handler;
};

// Draws the widget into build/<preset>/screenshots/<name>.png.
inline std::string screenshot(Gtk::Widget& widget, const std::string& name) {
    std::filesystem::create_directories(MV_SCREENSHOT_DIR);
    const int width = std::max(1, widget.get_allocated_width());
    const int height = std::max(1, widget.get_allocated_height());
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
    auto context = Cairo::Context::create(surface);
    gtk_widget_draw(widget.gobj(), context->cobj());
    const std::string path = (std::filesystem::path(MV_SCREENSHOT_DIR) / (name + ".png")).string();
    surface->write_to_png(path);
    return path;
}

// Pointer input made by hand and delivered as the display would: to the top-most window
// under the point, with screen coordinates, from the seat's pointer.
class SyntheticPointer {
public:
    // The top-most visible descendant window of root that holds the point (root's coordinates).
    static GdkWindow* windowAt(GdkWindow* root, double x, double y, double& localX, double& localY) {
        localX = x;
        localY = y;
        GList* children = gdk_window_peek_children(root);
        for (GList* item = children; item != nullptr; item = item->next) {
            auto* child = static_cast<GdkWindow*>(item->data);
            if (!gdk_window_is_visible(child)) continue;
            int cx = 0, cy = 0;
            gdk_window_get_position(child, &cx, &cy);
            const int w = gdk_window_get_width(child);
            const int h = gdk_window_get_height(child);
            if (x >= cx && y >= cy && x < cx + w && y < cy + h) {
                return windowAt(child, x - cx, y - cy, localX, localY);
            }
        }
        return root;
    }

    explicit SyntheticPointer(Gtk::Window& toplevel) : _toplevel(toplevel) {}

    // Point in the coordinates of widget's allocation.
    void press(Gtk::Widget& widget, double x, double y) {
        int tx = 0, ty = 0;
        widget.translate_coordinates(_toplevel, static_cast<int>(x), static_cast<int>(y), tx, ty);
        double lx = 0, ly = 0;
        _target = windowAt(_toplevel.get_window()->gobj(), tx, ty, lx, ly);
        _rootX = tx;
        _rootY = ty;
        _send(GDK_BUTTON_PRESS, 0);
    }
    void moveBy(double dx, double dy, int steps = 4) {
        for (int i = 0; i < steps; ++i) {
            _rootX += dx / steps;
            _rootY += dy / steps;
            _send(GDK_MOTION_NOTIFY, GDK_BUTTON1_MASK);
        }
    }
    void release() { _send(GDK_BUTTON_RELEASE, GDK_BUTTON1_MASK); }
    GdkWindow* target() const { return _target; }
    GtkWidget* targetWidget() const {
        gpointer data = nullptr;
        gdk_window_get_user_data(_target, &data);
        return static_cast<GtkWidget*>(data);
    }

private:
    void _send(GdkEventType type, guint state) {
        GdkEvent* event = gdk_event_new(type);
        int ox = 0, oy = 0;
        gdk_window_get_origin(_target, &ox, &oy);
        int tox = 0, toy = 0;
        gdk_window_get_origin(_toplevel.get_window()->gobj(), &tox, &toy);
        const double rx = _rootX + tox;
        const double ry = _rootY + toy;
        GdkDevice* device = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
        if (type == GDK_MOTION_NOTIFY) {
            event->motion.window = GDK_WINDOW(g_object_ref(_target));
            event->motion.send_event = TRUE;
            event->motion.time = ++_time;
            event->motion.x = rx - ox;
            event->motion.y = ry - oy;
            event->motion.x_root = rx;
            event->motion.y_root = ry;
            event->motion.state = state;
        } else {
            event->button.window = GDK_WINDOW(g_object_ref(_target));
            event->button.send_event = TRUE;
            event->button.time = ++_time;
            event->button.x = rx - ox;
            event->button.y = ry - oy;
            event->button.x_root = rx;
            event->button.y_root = ry;
            event->button.button = 1;
            event->button.state = state;
        }
        gdk_event_set_device(event, device);
        gdk_event_set_source_device(event, device);
        gtk_main_do_event(event);
        gdk_event_free(event);
        while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    }

    Gtk::Window& _toplevel;
    GdkWindow* _target = nullptr;
    double _rootX = 0;
    double _rootY = 0;
    guint32 _time = 1000;
};

}  // namespace morvalen::ui_testing
