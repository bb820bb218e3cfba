#include "ui/canvas/document_window_content.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "environment/data_environment.h"
#include "environment/document_window.h"
#include "environment/selection_entity_resolver.h"
#include "interfaces/executor.h"
#include "messaging/message_bus.h"
#include "objects/school.h"
#include "objects/student_group.h"
#include "services/localization/app_strings.h"
#include "services/storage/app_preferences_service.h"
#include "ui/canvas/resize_handle.h"
#include "ui/panels/entities/professor_list_view.h"
#include "ui/panels/tab_panel_container.h"
#include "ui/widgets/placed_children_container.h"
#include "ui/widgets/school_tree_view.h"
#include "utils/developer_log.h"
#include "utils/log_sink.h"

namespace morvalen {

namespace {

// An empty place another screen fills, named for tests and the style sheet.
Gtk::Box* place(const char* name) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    box->set_name(name);
    box->get_style_context()->add_class("canvas-place");
    return box;
}

// The contents of document windows waiting for their first build, oldest first. One is built,
// then the next waits until a frame has drawn it: ten windows opened at once are laid out over
// ten frames instead of holding one frame for all of them. A single window is built as soon as
// its job runs, as before. A content that went away, or a wait that saw no frame for a while
// (a hidden window), holds nobody up.
class DocumentContentFirstBuilds {
public:
    void enqueue(Executor& executor, std::weak_ptr<bool> alive, std::function<void()> build) {
        _pending.push_back({&executor, std::move(alive), std::move(build)});
        if (!_blocked()) _postNext();
    }
    // Called by the content just built: the next one waits for the frame that draws it.
    void built(Gtk::Widget& content, const std::shared_ptr<bool>& alive, Executor& executor) {
        _stopWaitingForPaint();
        _busy = false;
        if (_pending.empty()) return;
        GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(content.gobj()));
        if (clock == nullptr) {
            _postNext();
            return;
        }
        _busy = true;
        _current = alive;
        _since = std::chrono::steady_clock::now();
        _clock = GDK_FRAME_CLOCK(g_object_ref(clock));
        _afterPaint = g_signal_connect(clock, "after-paint", G_CALLBACK(&DocumentContentFirstBuilds::_painted), this);
        const unsigned generation = ++_generation;
        executor.postDelayed(holdLimit, [this, generation] {
            if (generation == _generation && _clock != nullptr) _painted(_clock, this);
        });
    }

private:
    static constexpr std::chrono::milliseconds holdLimit{100};

    struct Pending {
        Executor* executor;
        std::weak_ptr<bool> alive;
        std::function<void()> build;
    };

    bool _blocked() const {
        if (!_busy) return false;
        const auto alive = _current.lock();
        return alive && *alive && std::chrono::steady_clock::now() - _since < 2 * holdLimit;
    }
    void _stopWaitingForPaint() {
        ++_generation;
        if (_clock == nullptr) return;
        g_signal_handler_disconnect(_clock, _afterPaint);
        g_object_unref(_clock);
        _clock = nullptr;
    }
    static void _painted(GdkFrameClock*, gpointer self) {
        auto* builds = static_cast<DocumentContentFirstBuilds*>(self);
        builds->_stopWaitingForPaint();
        builds->_postNext();
    }
    void _postNext() {
        _stopWaitingForPaint();
        _busy = false;
        // Contents closed while they waited are skipped.
        while (!_pending.empty()) {
            const auto alive = _pending.front().alive.lock();
            if (alive && *alive) break;
            _pending.pop_front();
        }
        if (_pending.empty()) return;
        Pending next = std::move(_pending.front());
        _pending.pop_front();
        _busy = true;
        _current = next.alive;
        _since = std::chrono::steady_clock::now();
        next.executor->post([this, alive = next.alive, build = std::move(next.build)] {
            const auto flag = alive.lock();
            if (flag && *flag) {
                build();
            } else {
                _postNext();
            }
        });
    }

    std::deque<Pending> _pending;
    bool _busy = false;
    std::weak_ptr<bool> _current;
    std::chrono::steady_clock::time_point _since;
    GdkFrameClock* _clock = nullptr;
    gulong _afterPaint = 0;
    unsigned _generation = 0;
};

DocumentContentFirstBuilds& documentContentFirstBuilds() {
    static DocumentContentFirstBuilds builds;
    return builds;
}

}  // namespace

