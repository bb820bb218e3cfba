/*
 * Checks giving one teacher to the groups of a course lecture, through the panel state and through
 * the free functions under it. A small school is loaded from JSON; the state lists one row per
 * group, takes a chosen teacher and assigns it, and the tests then read the outcome from the
 * document's lectures, its change records and the fake messages. The cases cover an assignment
 * without a choice, two courses that share a lecture id, a group whose fixed session blocks the
 * teacher, and the two situations with nothing to pick.
 */
#include "ui/panels/teaching/all_groups_professor.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/document_testing.h"
#include "support/teaching_document.h"
#include "ui/panels/teaching/all_groups_professor_panel.h"

namespace morvalen {
namespace {

using testing::TeachingDocument;
using Names = std::vector<std::string>;
using Rows = std::vector<std::string>;

// Teachers X (1), Y (2), Z (3), P (4), Q (5). Course "Year 1" (1): Tutorial (5), Drama (6, no
// group lectures) and Lunch (-10); groups C (41: Tutorial 12 by X, Lunch 13 by Q), A (42:
// Tutorial 22 by Y and P, with session 201), B (43: Tutorial 32 by Z). Course "Year 2" (2): Lunch
// (-10), group D (51: Lunch 52 by Q; Music 53 by P, with session 301 on Monday's first slot).
// Every Tutorial session is free and unplaced unless a test places one.
constexpr const char* allGroupsBody = R"({
    "nextLectureId": 20, "nextGroupLectureId": 100, "nextSessionId": 400,
    "professors": [{"id": 1, "name": "X", "lectureIDs": ["12"]}, {"id": 2, "name": "Y", "lectureIDs": ["22"]},
                   {"id": 3, "name": "Z", "lectureIDs": ["32"]}, {"id": 4, "name": "P", "lectureIDs": ["22", "53"]},
                   {"id": 5, "name": "Q", "lectureIDs": ["13", "52"]}],
    "courses": [
        {"id": 1, "name": "Year 1",
         "courseLectures": [
            {"id": 5, "name": "Tutorial", "sessionsPerWeek": 1, "groupLectureIDs": ["12", "22", "32"]},
            {"id": 6, "name": "Drama", "sessionsPerWeek": 1},
            {"id": -10, "name": "Lunch", "sessionsPerWeek": 0, "groupLectureIDs": ["13"]}],
         "studentGroups": [
            {"id": 41, "name": "C", "groupLectures": [
                {"id": 12, "name": "Tutorial", "courseLectureID": "5", "professorIDs": ["1"], "sessionIDs": ["101"]},
                {"id": 13, "name": "Lunch", "courseLectureID": "-10", "professorIDs": ["5"]}]},
            {"id": 42, "name": "A", "groupLectures": [
                {"id": 22, "name": "Tutorial", "courseLectureID": "5", "professorIDs": ["2", "4"],
                 "sessionIDs": ["201"]}]},
            {"id": 43, "name": "B", "groupLectures": [
                {"id": 32, "name": "Tutorial", "courseLectureID": "5", "professorIDs": ["3"]}]}]},
        {"id": 2, "name": "Year 2",
         "courseLectures": [
            {"id": -10, "name": "Lunch", "sessionsPerWeek": 0, "groupLectureIDs": ["52"]},
            {"id": 7, "name": "Music", "sessionsPerWeek": 1, "groupLectureIDs": ["53"]}],
         "studentGroups": [
            {"id": 51, "name": "D", "groupLectures": [
                {"id": 52, "name": "Lunch", "courseLectureID": "-10", "professorIDs": ["5"]},
                {"id": 53, "name": "Music", "courseLectureID": "7", "professorIDs": ["4"], "sessionIDs": ["301"]}]}]}],
    "sessions": [
        {"id": 101, "day": -1, "hour": -1, "length": 1, "status": 4, "lectureID": "12", "type": "SimpleLectureSession"},
        {"id": 201, "day": -1, "hour": -1, "length": 1, "status": 4, "lectureID": "22", "type": "SimpleLectureSession"},
        {"id": 301, "day": 0, "hour": 0, "length": 1, "status": 0, "lectureID": "53", "type": "SimpleLectureSession"}]
})";

// Each test gets a freshly loaded document, so assignments and moved sessions do not carry over to
// the next one.
struct AllGroupsProfessorTest : ::testing::Test {
    TeachingDocument document{allGroupsBody};
    document_testing::FakeMessages messages;

    std::shared_ptr<Professor> teacher(std::int64_t id) const { return document.teacher(id); }
    // The state is given the address of the fixture's messages, so it must not outlive the
    // fixture. A null lecture is not checked for here.
    AllGroupsProfessorPanelState stateFor(std::shared_ptr<CourseLecture> lecture) {
        return AllGroupsProfessorPanelState(std::make_shared<AllGroupsProfessorPanel>(document.environment, lecture),
                                            &messages);
    }
    // Joins group name and teachers in one text, so a single comparison covers the order of the
    // rows as well as their content.
    static Rows rows(const AllGroupsProfessorPanelState& state) {
        Rows texts;
        for (const auto& row : state.currentAssignments()) texts.push_back(row.groupName + ": " + row.professors);
        return texts;
    }
    // Reads the teachers from the document and not from the panel, which shows that an assignment
    // reached the lecture itself.
    Names teachersOf(std::int64_t lectureId) const {
        return TeachingDocument::names(document.lecture(lectureId)->professors());
    }
};

