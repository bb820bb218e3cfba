/*
 * Shows a timetable board in GTK: a list of sources, an area of chips for unplaced sessions and a
 * scrolling grid, laid out together or, when narrow, as a list page and a detail page. BoardWidget
 * picks the arrangement in _rebuildLayout, while _refresh updates the existing widgets where that
 * is enough. Selection, zoom, density and the dragged session live in the shared BoardModel, so
 * widgets can be discarded and built again from it. A drag carries the session's id as text, and
 * _refresh leaves the chips in place while one runs. Callbacks put off to the main loop check a
 * shared alive flag before they touch their widget.
 */
#include "ui/board/board_view.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "board/board_model.h"
#include "board/box_content.h"
#include "board/session_labels.h"
#include "environment/data_environment.h"
#include "generated/s.h"
#include "interfaces/task.h"
#include "objects/group_lecture.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "services/localization/app_strings.h"
#include "time/time_collection.h"
#include "ui/board/box_painter.h"
#include "ui/board/grid_body.h"
#include "ui/board/gtk_board_dialogs.h"
#include "ui/dialogs/board_dialog_frame.h"
#include "ui/theme/program_style_sheets.h"
#include "ui/theme/program_styles.h"
#include "utils/log_sink.h"

namespace morvalen {

namespace {

// The class names here must match the add_class calls below. Three of them change while the board
// runs: mv-selected is set by _fillSourceRows, mv-hover by the drag handlers of the unplaced area,
// and mv-current by GridFrame::rebuild. The mv_ colours are named colours that this sheet uses but
// does not define, so it depends on another sheet for them.
constexpr const char* boardCss = R"css(
.mv-board { background-color: @mv_background; color: @mv_text_primary; }
.mv-board-pane { background-color: @mv_surface; }
.mv-board-title { font-weight: 600; font-size: 13px; }
.mv-board-source-row { padding: 6px 10px; }
.mv-board-source-row.mv-selected { background-color: alpha(@mv_accent_soft, 0.2); background-color: alpha(@mv_accent, 0.2); }
.mv-board-source-row.mv-selected .mv-board-source-label { font-weight: bold; color: @mv_accent; }
.mv-board-badge { background-color: @mv_accent; color: @mv_on_accent; border-radius: 9px; padding: 0 6px; font-size: 11px; }
.mv-board-unplaced { background-color: alpha(@mv_surface_muted, 0.6); }
.mv-board-unplaced.mv-hover { background-color: alpha(@mv_accent, 0.1); }
.mv-board-hint { color: @mv_text_secondary; }
.mv-board-zoom-text { font-family: monospace; font-size: 9px; font-weight: 500; color: @mv_text_secondary; }
button.mv-board-small { padding: 0; min-width: 22px; min-height: 22px; margin: 0; }
button.mv-board-density { padding: 3px; min-width: 0; min-height: 0; border-radius: 5px; color: @mv_text_secondary; }
button.mv-board-density.mv-current { background-color: @mv_accent_soft; color: @mv_accent; }
.mv-board-tip { color: #FFFFFF; font-size: 11px; background-color: rgba(0,0,0,0.87); border-radius: 6px; padding: 8px; }
.mv-board-corner { background-color: @mv_surface; border-right: 1px solid @mv_border; border-bottom: 1px solid @mv_border; }
)css";

// The button is managed, so the container it is packed into destroys it. The pixel size overrides
// the symbolic size constant, which is why the size argument decides how large the icon appears. A
// click does not move the keyboard focus to the button.
Gtk::Button* iconButton(const char* icon, const std::string& tooltip, int size = 16) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    image->set_pixel_size(size);
    button->set_image(*image);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_tooltip_text(tooltip);
    button->set_focus_on_click(false);
    return button;
}

// Centre alignment on both axes keeps the label in the middle of whatever space it is packed into,
// and wrapping lets a long translation break over several lines instead of forcing the pane wider.
Gtk::Label* centredHint(const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_halign(Gtk::ALIGN_CENTER);
    label->set_valign(Gtk::ALIGN_CENTER);
    label->set_line_wrap(true);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->get_style_context()->add_class("mv-board-hint");
    return label;
}

Gtk::Separator* divider(Gtk::Orientation orientation) {
    return Gtk::make_managed<Gtk::Separator>(orientation);
}

// A scroll area that only follows the body: it takes no wheel or touchpad scrolling.
Gtk::ScrolledWindow* mirroredScroll(bool horizontal) {
    // POLICY_EXTERNAL lets the content be larger than the area without showing a scrollbar, so the
    // offset can be set from code. POLICY_NEVER on the other axis makes the area ask for the full
    // size of its content there. The scroll handler is connected ahead of the default one, and its
    // true result stops the event before GTK can scroll.
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(horizontal ? Gtk::POLICY_EXTERNAL : Gtk::POLICY_NEVER,
                       horizontal ? Gtk::POLICY_NEVER : Gtk::POLICY_EXTERNAL);
    scroll->set_overlay_scrolling(true);
    scroll->signal_scroll_event().connect([](GdkEventScroll*) { return true; }, false);
    return scroll;
}

// The width of an unplaced session's chip: wider for a multi-lecture session.
double chipWidth(const BoardModel& model, const Session& session) {
    std::shared_ptr<MVObject> lecture = session.getParentLecture();
    // A session with a negative id may have no parent lecture, and the selected source then stands
    // in for it. If that is missing too, or is not a GroupLecture, the cast gives null and the
    // test runs without a group.
    if (!lecture && session.id < 0) lecture = model.selectedSource();
    const auto* group = dynamic_cast<const GroupLecture*>(lecture.get());
    return isMultiLectureSession(session, group) ? 160 : 130;
}

}  // namespace

// The text is a literal with static lifetime, so callers may keep the pointer and must not free
// it.
const char* style_sheets::board() {
    return boardCss;
}

// ---- The session chip ----

SessionChip::SessionChip(std::shared_ptr<BoardModel> model, std::shared_ptr<Session> session)
    : _model(std::move(model)), _session(std::move(session)) {
    // Size and tooltip are worked out once, here, while on_draw reads the session again at each
    // paint. A change of length or tooltip therefore shows fully only after _fillUnplaced has made
    // a new chip.
    set_name("board-chip-" + std::to_string(_session->id));
    const double width = chipWidth(*_model, *_session);
    // Height grows by 70 pixels per unit of length, with at least one unit: a length of 3 gives
    // 210 pixels, and a length of 0 still gives 70, so the chip can be seen and grabbed.
    const double height = 70.0 * static_cast<double>(std::max<std::int64_t>(1, _session->length()));
    set_size_request(static_cast<int>(width), static_cast<int>(height));
    // A widget receives only the event kinds in its mask. Without the press mask
    // on_button_press_event might not run, and the drag picture would have no grab point.
    add_events(Gdk::BUTTON_PRESS_MASK);
    drag_source_set(sessionDragTargets(), Gdk::BUTTON1_MASK, Gdk::ACTION_MOVE);
    const auto tip = sessionBoxTooltip(*_model, _session);
    if (!tip.empty()) set_tooltip_text(tip);
}

