/*
 * Draws one time collection as a scrolling week grid and turns mouse gestures on its slots into
 * edits. The outer widget places the hour labels and the day columns in one row and keeps the
 * labels in step with the collection, while the body listens to the collection for its own size.
 * Slots are not cached: drawing and hit testing build a fresh TimeGridGeometry from the
 * collection. Its x positions include the label column, so the body adds labelWidth to pointer
 * positions and subtracts it when painting. The edit rules live outside the widgets, and the body
 * refreshes the windows only when a rule reports a change.
 */
#include "ui/editors/time_collection_grid_editor.h"

#include <gtkmm.h>

#include <algorithm>
#include <cmath>

#include "board/board_geometry.h"
#include "environment/gui_environment.h"
#include "services/localization/app_strings.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"
#include "ui/board/box_painter.h"

namespace morvalen {

namespace {

// Blends from a (t = 0) to b (t = 1) and always gives an opaque colour. A channel going from 200
// to 100 at 0.28 becomes 172. Keep t within 0 to 1, since a result outside 0 to 255 does not fit
// the channel.
Rgba gridMix(const Rgba& a, const Rgba& b, double t) {
    const auto channel = [t](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(std::lround(x + (y - x) * t));
    };
    return Rgba{255, channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

// Packs the colour alpha first: 255, 43, 47, 54 gives 0xFF2B2F36. The channels are widened before
// the shift because an alpha of 128 or more, shifted by 24 bits, does not fit a signed int.
std::uint32_t gridArgb(const Rgba& colour) {
    return (std::uint32_t(colour.a) << 24) | (std::uint32_t(colour.r) << 16) | (std::uint32_t(colour.g) << 8) |
           std::uint32_t(colour.b);
}

}  // namespace

// ---- Time labels ----

TimeCollectionLabelColumn::TimeCollectionLabelColumn() {
    set_name("time-grid-labels");
    // Only the width is fixed here; the height stays open until setGeometry knows the hours.
    set_size_request(static_cast<int>(TimeGridGeometry::labelWidth), -1);
}

void TimeCollectionLabelColumn::setGeometry(int firstHour, int hourLines, double height) {
    // get_height is the allocated height, not the requested one, so a repeated call is skipped
    // only once the layout has granted the height.
    if (firstHour == _firstHour && hourLines == _hourLines && get_height() == static_cast<int>(height)) return;
    _firstHour = firstHour;
    _hourLines = hourLines;
    set_size_request(static_cast<int>(TimeGridGeometry::labelWidth), static_cast<int>(height));
    queue_draw();
}

bool TimeCollectionLabelColumn::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const AppColors theme = boardColors(*this);
    auto layout = create_pango_layout("");
    Pango::FontDescription font = get_pango_context()->get_font_description();
    // Absolute sizes are in Pango units, so this is 12 pixels whatever the font resolution.
    font.set_absolute_size(12 * PANGO_SCALE);
    layout->set_font_description(font);
    setRgba(cr, theme.textSecondary);
    for (int i = 0; i < _hourLines; ++i) {
        layout->set_text(std::to_string(_firstHour + i) + ":00");
        int w = 0, h = 0;
        layout->get_pixel_size(w, h);
        const double y = TimeGridGeometry::headerHeight + i * 60 * TimeGridGeometry::pixelsPerMinute;
        // Right-aligns the text 4 pixels before the column's edge and centres it on the hour line.
        // With a first hour of 8, the label at i = 2 reads "10:00" and sits 120 minutes below the
        // header.
        cr->move_to(TimeGridGeometry::labelWidth - 4 - w, y - h / 2.0);
        layout->show_in_cairo_context(cr);
    }
    return true;
}

// ---- Day columns ----

TimeCollectionGridBody::TimeCollectionGridBody(std::shared_ptr<TimeCollection> collection)
    : _collection(std::move(collection)) {
    set_name("time-grid-body");
    // A drawing area does not receive these events unless it asks for them. Motion is needed
    // without a pressed button too, for the resize cursor.
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::LEAVE_NOTIFY_MASK);
    set_hexpand(true);
    // A drag the toolkit cancels ends like a release.
    signal_grab_broken_event().connect([this](GdkEventGrabBroken*) {
        _removeDragOverlay();
        return false;
    });
    _collectionConnection = _collection->addListener([this] { _onCollectionChanged(); });
    // The listener hears only later changes, so the first size is requested by hand.
    _onCollectionChanged();
}

// The listener captures this, and the shared collection can outlive the widget, so the connection
// has to end here.
TimeCollectionGridBody::~TimeCollectionGridBody() {
    _collectionConnection.disconnect();
    if (_menu) _menu->popdown();
}

void TimeCollectionGridBody::refreshWindows() {
    if (auto* gui = GUIEnvironment::instance()) gui->refreshAllWindows();
}

TimeGridGeometry TimeCollectionGridBody::geometry() const {
    // Before the first allocation the width may be useless, so at least one pixel is left for the
    // day columns.
    return TimeGridGeometry(*_collection, TimeGridGeometry::labelWidth + std::max(1, get_allocated_width()));
}

void TimeCollectionGridBody::_onCollectionChanged() {
    // Width 0 will do because only the day count and the time span are read, and neither depends
    // on the width.
    const TimeGridGeometry layout(*_collection, 0);
    const int days = std::max(1, layout.days());
    const int width = static_cast<int>(TimeGridGeometry::minColumnWidth * days);
    // One pixel per minute: a span of 600 minutes asks for 600 pixels below the header.
    const int height = static_cast<int>(TimeGridGeometry::headerHeight + layout.spanMinutes());
    // Most edits keep the grid's size: only a new size asks for a new layout.
    int requestedWidth = -1, requestedHeight = -1;
    get_size_request(requestedWidth, requestedHeight);
    if (width != requestedWidth || height != requestedHeight) set_size_request(width, height);
    queue_draw();
}

void TimeCollectionGridBody::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::DrawingArea::on_size_allocate(allocation);
    // The column widths follow the allocated width, so a new allocation moves the boxes.
    queue_draw();
}

