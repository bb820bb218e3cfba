#pragma once

#include <gtkmm/widget.h>

namespace morvalen {

// Removes a widget's running tick callback from its C++ destructor and forgets its id. When the
// toolkit destroyed the widget first (its window went), the callbacks went with it and the
// wrapper no longer has an object to ask: then only the id is forgotten.
inline void removeTickCallback(Gtk::Widget& widget, guint& id) {
    if (id != 0 && widget.gobj() != nullptr) {
        widget.remove_tick_callback(id);
    }
    id = 0;
}

}  // namespace morvalen
