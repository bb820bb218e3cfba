/*
 * Shows a list of one kind of object, with the kind picked by a string. The panel carries that
 * string, a type-erased configuration and the message bus; its registered view looks the string up
 * in a map of builders, and the one found restores the configuration's type and makes the widget.
 * The panel's state decides whether a widget already shown can serve the next panel.
 */
#include "ui/panels/entities/object_generator_list_panel.h"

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

// Makes the builder for one object type. The configuration must hold exactly
// EntityConfiguration<T>, otherwise any_cast throws std::bad_any_cast, so the list kind and the
// configuration have to be chosen together. The list object is local and ends with the call; its
// widget is what leaves.
template <typename T>
ObjectListWidgetBuilder objectListWidgetOf() {
    return [](const ObjectGeneratorListPanel& panel) {
        ObjectGeneratorList<T> list(std::any_cast<EntityConfiguration<T>>(panel.configuration()), panel.environment(),
                                    panel.messageBus());
        return list.takeWidget();
    };
}

// The listed kind of each panel to the list of that kind.
const std::map<std::string, ObjectListWidgetBuilder>& objectListKinds() {
    // Built on the first call and kept for the rest of the run. A new kind needs its entry here,
    // with the key spelled as in listKind.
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

// The list follows the tree selection itself: another list of its kind for the same window and
// document needs no new widget.
class ObjectGeneratorListPanelState : public BasePanelState {
public:
    using BasePanelState::BasePanelState;

    // Kind, environment and bus must all match; the configuration is not compared. Going from
    // "Room" to "Room" in the same window and document keeps the widget, going from "Room" to
    // "Course" does not, nor does a panel of another type.
    bool canFollow(const BasePanel& panel) const override {
        const auto* next = dynamic_cast<const ObjectGeneratorListPanel*>(&panel);
        const auto* shown = dynamic_cast<const ObjectGeneratorListPanel*>(this->panel().get());
        return next != nullptr && shown != nullptr && next->listKind() == shown->listKind() &&
               next->environment() == shown->environment() && next->messageBus() == shown->messageBus();
    }
};

}  // namespace

ObjectGeneratorListPanel::ObjectGeneratorListPanel(std::shared_ptr<DataEnvironment> environment, std::string listKind,
                                                   std::any configuration, std::shared_ptr<MessageBus> messageBus)
    : BasePanel(std::move(environment), "ObjectGeneratorListPanel"),
      _listKind(std::move(listKind)),
      _configuration(std::move(configuration)),
      _messageBus(std::move(messageBus)) {}

// shared_from_this() requires that a shared_ptr already owns the panel, as the registered builder
// ensures with make_shared.
std::unique_ptr<BasePanelState> ObjectGeneratorListPanel::createState() {
    return std::make_unique<ObjectGeneratorListPanelState>(shared_from_this());
}

void ObjectGeneratorListPanel::registerPanel() {
    PanelFactory::registerBuilder("ObjectGeneratorListPanel", [](const PanelBuildRequest& request) {
        return std::make_shared<ObjectGeneratorListPanel>(request.environment, request.listKind, request.configuration,
                                                          request.messageBus);
    });
    PanelViews::registerView<ObjectGeneratorListPanel>([](const std::shared_ptr<BasePanel>& panel) {
        const auto list = std::static_pointer_cast<ObjectGeneratorListPanel>(panel);
        PanelView view;
        view.state = list->createState();
        const auto kind = objectListKinds().find(list->listKind());
        // An unknown kind leaves the view with its state but sets no widget.
        if (kind != objectListKinds().end()) view.widget = kind->second(*list);
        return view;
    });
}

}  // namespace morvalen
