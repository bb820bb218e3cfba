/*
 * Paints a week of wish values on two drawing areas and turns pointer events over them into the
 * owner's callbacks. Painting and hit testing read the same WishGridGeometry, so both work in one
 * set of coordinates. That geometry starts for an empty space and is replaced from an idle handler
 * whenever the allocation changes. In the day area a press stores a cell or a header, motion may
 * turn a cell press into a drag, and the release reports the click or the drag's end. Wish values
 * and selection are read anew at each draw, so the owner calls refresh() after changing them.
 */
#include "ui/panels/planning/wish_grid_widget.h"

#include <gtkmm.h>

#include <algorithm>
#include <cmath>

#include "generated/s.h"
#include "objects/wisher.h"
#include "time/time_collection.h"
#include "ui/board/box_painter.h"

namespace morvalen {

namespace {

// A press that moves this far has become a drag.
constexpr double wishGridDragThreshold = 4;

void wishGridText(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget, const std::string& text, double x,
                  double y, double w, double h, double size, bool bold, const Rgba& colour, int lines) {
    auto layout = widget.create_pango_layout(text);
    Pango::FontDescription font = widget.get_style_context()->get_font();
    font.set_absolute_size(size * PANGO_SCALE);
    font.set_weight(bold ? Pango::WEIGHT_BOLD : Pango::WEIGHT_NORMAL);
    layout->set_font_description(font);
    layout->set_alignment(Pango::ALIGN_CENTER);
    // Four pixels stay free at each side. Without the floor of 1, a box narrower than 8 would give
    // a negative width, which Pango takes as no width limit.
    layout->set_width(static_cast<int>(std::max(1.0, w - 8) * PANGO_SCALE));
    layout->set_wrap(Pango::WRAP_WORD_CHAR);
    layout->set_ellipsize(Pango::ELLIPSIZE_END);
    // Pango reads a negative height as a number of lines per paragraph, so -2 lets a day name wrap
    // once before it ends in an ellipsis.
    layout->set_height(-lines);
    int tw = 0, th = 0;
    layout->get_pixel_size(tw, th);
    setRgba(cr, colour);
    cr->move_to(x + 4, y + (h - th) / 2.0);
    layout->show_in_cairo_context(cr);
}

// One line scaled down until it fits the width.
void wishGridFittedLine(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget, const std::string& text, double x,
                        double y, double w, double h, double size, const Rgba& colour) {
    auto layout = widget.create_pango_layout(text);
    Pango::FontDescription font = widget.get_style_context()->get_font();
    font.set_weight(Pango::WEIGHT_BOLD);
    double fitted = size;
    int tw = 0, th = 0;
    // Measures again after each half-point step until the text leaves 6 px spare or the size is
    // down to 6. Starting at 11 that is at most 11 measurements. A text still too wide at 6 is
    // drawn anyway and, being centred, sticks out equally at both sides.
    for (;;) {
        font.set_absolute_size(fitted * PANGO_SCALE);
        layout->set_font_description(font);
        layout->get_pixel_size(tw, th);
        if (tw <= w - 6 || fitted <= 6) break;
        fitted -= 0.5;
    }
    setRgba(cr, colour);
    cr->move_to(x + (w - tw) / 2.0, y + (h - th) / 2.0);
    layout->show_in_cairo_context(cr);
}

// The wish colours carry no alpha, so the top byte is filled in here: 0xDCEEDB becomes 0xFFDCEEDB,
// which is opaque.
void wishGridArgb(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t rgb) {
    setArgb(cr, 0xFF000000u | rgb);
}

bool wishGridShift(guint state) {
    return (state & GDK_SHIFT_MASK) != 0;
}

}  // namespace

// Values such as 2 or -1 both fall through to the last look, so no value is left without one. The
// symbol points to a string literal and stays valid for as long as the program runs.
WishValueLook wishValueLook(std::int64_t value) {
    if (value == 0) return {0xDCEEDB, 0x1E6B43, "\u2713"};
    if (value == 1) return {0xF8EFCF, 0x876512, "~"};
    return {0xF7E0DC, 0x9A3329, "\u2715"};
}

void paintWishSwatch(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget, std::int64_t value, double size) {
    const auto look = wishValueLook(value);
    const AppColors theme = boardColors(widget);
    // The half-pixel inset puts the 1 px border on whole pixels: for size 20 the path runs from
    // 0.5 to 19.5 and its stroke covers 0 to 20, so nothing is cut off.
    roundedRect(cr, 0.5, 0.5, size - 1, size - 1, 4);
    wishGridArgb(cr, look.background);
    cr->fill_preserve();
    setRgba(cr, theme.border);
    cr->set_line_width(1);
    cr->stroke();
    auto layout = widget.create_pango_layout(look.symbol);
    Pango::FontDescription font = widget.get_style_context()->get_font();
    font.set_absolute_size(size * 0.6 * PANGO_SCALE);
    font.set_weight(Pango::WEIGHT_BOLD);
    layout->set_font_description(font);
    int tw = 0, th = 0;
    layout->get_pixel_size(tw, th);
    wishGridArgb(cr, look.symbolColour);
    cr->move_to((size - tw) / 2.0, (size - th) / 2.0);
    layout->show_in_cairo_context(cr);
}

// The geometry is built from the member _collection, as the parameter has been moved from by then.
// This relies on _collection being declared before _geometry in the class.
TimetableGridWidget::TimetableGridWidget(std::shared_ptr<TimeCollection> collection, std::shared_ptr<Wisher> wisher,
                                         std::function<bool(const CellPosition&)> isSelected,
                                         WishGridCallbacks callbacks)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      _collection(std::move(collection)),
      _wisher(std::move(wisher)),
      _isSelected(std::move(isSelected)),
      _callbacks(std::move(callbacks)),
      _geometry(_collection.get(), 0, 0) {
    set_name("wish-grid");
    // The outer window scrolls only up and down and holds both areas; the inner one scrolls only
    // sideways and holds the days. With its vertical policy at NEVER the inner window requests the
    // full height of the days, which keeps the rows level with the time column.
    _vertical.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    _horizontal.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    _horizontal.set_hexpand(true);
    _time.set_name("wish-grid-times");
    _days.set_name("wish-grid-days");
    // A drawing area gets no button or motion events unless it asks for them, so without these
    // masks the handlers connected below would not run.
    _time.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    _days.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
                     Gdk::BUTTON1_MOTION_MASK);
    _time.signal_draw().connect(sigc::mem_fun(*this, &TimetableGridWidget::_drawTime));
    _days.signal_draw().connect(sigc::mem_fun(*this, &TimetableGridWidget::_drawDays));
    _days.signal_button_press_event().connect(sigc::mem_fun(*this, &TimetableGridWidget::_onDaysPress));
    _days.signal_motion_notify_event().connect(sigc::mem_fun(*this, &TimetableGridWidget::_onDaysMotion));
    _days.signal_button_release_event().connect(sigc::mem_fun(*this, &TimetableGridWidget::_onDaysRelease));
    _time.signal_button_release_event().connect(sigc::mem_fun(*this, &TimetableGridWidget::_onTimeRelease));
    // The area has no Gdk window before it is realized, so the cursor can't be set any earlier.
    _days.signal_realize().connect(
        [this] { _days.get_window()->set_cursor(Gdk::Cursor::create(get_display(), "pointer")); });
    _time.signal_realize().connect(
        [this] { _time.get_window()->set_cursor(Gdk::Cursor::create(get_display(), "pointer")); });