// The chip is painted into a group first and then laid down with a single alpha. Fading each shape
// by itself would let overlapping parts show through one another. The dragged chip is recognised
// by comparing the sessions themselves, not their pointers, so a different object for an equal
// session also matches.
bool SessionChip::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    const bool dragged = _model->draggedSession && *_model->draggedSession == *_session;
    cr->push_group();
    BoxPaintOptions options;
    options.unplaced = true;
    paintSessionBox(cr, *this, *_model, _session, 0, 0, w, h, options, boardColors(*this));
    paintLengthBadge(cr, *this, _session->length(), w - 5, 0);
    cr->pop_group_to_source();
    cr->paint_with_alpha(dragged ? 0.5 : 1.0);
    return true;
}

// Remembers the press position in the chip's own coordinates for on_drag_begin. Returning false
// lets the event travel on, so that GTK's drag source can still see the press and start a drag.
bool SessionChip::on_button_press_event(GdkEventButton* event) {
    _grabX = event->x;
    _grabY = event->y;
    return false;
}

void SessionChip::on_drag_begin(const Glib::RefPtr<Gdk::DragContext>& context) {
    // A raised card in the session's tones, anchored where the chip was grabbed.
    const int w = get_allocated_width();
    // The picture has the same size as the chip on screen, so the stored grab point can be used in
    // it unchanged.
    const int h = get_allocated_height();
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
    auto cr = Cairo::Context::create(surface);
    const auto tones = SessionTones::fromBase(_model->getSessionColor(_session));
    roundedRect(cr, 0, 0, w, h, 4);
    setArgb(cr, tones.background);
    cr->fill();
    setArgb(cr, tones.accent);
    cr->rectangle(0, 0, 4, h);
    cr->fill();
    BoxPaintOptions options;
    options.unplaced = true;
    paintSessionBox(cr, *this, *_model, _session, 0, 0, w, h, options, boardColors(*this));
    paintLengthBadge(cr, *this, _session->length(), w - 5, 0);
    // The negative offset sets the hot spot of the drag icon: a chip grabbed at (30, 20) gets
    // (-30, -20), and that same point of the picture stays under the pointer. It is set after the
    // painting because a device offset also shifts whatever is drawn later.
    surface->set_device_offset(-_grabX, -_grabY);
    context->set_icon(surface);
    // The board hears of the drag before the model does. A refresh brought about by startDrag then
    // already finds _dragRunning set and does not destroy the chip that is the source of the drag.
    if (onDragRunning) onDragRunning(true);
    _model->startDrag(_session);
}

void SessionChip::on_drag_end(const Glib::RefPtr<Gdk::DragContext>&) {
    // The model's drag is ended first. onDragRunning(false) can ask for the refresh that was held
    // back, and that refresh should find the model with the drag already over.
    _model->endDrag();
    if (onDragRunning) onDragRunning(false);
}

// The payload is the id in decimal, for example "42" or "-7", sent under the first of the shared
// drag targets. The drop handler in _buildUnplacedBox asks for that same target and turns the text
// back into a number, so both ends must change together.
void SessionChip::on_drag_data_get(const Glib::RefPtr<Gdk::DragContext>&, Gtk::SelectionData& data, guint, guint) {
    data.set(sessionDragTargets().front().get_target(), std::to_string(_session->id));
}

// ---- The grid frame ----

