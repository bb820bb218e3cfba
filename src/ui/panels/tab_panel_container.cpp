/*
 * Turns a selection in the tree into a set of panel tabs and carries the panels' view state from
 * one set to the next. A bus message or a "schedule" change ends in _loadPanels, which saves the
 * states, lets _keepTabs reuse tabs of the same panel types, and otherwise clears them and puts up
 * empty holders. _buildTab fills a holder with controller, state and page when its tab is shown.
 * States are cached under the panel type and the text of the selected entities, so they have to be
 * saved before _selectedEntities changes.
 */
#include "ui/panels/tab_panel_container.h"

#include <exception>

#include "environment/data_change.h"
#include "environment/data_environment.h"
#include "generated/s.h"
#include "objects/mv_object.h"
#include "ui/panels/panel_factory.h"
#include "ui/theme/program_styles.h"
#include "utils/developer_log.h"
#include "utils/log_sink.h"
#include "utils/text.h"

namespace morvalen {
namespace {

// _getEntityId builds the cache key from this text, so a change here also changes which saved
// states are found again.
std::string describe(const std::shared_ptr<MVObject>& entity) {
    return entity ? entity->toString() : "null";
}

}  // namespace

TabPanelContainer::TabPanelContainer(std::shared_ptr<DataEnvironment> environment,
                                     std::shared_ptr<MessageBus> messageBus)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), _environment(std::move(environment)), _messageBus(std::move(messageBus)) {
    installProgramStyles();
    set_name("tab-panel-container");
    get_style_context()->add_class("mv-panel");
    _show(PanelViews::emptyState());
    // No replay: a container made after a selection shows the hint until the next one.
    std::weak_ptr<bool> alive = _alive;
    if (_messageBus) {
        _busSubscription = _messageBus->subscribe(treeSelectionTopic, [this, alive](const Message& message) {
            if (alive.lock()) _handleTreeSelectionMessage(message);
        });
    }
    if (_environment && !_environment->changes().isClosed()) {
        _changeSubscription = _environment->changes().subscribe([this, alive](const DataChange& change) {
            const auto flag = alive.lock();
            if (flag && *flag) _onDataChange(change);
        });
    }
}

TabPanelContainer::~TabPanelContainer() {
    dispose();
    *_alive = false;
    _mapStep.disconnect();
    _switchPage.disconnect();
    _clearTabs();
}

// A second call returns at once, so the destructor can follow an explicit call. The tabs and their
// widgets stay until the destructor clears them.
void TabPanelContainer::dispose() {
    if (_disposed) return;
    _saveCurrentPanelStates();
    _changeSubscription.cancel();
    if (_messageBus && _busSubscription) _messageBus->unsubscribe(treeSelectionTopic, _busSubscription);
    _busSubscription = {};
    _switchPage.disconnect();
    _disposed = true;
}

// Both the parsing and the whole panel load run inside the try, so a message that fails is logged
// and the exception does not reach the bus.
void TabPanelContainer::_handleTreeSelectionMessage(const Message& message) {
    try {
        _handleTreeSelection(TreeSelectionMessage::fromMap(message));
    } catch (const std::exception& error) {
        LogSink::write(std::string("Error handling tree selection message: ") + error.what());
    }
}

void TabPanelContainer::_handleTreeSelection(const TreeSelectionMessage& message) {
    if (_disposed) return;
    const auto& entities = message.selectedEntities();
    const auto first = entities->empty() ? nullptr : entities->front();
    DeveloperLog::trace("TabPanelContainer: Tree selection: nodeType " + toString(message.nodeType()) + ", " +
                        std::to_string(entities->size()) + " entities, first " + describe(first) + " (" +
                        (first ? first->className() : std::string("null")) + ")");
    auto descriptors = PanelConfiguration::getPanelsForNodeType(message.nodeType());
    std::vector<std::string> listed;
    for (const auto& descriptor : descriptors) {
        listed.push_back(descriptor.panelType() + " (" + std::to_string(descriptor.priority()) + ")");
    }
    DeveloperLog::trace("TabPanelContainer: Panels: " + text::join(listed, ", "));
    _loadPanels(std::move(descriptors), entities, message.nodeType());
}

