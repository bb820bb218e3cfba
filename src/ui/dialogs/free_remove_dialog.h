#pragma once

#include <optional>
#include <string>

#include "board/board_dialogs.h"
#include "interfaces/task.h"

namespace Gtk {
class Window;
}

namespace morvalen {

class Executor;

// Asks whether the board's sessions are freed or removed: cancel (none), free, and the
// emphasised remove. Closing the dialog answers none. The texts come from the caller.
Task<std::optional<FreeRemoveChoice>> showFreeRemoveDialog(Gtk::Window* parent, Executor& executor, std::string title,
                                                           std::string message, std::string freeLabel,
                                                           std::string removeLabel, std::string cancelLabel);

}  // namespace morvalen
