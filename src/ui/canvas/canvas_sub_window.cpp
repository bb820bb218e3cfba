#include "ui/canvas/canvas_sub_window.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "environment/canvas_window_manager.h"
#include "environment/data_environment.h"
#include "environment/document_window.h"
#include "environment/gui_environment.h"
#include "environment/screen_context.h"
#include "environment/window_title.h"
#include "objects/school.h"
#include "services/localization/app_strings.h"
#include "ui/canvas/document_window_content.h"
#include "ui/widgets/icon_only_button.h"
#include "ui/widgets/placed_children_container.h"
#include "utils/log_sink.h"

namespace morvalen {

namespace {

constexpr int handleThickness = 8;
// The window's rounded corners; the active outline lies within this band along its edge.
constexpr int outlineRadius = 8;
// The outline's width: along the straight edges it covers this many pixels from the edge.
constexpr int outlineLine = 2;

// Rounded shapes in pieces: the straight parts as whole-pixel rectangles, only the corners as
// curves. A curve filled over the whole window (its background, its border, its outline) makes the
// X server build, clear and composite a coverage mask as large as the window for each one; in
// pieces the masks are a corner's few pixels, and rectangles are plain fills.
void fillCorner(const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy, double outer, double inner, double from,
                double to) {
    cr->begin_new_path();
    cr->arc(cx, cy, outer, from, to);
    if (inner > 0) {
        cr->arc_negative(cx, cy, inner, to, from);
    } else {
        cr->line_to(cx, cy);
    }
    cr->close_path();
    cr->fill();
}

void fillRectangle(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h) {
    if (w <= 0 || h <= 0) return;
    cr->rectangle(x, y, w, h);
    cr->fill();
}

// The band of the given width along the edges of a w × h box whose corners have that radius; a
// width of the radius or more fills the whole box. With roundBottom false the bottom corners are
// square (a title bar).
void fillRoundedBand(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, double radius, double width,
                     bool roundBottom = true) {
    const double r = radius;
    const double inner = std::max(0.0, r - width);
    const double band = std::min(width, r);
    const double bottom = roundBottom ? r : 0;
    fillCorner(cr, r, r, r, inner, M_PI, 3 * M_PI / 2);
    fillCorner(cr, w - r, r, r, inner, -M_PI / 2, 0);
    if (roundBottom) {
        fillCorner(cr, w - r, h - r, r, inner, 0, M_PI / 2);
        fillCorner(cr, r, h - r, r, inner, M_PI / 2, M_PI);
    }
    if (width >= r) {
        fillRectangle(cr, r, 0, w - 2 * r, h);
        fillRectangle(cr, 0, r, r, h - r - bottom);
        fillRectangle(cr, w - r, r, r, h - r - bottom);
        if (!roundBottom) {
            fillRectangle(cr, 0, h - bottom, r, bottom);
        }
        return;
    }
    fillRectangle(cr, r, 0, w - 2 * r, band);
    fillRectangle(cr, 0, r, band, h - r - bottom);
    fillRectangle(cr, w - band, r, band, h - r - bottom);
    if (roundBottom) {
        fillRectangle(cr, r, h - band, w - 2 * r, band);
    } else {
        fillRectangle(cr, 0, h - band, w, band);
    }
}

void setSourceColour(const Cairo::RefPtr<Cairo::Context>& cr, const Glib::RefPtr<Gtk::StyleContext>& style,
                     const char* property) {
    GdkRGBA* colour = nullptr;
    gtk_style_context_get(style->gobj(), gtk_style_context_get_state(style->gobj()), property, &colour, nullptr);
    if (colour == nullptr) return;
    cr->set_source_rgba(colour->red, colour->green, colour->blue, colour->alpha);
    gdk_rgba_free(colour);
}

const char* cursorName(ResizeEdge edge) {
    switch (edge) {
        case ResizeEdge::top:
        case ResizeEdge::bottom:
            return "ns-resize";
        case ResizeEdge::left:
        case ResizeEdge::right:
            return "ew-resize";
        case ResizeEdge::topLeft:
        case ResizeEdge::bottomRight:
            return "nwse-resize";
        case ResizeEdge::topRight:
        case ResizeEdge::bottomLeft:
            return "nesw-resize";
    }
    return "default";
}

}  // namespace

// A band over one edge or corner; dragging it resizes the window. A press on it neither
// activates nor raises the window. It takes input through a window of its own that is never
// drawn: it adds nothing to paint when the sub-window moves or is shown.
class CanvasSubWindow::EdgeHandle : public Gtk::Widget {
public:
    EdgeHandle(ResizeEdge edge, std::string id, CanvasWindowManager& canvas)
        : _edge(edge), _id(std::move(id)), _canvas(canvas) {
        set_has_window(false);
        set_name(std::string("resize-") + toString(edge).substr(std::string("ResizeEdge.").size()));
        _drag = Gtk::GestureDrag::create(*this);
        _drag->set_button(GDK_BUTTON_PRIMARY);
        _drag->signal_drag_begin().connect([this](double, double) {
            _deltas.begin(GTK_GESTURE(_drag->gobj()));
            _drag->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
            _canvas.startResize(_id, _edge);
        });
        _drag->signal_drag_update().connect([this](double, double) {
            const auto [dx, dy] = _deltas.next(GTK_GESTURE(_drag->gobj()));
            if (dx != 0 || dy != 0) {
                _canvas.updateResize({dx, dy});
            }
        });
        _drag->signal_drag_end().connect([this](double, double) {
            _deltas.end();
            _canvas.endResize();
        });
    }