GridFrame::GridFrame(std::shared_ptr<BoardModel> model) : _model(std::move(model)) {
    // Builds a grid of two by two cells: the corner with the controls at the top left, the day
    // header to its right, the time ruler below it, and the body in the remaining cell. Header,
    // ruler and body sit in separate scroll areas, which keeps the header and ruler in view, and
    // _mirror lines their offsets up with the body.
    set_name("board-grid");
    const S texts = S::of();

    auto* corner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    corner->set_size_request(static_cast<int>(timeRulerWidth), static_cast<int>(dayHeaderHeight));
    corner->get_style_context()->add_class("mv-board-corner");
    auto* densityRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    densityRow->set_halign(Gtk::ALIGN_CENTER);
    _comfortable = iconButton("view-list-symbolic", texts.fixSessionsPanelDensityComfortable());
    _compact = iconButton("format-justify-fill-symbolic", texts.fixSessionsPanelDensityCompact());
    for (auto* button : {_comfortable, _compact}) {
        button->get_style_context()->add_class("mv-board-density");
        densityRow->pack_start(*button, Gtk::PACK_SHRINK);
    }
    _comfortable->set_name("board-density-comfortable");
    _compact->set_name("board-density-compact");
    // Choosing the density that is already set does nothing. Otherwise the value goes into the
    // model first, because rebuild reads it from there both for the scale and for marking the
    // current button.
    const auto setDensity = [this](GridDensity density) {
        if (_model->density == density) return;
        _model->density = density;
        rebuild();
    };
    _comfortable->signal_clicked().connect([setDensity] { setDensity(GridDensity::comfortable); });
    _compact->signal_clicked().connect([setDensity] { setDensity(GridDensity::compact); });

    auto* zoomRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    zoomRow->set_halign(Gtk::ALIGN_CENTER);
    _zoomOut = iconButton("list-remove-symbolic", texts.fixSessionsPanelZoomOut());
    _zoomIn = iconButton("list-add-symbolic", texts.fixSessionsPanelZoomIn());
    _zoomOut->set_name("board-zoom-out");
    _zoomIn->set_name("board-zoom-in");
    _zoomText = Gtk::make_managed<Gtk::Label>("100%");
    // The minimum width keeps the two zoom buttons in place when the text switches between values
    // that fit into 26 pixels.
    _zoomText->set_size_request(26, -1);
    _zoomText->get_style_context()->add_class("mv-board-zoom-text");
    for (auto* button : {_zoomOut, _zoomIn}) button->get_style_context()->add_class("mv-board-small");
    zoomRow->pack_start(*_zoomOut, Gtk::PACK_SHRINK);
    zoomRow->pack_start(*_zoomText, Gtk::PACK_SHRINK);
    zoomRow->pack_start(*_zoomIn, Gtk::PACK_SHRINK);
    // Zoom is kept in the model, not in this widget, so it survives when BoardWidget replaces the
    // whole GridFrame. The handler needs no limit check of its own, since rebuild disables the
    // button when canZoomOut says no; zooming in works the same way.
    _zoomOut->signal_clicked().connect([this] {
        _model->zoom = board_zoom::zoomedOut(_model->zoom);
        rebuild();
    });
    _zoomIn->signal_clicked().connect([this] {
        _model->zoom = board_zoom::zoomedIn(_model->zoom);
        rebuild();
    });
    auto* cornerColumn = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    cornerColumn->set_valign(Gtk::ALIGN_CENTER);
    cornerColumn->pack_start(*densityRow, Gtk::PACK_SHRINK);
    cornerColumn->pack_start(*zoomRow, Gtk::PACK_SHRINK);
    corner->pack_start(*cornerColumn, Gtk::PACK_EXPAND_WIDGET);
    attach(*corner, 0, 0);

    _header = Gtk::make_managed<Gtk::DrawingArea>();
    _header->set_name("board-day-header");
    auto* headerScroll = mirroredScroll(true);
    headerScroll->add(*_header);
    headerScroll->set_hexpand(true);
    headerScroll->set_size_request(-1, static_cast<int>(dayHeaderHeight));
    // A drawing area cannot scroll by itself, so add() wraps it in a viewport, and get_child()
    // returns that viewport and not the drawing area. _mirror needs it to reach the adjustments.
    // The cast gives null if the child is something else, hence the null checks later.
    _headerPort = dynamic_cast<Gtk::Viewport*>(headerScroll->get_child());
    attach(*headerScroll, 1, 0);

    _ruler = Gtk::make_managed<Gtk::DrawingArea>();
    _ruler->set_name("board-time-ruler");
    auto* rulerScroll = mirroredScroll(false);
    rulerScroll->add(*_ruler);
    rulerScroll->set_vexpand(true);
    rulerScroll->set_size_request(static_cast<int>(timeRulerWidth), -1);
    _rulerPort = dynamic_cast<Gtk::Viewport*>(rulerScroll->get_child());
    attach(*rulerScroll, 0, 1);

    _body = Gtk::make_managed<GridBody>(_model);
    _bodyScroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    _bodyScroll->set_hexpand(true);
    _bodyScroll->set_vexpand(true);
    _bodyScroll->add(*_body);
    // A viewport draws a frame by default, which would take up space at its edge. Header, ruler
    // and body must all go without one, or their columns and rows would no longer line up.
    if (auto* port = dynamic_cast<Gtk::Viewport*>(_bodyScroll->get_child())) port->set_shadow_type(Gtk::SHADOW_NONE);
    for (auto* port : {_headerPort, _rulerPort}) {
        if (port) port->set_shadow_type(Gtk::SHADOW_NONE);
    }
    attach(*_bodyScroll, 1, 1);
    // Both signals are needed: value_changed reports scrolling, while changed reports a new range
    // or page size, as after a resize or zoom. Listening to the first alone could leave the header
    // or ruler with an outdated offset.
    for (const auto& adjustment : {_bodyScroll->get_hadjustment(), _bodyScroll->get_vadjustment()}) {
        adjustment->signal_value_changed().connect([this] { _mirror(); });
        adjustment->signal_changed().connect([this] { _mirror(); });
    }

    _header->signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        // Nothing is drawn until rebuild has found a time collection. The handler relies on
        // _collection and _scale being set together there, as it does not compute the scale
        // itself.
        if (!_collection) return true;
        const AppColors theme = boardColors(*_header);
        const auto names = dayNames(_scale.days, S::of());
        setRgba(cr, theme.surface);
        cr->paint();
        for (int day = 0; day < _scale.days; ++day) {
            const double x = day * _scale.columnWidth;
            // The text colour is packed as alpha, red, green and blue, one byte each, with full
            // alpha: red 32, green 64 and blue 96 become 0xFF204060. Columns start at day *
            // columnWidth, so with a width of 120 the third day begins at 240.
            paintCentredLine(cr, *_header, names[static_cast<std::size_t>(day)], x, 0, _scale.columnWidth,
                             dayHeaderHeight, 12, 500,
                             0xFF000000 | (std::uint32_t(theme.textPrimary.r) << 16) |
                                 (std::uint32_t(theme.textPrimary.g) << 8) | theme.textPrimary.b);
            setRgba(cr, theme.border);
            cr->rectangle(x, 0, 1, dayHeaderHeight);
            cr->rectangle(x, dayHeaderHeight - 1, _scale.columnWidth, 1);
            cr->fill();
        }
        return true;
    });
    _ruler->signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        if (!_collection) return true;
        const AppColors theme = boardColors(*_ruler);
        const double height = _scale.bodyHeight();
        setRgba(cr, theme.surface);
        cr->paint();
        setRgba(cr, theme.border);
        cr->set_line_width(1);
        // A line one pixel wide is centred on its coordinates, so it needs a half-pixel position
        // to fill one pixel column. On a whole number it would be smeared over two columns at half
        // strength.
        cr->move_to(timeRulerWidth - 0.5, 0);
        cr->line_to(timeRulerWidth - 0.5, height);
        cr->move_to(0, 0.5);
        cr->line_to(timeRulerWidth, 0.5);
        // The marks use the same pixels per minute and the same start of the span as the scale
        // handed to the body, which is what keeps the ruler level with the grid rows.
        const auto marks = rulerMarks(*_collection, _scale.pixelsPerMinute, _scale.span.start);
        for (const auto& mark : marks) {
            // Rounding down and adding a half puts the line on one pixel row: a mark at 37.8 is
            // drawn at 37.5 and fills row 37. The segments gather in one path and are painted by
            // the single stroke after the loop.
            cr->move_to(0, std::floor(mark.y) + 0.5);
            cr->line_to(timeRulerWidth, std::floor(mark.y) + 0.5);
        }
        cr->stroke();
        const std::uint32_t muted = 0xFF000000 | (std::uint32_t(theme.textSecondary.r) << 16) |
                                    (std::uint32_t(theme.textSecondary.g) << 8) | theme.textSecondary.b;
        for (const auto& mark : marks) {
            auto layout = _ruler->create_pango_layout(mark.label);
            Pango::FontDescription font("monospace");
            // An absolute size is given in pixels times PANGO_SCALE, so the label is 10 pixels
            // high in type whatever the screen's font resolution. The ruler has a fixed width,
            // which a font growing with that setting could outgrow.
            font.set_absolute_size(10 * PANGO_SCALE);
            font.set_weight(Pango::WEIGHT_MEDIUM);
            layout->set_font_description(font);
            int w = 0, h = 0;
            layout->get_pixel_size(w, h);
            setArgb(cr, muted);
            // Labels are aligned on their right edge at x = 64: a label 30 pixels wide starts at
            // 34, and one 24 pixels wide at 40.
            cr->move_to(64 - w, rulerLabelTop(mark.y, h, height));
            layout->show_in_cairo_context(cr);
        }
        return true;
    });
    show_all();
}

