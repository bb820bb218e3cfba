/*
 * Decides which tabs a lecture or sub-lecture shows and which one stays in front when that set
 * changes, as plain data without widgets. Both list functions copy descriptors out of one shared
 * table in display order, so a caller can compare two lists and search them by panel type.
 */
#include "ui/panels/entities/group_lecture_tabs_model.h"

#include "objects/group_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"

namespace morvalen::group_lecture_tabs {

namespace {

// Built once: copies of whole descriptors also keep GCC 12 from a false bounds warning on the
// short literals.
const PanelDescriptor& groupLectureTab(int which) {
    // The positions must match GroupLectureTabIndex below; the lookup has no range check.
    static const std::vector<PanelDescriptor> tabs = {
        PanelDescriptor(std::string("FixSessionsPanel"), std::string("timetable"), 6),
        PanelDescriptor(std::string("GroupLectureOptionsPanel"), std::string("options"), 5),
        PanelDescriptor(std::string("LectureGeneralPanel"), std::string("professors"), 4),
        PanelDescriptor(std::string("RoomSelector"), std::string("rooms"), 3),
        PanelDescriptor(std::string("LectureRelationshipPanel"), std::string("relationships"), 2),
        PanelDescriptor(std::string("SynchronisationPanel"), std::string("synchronisation"), 1),
        PanelDescriptor(std::string("GroupSubLecturePanel"), std::string("options"), 3),
    };
    return tabs[static_cast<std::size_t>(which)];
}

enum GroupLectureTabIndex {
    timetableTab,
    optionsTab,
    professorsTab,
    roomsTab,
    relationshipsTab,
    synchronisationTab,
    subLectureOptionsTab
};

}  // namespace

std::vector<PanelDescriptor> forGroupLecture(const GroupLecture& lecture) {
    const bool taken = lecture.shouldShowAllPanels();
    const bool multi = dynamic_cast<const GroupMultiLecture*>(&lecture) != nullptr;
    const bool synchronised = lecture.numSynchronisations > 0;
    std::vector<PanelDescriptor> tabs;
    if (taken) tabs.push_back(groupLectureTab(timetableTab));
    tabs.push_back(groupLectureTab(optionsTab));
    // A taken, synchronised lecture that is not a multi-lecture gets all six tabs; a taken,
    // synchronised multi-lecture gets four, without these two; a lecture that is not taken has
    // Options alone.
    if (taken && !multi) {
        tabs.push_back(groupLectureTab(professorsTab));
        tabs.push_back(groupLectureTab(roomsTab));
    }
    if (taken) tabs.push_back(groupLectureTab(relationshipsTab));
    if (taken && synchronised) tabs.push_back(groupLectureTab(synchronisationTab));
    return tabs;
}

std::vector<PanelDescriptor> forGroupSubLecture(const GroupSubLecture& subLecture) {
    // The options entry has its own panel type here, while Professors and Rooms reuse the
    // lecture's entries.
    std::vector<PanelDescriptor> tabs{groupLectureTab(subLectureOptionsTab)};
    if (subLecture.isDoOptional()) {
        tabs.push_back(groupLectureTab(professorsTab));
        tabs.push_back(groupLectureTab(roomsTab));
    }
    return tabs;
}

int keptTab(const std::vector<PanelDescriptor>& before, int shown, const std::vector<PanelDescriptor>& after) {
    // The notebook reports -1 when it has no page. An empty new list also gives 0, so the caller
    // must still check the range.
    if (shown < 0 || shown >= static_cast<int>(before.size())) return 0;
    const auto& type = before[static_cast<std::size_t>(shown)].panelType();
    for (std::size_t index = 0; index < after.size(); ++index) {
        if (after[index].panelType() == type) return static_cast<int>(index);
    }
    return 0;
}

}  // namespace morvalen::group_lecture_tabs
