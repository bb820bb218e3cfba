#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "environment/window_data_structures.h"
#include "interfaces/task.h"

namespace morvalen {

class DataEnvironment;
class DocumentWindow;
class GUIEnvironment;
class ScreenContext;

// The document commands that the main screen and the toolbar start, without their buttons. Each
// reads the GUI environment when it runs and reports its outcome through the messages panel.
namespace canvas_commands {

// The active document while a window shows it, else null: what the user cannot see is never saved.
std::shared_ptr<DataEnvironment> shownActiveDocument(GUIEnvironment& gui);

// Save: a document that has never been given a file of its own (a temporary path) goes through
// Save As; otherwise it is written in place and "Saved: " and the file name is shown. A failure
// shows "Error saving document" while the context is still shown.
Task<void> saveDocument(GUIEnvironment& gui, ScreenContext* context);
// Save As of the active document; its own messages come from the GUI environment.
Task<void> saveDocumentAs(GUIEnvironment& gui);
// Control+S: nothing without an active document or without unsaved changes; otherwise Save.
Task<void> handleSaveShortcut(GUIEnvironment& gui, ScreenContext* context);

// The Open road after the file picker: a file that is already open goes to showOpenFile (a
// document without a window gets one); otherwise the file is opened, a back-up is offered and
// a window is made for it. Answers the window shown, or null.
Task<std::shared_ptr<DocumentWindow>> openDocument(GUIEnvironment& gui, ScreenContext* context, std::string path);

}  // namespace canvas_commands

// The canvas's reduction to one view when the screen is too small for several: the check made
// on every layout and the collapse itself, which closes every window but the active one and
// maximises it. Their documents stay open; Open gives them a window again.
class ViewCollapse {
public:
    static bool isTooSmall(CanvasSize available) { return available.width < 1000 || available.height < 700; }

    // True when a collapse should be scheduled now; marks it scheduled.
    bool scheduleIfNeeded(CanvasSize available, std::size_t windowCount);
    bool isCollapsing() const noexcept { return _collapsing; }
    // The collapse; the "Views Reduced" dialog goes to the context while it is shown. The
    // shared owner keeps the flag alive while the flow waits.
    static Task<void> run(std::shared_ptr<ViewCollapse> self, GUIEnvironment& gui, ScreenContext* context);

private:
    bool _collapsing = false;
};

}  // namespace morvalen
