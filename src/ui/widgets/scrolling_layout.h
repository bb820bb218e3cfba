#pragma once

#include <gtkmm/layout.h>

namespace morvalen {

// A layout that scrolls itself up and down, in place of a scrolled window around it: the wheel
// and the touchpad scroll it, and a thin bar drawn at its right edge shows where the view stands
// and can be dragged. A scrolled window makes two scroll bars, their adjustments and gestures and
// a dozen styled nodes, and reads the bars' style properties at each step: opening a page with
// one cost a fifth of the page. It asks for no height of its own (the page gives it the room
// left), and for no width unless a subclass asks for one. With the focus inside it, Page Up and
// Page Down move the view by a page, Ctrl+Home and Ctrl+End to the top and the end, as a scrolled
// window's keys do.
class ScrollingLayout : public Gtk::Layout {
public:
    ScrollingLayout();

    // The strip at the right edge where the bar is drawn and can be grabbed.
    static constexpr int barStrip = 12;

protected:
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    bool on_scroll_event(GdkEventScroll* event) override;
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    bool on_leave_notify_event(GdkEventCrossing* event) override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& context) override;

private:
    // The bar's top and length in the view, none (length 0) when everything shows.
    void _bar(double& top, double& length) const;
    void _scrollBy(double delta);
    bool _overBar(double x) const;

    bool _dragging = false;
    bool _hovered = false;
    // Where the drag grabbed the bar: the pointer's offset from the bar's top.
    double _grab = 0;
};

}  // namespace morvalen
