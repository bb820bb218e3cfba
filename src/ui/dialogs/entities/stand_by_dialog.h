#pragma once

#include <memory>

#include "interfaces/task.h"
#include "objects/model_fwd.h"

namespace Gtk {
class Window;
}

namespace morvalen {

class DataEnvironment;
class Executor;

// Creates a stand-by duty (name, type) in the document's school; answers the stand-by the school
// holds, or null when cancelled.
class AddStandByDialog {
public:
    static Task<std::shared_ptr<StandBy>> show(Gtk::Window& parent, Executor& executor, DataEnvironment& environment);
};

}  // namespace morvalen