// Paints from back to front: the background, then for each day its header, slots and right-hand
// line, and the drag feedback last so that no box covers it.
bool TimeCollectionGridBody::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const AppColors theme = boardColors(*this);
    const S texts = appStrings();
    const TimeGridGeometry layout = geometry();
    const double offset = TimeGridGeometry::labelWidth;
    const Rgba lective = theme.surface;
    const Rgba breakFill = gridMix(theme.surface, theme.border, 0.9);
    const Rgba lunchFill = gridMix(theme.surface, theme.warning, 0.28);
    const Rgba headerFill = gridMix(theme.surface, theme.border, 0.6);

    setRgba(cr, theme.background);
    cr->paint();
    cr->set_line_width(1);
    for (int day = 0; day < layout.days(); ++day) {
        const GridRect header = layout.headerRect(day);
        const double x = header.x - offset;
        setRgba(cr, headerFill);
        cr->rectangle(x, header.y, header.width, header.height);
        cr->fill();
        paintCentredLine(cr, *this, weekdayName(texts, day), x, header.y, header.width, header.height, 13,
                         PANGO_WEIGHT_BOLD, gridArgb(theme.textPrimary));
        for (int slot = 0; slot < layout.slotCount(day); ++slot) {
            const GridRect box = *layout.slotRect(day, slot);
            SlotType type = slotTypeLective;
            const auto& types = _collection->slotTypes();
            // The type table may be shorter than the slot list; a slot without an entry is painted
            // as lective.
            if (static_cast<std::size_t>(day) < types.size() && static_cast<std::size_t>(slot) < types[day].size()) {
                type = types[day][slot];
            }
            setRgba(cr, type == slotTypeBreak ? breakFill : type == slotTypeLunch ? lunchFill : lective);
            cr->rectangle(box.x - offset, box.y, box.width, box.height);
            cr->fill();
            // Thin lines on the left, right and bottom.
            setRgba(cr, theme.border);
            // The half pixel puts the one-pixel line on a single pixel row or column; on a whole
            // coordinate it would blur over two. The top stays open because the header or the box
            // above already ends there.
            cr->move_to(box.x - offset + 0.5, box.y);
            cr->line_to(box.x - offset + 0.5, box.y + box.height - 0.5);
            cr->line_to(box.x - offset + box.width - 0.5, box.y + box.height - 0.5);
            cr->line_to(box.x - offset + box.width - 0.5, box.y);
            cr->stroke();
            // Boxes under 8 pixels get no label. In the others the text is clipped to the box, and
            // the save and restore around it are what lift the clip again for the next box.
            if (box.height >= 8) {
                cr->save();
                cr->rectangle(box.x - offset, box.y, box.width, box.height);
                cr->clip();
                paintCentredLine(cr, *this, slotTypeLabel(texts, type), box.x - offset, box.y, box.width, box.height,
                                 12, PANGO_WEIGHT_NORMAL, gridArgb(theme.textPrimary));
                cr->restore();
            }
        }
        // The column's line on its right.
        const GridRect column = layout.columnRect(day);
        // Runs the full column height, so the days stay separated where a column has no slots.
        setRgba(cr, theme.border);
        cr->move_to(column.x - offset + column.width - 0.5, column.y);
        cr->line_to(column.x - offset + column.width - 0.5, column.y + column.height);
        cr->stroke();
    }
    _paintFeedback(cr);
    return true;
}

