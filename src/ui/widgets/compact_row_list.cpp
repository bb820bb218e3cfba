/*
 * Shows a long list through a small pool of row widgets. The scroll position and the view's height
 * give the range of indexes that need a widget, _fill writes each one's content, and widgets
 * outside the range wait hidden in _spare for reuse. Scrolling, a new size, setRows and scrollTo
 * all end in _syncRows, the one place that makes widgets or takes them back out of _spare. The
 * layout is always sized for the full count, so the scroll bar spans rows that have no widget.
 */
#include "ui/widgets/compact_row_list.h"

#include <gtkmm.h>

#include <algorithm>
#include <cmath>

namespace morvalen {
namespace {

// Rows built beyond each edge of the view, so a short scroll shows no empty band.
constexpr double compactRowOverscan = 120.0;

// Touches the style context only when the class really changes, so refilling a row with the same
// state costs no restyling.
void compactRowSetClass(Gtk::Widget& widget, const char* name, bool on) {
    const auto style = widget.get_style_context();
    if (on && !style->has_class(name)) style->add_class(name);
    if (!on && style->has_class(name)) style->remove_class(name);
}

}  // namespace

// rowHeight must be above zero, because _syncRows divides by it.
CompactRowList::CompactRowList(int rowHeight, Pressed onPress) : _rowHeight(rowHeight), _onPress(std::move(onPress)) {
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    get_style_context()->add_class("mv-compact-list");
    add(_layout);
    _layout.show();
    get_vadjustment()->signal_value_changed().connect([this] { _syncRows(); });
    signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
        // Only a new width resizes the layout and the built rows. A new height just changes how
        // many rows fit, which _syncRows works out; spare widgets get the width in _fill when they
        // are reused.
        if (allocation.get_width() != _width) {
            _width = allocation.get_width();
            _layout.set_size(std::max(1, _width), static_cast<guint>(_count * _rowHeight));
            for (auto& [row, widgets] : _rows) widgets->box.set_size_request(std::max(1, _width), _rowHeight);
        }
        _syncRows();
    });
}

// The boxes belong to the RowWidgets, not to the layout, so each is taken out of _layout before it
// is destroyed. _releaseAll first moves the built rows into _spare, which lets one loop cover
// both.
CompactRowList::~CompactRowList() {
    _releaseAll();
    for (auto& widgets : _spare) _layout.remove(widgets->box);
    _spare.clear();
}

// Built rows that still exist are refilled at once, since the same index may now have other
// content, so _count and _source must be set first. With rows 0 to 9 built and a new count of 5,
// rows 5 to 9 go to _spare and 0 to 4 are read again.
void CompactRowList::setRows(std::size_t count, Source source) {
    _count = count;
    _source = std::move(source);
    for (auto it = _rows.begin(); it != _rows.end();) {
        if (it->first >= _count) {
            it->second->box.hide();
            _spare.push_back(std::move(it->second));
            it = _rows.erase(it);
        } else {
            _fill(*it->second, it->first);
            ++it;
        }
    }
    _layout.set_size(std::max(1, _width), static_cast<guint>(_count * _rowHeight));
    _syncRows();
}

void CompactRowList::_releaseAll() {
    for (auto& [row, widgets] : _rows) {
        widgets->box.hide();
        _spare.push_back(std::move(widgets));
    }
    _rows.clear();
}

// The range is first up to but not including end. With rows of 40, a scroll value of 1000 and a
// page of 400, the band runs from 880 to 1520, so rows 22 to 37 are built; a count of 30 cuts that
// to 22 to 29.
void CompactRowList::_syncRows() {
    const auto adjustment = get_vadjustment();
    // Until the adjustment has a page size, the widget's own height stands in for it.
    const double viewport = adjustment->get_page_size() > 0 ? adjustment->get_page_size() : get_allocated_height();
    const double top = std::max(0.0, adjustment->get_value() - compactRowOverscan);
    const double bottom = adjustment->get_value() + viewport + compactRowOverscan;
    const std::size_t first = static_cast<std::size_t>(std::floor(top / _rowHeight));
    const std::size_t end = std::min(_count, static_cast<std::size_t>(std::ceil(bottom / _rowHeight)));
    // Rows are released before new ones are needed, so a scroll reuses the widgets that just left
    // the range instead of making more.
    for (auto it = _rows.begin(); it != _rows.end();) {
        if (it->first < first || it->first >= end) {
            it->second->box.hide();
            _spare.push_back(std::move(it->second));
            it = _rows.erase(it);
        } else {
            ++it;
        }
    }
    for (std::size_t row = first; row < end; ++row) {
        // A row that stays in range keeps its content; changed data shows only after setRows.
        if (_rows.count(row) != 0) continue;
        std::unique_ptr<RowWidgets> widgets;
        if (_spare.empty()) {
            widgets = _makeRow();
            // Put into the layout once, when made. Spare widgets stay its hidden children and are
            // only moved later.
            _layout.put(widgets->box, 0, 0);
        } else {
            widgets = std::move(_spare.back());
            _spare.pop_back();
        }
        _fill(*widgets, row);
        _layout.move(widgets->box, 0, static_cast<int>(row) * _rowHeight);
        widgets->box.show();
        _rows.emplace(row, std::move(widgets));
    }
}

