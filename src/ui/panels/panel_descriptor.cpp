/*
 * Decides which detail panels a tree node offers, in what order, and what their tabs are called. A
 * fixed table, built on first use, maps each listed node type to descriptors; callers get a sorted
 * copy, so they can change their list without touching the table. Titles are stored as keys and
 * turned into text only when asked for, with the string table passed in. The panel type strings
 * are what PanelFactory later matches, so a name changed here has to change there too.
 */
#include "ui/panels/panel_descriptor.h"

#include <algorithm>
#include <functional>
#include <map>
#include <utility>

#include "generated/s.h"

namespace morvalen {
namespace {

using Table = std::map<TreeNodeType, std::vector<PanelDescriptor>>;

// Built once, on the first call, and constant afterwards. The number in each entry is its
// priority, which decides the tab order; the position in the list matters only between equal
// numbers.
const Table& mapping() {
    static const Table table = [] {
        using T = TreeNodeType;
        Table t;
        // Angle brackets in names such as ObjectGeneratorList<Course> are plain text, not
        // templates; the factory searches for them to find the kind of list.
        t[T::school] = {{"FreeFormPanel", "comments", 5},
                        {"SchoolStatisticsPanel", "statistics", 4},
                        {"SeminarsCyclesPanel", "groupings", 3},
                        {"TimeCollectionPanel", "timeCollections", 2}};
        t[T::professor] = {{"FixSessionsPanel", "timetable", 4},
                           {"ProfessorOptionsPanel", "options", 3},
                           {"SummarizableStatisticsPanel", "statistics", 2},
                           {"WishesPanel", "wishes", 1}};
        t[T::group] = {{"FixSessionsPanel", "timetable", 5},
                       {"GroupGeneralPanel", "general", 4},
                       {"SummarizableStatisticsPanel", "statistics", 3},
                       {"RoomSelector", "rooms", 1}};
        t[T::course] = {{"CourseOptionsPanel", "options", 2}, {"CourseOptionalLecturesPanel", "optionalLectures", 1}};
        t[T::room] = {{"FixSessionsPanel", "timetable", 4},
                      {"SummarizableStatisticsPanel", "statistics", 2},
                      {"WishesPanel", "wishes", 1}};
        t[T::meeting] = {{"FixSessionsPanel", "timetable", 3},
                         {"LectureGeneralPanel", "professors", 2},
                         {"WishesPanel", "wishes", 1},
                         {"RoomSelector", "rooms", 0}};
        t[T::courseLecture] = {{"CourseLectureConfigurationPanel", "general", 6},
                               {"AllGroupsProfessorPanel", "assignAllGroups", 5},
                               {"LectureRelationshipPanel", "relationships", 4},
                               {"RoomSelector", "rooms", 3},
                               {"WishesPanel", "wishes", 1}};
        // The empty key gives a tab without a title, because localizedPanelTitle hands unknown
        // keys back as they are.
        t[T::groupLecture] = {{"GroupLectureTabbedView", "", 1}};
        t[T::courseMultiLecture] = {{"CourseLectureConfigurationPanel", "general", 6},
                                    {"CourseLectureSubLecturesTab", "sublectures", 5},
                                    {"LectureRelationshipPanel", "relationships", 4},
                                    {"WishesPanel", "wishes", 1}};
        t[T::groupMultiLecture] = {{"FixSessionsPanel", "timetable", 4},
                                   {"GroupLectureSubLecturesTab", "sublectures", 3},
                                   {"LectureRelationshipPanel", "relationships", 2},
                                   {"GroupLectureOptionsPanel", "options", 1}};
        t[T::courseSubLecture] = {{"LectureGeneralPanel", "general", 3}, {"RoomSelector", "rooms", 1}};
        t[T::groupSubLecture] = {{"GroupSubLectureTabbedView", "", 1}};
        t[T::courses] = {{"ObjectGeneratorList<Course>", "courses", 1}};
        t[T::groups] = {{"ObjectGeneratorList<StudentGroup>", "groups", 1}};
        t[T::lectures] = {{"ObjectGeneratorList<Lecture>", "lectures", 1},
                          {"LectureProfileManagementPanel", "profiles", 0}};
        t[T::professors] = {{"ObjectGeneratorList<Professor>", "professors", 1},
                            {"ProfessorProfileManagementPanel", "profiles", 0}};
        t[T::rooms] = {{"ObjectGeneratorList<Room>", "rooms", 1}};
        t[T::meetings] = {{"ObjectGeneratorList<Meeting>", "meetings", 1}};
        t[T::standbys] = {{"ObjectGeneratorList<StandBy>", "standbys", 1}};
        t[T::manyLectures] = {{"SynchronisationPanel", "synchronisation", 1}};
        t[T::standby] = {{"StandByCandidateSelectPanel", "candidates", 4},
                         {"StandByTimeSlotAssignPanel", "timeSlots", 3},
                         {"StandByProfessorAssignPanel", "professors", 2},
                         {"StandByTimeTablePanel", "timetable", 1}};
        return t;
    }();
    return table;
}

}  // namespace

// Leaves the priority out because equality does: two descriptors for FixSessionsPanel with the key
// timetable are equal at priorities 4 and 5 and must hash alike. XOR ignores order, so swapping
// type and key gives the same hash, which is a mere collision since equality still tells them
// apart.
std::size_t PanelDescriptor::hashCode() const {
    return std::hash<std::string>{}(_panelType) ^ std::hash<std::string>{}(_titleKey);
}

std::vector<PanelDescriptor> PanelConfiguration::getPanelsForNodeType(TreeNodeType nodeType) {
    const auto found = mapping().find(nodeType);
    // A node type without a table entry has no panels. Using find rather than the index operator
    // also keeps the constant table from needing an insertion.
    if (found == mapping().end()) return {};
    std::vector<PanelDescriptor> panels = found->second;
    // The comparison is strict, as sorting requires, and puts larger numbers first: priorities 1,
    // 4, 2 come out as 4, 2, 1. A stable sort is what keeps equal priorities in table order.
    std::stable_sort(panels.begin(), panels.end(),
                     [](const PanelDescriptor& a, const PanelDescriptor& b) { return a.priority() > b.priority(); });
    return panels;
}

std::string localizedPanelTitle(const S& s, const std::string& titleKey) {
    using Title = std::string (S::*)() const;
    // Holds pointers to member functions rather than texts, so this static table can serve every
    // language: the text is fetched from the S passed in on each call. Two keys may share one
    // title, as assignAllGroups and professors do. A key used in the mapping but left out here
    // would appear on the tab as the raw key.
    static const std::pair<const char*, Title> titles[] = {
        {"comments", &S::panelTitleComments},
        {"statistics", &S::objectGeneratorListStatistics},
        {"groupings", &S::panelTitleGroupings},
        {"timeCollections", &S::panelTitleTimeCollections},
        {"options", &S::panelTitleOptions},
        {"optionalLectures", &S::panelTitleOptionalLectures},
        {"timetable", &S::timetable},
        {"general", &S::panelTitleGeneral},
        {"sublectures", &S::panelTitleSublectures},
        {"groups", &S::groups},
        {"profiles", &S::panelTitleProfiles},
        {"relationships", &S::panelTitleRelationships},
        {"multiView", &S::panelTitleMultiView},
        {"standbys", &S::panelTitleStandbys},
        {"candidates", &S::panelTitleCandidates},
        {"timeSlots", &S::panelTitleTimeSlots},
        {"synchronisation", &S::panelTitleSynchronisation},
        {"wishes", &S::panelTitleWishes},
        {"assignAllGroups", &S::professors},
        {"professors", &S::professors},
        {"courses", &S::courses},
        {"lectures", &S::lectures},
        {"meetings", &S::meetings},
        {"rooms", &S::rooms},
    };
    // The comparison is exact and case-sensitive, and the first match ends the search.
    for (const auto& [key, title] : titles) {
        if (titleKey == key) return (s.*title)();
    }
    return titleKey;
}

}  // namespace morvalen
