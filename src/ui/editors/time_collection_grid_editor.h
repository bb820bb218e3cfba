#pragma once

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/menu.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <optional>
#include <string>

#include "ui/editors/time_collection_grid_rules.h"
#include "ui/editors/time_grid_geometry.h"
#include "utils/change_notifier.h"

namespace morvalen {

class TimeCollection;

// The time-label column of the grid: the hour lines' texts beside the day columns.
class TimeCollectionLabelColumn : public Gtk::DrawingArea {
public:
    TimeCollectionLabelColumn();
    void setGeometry(int firstHour, int hourLines, double height);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    int _firstHour = 0;
    int _hourLines = 0;
};

// The day columns of one time collection: one drawing area that paints the headers, the slot
// boxes and the drag feedback on top, and does its own hit testing. A double click splits or
// merges, a right click opens the slot-type menu, the bottom strip of a box drags its end.
class TimeCollectionGridBody : public Gtk::DrawingArea {
public:
    explicit TimeCollectionGridBody(std::shared_ptr<TimeCollection> collection);
    ~TimeCollectionGridBody() override;

    // The layout of the current frame (the whole grid's, time labels included).
    TimeGridGeometry geometry() const;
    // The slot-type menu while it is open or last opened, else null.
    Gtk::Menu* slotMenu() const { return _menu.get(); }
    // The feedback text while a drag runs.
    const std::optional<std::string>& feedback() const noexcept { return _feedbackText; }

    // After every change of the grid: every document window redraws.
    static void refreshWindows();

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    void _onCollectionChanged();
    void _showSlotMenu(GdkEventButton* event, int day, int slot);
    void _updateDragFeedback(double x, double y);
    void _removeDragOverlay();
    void _setResizeCursor(bool on);
    void _paintFeedback(const Cairo::RefPtr<Cairo::Context>& cr);

    std::shared_ptr<TimeCollection> _collection;
    Connection _collectionConnection;
    std::unique_ptr<Gtk::Menu> _menu;
    std::optional<DividerDrag> _drag;
    std::optional<std::string> _feedbackText;
    double _feedbackX = 0;
    double _feedbackY = 0;
    bool _resizeCursor = false;
};

// The week grid of one time collection: the label column and the day columns in a scrolling area.
class TimeCollectionGridEditor : public Gtk::ScrolledWindow {
public:
    explicit TimeCollectionGridEditor(std::shared_ptr<TimeCollection> collection);

    TimeCollectionGridBody& body() { return _body; }
    const std::shared_ptr<TimeCollection>& collection() const noexcept { return _collection; }

private:
    void _relayout();

    std::shared_ptr<TimeCollection> _collection;
    Gtk::Box _row{Gtk::ORIENTATION_HORIZONTAL, 0};
    TimeCollectionLabelColumn _labels;
    TimeCollectionGridBody _body;
    Connection _collectionConnection;
};

}  // namespace morvalen
