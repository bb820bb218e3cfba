/*
 * Builds an ObjectGeneratorList of professors from the environment and the bus and packs its
 * widget into the given box. The list object is local to fill(), so the widget is released from it
 * and handed to GTK's ownership.
 */
#include "ui/panels/entities/professor_list_view.h"

#include <gtkmm.h>

#include "objects/professor.h"
#include "ui/config/entity_configs/professor_config.h"
#include "ui/widgets/object_generator_list.h"

namespace morvalen {

void ProfessorListView::fill(Gtk::Box& place, std::shared_ptr<DataEnvironment> environment,
                             std::shared_ptr<MessageBus> bus) {
    ObjectGeneratorList<Professor> list(professorConfig(), std::move(environment), std::move(bus));
    Gtk::Widget* widget = Gtk::manage(list.takeWidget().release());
    widget->set_margin_top(16);
    widget->set_margin_bottom(16);
    widget->set_margin_start(16);
    widget->set_margin_end(16);
    place.pack_start(*widget, true, true);
    widget->show_all();
}

}  // namespace morvalen
