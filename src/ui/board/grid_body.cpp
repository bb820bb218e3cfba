/*
 * Shows the week grid with its boxes and handles pressing, dragging and dropping sessions on it.
 * setGrid computes the row positions and boxes that painting and hit tests then read, so it has to
 * run again after a change of scale or content. A press is remembered until release, or until it
 * moves far enough to become a drag. While a drag runs, cached verdicts decide which cells accept
 * it and how cells are marked; the drop carries just a session id, which is looked up in the model
 * again before placing.
 */
#include "ui/board/grid_body.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <string>

#include "board/board_conflicts.h"
#include "board/board_model.h"
#include "board/board_placement.h"
#include "environment/data_environment.h"
#include "environment/gui_environment.h"
#include "environment/messages_panel.h"
#include "objects/combined_wisher.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "services/localization/app_strings.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"
#include "ui/board/box_painter.h"
#include "utils/log_sink.h"

namespace morvalen {

namespace {

// Offering, requesting and filling the drag data all use this one name; they must agree for a drop
// to arrive.
constexpr const char* sessionTarget = "application/x-morvalen-session";

bool movable(const Session& session) {
    return isMovableSession(session);
}

}  // namespace

std::vector<Gtk::TargetEntry> sessionDragTargets() {
    // Limited to the same application, since the data is only an id that means something to this
    // program's model.
    return {Gtk::TargetEntry(sessionTarget, Gtk::TARGET_SAME_APP, 0)};
}

// The sessions the model is holding come first, so for an id that also occurs in the lists the
// held object is returned. Null entries are skipped, and an unknown id gives null.
std::shared_ptr<Session> boardSessionById(const BoardModel& model, std::int64_t id) {
    for (const auto& held : {model.draggedSession, model.pendingSession, model.pressedSession}) {
        if (held && held->id == id) return held;
    }
    for (const auto& session : model.placedSessions()) {
        if (session && session->id == id) return session;
    }
    for (const auto& session : model.unplacedSessions()) {
        if (session && session->id == id) return session;
    }
    return nullptr;
}

GridBody::GridBody(std::shared_ptr<BoardModel> model) : _model(std::move(model)) {
    set_name("board-grid-body");
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::BUTTON1_MOTION_MASK);
    set_has_tooltip(true);
    signal_query_tooltip().connect(
        [this](int x, int y, bool, const Glib::RefPtr<Gtk::Tooltip>& tooltip) { return _queryTooltip(x, y, tooltip); });
    // With no default behaviour GTK answers nothing by itself: on_drag_motion must report the
    // status, on_drag_drop must request the data and on_drag_data_received must finish the drag.
    drag_dest_set(sessionDragTargets(), Gtk::DestDefaults(0), Gdk::ACTION_MOVE);
}

GridBody::~GridBody() = default;

void GridBody::setGrid(std::shared_ptr<TimeCollection> grid, const GridScale& scale) {
    _grid = std::move(grid);
    _scale = scale;
    _rows.clear();
    if (_grid) {
        // Rows are stacked from the slots of day 0 and used for all days. At 1.5 px per minute a
        // lead-in of 30 minutes puts the first top at 45; a slot of 45 minutes is 67.5 high, so
        // the next starts at 112.5.
        double top = leadInMinutes(*_grid, scale.span.start) * scale.pixelsPerMinute;
        for (const auto& slot : _grid->getTimeSlotsForDay(0)) {
            // A missing slot still gets a row, of height zero, so that the index in _rows stays
            // the slot number. No point can hit such a row.
            const double height = slot ? static_cast<double>(slot->getDurationMinutes()) * scale.pixelsPerMinute : 0;
            _rows.emplace_back(top, height);
            top += height;
        }
    }
    refreshVerdicts();
    _relayoutBoxes();
    // Rounded up so that a fraction of a pixel at the right or bottom edge is not cut off.
    const int width = static_cast<int>(std::ceil(scale.bodyWidth()));
    const int height = static_cast<int>(std::ceil(scale.bodyHeight()));
    // Asking only on a real difference avoids needless layout passes when the grid is set again at
    // the same size.
    if (get_width() != width || get_height() != height) set_size_request(width, height);
    queue_draw();
}