    ResizeEdge edge() const { return _edge; }
    // Raises the input band over the title bar's and the content's windows.
    void raise() {
        if (_input != nullptr && get_mapped()) gdk_window_raise(_input);
    }

protected:
    void on_realize() override {
        set_realized(true);
        set_window(get_parent_window());
        const Gtk::Allocation a = get_allocation();
        GdkWindowAttr attributes{};
        attributes.window_type = GDK_WINDOW_CHILD;
        attributes.wclass = GDK_INPUT_ONLY;
        attributes.x = a.get_x();
        attributes.y = a.get_y();
        attributes.width = a.get_width();
        attributes.height = a.get_height();
        attributes.event_mask = gtk_widget_get_events(GTK_WIDGET(gobj())) | GDK_BUTTON_PRESS_MASK |
                                GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK | GDK_TOUCH_MASK;
        attributes.cursor = gdk_cursor_new_from_name(get_display()->gobj(), cursorName(_edge));
        const gint mask = GDK_WA_X | GDK_WA_Y | (attributes.cursor != nullptr ? GDK_WA_CURSOR : 0);
        // The window holds the reference gdk_window_destroy gives up.
        _input = gdk_window_new(get_parent_window()->gobj(), &attributes, mask);
        if (attributes.cursor != nullptr) g_object_unref(attributes.cursor);
        gtk_widget_register_window(GTK_WIDGET(gobj()), _input);
    }
    void on_unrealize() override {
        if (_input != nullptr) {
            gtk_widget_unregister_window(GTK_WIDGET(gobj()), _input);
            gdk_window_destroy(_input);
            _input = nullptr;
        }
        Gtk::Widget::on_unrealize();
    }
    void on_map() override {
        Gtk::Widget::on_map();
        if (_input != nullptr) {
            gdk_window_show(_input);
            gdk_window_raise(_input);
        }
    }
    void on_unmap() override {
        if (_input != nullptr) gdk_window_hide(_input);
        Gtk::Widget::on_unmap();
    }
    void on_size_allocate(Gtk::Allocation& allocation) override {
        set_allocation(allocation);
        if (_input != nullptr) {
            gdk_window_move_resize(_input, allocation.get_x(), allocation.get_y(), allocation.get_width(),
                                   allocation.get_height());
        }
    }
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_CONSTANT_SIZE; }
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        minimum = 0;
        natural = 0;
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        minimum = 0;
        natural = 0;
    }

