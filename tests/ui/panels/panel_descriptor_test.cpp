/*
 * Checks the panel table and the descriptors it is made of. The configuration maps a node type to
 * descriptors sorted by falling priority, and each lookup must give a list the caller may change
 * freely. A descriptor carries a panel type and a title key, and localizedPanelTitle turns that
 * key into text for the language of the given S.
 */
#include "ui/panels/panel_descriptor.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/localization/lookup_s.h"

namespace morvalen {
namespace {

// Keeps the order of the input, so comparing the result checks the sorting as well as the
// membership.
std::vector<std::string> typesOf(const std::vector<PanelDescriptor>& panels) {
    std::vector<std::string> types;
    for (const auto& panel : panels) types.push_back(panel.panelType());
    return types;
}

TEST(PanelConfiguration, ListsEachNodeTypesPanelsHighestPriorityFirst) {
    EXPECT_EQ(typesOf(PanelConfiguration::getPanelsForNodeType(TreeNodeType::courseLecture)),
              (std::vector<std::string>{"CourseLectureConfigurationPanel", "AllGroupsProfessorPanel",
                                        "LectureRelationshipPanel", "RoomSelector", "WishesPanel"}));
    const auto groupLecture = PanelConfiguration::getPanelsForNodeType(TreeNodeType::groupLecture);
    ASSERT_EQ(groupLecture.size(), 1u);
    EXPECT_EQ(groupLecture.front().panelType(), "GroupLectureTabbedView");
    EXPECT_EQ(groupLecture.front().titleKey(), "");
    // Every node type has panels; a priority of 0 comes last.
    for (int index = 0; index < treeNodeTypeCount; ++index) {
        EXPECT_FALSE(PanelConfiguration::getPanelsForNodeType(static_cast<TreeNodeType>(index)).empty()) << index;
    }
    EXPECT_EQ(PanelConfiguration::getPanelsForNodeType(TreeNodeType::meeting).back().panelType(), "RoomSelector");
}

TEST(PanelConfiguration, ChangingAReturnedListLeavesTheTableAlone) {
    auto panels = PanelConfiguration::getPanelsForNodeType(TreeNodeType::school);
    // Priority 99 and the reversal below would both show in the second lookup if the list were
    // shared with the table.
    panels.emplace_back("Extra", "", 99);
    std::reverse(panels.begin(), panels.end());
    EXPECT_EQ(typesOf(PanelConfiguration::getPanelsForNodeType(TreeNodeType::school)),
              (std::vector<std::string>{"FreeFormPanel", "SchoolStatisticsPanel", "SeminarsCyclesPanel",
                                        "TimeCollectionPanel"}));
}

TEST(PanelDescriptor, EqualityIgnoresThePriority) {
    const PanelDescriptor a("WishesPanel", "wishes", 1);
    const PanelDescriptor b("WishesPanel", "wishes", 7);
    EXPECT_EQ(a, b);
    // Equal descriptors must hash alike, or hashed containers would treat them as different keys.
    EXPECT_EQ(a.hashCode(), b.hashCode());
    // Type and priority match a here, so the title key alone makes the difference.
    EXPECT_FALSE(a == PanelDescriptor("WishesPanel", "rooms", 1));
}

TEST(LocalizedPanelTitle, ReadsTheTableOfTheGivenLanguage) {
    const S english = lookupS("en");
    EXPECT_EQ(localizedPanelTitle(english, "assignAllGroups"), "Professors");
    EXPECT_EQ(localizedPanelTitle(english, "professors"), "Professors");
    EXPECT_EQ(localizedPanelTitle(english, "statistics"), "Statistics");
    EXPECT_EQ(localizedPanelTitle(english, "multiView"), "Multi-View");
    EXPECT_EQ(localizedPanelTitle(english, "Options"), "Options");
    EXPECT_EQ(localizedPanelTitle(english, ""), "");
    const S german = lookupS("de");
    EXPECT_EQ(localizedPanelTitle(german, "wishes"), german.panelTitleWishes());
    // Rules out that the raw key is handed back in place of a translation.
    EXPECT_NE(localizedPanelTitle(german, "wishes"), "wishes");
}

}  // namespace
}  // namespace morvalen
