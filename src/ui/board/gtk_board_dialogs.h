/*
 * Implements the board's dialog interface as coroutines, so that board code can await an answer
 * through BoardDialogs without naming a GTK type.
 */
#pragma once

#include "board/board_dialogs.h"

namespace Gtk {
class Widget;
}

namespace morvalen {

class Executor;

// The board's dialogs as modal GTK dialogs over the window that holds the anchor widget.
class GtkBoardDialogs : public BoardDialogs {
public:
    GtkBoardDialogs(Gtk::Widget& anchor, Executor& executor) : _anchor(anchor), _executor(executor) {}

    // Parameters are taken by value so that the coroutine frame owns them while suspended; callers
    // may pass temporaries.
    Task<std::optional<FreeRemoveChoice>> showFreeRemoveDialog(std::string cancelLabel, std::string freeLabel,
                                                               std::string message, std::string removeLabel,
                                                               std::string title) override;
    Task<std::shared_ptr<MVObject>> showCopySourcePicker(std::string cancelLabel,
                                                         std::vector<std::shared_ptr<MVObject>> items, std::string hint,
                                                         std::function<std::string(const MVObject&)> label,
                                                         std::string title) override;
    Task<void> showCopyResultDialog(std::string closeLabel, std::string text, std::string title) override;

private:
    // Not owned, so it must outlive this object. Its window is looked up at each call, so the
    // anchor may be placed in one after construction.
    Gtk::Widget& _anchor;
    Executor& _executor;
};

}  // namespace morvalen
