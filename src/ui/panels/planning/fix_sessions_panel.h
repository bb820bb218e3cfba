#pragma once

#include <memory>

#include "objects/model_fwd.h"
#include "ui/panels/base_panel.h"

namespace morvalen {

class BoardModel;
class DataEnvironment;

// The timetable board as a panel: the document it shows and changes, and its entity (a teacher,
// student group, room, group lecture or meeting). It holds no mutable data: each place that shows
// it makes its own state and with it its own BoardModel, so one cached panel can appear in
// several containers.
class FixSessionsPanel : public BasePanel {
public:
    FixSessionsPanel(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<MVObject> schedulable);

    const std::shared_ptr<MVObject>& schedulable() const { return entity().object; }

    std::unique_ptr<BasePanelState> createState() override;
    // The state of one mounted view, not started yet.
    std::shared_ptr<BoardModel> createModel() const;
    // A view that shows this panel instead of the previous one keeps its model: it follows the
    // new entity (and reloads unless it is the same one).
    void updateModel(BoardModel& model) const;

    // Installs the panel's builder in the panel factory and its view in the panel views.
    static void registerPanel();
};

// The board's state in one place: the BoardModel, which hears the document's change records
// through this state while it is on the screen.
class FixSessionsPanelState : public BasePanelState {
public:
    explicit FixSessionsPanelState(std::shared_ptr<FixSessionsPanel> panel);
    ~FixSessionsPanelState() override;

    void start() override;
    void dispose() override;
    void onDataChanged(const DataChange& change) override;
    // Another board (another entity) in the same place keeps this model: its zoom, density,
    // selected source, stacking and detail mode stay, and it reloads for the new entity.
    bool canFollow(const BasePanel& panel) const override;
    void follow(std::shared_ptr<BasePanel> panel) override;

    const std::shared_ptr<BoardModel>& model() const noexcept { return _model; }

private:
    std::shared_ptr<BoardModel> _model;
};

}  // namespace morvalen
