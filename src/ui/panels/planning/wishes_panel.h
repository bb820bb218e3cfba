#pragma once

#include <memory>

#include "ui/panels/base_panel.h"

namespace morvalen {

class WishesPanelModel;

// The wishes editor of one teacher, room, meeting or course lecture as a panel. It holds no
// mutable data: each place that shows it makes its own state and with it its own model.
class WishesPanel : public BasePanel {
public:
    WishesPanel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<MVObject> wishable);

    std::unique_ptr<BasePanelState> createState() override;

    // Installs the panel's builder in the panel factory and its view in the panel views.
    static void registerPanel();
};

// The editor's state in one place: its model, started and stopped with the state.
class WishesPanelState : public BasePanelState {
public:
    explicit WishesPanelState(std::shared_ptr<WishesPanel> panel);
    ~WishesPanelState() override;

    void start() override;
    void dispose() override;
    PanelState captureState() const override;
    void restoreState(const PanelState& state) override;

    const std::shared_ptr<WishesPanelModel>& model() const noexcept { return _model; }

private:
    std::shared_ptr<WishesPanelModel> _model;
};

}  // namespace morvalen