private:
    ResizeEdge _edge;
    std::string _id;
    CanvasWindowManager& _canvas;
    GdkWindow* _input = nullptr;
    Glib::RefPtr<Gtk::GestureDrag> _drag;
    PointerDeltas _deltas;
};

// The frame, and over its edges and corners the eight handles, each handleThickness wide; the
// side bands leave the corners to the corner handles.
class CanvasSubWindow::Layers : public PlacedChildrenContainer {
public:
    void addChild(Gtk::Widget& child) { adopt(child); }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_CONSTANT_SIZE; }
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        minimum = 0;
        natural = 0;
        if (!_children.empty() && _children.front() != nullptr) {
            _children.front()->get_preferred_width(minimum, natural);
        }
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        minimum = 0;
        natural = 0;
        if (!_children.empty() && _children.front() != nullptr) {
            _children.front()->get_preferred_height(minimum, natural);
        }
    }
    void on_size_allocate(Gtk::Allocation& allocation) override {
        set_allocation(allocation);
        const int x = allocation.get_x();
        const int y = allocation.get_y();
        const int w = allocation.get_width();
        const int h = allocation.get_height();
        constexpr int t = handleThickness;
        const int across = std::max(1, w - 2 * t);
        const int down = std::max(1, h - 2 * t);
        for (auto* child : _children) {
            if (child == nullptr) continue;
            Gtk::Allocation a(x, y, w, h);
            if (auto* handle = dynamic_cast<EdgeHandle*>(child)) {
                switch (handle->edge()) {
                    case ResizeEdge::top:
                        a = Gtk::Allocation(x + t, y, across, t);
                        break;
                    case ResizeEdge::bottom:
                        a = Gtk::Allocation(x + t, y + h - t, across, t);
                        break;
                    case ResizeEdge::left:
                        a = Gtk::Allocation(x, y + t, t, down);
                        break;
                    case ResizeEdge::right:
                        a = Gtk::Allocation(x + w - t, y + t, t, down);
                        break;
                    case ResizeEdge::topLeft:
                        a = Gtk::Allocation(x, y, t, t);
                        break;
                    case ResizeEdge::topRight:
                        a = Gtk::Allocation(x + w - t, y, t, t);
                        break;
                    case ResizeEdge::bottomLeft:
                        a = Gtk::Allocation(x, y + h - t, t, t);
                        break;
                    case ResizeEdge::bottomRight:
                        a = Gtk::Allocation(x + w - t, y + h - t, t, t);
                        break;
                }
            }
            int least = 0;
            int natural = 0;
            child->get_preferred_width(least, natural);
            child->get_preferred_height(least, natural);
            child->size_allocate(a);
        }
    }
};

