#include "ui/widgets/frame_refresh.h"

#include <gtkmm/widget.h>

#include <utility>

#include "ui/widgets/tick_callback.h"

namespace morvalen {

FrameRefresh::FrameRefresh(Gtk::Widget& widget, std::function<void()> refresh)
    : _widget(widget), _refresh(std::move(refresh)) {
    _mapped = _widget.signal_map().connect([this] { runIfDue(); });
}

FrameRefresh::~FrameRefresh() {
    _mapped.disconnect();
    removeTickCallback(_widget, _tick);
}

void FrameRefresh::request() {
    _due = true;
    // An unmapped widget waits for its map; a tick would only find it unmapped.
    if (_tick != 0 || !_widget.get_mapped()) return;
    _tick = _widget.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
        _tick = 0;
        if (_widget.get_mapped()) runIfDue();
        return false;
    });
}

void FrameRefresh::runIfDue() {
    if (!std::exchange(_due, false)) return;
    _refresh();
}

}  // namespace morvalen
