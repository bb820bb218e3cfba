#pragma once

// What the widget tests share: pumping the GTK main loop until something holds, and writing a
// widget's picture to the screenshot folder.

#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_colors.h"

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

// One shown, enabled button with the suggested-action or destructive-action style: its label (or
// icon) colour as the style gives it, against the fill it is painted on (the most frequent opaque
// colour of its rendered picture, away from its rounded edge).
struct EmphasisedButtonReading {
    std::string label;
    double contrast = 0;
};

inline void forEachWidget(GtkWidget* widget, const std::function<void(GtkWidget*)>& visit) {
    visit(widget);
    if (!GTK_IS_CONTAINER(widget)) return;
    std::vector<GtkWidget*> children;
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer list) { static_cast<std::vector<GtkWidget*>*>(list)->push_back(child); },
        &children);
    for (GtkWidget* child : children) forEachWidget(child, visit);
}

inline std::vector<EmphasisedButtonReading> emphasisedButtonContrasts(Gtk::Widget& root) {
    std::vector<EmphasisedButtonReading> readings;
    forEachWidget(root.gobj(), [&](GtkWidget* raw) {
        if (!GTK_IS_BUTTON(raw) || !gtk_widget_get_mapped(raw) || !gtk_widget_is_sensitive(raw)) return;
        GtkStyleContext* style = gtk_widget_get_style_context(raw);
        if (!gtk_style_context_has_class(style, "suggested-action") &&
            !gtk_style_context_has_class(style, "destructive-action")) {
            return;
        }
        const int width = gtk_widget_get_allocated_width(raw);
        const int height = gtk_widget_get_allocated_height(raw);
        if (width < 8 || height < 8) return;
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
        {
            auto context = Cairo::Context::create(surface);
            gtk_widget_draw(raw, context->cobj());
        }
        surface->flush();
        std::map<std::uint32_t, int> counts;
        const unsigned char* data = surface->get_data();
        const int stride = surface->get_stride();
        for (int y = 4; y < height - 4; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
            for (int x = 4; x < width - 4; ++x) {
                if ((row[x] >> 24) == 0xFF) ++counts[row[x] & 0xFFFFFF];
            }
        }
        EmphasisedButtonReading reading;
        // The label's own colour, or the button's where it shows only an icon.
        GtkWidget* text = nullptr;
        forEachWidget(raw, [&](GtkWidget* inner) {
            if (text == nullptr && GTK_IS_LABEL(inner) && gtk_widget_get_mapped(inner)) text = inner;
        });
        GtkWidget* painted = text != nullptr ? text : raw;
        if (text != nullptr) reading.label = gtk_label_get_text(GTK_LABEL(text));
        GdkRGBA colour{};
        gtk_style_context_get_color(gtk_widget_get_style_context(painted), gtk_widget_get_state_flags(painted),
                                    &colour);
        if (counts.empty()) {
            readings.push_back(reading);  // not filled at all: contrast 0
            return;
        }
        const auto fill = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                              return a.second < b.second;
                          })->first;
        const morvalen::Rgba background = morvalen::Rgba::hex(fill);
        const auto over = [&](double channel, std::uint8_t under) {
            return static_cast<std::uint8_t>(std::lround(255 * channel * colour.alpha + under * (1 - colour.alpha)));
        };
        const morvalen::Rgba foreground{255, over(colour.red, background.r), over(colour.green, background.g),
                                        over(colour.blue, background.b)};
        reading.contrast = morvalen::contrastRatio(foreground, background);
        readings.push_back(reading);
    });
    return readings;
}

// The check each screen's test makes where it takes its pictures: every filled button reads at
// 4.5:1 or better against its fill.
inline void expectReadableEmphasisedButtons(Gtk::Widget& root, const std::string& shot) {
    for (const auto& reading : emphasisedButtonContrasts(root)) {
        EXPECT_GE(reading.contrast, 4.5) << shot << ": \"" << reading.label << "\"";
    }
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
