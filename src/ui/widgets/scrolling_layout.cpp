/*
 * Scrolls a layout through its vertical adjustment alone: the wheel, the keys and a drag all set
 * its value, and the adjustment's signals then queue the bar's strip for redraw. _bar turns the
 * adjustment into the bar's place, and drawing and dragging both use it, so what is grabbed is
 * what was drawn. A drag starts with a press that stores the grab offset, goes on through motions
 * that work _bar backwards from pointer to value, and ends with the release.
 */
#include "ui/widgets/scrolling_layout.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>

namespace morvalen {
namespace {

// The bar's width at rest and under the pointer, and its least length.
constexpr double scrollBarThin = 4.0;
// With the inset this has to fit in barStrip (8 + 2 of 12), because hovering and scrolling queue
// only that strip for redraw.
constexpr double scrollBarWide = 8.0;
constexpr double scrollBarLeast = 24.0;
constexpr double scrollBarInset = 2.0;

}  // namespace

ScrollingLayout::ScrollingLayout() {
    // GDK delivers only the events a widget asks for. Motion and leave are needed even without a
    // drag, to widen the bar under the pointer and to thin it again.
    add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
               Gdk::POINTER_MOTION_MASK | Gdk::LEAVE_NOTIFY_MASK);
    // The content moves under the bar: the bar's strip is drawn again at its new place.
    const auto redrawStrip = [this] {
        queue_draw_area(std::max(0, get_allocated_width() - barStrip), 0, barStrip, get_allocated_height());
    };
    get_vadjustment()->signal_value_changed().connect(redrawStrip);
    // This signal covers a new content height or page size, which changes the bar's length while
    // the value may stay the same.
    get_vadjustment()->signal_changed().connect(redrawStrip);
}

void ScrollingLayout::get_preferred_height_vfunc(int& minimum, int& natural) const {
    minimum = natural = 0;
}

void ScrollingLayout::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
    minimum = natural = 0;
}

// Example: a view 404 high with a page of 404 over a range of 1616 has a room of 400, so the bar
// is 400 * 404 / 1616 = 100 long. At value 606, half of the 1212 that can be scrolled, top is 2 +
// 300 * 0.5 = 152.
void ScrollingLayout::_bar(double& top, double& length) const {
    top = length = 0;
    const auto adjustment = const_cast<ScrollingLayout*>(this)->get_vadjustment();
    const double page = adjustment->get_page_size();
    const double range = adjustment->get_upper() - adjustment->get_lower();
    const double room = get_allocated_height() - 2 * scrollBarInset;
    // The half pixel keeps rounding from bringing up a bar with nothing to scroll. The test also
    // keeps range - page above zero for the division below, and a view of 28 or less has no room
    // for a bar.
    if (page <= 0 || range <= page + 0.5 || room <= scrollBarLeast) return;
    length = std::max(scrollBarLeast, room * page / range);
    const double value = adjustment->get_value() - adjustment->get_lower();
    top = scrollBarInset + (room - length) * std::clamp(value / (range - page), 0.0, 1.0);
}

void ScrollingLayout::_scrollBy(double delta) {
    const auto adjustment = get_vadjustment();
    const double most = adjustment->get_upper() - adjustment->get_page_size();
    // For content shorter than the page, most is negative; the 0 keeps the clamp's upper bound
    // from falling below a lower bound of 0.
    adjustment->set_value(std::clamp(adjustment->get_value() + delta, adjustment->get_lower(), std::max(0.0, most)));
}

bool ScrollingLayout::_overBar(double x) const {
    // x needs no correction for scrolling, since this class moves only the vertical adjustment.
    return x >= get_allocated_width() - barStrip;
}

bool ScrollingLayout::on_scroll_event(GdkEventScroll* event) {
    // As a scrolled window steps: a wheel click moves the view by its height to the power 2/3.
    const double step = std::pow(std::max(1.0, get_vadjustment()->get_page_size()), 2.0 / 3.0);
    switch (event->direction) {
        case GDK_SCROLL_UP:
            _scrollBy(-step);
            return true;
        case GDK_SCROLL_DOWN:
            _scrollBy(step);
            return true;
        case GDK_SCROLL_SMOOTH: {
            double dx = 0, dy = 0;
            // A purely sideways movement is left unhandled, so it can go on to a parent.
            if (!gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(event), &dx, &dy) || dy == 0) return false;
            // dy may be a fraction: with a page of 1000 the step is 100, and a dy of 0.5 moves the
            // view by 50.
            _scrollBy(dy * step);
            return true;
        }
        default:
            return false;
    }
}

