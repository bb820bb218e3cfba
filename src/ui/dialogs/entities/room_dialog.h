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

// Creates a room (name, category) in the document's school; answers it, or null when cancelled.
class AddRoomDialog {
public:
    static Task<std::shared_ptr<RoomInstance>> show(Gtk::Window& parent, Executor& executor,
                                                    DataEnvironment& environment, MessagesHook* messages);
};

// Renames a room and changes its category in place; answers the room, or null.
class EditRoomDialog {
public:
    static Task<std::shared_ptr<RoomInstance>> show(Gtk::Window& parent, Executor& executor,
                                                    DataEnvironment& environment, std::shared_ptr<RoomInstance> room);
};

}  // namespace morvalen
