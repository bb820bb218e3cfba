#pragma once

#include <memory>

namespace Gtk {
class Box;
}

namespace morvalen {

class DataEnvironment;
class MessageBus;

// The teachers' list filling a whole document window (the professor management view), 16 pixels
// from its edges.
class ProfessorListView {
public:
    ProfessorListView() = delete;
    // Puts a new teachers' list into place (which owns it from then on).
    static void fill(Gtk::Box& place, std::shared_ptr<DataEnvironment> environment, std::shared_ptr<MessageBus> bus);
};

}  // namespace morvalen
