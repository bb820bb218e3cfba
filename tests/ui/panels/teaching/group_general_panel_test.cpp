/*
 * Checks two panels about student groups. The first keeps a group's single tutor: assigning or
 * removing one changes the group and the teacher's own list of tutor groups together, while the
 * lists of free and assigned tutors follow. Its teacher list is a copy that is read anew on
 * request. The second finds the groups behind a lecture, a session or a multi-session and makes a
 * card with the student count for each.
 */
#include "ui/panels/teaching/group_general_panel.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "objects/sessions/multi_session.h"
#include "support/teaching_document.h"

namespace morvalen {
namespace {

using testing::TeachingDocument;
using Names = std::vector<std::string>;

// Teachers Ann (1), Ben (2), Cid (3). Course "Year 1": group G (41) tutored by Ann, group H (42)
// whose tutor id names no teacher, and a group without a name (43). Maths 12 (G, session 101)
// and 22 (H, session 102).
constexpr const char* groupGeneralBody = R"({
    "nextLectureId": 20, "nextGroupLectureId": 100, "nextSessionId": 300, "nextProfessorId": 10,
    "professors": [{"id": 1, "name": "Ann", "tutorGroupIDs": ["41"]}, {"id": 2, "name": "Ben"},
                   {"id": 3, "name": "Cid"}],
    "courses": [{"id": 1, "name": "Year 1",
        "courseLectures": [{"id": 5, "name": "Maths", "sessionsPerWeek": 1, "groupLectureIDs": ["12", "22"]}],
        "studentGroups": [
            {"id": 41, "name": "G", "tutorProfessorID": "1", "groupLectures": [
                {"id": 12, "name": "Maths", "courseLectureID": "5", "sessionIDs": ["101"]}]},
            {"id": 42, "name": "H", "tutorProfessorID": "99", "groupLectures": [
                {"id": 22, "name": "Maths", "courseLectureID": "5", "sessionIDs": ["102"]}]},
            {"id": 43, "name": ""}]}],
    "sessions": [
        {"id": 101, "day": -1, "hour": -1, "length": 1, "status": 4, "lectureID": "12", "type": "SimpleLectureSession"},
        {"id": 102, "day": -1, "hour": -1, "length": 1, "status": 4, "lectureID": "22", "type": "SimpleLectureSession"}]
})";

struct GroupGeneralPanelTest : ::testing::Test {
    TeachingDocument document{groupGeneralBody};

    // Looks the group up by id in the loaded document, so the panel edits the same group object
    // that the tests read afterwards.
    GroupGeneralPanelState stateFor(std::int64_t groupId) {
        return GroupGeneralPanelState(
            std::make_shared<GroupGeneralPanel>(document.environment, document.group(groupId)));
    }
    static Names tutorGroups(const Professor& professor) { return professor.tutorGroupIDs(); }
};

TEST_F(GroupGeneralPanelTest, ANewTutorReplacesTheOldOneAndRemovingLeavesNone) {
    auto state = stateFor(41);
    const auto ann = document.teacher(1);
    const auto ben = document.teacher(2);
    EXPECT_EQ(TeachingDocument::names(state.assignedTutors()), Names{"Ann"});
    EXPECT_EQ(TeachingDocument::names(state.availableTutors()), (Names{"Ben", "Cid"}));
    EXPECT_EQ(state.selector().title(ProfessorSelectorModel::Side::available), "Available Tutors");

    // A group has one tutor, so assigning Ben also puts Ann back among the available ones.
    state.assignTutor(ben);
    EXPECT_EQ(TeachingDocument::names(state.assignedTutors()), Names{"Ben"});
    EXPECT_EQ(TeachingDocument::names(state.availableTutors()), (Names{"Ann", "Cid"}));
    // The selector model is what the widget shows, so it has to change along with the state's own
    // lists.
    EXPECT_EQ(TeachingDocument::names(state.selector().list(ProfessorSelectorModel::Side::assigned)), Names{"Ben"});
    EXPECT_EQ(document.group(41)->getTutor(), ben);
    // The link is stored on both sides: the id 41 must leave Ann's list when it enters Ben's, or
    // Ann would still count as tutor of the group.
    EXPECT_EQ(tutorGroups(*ann), Names{});
    EXPECT_EQ(tutorGroups(*ben), Names{"41"});

    // Removing another teacher than the tutor does nothing.
    state.removeTutor(ann);
    EXPECT_EQ(document.group(41)->getTutor(), ben);
    // Only the current tutor can be removed, and then the group is left without one; Ann does not
    // come back.
    state.removeTutor(ben);
    EXPECT_EQ(document.group(41)->getTutor(), nullptr);
    EXPECT_EQ(tutorGroups(*ben), Names{});
    EXPECT_TRUE(state.assignedTutors().empty());
    EXPECT_EQ(TeachingDocument::names(state.availableTutors()), (Names{"Ann", "Ben", "Cid"}));
    EXPECT_EQ(state.selector().emptyText(ProfessorSelectorModel::Side::assigned), "No assigned tutors");
}