// Verdicts are kept as long as the dragged session equals the one they were made for, so frequent
// calls during a drag are cheap. Without a drag both the verdicts and the highlighted cell are
// dropped.
void GridBody::refreshVerdicts() {
    const auto& dragged = _model->draggedSession;
    if (!dragged) {
        _verdicts.reset();
        _hover.reset();
        return;
    }
    if (!_verdicts || !_verdicts->candidate() || !(*_verdicts->candidate() == *dragged)) {
        _verdicts = std::make_unique<DropVerdicts>(*_model, dragged);
    }
}

void GridBody::_relayoutBoxes() {
    _boxes.clear();
    if (!_grid) return;
    // Each layout gets a fresh scan, so no conflict result is carried over from an earlier state
    // of the model.
    BoardConflictScan scan(*_model);
    _boxes = _model->layoutBoxes(*_grid, _scale, scan);
}

// Gives day and slot for a point, or nothing outside the rows and columns. A row includes its top
// edge but not its bottom one, so a point on the border belongs to the later slot.
std::optional<std::pair<int, int>> GridBody::cellAt(double x, double y) const {
    // Negative x has to be refused before the division: the cast cuts towards zero, so -5 in a
    // column of 100 would count as day 0.
    if (!_grid || _scale.columnWidth <= 0 || x < 0) return std::nullopt;
    const int day = static_cast<int>(x / _scale.columnWidth);
    if (day >= _grid->getDays()) return std::nullopt;
    for (std::size_t slot = 0; slot < _rows.size(); ++slot) {
        if (y >= _rows[slot].first && y < _rows[slot].first + _rows[slot].second) {
            return std::make_pair(day, static_cast<int>(slot));
        }
    }
    return std::nullopt;
}

std::optional<CellRect> GridBody::cellRect(int day, int slot) const {
    if (!_grid || day < 0 || day >= _grid->getDays() || slot < 0 || slot >= static_cast<int>(_rows.size())) {
        return std::nullopt;
    }
    return CellRect{day * _scale.columnWidth, _rows[static_cast<std::size_t>(slot)].first, _scale.columnWidth,
                    _rows[static_cast<std::size_t>(slot)].second};
}

bool GridBody::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // beginFrame and endFrame form a pair. Exceptions from painting are caught in between, so that
    // a failed drawing still reaches endFrame and the changes held back are carried out.
    _model->beginFrame();
    try {
        _paintBackground(cr);
        _paintCells(cr);
        _paintBoxes(cr);
    } catch (const std::exception& error) {
        LogSink::write(std::string("FixSessionsPanel: grid could not be drawn: ") + error.what());
    }
    // Changes asked while painting run now, and rebuild the board once more.
    _model->endFrame();
    return true;
}

void GridBody::_paintBackground(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (!_grid) return;
    const AppColors theme = boardColors(*this);
    const double dayWidth = _scale.columnWidth;
    const double hourHeight = _scale.hourHeight();
    // A dragged session goes before a pressed one; with neither, the remembered wishes are cleared
    // and only the lines are drawn.
    const auto& wishFor = _model->draggedSession ? _model->draggedSession : _model->pressedSession;
    if (wishFor) {
        // Wishes are read once per session object and kept, because drawing happens many times
        // during a press or drag.
        if (wishFor != _wishSession) {
            _wishSession = wishFor;
            _wishes.clear();
            const CombinedWisher wisher(wishFor, _grid, _model->environment().school());
            for (int day = 0; day < _grid->getDays(); ++day) {
                std::vector<std::int64_t> values;
                for (int slot = 0; slot < _grid->getNumSlots(day); ++slot) {
                    try {
                        values.push_back(wisher.getWish(day, slot));
                    } catch (const std::exception& error) {
                        LogSink::write(std::string("Error getting wish: ") + error.what());
                        // A failed wish is stored as 0 and not skipped, or the later values would
                        // move up to the wrong slots.
                        values.push_back(0);
                    }
                }
                _wishes.push_back(std::move(values));
            }
        }
        for (int day = 0; day < static_cast<int>(_wishes.size()); ++day) {
            for (int slot = 0; slot < static_cast<int>(_wishes[day].size()); ++slot) {
                const auto value = _wishes[day][slot];
                const std::uint32_t fill = wishCellColor(value);
                // A wish without a fill colour is left out entirely, before the check for the
                // cross.
                if (fill == 0) continue;
                const auto cell = weekGridCell(*_grid, day, slot, 1, dayWidth, hourHeight);
                setArgb(cr, fill);
                cr->rectangle(cell.x, cell.y, cell.width, cell.height);
                cr->fill();
                if (value == CombinedWisher::taken) {
                    paintIcon(cr, "window-close-symbolic", 24, 0xFFFFFFFF, cell.x + cell.width / 2,
                              cell.y + cell.height / 2);
                }
            }
        }
    } else {
        _wishSession.reset();
        _wishes.clear();
    }
    // The lines come after the wish fills so that these do not cover them.
    const auto lines = weekGridLines(*_grid, dayWidth, hourHeight);
    setRgba(cr, theme.border);
    cr->set_line_width(1);
    for (const double x : lines.verticalX) {
        cr->move_to(std::floor(x) + 0.5, 0);
        cr->line_to(std::floor(x) + 0.5, std::max(lines.height, _scale.bodyHeight()));
    }
    for (const double y : lines.horizontalY) {
        cr->move_to(0, std::floor(y) + 0.5);
        cr->line_to(lines.width, std::floor(y) + 0.5);
    }
    cr->stroke();
}

