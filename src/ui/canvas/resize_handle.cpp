/*
 * Draws a splitter bar and turns primary-button drags on it into size changes of a
 * ResizablePanelController. Gesture reports pass through PointerDeltas, which yields the step
 * since the previous report, and then through beginDrag, dragBy and finishDrag to the controller.
 * The controller's notifications come back through a single listener connection that queues a
 * redraw, and on_draw takes its colours from the hover flag and the controller's state.
 */
#include "ui/canvas/resize_handle.h"

#include <cmath>

namespace morvalen {

namespace {

// The given alpha scales the colour's own: a colour at 0.5 drawn with 0.3 ends up at 0.15.
void setSource(const Cairo::RefPtr<Cairo::Context>& cr, const Gdk::RGBA& colour, double alpha) {
    cr->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(), colour.get_alpha() * alpha);
}

Gdk::RGBA themeColour(Gtk::Widget& widget, const char* name, const char* fallback) {
    Gdk::RGBA colour;
    if (!widget.get_style_context()->lookup_color(name, colour)) {
        colour.set(fallback);
    }
    return colour;
}

}  // namespace

ResizeHandle::ResizeHandle(ResizablePanelController& controller, std::function<void()> onResizeEnd)
    : _controller(nullptr), _onResizeEnd(std::move(onResizeEnd)) {
    set_name("splitter");
    set_size_request(thickness, -1);
    set_hexpand(false);
    add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
               Gdk::POINTER_MOTION_MASK);
    // _controller is still null here, so the early return in setController cannot skip connecting
    // the listener.
    setController(controller);
    _drag = Gtk::GestureDrag::create(*this);
    _drag->set_button(GDK_BUTTON_PRIMARY);
    _drag->signal_drag_begin().connect([this](double, double) {
        _deltas.begin(GTK_GESTURE(_drag->gobj()));
        beginDrag();
    });
    // The gesture's own offsets are ignored because they are relative to this widget, which moves
    // as the panel resizes. Screen x going from 500 to 512 gives a dx of 12.
    _drag->signal_drag_update().connect(
        [this](double, double) { dragBy(_deltas.next(GTK_GESTURE(_drag->gobj())).first); });
    _drag->signal_drag_end().connect([this](double, double) {
        _deltas.end();
        finishDrag();
    });
    _drag->signal_cancel().connect([this](GdkEventSequence*) {
        _deltas.end();
        finishDrag();
    });
}

ResizeHandle::~ResizeHandle() {
    // The listener captures this, so it must not outlive the handle.
    _connection.disconnect();
}

void ResizeHandle::setController(ResizablePanelController& controller) {
    if (_controller == &controller) {
        return;
    }
    _connection.disconnect();
    _controller = &controller;
    _connection = controller.addListener([this] {
        if (get_mapped()) {
            queue_draw();
        }
    });
}

void ResizeHandle::on_realize() {
    Gtk::DrawingArea::on_realize();
    // The GdkWindow exists only once the base class has realized the widget.
    get_window()->set_cursor(Gdk::Cursor::create(get_display(), "col-resize"));
}

const char* ResizeHandle::barRole() const {
    const bool active = _isHovered || _controller->isResizing();
    if (!active) {
        return "divider";
    }
    // The limit shows only while hovered or resizing; an idle bar at its limit stays "divider".
    return _controller->isAtConstraint() ? "amber" : "primary";
}

void ResizeHandle::beginDrag() {
    _controller->startResize();
}

void ResizeHandle::dragBy(double dx) {
    _controller->updateSizeSafely(dx);
}

void ResizeHandle::finishDrag() {
    // Both drag end and cancel lead here; with no resize under way, the end callback, which may
    // store the size, is not run.
    if (!_controller->isResizing()) {
        return;
    }
    _controller->endResize();
    if (_onResizeEnd) {
        _onResizeEnd();
    }
}

bool ResizeHandle::on_enter_notify_event(GdkEventCrossing*) {
    _isHovered = true;
    queue_draw();
    return false;
}

bool ResizeHandle::on_leave_notify_event(GdkEventCrossing*) {
    _isHovered = false;
    queue_draw();
    return false;
}

bool ResizeHandle::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double width = get_allocated_width();
    const double height = get_allocated_height();
    const std::string role = barRole();
    Gdk::RGBA bar;
    double stripAlpha = 0;
    if (role == "amber") {
        bar.set("#FFA000");
        stripAlpha = 0.4;
    } else if (role == "primary") {
        bar = themeColour(*this, "mv_accent", "#1E63D0");
        stripAlpha = 0.3;
    } else {
        bar = themeColour(*this, "mv_border", "#E3E6EB");
    }
    if (stripAlpha > 0) {
        setSource(cr, bar, stripAlpha);
        cr->rectangle(0, 0, width, height);
        cr->fill();
    }
    const double barWidth = 4;
    // A height of 100 gives a 40 high bar at y 30; a height of 24 gives a bar filling it from y 0.
    const double barHeight = std::min(40.0, height);
    const double x = (width - barWidth) / 2;
    const double y = (height - barHeight) / 2;
    const double r = 2;
    // Cairo joins the four corner arcs with straight lines; radius 2 is half the bar's width, so
    // its ends are round.
    cr->begin_new_sub_path();
    cr->arc(x + barWidth - r, y + r, r, -M_PI / 2, 0);
    cr->arc(x + barWidth - r, y + barHeight - r, r, 0, M_PI / 2);
    cr->arc(x + r, y + barHeight - r, r, M_PI / 2, M_PI);
    cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cr->close_path();
    setSource(cr, bar, 1);
    cr->fill();
    return true;
}

}  // namespace morvalen
