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
class MessagesHook;

// Creates a meeting with its first session in the document's school and says so; answers it,
// or null when cancelled.
class AddMeetingDialog {
public:
    static Task<std::shared_ptr<Meeting>> show(Gtk::Window& parent, Executor& executor, DataEnvironment& environment,
                                               MessagesHook* messages);
};

// Renames a meeting in place; answers it, or null. The school is read to refuse another
// meeting's name.
class EditMeetingDialog {
public:
    static Task<std::shared_ptr<Meeting>> show(Gtk::Window& parent, Executor& executor, DataEnvironment& environment,
                                               std::shared_ptr<Meeting> meeting);
};

}  // namespace morvalen
