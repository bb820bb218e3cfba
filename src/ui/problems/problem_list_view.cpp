/*
 * Shows a long problem list with widgets for just the rows near the viewport. setProblems turns
 * problems into row content, _relayout computes heights and positions, and _syncRows attaches
 * widgets to the rows in range, taking them from a pool of hidden ones. Scrolling runs only the
 * last step, while new content or a new width runs the layout again. _problems, _content, _lines
 * and the geometry share one row index, so they must stay in step.
 */
#include "ui/problems/problem_list_view.h"

#include <gtkmm.h>

#include <algorithm>
#include <cmath>

namespace morvalen {

namespace {

// Pixels kept filled beyond both edges of the viewport, so that a small scroll finds its rows
// already in place.
constexpr double overscan = 120.0;
// Left icon column and right arrow column around the text.
constexpr int textInset = 8 + 20 + 8 + 8 + 16 + 8;

}  // namespace

ProblemListView::ProblemListView(Activated onActivate) : _onActivate(std::move(onActivate)) {
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    get_style_context()->add_class("problems-list");
    add(_layout);
    _layout.show();
    get_vadjustment()->signal_value_changed().connect([this] { _syncRows(); });
    // Zero marks the character width as unmeasured; the next _relayout measures it with the new
    // font.
    signal_style_updated().connect([this] { _charWidth = 0; });
    signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
        if (allocation.get_width() != _width) {
            _width = allocation.get_width();
            // Heights depend on the width: lay out again once this allocation is done.
            Glib::signal_idle().connect_once([this] { _relayout(); });
        } else {
            _syncRows();
        }
    });
}

// The boxes are owned by the RowWidgets but are also children of _layout, so they are taken out of
// it before they are freed. Releasing first gathers the shown rows in _spare, where one loop
// reaches them all.
ProblemListView::~ProblemListView() {
    _releaseAll();
    for (auto& widgets : _spare) _layout.remove(widgets->box);
    _spare.clear();
}

// Hides the shown rows and moves them to the pool. They stay children of _layout, which is why
// _syncRows can move a reused box without putting it in again.
void ProblemListView::_releaseAll() {
    for (auto& [row, widgets] : _rows) {
        widgets->box.hide();
        _spare.push_back(std::move(widgets));
    }
    _rows.clear();
}

void ProblemListView::setProblems(std::vector<TimetableProblem> problems, const S& texts) {
    std::vector<problems_view::ProblemRow> content;
    content.reserve(problems.size());
    for (const auto& problem : problems) content.push_back(problems_view::problemRow(problem, texts));
    // Replaced even when the rows look the same, because activate and the click handler read the
    // problem from here.
    _problems = std::move(problems);
    // The same rows (the panel refreshes on every notice of a document): nothing to lay out or
    // paint again; a press still reaches the problem now listed.
    if (content == _content) return;
    _content = std::move(content);
    _relayout();
}

// Rebuilds everything that depends on content, width or font. The geometry has to be complete
// before _syncRows asks it for a range and for row positions.
void ProblemListView::_relayout() {
    if (_charWidth <= 0) {
        // Measured once per style: reading font metrics costs more than the whole layout.
        const auto metrics = create_pango_context()->get_metrics(get_style_context()->get_font());
        _charWidth = std::max(1.0, metrics.get_approximate_char_width() / double(PANGO_SCALE) * 0.85);
    }
    // The inset adds up to 68, so a width of 300 leaves 232 for text. The minimum of 40 covers a
    // list that has no useful width yet.
    const double textWidth = std::max(40, _width - textInset);
    std::vector<double> heights;
    heights.reserve(_content.size());
    // Kept beside the heights because _fill must give the label the same line count that the
    // height was computed for.
    _lines.assign(_content.size(), 0);
    for (std::size_t i = 0; i < _content.size(); ++i) {
        _lines[i] = problems_view::descriptionLines(_content[i], textWidth, _charWidth);
        heights.push_back(problems_view::rowHeight(_content[i], _lines[i]));
    }
    _geometry.setRowHeights(std::move(heights));
    // _syncRows leaves rows that are already shown untouched, so they must be released here to
    // receive new content, sizes and positions.
    _releaseAll();
    // Rounded up so that a fractional total does not cut off the end of the last row.
    _layout.set_size(std::max(1, _width), static_cast<guint>(std::ceil(_geometry.totalHeight())));
    _syncRows();
}