void TimeCollectionGridBody::_paintFeedback(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (!_feedbackText) return;
    auto layout = create_pango_layout(*_feedbackText);
    Pango::FontDescription font = get_pango_context()->get_font_description();
    font.set_absolute_size(13 * PANGO_SCALE);
    layout->set_font_description(font);
    int w = 0, h = 0;
    layout->get_pixel_size(w, h);
    // Leaves 10 pixels beside the text on each side and 6 above and below, which is why the text
    // starts at x + 10, y + 6.
    const double boxW = w + 20;
    const double boxH = h + 12;
    double x = _feedbackX + 20;
    double y = _feedbackY - 25 - boxH / 2;
    // Keeps the box inside the right edge: in a 400-pixel body, a 120-pixel box wanted at 370
    // moves to 278. If the body is narrower than the box, it starts at 0.
    x = std::min(x, std::max(0.0, get_allocated_width() - boxW - 2));
    // The box sits above the pointer, so only the top edge needs a limit.
    y = std::max(2.0, y);
    // Its shadow, then the dark rounded box with white text.
    cr->save();
    setArgb(cr, 0x40000000);
    roundedRect(cr, x + 2, y + 3, boxW, boxH, 6);
    cr->fill();
    setArgb(cr, 0xEE2B2F36);
    roundedRect(cr, x, y, boxW, boxH, 6);
    cr->fill();
    setArgb(cr, 0x33FFFFFF);
    roundedRect(cr, x + 0.5, y + 0.5, boxW - 1, boxH - 1, 6);
    cr->set_line_width(1);
    cr->stroke();
    setArgb(cr, 0xFFFFFFFF);
    cr->move_to(x + 10, y + 6);
    layout->show_in_cairo_context(cr);
    cr->restore();
}

bool TimeCollectionGridBody::on_button_press_event(GdkEventButton* event) {
    const TimeGridGeometry layout = geometry();
    const auto hit = layout.hitTest(event->x + TimeGridGeometry::labelWidth, event->y);
    if (!hit) return false;
    if (event->type == GDK_2BUTTON_PRESS && event->button == 1) {
        // The height within the slot picks the edit: 0.1 merges it with the slot before, 0.9 with
        // the slot after, and 0.5 splits it, a 60-minute slot at 30 minutes.
        if (applySlotDoubleTap(*_collection, hit->day, hit->slot, hit->fraction)) refreshWindows();
        return true;
    }
    // Triple clicks, and double clicks of other buttons, are swallowed here so that they do not
    // count as another single press.
    if (event->type != GDK_BUTTON_PRESS) return true;
    if (event->button == 3) {
        _showSlotMenu(event, hit->day, hit->slot);
        return true;
    }
    if (event->button == 1 && hit->onDivider) {
        // The drag measures in root coordinates, which stay steady when the grid scrolls or
        // changes height under the pointer. The motion handler must pass the same kind.
        _drag.emplace(_collection, hit->day, hit->slot, event->y_root);
        _updateDragFeedback(event->x, event->y);
    }
    return true;
}

bool TimeCollectionGridBody::on_motion_notify_event(GdkEventMotion* event) {
    if (!_drag) {
        const auto hit = geometry().hitTest(event->x + TimeGridGeometry::labelWidth, event->y);
        // Without a drag, motion only shows whether the pointer is over a divider; returning false
        // lets the event travel on.
        _setResizeCursor(hit && hit->onDivider);
        return false;
    }
    // The new end is worked out from where the drag began, not from the last step, so rounding
    // does not add up. A slot that ended at minute 600, pulled 23 pixels down, ends at 625, the
    // nearest multiple of five.
    switch (_drag->moveTo(event->y_root)) {
        case DividerDrag::Step::refused:
            // The feedback keeps its last text and place, as the collection did not take this
            // step.
            break;
        case DividerDrag::Step::unchanged:
            _updateDragFeedback(event->x, event->y);
            break;
        case DividerDrag::Step::changed:
            _updateDragFeedback(event->x, event->y);
            refreshWindows();
            break;
    }
    return true;
}

