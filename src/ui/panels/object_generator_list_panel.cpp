/*
 * Connects a generic list panel to the typed list widget for the kind it names. registerPanel
 * stores two functions: one builds the panel from a request, the other turns a panel into a view
 * with a state and a widget. The view function looks the kind up in a table whose entries each
 * build an ObjectGeneratorList for one entity type from the panel's type-erased configuration.
 */
#include "ui/panels/object_generator_list_panel.h"

#include <gtkmm.h>

#include <functional>
#include <map>
#include <utility>

#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/stand_by.h"
#include "objects/student_group.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/panel_views.h"
#include "ui/widgets/object_generator_list.h"

namespace morvalen {
namespace {

using ObjectListWidgetBuilder = std::function<std::unique_ptr<Gtk::Widget>(const ObjectGeneratorListPanel&)>;

template <typename T>
ObjectListWidgetBuilder objectListWidgetOf() {
    return [](const ObjectGeneratorListPanel& panel) {
        // The configuration must hold exactly EntityConfiguration<T> for the T of this kind;
        // std::any_cast throws std::bad_any_cast for anything else. The list object is local, so
        // its widget is taken out before it goes out of scope.
        ObjectGeneratorList<T> list(std::any_cast<EntityConfiguration<T>>(panel.configuration()), panel.environment(),
                                    panel.messageBus());
        return list.takeWidget();
    };
}

// The listed kind of each panel to the list of that kind.
const std::map<std::string, ObjectListWidgetBuilder>& objectListKinds() {
    static const std::map<std::string, ObjectListWidgetBuilder> kinds = {
        {"Professor", objectListWidgetOf<Professor>()},
        {"Room", objectListWidgetOf<RoomInstance>()},
        {"Course", objectListWidgetOf<Course>()},
        {"Meeting", objectListWidgetOf<Meeting>()},
        {"StandBy", objectListWidgetOf<StandBy>()},
        {"StudentGroup", objectListWidgetOf<StudentGroup>()},
        {"CourseLecture", objectListWidgetOf<CourseLecture>()},
    };
    return kinds;
}

}  // namespace

ObjectGeneratorListPanel::ObjectGeneratorListPanel(std::shared_ptr<DataEnvironment> environment, std::string listKind,
                                                   std::any configuration, std::shared_ptr<MessageBus> messageBus)
    : BasePanel(std::move(environment), "ObjectGeneratorListPanel"),
      _listKind(std::move(listKind)),
      _configuration(std::move(configuration)),
      _messageBus(std::move(messageBus)) {}

void ObjectGeneratorListPanel::registerPanel() {
    PanelFactory::registerBuilder("ObjectGeneratorListPanel", [](const PanelBuildRequest& request) {
        return std::make_shared<ObjectGeneratorListPanel>(request.environment, request.listKind, request.configuration,
                                                          request.messageBus);
    });
    PanelViews::registerView<ObjectGeneratorListPanel>([](const std::shared_ptr<BasePanel>& panel) {
        const auto list = std::static_pointer_cast<ObjectGeneratorListPanel>(panel);
        PanelView view;
        view.state = list->createState();
        // The lookup is by exact text: "Room" finds the RoomInstance list, while "room" finds
        // nothing and leaves the view with its state but no widget set here.
        const auto kind = objectListKinds().find(list->listKind());
        if (kind != objectListKinds().end()) view.widget = kind->second(*list);
        return view;
    });
}

}  // namespace morvalen
