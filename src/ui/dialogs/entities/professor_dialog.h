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

// Creates a teacher (name, seminar, profile) in the document's school; answers it, or null when
// cancelled. Failures of the creation go to messages and keep the dialog open.
class AddProfessorDialog {
public:
    static Task<std::shared_ptr<Professor>> show(Gtk::Window& parent, Executor& executor, DataEnvironment& environment,
                                                 MessagesHook* messages);
};

// Changes a teacher's name, seminar and profile in place; answers the teacher, or null. The
// summary of several failed checks goes to messages.
class EditProfessorDialog {
public:
    static Task<std::shared_ptr<Professor>> show(Gtk::Window& parent, Executor& executor, DataEnvironment& environment,
                                                 std::shared_ptr<Professor> professor, MessagesHook* messages);
};

}  // namespace morvalen
