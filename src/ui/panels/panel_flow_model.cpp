/*
 * Gathers rebuild requests into one notification on the document's executor, and gives the models'
 * flows a logged way to run changes and send records. The shared flag behind _alive ties this
 * together: dispose() and the destructor clear it, and a posted task reads it before touching the
 * model. Nothing here sets it again, so a disposed model asks for no more rebuilds.
 */
#include "ui/panels/panel_flow_model.h"

#include <exception>
#include <utility>

#include "environment/data_change.h"
#include "environment/data_environment.h"
#include "interfaces/executor.h"
#include "utils/logging_system.h"

namespace morvalen {

PanelFlowModel::PanelFlowModel(std::shared_ptr<DataEnvironment> environment) : _environment(std::move(environment)) {}

PanelFlowModel::~PanelFlowModel() {
    *_alive = false;
}

std::shared_ptr<School> PanelFlowModel::school() const {
    return _environment ? _environment->school() : nullptr;
}

void PanelFlowModel::dispose() {
    *_alive = false;
    _rebuildPending = false;
}

void PanelFlowModel::_requestRebuild() {
    if (!*_alive || _rebuildPending || !_environment) return;
    _rebuildPending = true;
    // The task copies the flag's pointer because the model may be destroyed before the executor
    // runs it; this is used only after the check.
    _environment->executor().post([this, alive = _alive] {
        if (!*alive) return;
        // Cleared before notifying, so a listener that asks for another rebuild gets a new task.
        _rebuildPending = false;
        notifyListeners();
    });
}

bool PanelFlowModel::_guarded(const std::string& what, const std::function<void()>& operation) {
    try {
        operation();
        return true;
    } catch (const std::exception& error) {
        LoggingSystem::logError(what + " failed: " + error.what());
    } catch (...) {
        LoggingSystem::logError(what + " failed");
    }
    return false;
}

void PanelFlowModel::_broadcast(const std::shared_ptr<DataEnvironment>& environment, const std::string& entityType,
                                const std::string& entityId, const std::string& description) {
    if (!environment) return;
    environment->broadcastChange(DataChange(ChangeType::updated, entityType, entityId, {}, description));
}

}  // namespace morvalen
