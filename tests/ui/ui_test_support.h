#pragma once

// What the widget tests share: pumping the GTK main loop until something holds, and writing a
// widget's picture to the screenshot folder.

#include <gtkmm.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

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

}  // namespace morvalen::ui_testing