// The box is lent for the moment: after a scroll or setRows the same widget may show another row.
Gtk::EventBox* CompactRowList::rowWidget(std::size_t row) const {
    const auto it = _rows.find(row);
    return it == _rows.end() ? nullptr : &it->second->box;
}

// Scrolls the least distance that helps. With rows of 40, a page of 400 and a value of 0, row 12
// ends at 520, so the value becomes 120.
void CompactRowList::scrollTo(std::size_t row) {
    const auto adjustment = get_vadjustment();
    const double rowTop = static_cast<double>(row) * _rowHeight;
    const double page = adjustment->get_page_size();
    if (rowTop < adjustment->get_value()) {
        adjustment->set_value(rowTop);
    } else if (rowTop + _rowHeight > adjustment->get_value() + page) {
        adjustment->set_value(rowTop + _rowHeight - page);
    }
    // Needed even when the value did not change, as no signal then builds the rows.
    _syncRows();
}

std::unique_ptr<CompactRowList::RowWidgets> CompactRowList::_makeRow() {
    auto widgets = std::make_unique<RowWidgets>();
    auto& box = widgets->box;
    box.get_style_context()->add_class("mv-compact-row");
    box.set_above_child(false);
    box.add_events(Gdk::BUTTON_PRESS_MASK);

    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    line->set_margin_start(12);
    line->set_margin_end(12);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    column->set_valign(Gtk::ALIGN_CENTER);
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    widgets->title = Gtk::make_managed<Gtk::Label>();
    widgets->title->set_xalign(0);
    widgets->title->set_ellipsize(Pango::ELLIPSIZE_END);
    widgets->title->get_style_context()->add_class("mv-compact-title");
    head->pack_start(*widgets->title, Gtk::PACK_SHRINK);
    widgets->suffix = Gtk::make_managed<Gtk::Label>();
    widgets->suffix->set_xalign(0);
    widgets->suffix->set_ellipsize(Pango::ELLIPSIZE_END);
    widgets->suffix->get_style_context()->add_class("mv-compact-suffix");
    head->pack_start(*widgets->suffix, Gtk::PACK_EXPAND_WIDGET);
    column->pack_start(*head, Gtk::PACK_SHRINK);
    widgets->detail = Gtk::make_managed<Gtk::Label>();
    widgets->detail->set_xalign(0);
    widgets->detail->set_ellipsize(Pango::ELLIPSIZE_END);
    widgets->detail->get_style_context()->add_class("mv-compact-detail");
    column->pack_start(*widgets->detail, Gtk::PACK_SHRINK);
    line->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    widgets->icon = Gtk::make_managed<Gtk::Image>();
    widgets->icon->set_pixel_size(16);
    widgets->icon->get_style_context()->add_class("mv-compact-icon");
    line->pack_start(*widgets->icon, Gtk::PACK_SHRINK);
    box.add(*line);
    // Shows every part once; _fill then hides those a row leaves empty.
    box.show_all();

    // The handler reads raw->row at press time, so one connection serves every row the widget
    // comes to show. The address holds because only the owning pointer moves between _rows and
    // _spare.
    RowWidgets* raw = widgets.get();
    box.signal_button_press_event().connect([this, raw](GdkEventButton* event) {
        // Only plain presses: the owner's rules time the taps themselves, so the toolkit's own
        // double-press event would count one tap twice.
        if (event->button != 1 || event->type != GDK_BUTTON_PRESS || raw->row >= _count) return false;
        if (_onPress) _onPress(raw->row);
        return true;
    });
    return widgets;
}

// Sets every part, since a reused widget still carries its former row. Placing the box is left to
// _syncRows.
void CompactRowList::_fill(RowWidgets& widgets, std::size_t row) {
    const Row content = _source ? _source(row) : Row{};
    widgets.row = row;
    widgets.box.set_size_request(std::max(1, _width), _rowHeight);
    compactRowSetClass(widgets.box, "selected", content.selected);
    if (widgets.title->get_text() != content.title) widgets.title->set_text(content.title);
    // The boxes have no spacing, so the gap after the title is part of the text: "x" is stored and
    // compared as " x".
    const std::string suffix = content.suffix.empty() ? "" : " " + content.suffix;
    if (widgets.suffix->get_text() != suffix) widgets.suffix->set_text(suffix);
    widgets.suffix->set_visible(!suffix.empty());
    if (widgets.detail->get_text() != content.detail) widgets.detail->set_text(content.detail);
    widgets.detail->set_visible(!content.detail.empty());
    if (content.trailingIcon.empty()) {
        widgets.icon->hide();
    } else {
        widgets.icon->set_from_icon_name(content.trailingIcon, Gtk::ICON_SIZE_MENU);
        widgets.icon->set_pixel_size(16);
        widgets.icon->show();
    }
}

}  // namespace morvalen
