/*
 * Builds the expanded problems panel and keeps its widgets in step with the model. User input only
 * changes the model; the model's listener then requests a frame refresh, and _refresh copies
 * badges, chips, countdown and list back from it. Because setting a widget from code fires the
 * same signals as a user's click, _syncing marks such updates and the handlers ignore them. The
 * list is filled before the choice between list and empty state, as that choice reads the list's
 * row count.
 */
#include "ui/problems/problems_panel_widget.h"

#include <gtkmm.h>

#include "services/localization/app_strings.h"
#include "ui/panels/options/options_chip_flow.h"
#include "ui/problems/problems_panel_rules.h"
#include "ui/theme/program_styles.h"

namespace morvalen {

namespace {

// Without a bounded height from the host the panel stands this high.
constexpr int unboundedHeight = 150;

// The image is managed, so the container it is put into owns it. The pixel size overrides the size
// that the icon size constant would give.
Gtk::Image* icon(const char* name, int size) {
    auto* image = Gtk::manage(new Gtk::Image());
    image->set_from_icon_name(name, Gtk::ICON_SIZE_BUTTON);
    image->set_pixel_size(size);
    return image;
}

}  // namespace

// The header and filters are built before the body because packing order is the order from top to
// bottom. The last steps matter too: show_all comes before the first _refresh, which then hides
// the badges whose count is 0.
ProblemsPanelWidget::ProblemsPanelWidget(ProblemsPanel& model, Executor& executor, Collapse onCollapse)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      _model(model),
      _executor(executor),
      _onCollapse(std::move(onCollapse)),
      _list([](const TimetableProblem& problem) { problem.navigateTo(); }) {
    installProgramStyles();
    set_name("problems-panel");
    set_size_request(-1, unboundedHeight);
    _buildHeader();
    _buildFilters();

    _emptyIcon.set_pixel_size(24);
    _emptyText.set_justify(Gtk::JUSTIFY_CENTER);
    _emptyText.set_line_wrap(true);
    _empty.get_style_context()->add_class("problems-empty");
    _empty.set_valign(Gtk::ALIGN_CENTER);
    _empty.set_halign(Gtk::ALIGN_CENTER);
    _empty.pack_start(_emptyIcon, Gtk::PACK_SHRINK);
    _empty.pack_start(_emptyText, Gtk::PACK_SHRINK);
    _body.add(_list, "list");
    _body.add(_empty, "empty");
    _body.set_vexpand(true);
    // The icon depends on the room the list has.
    _body.signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
        const bool roomy = allocation.get_height() > problems_view::emptyIconMinListHeight;
        // Allocations are frequent, so work is queued only when the height crosses the limit:
        // going from 80 to 70 does nothing, from 70 to 60 queues one update.
        if (roomy == _roomy) return;
        _roomy = roomy;
        std::weak_ptr<bool> alive = _alive;
        // Changing the icon's visibility during an allocation would ask for a new layout in the
        // middle of the current one, so it waits for the idle loop. The weak pointer expires with
        // the panel, which makes a call still queued by then do nothing.
        Glib::signal_idle().connect_once([this, alive] {
            if (alive.lock()) _syncEmptyState();
        });
    });
    pack_start(_body, Gtk::PACK_EXPAND_WIDGET);

    // The listener only requests a refresh, so several model changes before the next frame end in
    // one _refresh.
    _modelConnection = _model.addListener([this] { _frames.request(); });
    show_all();
    _refresh();
}

// Defined here, where OptionsChipFlow is a complete type, as the unique_ptr holding it needs for
// deletion. Disconnecting first keeps notifications from reaching members that are about to go.
ProblemsPanelWidget::~ProblemsPanelWidget() {
    _modelConnection.disconnect();
}

// Gives the slot of a severity in _badges, _badgeLabels and _severityChips. The fallback stays
// within their three elements. A new severity needs larger arrays as well as a case here.
std::size_t ProblemsPanelWidget::_index(ProblemSeverity severity) {
    switch (severity) {
        case ProblemSeverity::error:
            return 0;
        case ProblemSeverity::warning:
            return 1;
        case ProblemSeverity::info:
            return 2;
    }
    return 2;
}