void GridBody::_paintCells(const Cairo::RefPtr<Cairo::Context>& cr) {
    // Marks appear only while verdicts for a dragged session exist.
    if (!_grid || !_verdicts || !_verdicts->candidate()) return;
    const AppColors theme = boardColors(*this);
    const auto& candidate = _verdicts->candidate();
    for (int day = 0; day < _grid->getDays(); ++day) {
        for (int slot = 0; slot < static_cast<int>(_rows.size()); ++slot) {
            // The loops stay within the limits that cellRect checks, so it has a value here.
            const auto cell = *cellRect(day, slot);
            const auto opaque = [](const auto& colour) {
                return 0xFF000000 | (std::uint32_t(colour.r) << 16) | (std::uint32_t(colour.g) << 8) | colour.b;
            };
            // The icon is at most 32 px and never taller than its row: a row of 22.5 gives 22.
            const int iconSize = static_cast<int>(std::min(32.0, cell.height));
            // A misfit hides the wish of the same cell: it is painted grey with a cross and the
            // wish is not looked at.
            if (_verdicts->isMisfit(day, slot)) {
                setArgb(cr, 0xFF9E9E9E);
                cr->rectangle(cell.x, cell.y, cell.width, cell.height);
                cr->fill();
                paintIcon(cr, "window-close-symbolic", iconSize, opaque(theme.danger), cell.x + cell.width / 2,
                          cell.y + cell.height / 2);
                continue;
            }
            // The wishes of the session's teachers, rooms and groups, as the check will read them.
            switch (_verdicts->wishAt(day, slot)) {
                case SlotWish::forbidden:
                    paintIcon(cr, "window-close-symbolic", iconSize, opaque(theme.danger), cell.x + cell.width / 2,
                              cell.y + cell.height / 2);
                    break;
                case SlotWish::discouraged:
                    paintIcon(cr, "dialog-warning-symbolic", std::min(iconSize, 20), opaque(theme.warning),
                              cell.x + cell.width / 2, cell.y + cell.height / 2);
                    break;
                case SlotWish::none:
                    break;
            }
        }
    }
    if (!_hover) return;
    // The highlighted cell is checked again, as the grid can have been replaced since the pointer
    // last moved.
    const auto cell = cellRect(_hover->first, _hover->second);
    if (!cell) return;
    setArgb(cr, 0x332196F3);
    cr->rectangle(cell->x, cell->y, cell->width, cell->height);
    cr->fill();
    // The preview is painted into a group and faded as a whole. Fading each part separately would
    // let the background show through stripes and text. Its height is the cell's times the
    // session's length, so length 3 over a cell of 40 is 120 high; lengths below 1 count as 1.
    cr->push_group();
    paintSessionBox(cr, *this, *_model, candidate, cell->x, cell->y, cell->width,
                    cell->height * static_cast<double>(std::max<std::int64_t>(1, candidate->length())), {}, theme);
    cr->pop_group_to_source();
    cr->paint_with_alpha(0.7);
}

void GridBody::_paintBoxes(const Cairo::RefPtr<Cairo::Context>& cr) {
    const AppColors theme = boardColors(*this);
    for (const auto& box : _boxes) {
        BoxPaintOptions options;
        options.selected = box.dragged;
        options.conflict = box.verdict.conflict;
        // Keeps the session's colour and sets its alpha byte to 0x80, about half. Synchronised and
        // meeting boxes have fixed colours and do not use the override.
        if (box.dragged) options.colorOverride = (_model->getSessionColor(box.session) & 0xFFFFFF) | 0x80000000u;
        cr->save();
        const double cx = box.rect.x + box.rect.width / 2;
        const double cy = box.rect.y + box.rect.height / 2;
        // The origin moves to the middle of the box before turning, so it rotates about its
        // centre; the box is then drawn from minus half its width and height.
        cr->translate(cx, cy);
        cr->rotate(box.rotation());
        paintSessionBox(cr, *this, *_model, box.session, -box.rect.width / 2, -box.rect.height / 2, box.rect.width,
                        box.rect.height, options, theme);
        cr->restore();
    }
}