// The tree, the splitter and the tabs in a row: the tree as wide as the controller says once its
// maximum has been set to half of the row, the handle 8 wide, the tabs the rest. In a window too
// narrow for the tabs' least width beside that tree (tiled windows on a small screen), the tree
// gives way down to its own least width: the controller keeps its width for when there is room
// again. No child is ever given less than its least size; tabs that still do not fit scroll
// sideways in their place.
class DocumentWindowContent::SplitRow : public PlacedChildrenContainer {
public:
    SplitRow(ResizablePanelController& controller, Gtk::Widget& tree, Gtk::Widget& handle, Gtk::Widget& tabsPlace,
             Gtk::Widget& tabs)
        : _controller(controller), _tabs(&tabs) {
        set_name("document-row");
        adopt(tree);
        adopt(handle);
        adopt(tabsPlace);
    }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_CONSTANT_SIZE; }
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        minimum = 0;
        natural = 0;
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        minimum = 0;
        natural = 0;
    }
    void on_size_allocate(Gtk::Allocation& allocation) override {
        set_allocation(allocation);
        const int width = allocation.get_width();
        _controller.updateMaxSize(0.5 * width);
        const int treeLeast = _leastWidth(_children[0]);
        // The tabs' own least width, not their scroller's: the tree gives way to it first.
        const int tabsLeast = _children[2] != nullptr ? _leastWidth(_tabs) : 0;
        int tree = std::min(width, static_cast<int>(_controller.currentSize()));
        const int room = width - ResizeHandle::thickness - tabsLeast;
        if (tree > room) tree = std::min(tree, std::max(treeLeast, room));
        const int handle = std::max(0, std::min(ResizeHandle::thickness, width - tree));
        const int x = allocation.get_x();
        const int y = allocation.get_y();
        const int h = allocation.get_height();
        Gtk::Allocation a(x, y, tree, h);
        Gtk::Allocation b(x + tree, y, handle, h);
        Gtk::Allocation c(x + tree + handle, y, std::max(0, width - tree - handle), h);
        _allocate(_children[0], a);
        _allocate(_children[1], b);
        _allocate(_children[2], c);
    }

private:
    static int _leastWidth(const Gtk::Widget* child) {
        int minimum = 0;
        int natural = 0;
        if (child != nullptr && child->get_visible()) child->get_preferred_width(minimum, natural);
        return minimum;
    }
    static void _allocate(Gtk::Widget* child, Gtk::Allocation& allocation) {
        if (child == nullptr) return;
        int minimumWidth = 0;
        int minimumHeight = 0;
        int natural = 0;
        child->get_preferred_width(minimumWidth, natural);
        child->get_preferred_height(minimumHeight, natural);
        allocation.set_width(std::max(allocation.get_width(), minimumWidth));
        allocation.set_height(std::max(allocation.get_height(), minimumHeight));
        child->size_allocate(allocation);
    }

    ResizablePanelController& _controller;
    const Gtk::Widget* _tabs;
};

DocumentWindowContent::DocumentWindowContent(std::shared_ptr<DocumentWindow> window, Executor& executor,
                                             std::shared_ptr<PanelSizePersistence> widths)
    : _window(std::move(window)), _executor(executor), _widths(std::move(widths)), _messageBus(MessageBus::local()) {
    set_name("document-window-content");
    set_hexpand(true);
    set_vexpand(true);
    set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
    _spinner = Gtk::make_managed<Gtk::Spinner>();
    _spinner->set_size_request(32, 32);
    _spinner->set_halign(Gtk::ALIGN_CENTER);
    _spinner->set_valign(Gtk::ALIGN_CENTER);
    add(*_spinner, "spinner");
    show_all();
    _showPage("spinner");
    const std::weak_ptr<bool> alive = _alive;
    documentContentFirstBuilds().enqueue(_executor, alive, [this] { _initializeControllers(); });
}

DocumentWindowContent::~DocumentWindowContent() {
    *_alive = false;
    _controllerConnection.disconnect();
    _environmentConnection.disconnect();
}

void DocumentWindowContent::_initializeControllers() {
    std::optional<double> stored;
    if (_widths) {
        try {
            stored = _widths->loadTreePanelWidth();
        } catch (const std::exception& error) {
            LogSink::write(std::string("Could not read the tree width: ") + error.what());
        }
    }
    _controller = std::make_unique<ResizablePanelController>(stored.value_or(ResizablePanelController::defaultSize));
    _controllerConnection = _controller->addListener([this] {
        if (_row != nullptr) {
            _row->queue_resize();
        }
    });
    _building = true;
    _firstBuildStep(0);
}

