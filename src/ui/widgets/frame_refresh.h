#pragma once

#include <functional>

#include <sigc++/connection.h>

namespace Gtk {
class Widget;
}

namespace morvalen {

// A widget's refresh, run at most once per drawn frame. A document's edit notifies in bursts
// that span several turns of the main loop; a refresh per turn would repeat within one frame.
// Requests made before the next frame make one refresh in that frame's update phase, before it
// is laid out and painted. A widget that is not on the screen refreshes when it is mapped
// again, not before. Lives no longer than its widget.
class FrameRefresh {
public:
    FrameRefresh(Gtk::Widget& widget, std::function<void()> refresh);
    ~FrameRefresh();
    FrameRefresh(const FrameRefresh&) = delete;
    FrameRefresh& operator=(const FrameRefresh&) = delete;

    void request();
    bool due() const noexcept { return _due; }
    // Runs a refresh still due at once (for a caller that needs the result before the frame).
    void runIfDue();
    // Runs now what the next frame would: the refresh due of every widget on the screen (a
    // bench times the work of the frame without waiting for the frame clock's pace).
    static void runAllDue();

private:
    Gtk::Widget& _widget;
    std::function<void()> _refresh;
    bool _due = false;
    unsigned int _tick = 0;
    sigc::connection _mapped;
};

}  // namespace morvalen