// Brings the shown rows in line with the scroll position: rows outside the range go to the pool
// first, so the second loop can reuse them before it makes new widgets.
void ProblemListView::_syncRows() {
    const auto adjustment = get_vadjustment();
    // The page size is zero until the adjustment is configured; the widget's own height stands in
    // for it.
    const double viewport = adjustment->get_page_size() > 0 ? adjustment->get_page_size() : get_allocated_height();
    const auto range = _geometry.visibleRange(adjustment->get_value(), viewport, overscan);
    for (auto it = _rows.begin(); it != _rows.end();) {
        if (it->first < range.first || it->first >= range.end) {
            it->second->box.hide();
            _spare.push_back(std::move(it->second));
            // erase returns the following entry, which keeps the iteration valid while rows are
            // taken out.
            it = _rows.erase(it);
        } else {
            ++it;
        }
    }
    for (std::size_t row = range.first; row < range.end; ++row) {
        // A row that stayed in range keeps its widgets, so scrolling fills just the rows that
        // entered.
        if (_rows.count(row) != 0) continue;
        std::unique_ptr<RowWidgets> widgets;
        if (_spare.empty()) {
            widgets = _makeRow();
            // A new box joins the layout at a provisional place; the move below positions new and
            // reused boxes alike.
            _layout.put(widgets->box, 0, 0);
        } else {
            widgets = std::move(_spare.back());
            _spare.pop_back();
        }
        _fill(*widgets, row);
        _layout.move(widgets->box, 0, static_cast<int>(_geometry.rowTop(row)));
        widgets->box.show();
        _rows.emplace(row, std::move(widgets));
    }
}

// Null for a row that currently has no widgets, including one that is merely scrolled out of
// range.
Gtk::EventBox* ProblemListView::rowWidget(std::size_t row) const {
    const auto it = _rows.find(row);
    return it == _rows.end() ? nullptr : &it->second->box;
}

void ProblemListView::activate(std::size_t row) {
    if (row < _problems.size() && _onActivate) {
        // A copy: navigation may refill the list under us.
        const TimetableProblem problem = _problems[row];
        _onActivate(problem);
    }
}

