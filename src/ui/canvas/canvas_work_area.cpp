#include "ui/canvas/canvas_work_area.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "environment/canvas_commands.h"
#include "environment/canvas_window_manager.h"
#include "environment/document_window.h"
#include "environment/gui_environment.h"
#include "ui/canvas/canvas_sub_window.h"
#include "ui/canvas/document_window_content.h"
#include "ui/widgets/tick_callback.h"
#include "utils/log_sink.h"

namespace morvalen {

namespace {

// The toolkit's own invalidation, which the canvas's class passes everything else on to.
void (*toolkitQueueDrawRegion)(GtkWidget*, const cairo_region_t*) = nullptr;

}  // namespace

CanvasWorkArea::CanvasWorkArea(GUIEnvironment& gui, ScreenContext* context,
                               std::shared_ptr<PanelSizePersistence> widths)
    : Glib::ObjectBase("MvCanvasWorkArea"),
      _gui(gui),
      _context(context),
      _widths(std::move(widths)),
      _collapse(std::make_shared<ViewCollapse>()) {
    // A class of its own: only the canvas's invalidation is changed, no other container's.
    auto* klass = GTK_WIDGET_GET_CLASS(gobj());
    if (klass->queue_draw_region != &CanvasWorkArea::_queueDrawRegion) {
        toolkitQueueDrawRegion = klass->queue_draw_region;
        klass->queue_draw_region = &CanvasWorkArea::_queueDrawRegion;
    }
    set_has_window(false);
    set_redraw_on_allocate(false);
    set_name("canvas-work-area");
    set_hexpand(true);
    set_vexpand(true);
    _guiConnection = _gui.addListener([this] { sync(); });
    _canvasConnection = _gui.canvasManager().addListener([this] { sync(); });
    sync();
}

CanvasWorkArea::~CanvasWorkArea() {
    *_alive = false;
    removeTickCallback(*this, _openTick);
    _guiConnection.disconnect();
    _canvasConnection.disconnect();
    for (auto& [id, child] : _subWindows) {
        child->unparent();
    }
    _stack.clear();
    _subWindows.clear();
    _retired.clear();
}

CanvasSubWindow* CanvasWorkArea::subWindow(const std::string& id) {
    const auto it = _subWindows.find(id);
    return it == _subWindows.end() ? nullptr : it->second.get();
}

std::vector<std::string> CanvasWorkArea::stackingOrder() const {
    std::vector<std::string> ids;
    for (const auto* child : _stack) {
        ids.push_back(child->id());
    }
    return ids;
}

bool CanvasWorkArea::isCollapsing() const {
    return _collapse->isCollapsing();
}

void CanvasWorkArea::sync() {
    CanvasWindowManager& canvas = _gui.canvasManager();
    std::map<std::string, std::shared_ptr<DocumentWindow>> windows;
    for (const auto& window : _gui.documentWindows()) {
        windows.emplace(window->id(), window);
    }
    // Back-most first: the front-most window is drawn last, on top.
    std::vector<std::string> order = canvas.windowZOrder();
    std::reverse(order.begin(), order.end());
    std::vector<CanvasSubWindow*> stack;
    std::map<std::string, bool> wanted;
    for (const auto& id : order) {
        const auto window = windows.find(id);
        if (window == windows.end() || canvas.getWindowGeometry(id) == nullptr) {
            continue;
        }
        wanted[id] = true;
        auto& child = _subWindows[id];
        if (child && child->documentWindow() != window->second) {
            _retire(std::move(child));
        }
        if (!child) {
            // Windows opened together get their frames one per drawn frame: the others wait,
            // unpainted, for the next tick.
            if (_mustWaitToOpen()) {
                _subWindows.erase(id);
                _openNextOnTick();
                continue;
            }
            child = std::make_unique<CanvasSubWindow>(window->second, _gui, _context, _widths);
            _adopt(*child);
            if (get_mapped()) {
                _openedInFrame = _drawingFrame();
                _lastOpened = id;
                _lastSettledInFrame.reset();
                _lastOpenedAt = std::chrono::steady_clock::now();
            }
        }
        stack.push_back(child.get());
    }
    for (auto it = _subWindows.begin(); it != _subWindows.end();) {
        if (!wanted.count(it->first)) {
            if (it->second) {
                _retire(std::move(it->second));
            }
            it = _subWindows.erase(it);
        } else {
            ++it;
        }
    }
    const bool restacked = stack != _stack;
    _stack = std::move(stack);
    for (auto* child : _stack) {
        child->refresh();
    }
    if (get_realized()) {
        _placeChildren(false);
        if (restacked) {
            _restack();
        }
    }
}

void CanvasWorkArea::_adopt(CanvasSubWindow& child) {
    // Adding a child redraws all of the canvas: every window already open would be painted again
    // for each one that opens. Nothing on the canvas moves when a window is added, and the new one
    // paints its own area when it is given its place, so only that is drawn.
    _adopting = true;
    child.set_parent(*this);
    child.show();
    _adopting = false;
}

void CanvasWorkArea::_queueDrawRegion(GtkWidget* widget, const cairo_region_t* region) {
    auto* self = dynamic_cast<CanvasWorkArea*>(Glib::ObjectBase::_get_current_wrapper(G_OBJECT(widget)));
    if (self != nullptr && self->_adopting) return;
    if (toolkitQueueDrawRegion != nullptr) toolkitQueueDrawRegion(widget, region);
}

void CanvasWorkArea::_openNextOnTick() {
    if (_openTick != 0) return;
    const std::weak_ptr<bool> alive = _alive;
    _openTick = add_tick_callback([this, alive](const Glib::RefPtr<Gdk::FrameClock>&) {
        const auto a = alive.lock();
        if (!a || !*a) return false;
        if (_mustWaitToOpen()) return true;
        _openTick = 0;
        _inOpenTick = true;
        sync();
        _inOpenTick = false;
        return false;
    });
}

std::int64_t CanvasWorkArea::_frameCounter() const {
    GdkFrameClock* clock = gtk_widget_get_frame_clock(const_cast<GtkWidget*>(GTK_WIDGET(gobj())));
    return clock != nullptr ? gdk_frame_clock_get_frame_counter(clock) : -1;
}

bool CanvasWorkArea::_mustWaitToOpen() {
    // Not in the frame that draws the last one built, nor in the frame that draws its content and
    // its tabs, nor before: each new window's frame is drawn in a frame of its own, unless the
    // content takes longer than a few frames and 150 ms.
    const std::int64_t frame = _drawingFrame();
    if (_openedInFrame && *_openedInFrame == frame) return true;
    CanvasSubWindow* last = _lastOpened.empty() ? nullptr : subWindow(_lastOpened);
    if (last == nullptr) return false;
    if (last->content().hasSettled()) {
        if (!_lastSettledInFrame) _lastSettledInFrame = frame;
        return frame <= *_lastSettledInFrame;
    }
    // A few frames, counted in frames as well as in time: on a busy machine 150 ms pass in two or
    // three slow frames, and the next window's building would then share a frame with this one's.
    constexpr std::int64_t fewFrames = 9;
    if (_openedInFrame && frame - *_openedInFrame < fewFrames) return true;
    return std::chrono::steady_clock::now() - _lastOpenedAt < std::chrono::milliseconds(150);
}

std::int64_t CanvasWorkArea::_drawingFrame() const {
    // Between frames the counter names the frame drawn last; the next one draws what is built now.
    return _frameCounter() + (_inOpenTick ? 0 : 1);
}

void CanvasWorkArea::rebuildWindows() {
    for (auto& [id, child] : _subWindows) {
        if (child) _retire(std::move(child));
    }
    _subWindows.clear();
    _stack.clear();
    sync();
    if (get_realized()) {
        _placeChildren(true);
        _restack();
    }
}

void CanvasWorkArea::_retire(std::unique_ptr<CanvasSubWindow> child) {
    // Its own close button may be the one reporting: the widget goes once that signal is over.
    std::erase(_stack, child.get());
    child->unparent();
    _retired.push_back(std::move(child));
    if (_retired.size() == 1) {
        const std::weak_ptr<bool> alive = _alive;
        Glib::signal_idle().connect_once([this, alive] {
            if (const auto a = alive.lock(); a && *a) {
                _retired.clear();
            }
        });
    }
}

void CanvasWorkArea::_restack() {
    // Raising a window repaints all of it, even one already on top: as few as possible are raised.
    // The windows as they are stacked now, back-most first: in the order last stacked, then each
    // made since, placed over every other when it was made.
    std::erase_if(_raised, [&](CanvasSubWindow* raised) {
        return std::find(_stack.begin(), _stack.end(), raised) == _stack.end() || !raised->get_realized();
    });
    std::vector<CanvasSubWindow*> current = _raised;
    for (auto* child : _stack) {
        if (child->get_realized() && std::find(current.begin(), current.end(), child) == current.end()) {
            current.push_back(child);
        }
    }
    // The longest start of the new order whose windows already lie in that order stays where it
    // is; every window after it is raised, in order. A window brought to the front is the only one
    // raised, however deep it was.
    std::size_t kept = 0;
    auto from = current.begin();
    while (kept < _stack.size()) {
        const auto found = std::find(from, current.end(), _stack[kept]);
        if (found == current.end()) break;
        from = std::next(found);
        ++kept;
    }
    for (std::size_t k = kept; k < _stack.size(); ++k) {
        CanvasSubWindow* child = _stack[k];
        if (auto window = child->get_window(); window && child->get_realized()) {
            window->raise();
        }
    }
    _raised.clear();
    for (auto* child : _stack) {
        if (child->get_realized()) _raised.push_back(child);
    }
}

void CanvasWorkArea::_placeChildren(bool force) {
    const Gtk::Allocation area = get_allocation();
    CanvasWindowManager& canvas = _gui.canvasManager();
    for (auto* child : _stack) {
        const WindowGeometry* geometry = canvas.getWindowGeometry(child->id());
        if (geometry == nullptr) {
            continue;
        }
        Gtk::Allocation allocation(area.get_x() + static_cast<int>(std::lround(geometry->position.x)),
                                   area.get_y() + static_cast<int>(std::lround(geometry->position.y)),
                                   std::max(1, static_cast<int>(std::lround(geometry->size.width))),
                                   std::max(1, static_cast<int>(std::lround(geometry->size.height))));
        const Gtk::Allocation current = child->get_allocation();
        if (!force && current.get_x() == allocation.get_x() && current.get_y() == allocation.get_y() &&
            current.get_width() == allocation.get_width() && current.get_height() == allocation.get_height() &&
            child->get_child_visible()) {
            continue;
        }
        int minimum = 0;
        int natural = 0;
        child->get_preferred_width(minimum, natural);
        child->get_preferred_height(minimum, natural);
        child->size_allocate(allocation);
    }
}

void CanvasWorkArea::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = 0;
    natural = 0;
}

