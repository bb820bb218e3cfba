/*
 * Gathers the program's panel classes in one place and calls the static registerPanel of each, so
 * that a caller needs a single function and none of the panel headers. The function keeps no state
 * and returns nothing; what a registration involves is left to the panel class itself.
 */
#include "ui/panels/program_panels.h"

#include "ui/panels/entities/course_lecture_configuration_panel.h"
#include "ui/panels/entities/course_optional_lectures_panel.h"
#include "ui/panels/entities/group_lecture_tabbed_panel.h"
#include "ui/panels/entities/meeting_panel.h"
#include "ui/panels/entities/object_generator_list_panel.h"
#include "ui/panels/entities/stand_by_panels.h"
#include "ui/panels/entities/sub_lecture_panels.h"
#include "ui/panels/options/group_lecture_options_form.h"
#include "ui/panels/options/options_panels.h"
#include "ui/panels/planning/fix_sessions_panel.h"
#include "ui/panels/planning/itinerary_panel.h"
#include "ui/panels/planning/statistics_panels.h"
#include "ui/panels/planning/wishes_panel.h"
#include "ui/panels/profiles/profile_management_panel.h"
#include "ui/panels/school/free_form_panel.h"
#include "ui/panels/school/seminars_cycles_panel.h"
#include "ui/panels/school/time_collection_panel.h"
#include "ui/panels/sync/lecture_relationship_panel.h"
#include "ui/panels/sync/synchronisation_panel.h"
#include "ui/panels/teaching/all_groups_professor_panel.h"
#include "ui/panels/teaching/group_general_panel.h"
#include "ui/panels/teaching/lecture_general_panel.h"
#include "ui/panels/teaching/room_selector.h"
#include "ui/panels/teaching/room_session_selector.h"

namespace morvalen {

// The calls run in the order written and nothing is caught here, so an exception from one panel
// would leave those after it unregistered. A new panel needs its header included above and a call
// of its own in this list. There are fewer headers than calls, since one header can supply several
// panel classes.
void registerProgramPanels(const std::string& assetsDirectory) {
    FixSessionsPanel::registerPanel();
    FreeFormPanel::registerPanel();
    SchoolStatisticsPanel::registerPanel();
    SummarizableStatisticsPanel::registerPanel();
    ItineraryPanel::registerPanel();
    MeetingPanel::registerPanel();
    StandByCandidateSelectPanel::registerPanel();
    StandByTimeSlotAssignPanel::registerPanel();
    StandByProfessorAssignPanel::registerPanel();
    StandByTimeTablePanel::registerPanel();
    WishesPanel::registerPanel();
    // The only registration that takes an argument: the assets directory is passed on to this
    // panel, and the others are registered without it.
    ProfileManagementPanel::registerPanel(assetsDirectory);
    SynchronisationPanel::registerPanel();
    LectureRelationshipPanel::registerPanel();
    ObjectGeneratorListPanel::registerPanel();
    CourseOptionsPanel::registerPanel();
    ProfessorOptionsPanel::registerPanel();
    GroupLectureOptionsPanel::registerPanel();
    EasyOptionsPanel::registerPanel();
    GroupLectureOptionsForm::registerPanel();
    SeminarsCyclesPanel::registerPanel();
    CourseOptionalLecturesPanel::registerPanel();
    CourseLectureConfigurationPanel::registerPanel();
    CourseLectureSubLecturesPanel::registerPanel();
    GroupLectureSubLecturesPanel::registerPanel();
    GroupSubLecturePanel::registerPanel();
    GroupLectureTabbedPanel::registerPanel();
    GroupSubLectureTabbedView::registerPanel();
    LectureGeneralPanel::registerPanel();
    GroupGeneralPanel::registerPanel();
    AllGroupsProfessorPanel::registerPanel();
    RoomSelector::registerPanel();
    RoomSessionSelector::registerPanel();
    TimeCollectionPanel::registerPanel();
}

}  // namespace morvalen