CanvasSubWindow::CanvasSubWindow(std::shared_ptr<DocumentWindow> window, GUIEnvironment& gui, ScreenContext* context,
                                 std::shared_ptr<PanelSizePersistence> widths)
    : _window(std::move(window)), _id(_window->id()), _gui(gui), _canvas(gui.canvasManager()), _context(context) {
    set_name("canvas-sub-window");
    set_visible_window(true);
    get_style_context()->add_class("sub-window");
    add_events(Gdk::BUTTON_PRESS_MASK);

    _title.set_ellipsize(Pango::ELLIPSIZE_END);
    _title.set_hexpand(true);
    _title.set_halign(Gtk::ALIGN_CENTER);
    _title.get_style_context()->add_class("sub-window-title");
    _maximizeIcon.set_pixel_size(18);
    showIconOnly(_maximize, _maximizeIcon);
    _maximize.set_relief(Gtk::RELIEF_NONE);
    _maximize.set_name("sub-window-maximize");
    _maximize.set_valign(Gtk::ALIGN_CENTER);
    _maximize.signal_clicked().connect([this] { _canvas.maximizeWindow(_id); });
    _closeIcon.set_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
    _closeIcon.set_pixel_size(18);
    showIconOnly(_close, _closeIcon);
    _close.set_relief(Gtk::RELIEF_NONE);
    _close.set_name("sub-window-close");
    _close.set_valign(Gtk::ALIGN_CENTER);
    _close.set_tooltip_text(appStrings().close());
    _close.signal_clicked().connect([this] {
        if (_context == nullptr) {
            startTask(_gui.closeDocumentWindow(_window));
            return;
        }
        startTask(_gui.requestCloseWindow(*_context, _window));
    });
    _titleRow.pack_start(_title, true, true);
    _titleRow.pack_start(_maximize, false, false);
    _titleRow.pack_start(_close, false, false);
    _titleRow.set_margin_end(4);
    _titleBar.add(_titleRow);
    _titleBar.set_visible_window(true);
    _titleBar.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON_MOTION_MASK);
    _titleBar.set_size_request(-1, 40);
    _titleBar.set_name("sub-window-title-bar");
    _titleBar.get_style_context()->add_class("sub-window-title-bar");
    // Its background with the window's rounded top corners, in pieces (see fillRoundedBand).
    _titleBar.signal_draw().connect(
        [this](const Cairo::RefPtr<Cairo::Context>& cr) {
            const double w = _titleBar.get_allocated_width();
            const double h = _titleBar.get_allocated_height();
            cr->save();
            setSourceColour(cr, _titleBar.get_style_context(), "background-color");
            if (w > 2 * outlineRadius && h > outlineRadius) {
                fillRoundedBand(cr, w, h, outlineRadius, outlineRadius, false);
            } else {
                fillRectangle(cr, 0, 0, w, h);
            }
            cr->restore();
            _titleBar.propagate_draw(_titleRow, cr);
            return true;
        },
        false);

    _content = std::make_unique<DocumentWindowContent>(_window, gui.executor(), std::move(widths));
    _content->setEarlyLayout([this] { _scheduleLayOut(); });
    _frame.pack_start(_titleBar, false, false);
    _frame.pack_start(*_content, true, true);
    _frame.get_style_context()->add_class("sub-window-frame");
    _layers = Gtk::make_managed<Layers>();
    _layers->addChild(_frame);
    for (int i = 0; i < 8; ++i) {
        auto* handle = Gtk::make_managed<EdgeHandle>(static_cast<ResizeEdge>(i), _id, _canvas);
        _handles[static_cast<std::size_t>(i)] = handle;
        handle->set_no_show_all(true);
        handle->show();
        _layers->addChild(*handle);
    }
    add(*_layers);

    // A press anywhere in the window activates it; the press goes on to the content.
    _contentPress = Gtk::GestureMultiPress::create(*this);
    _contentPress->set_propagation_phase(Gtk::PHASE_CAPTURE);
    _contentPress->signal_pressed().connect([this](int, double, double) {
        const auto* event = gtk_gesture_get_last_event(
            GTK_GESTURE(_contentPress->gobj()),
            gtk_gesture_single_get_current_sequence(GTK_GESTURE_SINGLE(_contentPress->gobj())));
        // A press on a resize handle neither activates nor raises.
        if (event != nullptr) {
            GtkWidget* target = gtk_get_event_widget(const_cast<GdkEvent*>(event));
            for (auto* handle : _handles) {
                if (handle != nullptr && target == GTK_WIDGET(handle->gobj())) {
                    return;
                }
            }
        }
        _gui.setActiveWindow(_window);
    });

    _titleDrag = Gtk::GestureDrag::create(_titleBar);
    _titleDrag->set_button(GDK_BUTTON_PRIMARY);
    _titleDrag->signal_drag_begin().connect([this](double x, double y) {
        _titleDeltas.begin(GTK_GESTURE(_titleDrag->gobj()));
        beginTitleDrag({x, y});
    });
    _titleDrag->signal_drag_update().connect([this](double, double) {
        const auto [dx, dy] = _titleDeltas.next(GTK_GESTURE(_titleDrag->gobj()));
        if (dx != 0 || dy != 0) {
            titleDragBy({dx, dy});
        }
    });
    _titleDrag->signal_drag_end().connect([this](double, double) {
        _titleDeltas.end();
        endTitleDrag();
    });

    _seenActive = _window->isActive();
    _windowConnection = _window->addListener([this] {
        _watchSchool();
        _refreshTitle();
        // The window tells of each change on its own. Being made active or left shows in the
        // outline and the title bar alone: the tree and the tabs are not built or painted again.
        const bool activity = _window->isActive() != _seenActive;
        _seenActive = _window->isActive();
        if (_content && !activity) {
            _content->rebuild();
        }
    });
    _watchSchool();
    _refreshTitle();
    show_all();
    refresh();
    signal_map().connect([this] { _raiseHandles(); }, true);
}

