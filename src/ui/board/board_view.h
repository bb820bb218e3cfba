#pragma once

#include <gtkmm.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "board/board_geometry.h"
#include "objects/model_fwd.h"
#include "ui/widgets/frame_refresh.h"
#include "utils/change_notifier.h"

namespace morvalen {

class BoardModel;
class BoardDialogs;
class GridBody;
class GridFrame;
class SessionChip;

// The timetable board on the screen: the source list, the unplaced sessions and the week grid,
// in a wide or a narrow layout. It draws the model and forwards input to it.
class BoardWidget : public Gtk::Box {
public:
    explicit BoardWidget(std::shared_ptr<BoardModel> model);
    ~BoardWidget() override;

    BoardModel& model() const { return *_model; }
    // What the tests drive and look at; null while not built.
    GridBody* body() const;
    GridFrame* grid() const noexcept { return _grid; }
    Gtk::Widget* unplacedDropArea() const noexcept { return _unplacedArea; }
    SessionChip* chipOf(std::int64_t sessionId) const;
    const BoardLayout& layout() const noexcept { return _layout; }
    // "empty", "wide", "list" or "detail".
    const std::string& shown() const noexcept { return _shown; }
    // The dialogs the header commands ask through (the GTK ones by default).
    void setDialogs(std::shared_ptr<BoardDialogs> dialogs) { _dialogs = std::move(dialogs); }
    // The entries of the last opened context menu (for tests); it stays open until chosen.
    Gtk::Menu* contextMenu() const noexcept { return _menu.get(); }

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    void _onModelChanged();
    void _refresh();
    void _rebuildLayout();
    Gtk::Widget* _buildSourceList();
    Gtk::Widget* _buildUnplacedBox(double height);
    Gtk::Widget* _buildCompactDetail(double topHeight);
    void _fillSourceRows();
    void _fillUnplaced();
    void _showContextMenu(const std::shared_ptr<Session>& session, GdkEventButton* event);
    void _showDetails(const std::shared_ptr<Session>& session);
    void _setDragRunning(bool running);

    std::shared_ptr<BoardModel> _model;
    std::shared_ptr<BoardDialogs> _dialogs;
    Connection _modelConnection;
    std::unique_ptr<Gtk::Widget> _content;
    BoardLayout _layout;
    double _width = -1, _height = -1;
    std::string _shown;
    bool _layoutQueued = false;
    bool _dragRunning = false;
    bool _rebuildAfterDrag = false;
    GridFrame* _grid = nullptr;
    Gtk::ListBox* _sourceList = nullptr;
    Gtk::EventBox* _unplacedArea = nullptr;
    Gtk::Stack* _unplacedStack = nullptr;
    Gtk::FlowBox* _unplacedFlow = nullptr;
    Gtk::Label* _unplacedEmpty = nullptr;
    std::map<std::int64_t, SessionChip*> _chips;
    std::unique_ptr<Gtk::Menu> _menu;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    // The model notifies with every change of the document: the board is drawn again once per
    // frame, and only while on the screen.
    FrameRefresh _frames{*this, [this] { _refresh(); }};
};

// The grid with its ruler, day header and zoom controls; the header and the ruler follow the
// body's scrolling and cannot be scrolled by hand.
class GridFrame : public Gtk::Grid {
public:
    explicit GridFrame(std::shared_ptr<BoardModel> model);
    ~GridFrame() override;

    GridBody& body() { return *_body; }
    // Rebuilds the scale from the frame's size, the zoom and the density.
    void rebuild();
    Gtk::Button* zoomInButton() noexcept { return _zoomIn; }
    Gtk::Label* zoomLabel() noexcept { return _zoomText; }

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    void _mirror();

    std::shared_ptr<BoardModel> _model;
    GridBody* _body = nullptr;
    Gtk::DrawingArea* _header = nullptr;
    Gtk::DrawingArea* _ruler = nullptr;
    Gtk::Viewport* _headerPort = nullptr;
    Gtk::Viewport* _rulerPort = nullptr;
    Gtk::ScrolledWindow* _bodyScroll = nullptr;
    Gtk::Button* _zoomIn = nullptr;
    Gtk::Button* _zoomOut = nullptr;
    Gtk::Label* _zoomText = nullptr;
    Gtk::Button* _comfortable = nullptr;
    Gtk::Button* _compact = nullptr;
    std::shared_ptr<TimeCollection> _collection;
    GridScale _scale;
    int _width = -1, _height = -1;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// An unplaced session's chip: the session box, the length badge, and a drag source.
class SessionChip : public Gtk::DrawingArea {
public:
    SessionChip(std::shared_ptr<BoardModel> model, std::shared_ptr<Session> session);
    const std::shared_ptr<Session>& session() const noexcept { return _session; }
    std::function<void(bool)> onDragRunning;

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_button_press_event(GdkEventButton* event) override;
    void on_drag_begin(const Glib::RefPtr<Gdk::DragContext>& context) override;
    void on_drag_end(const Glib::RefPtr<Gdk::DragContext>& context) override;
    void on_drag_data_get(const Glib::RefPtr<Gdk::DragContext>& context, Gtk::SelectionData& data, guint info,
                          guint time) override;

private:
    std::shared_ptr<BoardModel> _model;
    std::shared_ptr<Session> _session;
    double _grabX = 0, _grabY = 0;
};

}  // namespace morvalen