bool TimeCollectionGridBody::on_button_release_event(GdkEventButton* event) {
    // Releasing another button leaves the drag running.
    if (event->button == 1 && _drag) {
        _removeDragOverlay();
        return true;
    }
    return false;
}

void TimeCollectionGridBody::_updateDragFeedback(double x, double y) {
    if (!_drag) return;
    // Read back from the collection after the step, so it shows the times actually in force rather
    // than the pointer's position. It becomes empty if the slot is gone.
    _feedbackText = dragFeedbackText(appStrings(), *_collection, _drag->day(), _drag->slot());
    _feedbackX = x;
    _feedbackY = y;
    queue_draw();
}

void TimeCollectionGridBody::_removeDragOverlay() {
    _drag.reset();
    if (_feedbackText) {
        _feedbackText.reset();
        queue_draw();
    }
}

void TimeCollectionGridBody::_setResizeCursor(bool on) {
    // Motion events come in quick succession, so a cursor is made only when the state flips.
    // Before the widget has a window the flag stays unchanged, and a later call can still set the
    // cursor.
    if (on == _resizeCursor || !get_window()) return;
    _resizeCursor = on;
    // An empty cursor gives the area its parent window's cursor again.
    get_window()->set_cursor(on ? Gdk::Cursor::create(get_display(), "ns-resize") : Glib::RefPtr<Gdk::Cursor>());
}

void TimeCollectionGridBody::_showSlotMenu(GdkEventButton* event, int day, int slot) {
    const S texts = appStrings();
    if (_menu) _menu->popdown();
    // The menu is a member because popup_at_rect returns while the menu is still open; a local one
    // would be destroyed at once.
    _menu = std::make_unique<Gtk::Menu>();
    _menu->set_name("time-grid-slot-menu");
    const std::pair<std::string, SlotType> entries[] = {{texts.timeCollectionGridEditorSlotLective(), slotTypeLective},
                                                        {texts.sessionLunch(), slotTypeLunch},
                                                        {texts.sessionBreak(), slotTypeBreak}};
    for (const auto& [label, type] : entries) {
        auto* item = Gtk::make_managed<Gtk::MenuItem>(label);
        const SlotType chosen = type;
        // The day, slot and type are captured by value, since the item is activated after this
        // method has returned.
        item->signal_activate().connect([this, day, slot, chosen] {
            // A type the clicked day refuses, such as a second lunch, changes nothing and so needs
            // no redraw.
            if (applySlotType(*_collection, day, slot, chosen)) refreshWindows();
        });
        _menu->append(*item);
    }
    _menu->show_all();
    _menu->attach_to_widget(*this);
    const Gdk::Rectangle square(static_cast<int>(event->x), static_cast<int>(event->y), 40, 40);
    // With north-west for both gravities, the menu's top left corner meets that of the square,
    // which is the pointer position.
    _menu->popup_at_rect(get_window(), square, Gdk::GRAVITY_NORTH_WEST, Gdk::GRAVITY_NORTH_WEST,
                         reinterpret_cast<GdkEvent*>(event));
}

// ---- The grid ----

TimeCollectionGridEditor::TimeCollectionGridEditor(std::shared_ptr<TimeCollection> collection)
    : _collection(collection), _body(collection) {
    set_name("time-collection-grid");
    set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    set_hexpand(true);
    set_vexpand(true);
    // Both halves stay at the top, so in a viewport taller than the grid the hour labels still
    // line up with the slots.
    _labels.set_valign(Gtk::ALIGN_START);
    _body.set_valign(Gtk::ALIGN_START);
    _row.pack_start(_labels, false, false);
    _row.pack_start(_body, true, true);
    // Labels and columns share one scrolled child, so they scroll together.
    add(_row);
    _collectionConnection = _collection->addListener([this] { _relayout(); });
    _relayout();
    show_all_children();
}

void TimeCollectionGridEditor::_relayout() {
    // Width 0 again, as only hours and height are read.
    const TimeGridGeometry layout(*_collection, 0);
    _labels.setGeometry(layout.firstHour(), layout.hourLineCount(), layout.height());
}

}  // namespace morvalen