CanvasSubWindow::~CanvasSubWindow() {
    *_alive = false;
    _layOutIdle.disconnect();
    _windowConnection.disconnect();
    _schoolConnection.disconnect();
}

void CanvasSubWindow::_watchSchool() {
    const auto& document = _window->dataEnvironment();
    const auto school = document ? document->school() : nullptr;
    if (school.get() == _watchedSchool) {
        return;
    }
    _watchedSchool = school.get();
    _schoolConnection = school ? school->addListener([this] { _refreshTitle(); }) : Connection();
}

void CanvasSubWindow::_scheduleLayOut() {
    if (_layOutIdle.connected()) return;
    // After the jobs already waiting (a step of a build may follow) and before the frame.
    _layOutIdle = Glib::signal_idle().connect(
        [this] {
            layOutNow();
            return false;
        },
        Glib::PRIORITY_HIGH_IDLE);
}

void CanvasSubWindow::layOutNow() {
    _layOutIdle.disconnect();
    if (!get_mapped()) return;
    // The canvas gives the window its geometry as allocation: the same again lays out only what
    // asked for it. The frame then finds the window laid out.
    Gtk::Allocation allocation = get_allocation();
    if (allocation.get_width() <= 1 || allocation.get_height() <= 1) return;
    int minimum = 0;
    int natural = 0;
    get_preferred_width(minimum, natural);
    get_preferred_height(minimum, natural);
    size_allocate(allocation);
}

std::string CanvasSubWindow::title() const {
    return _title.get_text();
}

void CanvasSubWindow::_refreshTitle() {
    const std::string text = windowTitle(*_window);
    if (_title.get_text() != text) {
        _title.set_text(text);
    }
}

void CanvasSubWindow::_raiseHandles() {
    // The handles lie over the title bar and the content, also for input.
    for (auto* handle : _handles) {
        handle->raise();
    }
}

Gtk::Widget& CanvasSubWindow::resizeHandle(ResizeEdge edge) {
    return *_handles[static_cast<std::size_t>(edge)];
}

bool CanvasSubWindow::handlesShown() const {
    for (const auto* handle : _handles) {
        if (handle != nullptr && handle->get_visible()) {
            return true;
        }
    }
    return false;
}