// Idle callbacks queued by on_size_allocate may still be waiting when the frame goes away. They
// hold a weak pointer to this flag, so they find it either false or gone and leave the destroyed
// object alone.
GridFrame::~GridFrame() {
    *_alive = false;
}

void GridFrame::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Grid::on_size_allocate(allocation);
    // An unchanged size must stop here. rebuild sets new size requests, which lead to another
    // allocation, and without this test the two could keep triggering each other.
    if (allocation.get_width() == _width && allocation.get_height() == _height) return;
    _width = allocation.get_width();
    _height = allocation.get_height();
    // The scale follows the space; the new sizes are asked for after this layout pass.
    std::weak_ptr<bool> alive = _alive;
    Glib::signal_idle().connect_once([this, alive] {
        if (const auto flag = alive.lock(); flag && *flag) rebuild();
    });
}

// Recomputes the scale from the model and hands it to the body, header and ruler together. It has
// to run after a change of zoom, density, size or placed sessions, because the draw handlers paint
// from the stored _collection and _scale and do not ask the model again.
void GridFrame::rebuild() {
    _collection = _model->getTimeCollection();
    // Without a collection the scale is reset and the body is emptied and shrunk to nothing.
    // Header and ruler need no clearing, as their draw handlers return early while _collection is
    // null.
    if (!_collection) {
        _scale = GridScale{};
        _body->setGrid(nullptr, _scale);
        _body->set_size_request(0, 0);
        return;
    }
    const auto span = gridSpanMinutes(*_collection, _model->placedSessions());
    // Before the frame has a positive size, -1 and 0 are passed for width and height. The first
    // allocation then queues another rebuild with the real numbers.
    _scale = gridScale(*_collection, span, _width > 0 ? _width : -1.0, _height > 0 ? _height : 0.0, _model->zoom,
                       _model->density);
    _body->setGrid(_collection, _scale);
    // Header and ruler take the full extent of the body along the axis they share with it, so they
    // can scroll as far as it does. Rounding up keeps the last part of a pixel: a body width of
    // 812.3 asks for 813.
    _header->set_size_request(static_cast<int>(std::ceil(_scale.bodyWidth())), static_cast<int>(dayHeaderHeight));
    _ruler->set_size_request(static_cast<int>(timeRulerWidth), static_cast<int>(std::ceil(_scale.bodyHeight())));
    _header->queue_draw();
    _ruler->queue_draw();
    _zoomText->set_text(board_zoom::text(_model->zoom));
    _zoomOut->set_sensitive(board_zoom::canZoomOut(_model->zoom));
    _zoomIn->set_sensitive(board_zoom::canZoomIn(_model->zoom));
    // Walking over both buttons adds the class to the matching one and takes it off the other, so
    // they are never both marked as current.
    for (auto [button, density] :
         {std::pair{_comfortable, GridDensity::comfortable}, std::pair{_compact, GridDensity::compact}}) {
        if (_model->density == density) {
            button->get_style_context()->add_class("mv-current");
        } else {
            button->get_style_context()->remove_class("mv-current");
        }
    }
}

// Copies the offsets and limits of the body and its follower into the model, lets the model work
// out the follower's new offset, and writes that back. The largest offset is the upper bound minus
// the page: 900 of content in a 600 page can scroll by 300. Only the body's adjustments are
// connected to this method, so moving a follower does not call it again.
void GridFrame::_mirror() {
    const auto body = _bodyScroll->get_hadjustment();
    const auto bodyV = _bodyScroll->get_vadjustment();
    if (_headerPort) {
        const auto header = _headerPort->get_hadjustment();
        _model->bodyHorizontalScroll = {true, body->get_value(), body->get_upper() - body->get_page_size()};
        _model->headerHorizontalScroll = {true, header->get_value(), header->get_upper() - header->get_page_size()};
        _model->syncHeaderToBody();
        // The adjustment is written only when the model's answer differs from its present value,
        // so a header that is already in line is left untouched.
        if (header->get_value() != _model->headerHorizontalScroll.offset) {
            header->set_value(_model->headerHorizontalScroll.offset);
        }
    }
    if (_rulerPort) {
        const auto ruler = _rulerPort->get_vadjustment();
        _model->bodyVerticalScroll = {true, bodyV->get_value(), bodyV->get_upper() - bodyV->get_page_size()};
        _model->rulerVerticalScroll = {true, ruler->get_value(), ruler->get_upper() - ruler->get_page_size()};
        _model->syncTimeRulerToBody();
        if (ruler->get_value() != _model->rulerVerticalScroll.offset) {
            ruler->set_value(_model->rulerVerticalScroll.offset);
        }
    }
}

// ---- The board ----

BoardWidget::BoardWidget(std::shared_ptr<BoardModel> model)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _model(std::move(model)) {
    installProgramStyles();
    set_name("board-view");
    get_style_context()->add_class("mv-board");
    _dialogs = std::make_shared<GtkBoardDialogs>(*this, _model->environment().executor());
    // The listener captures this, and the model is shared and may outlive the widget. The
    // destructor therefore has to disconnect it.
    _modelConnection = _model->addListener([this] { _onModelChanged(); });
    _rebuildLayout();
}

// The flag is cleared first, so idle callbacks, timeouts and menu entries that are still pending
// do nothing. Next the model's listener is cut off, and a context menu that may still be open is
// closed.
BoardWidget::~BoardWidget() {
    *_alive = false;
    _modelConnection.disconnect();
    if (_menu) _menu->popdown();
}

// Gives null in the layouts without a grid, which are the empty one and the narrow list. The
// pointer must not be kept, since _rebuildLayout replaces the grid along with its body.
GridBody* BoardWidget::body() const {
    return _grid ? &_grid->body() : nullptr;
}

// Finds chips of unplaced sessions only and gives null for other ids. A chip lasts no longer than
// the next _fillUnplaced or _rebuildLayout, so look it up again instead of storing it.
SessionChip* BoardWidget::chipOf(std::int64_t sessionId) const {
    const auto found = _chips.find(sessionId);
    return found == _chips.end() ? nullptr : found->second;
}