bool GridBody::on_button_press_event(GdkEventButton* event) {
    // GTK sends extra double and triple press events on top of the plain ones. They are swallowed
    // here so that one click is not handled twice.
    if (event->type != GDK_BUTTON_PRESS) return true;
    const BoardBox* box = boxAt(_boxes, event->x, event->y);
    if (event->button == 1) {
        if (!box) {
            _model->tapBackground();
            return true;
        }
        // Holding the session itself, and not the box, keeps the press valid when _boxes is filled
        // anew before the button is released.
        const auto session = box->session;
        if (box->verdict.overlap) _model->onOverlapPress(session, std::chrono::system_clock::now());
        _pressBox = session;
        _pressDraggable = movable(*session);
        _pressRefusalTold = false;
        _pressX = event->x;
        _pressY = event->y;
        // Where in the box the pointer took hold; on_drag_begin uses it to place the drag picture.
        _grabX = event->x - box->rect.x;
        _grabY = event->y - box->rect.y;
        _model->pressSession(session);
        return true;
    }
    // Other buttons are not handled on press; the context menu opens when button 3 is released.
    return false;
}

bool GridBody::on_button_release_event(GdkEventButton* event) {
    if (event->button == 1) {
        // Once a drag has started _pressBox is empty, so the model is not told of the release a
        // second time.
        if (_pressBox) {
            _pressBox.reset();
            _model->releaseSession();
        }
        return true;
    }
    if (event->button == 3) {
        if (const BoardBox* box = boxAt(_boxes, event->x, event->y); box && onContextMenu) {
            onContextMenu(box->session, event);
        }
        return true;
    }
    return false;
}

bool GridBody::on_motion_notify_event(GdkEventMotion* event) {
    if (!_pressBox || !(event->state & GDK_BUTTON1_MASK)) return false;
    // Movement below GTK's drag threshold still counts as a click, so a slightly shaky hand does
    // not start a drag.
    if (!gtk_drag_check_threshold(GTK_WIDGET(gobj()), static_cast<int>(_pressX), static_cast<int>(_pressY),
                                  static_cast<int>(event->x), static_cast<int>(event->y))) {
        return true;
    }
    if (!_pressDraggable) {
        // A fixed or locked session stays: say so once for this press.
        if (!_pressRefusalTold) {
            _pressRefusalTold = true;
            _tellRefusal(DropRefusal::notMovable);
        }
        return true;
    }
    // _dragging must be set before the drag begins, because on_drag_begin runs within that call
    // and does nothing without it. The press coordinates are passed on, so the drag starts where
    // the button went down.
    _dragging = _pressBox;
    // A drag cancels the press.
    _pressBox.reset();
    _model->releaseSession();
    const auto targets = Gtk::TargetList::create(sessionDragTargets());
    gtk_drag_begin_with_coordinates(GTK_WIDGET(gobj()), targets->gobj(), GDK_ACTION_MOVE, 1,
                                    reinterpret_cast<GdkEvent*>(event), static_cast<int>(_pressX),
                                    static_cast<int>(_pressY));
    return true;
}

bool GridBody::_queryTooltip(int x, int y, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
    const BoardBox* box = boxAt(_boxes, x, y);
    if (!box) return false;
    // A tooltip held by the box wins even when it is empty, in which case nothing is shown; the
    // general text is used only if the box has none.
    std::string text = box->tooltip ? *box->tooltip : sessionBoxTooltip(*_model, box->session);
    if (text.empty()) return false;
    // Dark and rounded, by the board's style sheet.
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->get_style_context()->add_class("mv-board-tip");
    tooltip->set_custom(*label);
    Gdk::Rectangle area(static_cast<int>(box->rect.x), static_cast<int>(box->rect.y), static_cast<int>(box->rect.width),
                        static_cast<int>(box->rect.height));
    // Ties the tooltip to this box's rectangle, so that GTK asks again when the pointer leaves it.
    tooltip->set_tip_area(area);
    return true;
}