    _horizontal.add(_days);
    _row.pack_start(_time, Gtk::PACK_SHRINK);
    _row.pack_start(_horizontal, Gtk::PACK_EXPAND_WIDGET);
    _vertical.add(_row);
    pack_start(_vertical, Gtk::PACK_EXPAND_WIDGET);
    // Gives both areas size requests before the first allocation, from the geometry's minimums:
    // five days ask for 5 × 150 = 750 px.
    _applyGeometry(0, 0);
    show_all();
}

// The idle handler captures this, so it must not outlive the widget.
TimetableGridWidget::~TimetableGridWidget() {
    _pendingGeometry.disconnect();
}

void TimetableGridWidget::refresh() {
    _days.queue_draw();
    _time.queue_draw();
}

void TimetableGridWidget::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Box::on_size_allocate(allocation);
    const double width = allocation.get_width();
    const double height = allocation.get_height();
    // The stored size starts at -1 by -1, so the first allocation passes. Later ones of unchanged
    // size stop here; otherwise the allocations that follow our own size requests could keep
    // scheduling new rounds.
    if (width == _offeredWidth && height == _offeredHeight) return;
    _offeredWidth = width;
    _offeredHeight = height;
    // Sizes change inside the scrolled windows only, so the offered space stays as it is.
    _pendingGeometry.disconnect();
    // Waits for idle because GTK does not reliably take up size requests made during an
    // allocation. With the earlier handler disconnected, only the last of several quick
    // allocations is applied; returning false makes it run once.
    _pendingGeometry = Glib::signal_idle().connect([this, width, height] {
        _applyGeometry(width, height);
        return false;
    });
}