void BoardWidget::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Box::on_size_allocate(allocation);
    const double width = allocation.get_width();
    const double height = allocation.get_height();
    if (width == _width && height == _height) return;
    _width = width;
    _height = height;
    const BoardLayout wanted = boardLayout(width, height);
    // A resize that leaves the arrangement and its fixed sizes as they were needs no new widgets,
    // because GridFrame adapts its scale to the space by itself. An empty _shown means that no
    // layout has been built yet, so the shortcut is not taken then.
    if (wanted.narrow == _layout.narrow && wanted.topHeight == _layout.topHeight &&
        wanted.sourceListWidth == _layout.sourceListWidth && !_shown.empty()) {
        return;
    }
    // The layout switch waits for the end of this layout pass.
    if (_layoutQueued) return;
    // One queued callback serves several resizes in a row, as _rebuildLayout reads the latest
    // _width and _height when it runs. The flag is dropped before that call, so a size change
    // during the rebuild can queue the next one.
    _layoutQueued = true;
    std::weak_ptr<bool> alive = _alive;
    Glib::signal_idle().connect_once([this, alive] {
        const auto flag = alive.lock();
        if (!flag || !*flag) return;
        _layoutQueued = false;
        _rebuildLayout();
    });
}

// Touches no widget itself but passes a request to _frames. The model may report a change from
// inside one of the board's own handlers, where replacing widgets could destroy the one being
// handled.
void BoardWidget::_onModelChanged() {
    _frames.request();
}

// Decides between building the layout anew and updating it in place. A new layout is due when the
// collection has appeared or gone: with "wide" on screen and no collection left, false differs
// from true. The second case is the narrow list once a detail page is asked for. The way back is
// handled by the back button itself. During a drag neither case rebuilds.
void BoardWidget::_refresh() {
    const bool hasCollection = _model->timeCollection() != nullptr;
    if (hasCollection != (_shown != "empty") ||
        (_layout.narrow && _shown == "list" && _model->showCompactDetail && _model->selectedSource())) {
        if (!_dragRunning) {
            _rebuildLayout();
            return;
        }
    }
    // The grid keeps its widgets and only takes a new scale and new data, so this can run during a
    // drag as well.
    if (_grid) _grid->rebuild();
    if (_dragRunning) {
        // The chip being dragged must stay until its drag ends.
        for (const auto& [id, chip] : _chips) chip->queue_draw();
        // Notes that the source rows and chips are out of date. _setDragRunning reads this when
        // the drag ends and asks for another refresh. Until then the chips are merely repainted,
        // which is enough to show the dragged one at half strength.
        _rebuildAfterDrag = true;
        return;
    }
    _fillSourceRows();
    _fillUnplaced();
}

// Called by the chips and by the grid body when a drag starts and ends. _dragRunning must be false
// before the delayed refresh is requested, or that refresh would again be held back. Clearing
// _rebuildAfterDrag keeps the next drag from repeating it.
void BoardWidget::_setDragRunning(bool running) {
    _dragRunning = running;
    if (!running && _rebuildAfterDrag) {
        _rebuildAfterDrag = false;
        _onModelChanged();
    }
}

void BoardWidget::_rebuildLayout() {
    if (_content) remove(*_content);
    _content.reset();
    // These pointers lead into the widget tree that was just taken out. They are cleared before
    // the new layout is built because not every layout has each part, and the fill methods take
    // null to mean that a part is absent.
    _grid = nullptr;
    _sourceList = nullptr;
    _unplacedArea = nullptr;
    _unplacedFlow = nullptr;
    _unplacedStack = nullptr;
    _unplacedEmpty = nullptr;
    _chips.clear();
    const S texts = S::of();
    // Until the widget has been given a size, 800 by 600 is assumed, so that the constructor can
    // already build a layout. The first real allocation corrects it if the result differs.
    _layout = boardLayout(_width > 0 ? _width : 800, _height > 0 ? _height : 600);
    // The model is told the arrangement before the widgets are built, so that model code called
    // during the build works with the new value.
    _model->isNarrow = _layout.narrow;

    if (!_model->timeCollection()) {
        auto* label = centredHint(texts.fixSessionsPanelNoTimeCollection());
        label->set_name("board-empty");
        _content.reset(label);
        _shown = "empty";
    } else if (_layout.narrow) {
        // The detail page needs both the flag and a selected source. With the flag set but nothing
        // selected, the list is shown instead.
        if (_model->showCompactDetail && _model->selectedSource()) {
            _content.reset(_buildCompactDetail(_layout.topHeight));
            _shown = "detail";
        } else {
            _content.reset(_buildSourceList());
            _shown = "list";
        }
    } else {
        auto* column = new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0);
        auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        // The upper part has a fixed height from the layout, and the grid is packed to expand, so
        // extra height goes to the grid alone.
        top->set_size_request(-1, static_cast<int>(_layout.topHeight));
        auto* sources = _buildSourceList();
        sources->set_size_request(static_cast<int>(_layout.sourceListWidth), -1);
        top->pack_start(*sources, Gtk::PACK_SHRINK);
        top->pack_start(*divider(Gtk::ORIENTATION_VERTICAL), Gtk::PACK_SHRINK);
        top->pack_start(*_buildUnplacedBox(_layout.topHeight), Gtk::PACK_EXPAND_WIDGET);
        column->pack_start(*top, Gtk::PACK_SHRINK);
        column->pack_start(*divider(Gtk::ORIENTATION_HORIZONTAL), Gtk::PACK_SHRINK);
        _grid = Gtk::make_managed<GridFrame>(_model);
        column->pack_start(*_grid, Gtk::PACK_EXPAND_WIDGET);
        _content.reset(column);
        _shown = "wide";
    }
    // Both the wide layout and the narrow detail page create a new grid, so the callbacks must be
    // attached to its body again each time. Without onDragRunning, a drag from the grid would not
    // hold back a refresh.
    if (_grid) {
        _grid->body().onContextMenu = [this](const std::shared_ptr<Session>& session, GdkEventButton* event) {
            _showContextMenu(session, event);
        };
        _grid->body().onDragRunning = [this](bool running) { _setDragRunning(running); };
    }
    pack_start(*_content, Gtk::PACK_EXPAND_WIDGET);
    _content->show_all();
    // The builders above make mostly empty containers. Scale, source rows and chips are filled in
    // here, by the same methods that _refresh uses, and the two fill calls do nothing where their
    // part is absent.
    if (_grid) _grid->rebuild();
    _fillSourceRows();
    _fillUnplaced();
}

