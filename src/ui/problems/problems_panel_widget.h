#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>
#include <gtkmm/togglebutton.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "feedback/problems_panel.h"
#include "ui/problems/auto_check_countdown.h"
#include "ui/problems/problem_list_view.h"
#include "ui/widgets/frame_refresh.h"
#include "utils/change_notifier.h"

namespace morvalen {

class Executor;
class OptionsChipFlow;

// The list view of the active document's problems: a header with the title, the count badges
// (which switch their severity on and off), the re-check countdown and the collapse button; a
// filter bar with severity chips, a search field and entity chips; the filtered list; and an
// empty state. Every filter lives in the model; the panel keeps none.
class ProblemsPanelWidget : public Gtk::Box {
public:
    using Collapse = std::function<void()>;

    // The executor drives the countdown and gives its clock.
    ProblemsPanelWidget(ProblemsPanel& model, Executor& executor, Collapse onCollapse);
    ~ProblemsPanelWidget() override;

    // What tests drive and read.
    Gtk::Button& badge(ProblemSeverity severity) { return *_badges[_index(severity)]; }
    Gtk::Label& badgeLabel(ProblemSeverity severity) { return *_badgeLabels[_index(severity)]; }
    Gtk::ToggleButton& severityChip(ProblemSeverity severity) { return *_severityChips[_index(severity)]; }
    // The entity chips, "All" first, drawn in one widget.
    OptionsChipFlow& entityChips() { return *_entityChips; }
    std::size_t entityChipCount() const;
    Gtk::Entry& searchField() { return _search; }
    Gtk::Button& collapseButton() { return _collapse; }
    ProblemListView& list() { return _list; }
    AutoCheckCountdown* countdown() const noexcept { return _countdown.get(); }
    bool showsEmptyState() const;
    Gtk::Label& emptyText() { return _emptyText; }
    Gtk::Image& emptyIcon() { return _emptyIcon; }

private:
    static std::size_t _index(ProblemSeverity severity);
    void _buildHeader();
    void _buildFilters();
    void _refresh();
    void _syncEmptyState();

    ProblemsPanel& _model;
    Executor& _executor;
    Collapse _onCollapse;
    Gtk::Box _header{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Label _title;
    std::array<Gtk::Button*, 3> _badges{};
    std::array<Gtk::Label*, 3> _badgeLabels{};
    Gtk::Box _countdownSlot{Gtk::ORIENTATION_HORIZONTAL, 0};
    std::unique_ptr<AutoCheckCountdown> _countdown;
    Gtk::Button _collapse;
    Gtk::Box _filterRow{Gtk::ORIENTATION_HORIZONTAL, 4};
    std::array<Gtk::ToggleButton*, 3> _severityChips{};
    Gtk::Entry _search;
    // The entity chips wrap onto a second line in a narrow rail rather than run out of sight. They
    // are drawn, not made of buttons: seven themed toggle buttons in a flow box cost the canvas's
    // first frame more than the rest of the rail.
    std::unique_ptr<OptionsChipFlow> _entityChips;
    Gtk::Stack _body;
    ProblemListView _list;
    Gtk::Box _empty{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::Image _emptyIcon;
    Gtk::Label _emptyText;
    bool _syncing = false;
    bool _roomy = true;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    // The panel's model changes with every notification of the document: drawn once per frame.
    FrameRefresh _frames{*this, [this] { _refresh(); }};
    Connection _modelConnection;
};

}  // namespace morvalen