// Before the first selection there is no node type and nothing to reload. Afterwards the same node
// type and entities are loaded again, so _keepTabs can match tab for tab and leave alone those
// whose controller is unchanged.
void TabPanelContainer::_onDataChange(const DataChange& change) {
    if (_disposed || change.entityType() != "schedule" || !_nodeType) return;
    _loadPanels(PanelConfiguration::getPanelsForNodeType(*_nodeType), _selectedEntities, *_nodeType);
}

void TabPanelContainer::_loadPanels(std::vector<PanelDescriptor> descriptors,
                                    std::shared_ptr<SelectedEntities> entities, TreeNodeType nodeType) {
    if (_disposed) return;
    _loading = true;
    // Has to run while _selectedEntities still holds the old selection, since that selection names
    // the cache entries.
    _saveCurrentPanelStates();

    // The new position of the panel type now shown, or 0 when it is not among the descriptors.
    // With C shown out of A, B, C, a new list B, C gives 1 and a new list A, B gives 0.
    int initialTab = 0;
    const int shown = currentTab();
    if (shown >= 0 && shown < static_cast<int>(_panels.size())) {
        const std::string& panelType = _panels[static_cast<std::size_t>(shown)].panelType();
        for (std::size_t index = 0; index < descriptors.size(); ++index) {
            if (descriptors[index].panelType() == panelType) {
                initialTab = static_cast<int>(index);
                break;
            }
        }
    }

    auto chosen = entities ? std::move(entities) : std::make_shared<SelectedEntities>();
    if (_keepTabs(descriptors, chosen)) {
        _panels = std::move(descriptors);
        _selectedEntities = std::move(chosen);
        _nodeType = nodeType;
        _loading = false;
        return;
    }

    // Taking pages out of a notebook makes GTK switch to another page, and the handler would then
    // build and notify tabs that are being torn down.
    _switchPage.disconnect();
    _clearTabs();
    _previousTabIndex.reset();

    _panels = std::move(descriptors);
    _selectedEntities = std::move(chosen);
    _nodeType = nodeType;
    for (const auto& descriptor : _panels) {
        Tab tab{descriptor, nullptr, nullptr, {}, {}, false};
        tab.holder = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        // GTK does not switch to a page whose child is hidden, so the holder is shown while it is
        // still empty.
        tab.holder->show();
        _tabs.push_back(std::move(tab));
    }

    if (_tabs.empty()) {
        _show(PanelViews::emptyState());
    } else if (_tabs.size() == 1) {
        auto column = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        if (!_panels.front().titleKey().empty()) {
            auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
            bar->get_style_context()->add_class("mv-panel-title-bar");
            _singleTitle = Gtk::make_managed<Gtk::Label>(localizedPanelTitle(S::of(), _panels.front().titleKey()));
            _singleTitle->set_xalign(0.0f);
            bar->pack_start(*_singleTitle, Gtk::PACK_EXPAND_WIDGET);
            column->pack_start(*bar, Gtk::PACK_SHRINK);
        }
        _buildTab(0);
        column->pack_start(*_tabs.front().holder, Gtk::PACK_EXPAND_WIDGET);
        _show(std::move(column));
    } else {
        auto notebook = std::make_unique<Gtk::Notebook>();
        // A borrowed pointer: _content owns the notebook once _show has taken it, and _clearTabs
        // resets both.
        _notebook = notebook.get();
        _notebook->set_scrollable(true);
        _notebook->get_style_context()->add_class("mv-tab-bar");
        // Only the tab shown is built now; the others when they are first chosen.
        _buildTab(initialTab);
        for (auto& tab : _tabs) {
            auto* label = Gtk::make_managed<Gtk::Label>(localizedPanelTitle(S::of(), tab.descriptor.titleKey()));
            _notebook->append_page(*tab.holder, *label);
        }
        _show(std::move(notebook));
        // Appending the first page and choosing the initial one can emit switch-page, so the
        // handler is connected after them; _notifyPanelShowing below then tells the initial tab
        // once.
        _notebook->set_current_page(initialTab);
        _switchPage = _notebook->signal_switch_page().connect(
            [this](Gtk::Widget*, guint index) { _onTabChanged(static_cast<int>(index)); });
    }
    _loading = false;
    if (!_tabs.empty()) _notifyPanelShowing(_tabs.size() == 1 ? 0 : initialTab);
    // Panels still to be mapped tell once they are.
    if (_panelsPlaced && !_mapStep.connected()) _panelsPlaced();
}