void CanvasWorkArea::get_preferred_height_vfunc(int& minimum, int& natural) const {
    minimum = 0;
    natural = 0;
}

void CanvasWorkArea::on_size_allocate(Gtk::Allocation& allocation) {
    set_allocation(allocation);
    const CanvasSize available{static_cast<double>(allocation.get_width()),
                               static_cast<double>(allocation.get_height())};
    if (!(available == _gui.canvasManager().canvasSize())) {
        _reportSize(available);
    }
    if (_collapse->scheduleIfNeeded(available, _gui.documentWindows().size())) {
        _scheduleCollapse();
    }
    _placeChildren(true);
}

void CanvasWorkArea::_reportSize(CanvasSize size) {
    // Never during the allocation: the manager notifies, and the canvas re-allocates.
    const bool alreadyPosted = _pendingSize.has_value();
    _pendingSize = size;
    if (alreadyPosted) {
        return;
    }
    const std::weak_ptr<bool> alive = _alive;
    Glib::signal_idle().connect_once(
        [this, alive] {
            const auto a = alive.lock();
            if (!a || !*a || !_pendingSize) {
                return;
            }
            const CanvasSize reported = *_pendingSize;
            _pendingSize.reset();
            _gui.canvasManager().setCanvasSize(reported);
        },
        Glib::PRIORITY_HIGH_IDLE);
}

