#pragma once

#include <gtkmm.h>

#include <optional>

namespace morvalen {

// Turns a drag gesture's reports into the pointer's movement since the previous report. Screen
// coordinates are used, so a widget that moves under the pointer (a dragged window) does not
// bend the movement.
class PointerDeltas {
public:
    // The pointer's screen position at the gesture's latest event, or none.
    static std::optional<std::pair<double, double>> rootPosition(GtkGesture* raw) {
        GdkEventSequence* sequence = gtk_gesture_single_get_current_sequence(GTK_GESTURE_SINGLE(raw));
        const GdkEvent* event = gtk_gesture_get_last_event(raw, sequence);
        double x = 0;
        double y = 0;
        if (event == nullptr || !gdk_event_get_root_coords(event, &x, &y)) {
            return std::nullopt;
        }
        return std::make_pair(x, y);
    }

    void begin(GtkGesture* gesture) { _last = rootPosition(gesture); }
    // The movement since the previous report (0, 0 when unknown).
    std::pair<double, double> next(GtkGesture* gesture) {
        const auto now = rootPosition(gesture);
        if (!now || !_last) {
            _last = now;
            return {0, 0};
        }
        const std::pair<double, double> delta{now->first - _last->first, now->second - _last->second};
        _last = now;
        return delta;
    }
    void end() { _last.reset(); }

private:
    std::optional<std::pair<double, double>> _last;
};

}  // namespace morvalen
