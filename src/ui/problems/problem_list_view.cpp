#include "ui/problems/problem_list_view.h"

#include <gtkmm.h>

#include <algorithm>
#include <cmath>

namespace morvalen {

namespace {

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

ProblemListView::~ProblemListView() {
    for (auto& [row, widget] : _rows) _layout.remove(*widget);
    _rows.clear();
}

void ProblemListView::setProblems(std::vector<TimetableProblem> problems, const S& texts) {
    _problems = std::move(problems);
    _content.clear();
    _content.reserve(_problems.size());
    for (const auto& problem : _problems) _content.push_back(problems_view::problemRow(problem, texts));
    // Every row is new: drop the old widgets.
    for (auto& [row, widget] : _rows) _layout.remove(*widget);
    _rows.clear();
    _relayout();
}

void ProblemListView::_relayout() {
    const auto metrics = create_pango_context()->get_metrics(get_style_context()->get_font());
    _charWidth = std::max(1.0, metrics.get_approximate_char_width() / double(PANGO_SCALE) * 0.85);
    const double textWidth = std::max(40, _width - textInset);
    std::vector<double> heights;
    heights.reserve(_content.size());
    _lines.assign(_content.size(), 0);
    for (std::size_t i = 0; i < _content.size(); ++i) {
        _lines[i] = problems_view::descriptionLines(_content[i], textWidth, _charWidth);
        heights.push_back(problems_view::rowHeight(_content[i], _lines[i]));
    }
    _geometry.setRowHeights(std::move(heights));
    for (auto& [row, widget] : _rows) _layout.remove(*widget);
    _rows.clear();
    _layout.set_size(std::max(1, _width), static_cast<guint>(std::ceil(_geometry.totalHeight())));
    _syncRows();
}

void ProblemListView::_syncRows() {
    const auto adjustment = get_vadjustment();
    const double viewport = adjustment->get_page_size() > 0 ? adjustment->get_page_size() : get_allocated_height();
    const auto range = _geometry.visibleRange(adjustment->get_value(), viewport, overscan);
    for (auto it = _rows.begin(); it != _rows.end();) {
        if (it->first < range.first || it->first >= range.end) {
            _layout.remove(*it->second);
            it = _rows.erase(it);
        } else {
            ++it;
        }
    }
    for (std::size_t row = range.first; row < range.end; ++row) {
        if (_rows.count(row) != 0) continue;
        auto widget = _buildRow(row);
        _layout.put(*widget, 0, static_cast<int>(_geometry.rowTop(row)));
        widget->show_all();
        _rows.emplace(row, std::move(widget));
    }
}

Gtk::EventBox* ProblemListView::rowWidget(std::size_t row) const {
    const auto it = _rows.find(row);
    return it == _rows.end() ? nullptr : it->second.get();
}

void ProblemListView::activate(std::size_t row) {
    if (row < _problems.size() && _onActivate) {
        // A copy: navigation may refill the list under us.
        const TimetableProblem problem = _problems[row];
        _onActivate(problem);
    }
}

std::unique_ptr<Gtk::EventBox> ProblemListView::_buildRow(std::size_t row) {
    const auto& content = _content[row];
    auto box = std::make_unique<Gtk::EventBox>();
    box->get_style_context()->add_class("problems-row");
    box->set_size_request(std::max(1, _width), static_cast<int>(_geometry.rowHeightAt(row)));
    box->set_above_child(false);
    box->add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);

    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    line->set_margin_start(8);
    line->set_margin_end(8);
    auto* icon = Gtk::manage(new Gtk::Image());
    icon->set_from_icon_name(problems_view::severityIconName(content.severity), Gtk::ICON_SIZE_BUTTON);
    icon->set_pixel_size(20);
    icon->set_valign(Gtk::ALIGN_START);
    icon->set_margin_top(8);
    icon->get_style_context()->add_class("problems-severity");
    icon->get_style_context()->add_class(problems_view::severityClass(content.severity));
    line->pack_start(*icon, Gtk::PACK_SHRINK);

    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    column->set_margin_top(8);
    column->set_margin_bottom(8);
    column->set_valign(Gtk::ALIGN_START);
    auto* title = Gtk::manage(new Gtk::Label(content.title));
    title->set_xalign(0);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    title->get_style_context()->add_class("row-title");
    column->pack_start(*title, Gtk::PACK_SHRINK);
    if (_lines[row] > 0) {
        auto* description = Gtk::manage(new Gtk::Label(content.description));
        description->set_xalign(0);
        description->set_line_wrap(true);
        description->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        description->set_lines(_lines[row]);
        description->set_ellipsize(Pango::ELLIPSIZE_END);
        description->set_max_width_chars(1);
        description->get_style_context()->add_class("row-description");
        column->pack_start(*description, Gtk::PACK_SHRINK);
    }
    if (content.entityLine) {
        auto* entity = Gtk::manage(new Gtk::Label(*content.entityLine));
        entity->set_xalign(0);
        entity->set_ellipsize(Pango::ELLIPSIZE_END);
        entity->get_style_context()->add_class("row-entity");
        column->pack_start(*entity, Gtk::PACK_SHRINK);
    }
    line->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);

    auto* arrow = Gtk::manage(new Gtk::Image());
    arrow->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_MENU);
    arrow->set_pixel_size(16);
    arrow->get_style_context()->add_class("row-arrow");
    line->pack_start(*arrow, Gtk::PACK_SHRINK);
    box->add(*line);

    box->signal_button_release_event().connect([this, row](GdkEventButton* event) {
        if (event->button != 1) return false;
        // After this handler: navigation may rebuild the list and drop this very row.
        std::weak_ptr<bool> alive = _alive;
        Glib::signal_idle().connect_once([this, alive, problem = _problems[row]] {
            if (alive.lock() && _onActivate) _onActivate(problem);
        });
        return true;
    });
    return box;
}

}  // namespace morvalen