void TimetableGridWidget::_applyGeometry(double width, double height) {
    _geometry = WishGridGeometry(_collection.get(), width, height);
    // Rounded up so that a fraction does not cut off the last pixel: three columns of 150.5 px
    // need 451.5 and request 452.
    const int contentHeight = static_cast<int>(std::ceil(_geometry.contentHeight()));
    _time.set_size_request(static_cast<int>(WishGridGeometry::timeColumnWidth), contentHeight);
    _days.set_size_request(static_cast<int>(std::ceil(_geometry.daysWidth())), contentHeight);
    refresh();
}

bool TimetableGridWidget::_drawDays(const Cairo::RefPtr<Cairo::Context>& cr) {
    const AppColors theme = boardColors(_days);
    const S texts = S::of();
    const double height = _geometry.contentHeight();
    setRgba(cr, theme.surface);
    cr->paint();
    for (int day = 0; day < _geometry.days(); ++day) {
        // The loop bounds keep day and slot inside the grid, which is what allows headerRect and
        // cellRect to be dereferenced unchecked here and below.
        const auto header = *_geometry.headerRect(day);
        setRgba(cr, theme.surfaceMuted);
        cr->rectangle(header.x, header.y, header.width, header.height);
        cr->fill();
        wishGridText(cr, _days, WishGridGeometry::dayName(texts, day), header.x, header.y, header.width, header.height,
                     14, true, theme.textPrimary, 2);
        for (int slot = 0; slot < _geometry.slotCount(day); ++slot) {
            const auto cell = *_geometry.cellRect(day, slot);
            // Without a wisher every cell is painted as value 0.
            const auto look = wishValueLook(_wisher ? _wisher->getWish(day, slot) : 0);
            wishGridArgb(cr, look.background);
            cr->rectangle(cell.x, cell.y, cell.width, cell.height);
            cr->fill();
            auto layout = _days.create_pango_layout(look.symbol);
            Pango::FontDescription font = _days.get_style_context()->get_font();
            font.set_absolute_size(13 * PANGO_SCALE);
            font.set_weight(Pango::WEIGHT_BOLD);
            layout->set_font_description(font);
            int tw = 0, th = 0;
            layout->get_pixel_size(tw, th);
            wishGridArgb(cr, look.symbolColour);
            cr->move_to(cell.x + (cell.width - tw) / 2.0, cell.y + (cell.height - th) / 2.0);
            layout->show_in_cairo_context(cr);
            // The divider under the cell, soft over the pale cell colours in both themes.
            setRgba(cr, theme.border, 0.6);
            cr->rectangle(cell.x, cell.y + cell.height - 1, cell.width, 1);
            cr->fill();
        }
        // Dividers at the column's right and, after the first day, at its left.
        setRgba(cr, theme.border);
        cr->rectangle(header.x + header.width - 1, 0, 1, height);
        cr->fill();
        if (day > 0) {
            cr->rectangle(header.x, 0, 1, height);
            cr->fill();
        }
        cr->rectangle(header.x, header.height - 1, header.width, 1);
        cr->fill();
    }
    // The frames lie over the cells and their dividers.
    for (int day = 0; day < _geometry.days(); ++day) {
        for (int slot = 0; slot < _geometry.slotCount(day); ++slot) {
            // The owner is asked about each cell at every draw, so no copy of the selection is
            // kept here.
            if (!_isSelected || !_isSelected(CellPosition(day, slot))) continue;
            const auto cell = *_geometry.cellRect(day, slot);
            setRgba(cr, theme.accent);
            cr->set_line_width(2);
            // A 2 px line reaches 1 px to either side of its path, so this inset keeps the frame
            // within its own cell.
            cr->rectangle(cell.x + 1, cell.y + 1, cell.width - 2, cell.height - 2);
            cr->stroke();
        }
    }
    return true;
}

bool TimetableGridWidget::_drawTime(const Cairo::RefPtr<Cairo::Context>& cr) {
    const AppColors theme = boardColors(_time);
    const double width = WishGridGeometry::timeColumnWidth;
    const double height = _geometry.contentHeight();
    setRgba(cr, theme.surfaceMuted);
    cr->paint();
    wishGridFittedLine(cr, _time, S::of().excelTimeColumnHeader(), 0, 0, width - 2, WishGridGeometry::headerHeight, 14,
                       theme.textPrimary);
    setRgba(cr, theme.border);
    cr->rectangle(0, WishGridGeometry::headerHeight - 1, width, 1);
    cr->fill();
    for (const auto& label : _geometry.labels()) {
        // The box is centred on the start line: a line at 60 gives a box from 50 to 70, covering
        // part of the header's lower edge. It spans x 8 to 102, clear of the tick at 106 to 118.
        const double top = label.top - WishGridGeometry::labelHeight / 2;
        // The start line runs through the label's middle.
        setRgba(cr, theme.border, 0.6);
        cr->rectangle(width - 14, label.top, 12, 1);
        cr->fill();
        setRgba(cr, theme.surfaceMuted);
        cr->rectangle(8, top, width - 26, WishGridGeometry::labelHeight);
        cr->fill();
        wishGridFittedLine(cr, _time, label.slot.startTime(), 8, top, width - 26, WishGridGeometry::labelHeight, 11,
                           theme.textSecondary);
    }
    setRgba(cr, theme.border);
    cr->rectangle(width - 2, 0, 2, height);
    cr->fill();
    return true;
}

