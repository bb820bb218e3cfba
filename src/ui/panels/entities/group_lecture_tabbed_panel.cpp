/*
 * Shows a group lecture or sub-lecture as a notebook of embedded panels. Each registered view
 * gives the shared notebook widget a function that lists the wanted tabs; the widget calls it at
 * construction and again after the entity notifies, and rebuilds when the list differs. A
 * descriptor becomes a panel through the optional override or the panel factory, then a state and
 * a widget through the view registry. Descriptors and tabs are parallel vectors, so they are
 * replaced together, with the page-switch handler blocked while they disagree.
 */
#include "ui/panels/entities/group_lecture_tabbed_panel.h"

#include <gtkmm.h>

#include <exception>
#include <functional>
#include <vector>

#include "environment/data_environment.h"
#include "generated/s.h"
#include "objects/group_lecture.h"
#include "objects/group_sub_lecture.h"
#include "ui/panels/entities/group_lecture_tabs_model.h"
#include "ui/panels/options/group_lecture_options_form.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/panel_views.h"
#include "ui/theme/program_styles.h"
#include "ui/widgets/frame_refresh.h"
#include "utils/log_sink.h"

namespace morvalen {

namespace {

// The notebook of embedded panels. A notification that keeps the tab set keeps every tab as it
// is; one that changes it builds the tabs again and shows the tab of the same panel type, else
// the first. Only the tab shown is built; another is built when it is first chosen. Rebuilds are
// posted, never run inside a handler of a replaced widget.
class EmbeddedLectureTabs : public Gtk::Box {
public:
    using TabsOf = std::function<std::vector<PanelDescriptor>()>;
    // The panel of one tab; none: the factory's.
    using PanelOf = std::function<std::shared_ptr<BasePanel>(const PanelDescriptor&)>;

    EmbeddedLectureTabs(std::shared_ptr<DataEnvironment> environment, std::shared_ptr<MVObject> entity, TabsOf tabsOf,
                        PanelOf panelOf = {})
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
          _environment(std::move(environment)),
          _entity(std::move(entity)),
          _tabsOf(std::move(tabsOf)),
          _panelOf(std::move(panelOf)) {
        installProgramStyles();
        set_name("group-lecture-tabs");
        get_style_context()->add_class("mv-panel");
        _notebook.set_name("group-lecture-notebook");
        _notebook.set_scrollable(true);
        _notebook.get_style_context()->add_class("mv-tab-bar");
        pack_start(_notebook, Gtk::PACK_EXPAND_WIDGET);
        _listening = _entity->addListener([this] { _frames.request(); });
        // The first fill runs before the page-switch handler is connected, so appending pages
        // triggers no build of its own. With no current page the shown index is -1 and the first
        // tab is chosen.
        _refresh();
        _switchPage = _notebook.signal_switch_page().connect(
            [this](Gtk::Widget*, guint index) { _build(static_cast<int>(index)); });
        show_all();
    }

    ~EmbeddedLectureTabs() override {
        *_alive = false;
        // Removing pages makes the notebook switch to a neighbour, so the handler goes first;
        // otherwise the teardown would build tabs that were never shown.
        _switchPage.disconnect();
        _clear();
    }

private:
    // One notebook page. The holder is what the notebook sees and is there from the start; the
    // panel's widget is packed into it later, so filling a tab leaves the page order alone.
    // Members are destroyed in reverse order, so the state outlives the widget.
    struct Tab {
        std::unique_ptr<BasePanelState> state;
        std::unique_ptr<Gtk::Widget> page;
        std::unique_ptr<Gtk::Box> holder;
        bool built = false;
    };

    void _refresh() {
        std::vector<PanelDescriptor> next = _tabsOf();
        if (next == _descriptors && !_tabs.empty()) return;
        const int shown = _notebook.get_current_page();
        // Needs both lists, so it runs before the old one is replaced. If Options was shown at
        // index 1, behind Timetable, and the new list is Options alone, the result is 0.
        const int keep = group_lecture_tabs::keptTab(_descriptors, shown, next);
        // The notebook switches pages by itself when the current one is removed and when the first
        // is appended. At those moments the tabs do not match the pages, so the handler must stay
        // out. On the first call there is no connection to block.
        if (_switchPage) _switchPage.block();
        _clear();
        _descriptors = std::move(next);
        const S texts = S::of();
        for (const auto& descriptor : _descriptors) {
            Tab tab;
            tab.holder = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
            auto* label = Gtk::make_managed<Gtk::Label>(localizedPanelTitle(texts, descriptor.titleKey()));
            _notebook.append_page(*tab.holder, *label);
            _tabs.push_back(std::move(tab));
        }
        // Built directly, because the blocked handler will not do it.
        _build(keep);
        // The pages must be visible first: a GTK notebook refuses to switch to a page whose child
        // is hidden.
        _notebook.show_all();
        _notebook.set_current_page(keep);
        if (_switchPage) _switchPage.unblock();
    }