void ProblemsPanelWidget::_buildHeader() {
    const S texts = appStrings();
    _header.set_size_request(-1, 32);
    _header.set_margin_start(10);
    _header.set_margin_end(4);
    _title.set_text(texts.problemsPanelTitle());
    _title.get_style_context()->add_class("problems-title");
    _header.pack_start(_title, Gtk::PACK_SHRINK);
    for (ProblemSeverity severity : problems_view::severityOrder) {
        // The button and its label are managed and owned by their containers; the arrays hold
        // plain pointers for _refresh, valid as long as the header keeps its children.
        auto* badge = Gtk::manage(new Gtk::Button());
        badge->set_relief(Gtk::RELIEF_NONE);
        badge->set_focus_on_click(false);
        badge->set_valign(Gtk::ALIGN_CENTER);
        badge->get_style_context()->add_class("problems-badge");
        badge->get_style_context()->add_class(problems_view::severityClass(severity));
        auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 3));
        content->pack_start(*icon(problems_view::severityIconName(severity), 12), Gtk::PACK_SHRINK);
        auto* label = Gtk::manage(new Gtk::Label());
        content->pack_start(*label, Gtk::PACK_SHRINK);
        badge->add(*content);
        // Only the model is changed here. The badge's look and the matching severity chip follow
        // in the refresh that the model's notification requests.
        badge->signal_clicked().connect([this, severity] { problems_view::toggleSeverity(_model, severity); });
        _badges[_index(severity)] = badge;
        _badgeLabels[_index(severity)] = label;
        _header.pack_start(*badge, Gtk::PACK_SHRINK);
    }
    // An empty box holds the countdown's place between the badges and the collapse button, so
    // _refresh can add and remove the countdown without reordering the header.
    _header.pack_start(_countdownSlot, Gtk::PACK_SHRINK);
    _collapse.set_image_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_MENU);
    _collapse.set_relief(Gtk::RELIEF_NONE);
    _collapse.set_tooltip_text(texts.problemsPanelCollapse());
    _collapse.get_style_context()->add_class("flat-icon");
    _collapse.set_valign(Gtk::ALIGN_CENTER);
    _collapse.signal_clicked().connect([this] {
        // This runs inside the button's own click signal, so a host that destroys the panel on
        // collapse has to defer that, as ProblemsRail does with an idle call.
        if (_onCollapse) _onCollapse();
    });
    _header.pack_end(_collapse, Gtk::PACK_SHRINK);
    pack_start(_header, Gtk::PACK_SHRINK);
}

void ProblemsPanelWidget::_buildFilters() {
    const S texts = appStrings();
    _filterRow.set_margin_start(8);
    _filterRow.set_margin_end(8);
    _filterRow.set_margin_top(2);
    for (ProblemSeverity severity : problems_view::severityOrder) {
        auto* chip = Gtk::manage(new Gtk::ToggleButton());
        chip->set_image(*icon(problems_view::severityIconName(severity), 16));
        chip->set_focus_on_click(false);
        chip->get_style_context()->add_class("problems-chip");
        chip->get_style_context()->add_class("severity");
        chip->get_style_context()->add_class(problems_view::severityClass(severity));
        chip->signal_toggled().connect([this, chip, severity] {
            // _refresh sets the chips through set_active, which fires this signal as well; without
            // the check a refresh would write back into the model it is reading.
            if (_syncing) return;
            problems_view::setSeverityShown(_model, severity, chip->get_active());
        });
        _severityChips[_index(severity)] = chip;
        _filterRow.pack_start(*chip, Gtk::PACK_SHRINK);
    }
    _search.set_placeholder_text(texts.problemsPanelSearchHint());
    _search.set_icon_from_icon_name("edit-find-symbolic", Gtk::ENTRY_ICON_PRIMARY);
    _search.set_width_chars(4);
    _search.get_style_context()->add_class("problems-search");
    _search.signal_changed().connect([this] {
        if (_syncing) return;
        _model.setSearchFilter(_search.get_text());
    });
    _search.signal_icon_release().connect([this](Gtk::EntryIconPosition position, const GdkEventButton*) {
        if (position != Gtk::ENTRY_ICON_SECONDARY) return;
        {
            // Clearing the text fires the changed signal, which is muted here so that the model
            // gets the empty filter once, from the call below. The old flag value is restored
            // rather than set to false, so an enclosing update stays muted.
            const bool was = _syncing;
            _syncing = true;
            _search.set_text("");
            _syncing = was;
        }
        _model.setSearchFilter("");
    });
    _filterRow.pack_start(_search, Gtk::PACK_EXPAND_WIDGET);
    pack_start(_filterRow, Gtk::PACK_SHRINK);

    std::vector<OptionsChipFlow::Chip> chips;
    for (const auto& chipState : problems_view::entityChips(_model, texts)) {
        OptionsChipFlow::Chip chip;
        chip.label = chipState.label;
        chip.selected = chipState.selected;
        // The filter is captured by value because chipState refers to an element of a temporary
        // vector that is gone after the loop.
        chip.onToggled = [this, filter = chipState.filter](bool selected) {
            if (_syncing) return;
            problems_view::chooseEntityChip(_model, filter, selected);
            // A deselected "All" stays selected: put the chips back as the model has them.
            _refresh();
        };
        chips.push_back(std::move(chip));
    }
    _entityChips = std::make_unique<OptionsChipFlow>(std::move(chips), "problems-entity-chip", 4);
    // The rail's width is its own: the chips wrap to it.
    _entityChips->askForWidestChipOnly();
    _entityChips->set_name("problems-entity-chips");
    _entityChips->set_margin_start(8);
    _entityChips->set_margin_end(8);
    _entityChips->set_margin_top(4);
    _entityChips->set_margin_bottom(4);
    pack_start(*_entityChips, Gtk::PACK_SHRINK);
}

