/*
 * Shows the problems at the window's side in one of two forms: a narrow strip with count pills, or
 * the full ProblemsPanelWidget. Switching destroys the widgets of one form and builds the other,
 * so clicks that come from inside those widgets are carried out later from the idle loop. The
 * rail's width is derived from the window's width and the expanded state, and is recomputed when
 * either changes. Idle calls hold a weak pointer to _alive and check its value before touching the
 * rail.
 */
#include "ui/problems/problems_rail.h"

#include <gtkmm.h>

#include <cmath>

#include "environment/gui_environment.h"
#include "services/localization/app_strings.h"
#include "ui/problems/problems_rail_rules.h"
#include "ui/theme/program_styles.h"

namespace morvalen {

namespace {

// The most serious class is "danger" here, while severityClass names it "error", so the two need
// separate style rules.
const char* pillClass(problems_view::PillColour colour) {
    switch (colour) {
        case problems_view::PillColour::danger:
            return "danger";
        case problems_view::PillColour::warning:
            return "warning";
        case problems_view::PillColour::info:
            return "info";
    }
    return "info";
}

}  // namespace

ProblemsRail::ProblemsRail(ProblemsPanel& model, Executor& executor)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), _model(model), _executor(executor) {
    installProgramStyles();
    set_name("problems-rail");
    get_style_context()->add_class("problems-rail");
    set_hexpand(false);
    _width = static_cast<int>(problems_view::railWidth(0, true));
    // The toplevel changes when the rail is put into a window or moved to another one, so the
    // window to watch is looked up each time.
    signal_hierarchy_changed().connect([this](Gtk::Widget*) { _followWindowWidth(); });
    _modelConnection = _model.addListener([this] {
        // While expanded there are no pills, and the panel listens to the model itself. Collapsing
        // rebuilds the pills with current counts, so nothing skipped here is missed.
        if (!_expanded) _refreshPills();
    });
    _rebuild();
}

ProblemsRail::ProblemsRail(GUIEnvironment& environment)
    : ProblemsRail(environment.problemsPanel(), environment.executor()) {}

ProblemsRail::~ProblemsRail() {
    *_alive = false;
    _windowWatch.disconnect();
    _modelConnection.disconnect();
}

void ProblemsRail::setExpanded(bool expanded) {
    // Makes repeated requests harmless: two clicks before the idle loop runs queue two calls, and
    // the second finds the state already set.
    if (expanded == _expanded) return;
    _expanded = expanded;
    _rebuild();
}

void ProblemsRail::_rebuild() {
    // Each form is removed from the box before its owner frees it. Both are cleared whatever the
    // old state was, so this also works for the first build, when they are all null.
    if (_panel) remove(*_panel);
    _panel.reset();
    // Children before their parents.
    _pills.clear();
    _ownedPills.clear();
    _pillBox.reset();
    _expandButton.reset();
    _verticalTitle.reset();
    if (_collapsed) remove(*_collapsed);
    _collapsed.reset();
    if (_expanded) {
        // The collapse button is pressed inside the panel that collapsing destroys: finish later.
        _panel = std::make_unique<ProblemsPanelWidget>(_model, _executor, [this] {
            std::weak_ptr<bool> alive = _alive;
            Glib::signal_idle().connect_once([this, alive] {
                if (const auto a = alive.lock(); a && *a) setExpanded(false);
            });
        });
        pack_start(*_panel, Gtk::PACK_EXPAND_WIDGET);
        _panel->show();
    } else {
        _buildCollapsed();
    }
    // Comes after the form is built and _expanded is set, as the width depends on that state.
    _applyWidth();
}

