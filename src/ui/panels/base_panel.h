#pragma once

#include <memory>
#include <string>

#include "environment/change_stream.h"
#include "ui/panels/panel_state.h"
#include "ui/panels/tree_selection_message.h"

namespace morvalen {

class DataEnvironment;
class DataChange;
class MessageBus;
class MVObject;

// What a panel is built for: one selected object, or the whole selection for the panels that work
// on several lectures at once; both empty when nothing is selected or the panel takes no entity.
struct PanelEntity {
    std::shared_ptr<MVObject> object;
    std::shared_ptr<SelectedEntities> list;

    bool empty() const { return !object && !list; }
};

class BasePanelState;

// The controller of one detail panel: its document, the object it works on and the name of its
// class. It holds no view state, so the panel factory may hand one controller to containers of
// several windows; each place builds its own state (createState) and its own widget.
class BasePanel : public std::enable_shared_from_this<BasePanel> {
public:
    BasePanel(std::shared_ptr<DataEnvironment> environment, std::string panelClass, PanelEntity entity = {});
    virtual ~BasePanel() = default;
    BasePanel(const BasePanel&) = delete;
    BasePanel& operator=(const BasePanel&) = delete;

    const std::shared_ptr<DataEnvironment>& environment() const noexcept { return _environment; }
    // "WishesPanel", "ErrorPanel", … (the class named by the panel factory's table).
    const std::string& panelClass() const noexcept { return _panelClass; }
    const PanelEntity& entity() const noexcept { return _entity; }
    // The window bus a panel keeps for itself (the object lists), else null.
    virtual const MessageBus* keptMessageBus() const { return nullptr; }

    // A new state for one place that shows the panel; not started yet. By default a plain
    // BasePanelState; panels with view state of their own override it.
    virtual std::unique_ptr<BasePanelState> createState();

private:
    std::shared_ptr<DataEnvironment> _environment;
    std::string _panelClass;
    PanelEntity _entity;
};

// The state of a panel shown in one place. From start to dispose it hears every change record of
// the panel's document; a record that arrives after dispose is dropped.
class BasePanelState {
public:
    explicit BasePanelState(std::shared_ptr<BasePanel> panel);
    virtual ~BasePanelState();
    BasePanelState(const BasePanelState&) = delete;
    BasePanelState& operator=(const BasePanelState&) = delete;

    const std::shared_ptr<BasePanel>& panel() const noexcept { return _panel; }
    bool mounted() const { return *_mounted; }

    // Subscribes to the document's change stream. Derived states call it first from their own.
    virtual void start();
    // Cancels the subscription; later records do not reach onDataChanged.
    virtual void dispose();

    virtual void onDataChanged(const DataChange& change);
    // By default scroll position 0, no form values, no expanded sections.
    virtual PanelState captureState() const;
    virtual void restoreState(const PanelState& state);
    virtual void onPanelShowing();

    // Whether this state can go on showing panel (the same controller after a "schedule"
    // record, or the controller of another entity in the same place), keeping its view state;
    // by default it cannot, and the place builds a new state.
    virtual bool canFollow(const BasePanel& panel) const;
    // Shows panel from now on; only after canFollow said yes.
    virtual void follow(std::shared_ptr<BasePanel> panel);

private:
    std::shared_ptr<BasePanel> _panel;
    std::shared_ptr<bool> _mounted = std::make_shared<bool>(false);
    ChangeSubscription _subscription;
};

}  // namespace morvalen