void DocumentWindowContent::_firstBuildStep(int step) {
    // A rebuild in between (the window changed) may have done a step already: each does only
    // what is still missing.
    bool last = true;
    if (step == 0) {
        // A window that cannot be read shows its error page already.
        const auto viewType = _readViewType();
        if (viewType && *viewType != "professor_management") {
            _buildTree();
            last = false;
        } else if (viewType) {
            rebuild();
        }
    } else if (step == 1) {
        _buildRow();
        last = false;
    } else if (step == 2) {
        rebuild();
        last = _schoolTree == nullptr;
    } else if (_schoolTree != nullptr) {
        // The tree's first rows, which it would otherwise take at the frame's start.
        _schoolTree->refreshNow();
    }
    if (!last) {
        const std::weak_ptr<bool> alive = _alive;
        _executor.post([this, alive, step] {
            if (const auto a = alive.lock(); a && *a) _firstBuildStep(step + 1);
        });
        return;
    }
    _building = false;
    _requestEarlyLayout();
    documentContentFirstBuilds().built(*this, _alive, _executor);
}

void DocumentWindowContent::_requestEarlyLayout() {
    if (_earlyLayout && get_mapped()) _earlyLayout();
}

bool DocumentWindowContent::hasSettled() const {
    if (!_controller || _building) return false;
    if (page() != "layout") return true;
    return _tabs != nullptr && _tabs->currentTab() >= 0;
}

void DocumentWindowContent::_showPage(const char* name) {
    // A spinning spinner asks for a frame at every tick even on a page nobody sees: it turns only
    // while it is shown.
    if (name == std::string_view("spinner")) {
        _spinner->start();
    } else {
        _spinner->stop();
    }
    set_visible_child(name);
}

void DocumentWindowContent::_showError(const std::string& text) {
    const S texts = appStrings();
    if (auto* old = get_child_by_name("error")) {
        remove(*old);
    }
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    column->set_name("content-error");
    column->set_halign(Gtk::ALIGN_CENTER);
    column->set_valign(Gtk::ALIGN_CENTER);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("dialog-error-symbolic", Gtk::ICON_SIZE_DIALOG);
    icon->set_pixel_size(48);
    icon->get_style_context()->add_class("error-icon");
    auto* title = Gtk::make_managed<Gtk::Label>(texts.docWindowContentErrorLoading());
    title->get_style_context()->add_class("error-title");
    _errorText = Gtk::make_managed<Gtk::Label>(text);
    _errorText->set_line_wrap(true);
    _errorText->set_justify(Gtk::JUSTIFY_CENTER);
    _errorText->get_style_context()->add_class("error-detail");
    auto* retry = Gtk::make_managed<Gtk::Button>();
    auto* retryRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* retryIcon = Gtk::make_managed<Gtk::Image>();
    retryIcon->set_from_icon_name("view-refresh-symbolic", Gtk::ICON_SIZE_BUTTON);
    retryRow->pack_start(*retryIcon, false, false);
    retryRow->pack_start(*Gtk::make_managed<Gtk::Label>(texts.retry()), false, false);
    retry->add(*retryRow);
    retry->set_name("content-retry");
    retry->set_halign(Gtk::ALIGN_CENTER);
    retry->signal_clicked().connect([this] { rebuild(); });
    column->pack_start(*icon, false, false);
    column->pack_start(*title, false, false);
    column->pack_start(*_errorText, false, false);
    column->pack_start(*retry, false, false);
    add(*column, "error");
    column->show_all();
    _showPage("error");
}

std::optional<std::string> DocumentWindowContent::_readViewType() {
    std::string viewType;
    try {
        const nlohmann::ordered_json empty = nlohmann::ordered_json::object();
        const auto& configuration = _window->configuration() ? _window->configuration().get() : empty;
        if (configuration.is_object()) {
            if (const auto it = configuration.find("viewType"); it != configuration.end() && !it->is_null()) {
                viewType = it->get<std::string>();
            }
        }
        if (!_window->dataEnvironment() || !_window->dataEnvironment()->school()) {
            throw std::runtime_error("The window has no document");
        }
    } catch (const std::exception& error) {
        DeveloperLog::trace(std::string("Error rendering DocumentWindowContent: ") + error.what());
        _showError(error.what());
        return std::nullopt;
    }
    return viewType;
}

void DocumentWindowContent::rebuild() {
    if (!_controller) {
        _showPage("spinner");
        return;
    }
    const auto viewType = _readViewType();
    if (!viewType) return;
    if (*viewType == "professor_management") {
        if (get_child_by_name("professors") == nullptr) {
            auto* professors = place("professor-list-place");
            ProfessorListView::fill(*professors, _window->dataEnvironment(), _messageBus);
            add(*professors, "professors");
            professors->show_all();
        }
        _showPage("professors");
        return;
    }
    _buildTree();
    _buildRow();
    // Shown first: a tree that is shown brings its first tabs after the frame that draws it.
    _showPage("layout");
    _refreshTree();
}

