#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <memory>
#include <vector>

#include "feedback/problems_panel.h"
#include "ui/problems/problems_panel_widget.h"
#include "utils/change_notifier.h"

namespace morvalen {

class Executor;
class GUIEnvironment;

// The strip at the right edge of the main screen with the active document's problems.
// Expanded it holds the problems panel; collapsed it is a narrow bar with an expand button,
// one count pill per severity with problems and the title written upwards. Its width follows
// the window it sits in. A new rail starts expanded.
class ProblemsRail : public Gtk::Box {
public:
    // The model is the GUI environment's problems list; the executor drives the countdown.
    ProblemsRail(ProblemsPanel& model, Executor& executor);
    explicit ProblemsRail(GUIEnvironment& environment);
    ~ProblemsRail() override;

    bool isExpanded() const noexcept { return _expanded; }
    void setExpanded(bool expanded);
    // The width the rail asks for now.
    int railWidth() const noexcept { return _width; }
    // The panel while expanded, else null.
    ProblemsPanelWidget* panel() const noexcept { return _panel.get(); }
    // What the collapsed form shows (empty while expanded).
    Gtk::Button* expandButton() const noexcept { return _expandButton.get(); }
    const std::vector<Gtk::Label*>& pills() const noexcept { return _pills; }
    Gtk::Label* verticalTitle() const noexcept { return _verticalTitle.get(); }

private:
    void _rebuild();
    void _buildCollapsed();
    void _refreshPills();
    void _followWindowWidth();
    void _applyWidth();

    ProblemsPanel& _model;
    Executor& _executor;
    bool _expanded = true;
    int _width = 0;
    int _windowWidth = 0;
    std::unique_ptr<ProblemsPanelWidget> _panel;
    std::unique_ptr<Gtk::Box> _collapsed;
    std::unique_ptr<Gtk::Button> _expandButton;
    std::unique_ptr<Gtk::Box> _pillBox;
    std::vector<std::unique_ptr<Gtk::Label>> _ownedPills;
    std::vector<Gtk::Label*> _pills;
    std::unique_ptr<Gtk::Label> _verticalTitle;
    Connection _modelConnection;
    sigc::connection _windowWatch;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace morvalen