    void _build(int index) {
        if (index < 0 || index >= static_cast<int>(_tabs.size())) return;
        Tab& tab = _tabs[static_cast<std::size_t>(index)];
        if (tab.built) return;
        // Set before the attempt, so a tab that fails keeps its placeholder until the tabs are
        // rebuilt, and no second widget is packed into the holder.
        tab.built = true;
        const PanelDescriptor& descriptor = _descriptors[static_cast<std::size_t>(index)];
        try {
            std::shared_ptr<BasePanel> panel = _panelOf ? _panelOf(descriptor) : nullptr;
            if (!panel) {
                PanelEntity entity;
                // This panel type gets its subject as a selection list, here of one entity; the
                // others get it as the single object.
                if (descriptor.panelType() == "SynchronisationPanel") {
                    entity.list = std::make_shared<SelectedEntities>(SelectedEntities{_entity});
                } else {
                    entity.object = _entity;
                }
                panel = PanelFactory::createPanel(descriptor, _environment, entity, nullptr);
            }
            PanelView view = PanelViews::build(panel);
            // Both are stored before start, so if start throws, the widget is still shown and the
            // state is still disposed with the tab.
            tab.state = std::move(view.state);
            tab.page = std::move(view.widget);
            if (tab.state) tab.state->start();
        } catch (const std::exception& error) {
            LogSink::write("GroupLectureTabbedView: panel " + descriptor.panelType() +
                           " could not be built: " + error.what());
        }
        // Reached with no page after a failure or when the view gave no widget; the other tabs are
        // not affected.
        if (!tab.page) tab.page = PanelViews::placeholder(descriptor.panelType());
        tab.holder->pack_start(*tab.page, Gtk::PACK_EXPAND_WIDGET);
        tab.page->show_all();
    }

    // Disposes each state while its widget still exists, then destroys the widget, then takes the
    // holders out of the notebook before the vector frees them. The page-switch handler must be
    // blocked or disconnected by then.
    void _clear() {
        for (auto& tab : _tabs) {
            if (tab.state) tab.state->dispose();
            tab.page.reset();
        }
        while (_notebook.get_n_pages() > 0) _notebook.remove_page(-1);
        _tabs.clear();
    }

    std::shared_ptr<DataEnvironment> _environment;
    std::shared_ptr<MVObject> _entity;
    TabsOf _tabsOf;
    PanelOf _panelOf;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    std::vector<PanelDescriptor> _descriptors;
    std::vector<Tab> _tabs;
    Gtk::Notebook _notebook;
    FrameRefresh _frames{*this, [this] { _refresh(); }};
    Connection _listening;
    sigc::connection _switchPage;
};

}  // namespace

GroupLectureTabbedPanel::GroupLectureTabbedPanel(std::shared_ptr<DataEnvironment> environment,
                                                 std::shared_ptr<GroupLecture> lecture)
    : BasePanel(std::move(environment), "GroupLectureTabbedPanel", PanelEntity{std::move(lecture), nullptr}) {}

// Null when the entity is absent or is not a group lecture.
std::shared_ptr<GroupLecture> GroupLectureTabbedPanel::lecture() const {
    return std::dynamic_pointer_cast<GroupLecture>(entity().object);
}

std::shared_ptr<GroupLectureOptionsForm> GroupLectureTabbedPanel::optionsForm() {
    if (!_optionsForm) _optionsForm = GroupLectureOptionsForm::forPanel(*this, entity().object);
    return _optionsForm;
}

void GroupLectureTabbedPanel::registerPanel() {
    PanelFactory::registerBuilder("GroupLectureTabbedPanel", [](const PanelBuildRequest& request) {
        return std::make_shared<GroupLectureTabbedPanel>(request.environment,
                                                         std::dynamic_pointer_cast<GroupLecture>(request.entity));
    });
    PanelViews::registerView<GroupLectureTabbedPanel>([](const std::shared_ptr<BasePanel>& panel) {
        auto tabbed = std::static_pointer_cast<GroupLectureTabbedPanel>(panel);
        auto lecture = tabbed->lecture();
        PanelView view;
        view.state = panel->createState();
        // The "Options" tab is the lecture's own form (the factory's options page of that name
        // stores nothing); the panel keeps one form for every place that shows it.
        const std::weak_ptr<GroupLectureTabbedPanel> weakPanel = tabbed;
        view.widget = std::make_unique<EmbeddedLectureTabs>(
            panel->environment(), lecture, [lecture] { return group_lecture_tabs::forGroupLecture(*lecture); },
            [weakPanel](const PanelDescriptor& descriptor) -> std::shared_ptr<BasePanel> {
                const auto owner = weakPanel.lock();
                // Null sends the tab to the factory, which happens for the other panel types and
                // once the panel is gone.
                if (!owner || descriptor.panelType() != "GroupLectureOptionsPanel") return nullptr;
                return owner->optionsForm();
            });
        return view;
    });
}

GroupSubLectureTabbedView::GroupSubLectureTabbedView(std::shared_ptr<DataEnvironment> environment,
                                                     std::shared_ptr<GroupSubLecture> subLecture)
    : BasePanel(std::move(environment), "GroupSubLectureTabbedView", PanelEntity{std::move(subLecture), nullptr}) {}

std::shared_ptr<GroupSubLecture> GroupSubLectureTabbedView::subLecture() const {
    return std::dynamic_pointer_cast<GroupSubLecture>(entity().object);
}

void GroupSubLectureTabbedView::registerPanel() {
    PanelFactory::registerBuilder("GroupSubLectureTabbedView", [](const PanelBuildRequest& request) {
        return std::make_shared<GroupSubLectureTabbedView>(request.environment,
                                                           std::dynamic_pointer_cast<GroupSubLecture>(request.entity));
    });
    PanelViews::registerView<GroupSubLectureTabbedView>([](const std::shared_ptr<BasePanel>& panel) {
        auto tabbed = std::static_pointer_cast<GroupSubLectureTabbedView>(panel);
        auto subLecture = tabbed->subLecture();
        PanelView view;
        view.state = panel->createState();
        // No override is passed, so the tabs of a sub-lecture, its options included, come from the
        // factory.
        view.widget = std::make_unique<EmbeddedLectureTabs>(panel->environment(), subLecture, [subLecture] {
            return group_lecture_tabs::forGroupSubLecture(*subLecture);
        });
        return view;
    });
}

}  // namespace morvalen