// Builds the widgets of one row without content; _fill supplies that, and again on reuse. The
// inner widgets are managed, so their containers free them, and the raw pointers in RowWidgets are
// valid as long as the box is.
std::unique_ptr<ProblemListView::RowWidgets> ProblemListView::_makeRow() {
    auto widgets = std::make_unique<RowWidgets>();
    auto& box = widgets->box;
    box.get_style_context()->add_class("problems-row");
    box.set_above_child(false);
    box.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);

    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    line->set_margin_start(8);
    line->set_margin_end(8);
    widgets->icon = Gtk::manage(new Gtk::Image());
    widgets->icon->set_pixel_size(20);
    widgets->icon->set_valign(Gtk::ALIGN_START);
    widgets->icon->set_margin_top(8);
    widgets->icon->get_style_context()->add_class("problems-severity");
    line->pack_start(*widgets->icon, Gtk::PACK_SHRINK);

    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    column->set_margin_top(8);
    column->set_margin_bottom(8);
    column->set_valign(Gtk::ALIGN_START);
    widgets->title = Gtk::manage(new Gtk::Label());
    widgets->title->set_xalign(0);
    widgets->title->set_ellipsize(Pango::ELLIPSIZE_END);
    widgets->title->get_style_context()->add_class("row-title");
    column->pack_start(*widgets->title, Gtk::PACK_SHRINK);
    widgets->description = Gtk::manage(new Gtk::Label());
    widgets->description->set_xalign(0);
    widgets->description->set_line_wrap(true);
    widgets->description->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    widgets->description->set_ellipsize(Pango::ELLIPSIZE_END);
    // Keeps the text from setting the label's natural width; the label wraps within the space its
    // row gives it.
    widgets->description->set_max_width_chars(1);
    widgets->description->get_style_context()->add_class("row-description");
    column->pack_start(*widgets->description, Gtk::PACK_SHRINK);
    widgets->entity = Gtk::manage(new Gtk::Label());
    widgets->entity->set_xalign(0);
    widgets->entity->set_ellipsize(Pango::ELLIPSIZE_END);
    widgets->entity->get_style_context()->add_class("row-entity");
    column->pack_start(*widgets->entity, Gtk::PACK_SHRINK);
    line->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);

    auto* arrow = Gtk::manage(new Gtk::Image());
    arrow->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_MENU);
    arrow->set_pixel_size(16);
    arrow->get_style_context()->add_class("row-arrow");
    line->pack_start(*arrow, Gtk::PACK_SHRINK);
    box.add(*line);
    box.show_all();

    // The RowWidgets object stays at the same address while its unique_ptr moves between _rows and
    // _spare, so the handler can hold a raw pointer. It reads row at the time of the click and
    // thus follows reuse.
    RowWidgets* raw = widgets.get();
    box.signal_button_release_event().connect([this, raw](GdkEventButton* event) {
        // Other buttons and rows beyond the current list are left for other handlers.
        if (event->button != 1 || raw->row >= _problems.size()) return false;
        // After this handler: navigation may refill the list under this very row.
        std::weak_ptr<bool> alive = _alive;
        // The problem is copied into the callback, so a list replaced in the meantime does not
        // change what is opened. The weak pointer is tested before this is used.
        Glib::signal_idle().connect_once([this, alive, problem = _problems[raw->row]] {
            if (alive.lock() && _onActivate) _onActivate(problem);
        });
        return true;
    });
    return widgets;
}

// Writes one row's content into new or reused widgets. A reused set still carries its former row's
// state, so optional parts are hidden explicitly and old style classes removed.
void ProblemListView::_fill(RowWidgets& widgets, std::size_t row) {
    const auto& content = _content[row];
    // The click handler finds its problem through this index.
    widgets.row = row;
    widgets.box.set_size_request(std::max(1, _width), static_cast<int>(_geometry.rowHeightAt(row)));
    widgets.icon->set_from_icon_name(problems_view::severityIconName(content.severity), Gtk::ICON_SIZE_BUTTON);
    widgets.icon->set_pixel_size(20);
    const auto style = widgets.icon->get_style_context();
    // Goes through the known severities so that the matching class is present and one left from
    // the former row is dropped.
    for (ProblemSeverity severity : problems_view::severityOrder) {
        const char* name = problems_view::severityClass(severity);
        if (severity == content.severity) {
            if (!style->has_class(name)) style->add_class(name);
        } else if (style->has_class(name)) {
            style->remove_class(name);
        }
    }
    // Setting a label's text makes it lay out again, so equal text is skipped.
    if (widgets.title->get_text() != content.title) widgets.title->set_text(content.title);
    if (_lines[row] > 0) {
        if (widgets.description->get_text() != content.description) widgets.description->set_text(content.description);
        // Caps the wrapped text at the estimated line count; longer text ends in an ellipsis
        // instead of outgrowing the row's fixed height.
        widgets.description->set_lines(_lines[row]);
        widgets.description->show();
    } else {
        widgets.description->hide();
    }
    if (content.entityLine) {
        if (widgets.entity->get_text() != *content.entityLine) widgets.entity->set_text(*content.entityLine);
        widgets.entity->show();
    } else {
        widgets.entity->hide();
    }
}

}  // namespace morvalen