void GridBody::on_drag_begin(const Glib::RefPtr<Gdk::DragContext>& context) {
    if (!_dragging) return;
    // A copy of the box, 150 by 60, follows the pointer at the offset it was grabbed with.
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 150, 60);
    auto cr = Cairo::Context::create(surface);
    paintSessionBox(cr, *this, *_model, _dragging, 0, 0, 150, 60, {}, boardColors(*this));
    // The negative offset puts the grabbed point under the pointer. The real box may be larger
    // than the picture, so the offset is limited: a grab at x = 180 becomes 150, the right edge.
    surface->set_device_offset(-std::clamp(_grabX, 0.0, 150.0), -std::clamp(_grabY, 0.0, 60.0));
    context->set_icon(surface);
    // The listener is told before the model here and after it in on_drag_end, so both model calls
    // fall within the time reported as dragging.
    if (onDragRunning) onDragRunning(true);
    _model->startDrag(_dragging);
}

// GTK calls this after a drop and after a cancelled drag alike, so the cleanup here serves both.
void GridBody::on_drag_end(const Glib::RefPtr<Gdk::DragContext>&) {
    _dragging.reset();
    _model->endDrag();
    if (onDragRunning) onDragRunning(false);
}

void GridBody::on_drag_data_get(const Glib::RefPtr<Gdk::DragContext>&, Gtk::SelectionData& data, guint, guint) {
    if (!_dragging) return;
    data.set(sessionTarget, std::to_string(_dragging->id));
}

bool GridBody::on_drag_motion(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y, guint time) {
    // The drag may have started in another widget, so the verdicts are brought up to date here and
    // not only in setGrid.
    refreshVerdicts();
    const auto cell = cellAt(x, y);
    const bool accepted = cell && _verdicts && _verdicts->accepts(cell->first, cell->second);
    context->drag_status(accepted ? Gdk::ACTION_MOVE : Gdk::DragAction(0), time);
    const auto hover = accepted ? cell : std::nullopt;
    // Motion events come in quick succession; a redraw is asked for only when the accepted cell
    // changes.
    if (hover != _hover) {
        _hover = hover;
        queue_draw();
    }
    return true;
}

void GridBody::on_drag_leave(const Glib::RefPtr<Gdk::DragContext>&, guint) {
    if (_hover) {
        _hover.reset();
        queue_draw();
    }
}

bool GridBody::on_drag_drop(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y, guint time) {
    // Worked out from the coordinates again, because GTK sends a leave before the drop and _hover
    // is already empty by then. The cell is stored for on_drag_data_received, which ignores the
    // position it is given.
    const auto cell = cellAt(x, y);
    if (!cell) return false;
    _dropDay = cell->first;
    _dropSlot = cell->second;
    drag_get_data(context, sessionTarget, time);
    return true;
}

void GridBody::on_drag_data_received(const Glib::RefPtr<Gdk::DragContext>& context, int, int,
                                     const Gtk::SelectionData& data, guint, guint time) {
    bool placed = false;
    try {
        // Text that is empty, not a number or too large throws, and the drop then counts as not
        // placed.
        const auto id = std::stoll(data.get_data_as_string());
        if (const auto session = boardSessionById(*_model, id)) {
            refreshVerdicts();
            // Without the drag's verdicts the model judges the cell afresh.
            const DropVerdicts none(*_model, nullptr);
            placed = _model->dropOnGrid(session, static_cast<int>(_dropDay), static_cast<int>(_dropSlot),
                                        _verdicts ? *_verdicts : none);
        }
    } catch (const std::exception&) {
        placed = false;
    }
    // The reason can be told only while verdicts exist, since they hold it for each cell.
    if (!placed && _verdicts) _tellRefusal(_verdicts->refusal(static_cast<int>(_dropDay), static_cast<int>(_dropSlot)));
    _hover.reset();
    // Reached after a caught failure as well, so the source is not left waiting. The second
    // argument is false because the model has moved the session itself and the source has nothing
    // to delete.
    context->drag_finish(placed, false, time);
    queue_draw();
}

// A refusal without text stays silent. The onRefusal callback, if set, takes the place of the
// messages panel; without either the text is dropped.
void GridBody::_tellRefusal(DropRefusal refusal) {
    const std::string text = dropRefusalText(refusal, appStrings());
    if (text.empty()) return;
    if (onRefusal) {
        onRefusal(text);
    } else if (auto* gui = GUIEnvironment::instance()) {
        gui->messagesPanel().showInfo(text, std::nullopt);
    }
}

}  // namespace morvalen
