#pragma once

#include <gtkmm/adjustment.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/widgets/scrolling_layout.h"

namespace morvalen {

// A scrolled column of rows of differing heights that builds the widgets of the rows in view
// only (and a few beyond), so a page of hundreds of rows is built again within a frame. A row's
// height is estimated until its widget is built, then measured; rows leaving the view are
// destroyed. Rows span the column's width less its margins. The column scrolls itself (a
// ScrollingLayout).
class LazyRowColumn : public ScrollingLayout {
public:
    // A new managed widget for the row, which will be the given width.
    using Build = std::function<Gtk::Widget*(std::size_t row, int width)>;
    // The height the row will likely take at the given width.
    using Estimate = std::function<int(std::size_t row, int width)>;
    // Everything the row shows, as a text: two rows of the same key look and act the same.
    using Key = std::function<std::string(std::size_t row)>;

    LazyRowColumn(int spacing, int marginTop, int marginBottom, int marginSides);
    ~LazyRowColumn() override;

    // The column now has count rows; the old rows' widgets are destroyed.
    void setRows(std::size_t count, Estimate estimate, Build build);
    // The same, but a built row whose key a new row has keeps its widget and its measured height
    // for that row, wherever the row now stands: a change to one row of a page builds that row.
    void setRows(std::size_t count, Estimate estimate, Build build, Key key);
    std::size_t rowCount() const noexcept { return _heights.size(); }
    // Rows with a widget now.
    std::size_t builtRowCount() const noexcept { return _built.size(); }
    // The widget of a row in view, or null.
    Gtk::Widget* rowWidget(std::size_t row) const;
    // Scrolls so the row is in view and builds it.
    void scrollTo(std::size_t row);
    // The column scrolls to the offset once it is laid out, and writes every later scroll back
    // into it: a page built again in place of an earlier one keeps the earlier one's place.
    void keepScrollIn(std::shared_ptr<double> offset);

protected:
    // The column learns its new size before it places its children, so the rows it builds for
    // that size are placed in the same pass.
    void on_size_allocate(Gtk::Allocation& allocation) override;
    // A row taken away by the toolkit (the column being destroyed takes its children first) is
    // forgotten.
    void on_remove(Gtk::Widget* widget) override;

private:
    void _allocating(const Gtk::Allocation& allocation);
    void _relayout(std::size_t from);
    // Builds the rows in view; viewHeight, when known, is the height being allocated.
    void _sync(int viewHeight = 0);
    void _release(std::map<std::size_t, Gtk::Widget*>::iterator it);
    int _rowWidth() const;

    int _spacing;
    int _marginTop;
    int _marginBottom;
    int _marginSides;
    Estimate _estimate;
    Build _build;
    std::vector<int> _heights;
    // Each row's key, when the rows came with keys.
    std::vector<std::string> _keys;
    std::vector<int> _tops;
    std::map<std::size_t, Gtk::Widget*> _built;
    int _width = 0;
    bool _syncing = false;
    std::shared_ptr<double> _keptOffset;
    // The kept offset waits for the first layout before it is applied.
    bool _restoring = false;
    void _restoreKeptOffset();
};

}  // namespace morvalen
