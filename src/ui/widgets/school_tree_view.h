#pragma once

#include <gtkmm.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "ui/widgets/frame_refresh.h"
#include "ui/widgets/school_tree_model.h"

namespace morvalen {

class Executor;

// The navigation tree on the left of a document window: the school header with its four
// commands above a divider, and below it the rows of the model's frame in a scrolled area, drawn
// by hand so that a large school all open stays cheap. Clicks go to the model (Ctrl from the
// click's modifier state); a click on an error badge opens a popover of its problems. Redraws
// are coalesced into one per frame; a selection made elsewhere scrolls its row to the middle.
class SchoolTreeView : public Gtk::Box {
public:
    static constexpr int rowHeight = 40;

    explicit SchoolTreeView(Executor& executor);
    ~SchoolTreeView() override;

    // A rebuild of the window content hands the tree its new inputs.
    void setInputs(SchoolTreeInputs inputs) { _model.setInputs(std::move(inputs)); }

    SchoolTreeModel& model() { return _model; }
    // The frame drawn last (after refreshNow, the current one).
    const SchoolTreeFrame& frame() const noexcept { return _frame; }
    // Runs a due redraw at once instead of at the next frame.
    void refreshNow();

    // For tests: the widgets, the rows' picture and the popover.
    Gtk::Widget& header() { return _header; }
    Gtk::Label& title() { return _title; }
    Gtk::Button& optionalLecturesButton() { return _optional; }
    Gtk::Button& pendingGroupsButton() { return _pending; }
    Gtk::Button& expandAllButton() { return _expandAll; }
    Gtk::Button& collapseAllButton() { return _collapseAll; }
    Gtk::DrawingArea& rowsArea() { return _rows; }
    Gtk::ScrolledWindow& scroller() { return _scroller; }
    Gtk::Popover& popover() { return _popover; }
    // Where a row's parts are, in the rows area's coordinates; empty when the row is not drawn.
    Gdk::Rectangle rowRectangle(const std::string& key) const;
    Gdk::Rectangle chevronRectangle(const std::string& key) const;
    Gdk::Rectangle errorBadgeRectangle(const std::string& key) const;
    Gdk::Rectangle pendingBadgeRectangle(const std::string& key) const;
    // The tooltip the rows area shows at a point (the pending pill's), empty elsewhere.
    std::string tooltipAt(int x, int y) const;

private:
    struct Geometry {
        Gdk::Rectangle row, chevron, icon, label, pending, error;
        int labelWidth = 0;
    };
    struct Colours {
        Gdk::RGBA text, secondary, accent, selection, danger, pending, pendingText, hover;
    };

    // Runs job once a frame that drew the tree is over (or at once when the tree is not shown).
    void _afterFirstDrawnFrame(std::function<void()> job);
    void _runFirstFrameJobs();
    static void _firstFramePainted(GdkFrameClock* clock, gpointer self);
    // Moves the hover mark: only the row it leaves and the row it comes to are painted again.
    void _setHover(int index);
    void _refresh();
    void _updateHeader();
    void _readColours();
    Geometry _geometry(std::size_t index) const;
    struct LabelText {
        Glib::RefPtr<Pango::Layout> layout;
        int naturalWidth = 0;
    };

    // The row's label, laid out once per text, weight and strike while the style holds.
    const LabelText& _labelLayout(const SchoolTreeRow& row) const;
    const Glib::RefPtr<Pango::Layout>& _pillLayout(int count) const;
    const Pango::FontDescription& _baseFont() const;
    void _dropTextCaches();
    Glib::RefPtr<Gdk::Pixbuf> _icon(const std::string& name, int size, const Gdk::RGBA& colour);
    // The icon as a surface kept between frames, so the display keeps its copy of the pixels.
    Cairo::RefPtr<Cairo::Surface> _iconSurface(const std::string& name, int size, const Gdk::RGBA& colour);
    bool _drawRows(const Cairo::RefPtr<Cairo::Context>& cr);
    void _drawPill(const Cairo::RefPtr<Cairo::Context>& cr, const Gdk::Rectangle& box, int count, const Gdk::RGBA& fill,
                   const Gdk::RGBA& ink);
    bool _onPress(GdkEventButton* event);
    void _openPopover(std::size_t index, const Gdk::Rectangle& badge);
    void _scrollToSelection();
    int _indexOf(const std::string& key) const;

    SchoolTreeModel _model;
    SchoolTreeFrame _frame;
    Colours _colours;
    std::map<std::string, Glib::RefPtr<Gdk::Pixbuf>> _icons;
    std::map<std::string, Cairo::RefPtr<Cairo::Surface>> _iconSurfaces;
    mutable std::optional<Pango::FontDescription> _font;
    mutable std::map<std::tuple<std::string, int, bool>, LabelText> _labels;
    mutable std::map<int, Glib::RefPtr<Pango::Layout>> _pills;
    Executor& _executor;
    // The first selection, waiting for the end of the first frame that draws the tree.
    std::vector<std::function<void()>> _firstFrameJobs;
    GdkFrameClock* _firstFrameClock = nullptr;
    gulong _firstFrameHandler = 0;
    int _hoverIndex = -1;
    // The pending count each row was last drawn with, -1 for a row not drawn since the rows last
    // changed in number.
    mutable std::vector<int> _drawnPending;
    bool _headerShown = false;

    Gtk::EventBox _header;
    Gtk::Box _headerRow{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::Image _schoolIcon;
    Gtk::Label _title;
    Gtk::Button _optional, _pending, _expandAll, _collapseAll;
    Gtk::Image _optionalIcon, _pendingIcon, _expandAllIcon, _collapseAllIcon;
    Gtk::Separator _divider{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::ScrolledWindow _scroller;
    Gtk::DrawingArea _rows;
    Gtk::Popover _popover;

    // The scroll animation: from where, to which row, since when.
    std::optional<std::string> _scrollTarget;
    double _scrollFrom = 0;
    gint64 _scrollStart = 0;
    guint _scrollTick = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    // Redraws once per frame, and only while on the screen.
    FrameRefresh _frames{*this, [this] { refreshNow(); }};
};

}  // namespace morvalen
