/*
 * Puts the timetable board into the panel system: one builder makes the panel for a requested
 * entity, another makes a state and a board widget for each place that shows it. State and widget
 * share one BoardModel, so a start, a new entity, a data change or a disposal reaches the widget
 * through that model. Starting goes to the base state first and then to the model; disposal runs
 * the other way round.
 */
#include "ui/panels/planning/fix_sessions_panel.h"

#include <gtkmm.h>

#include <utility>

#include "board/board_model.h"
#include "environment/data_environment.h"
#include "ui/board/board_view.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/panel_views.h"

namespace morvalen {

FixSessionsPanel::FixSessionsPanel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<MVObject> schedulable)
    : BasePanel(std::move(environment), "FixSessionsPanel", PanelEntity{std::move(schedulable), nullptr}) {}

std::unique_ptr<BasePanelState> FixSessionsPanel::createState() {
    return std::make_unique<FixSessionsPanelState>(std::static_pointer_cast<FixSessionsPanel>(shared_from_this()));
}

std::shared_ptr<BoardModel> FixSessionsPanel::createModel() const {
    return std::make_shared<BoardModel>(*environment(), schedulable());
}

void FixSessionsPanel::updateModel(BoardModel& model) const {
    model.update(schedulable());
}

void FixSessionsPanel::registerPanel() {
    PanelFactory::registerBuilder("FixSessionsPanel", [](const PanelBuildRequest& request) {
        return std::make_shared<FixSessionsPanel>(request.environment, request.entity);
    });
    PanelViews::registerView<FixSessionsPanel>([](const std::shared_ptr<BasePanel>& panel) {
        auto board = std::static_pointer_cast<FixSessionsPanel>(panel);
        auto state = std::make_unique<FixSessionsPanelState>(board);
        PanelView view;
        // The widget takes the model from the state, so it is made before the next line moves the
        // state away.
        view.widget = std::make_unique<BoardWidget>(state->model());
        view.state = std::move(state);
        return view;
    });
}

FixSessionsPanelState::FixSessionsPanelState(std::shared_ptr<FixSessionsPanel> panel)
    : BasePanelState(panel), _model(panel->createModel()) {}

FixSessionsPanelState::~FixSessionsPanelState() {
    // Covers a state destroyed without dispose(); after a dispose() this is a second call on the
    // same model.
    _model->dispose();
}

void FixSessionsPanelState::start() {
    BasePanelState::start();
    _model->start(false);
}

void FixSessionsPanelState::dispose() {
    _model->dispose();
    BasePanelState::dispose();
}

bool FixSessionsPanelState::canFollow(const BasePanel& panel) const {
    // The kept model was built on this environment and updateModel() hands over only the entity,
    // so a board of another environment needs a new state.
    return dynamic_cast<const FixSessionsPanel*>(&panel) != nullptr &&
           panel.environment() == this->panel()->environment();
}

void FixSessionsPanelState::follow(std::shared_ptr<BasePanel> panel) {
    auto board = std::dynamic_pointer_cast<FixSessionsPanel>(panel);
    if (!board) return;
    BasePanelState::follow(board);
    board->updateModel(*_model);
}

void FixSessionsPanelState::onDataChanged(const DataChange& change) {
    // Changes that arrive while the model is not mounted are dropped here, not queued.
    if (_model->mounted()) _model->onDataChanged(change);
}

}  // namespace morvalen