void DocumentWindowContent::_buildTree() {
    if (_tree != nullptr) return;
    auto* treePlace = place("school-tree-place");
    treePlace->get_style_context()->add_class("tree-panel");
    _tree = treePlace;
    // The tree lives as long as the content; each rebuild hands it new inputs.
    _schoolTree = Gtk::make_managed<SchoolTreeView>(_executor);
    treePlace->pack_start(*_schoolTree, true, true);
}

void DocumentWindowContent::_buildRow() {
    if (_row != nullptr) return;
    _buildTree();
    _handle = Gtk::make_managed<ResizeHandle>(*_controller, [this] {
        if (_widths && _controller) {
            _widths->saveTreePanelWidth(_controller->currentSize());
        }
    });
    // The detail panels follow the tree selection posted on this window's bus.
    auto* tabs = Gtk::make_managed<TabPanelContainer>(_window->dataEnvironment(), _messageBus);
    tabs->set_name("tabbed-panels-place");
    // New tabs are laid out before the frame that draws them.
    tabs->setPanelsPlaced([this] { _requestEarlyLayout(); });
    _tabs = tabs;
    // In a tile too narrow for the tabs' least width beside the tree at its own, the tabs
    // scroll sideways instead of being cut at the window's edge.
    auto* tabsScroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    tabsScroller->set_name("tabbed-panels-scroller");
    tabsScroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    tabsScroller->set_shadow_type(Gtk::SHADOW_NONE);
    tabsScroller->add(*tabs);
    if (auto* viewport = dynamic_cast<Gtk::Viewport*>(tabsScroller->get_child())) {
        viewport->set_shadow_type(Gtk::SHADOW_NONE);
    }
    _row = Gtk::make_managed<SplitRow>(*_controller, *_tree, *_handle, *tabsScroller, *tabs);
    add(*_row, "layout");
    _row->show_all();
}

void DocumentWindowContent::_refreshTree() {
    if (_schoolTree == nullptr) return;
    SchoolTreeInputs inputs;
    if (_treeInputs(inputs)) _schoolTree->setInputs(std::move(inputs));
}

bool DocumentWindowContent::_treeInputs(SchoolTreeInputs& inputs) {
    const auto& environment = _window->dataEnvironment();
    if (environment.get() != _treeEnvironment) {
        _environmentConnection.disconnect();
        _treeEnvironment = environment.get();
        if (environment) _environmentConnection = environment->addListener([this] { _scheduleTreeRefresh(); });
    }
    if (!environment) return false;
    inputs.school = environment->school();
    inputs.selectedEntityType = _window->selectedEntityType();
    inputs.selectedEntities = _window->selectedEntities();
    for (const auto& entity : inputs.selectedEntities) {
        if (entity) inputs.selectedEntityIds.push_back(std::to_string(entity->id));
    }
    inputs.messageBus = _messageBus;
    inputs.problems = environment->problems();
    inputs.onSelectionChanged = [this](const std::optional<std::string>& type, const std::optional<std::string>& id,
                                       int action, const std::optional<std::vector<std::shared_ptr<MVObject>>>& multi) {
        _onTreeSelection(type, id, action, multi);
    };
    return true;
}

void DocumentWindowContent::_scheduleTreeRefresh() {
    if (_schoolTree == nullptr) return;
    // The tree asks at its next frame: the content outlives it (the tree is its child).
    _schoolTree->model().requestInputs([this] {
        SchoolTreeInputs inputs;
        return _treeInputs(inputs) ? inputs : _schoolTree->model().inputs();
    });
}

void DocumentWindowContent::_onTreeSelection(
    const std::optional<std::string>& type, const std::optional<std::string>& id, int action,
    const std::optional<std::vector<std::shared_ptr<MVObject>>>& multiSelected) {
    DeveloperLog::trace("=== onSelectionChanged === type=" + type.value_or("null") + ", id=" + id.value_or("null") +
                        ", action=" + std::to_string(action) +
                        ", multi=" + std::to_string(multiSelected ? multiSelected->size() : 0));
    std::shared_ptr<MVObject> entity;
    const auto& environment = _window->dataEnvironment();
    if (type && environment && environment->school()) {
        entity = resolveSelectionEntity(*environment->school(), *type, id);
    }
    DeveloperLog::trace("  Final entity: " + (entity ? entity->className() : std::string("NULL")));
    _window->setSelection(type, entity, action, multiSelected);
}

}  // namespace morvalen