Gtk::Widget* BoardWidget::_buildSourceList() {
    const S texts = S::of();
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    column->set_name("board-sources");
    column->get_style_context()->add_class("mv-board-pane");
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    header->set_border_width(6);
    auto* title = Gtk::make_managed<Gtk::Label>(texts.fixSessionsPanelLecturesMeetings());
    title->set_xalign(0);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    title->get_style_context()->add_class("mv-board-title");
    header->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    const auto* entity = _model->entity().get();
    const bool isGroup = dynamic_cast<const StudentGroup*>(entity) != nullptr;
    // The buttons depend on the kind of entity: a student group gets both copying and removing, a
    // professor or room gets removing only, and other entities get neither. A null entity fails
    // the casts and also ends up without buttons.
    const bool freeable = isGroup || dynamic_cast<const Professor*>(entity) || dynamic_cast<const Room*>(entity);
    if (isGroup) {
        auto* copy = iconButton("edit-copy-symbolic", texts.copyFromButton());
        copy->set_name("board-copy-from");
        copy->signal_clicked().connect([this] { startTask(_model->onCopyTimetableFrom(_dialogs)); });
        header->pack_start(*copy, Gtk::PACK_SHRINK);
    }
    if (freeable) {
        auto* sweep = iconButton("edit-clear-all-symbolic", texts.freeRemoveButton());
        sweep->set_name("board-free-remove");
        sweep->signal_clicked().connect([this] { startTask(_model->onFreeRemoveSessions(_dialogs)); });
        header->pack_start(*sweep, Gtk::PACK_SHRINK);
    }
    column->pack_start(*header, Gtk::PACK_SHRINK);
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    _sourceList = Gtk::make_managed<Gtk::ListBox>();
    _sourceList->set_name("board-source-list");
    // GTK's own selection is switched off because the highlight comes from the model's selected
    // source, applied as a style class in _fillSourceRows. Two separate notions of selection could
    // drift apart. A click still activates the row.
    _sourceList->set_selection_mode(Gtk::SELECTION_NONE);
    _sourceList->set_activate_on_single_click(true);
    _sourceList->signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
        // The row's position serves as an index into sources(), which works because
        // _fillSourceRows adds one row per source in the same order. The model's list may have
        // shrunk since the rows were made, so an index of 5 with only 4 sources is ignored, as is
        // a null row.
        const int index = row ? row->get_index() : -1;
        const auto& sources = _model->sources();
        if (index < 0 || index >= static_cast<int>(sources.size())) return;
        _model->selectSource(sources[static_cast<std::size_t>(index)]);
    });
    scroll->add(*_sourceList);
    column->pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
    return column;
}

void BoardWidget::_fillSourceRows() {
    if (!_sourceList) return;
    // get_children() returns a separate list, so destroying rows while walking over it is sound.
    // Destroying them, rather than just removing them, also ends their labels and badges.
    for (auto* child : _sourceList->get_children()) gtk_widget_destroy(child->gobj());
    const S texts = S::of();
    for (const auto& source : _model->sources()) {
        auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        line->get_style_context()->add_class("mv-board-source-row");
        // Sources are compared by value, so the highlight survives when the model holds a new
        // object for the same source. The pointer checks come first because either side may be
        // null.
        const bool selected = _model->selectedSource() && source && *_model->selectedSource() == *source;
        if (selected) line->get_style_context()->add_class("mv-selected");
        auto* label = Gtk::make_managed<Gtk::Label>(_model->sourceRowLabel(source, texts));
        label->set_xalign(0);
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        label->get_style_context()->add_class("mv-board-source-label");
        line->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
        // The badge appears from a count of 1 upwards; at 0 the row shows its label alone.
        if (const int count = _model->unplacedCountFor(source); count >= 1) {
            auto* badge = Gtk::make_managed<Gtk::Label>(std::to_string(count));
            badge->get_style_context()->add_class("mv-board-badge");
            badge->set_tooltip_text(texts.fixSessionsPanelToPlaceBadgeTooltip(count));
            badge->set_valign(Gtk::ALIGN_CENTER);
            line->pack_start(*badge, Gtk::PACK_SHRINK);
        }
        row->add(*line);
        _sourceList->append(*row);
        // New GTK widgets start hidden. During a refresh the list is already on screen and nobody
        // shows it again, so each new row must be shown here.
        row->show_all();
    }
}

