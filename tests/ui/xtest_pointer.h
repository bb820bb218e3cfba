#pragma once

// The display's real pointer, moved and pressed through the XTest extension, in a widget's
// coordinates: the toolkit sees the same events as from a mouse.

#include <gtkmm.h>

#include <chrono>

#include "ui/ui_test_support.h"

// After gtkmm: Xlib defines None, Bool and Status as macros, taken back below. A file before
// this one in a unity batch may have included Xlib and taken them back already: the extension's
// declarations still need the two types.
#if defined(_X11_XLIB_H_) && !defined(Bool)
#define Bool int
#define Status int
#endif
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#undef None
#undef Bool
#undef Status
#undef Success
#undef Always

namespace morvalen::ui_testing {

class RealPointer {
public:
    RealPointer() : _display(gdk_x11_display_get_xdisplay(gdk_display_get_default())) {}

    void moveTo(Gtk::Widget& widget, double x, double y) {
        auto* toplevel = widget.get_toplevel();
        int tx = 0, ty = 0;
        widget.translate_coordinates(*toplevel, static_cast<int>(x), static_cast<int>(y), tx, ty);
        int ox = 0, oy = 0;
        toplevel->get_window()->get_origin(ox, oy);
        XTestFakeMotionEvent(_display, -1, ox + tx, oy + ty, 0);
        XFlush(_display);
        pumpFor(std::chrono::milliseconds(40));
    }
    void moveToCentre(Gtk::Widget& widget) {
        moveTo(widget, widget.get_allocated_width() / 2.0, widget.get_allocated_height() / 2.0);
    }
    void press() { _button(true); }
    void release() { _button(false); }
    // One press and release in the middle of the widget.
    void click(Gtk::Widget& widget) {
        moveToCentre(widget);
        press();
        release();
    }
    // Two clicks in quick succession (well inside any double-tap limit).
    void doubleClick(Gtk::Widget& widget) {
        moveToCentre(widget);
        press();
        release();
        press();
        release();
    }

    // One notch of the wheel, down (towards the end) or up.
    void wheel(bool down) {
        const unsigned button = down ? 5 : 4;
        XTestFakeButtonEvent(_display, button, 1, 0);
        XTestFakeButtonEvent(_display, button, 0, 0);
        XFlush(_display);
        pumpFor(std::chrono::milliseconds(40));
    }

private:
    void _button(bool down) {
        XTestFakeButtonEvent(_display, 1, down ? 1 : 0, 0);
        XFlush(_display);
        pumpFor(std::chrono::milliseconds(30));
    }

    Display* _display;
};

// The first widget of type W under root, root included; null when there is none.
template <typename W>
W* findOfType(Gtk::Widget& root) {
    if (auto* found = dynamic_cast<W*>(&root)) return found;
    auto* container = dynamic_cast<Gtk::Container*>(&root);
    if (container == nullptr) return nullptr;
    for (Gtk::Widget* child : container->get_children()) {
        if (auto* found = findOfType<W>(*child)) return found;
    }
    return nullptr;
}

}  // namespace morvalen::ui_testing