void CanvasSubWindow::refresh() {
    const WindowGeometry* geometry = _canvas.getWindowGeometry(_id);
    const bool maximized = geometry != nullptr && geometry->isMaximized;
    // Only what changed is touched: a drag refreshes every window at every step.
    if (_shownMaximized != maximized) {
        _shownMaximized = maximized;
        const S texts = appStrings();
        _maximizeIcon.set_from_icon_name(maximized ? "view-restore-symbolic" : "view-fullscreen-symbolic",
                                         Gtk::ICON_SIZE_BUTTON);
        _maximizeIcon.set_pixel_size(18);
        _maximize.set_tooltip_text(maximized ? texts.platformHeaderIconsRestore()
                                             : texts.platformHeaderIconsMaximize());
        for (auto* handle : _handles) {
            handle->set_visible(!maximized);
        }
        if (!maximized) {
            _raiseHandles();
        }
    }
    const bool compact = _canvas.isCompact();
    if (_maximize.get_sensitive() == compact) {
        _maximize.set_sensitive(!compact);
    }
    // The title bar holds a label and two buttons: its classes are cheap to change. The window's
    // active outline is drawn over its edge instead of styled, so activating a window neither
    // restyles nor lays out the tree and the tabs inside it.
    const auto toggle = [](Gtk::Widget& widget, const char* name, bool on) {
        auto style = widget.get_style_context();
        if (style->has_class(name) != on) {
            if (on) {
                style->add_class(name);
            } else {
                style->remove_class(name);
            }
        }
    };
    const bool active = _window->isActive();
    toggle(_titleBar, "active", active);
    toggle(_titleBar, "dragging", _canvas.draggingWindowId() == _id);
    if (_shownActive != active) {
        _shownActive = active;
        // Only the pixels the outline covers change: its line along the straight edges and its
        // rounded corners. The rest of the window, its tree and its tabs, is not painted again.
        const int w = get_allocated_width();
        const int h = get_allocated_height();
        const int line = outlineLine;
        const int corner = outlineRadius;
        queue_draw_area(0, 0, w, line);
        queue_draw_area(0, h - line, w, line);
        queue_draw_area(0, 0, line, h);
        queue_draw_area(w - line, 0, line, h);
        queue_draw_area(0, 0, corner, corner);
        queue_draw_area(w - corner, 0, corner, corner);
        queue_draw_area(0, h - corner, corner, corner);
        queue_draw_area(w - corner, h - corner, corner, corner);
    }
}

bool CanvasSubWindow::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // The window's background and border as its style gives them, drawn in pieces (see
    // fillRoundedBand); the frame inside lies on the same outermost pixels and draws no border of
    // its own.
    const auto style = get_style_context();
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    constexpr double radius = outlineRadius;
    const bool rounded = w > 2 * radius && h > 2 * radius;
    cr->save();
    setSourceColour(cr, style, "background-color");
    if (rounded) {
        fillRoundedBand(cr, w, h, radius, radius);
    } else {
        fillRectangle(cr, 0, 0, w, h);
    }
    const Gtk::Border border = style->get_border(style->get_state());
    if (rounded && border.get_top() > 0) {
        setSourceColour(cr, style, "border-top-color");
        fillRoundedBand(cr, w, h, radius, border.get_top());
    }
    cr->restore();
    propagate_draw(*_layers, cr);
    if (!_shownActive || !rounded) return false;
    Gdk::RGBA accent;
    if (!style->lookup_color("mv_accent", accent)) return false;
    // A 2-pixel accent line along the rounded border, over the content's outermost pixels.
    cr->save();
    cr->set_source_rgba(accent.get_red(), accent.get_green(), accent.get_blue(), accent.get_alpha());
    fillRoundedBand(cr, w, h, radius, outlineLine);
    cr->restore();
    return false;
}

void CanvasSubWindow::beginTitleDrag(CanvasPoint pointer) {
    _gui.setActiveWindow(_window);
    const WindowGeometry* geometry = _canvas.getWindowGeometry(_id);
    if (geometry == nullptr || geometry->isMaximized) {
        return;
    }
    _canvas.bringToFront(_id);
    _canvas.startDrag(_id, pointer);
}

void CanvasSubWindow::titleDragBy(CanvasPoint delta) {
    const WindowGeometry* geometry = _canvas.getWindowGeometry(_id);
    if (geometry == nullptr || geometry->isMaximized || _canvas.draggingWindowId() != _id) {
        return;
    }
    _canvas.updateDrag(delta);
}

void CanvasSubWindow::endTitleDrag() {
    if (_canvas.draggingWindowId() == _id) {
        _canvas.endDrag();
        refresh();
    }
}

}  // namespace morvalen
