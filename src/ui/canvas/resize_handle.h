#pragma once

#include <gtkmm.h>

#include <functional>

#include "environment/resizable_panel_controller.h"
#include "ui/canvas/pointer_deltas.h"
#include "utils/change_notifier.h"

namespace morvalen {

// The splitter between the school tree and the tabs: an 8-pixel strip with a 4 by 40 bar, in
// the divider colour at rest, the accent while hovered or dragged, amber at the width's limit.
// Dragging it left and right changes the controller's width; onResizeEnd runs when a drag ends
// or is cancelled.
class ResizeHandle : public Gtk::DrawingArea {
public:
    static constexpr int thickness = 8;

    ResizeHandle(ResizablePanelController& controller, std::function<void()> onResizeEnd);
    ~ResizeHandle() override;

    // Moves the listener to another controller.
    void setController(ResizablePanelController& controller);
    // The bar's colour as drawn now: "divider", "primary" or "amber".
    const char* barRole() const;

    // The drag, as the gesture reports it (tests drive these too).
    void beginDrag();
    void dragBy(double dx);
    void finishDrag();

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_enter_notify_event(GdkEventCrossing* event) override;
    bool on_leave_notify_event(GdkEventCrossing* event) override;
    void on_realize() override;

private:
    ResizablePanelController* _controller;
    std::function<void()> _onResizeEnd;
    Connection _connection;
    Glib::RefPtr<Gtk::GestureDrag> _drag;
    PointerDeltas _deltas;
    bool _isHovered = false;
};

}  // namespace morvalen