// Returns false before touching anything when the number or the order of the types differs: A, B
// against B, A is a full rebuild in _loadPanels, and so is A, B against A, B, C.
bool TabPanelContainer::_keepTabs(const std::vector<PanelDescriptor>& descriptors,
                                  const std::shared_ptr<SelectedEntities>& entities) {
    // The same panels in the same order: a built tab that gets the same controller back from the
    // factory (a "schedule" record, the same node chosen again) stays as it is, with its scroll,
    // selection and undo history; one whose state can go on with the new entity's controller
    // keeps its view state too; the others are built anew in their places. Tabs not built yet
    // stay so until they are chosen.
    if (_tabs.empty() || descriptors.size() != _tabs.size()) return false;
    for (std::size_t index = 0; index < descriptors.size(); ++index) {
        if (_tabs[index].descriptor.panelType() != descriptors[index].panelType()) return false;
    }
    // _getEntityForPanel reads this member, so it must hold the new selection before the factory
    // is asked.
    _selectedEntities = entities;
    const int shown = currentTab();
    bool rebuiltShown = false;
    // Swapping widgets and choosing the page again must not run _onTabChanged, which would build
    // or notify tabs halfway through.
    if (_switchPage) _switchPage.block();
    for (std::size_t index = 0; index < descriptors.size(); ++index) {
        Tab& tab = _tabs[index];
        if (!tab.built) continue;
        std::shared_ptr<BasePanel> panel;
        try {
            panel = PanelFactory::createPanel(descriptors[index], _environment, _getEntityForPanel(descriptors[index]),
                                              _messageBus);
        } catch (const std::exception&) {
            // Not logged here: the tab is unbuilt below, and _buildTab asks the factory again and
            // logs its failure.
            panel = nullptr;
        }
        if (panel && panel == tab.panel) continue;
        // The old state can take over the new controller and keep its widget. tab.panel has to
        // move along, or the next reload would compare against the old controller.
        if (panel && tab.panel && tab.state && tab.state->canFollow(*panel)) {
            tab.state->follow(panel);
            tab.panel = std::move(panel);
            continue;
        }
        const bool isShown = static_cast<int>(index) == shown;
        // _loadPanels saved the view state before this call, so the state object can be dropped
        // here.
        _unbuildTab(static_cast<int>(index));
        // A hidden tab is built again when it is chosen.
        if (isShown) {
            _buildTab(static_cast<int>(index));
            rebuiltShown = true;
        }
    }
    if (_notebook != nullptr && shown >= 0) _notebook->set_current_page(shown);
    if (_switchPage) _switchPage.unblock();
    if (rebuiltShown) _notifyPanelShowing(shown);
    if (rebuiltShown && _panelsPlaced) _panelsPlaced();
    return true;
}

void TabPanelContainer::_buildTab(int index) {
    if (index < 0 || index >= static_cast<int>(_tabs.size())) return;
    Tab& tab = _tabs[static_cast<std::size_t>(index)];
    if (tab.built) return;
    // Set before the attempt, so a panel that fails keeps its placeholder and is not tried again
    // each time its tab is chosen; _unbuildTab clears the flag.
    tab.built = true;
    const PanelDescriptor& descriptor = tab.descriptor;
    try {
        tab.panel = PanelFactory::createPanel(descriptor, _environment, _getEntityForPanel(descriptor), _messageBus);
    } catch (const std::exception& error) {
        LogSink::write("TabPanelContainer: Panel " + descriptor.panelType() + " could not be built: " + error.what());
    }
    if (tab.panel) {
        PanelView view = PanelViews::build(tab.panel);
        tab.state = std::move(view.state);
        tab.page = std::move(view.widget);
        if (tab.state) tab.state->start();
    }
    // Reached after a failed controller and also by a view without a widget, so a built tab ends
    // up with something to show.
    if (!tab.page) tab.page = PanelViews::placeholder(descriptor.panelType());
    tab.holder->pack_start(*tab.page, Gtk::PACK_EXPAND_WIDGET);
    tab.page->show();
}