Gtk::Widget* BoardWidget::_buildUnplacedBox(double height) {
    const S texts = S::of();
    _unplacedArea = Gtk::make_managed<Gtk::EventBox>();
    _unplacedArea->set_name("board-unplaced");
    _unplacedArea->get_style_context()->add_class("mv-board-unplaced");
    // A height of zero or less sets no minimum, and the area then takes the height its content
    // asks for.
    if (height > 0) _unplacedArea->set_size_request(-1, static_cast<int>(height));
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    column->set_border_width(8);
    _unplacedArea->add(*column);
    if (!_model->selectedSource()) {
        column->pack_start(*centredHint(texts.fixSessionsPanelSelectLectureToView()), Gtk::PACK_EXPAND_WIDGET);
        return _unplacedArea;
    }
    auto* title = Gtk::make_managed<Gtk::Label>(texts.fixSessionsPanelUnplacedSessions());
    title->set_xalign(0);
    title->get_style_context()->add_class("mv-board-title");
    column->pack_start(*title, Gtk::PACK_SHRINK);
    // The stack holds both the chips and the hint that everything is placed, so _fillUnplaced can
    // switch between them without building a new layout.
    _unplacedStack = Gtk::make_managed<Gtk::Stack>();
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    _unplacedFlow = Gtk::make_managed<Gtk::FlowBox>();
    _unplacedFlow->set_selection_mode(Gtk::SELECTION_NONE);
    _unplacedFlow->set_column_spacing(8);
    _unplacedFlow->set_row_spacing(8);
    // Chips differ in width and height, so the cells must not be made equal. The limit of 64 per
    // line replaces GTK's small default, which would start a new row even with plenty of space
    // left.
    _unplacedFlow->set_homogeneous(false);
    _unplacedFlow->set_valign(Gtk::ALIGN_START);
    _unplacedFlow->set_halign(Gtk::ALIGN_START);
    _unplacedFlow->set_max_children_per_line(64);
    scroll->add(*_unplacedFlow);
    _unplacedEmpty = centredHint(texts.fixSessionsPanelAllSessionsPlaced());
    _unplacedStack->add(*scroll, "chips");
    _unplacedStack->add(*_unplacedEmpty, "empty");
    column->pack_start(*_unplacedStack, Gtk::PACK_EXPAND_WIDGET);

    // With no default behaviour chosen, GTK does not highlight, accept or fetch anything for this
    // target. The four handlers below do it: motion accepts, leave clears the highlight, drop asks
    // for the data, and the received data completes the move.
    _unplacedArea->drag_dest_set(sessionDragTargets(), Gtk::DestDefaults(0), Gdk::ACTION_MOVE);
    auto* area = _unplacedArea;
    area->signal_drag_motion().connect(
        [area](const Glib::RefPtr<Gdk::DragContext>& context, int, int, guint time) {
            area->get_style_context()->add_class("mv-hover");
            // The drag must be answered during motion, since a drop is offered only where the last
            // answer accepted an action.
            context->drag_status(Gdk::ACTION_MOVE, time);
            return true;
        },
        false);
    area->signal_drag_leave().connect(
        [area](const Glib::RefPtr<Gdk::DragContext>&, guint) { area->get_style_context()->remove_class("mv-hover"); },
        false);
    area->signal_drag_drop().connect(
        [area](const Glib::RefPtr<Gdk::DragContext>& context, int, int, guint time) {
            // The data does not come back from this call but through the data-received handler.
            // That handler also finishes the drag, so returning true here only says that the drop
            // is being dealt with.
            area->drag_get_data(context, sessionDragTargets().front().get_target(), time);
            return true;
        },
        false);
    area->signal_drag_data_received().connect(
        [this, area](const Glib::RefPtr<Gdk::DragContext>& context, int, int, const Gtk::SelectionData& data, guint,
                     guint time) {
            area->get_style_context()->remove_class("mv-hover");
            // The drop counts as done only once the id has been read, its session found and the
            // model told. Text that is no number, or is too large, makes std::stoll throw, and the
            // drop then ends as failed. An unknown id leaves done at false as well.
            bool done = false;
            try {
                if (const auto session = boardSessionById(*_model, std::stoll(data.get_data_as_string()))) {
                    _model->onSessionDroppedOnUnplaced(session);
                    done = true;
                }
            } catch (const std::exception&) {
                done = false;
            }
            // The second argument says that the source need not delete its data, because the model
            // call above has already made the move. This line runs on success and on failure, as
            // an unfinished drag would leave the source waiting.
            context->drag_finish(done, false, time);
        },
        false);
    return _unplacedArea;
}

void BoardWidget::_fillUnplaced() {
    if (!_unplacedFlow) return;
    // The old chips are destroyed and the map is emptied right after, since its raw pointers now
    // lead nowhere. If one of them were the source of a running drag, that drag would be cut off,
    // which is why _refresh returns before reaching this method.
    for (auto* child : _unplacedFlow->get_children()) gtk_widget_destroy(child->gobj());
    _chips.clear();
    const auto& sessions = _model->unplacedSessions();
    for (const auto& session : sessions) {
        auto* chip = Gtk::make_managed<SessionChip>(_model, session);
        // Without this callback the board would not know that a chip is being dragged.
        chip->onDragRunning = [this](bool running) { _setDragRunning(running); };
        _unplacedFlow->add(*chip);
        _chips[session->id] = chip;
    }
    _unplacedFlow->show_all();
    _unplacedStack->show_all();
    // A stack switches only to a child that is visible, so both pages have to be shown before this
    // call.
    _unplacedStack->set_visible_child(sessions.empty() ? "empty" : "chips");
}

Gtk::Widget* BoardWidget::_buildCompactDetail(double topHeight) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    column->set_name("board-compact-detail");
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    bar->set_border_width(4);
    bar->get_style_context()->add_class("mv-board-pane");
    // The toolkit's own localized "Back".
    auto* back = iconButton("go-previous-symbolic", g_dgettext("gtk30", "Back"));
    back->set_name("board-back");
    back->signal_clicked().connect([this] {
        // The flag is cleared at once, but the rebuild waits for the main loop. _rebuildLayout
        // destroys this very button, and that must not happen while its click handler is still
        // running.
        _model->showCompactDetail = false;
        std::weak_ptr<bool> alive = _alive;
        Glib::signal_idle().connect_once([this, alive] {
            if (const auto flag = alive.lock(); flag && *flag) _rebuildLayout();
        });
    });
    bar->pack_start(*back, Gtk::PACK_SHRINK);
    auto* title = Gtk::make_managed<Gtk::Label>(
        _model->selectedSource() ? BoardModel::sourceSortName(*_model->selectedSource()) : std::string());
    title->set_xalign(0);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    title->get_style_context()->add_class("mv-board-title");
    bar->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    column->pack_start(*bar, Gtk::PACK_SHRINK);
    column->pack_start(*divider(Gtk::ORIENTATION_HORIZONTAL), Gtk::PACK_SHRINK);
    column->pack_start(*_buildUnplacedBox(topHeight), Gtk::PACK_SHRINK);
    column->pack_start(*divider(Gtk::ORIENTATION_HORIZONTAL), Gtk::PACK_SHRINK);
    _grid = Gtk::make_managed<GridFrame>(_model);
    column->pack_start(*_grid, Gtk::PACK_EXPAND_WIDGET);
    return column;
}

