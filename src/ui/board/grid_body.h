#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "board/board_boxes.h"
#include "board/board_geometry.h"
#include "objects/model_fwd.h"

namespace morvalen {

class BoardModel;
class CombinedWisher;
class DropVerdicts;
enum class DropRefusal;

// The drag target of the board: the session id as text, within this program only.
std::vector<Gtk::TargetEntry> sessionDragTargets();
// A session of the board by id: the dragged one, a placed, pending or unplaced one.
std::shared_ptr<Session> boardSessionById(const BoardModel& model, std::int64_t id);

// The grid body: one drawing area painting the background (week grid or wish cells), the drop
// cells with their crosses and preview, and the session boxes, with its own hit testing; the one
// drop site of the week, and the drag source of its movable boxes.
class GridBody : public Gtk::DrawingArea {
public:
    explicit GridBody(std::shared_ptr<BoardModel> model);
    ~GridBody() override;

    // A new build: the grid collection, the scale and the boxes of this frame.
    void setGrid(std::shared_ptr<TimeCollection> grid, const GridScale& scale);
    const GridScale& scale() const noexcept { return _scale; }
    const std::vector<BoardBox>& boxes() const noexcept { return _boxes; }
    // The cell under a body point, or none.
    std::optional<std::pair<int, int>> cellAt(double x, double y) const;
    // The rectangle of a cell in body coordinates.
    std::optional<CellRect> cellRect(int day, int slot) const;
    // The verdicts of the drag under way (none without one); rebuilt when the dragged session changes.
    const DropVerdicts* verdicts() const noexcept { return _verdicts.get(); }
    void refreshVerdicts();

    // The view opens menus and dialogs; the body only says what was asked.
    std::function<void(const std::shared_ptr<Session>&, GdkEventButton*)> onContextMenu;
    std::function<void(bool)> onDragRunning;
    // Says why a drop changed nothing or a session would not move; by default the messages
    // panel's information toast.
    std::function<void(const std::string&)> onRefusal;

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    void on_drag_begin(const Glib::RefPtr<Gdk::DragContext>& context) override;
    void on_drag_end(const Glib::RefPtr<Gdk::DragContext>& context) override;
    void on_drag_data_get(const Glib::RefPtr<Gdk::DragContext>& context, Gtk::SelectionData& data, guint info,
                          guint time) override;
    bool on_drag_motion(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y, guint time) override;
    void on_drag_leave(const Glib::RefPtr<Gdk::DragContext>& context, guint time) override;
    bool on_drag_drop(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y, guint time) override;
    void on_drag_data_received(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y,
                               const Gtk::SelectionData& data, guint info, guint time) override;

private:
    void _tellRefusal(DropRefusal refusal);

    bool _queryTooltip(int x, int y, const Glib::RefPtr<Gtk::Tooltip>& tooltip);
    void _relayoutBoxes();
    void _paintBackground(const Cairo::RefPtr<Cairo::Context>& cr);
    void _paintCells(const Cairo::RefPtr<Cairo::Context>& cr);
    void _paintBoxes(const Cairo::RefPtr<Cairo::Context>& cr);

    std::shared_ptr<BoardModel> _model;
    std::shared_ptr<TimeCollection> _grid;
    GridScale _scale;
    std::vector<BoardBox> _boxes;
    // Tops and heights of the rows of day 0's slots.
    std::vector<std::pair<double, double>> _rows;
    std::unique_ptr<DropVerdicts> _verdicts;
    // The wishes shown behind the grid: of the dragged or pressed session, built once for it.
    std::shared_ptr<Session> _wishSession;
    std::vector<std::vector<std::int64_t>> _wishes;
    std::optional<std::pair<int, int>> _hover;
    std::shared_ptr<Session> _pressBox;
    bool _pressDraggable = false;
    bool _pressRefusalTold = false;
    double _pressX = 0, _pressY = 0;
    double _grabX = 0, _grabY = 0;
    std::shared_ptr<Session> _dragging;
    std::int64_t _dropDay = -1, _dropSlot = -1;
};

}  // namespace morvalen