// A key whose Ctrl state does not fit breaks out of the switch and goes to the base class, like
// any other key.
bool ScrollingLayout::on_key_press_event(GdkEventKey* event) {
    const auto adjustment = get_vadjustment();
    const bool control = (event->state & GDK_CONTROL_MASK) != 0;
    const double end = adjustment->get_upper() - adjustment->get_page_size();
    switch (event->keyval) {
        case GDK_KEY_Page_Up:
        case GDK_KEY_KP_Page_Up:
            if (control) break;
            _scrollBy(-adjustment->get_page_size());
            return true;
        case GDK_KEY_Page_Down:
        case GDK_KEY_KP_Page_Down:
            if (control) break;
            _scrollBy(adjustment->get_page_size());
            return true;
        case GDK_KEY_Home:
        case GDK_KEY_KP_Home:
            if (!control) break;
            adjustment->set_value(adjustment->get_lower());
            return true;
        case GDK_KEY_End:
        case GDK_KEY_KP_End:
            if (!control) break;
            adjustment->set_value(std::max(adjustment->get_lower(), end));
            return true;
        default:
            break;
    }
    return Gtk::Layout::on_key_press_event(event);
}

bool ScrollingLayout::on_button_press_event(GdkEventButton* event) {
    // The second press of a double click also sends an event of its own type; the type test leaves
    // that one out.
    if (event->button != 1 || event->type != GDK_BUTTON_PRESS || !_overBar(event->x)) return false;
    double top = 0, length = 0;
    _bar(top, length);
    if (length <= 0) return false;
    int originX = 0, originY = 0;
    get_window()->get_origin(originX, originY);
    // The children's window moves with the scrolling, so event->y would shift during a drag. The
    // root position less the widget window's origin gives y in the view, as _bar measures it.
    const double y = event->y_root - originY;
    // A press beside the bar brings the bar's middle there.
    _grab = y >= top && y < top + length ? y - top : length / 2;
    // This must be set before the motion handler is called, which otherwise returns without
    // scrolling. With the bar at 152 and 100 long, a press at 170 grabs at 18 and leaves the view
    // still, while one at 302 grabs at 50 and scrolls to 250/300 of the way.
    _dragging = true;
    on_motion_notify_event(reinterpret_cast<GdkEventMotion*>(event));
    return true;
}

bool ScrollingLayout::on_button_release_event(GdkEventButton* event) {
    if (event->button != 1 || !_dragging) return false;
    _dragging = false;
    return true;
}

bool ScrollingLayout::on_motion_notify_event(GdkEventMotion* event) {
    // During a drag the bar stays wide even when the pointer strays from the strip.
    const bool hovered = _dragging || _overBar(event->x);
    if (hovered != _hovered) {
        _hovered = hovered;
        queue_draw_area(std::max(0, get_allocated_width() - barStrip), 0, barStrip, get_allocated_height());
    }
    if (!_dragging) return false;
    double top = 0, length = 0;
    _bar(top, length);
    // The content may have shrunk during the drag until no bar is left; the event still belongs to
    // the drag.
    if (length <= 0) return true;
    int originX = 0, originY = 0;
    get_window()->get_origin(originX, originY);
    // The bar's travel, already without its own length, unlike room in _bar. It is 0 when the bar
    // fills the view, hence the test before dividing.
    const double room = get_allocated_height() - 2 * scrollBarInset - length;
    const double share = room > 0 ? std::clamp((event->y_root - originY - _grab - scrollBarInset) / room, 0.0, 1.0) : 0;
    const auto adjustment = get_vadjustment();
    adjustment->set_value(adjustment->get_lower() +
                          share * (adjustment->get_upper() - adjustment->get_lower() - adjustment->get_page_size()));
    return true;
}

bool ScrollingLayout::on_leave_notify_event(GdkEventCrossing* event) {
    // A drag goes on outside the widget, so leaving does not thin the bar then.
    if (_hovered && !_dragging) {
        _hovered = false;
        queue_draw_area(std::max(0, get_allocated_width() - barStrip), 0, barStrip, get_allocated_height());
    }
    return Gtk::Layout::on_leave_notify_event(event);
}

bool ScrollingLayout::on_draw(const Cairo::RefPtr<Cairo::Context>& context) {
    Gtk::Layout::on_draw(context);
    // Over the children, in the scrolled window's place: the bar stays where the view is.
    if (!gtk_cairo_should_draw_window(context->cobj(), get_bin_window()->gobj())) return false;
    double top = 0, length = 0;
    _bar(top, length);
    if (length <= 0) return false;
    const double width = _hovered ? scrollBarWide : scrollBarThin;
    const double x = get_allocated_width() - scrollBarInset - width;
    const auto style = get_style_context();
    // The theme's text colour, made translucent below, keeps the bar in step with light and dark
    // themes.
    const Gdk::RGBA colour = style->get_color(style->get_state());
    context->save();
    context->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(), _hovered ? 0.55 : 0.35);
    const double radius = width / 2;
    // Four quarter circles, joined by the straight lines cairo adds between arcs, make a bar with
    // round ends. The new sub-path keeps a line from an earlier point out of the shape.
    context->begin_new_sub_path();
    context->arc(x + radius, top + radius, radius, M_PI, 1.5 * M_PI);
    context->arc(x + width - radius, top + radius, radius, 1.5 * M_PI, 2 * M_PI);
    context->arc(x + width - radius, top + length - radius, radius, 0, 0.5 * M_PI);
    context->arc(x + radius, top + length - radius, radius, 0.5 * M_PI, M_PI);
    context->close_path();
    context->fill();
    context->restore();
    return false;
}

}  // namespace morvalen