void ProblemsRail::_buildCollapsed() {
    const S texts = appStrings();
    _collapsed = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    _collapsed->set_margin_top(6);
    _collapsed->set_margin_bottom(8);
    _expandButton = std::make_unique<Gtk::Button>();
    auto* chevron = Gtk::manage(new Gtk::Image());
    chevron->set_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
    chevron->set_pixel_size(20);
    _expandButton->set_image(*chevron);
    _expandButton->set_relief(Gtk::RELIEF_NONE);
    _expandButton->set_tooltip_text(texts.problemsPanelExpand());
    _expandButton->get_style_context()->add_class("flat-icon");
    _expandButton->set_halign(Gtk::ALIGN_CENTER);
    _expandButton->signal_clicked().connect([this] {
        std::weak_ptr<bool> alive = _alive;
        // Expanding destroys this very button in _rebuild, so it must not happen while its click
        // signal is still running.
        Glib::signal_idle().connect_once([this, alive] {
            if (const auto a = alive.lock(); a && *a) setExpanded(true);
        });
    });
    _collapsed->pack_start(*_expandButton, Gtk::PACK_SHRINK);
    _pillBox = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    _pillBox->set_halign(Gtk::ALIGN_CENTER);
    _collapsed->pack_start(*_pillBox, Gtk::PACK_SHRINK);
    _verticalTitle = std::make_unique<Gtk::Label>(texts.problemsPanelTitle());
    // Three quarter turns: reads from bottom to top.
    _verticalTitle->set_angle(90);
    _verticalTitle->get_style_context()->add_class("problems-vertical-title");
    _verticalTitle->set_margin_top(6);
    _collapsed->pack_start(*_verticalTitle, Gtk::PACK_SHRINK);
    pack_start(*_collapsed, Gtk::PACK_EXPAND_WIDGET);
    // Needs _pillBox, which exists from here on; _refreshPills returns at once without it.
    _refreshPills();
    _collapsed->show_all();
}

void ProblemsRail::_refreshPills() {
    if (!_pillBox) return;
    // The labels are owned by _ownedPills, not by the box, so they are taken out of the box before
    // being freed. Pointers taken from _pills are valid only until the next refresh.
    for (auto& pill : _ownedPills) _pillBox->remove(*pill);
    _ownedPills.clear();
    _pills.clear();
    for (const auto& state : problems_view::countPills(_model)) {
        _ownedPills.push_back(std::make_unique<Gtk::Label>(std::to_string(state.count)));
        auto* pill = _ownedPills.back().get();
        pill->get_style_context()->add_class("problems-pill");
        pill->get_style_context()->add_class(pillClass(state.colour));
        pill->set_justify(Gtk::JUSTIFY_CENTER);
        pill->set_size_request(22, -1);
        _pillBox->pack_start(*pill, Gtk::PACK_SHRINK);
        pill->show();
        _pills.push_back(pill);
    }
}

void ProblemsRail::_followWindowWidth() {
    // Drops the previous window's signal first, or the rail would keep following a window it has
    // left.
    _windowWatch.disconnect();
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    if (window == nullptr) return;
    _windowWatch = window->signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
        if (allocation.get_width() == _windowWidth) return;
        _windowWidth = allocation.get_width();
        // Not while the window is being allocated: the new request takes effect next frame.
        std::weak_ptr<bool> alive = _alive;
        Glib::signal_idle().connect_once([this, alive] {
            // The width is read from _windowWidth when the call runs, so after several quick
            // resizes even the first queued call applies the newest one.
            if (const auto a = alive.lock(); a && *a) _applyWidth();
        });
    });
    // A width of 1 means the window has not been allocated yet. It is passed on as 0, the same
    // value the constructor starts from.
    _windowWidth = window->get_allocated_width() > 1 ? window->get_allocated_width() : 0;
    _applyWidth();
}

void ProblemsRail::_applyWidth() {
    const int width = static_cast<int>(std::lround(problems_view::railWidth(_windowWidth, _expanded)));
    int requested = -1;
    int ignored = -1;
    get_size_request(requested, ignored);
    // Skipping an unchanged request avoids a needless new layout. The actual request is compared
    // too: it is -1 at first, so the initial width is set even when it equals the value _width
    // started with.
    if (width == _width && requested == width) return;
    _width = width;
    set_size_request(width, -1);
}

}  // namespace morvalen