void BoardWidget::_showContextMenu(const std::shared_ptr<Session>& session, GdkEventButton* event) {
    if (!session) return;
    const S texts = S::of();
    const auto entries = _model->contextMenuEntries(session);
    // An earlier menu may still be open, and assigning the new one destroys it, so it is closed
    // first.
    if (_menu) _menu->popdown();
    _menu = std::make_unique<Gtk::Menu>();
    _menu->set_name("board-context-menu");
    std::weak_ptr<bool> alive = _alive;
    // The lambda captures by reference and is used only within this method. What it connects to
    // the item holds the alive flag and the action by value, because an entry can be chosen long
    // after this method has returned.
    const auto add = [&](const std::string& text, const char* name, std::function<void()> action) {
        auto* item = Gtk::make_managed<Gtk::MenuItem>(text);
        item->set_name(name);
        item->set_size_request(-1, 48);
        item->signal_activate().connect([alive, action] {
            if (const auto flag = alive.lock(); flag && *flag) action();
        });
        _menu->append(*item);
    };
    for (const auto entry : entries) {
        switch (entry) {
            case BoardMenuEntry::fix:
                // The action captures the shared pointer by value, which keeps the session alive
                // while the menu is open even if the model drops it.
                add(texts.fixSessionsPanelFix(), "board-menu-fix", [this, session] { _model->fixSession(session); });
                break;
            case BoardMenuEntry::unfix:
                add(texts.fixSessionsPanelUnfix(), "board-menu-unfix",
                    [this, session] { _model->unfixSession(session); });
                break;
            case BoardMenuEntry::freeRemove:
                add(texts.fixSessionsPanelFreeRemove(), "board-menu-free",
                    [this, session] { _model->freeSession(session); });
                break;
            case BoardMenuEntry::divider: {
                // A drawn line between the groups of entries (the theme's menu rule), not a tall
                // blank row.
                auto* separator = Gtk::make_managed<Gtk::SeparatorMenuItem>();
                separator->set_name("board-menu-divider");
                _menu->append(*separator);
                break;
            }
            case BoardMenuEntry::properties:
                // The alive flag is checked again inside the timeout, because the board may be
                // destroyed between the choice of the entry and the moment the details open.
                add(texts.fixSessionsPanelProperties(), "board-menu-properties", [this, session, alive] {
                    // Once the menu has closed.
                    Glib::signal_timeout().connect_once(
                        [this, session, alive] {
                            if (const auto flag = alive.lock(); flag && *flag) _showDetails(session);
                        },
                        0);
                });
                break;
        }
    }
    _menu->attach_to_widget(*this);
    _menu->show_all();
    // GdkEvent is a union that includes the button event, so this cast is valid. GTK takes the
    // position and the time of the click from it.
    _menu->popup_at_pointer(reinterpret_cast<GdkEvent*>(event));
}

// The session must not be null, as it is dereferenced without a check; _showContextMenu ensures
// this by returning early. Synchronised multi sessions get a block for each child, other sessions
// get title lines, details and participants.
void BoardWidget::_showDetails(const std::shared_ptr<Session>& session) {
    const S texts = S::of();
    // If the board is not inside a window, get_toplevel() returns another widget, the cast fails
    // and a null parent is passed on.
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    const auto bold = [](const std::string& text) {
        auto* label = Gtk::make_managed<Gtk::Label>();
        // The label reads its text as markup, so names have to be escaped. An ampersand in a name
        // such as "R&D" would otherwise make the markup invalid and the text would not be shown.
        label->set_markup("<b>" + Glib::Markup::escape_text(text) + "</b>");
        label->set_xalign(0);
        return label;
    };
    const auto plain = [](const std::string& text, bool small = false) {
        auto* label = Gtk::make_managed<Gtk::Label>(text);
        label->set_xalign(0);
        if (small) {
            Pango::AttrList attributes;
            auto size = Pango::Attribute::create_attr_size_absolute(12 * PANGO_SCALE);
            attributes.insert(size);
            label->set_attributes(attributes);
        }
        return label;
    };
    Gtk::Dialog* dialog = nullptr;
    if (isSynchronisedMultiSession(*session)) {
        const auto content = multiSessionDetails(session, _model->environment().school().get(), texts);
        dialog = board_dialogs::makeDialog(window, "session-details-dialog", content.title);
        auto* area = dialog->get_content_area();
        area->set_size_request(400, -1);
        auto* titleRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name("insert-link-symbolic", Gtk::ICON_SIZE_BUTTON);
        icon->set_pixel_size(20);
        titleRow->pack_start(*icon, Gtk::PACK_SHRINK);
        titleRow->pack_start(*bold(content.title), Gtk::PACK_SHRINK);
        area->pack_start(*titleRow, Gtk::PACK_SHRINK);
        for (const auto& line : content.lines) area->pack_start(*plain(line), Gtk::PACK_SHRINK);
        area->pack_start(*divider(Gtk::ORIENTATION_HORIZONTAL), Gtk::PACK_SHRINK);
        area->pack_start(*bold(texts.fixSessionsPanelSynchronizedLectures()), Gtk::PACK_SHRINK);
        for (const auto& child : content.children) {
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            auto* square = Gtk::make_managed<Gtk::DrawingArea>();
            square->set_size_request(10, 10);
            square->set_valign(Gtk::ALIGN_START);
            square->set_margin_top(4);
            // The colour is copied because the square is painted after this method has returned,
            // when content no longer exists.
            const std::uint32_t colour = child.colour;
            square->signal_draw().connect([colour](const Cairo::RefPtr<Cairo::Context>& cr) {
                roundedRect(cr, 0, 0, 10, 10, 2);
                setArgb(cr, colour);
                cr->fill();
                return true;
            });
            row->pack_start(*square, Gtk::PACK_SHRINK);
            auto* texts2 = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
            // Empty parts are left out, so a child without rooms, for example, shows no room label
            // with nothing behind it.
            if (!child.name.empty()) texts2->pack_start(*bold(child.name), Gtk::PACK_SHRINK);
            if (!child.group.empty()) texts2->pack_start(*plain(texts.fixSessionsPanelGroupLabel(child.group), true));
            if (!child.professors.empty()) {
                texts2->pack_start(*plain(texts.fixSessionsPanelProfLabel(child.professors), true));
            }
            if (!child.rooms.empty()) texts2->pack_start(*plain(texts.fixSessionsPanelRoomLabel(child.rooms), true));
            row->pack_start(*texts2, Gtk::PACK_EXPAND_WIDGET);
            area->pack_start(*row, Gtk::PACK_SHRINK);
        }
    } else {
        const auto content = sessionDetails(*_model, session, texts);
        // The first title line doubles as the dialog's title, and an empty string is used when
        // there is none, since front() on an empty list is undefined.
        const std::string title = content.titleLines.empty() ? std::string() : content.titleLines.front();
        dialog = board_dialogs::makeDialog(window, "session-details-dialog", title);
        auto* area = dialog->get_content_area();
        for (const auto& line : content.titleLines) area->pack_start(*bold(line), Gtk::PACK_SHRINK);
        for (const auto& line : content.lines) area->pack_start(*plain(line), Gtk::PACK_SHRINK);
        if (!content.participants.empty()) {
            auto* heading = bold(texts.fixSessionsPanelProfessorsLabel());
            heading->set_margin_top(16);
            area->pack_start(*heading, Gtk::PACK_SHRINK);
            for (const auto& line : content.participants) area->pack_start(*plain(line), Gtk::PACK_SHRINK);
        }
    }
    dialog->add_button(texts.close(), Gtk::RESPONSE_CLOSE)->set_name("session-details-close");
    // Nothing depends on the answer, so the callback is empty. The dialog is shown with show_all
    // and this method returns at once instead of waiting for it to close.
    board_dialogs::onAnswer(*dialog, [](int) {});
    dialog->show_all();
}

}  // namespace morvalen
