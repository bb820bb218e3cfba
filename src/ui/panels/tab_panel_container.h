#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "environment/change_stream.h"
#include "messaging/message_bus.h"
#include "ui/panels/base_panel.h"
#include "ui/panels/panel_descriptor.h"
#include "ui/panels/panel_state.h"
#include "ui/panels/panel_views.h"
#include "ui/panels/tree_selection_message.h"

namespace morvalen {

class DataEnvironment;

// The detail area of a document window: it follows the tree's selection on the window's bus,
// shows the selected node's panels (a hint for none, one panel under its title, tabs otherwise),
// keeps the tab of the same panel type from one selection to the next, reloads on "schedule"
// changes, and keeps each panel's view state while its tab is hidden. Only the tab shown is
// built; another is built when it is first chosen (the factory's cache keeps its controller).
// A reload that gets the same controller back keeps that tab as it is, with its place.
class TabPanelContainer : public Gtk::Box {
public:
    TabPanelContainer(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<MessageBus> messageBus);
    ~TabPanelContainer() override;

    // Saves the panels' states and ends both subscriptions; the container shows what it showed.
    void dispose();

    // What the container shows, for the window and for tests.
    const std::vector<PanelDescriptor>& panels() const noexcept { return _panels; }
    std::optional<TreeNodeType> nodeType() const { return _nodeType; }
    // The shown tab, or -1 without panels.
    int currentTab() const;
    // Shows another tab, as a press on its label does.
    void selectTab(int index);
    std::vector<std::string> tabTitles() const;
    // Whether the tab's panel has been built (it is, once the tab has been shown).
    bool tabBuilt(int index) const;
    // Empty where the panel could not be built (its placeholder is shown) or is not built yet.
    std::shared_ptr<BasePanel> panelAt(int index) const;
    BasePanelState* stateAt(int index) const;
    Gtk::Widget* pageAt(int index) const;
    // The notebook of two or more tabs (its pages hold the panels), else null.
    Gtk::Notebook* notebook() const noexcept { return _notebook; }
    // The title bar's text of a single panel, empty without one.
    std::string singleTitle() const;
    const PanelStateCache& stateCache() const noexcept { return _stateCache; }
    // Called after the container has put newly built panels in place, so that whoever holds it
    // can have them laid out before the frame that draws them.
    void setPanelsPlaced(std::function<void()> callback) { _panelsPlaced = std::move(callback); }

private:
    struct Tab {
        PanelDescriptor descriptor;
        std::shared_ptr<BasePanel> panel;
        std::unique_ptr<BasePanelState> state;
        // The panel's widget (or its placeholder) once built, inside the tab's holder.
        std::unique_ptr<Gtk::Widget> page;
        // What the notebook (or the single panel's column) holds for the tab from the start.
        std::unique_ptr<Gtk::Box> holder;
        bool built = false;
    };

    void _handleTreeSelectionMessage(const Message& message);
    void _handleTreeSelection(const TreeSelectionMessage& message);
    void _onDataChange(const DataChange& change);
    void _loadPanels(std::vector<PanelDescriptor> descriptors, std::shared_ptr<SelectedEntities> entities,
                     TreeNodeType nodeType);
    bool _keepTabs(const std::vector<PanelDescriptor>& descriptors, const std::shared_ptr<SelectedEntities>& entities);
    void _buildTab(int index);
    void _unbuildTab(int index);
    void _clearTabs();
    PanelEntity _getEntityForPanel(const PanelDescriptor& descriptor) const;
    std::optional<std::string> _getEntityId() const;
    void _onTabChanged(int index);
    void _notifyPanelHiding(int index);
    void _notifyPanelShowing(int index);
    void _restorePanelState(int index);
    void _saveCurrentPanelStates();
    void _show(std::unique_ptr<Gtk::Widget> widget);

    std::shared_ptr<DataEnvironment> _environment;
    std::shared_ptr<MessageBus> _messageBus;
    std::vector<PanelDescriptor> _panels;
    std::shared_ptr<SelectedEntities> _selectedEntities = std::make_shared<SelectedEntities>();
    std::optional<TreeNodeType> _nodeType;
    PanelStateCache _stateCache;
    std::vector<Tab> _tabs;
    std::optional<int> _previousTabIndex;
    bool _loading = false;
    bool _disposed = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    MessageSubscription _busSubscription;
    ChangeSubscription _changeSubscription;
    Gtk::Notebook* _notebook = nullptr;
    Gtk::Label* _singleTitle = nullptr;
    std::unique_ptr<Gtk::Widget> _content;
    sigc::connection _switchPage;
    std::function<void()> _panelsPlaced;
    // Maps panels put in place while the container was shown.
    sigc::connection _mapStep;
};

}  // namespace morvalen
