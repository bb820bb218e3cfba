#pragma once

// Real keyboard and pointer input through the display's XTest extension, for widget tests that
// must see what a user's keys and clicks reach (grabs, modality, focus) rather than call signals.

#include <gtkmm.h>

#include <chrono>
#include <string>

#include "ui/ui_test_support.h"

// After gtkmm: Xlib defines None, Bool and Status as macros, taken back below (they break the
// toolkit and library headers of later files in a unity batch). A file before this one in the
// batch may have included Xlib and taken them back already: the extensions' declarations still
// need the two types.
#if defined(_X11_XLIB_H_) && !defined(Bool)
#define Bool int
#define Status int
#endif
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#undef None
#undef Bool
#undef Status
#undef Success
#undef Always

namespace morvalen::ui_testing {

class XTestInput {
public:
    XTestInput() : _display(gdk_x11_display_get_xdisplay(gdk_display_get_default())) {}

    // Gives the window the keyboard, as a window manager does when it maps a dialog, and puts
    // the pointer inside it.
    void focus(Gtk::Window& window) {
        pumpUntil([&] { return window.get_mapped(); });
        moveTo(window, window.get_allocated_width() / 2.0, window.get_allocated_height() / 2.0);
        XSetInputFocus(_display, gdk_x11_window_get_xid(window.get_window()->gobj()), RevertToParent, CurrentTime);
        XFlush(_display);
        pumpFor(std::chrono::milliseconds(150));
    }

    // Moves the pointer to (x, y) of widget's allocation.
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

    // A left click in the middle of the widget.
    void click(Gtk::Widget& widget) {
        moveTo(widget, widget.get_allocated_width() / 2.0, widget.get_allocated_height() / 2.0);
        for (const bool down : {true, false}) {
            XTestFakeButtonEvent(_display, 1, down ? 1 : 0, 0);
            XFlush(_display);
            pumpFor(std::chrono::milliseconds(60));
        }
    }

    // One key (an X keysym such as XK_Return), with Control held when asked.
    void key(unsigned long keysym, bool control = false) {
        const KeyCode code = XKeysymToKeycode(_display, keysym);
        const bool shift = XkbKeycodeToKeysym(_display, code, 0, 0) != keysym;
        const KeyCode controlCode = XKeysymToKeycode(_display, XK_Control_L);
        const KeyCode shiftCode = XKeysymToKeycode(_display, XK_Shift_L);
        if (control) XTestFakeKeyEvent(_display, controlCode, True, 0);
        if (shift) XTestFakeKeyEvent(_display, shiftCode, True, 0);
        XTestFakeKeyEvent(_display, code, True, 0);
        XTestFakeKeyEvent(_display, code, False, 0);
        if (shift) XTestFakeKeyEvent(_display, shiftCode, False, 0);
        if (control) XTestFakeKeyEvent(_display, controlCode, False, 0);
        XFlush(_display);
        pumpFor(std::chrono::milliseconds(30));
    }

    // One key with Alt held.
    void altKey(unsigned long keysym) {
        const KeyCode altCode = XKeysymToKeycode(_display, XK_Alt_L);
        XTestFakeKeyEvent(_display, altCode, True, 0);
        XFlush(_display);
        key(keysym);
        XTestFakeKeyEvent(_display, altCode, False, 0);
        XFlush(_display);
        pumpFor(std::chrono::milliseconds(30));
    }

    // Printable ASCII, one key at a time.
    void type(const std::string& text) {
        for (const char c : text) key(static_cast<unsigned char>(c));
        // The location field completes as it is typed: let it settle before a key acts on it.
        pumpFor(std::chrono::milliseconds(500));
    }

private:
    Display* _display;
};

// The mapped file chooser of that title, or null.
inline Gtk::FileChooserDialog* shownFileChooser(const std::string& title) {
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        auto* chooser = dynamic_cast<Gtk::FileChooserDialog*>(window);
        if (chooser != nullptr && chooser->get_mapped() && chooser->get_title() == title) return chooser;
    }
    return nullptr;
}

}  // namespace morvalen::ui_testing
