/*
 * Lets tests run the panel factory without real panels. While a StandInBuilders object lives, a
 * factory request for one of its classes yields a StandInPanel, which copies the request's mode,
 * list kind and message bus into public fields for the test to inspect. The registrations go into
 * the factory's static registry, so they reach beyond the object that made them and end with its
 * destructor.
 */
#pragma once

// What the panel framework's tests share: a stand-in panel controller and the builders that
// register it for chosen panel classes while a test runs.

#include <memory>
#include <string>
#include <vector>

#include "ui/panels/base_panel.h"
#include "ui/panels/panel_factory.h"

namespace morvalen::panel_testing {

// A controller that remembers what the factory gave it.
class StandInPanel : public BasePanel {
public:
    // The requested class goes into the panel's name, for example "StandIn:WishesPanel", so a test
    // can tell from the panel which class was asked for.
    explicit StandInPanel(const PanelBuildRequest& request)
        : BasePanel(request.environment, "StandIn:" + request.panelType, PanelEntity{request.entity, request.lectures}),
          mode(request.mode),
          listKind(request.listKind),
          bus(request.messageBus) {}

    // The bus is reported only for a request that had a list kind; otherwise the answer is null
    // even though the field below still holds the bus. The returned pointer is not owning and is
    // good only as long as something shares the bus.
    const MessageBus* keptMessageBus() const override { return listKind.empty() ? nullptr : bus.get(); }

    std::string mode;
    std::string listKind;
    std::shared_ptr<MessageBus> bus;
};

// Registers the stand-in for the given panel classes while it lives.
class StandInBuilders {
public:
    explicit StandInBuilders(std::vector<std::string> classes) : _classes(std::move(classes)) {
        // The names are kept in the member because the destructor needs the same list to undo each
        // registration.
        for (const auto& panelClass : _classes) {
            PanelFactory::registerBuilder(
                panelClass, [](const PanelBuildRequest& request) { return std::make_shared<StandInPanel>(request); });
        }
    }
    ~StandInBuilders() {
        // Registers an empty builder under each name. Builders present before the constructor ran
        // are not remembered or put back.
        for (const auto& panelClass : _classes) PanelFactory::registerBuilder(panelClass, nullptr);
    }
    // A copy would have its own destructor, which would clear the registrations while the first
    // object still relies on them.
    StandInBuilders(const StandInBuilders&) = delete;
    StandInBuilders& operator=(const StandInBuilders&) = delete;

private:
    std::vector<std::string> _classes;
};

// Every class the factory's table can build.
inline std::vector<std::string> everyPanelClass() {
    // Written out by hand, so a class added to the factory has to be added here too. Not each name
    // ends in "Panel": RoomSelector and GroupSubLectureTabbedView, for instance.
    return {"ObjectGeneratorListPanel",
            "SummarizableStatisticsPanel",
            "SchoolStatisticsPanel",
            "SynchronisationPanel",
            "ItineraryPanel",
            "CourseOptionalLecturesPanel",
            "CourseOptionsPanel",
            "ProfessorOptionsPanel",
            "GroupLectureOptionsPanel",
            "EasyOptionsPanel",
            "ProfileManagementPanel",
            "LectureGeneralPanel",
            "CourseLectureConfigurationPanel",
            "AllGroupsProfessorPanel",
            "GroupGeneralPanel",
            "LectureGroupPanel",
            "LectureRelationshipPanel",
            "SessionRelationsPanel",
            "FreeFormPanel",
            "SeminarsCyclesPanel",
            "TimeCollectionPanel",
            "MeetingPanel",
            "RoomSessionSelector",
            "StandByCandidateSelectPanel",
            "StandByTimeSlotAssignPanel",
            "StandByProfessorAssignPanel",
            "StandByTimeTablePanel",
            "WishesPanel",
            "FixSessionsPanel",
            "RoomSelector",
            "GroupLectureTabbedPanel",
            "GroupSubLectureTabbedView",
            "GroupLectureSubLecturesPanel",
            "CourseLectureSubLecturesPanel",
            "GroupSubLecturePanel"};
}

}  // namespace morvalen::panel_testing
