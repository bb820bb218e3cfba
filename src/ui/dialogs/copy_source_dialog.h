#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "interfaces/task.h"
#include "objects/model_fwd.h"

namespace Gtk {
class Window;
}

namespace morvalen {

class Executor;

// Lets the user choose the object to copy from: a hint and one dense row per candidate (at most
// 400 px of list, scrolling beyond); a tapped row answers it, cancel or closing answers none.
Task<std::shared_ptr<MVObject>> showCopySourcePicker(Gtk::Window* parent, Executor& executor, std::string title,
                                                     std::string hint,
                                                     std::vector<std::shared_ptr<MVObject>> candidates,
                                                     std::function<std::string(const MVObject&)> labelOf,
                                                     std::string cancelLabel);

}  // namespace morvalen