// Empties the holder but keeps it, so the notebook page and its label stay where they are. The
// state is disposed of while its widget still exists. The index is not checked here; _keepTabs
// passes positions inside _tabs.
void TabPanelContainer::_unbuildTab(int index) {
    Tab& tab = _tabs[static_cast<std::size_t>(index)];
    if (tab.state) tab.state->dispose();
    if (tab.page && tab.page->get_parent() == tab.holder.get()) tab.holder->remove(*tab.page);
    tab.page.reset();
    tab.state.reset();
    tab.panel.reset();
    tab.built = false;
}

// Both callers disconnect _switchPage first. The two borrowed pointers are reset last, because the
// widgets they point to go with _content.
void TabPanelContainer::_clearTabs() {
    // The pages leave their holders, the holders their notebook or column; then the frame goes.
    for (auto& tab : _tabs) {
        if (tab.state) tab.state->dispose();
        tab.page.reset();
        tab.holder.reset();
    }
    _tabs.clear();
    _show(nullptr);
    _notebook = nullptr;
    _singleTitle = nullptr;
}

// The old child leaves the box before the assignment destroys it. A null widget leaves the
// container empty.
void TabPanelContainer::_show(std::unique_ptr<Gtk::Widget> widget) {
    // While the window is being destroyed the toolkit may have taken the child out already.
    if (_content && _content->get_parent() == this) remove(*_content);
    _mapStep.disconnect();
    _content = std::move(widget);
    if (!_content) return;
    // In a shown container the new panels go in unmapped: mapping them makes their windows,
    // which costs about as much as building them, so it follows in a turn of its own, still
    // before the frame that draws them.
    const bool mapLater = get_mapped();
    if (mapLater) _content->set_child_visible(false);
    pack_start(*_content, Gtk::PACK_EXPAND_WIDGET);
    _content->show();
    if (!mapLater) return;
    // Returning false makes the step run once. GLib's high idle priority is 100 and GTK's redraw
    // is 120, where the lower number runs first, so mapping comes ahead of painting.
    _mapStep = Glib::signal_idle().connect(
        [this] {
            if (_content) _content->set_child_visible(true);
            if (_panelsPlaced) _panelsPlaced();
            return false;
        },
        Glib::PRIORITY_HIGH_IDLE);
}

// The order of the tests matters: ObjectGeneratorList types take nothing, then the two
// multi-entity panels take the list, then the rest take the first entity. One selected lecture
// gives SynchronisationPanel an object; three give it the list of three.
PanelEntity TabPanelContainer::_getEntityForPanel(const PanelDescriptor& descriptor) const {
    const std::string& type = descriptor.panelType();
    PanelEntity entity;
    if (text::contains(type, "ObjectGeneratorList")) {
        DeveloperLog::trace("TabPanelContainer._getEntityForPanel: " + type + " takes no entity");
        return entity;
    }
    if (_selectedEntities->size() > 1 &&
        (text::contains(type, "SynchronisationPanel") || text::contains(type, "ItineraryPanel"))) {
        DeveloperLog::trace("TabPanelContainer._getEntityForPanel: " + type + " takes all " +
                            std::to_string(_selectedEntities->size()) + " entities");
        entity.list = _selectedEntities;
        return entity;
    }
    if (!_selectedEntities->empty()) entity.object = _selectedEntities->front();
    DeveloperLog::trace("TabPanelContainer._getEntityForPanel: " + type + " takes " + describe(entity.object));
    return entity;
}

// Part of the key for _stateCache: entities with the texts A and B give "A_B", one gives "A", none
// gives nullopt. The order counts, so B and A give "B_A".
std::optional<std::string> TabPanelContainer::_getEntityId() const {
    if (_selectedEntities->empty()) return std::nullopt;
    std::vector<std::string> ids;
    for (const auto& entity : *_selectedEntities) ids.push_back(describe(entity));
    if (ids.size() == 1) return ids.front();
    return text::join(ids, "_");
}

// Runs on switch-page. With tab 1 shown before and 2 chosen, it builds 2 if needed, saves 1,
// restores and notifies 2, then remembers 2.
void TabPanelContainer::_onTabChanged(int index) {
    if (_disposed || _tabs.empty() || index < 0 || index >= static_cast<int>(_tabs.size())) return;
    const bool firstShown = !_tabs[static_cast<std::size_t>(index)].built;
    _buildTab(index);
    if (firstShown && _panelsPlaced) _panelsPlaced();
    // A repeated signal for the same tab must not restore an older state over what has changed in
    // it since.
    if (_previousTabIndex && *_previousTabIndex == index) return;
    if (_previousTabIndex) _notifyPanelHiding(*_previousTabIndex);
    _notifyPanelShowing(index);
    _previousTabIndex = index;
    DeveloperLog::trace("Tab changed to index " + std::to_string(index));
}

