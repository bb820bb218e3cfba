#pragma once

#include <string>

#include "interfaces/task.h"

namespace Gtk {
class Window;
}

namespace morvalen {

class Executor;

// Tells the outcome of a copy or of free/remove; completes when closed.
Task<void> showCopyResultDialog(Gtk::Window* parent, Executor& executor, std::string title, std::string message,
                                std::string closeLabel);

}  // namespace morvalen