bool TimetableGridWidget::_onDaysPress(GdkEventButton* event) {
    // GDK sends double and triple presses in addition to the plain ones, so they are dropped; a
    // double click still gives two ordinary clicks.
    if (event->type != GDK_BUTTON_PRESS) return true;
    const bool shift = wishGridShift(event->state);
    if (const auto day = _geometry.dayHeaderAt(event->x, event->y)) {
        _pressHeader = *day;
        return true;
    }
    const auto cell = _geometry.cellAt(event->x, event->y);
    if (!cell) return true;
    // A right press reports at once and stores nothing, so its release does nothing. The event
    // belongs to GTK and is valid only during the call, so a callback must not keep the pointer.
    if (event->button == 3) {
        if (_callbacks.onCellClick)
            _callbacks.onCellClick(cell->day, cell->slot, shift, reinterpret_cast<GdkEvent*>(event));
        return true;
    }
    if (event->button != 1) return true;
    _pressCell = cell;
    _pressX = event->x;
    _pressY = event->y;
    _dragging = false;
    return true;
}

bool TimetableGridWidget::_onDaysMotion(GdkEventMotion* event) {
    if (!_pressCell || (event->state & GDK_BUTTON1_MASK) == 0) return true;
    if (!_dragging) {
        // Moving 3 px across and 2 down is about 3.6 and still a click; 3 and 3 is about 4.2 and
        // starts the drag.
        if (std::hypot(event->x - _pressX, event->y - _pressY) < wishGridDragThreshold) return true;
        _dragging = true;
        // Starting from the pressed cell gives the update below a cell to report even if this
        // first motion is already outside the grid. The same event thus sends onDragStart and then
        // onDragUpdate.
        _lastDragCell = _pressCell;
        if (_callbacks.onDragStart) _callbacks.onDragStart(_pressCell->day, _pressCell->slot);
    }
    // Outside every cell the last cell stays the one reported.
    const auto cell = _geometry.cellAt(event->x, event->y);
    if (cell) _lastDragCell = cell;
    // Sent for every motion of the drag, so the same cell can be reported many times in a row.
    if (_lastDragCell && _callbacks.onDragUpdate) _callbacks.onDragUpdate(_lastDragCell->day, _lastDragCell->slot);
    return true;
}

bool TimetableGridWidget::_onDaysRelease(GdkEventButton* event) {
    const bool shift = wishGridShift(event->state);
    if (_pressHeader) {
        const auto day = _geometry.dayHeaderAt(event->x, event->y);
        const int pressed = *_pressHeader;
        _pressHeader.reset();
        // Sliding to another header or down into the cells before the release cancels the click.
        if (day && *day == pressed && _callbacks.onDayHeaderClick) _callbacks.onDayHeaderClick(pressed, shift);
        return true;
    }
    if (!_pressCell || event->button != 1) return true;
    // Copied and cleared before any callback runs, so one that opens a menu or dialog leaves no
    // old press behind.
    const CellPosition cell = *_pressCell;
    _pressCell.reset();
    if (_dragging) {
        _dragging = false;
        _lastDragCell.reset();
        if (_callbacks.onDragEnd) _callbacks.onDragEnd();
        return true;
    }
    // Reports the pressed cell, even if the pointer slid less than the threshold into a neighbour.
    if (_callbacks.onCellClick) _callbacks.onCellClick(cell.day, cell.slot, shift, reinterpret_cast<GdkEvent*>(event));
    return true;
}

bool TimetableGridWidget::_onTimeRelease(GdkEventButton* event) {
    if (event->button != 1) return true;
    // Between labels this is a one-minute slot, not one of the collection's: with the earliest
    // start at 480 and 1.5 px a minute, height 150 gives 480 + 90 / 1.5 = 540, so 09:00.
    const auto slot = _geometry.timeSlotAt(event->y);
    if (slot && _callbacks.onTimeSlotClick) _callbacks.onTimeSlotClick(*slot, wishGridShift(event->state));
    return true;
}

}  // namespace morvalen