void TabPanelContainer::_notifyPanelHiding(int index) {
    if (index < 0 || index >= static_cast<int>(_tabs.size())) return;
    const Tab& tab = _tabs[static_cast<std::size_t>(index)];
    if (tab.state && tab.state->mounted()) {
        _stateCache.saveState(tab.descriptor.panelType(), _getEntityId(), tab.state->captureState());
    }
}

// Restoring comes before onPanelShowing, so a panel that reloads there starts from its restored
// view state. Tabs on a placeholder have no state and are passed over.
void TabPanelContainer::_notifyPanelShowing(int index) {
    if (index < 0 || index >= static_cast<int>(_tabs.size())) return;
    const Tab& tab = _tabs[static_cast<std::size_t>(index)];
    if (!tab.state || !tab.state->mounted()) return;
    _restorePanelState(index);
    tab.state->onPanelShowing();
}

void TabPanelContainer::_restorePanelState(int index) {
    const Tab& tab = _tabs[static_cast<std::size_t>(index)];
    const auto entityId = _getEntityId();
    const auto found = _stateCache.getState(tab.descriptor.panelType(), entityId);
    if (!found) return;
    DeveloperLog::trace("Restored state for panel " + tab.descriptor.panelType() +
                        " entity: " + entityId.value_or("null"));
    if (tab.state) tab.state->restoreState(*found);
}

// Covers hidden tabs that are built as well as the one shown. Unbuilt tabs have no state, so an
// entry cached for them earlier is left in place.
void TabPanelContainer::_saveCurrentPanelStates() {
    if (_panels.empty() || !_nodeType) return;
    const auto entityId = _getEntityId();
    for (const auto& tab : _tabs) {
        if (!tab.state || !tab.state->mounted()) continue;
        _stateCache.saveState(tab.descriptor.panelType(), entityId, tab.state->captureState());
        DeveloperLog::trace("Saved state for panel " + tab.descriptor.panelType() +
                            " entity: " + entityId.value_or("null"));
    }
}

int TabPanelContainer::currentTab() const {
    if (_tabs.empty()) return -1;
    if (_notebook != nullptr) return _notebook->get_current_page();
    return 0;
}

// A single panel has no notebook, so nothing happens for it. GTK takes a negative index as the
// last page and ignores one beyond the end.
void TabPanelContainer::selectTab(int index) {
    if (_notebook != nullptr) _notebook->set_current_page(index);
}

// Translated on each call, while the labels in the notebook keep the text they got when the tabs
// were loaded.
std::vector<std::string> TabPanelContainer::tabTitles() const {
    std::vector<std::string> titles;
    for (const auto& descriptor : _panels) titles.push_back(localizedPanelTitle(S::of(), descriptor.titleKey()));
    return titles;
}

bool TabPanelContainer::tabBuilt(int index) const {
    return index >= 0 && index < static_cast<int>(_tabs.size()) && _tabs[static_cast<std::size_t>(index)].built;
}

std::shared_ptr<BasePanel> TabPanelContainer::panelAt(int index) const {
    if (index < 0 || index >= static_cast<int>(_tabs.size())) return nullptr;
    return _tabs[static_cast<std::size_t>(index)].panel;
}

// The tab owns the state; the pointer ends with _unbuildTab or _clearTabs, so it should not be
// kept across a selection.
BasePanelState* TabPanelContainer::stateAt(int index) const {
    if (index < 0 || index >= static_cast<int>(_tabs.size())) return nullptr;
    return _tabs[static_cast<std::size_t>(index)].state.get();
}

Gtk::Widget* TabPanelContainer::pageAt(int index) const {
    if (index < 0 || index >= static_cast<int>(_tabs.size())) return nullptr;
    return _tabs[static_cast<std::size_t>(index)].page.get();
}

// Empty too for a single panel whose title key is empty, since no bar is made for it.
std::string TabPanelContainer::singleTitle() const {
    return _singleTitle != nullptr ? _singleTitle->get_text() : "";
}

}  // namespace morvalen
