/*
 * Supplies the shared controller of a panel and the default state for one place that shows it.
 * Between start and dispose the state listens to the document's change stream and passes records
 * to onDataChanged, which derived states override; the other hooks do nothing or refuse by
 * default.
 */
#include "ui/panels/base_panel.h"

#include <utility>

#include "environment/data_environment.h"

namespace morvalen {

BasePanel::BasePanel(std::shared_ptr<DataEnvironment> environment, std::string panelClass, PanelEntity entity)
    : _environment(std::move(environment)), _panelClass(std::move(panelClass)), _entity(std::move(entity)) {}

std::unique_ptr<BasePanelState> BasePanel::createState() {
    // shared_from_this requires the controller to be owned by a shared_ptr already.
    return std::make_unique<BasePanelState>(shared_from_this());
}

BasePanelState::BasePanelState(std::shared_ptr<BasePanel> panel) : _panel(std::move(panel)) {}

BasePanelState::~BasePanelState() {
    *_mounted = false;
}

void BasePanelState::start() {
    // A second start must not subscribe again.
    if (*_mounted) return;
    *_mounted = true;
    const auto& environment = _panel->environment();
    // Without an open stream the state still counts as mounted; it just hears nothing.
    if (!environment || environment->changes().isClosed()) return;
    // The stream delivers later on the executor: the flag tells a record that this state has gone.
    std::weak_ptr<bool> mounted = _mounted;
    _subscription = environment->changes().subscribe([this, mounted](const DataChange& change) {
        const auto flag = mounted.lock();
        if (flag && *flag) onDataChanged(change);
    });
}

void BasePanelState::dispose() {
    *_mounted = false;
    _subscription.cancel();
}

void BasePanelState::onDataChanged(const DataChange&) {}

PanelState BasePanelState::captureState() const {
    return PanelState();
}

void BasePanelState::restoreState(const PanelState&) {}

void BasePanelState::onPanelShowing() {}

bool BasePanelState::canFollow(const BasePanel&) const {
    return false;
}

void BasePanelState::follow(std::shared_ptr<BasePanel> panel) {
    // A null controller is ignored, so the current one stays.
    if (panel) _panel = std::move(panel);
}

}  // namespace morvalen