TEST_F(AllGroupsProfessorTest, TheChosenTeacherBecomesTheOnlyTeacherOfEveryGroup) {
    auto state = stateFor(document.courseLecture(1, 5));
    EXPECT_EQ(state.content(), AllGroupsProfessorPanelState::Content::picker);
    // Rows go by group name, whatever the order of the groups.
    EXPECT_EQ(rows(state), (Rows{"A: Y, P", "B: Z", "C: X"}));
    // The school lists X, Y, Z, P, Q; the state offers them sorted by name.
    EXPECT_EQ(TeachingDocument::names(state.professors()), (Names{"P", "Q", "X", "Y", "Z"}));
    EXPECT_FALSE(state.canAssign());
    // Without a choice the call reports 0 groups and leaves no change record.
    EXPECT_EQ(state.assignToAll(), 0);
    EXPECT_TRUE(document.records().empty());

    state.choose(teacher(4));
    EXPECT_TRUE(state.canAssign());
    // The return value counts the groups that took the teacher: lectures 12, 22 and 32 make 3.
    EXPECT_EQ(state.assignToAll(), 3);
    EXPECT_EQ(rows(state), (Rows{"A: P", "B: P", "C: P"}));
    // Lecture 22 had Y and P before. Y goes and P stays once, so a teacher who was already there
    // is not added twice.
    for (std::int64_t lecture : {12, 22, 32}) EXPECT_EQ(teachersOf(lecture), Names{"P"});
    // The teachers replaced lost the lecture.
    EXPECT_TRUE(teacher(1)->lectureIDs().empty());
    // One record stands for the whole action and names the course lecture, not one record per
    // group.
    EXPECT_EQ(document.records(), Rows{"course_lecture 5 Assigned P to all groups of Tutorial"});
    EXPECT_TRUE(document.environment->hasUnsavedChanges());
    EXPECT_EQ(messages.shown, Rows{"success: P assigned to 3 groups | -"});
    // The choice stays.
    EXPECT_EQ(state.chosen(), teacher(4));
}

TEST_F(AllGroupsProfessorTest, OneCoursesLunchLeavesTheOtherCoursesLunch) {
    // Both courses have a Lunch with the id -10, so the id alone does not tell them apart and the
    // lecture has to be looked up through its course.
    const auto lunch = document.courseLecture(1, -10);
    ASSERT_NE(lunch, nullptr);
    // The course gave every group of its own a Lunch: those three are the targets.
    const auto targets = courseLectureGroupTargets(*document.school, *lunch);
    // The JSON gives a Lunch only to group C, as lecture 13, yet all three groups of the course
    // have one by now.
    ASSERT_EQ(targets.size(), 3u);
    for (const auto& target : targets) EXPECT_EQ(target->studentGroup()->getCourse()->id, 1);
    // Calls the function directly, with no panel or messages involved; like the panel it returns
    // the number of groups changed.
    EXPECT_EQ(assignProfessorToAllGroups(*document.school, *lunch, teacher(1)), 3);
    for (const auto& target : targets) EXPECT_EQ(TeachingDocument::names(target->professors()), Names{"X"});
    // Lecture 52 is the Lunch of the second course. A match by the id -10 alone would have
    // replaced Q there too.
    EXPECT_EQ(teachersOf(52), Names{"Q"});
}

TEST_F(AllGroupsProfessorTest, AGroupWhoseFixedSessionTheTeacherCannotAttendKeepsItsTeacher) {
    // Group C's Tutorial is fixed on Monday's first slot, where P teaches Music.
    const auto session = document.session(101);
    // Day 0 and hour 0 is where session 301, P's Music, already lies.
    session->setLocation(0, 0);
    // The session has to be fixed for the clash to count: in the first test the same lecture has
    // an unplaced session and accepts P.
    session->setStatus(SessionStatus::fixed);
    auto state = stateFor(document.courseLecture(1, 5));
    state.choose(teacher(4));
    // Three groups less the blocked one gives 2. The clash skips that group and does not stop the
    // others.
    EXPECT_EQ(state.assignToAll(), 2);
    EXPECT_EQ(teachersOf(12), Names{"X"});
    // The stored ids are checked beside the teachers, so a refused assignment must leave no trace
    // in either.
    EXPECT_EQ(document.lecture(12)->professorIDs(), Names{"1"});
    EXPECT_EQ(teachersOf(22), Names{"P"});
    EXPECT_EQ(teachersOf(32), Names{"P"});
    // The message counts the groups really changed, and the skipped group brings no warning of its
    // own.
    EXPECT_EQ(messages.shown, Rows{"success: P assigned to 2 groups | -"});
}

TEST_F(AllGroupsProfessorTest, NothingToChooseForALectureWithoutGroupsOrASchoolWithoutTeachers) {
    // Drama has no group lectures. The school does have teachers, so the missing groups alone
    // decide the content.
    EXPECT_EQ(stateFor(document.courseLecture(1, 6)).content(), AllGroupsProfessorPanelState::Content::noGroups);

    // The opposite case: the lecture has a group, but the JSON has no "professors" entry, so there
    // is nobody to choose.
    TeachingDocument empty(R"({"courses": [{"id": 1, "name": "Year 1",
        "courseLectures": [{"id": 5, "name": "Tutorial", "sessionsPerWeek": 1, "groupLectureIDs": ["12"]}],
        "studentGroups": [{"id": 41, "name": "A", "groupLectures": [
            {"id": 12, "name": "Tutorial", "courseLectureID": "5"}]}]}]})");
    AllGroupsProfessorPanelState none(
        std::make_shared<AllGroupsProfessorPanel>(empty.environment, empty.courseLecture(1, 5)), &messages);
    EXPECT_EQ(none.content(), AllGroupsProfessorPanelState::Content::noProfessors);
}

}  // namespace
}  // namespace morvalen
