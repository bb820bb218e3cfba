#pragma once

#include <any>
#include <memory>
#include <string>

#include "ui/panels/base_panel.h"

namespace morvalen {

struct PanelBuildRequest;

// The detail panel of a list node of the school tree (all courses, groups, lectures, teachers,
// rooms, meetings, stand-bys): the object list of its kind and nothing around it. It keeps the
// window's bus, so the panel cache never hands one window's list to another.
class ObjectGeneratorListPanel : public BasePanel {
public:
    // listKind: "Professor", "Room", "Course", "Meeting", "StandBy", "StudentGroup" or
    // "CourseLecture"; configuration: the EntityConfiguration of that kind.
    ObjectGeneratorListPanel(std::shared_ptr<DataEnvironment> environment, std::string listKind, std::any configuration,
                             std::shared_ptr<MessageBus> messageBus);

    const std::string& listKind() const noexcept { return _listKind; }
    const std::any& configuration() const noexcept { return _configuration; }
    const std::shared_ptr<MessageBus>& messageBus() const noexcept { return _messageBus; }
    const MessageBus* keptMessageBus() const override { return _messageBus.get(); }
    // A state that goes on with the list of the same kind, window and document, so the list
    // keeps its search, sort and scroll when the tree sends its selection again.
    std::unique_ptr<BasePanelState> createState() override;

    // Installs the panel's builder in the panel factory and its view in the panel views.
    static void registerPanel();

private:
    std::string _listKind;
    std::any _configuration;
    std::shared_ptr<MessageBus> _messageBus;
};

}  // namespace morvalen
