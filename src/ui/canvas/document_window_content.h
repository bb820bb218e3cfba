#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "environment/resizable_panel_controller.h"
#include "utils/change_notifier.h"

namespace morvalen {

class DataEnvironment;
class DocumentWindow;
class Executor;
class MessageBus;
class MVObject;
class PanelSizePersistence;
class ResizeHandle;
class SchoolTreeView;
struct SchoolTreeInputs;
class TabPanelContainer;

// What one sub-window shows: a spinner until the stored tree width is loaded, then the school
// tree, the splitter and the tabbed panels side by side (the professor list alone for a
// "professor_management" window), or an error view with Retry when the window cannot be read.
// The tree and the tabs are places their own screens fill.
class DocumentWindowContent : public Gtk::Stack {
public:
    DocumentWindowContent(std::shared_ptr<DocumentWindow> window, Executor& executor,
                          std::shared_ptr<PanelSizePersistence> widths);
    ~DocumentWindowContent() override;

    bool isInitialized() const { return _controller != nullptr; }
    ResizablePanelController* controller() noexcept { return _controller.get(); }
    ResizeHandle* splitter() noexcept { return _handle; }
    Gtk::Widget* treePanel() noexcept { return _tree; }
    SchoolTreeView* schoolTree() noexcept { return _schoolTree; }
    TabPanelContainer* tabs() noexcept { return _tabs; }
    // "spinner", "layout", "professors" or "error".
    std::string page() const { return get_visible_child_name(); }
    const std::shared_ptr<MessageBus>& messageBus() const noexcept { return _messageBus; }
    // The first build is over: the layout shows the tabs of the tree's first selection, or
    // another page is shown.
    bool hasSettled() const;
    void rebuild();
    // Asked for whenever the content has put new widgets in place: the holder lays them out
    // before the next frame, so that the frame only draws them.
    void setEarlyLayout(std::function<void()> request) { _earlyLayout = std::move(request); }

private:
    class SplitRow;

    void _initializeControllers();
    // The first build goes in steps, each in a turn of the main loop of its own and all before
    // the frame that draws the tree: the tree, the row around it, the page shown, the tree's
    // first rows; then the window lays it out.
    void _firstBuildStep(int step);
    // The window's "viewType", or none when the window cannot be read (the error page is shown).
    std::optional<std::string> _readViewType();
    void _buildTree();
    void _buildRow();
    void _requestEarlyLayout();
    void _showError(const std::string& text);
    void _showPage(const char* name);
    // Hands the tree the window's selection, the document's school and problems.
    void _refreshTree();
    // The window's selection, the document's school and problems, for the tree; false without a
    // document.
    bool _treeInputs(SchoolTreeInputs& inputs);
    // The document's notifications come in bursts (one edit may send hundreds, over several turns
    // of the main loop): the tree takes its new inputs once, at its next frame.
    void _scheduleTreeRefresh();
    void _onTreeSelection(const std::optional<std::string>& type, const std::optional<std::string>& id, int action,
                          const std::optional<std::vector<std::shared_ptr<MVObject>>>& multiSelected);

    std::shared_ptr<DocumentWindow> _window;
    Executor& _executor;
    std::shared_ptr<PanelSizePersistence> _widths;
    std::shared_ptr<MessageBus> _messageBus;
    std::unique_ptr<ResizablePanelController> _controller;
    Connection _controllerConnection;
    Gtk::Widget* _tree = nullptr;
    SchoolTreeView* _schoolTree = nullptr;
    TabPanelContainer* _tabs = nullptr;
    // The document whose notifications rebuild the tree.
    DataEnvironment* _treeEnvironment = nullptr;
    Connection _environmentConnection;
    ResizeHandle* _handle = nullptr;
    SplitRow* _row = nullptr;
    Gtk::Label* _errorText = nullptr;
    Gtk::Spinner* _spinner = nullptr;
    // The first build's steps are under way.
    bool _building = false;
    std::function<void()> _earlyLayout;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace morvalen
