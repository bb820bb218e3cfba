#pragma once

#include <gtkmm.h>

#include <memory>

#include "environment/resizable_panel_controller.h"
#include "utils/change_notifier.h"

namespace morvalen {

class DocumentWindow;
class Executor;
class MessageBus;
class PanelSizePersistence;
class ResizeHandle;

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
    ResizablePanelController* controller() { return _controller.get(); }
    ResizeHandle* splitter() { return _handle; }
    Gtk::Widget* treePanel() { return _tree; }
    // "spinner", "layout", "professors" or "error".
    std::string page() const { return get_visible_child_name(); }
    const std::shared_ptr<MessageBus>& messageBus() const { return _messageBus; }
    void rebuild();

    // The first-run tour's hook: selects the school's first student group in this window.
    void showFirstStudentGroup();

private:
    class SplitRow;

    void _initializeControllers();
    void _showError(const std::string& text);

    std::shared_ptr<DocumentWindow> _window;
    Executor& _executor;
    std::shared_ptr<PanelSizePersistence> _widths;
    std::shared_ptr<MessageBus> _messageBus;
    std::unique_ptr<ResizablePanelController> _controller;
    Connection _controllerConnection;
    Gtk::Widget* _tree = nullptr;
    ResizeHandle* _handle = nullptr;
    SplitRow* _row = nullptr;
    Gtk::Label* _errorText = nullptr;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace morvalen
