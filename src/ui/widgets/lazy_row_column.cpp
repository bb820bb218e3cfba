/*
 * Keeps widgets for the rows near the visible part of a long column and plain numbers for the
 * rest. Two parallel vectors hold the geometry: _heights has an estimate or a measurement per row,
 * and _relayout sums them into _tops. New rows, a new size or a scroll lead to _sync, which finds
 * the rows in view from _tops, releases the others, builds what is lacking and feeds measured
 * heights back into _relayout. Until a width has been allocated _sync does nothing, so rows may be
 * set before the column is on the screen.
 */
#include "ui/widgets/lazy_row_column.h"

#include <algorithm>
#include <string>
#include <utility>

namespace morvalen {
namespace {

// Rows built beyond each edge of the view, so a short scroll shows no empty band.
constexpr double lazyRowOverscan = 48.0;
// Passes of building and measuring per sync: a measured row moves the ones below it.
constexpr int lazyRowPasses = 4;

}  // namespace

LazyRowColumn::LazyRowColumn(int spacing, int marginTop, int marginBottom, int marginSides)
    : _spacing(spacing), _marginTop(marginTop), _marginBottom(marginBottom), _marginSides(marginSides) {
    // A scroll raised from inside _sync comes back here too and is turned away by _syncing.
    get_vadjustment()->signal_value_changed().connect([this] { _sync(); });
}

void LazyRowColumn::on_size_allocate(Gtk::Allocation& allocation) {
    _allocating(allocation);
    ScrollingLayout::on_size_allocate(allocation);
}

void LazyRowColumn::_allocating(const Gtk::Allocation& allocation) {
    if (allocation.get_width() != _width) {
        _width = allocation.get_width();
        // Another width: every row is estimated again, and built again when in view.
        const int width = _rowWidth();
        // Without an estimate the old heights stay until the rows are built and measured again.
        for (std::size_t row = 0; row < _heights.size() && _estimate; ++row) {
            _heights[row] = std::max(1, _estimate(row, width));
        }
        // Rows may lay themselves out for their width: they are built again.
        while (!_built.empty()) _release(_built.begin());
        _relayout(0);
    }
    // Needed at an unchanged width as well: a taller view takes in more rows.
    _sync(allocation.get_height());
}

LazyRowColumn::~LazyRowColumn() {
    while (!_built.empty()) _release(_built.begin());
}

void LazyRowColumn::setRows(std::size_t count, Estimate estimate, Build build) {
    while (!_built.empty()) _release(_built.begin());
    // With no keys left, a later keyed setRows cannot match the rows built now and releases them.
    _keys.clear();
    _estimate = std::move(estimate);
    _build = std::move(build);
    // A height is at least 1 even without an estimate, so the tops keep ascending for the binary
    // search in _sync.
    _heights.assign(count, 1);
    const int width = _rowWidth();
    for (std::size_t row = 0; row < count && _estimate; ++row) _heights[row] = std::max(1, _estimate(row, width));
    _relayout(0);
    _sync();
}

// Takes the built widgets out under their old keys, hands them to the new rows with the same keys,
// then removes those nobody claimed. The key is asked for all rows, in view or not, so it should
// be cheap.
void LazyRowColumn::setRows(std::size_t count, Estimate estimate, Build build, Key key) {
    if (!key) {
        setRows(count, std::move(estimate), std::move(build));
        return;
    }
    // The built rows by key, with the height they measured.
    std::map<std::string, std::pair<Gtk::Widget*, int>> kept;
    for (auto it = _built.begin(); it != _built.end();) {
        const bool keyed = it->first < _keys.size();
        // Of two built rows with one key the first is kept; emplace refuses the second, which is
        // released.
        if (keyed && kept.emplace(_keys[it->first], std::make_pair(it->second, _heights[it->first])).second) {
            // Drops the map entry alone: the widget stays a child of the layout at its old place
            // until _relayout moves it.
            it = _built.erase(it);
        } else {
            const auto gone = it++;
            _release(gone);
        }
    }
    _estimate = std::move(estimate);
    _build = std::move(build);
    _heights.assign(count, 1);
    _keys.resize(count);
    const int width = _rowWidth();
    for (std::size_t row = 0; row < count; ++row) {
        _keys[row] = key(row);
        const auto found = kept.find(_keys[row]);
        if (found != kept.end()) {
            // If the row with key x was row 3, measured 40, and is now row 5, its widget goes
            // under 5 and _heights[5] becomes 40 with no new estimate.
            _built.emplace(row, found->second.first);
            _heights[row] = found->second.second;
            // One widget serves one row: a second new row with this key gets an estimate and a
            // widget of its own.
            kept.erase(found);
        } else if (_estimate) {
            _heights[row] = std::max(1, _estimate(row, width));
        }
    }
    // The widget is managed: leaving the layout destroys it.
    for (auto& [gone, widget] : kept) remove(*widget.first);
    _relayout(0);
    _sync();
}

Gtk::Widget* LazyRowColumn::rowWidget(std::size_t row) const {
    const auto it = _built.find(row);
    return it == _built.end() ? nullptr : it->second;
}

// Scrolls the least that brings the row in. With value 100 and page 300, a row at 500 of height 40
// ends at 540, beyond 400, so the value becomes 240.
void LazyRowColumn::scrollTo(std::size_t row) {
    if (row >= _heights.size()) return;
    const auto adjustment = get_vadjustment();
    const double top = _tops[row];
    const double page = adjustment->get_page_size();
    if (top < adjustment->get_value()) {
        adjustment->set_value(top);
    } else if (top + _heights[row] > adjustment->get_value() + page) {
        adjustment->set_value(top + _heights[row] - page);
    }
    // A row already within the page causes no scroll signal, so the rows are brought up to date
    // here.
    _sync();
}

void LazyRowColumn::keepScrollIn(std::shared_ptr<double> offset) {
    _keptOffset = std::move(offset);
    if (!_keptOffset) return;
    _restoring = *_keptOffset > 0;
    const auto adjustment = get_vadjustment();
    adjustment->signal_value_changed().connect([this] {
        // While the restore is pending the value is still that of the new column; writing it would
        // lose the kept offset.
        if (_keptOffset && !_restoring) *_keptOffset = get_vadjustment()->get_value();
    });
    // The layout tells the adjustment its size and the page's while it is allocated.
    adjustment->signal_changed().connect([this] { _restoreKeptOffset(); });
}

void LazyRowColumn::_restoreKeptOffset() {
    if (!_restoring || !_keptOffset || _width <= 0) return;
    const auto adjustment = get_vadjustment();
    const double page = adjustment->get_page_size();
    if (page <= 0) return;
    _restoring = false;
    // A shorter page than before limits the offset: kept 900, upper end 1000 and page 300 give
    // 700.
    const double wanted = std::min(*_keptOffset, std::max(0.0, adjustment->get_upper() - page));
    adjustment->set_value(wanted);
    *_keptOffset = wanted;
}

int LazyRowColumn::_rowWidth() const {
    return std::max(1, _width - 2 * _marginSides);
}

// Recomputes the tops from the given row down; the tops above it must already be right.
void LazyRowColumn::_relayout(std::size_t from) {
    _tops.resize(_heights.size());
    // With top margin 10, spacing 4 and heights 20 and 30 the tops are 10 and 34.
    int top = from == 0 ? _marginTop : _tops[from - 1] + _heights[from - 1] + _spacing;
    for (std::size_t row = from; row < _heights.size(); ++row) {
        _tops[row] = top;
        top += _heights[row] + _spacing;
    }
    // The loop adds a spacing after the last row too, so one is taken off: in that example 68 - 4,
    // plus the bottom margin.
    const int total = _heights.empty() ? _marginTop + _marginBottom : top - _spacing + _marginBottom;
    set_size(static_cast<guint>(std::max(1, _width)), static_cast<guint>(std::max(1, total)));
    for (auto& [row, widget] : _built) {
        if (row >= from) move(*widget, _marginSides, _tops[row]);
    }
}

void LazyRowColumn::_release(std::map<std::size_t, Gtk::Widget*>::iterator it) {
    Gtk::Widget* widget = it->second;
    // Erased before the removal, which calls on_remove: that then finds no entry. The iterator is
    // invalid from here on.
    _built.erase(it);
    // The widget is managed: leaving the layout destroys it.
    remove(*widget);
}

void LazyRowColumn::on_remove(Gtk::Widget* widget) {
    for (auto it = _built.begin(); it != _built.end(); ++it) {
        if (it->second == widget) {
            _built.erase(it);
            break;
        }
    }
    ScrollingLayout::on_remove(widget);
}

void LazyRowColumn::_sync(int viewHeight) {
    // Rows are sized only once the column knows its width.
    if (_syncing || _width <= 0 || !_build) return;
    _syncing = true;
    const int width = _rowWidth();
    for (int pass = 0; pass < lazyRowPasses; ++pass) {
        const auto adjustment = get_vadjustment();
        // While the column is being allocated its adjustment still has the old page size.
        double page = viewHeight;
        if (page <= 0) page = adjustment->get_page_size() > 0 ? adjustment->get_page_size() : get_allocated_height();
        const double top = std::max(0.0, adjustment->get_value() - lazyRowOverscan);
        const double bottom = adjustment->get_value() + page + lazyRowOverscan;
        // Finds the last row starting at or above the top edge: with tops 10, 34, 68 and an edge
        // at 40 it points at 68, one back is row 1, which covers 40.
        const auto after = std::upper_bound(_tops.begin(), _tops.end(), static_cast<int>(top));
        std::size_t first = after == _tops.begin() ? 0 : static_cast<std::size_t>(after - _tops.begin()) - 1;
        std::size_t end = first;
        while (end < _tops.size() && _tops[end] < bottom) ++end;
        for (auto it = _built.begin(); it != _built.end();) {
            if (it->first < first || it->first >= end) {
                const auto gone = it++;
                _release(gone);
            } else {
                ++it;
            }
        }
        std::size_t moved = _heights.size();
        for (std::size_t row = first; row < end; ++row) {
            if (_built.count(row) != 0) continue;
            Gtk::Widget* widget = _build(row, width);
            // A row without a widget keeps its estimated height and is asked for again at the next
            // pass or sync.
            if (widget == nullptr) continue;
            widget->set_size_request(width, -1);
            // Placed and shown before it is measured, since a hidden widget asks for no size.
            put(*widget, _marginSides, _tops[row]);
            widget->show_all();
            _built.emplace(row, widget);
            int minimum = 0, natural = 0;
            widget->get_preferred_height_for_width(width, minimum, natural);
            const int height = std::max(1, natural);
            if (height != _heights[row]) {
                _heights[row] = height;
                // The topmost changed row is enough, as _relayout moves all below it.
                moved = std::min(moved, row);
            }
        }
        // No height differed from its estimate, so the range was right. Otherwise shorter rows may
        // have let further ones into view, and another pass looks again.
        if (moved == _heights.size()) break;
        _relayout(moved);
    }
    _syncing = false;
}

}  // namespace morvalen
