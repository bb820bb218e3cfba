#pragma once

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/scrolledwindow.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "objects/wish_change.h"
#include "ui/panels/planning/wish_grid_geometry.h"

namespace morvalen {

class TimeCollection;
class Wisher;

// The gestures the grid reports to its owner.
struct WishGridCallbacks {
    // A cell was pressed (a click, or a right-button press); the event for placing a menu.
    std::function<void(int day, int slot, bool isShiftHeld, const GdkEvent* event)> onCellClick;
    std::function<void(int day, int slot)> onDragStart;
    std::function<void(int day, int slot)> onDragUpdate;
    std::function<void()> onDragEnd;
    std::function<void(const TimeSlot& slot, bool isShiftHeld)> onTimeSlotClick;
    std::function<void(int day, bool isShiftHeld)> onDayHeaderClick;
};

// The week of one time collection as painted wish cells: the time column fixed at the left, the
// day columns scrolling sideways beside it, both scrolling up and down together. Each part is
// one drawing area that finds what lies under the pointer from the geometry. A left press becomes
// a click when released where it went down, and a drag once the pointer moves on; while dragging
// outside every cell the last cell stays the reported one.
class TimetableGridWidget : public Gtk::Box {
public:
    // isSelected frames a cell. The collection and wisher outlive the widget.
    TimetableGridWidget(std::shared_ptr<TimeCollection> collection, std::shared_ptr<Wisher> wisher,
                        std::function<bool(const CellPosition&)> isSelected, WishGridCallbacks callbacks);
    ~TimetableGridWidget() override;

    // Draws again (values or selection changed).
    void refresh();
    const WishGridGeometry& geometry() const noexcept { return _geometry; }
    Gtk::DrawingArea& dayArea() { return _days; }

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    bool _drawDays(const Cairo::RefPtr<Cairo::Context>& cr);
    bool _drawTime(const Cairo::RefPtr<Cairo::Context>& cr);
    bool _onDaysPress(GdkEventButton* event);
    bool _onDaysMotion(GdkEventMotion* event);
    bool _onDaysRelease(GdkEventButton* event);
    bool _onTimeRelease(GdkEventButton* event);
    void _applyGeometry(double width, double height);

    std::shared_ptr<TimeCollection> _collection;
    std::shared_ptr<Wisher> _wisher;
    std::function<bool(const CellPosition&)> _isSelected;
    WishGridCallbacks _callbacks;
    WishGridGeometry _geometry;
    double _offeredWidth = -1;
    double _offeredHeight = -1;
    sigc::connection _pendingGeometry;

    Gtk::ScrolledWindow _vertical;
    Gtk::Box _row{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::DrawingArea _time;
    Gtk::ScrolledWindow _horizontal;
    Gtk::DrawingArea _days;

    std::optional<CellPosition> _pressCell;
    std::optional<int> _pressHeader;
    double _pressX = 0;
    double _pressY = 0;
    bool _dragging = false;
    std::optional<CellPosition> _lastDragCell;
};

// The colours of a wish value (0 Good, 1 Possible, anything else Impossible), opaque RGB.
struct WishValueLook {
    std::uint32_t background;
    std::uint32_t symbolColour;
    const char* symbol;
};
WishValueLook wishValueLook(std::int64_t value);
// A rounded square in the value's colours with its symbol, framed in the border colour.
void paintWishSwatch(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget, std::int64_t value, double size);

}  // namespace morvalen
