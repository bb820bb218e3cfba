#pragma once

#include <memory>
#include <utility>

#include "ui/panels/base_panel.h"

namespace morvalen {

// The state of a panel whose rules live in a PanelFlowModel: the model starts and stops with the
// state, so a disposed panel neither rebuilds nor shows snack bars.
template <typename Model>
class FlowPanelState : public BasePanelState {
public:
    FlowPanelState(std::shared_ptr<BasePanel> panel, std::shared_ptr<Model> model)
        : BasePanelState(std::move(panel)), _model(std::move(model)) {}
    ~FlowPanelState() override { _model->dispose(); }

    const std::shared_ptr<Model>& model() const noexcept { return _model; }

    void start() override {
        BasePanelState::start();
        _model->start();
    }
    void dispose() override {
        _model->dispose();
        BasePanelState::dispose();
    }

private:
    std::shared_ptr<Model> _model;
};

}  // namespace morvalen
