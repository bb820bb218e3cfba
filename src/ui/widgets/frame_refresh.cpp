#include "ui/widgets/frame_refresh.h"

#include <gtkmm/widget.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "ui/widgets/tick_callback.h"

namespace morvalen {

namespace {

// Every frame refresh alive, for runAllDue; user-interface thread only.
std::vector<FrameRefresh*>& liveRefreshes() {
    static std::vector<FrameRefresh*> live;
    return live;
}

}  // namespace

FrameRefresh::FrameRefresh(Gtk::Widget& widget, std::function<void()> refresh)
    : _widget(widget), _refresh(std::move(refresh)) {
    _mapped = _widget.signal_map().connect([this] { runIfDue(); });
    liveRefreshes().push_back(this);
}

FrameRefresh::~FrameRefresh() {
    std::erase(liveRefreshes(), this);
    _mapped.disconnect();
    removeTickCallback(_widget, _tick);
}

void FrameRefresh::runAllDue() {
    std::vector<FrameRefresh*> due;
    for (FrameRefresh* refresh : liveRefreshes()) {
        if (refresh->_due && refresh->_widget.get_mapped()) due.push_back(refresh);
    }
    // Once each, as in a frame; a refresh may destroy others, which are then left out.
    for (FrameRefresh* refresh : due) {
        const auto& live = liveRefreshes();
        if (std::find(live.begin(), live.end(), refresh) == live.end()) continue;
        removeTickCallback(refresh->_widget, refresh->_tick);
        refresh->runIfDue();
    }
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