void CanvasWorkArea::_scheduleCollapse() {
    const std::weak_ptr<bool> alive = _alive;
    // After the frame being built has been drawn.
    add_tick_callback([this, alive](const Glib::RefPtr<Gdk::FrameClock>&) {
        const auto a = alive.lock();
        if (a && *a) {
            LogSink::write("CanvasWorkArea: too small for several views; keeping one");
            startTask(ViewCollapse::run(_collapse, _gui, _context));
        }
        return false;
    });
}

void CanvasWorkArea::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
    // Back to front, so the front-most is drawn last. A copy: the callback may remove children.
    const auto stack = _stack;
    for (auto* child : stack) {
        callback(GTK_WIDGET(child->gobj()), data);
    }
}

void CanvasWorkArea::on_remove(Gtk::Widget* widget) {
    for (auto it = _subWindows.begin(); it != _subWindows.end(); ++it) {
        if (it->second.get() == widget) {
            widget->unparent();
            std::erase(_stack, it->second.get());
            _subWindows.erase(it);
            return;
        }
    }
}

bool CanvasWorkArea::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // A sub-window is opaque except at its rounded corners, so each one is drawn only where no
    // window in front of it covers it: a stack of overlapping windows is painted once, not
    // once per layer, and a window hidden behind others costs nothing.
    constexpr int cornerRadius = 8;
    const Gtk::Allocation area = get_allocation();
    std::vector<Cairo::RefPtr<Cairo::Region>> shown(_stack.size());
    const auto covered = Cairo::Region::create();
    for (std::size_t k = _stack.size(); k-- > 0;) {
        CanvasSubWindow* child = _stack[k];
        if (!child->get_visible() || !child->get_child_visible()) {
            continue;
        }
        const Gtk::Allocation a = child->get_allocation();
        const Cairo::RectangleInt box{a.get_x() - area.get_x(), a.get_y() - area.get_y(), a.get_width(),
                                      a.get_height()};
        shown[k] = Cairo::Region::create(box);
        shown[k]->subtract(covered);
        if (box.width > 2 * cornerRadius && box.height > 2 * cornerRadius) {
            covered->do_union(
                Cairo::RectangleInt{box.x + cornerRadius, box.y, box.width - 2 * cornerRadius, box.height});
            covered->do_union(
                Cairo::RectangleInt{box.x, box.y + cornerRadius, box.width, box.height - 2 * cornerRadius});
        }
    }
    // The canvas's own background only where no window lies over it: under a window it would
    // be a fill of the window's whole area that the window paints over at once.
    const int width = get_allocated_width();
    const int height = get_allocated_height();
    const auto bare = Cairo::Region::create(Cairo::RectangleInt{0, 0, width, height});
    bare->subtract(covered);
    if (!bare->empty()) {
        cr->save();
        gdk_cairo_region(cr->cobj(), bare->cobj());
        cr->clip();
        get_style_context()->render_background(cr, 0, 0, width, height);
        cr->restore();
    }
    for (std::size_t k = 0; k < _stack.size(); ++k) {
        if (!shown[k] || shown[k]->empty()) {
            continue;
        }
        cr->save();
        gdk_cairo_region(cr->cobj(), shown[k]->cobj());
        cr->clip();
        propagate_draw(*_stack[k], cr);
        cr->restore();
    }
    return false;
}

}  // namespace morvalen
