/*
 * Checks which tabs a group lecture or one part of a multi-lecture gets, and which tab stays
 * chosen when that set changes. The tab functions are called directly on domain objects, without
 * widgets. Tab sets are compared as ordered lists of localized titles, while the choice of tab is
 * tested on hand-written descriptors.
 */
#include "ui/panels/entities/group_lecture_tabs_model.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "generated/s.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/student_group.h"
#include "support/lecture_panel_fakes.h"
#include "support/multi_lecture_school.h"

namespace morvalen {
namespace {

std::vector<std::string> groupLectureTabTitles(const std::vector<PanelDescriptor>& tabs) {
    std::vector<std::string> titles;
    for (const auto& tab : tabs) titles.push_back(localizedPanelTitle(S::of(), tab.titleKey()));
    return titles;
}

TEST(GroupLectureTabs, TheTabsFollowWhetherTheGroupTakesTheLectureItsFormAndItsSynchronisation) {
    auto school = lecture_testing::demoLectureSchool();
    auto maths = lecture_testing::lectureNamed(*lecture_testing::courseNamed(*school, "Secondary 3"), "Mathematics");
    auto groupLecture = maths->groupLectures().front();
    EXPECT_EQ(groupLectureTabTitles(group_lecture_tabs::forGroupLecture(*groupLecture)),
              (std::vector<std::string>{"Timetable", "Options", "Professors", "Rooms", "Relationships"}));
    // The extra tab appears with the first synchronisation and comes last. The count goes back to
    // 0 afterwards so that it cannot affect the next case.
    groupLecture->numSynchronisations = 1;
    EXPECT_EQ(groupLectureTabTitles(group_lecture_tabs::forGroupLecture(*groupLecture)).back(), "Synchronisation");
    groupLecture->numSynchronisations = 0;

    // Both settings are needed: the lecture is made optional and this group is opted out. What
    // remains is the Options tab.
    maths->optional = true;
    groupLecture->setDoOptional(false);
    EXPECT_EQ(groupLectureTabTitles(group_lecture_tabs::forGroupLecture(*groupLecture)),
              std::vector<std::string>{"Options"});

    // A multi-lecture has no Professors or Rooms tab of its own; its branches carry those two
    // instead, and have no Timetable or Relationships.
    testing::MultiLectureSchool built;
    const auto multi = built.multiOf(11);
    EXPECT_EQ(groupLectureTabTitles(group_lecture_tabs::forGroupLecture(*multi)),
              (std::vector<std::string>{"Timetable", "Options", "Relationships"}));
    const auto branch = built.branch(11, 1);
    EXPECT_EQ(groupLectureTabTitles(group_lecture_tabs::forGroupSubLecture(*branch)),
              (std::vector<std::string>{"Options", "Professors", "Rooms"}));
    branch->setDoOptional(false);
    EXPECT_EQ(groupLectureTabTitles(group_lecture_tabs::forGroupSubLecture(*branch)),
              std::vector<std::string>{"Options"});
}

TEST(GroupLectureTabs, AChangedSetKeepsTheTabOfTheSamePanelElseTheFirst) {
    const std::vector<PanelDescriptor> taken = {{"FixSessionsPanel", "timetable", 6},
                                                {"GroupLectureOptionsPanel", "options", 5},
                                                {"LectureGeneralPanel", "professors", 4}};
    const std::vector<PanelDescriptor> left = {{"GroupLectureOptionsPanel", "options", 5}};
    // Tabs are matched by panel, not by position: Options moves from index 1 to 0, and back from 0
    // to 1 in the next line. Professors at index 2 has no match in the short list, and -1 names no
    // tab, so both fall back to 0.
    EXPECT_EQ(group_lecture_tabs::keptTab(taken, 1, left), 0);
    EXPECT_EQ(group_lecture_tabs::keptTab(left, 0, taken), 1);
    EXPECT_EQ(group_lecture_tabs::keptTab(taken, 2, left), 0);
    EXPECT_EQ(group_lecture_tabs::keptTab(taken, -1, taken), 0);
}

}  // namespace
}  // namespace morvalen
