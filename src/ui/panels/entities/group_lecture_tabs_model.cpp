#include "ui/panels/entities/group_lecture_tabs_model.h"

#include "objects/group_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"

namespace morvalen::group_lecture_tabs {

std::vector<PanelDescriptor> forGroupLecture(const GroupLecture& lecture) {
    const bool taken = lecture.shouldShowAllPanels();
    const bool multi = dynamic_cast<const GroupMultiLecture*>(&lecture) != nullptr;
    const bool synchronised = lecture.numSynchronisations > 0;
    std::vector<PanelDescriptor> tabs;
    if (taken) tabs.emplace_back("FixSessionsPanel", "timetable", 6);
    tabs.emplace_back("GroupLectureOptionsPanel", "options", 5);
    if (taken && !multi) {
        tabs.emplace_back("LectureGeneralPanel", "professors", 4);
        tabs.emplace_back("RoomSelector", "rooms", 3);
    }
    if (taken) tabs.emplace_back("LectureRelationshipPanel", "relationships", 2);
    if (taken && synchronised) tabs.emplace_back("SynchronisationPanel", "synchronisation", 1);
    return tabs;
}

std::vector<PanelDescriptor> forGroupSubLecture(const GroupSubLecture& subLecture) {
    std::vector<PanelDescriptor> tabs{{"GroupSubLecturePanel", "options", 3}};
    if (subLecture.isDoOptional()) {
        tabs.emplace_back("LectureGeneralPanel", "professors", 2);
        tabs.emplace_back("RoomSelector", "rooms", 1);
    }
    return tabs;
}

int keptTab(const std::vector<PanelDescriptor>& before, int shown, const std::vector<PanelDescriptor>& after) {
    if (shown < 0 || shown >= static_cast<int>(before.size())) return 0;
    const auto& type = before[static_cast<std::size_t>(shown)].panelType();
    for (std::size_t index = 0; index < after.size(); ++index) {
        if (after[index].panelType() == type) return static_cast<int>(index);
    }
    return 0;
}

}  // namespace morvalen::group_lecture_tabs