std::size_t ProblemsPanelWidget::entityChipCount() const {
    return _entityChips->chipCount();
}

void ProblemsPanelWidget::_refresh() {
    const S texts = appStrings();
    // The previous value is kept and put back at the end, so a nested call does not lift the guard
    // of the outer one.
    const bool was = _syncing;
    _syncing = true;
    for (const auto& state : problems_view::severityBadges(_model)) {
        auto* badge = _badges[_index(state.severity)];
        auto* label = _badgeLabels[_index(state.severity)];
        badge->set_visible(state.shown);
        // Without this a later show_all on the panel or a parent would bring back a badge with the
        // count 0.
        badge->set_no_show_all(!state.shown);
        badge->set_opacity(state.opacity);
        const std::string number = Glib::Markup::escape_text(state.text);
        // Setting a label's text lays it out and paints it again, even the same text.
        const std::string markup = state.dimmed ? "<s>" + number + "</s>" : number;
        if (label->get_label() != markup) label->set_markup(markup);
        // A hidden severity with 3 problems ends up as a dimmed badge with "<s>3</s>" and an
        // inactive chip.
        severityChip(state.severity).set_active(!state.dimmed);
    }
    const auto chips = problems_view::entityChips(_model, texts);
    // Positions match because _buildFilters made the chips from the same entityChips call, in the
    // same order. The second bound keeps the index within the chips that were built.
    for (std::size_t i = 0; i < chips.size() && i < _entityChips->chipCount(); ++i) {
        _entityChips->setSelected(i, chips[i].selected);
    }
    if (_model.searchText().empty()) {
        if (_search.get_icon_storage_type(Gtk::ENTRY_ICON_SECONDARY) != Gtk::IMAGE_EMPTY) {
            _search.unset_icon(Gtk::ENTRY_ICON_SECONDARY);
        }
    } else if (!_search.get_icon_name(Gtk::ENTRY_ICON_SECONDARY).size()) {
        _search.set_icon_from_icon_name("edit-clear-symbolic", Gtk::ENTRY_ICON_SECONDARY);
    }
    _syncing = was;

    // The countdown exists only while the model has a start time: it is taken out of its slot
    // before being destroyed, created when a time first appears, and otherwise just given the new
    // time.
    const auto& reference = _model.autoCheckStartTime();
    if (!reference) {
        if (_countdown) _countdownSlot.remove(*_countdown);
        _countdown.reset();
    } else if (!_countdown) {
        _countdown = std::make_unique<AutoCheckCountdown>(_executor, *reference);
        _countdownSlot.pack_start(*_countdown, Gtk::PACK_SHRINK);
        _countdown->show();
    } else {
        _countdown->setReference(*reference);
    }

    _list.setProblems(_model._getFilteredProblems(), texts);
    // Has to follow setProblems, since showsEmptyState looks at the rows the list holds now.
    _syncEmptyState();
}

bool ProblemsPanelWidget::showsEmptyState() const {
    return _list.rowCount() == 0;
}

void ProblemsPanelWidget::_syncEmptyState() {
    if (!showsEmptyState()) {
        if (_body.get_visible_child_name() != "list") _body.set_visible_child("list");
        return;
    }
    const S texts = appStrings();
    // GTK reports a height of 1 before the first allocation. The default of 150 stands in for it,
    // which is above the icon limit of 60 and agrees with _roomy starting as true.
    const int height = _body.get_allocated_height() > 1 ? _body.get_allocated_height() : unboundedHeight;
    const auto state = problems_view::emptyStateOf(_model, height, texts);
    if (_emptyText.get_text() != state.text) _emptyText.set_text(state.text);
    const auto style = _emptyIcon.get_style_context();
    // Both classes are dropped first, as a change from the filter icon to the check mark would
    // otherwise leave the two colours on one image.
    style->remove_class("filter");
    style->remove_class("check");
    switch (state.icon) {
        case problems_view::EmptyIcon::none:
            _emptyIcon.hide();
            break;
        case problems_view::EmptyIcon::filter:
            _emptyIcon.set_from_icon_name("funnel-symbolic", Gtk::ICON_SIZE_DND);
            // Not every icon theme has a funnel, so the search icon replaces it where the lookup
            // fails.
            if (!Gtk::IconTheme::get_default()->has_icon("funnel-symbolic")) {
                _emptyIcon.set_from_icon_name("edit-find-symbolic", Gtk::ICON_SIZE_DND);
            }
            style->add_class("filter");
            _emptyIcon.show();
            break;
        case problems_view::EmptyIcon::checkMark:
            _emptyIcon.set_from_icon_name("emblem-ok-symbolic", Gtk::ICON_SIZE_DND);
            style->add_class("check");
            _emptyIcon.show();
            break;
    }
    _emptyIcon.set_pixel_size(24);
    if (_body.get_visible_child_name() != "empty") _body.set_visible_child("empty");
}

}  // namespace morvalen