TEST_F(GroupGeneralPanelTest, TheTeacherListIsACopyThatRefreshReads) {
    auto state = stateFor(42);
    // A tutor id naming no teacher: no tutor.
    EXPECT_EQ(state.currentTutor(), nullptr);
    EXPECT_TRUE(state.assignedTutors().empty());

    // The id comes from "nextProfessorId" in the JSON, which is 10. Dora is missing from the list
    // below because the state copied the teachers before she was added.
    ASSERT_EQ(document.school->addProfessor(std::make_shared<Professor>("Dora"))->id, 10);
    EXPECT_EQ(TeachingDocument::names(state.availableTutors()), (Names{"Ann", "Ben", "Cid"}));
    // A teacher gone from the school since the copy is not offered.
    ASSERT_TRUE(document.school->removeProfessor(3));
    EXPECT_EQ(TeachingDocument::names(state.availableTutors()), (Names{"Ann", "Ben"}));
    // Reading again picks up Dora. Additions need this call, whereas a removal already shows
    // without it.
    state.loadData();
    EXPECT_EQ(TeachingDocument::names(state.availableTutors()), (Names{"Ann", "Ben", "Dora"}));
}

TEST_F(GroupGeneralPanelTest, TheLectureGroupsPanelCountsAndNamesItsEntitysGroups) {
    struct Case {
        std::shared_ptr<MVObject> entity;
        std::string count;
        Names names;
        Names students;
    };
    // The counts 24 and 1 are chosen to cover the plural and the singular form of the card text.
    document.lecture(12)->setNumStudents(24);
    document.lecture(22)->setNumStudents(1);
    // Holds the sessions of both groups, so one entity leads to two groups.
    auto multi = std::make_shared<MultiSession>();
    ASSERT_TRUE(multi->addSession(document.session(101)));
    ASSERT_TRUE(multi->addSession(document.session(102)));
    // A student group as the entity gives no cards, a lecture or a session gives its one group,
    // and the multi-session gives both in the order its sessions were added.
    const std::vector<Case> cases = {
        {document.group(41), "0 groups", {}, {}},
        {document.lecture(12), "1 group", {"G"}, {"24 students"}},
        {document.session(102), "1 group", {"H"}, {"1 student"}},
        {multi, "2 groups", {"G", "H"}, {"24 students", "1 student"}},
    };
    for (const auto& c : cases) {
        LectureGroupPanelState state(std::make_shared<LectureGroupPanel>(document.environment, c.entity));
        EXPECT_EQ(state.countText(), c.count);
        Names names, students;
        for (const auto& card : state.cards()) {
            names.push_back(card.title);
            // The second line is the group's size in this lesson.
            students.push_back(card.details);
        }
        // Compares the whole list, so a group listed twice or in another order fails as well.
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(students, c.students);
    }
    // Group 43 has an empty name, and a fixed text stands in for it so that the card is not left
    // blank.
    EXPECT_EQ(LectureGroupPanelState::groupName(*document.group(43)), "Unnamed Group");
}

}  // namespace
}  // namespace morvalen
