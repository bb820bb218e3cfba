#pragma once

#include <memory>

#include "ui/panels/base_panel.h"

namespace morvalen {

class DataEnvironment;
class SynchronisationModel;

// The synchronisation panel: the given group lectures (the tree's Ctrl+click selection, or one
// lecture), each with its session boxes, and the actions that join picked sessions into one
// multi-session and take lectures out again. The controller holds no view state.
class SynchronisationPanel : public BasePanel {
public:
    SynchronisationPanel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<SelectedEntities> lectures);

    const std::shared_ptr<SelectedEntities>& lectures() const { return entity().list; }

    std::unique_ptr<BasePanelState> createState() override;

    // Installs the panel's builder in the panel factory and its view in the panel views.
    static void registerPanel();
};

// The panel's state in one place: its model, loaded again whenever its tab is shown.
class SynchronisationPanelState : public BasePanelState {
public:
    explicit SynchronisationPanelState(std::shared_ptr<SynchronisationPanel> panel);
    ~SynchronisationPanelState() override;

    void onPanelShowing() override;

    const std::shared_ptr<SynchronisationModel>& model() const noexcept { return _model; }

private:
    std::shared_ptr<SynchronisationModel> _model;
};

}  // namespace morvalen
