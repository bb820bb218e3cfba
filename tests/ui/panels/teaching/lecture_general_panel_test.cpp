/*
 * Checks the panel that moves teachers between an available and an assigned list for a meeting, a
 * lecture or a sub-lecture. The panel state changes the entity and the teacher together, then the
 * selector model shows the new lists. A teacher who cannot take the lecture is refused with a
 * warning message, while an entity that cannot be changed this way leads to a log entry. The tests
 * read the ids stored on the entity as well as the shown names, because an id may name no teacher.
 */
#include "ui/panels/teaching/lecture_general_panel.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "objects/group_sub_lecture.h"
#include "support/document_testing.h"
#include "support/multi_lecture_school.h"
#include "support/teaching_document.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using Names = std::vector<std::string>;

using testing::TeachingDocument;
using Side = ProfessorSelectorModel::Side;

// Teachers anna (1), Bob (2), Carl (3); meeting "Staff" (1) without participants. Course "Year 1"
// with group G (41): lecture Maths 12 with the ids "2" and "99" and the free session 101;
// lecture Biology 13 (no teachers) with session 102 fixed on Monday's first slot; lecture Art 14
// taught by Carl with session 103 on that very slot.
constexpr const char* lectureGeneralBody = R"({
    "nextLectureId": 20, "nextGroupLectureId": 100, "nextSessionId": 300,
    "professors": [{"id": 1, "name": "anna"}, {"id": 2, "name": "Bob", "lectureIDs": ["12"]},
                   {"id": 3, "name": "Carl", "lectureIDs": ["14"]}],
    "meetings": [{"id": 1, "name": "Staff"}],
    "courses": [{"id": 1, "name": "Year 1",
        "courseLectures": [
            {"id": 5, "name": "Maths", "sessionsPerWeek": 1, "groupLectureIDs": ["12"]},
            {"id": 6, "name": "Biology", "sessionsPerWeek": 1, "groupLectureIDs": ["13"]},
            {"id": 7, "name": "Art", "sessionsPerWeek": 1, "groupLectureIDs": ["14"]}],
        "studentGroups": [{"id": 41, "name": "G", "groupLectures": [
            {"id": 12, "name": "Maths", "courseLectureID": "5", "professorIDs": ["2", "99"], "sessionIDs": ["101"]},
            {"id": 13, "name": "Biology", "courseLectureID": "6", "sessionIDs": ["102"]},
            {"id": 14, "name": "Art", "courseLectureID": "7", "professorIDs": ["3"], "sessionIDs": ["103"]}]}]}],
    "sessions": [
        {"id": 101, "day": -1, "hour": -1, "length": 1, "status": 4, "lectureID": "12", "type": "SimpleLectureSession"},
        {"id": 102, "day": 0, "hour": 0, "length": 1, "status": 0, "lectureID": "13", "type": "SimpleLectureSession"},
        {"id": 103, "day": 0, "hour": 0, "length": 1, "status": 0, "lectureID": "14", "type": "SimpleLectureSession"}]
})";

// Loads a new document for each test; the fake messages collect the warnings the panel would show
// to the user.
struct LectureGeneralPanelTest : ::testing::Test {
    TeachingDocument document{lectureGeneralBody};
    document_testing::FakeMessages messages;

    // Takes any entity, since the panel opens for meetings, lectures and groups alike. The state
    // keeps the address of the fixture's messages and must go before the fixture does.
    std::unique_ptr<LectureGeneralPanelState> stateFor(std::shared_ptr<MVObject> entity) {
        auto panel = std::make_shared<LectureGeneralPanel>(document.environment, std::move(entity));
        return std::make_unique<LectureGeneralPanelState>(panel, &messages);
    }
    static std::vector<std::string> shown(const LectureGeneralPanelState& state, Side side) {
        // The selector is reached through a non-const method, so the const is cast away here; the
        // helper only reads the list.
        auto& selector = const_cast<LectureGeneralPanelState&>(state).selector();
        return TeachingDocument::names(selector.list(side));
    }
};

TEST_F(LectureGeneralPanelTest, AMeetingsTeachersMoveAcrossAndAreLinkedBothWays) {
    const auto meeting = document.meeting(1);
    auto state = stateFor(meeting);
    // Capitals sort before small letters.
    EXPECT_EQ(shown(*state, Side::available), (Names{"Bob", "Carl", "anna"}));
    EXPECT_EQ(shown(*state, Side::assigned), Names{});
    EXPECT_EQ(state->selector().emptyText(Side::assigned), "No assigned professors");

    const auto bob = document.teacher(2);
    state->assignProfessor(bob);
    // The meeting stores the teacher's id and the teacher stores the meeting's. If only one side
    // were written, the other would disagree about who takes part.
    EXPECT_EQ(meeting->professorIDs(), std::vector<std::string>{"2"});
    EXPECT_EQ(bob->meetingIDs(), std::vector<std::string>{"1"});
    EXPECT_EQ(shown(*state, Side::available), (Names{"Carl", "anna"}));
    EXPECT_EQ(shown(*state, Side::assigned), Names{"Bob"});

    state->unassignProfessor(bob);
    EXPECT_TRUE(meeting->professorIDs().empty());
    EXPECT_TRUE(bob->meetingIDs().empty());
    EXPECT_EQ(shown(*state, Side::available), (Names{"Bob", "Carl", "anna"}));
    // A meeting without a clash is changed silently, both when adding and when removing.
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(LectureGeneralPanelTest, AnIdNamingNoTeacherStaysOnTheLectureAndItsSessionsAreMarked) {
    const auto maths = document.lecture(12);
    auto state = stateFor(maths);
    EXPECT_EQ(shown(*state, Side::assigned), std::vector<std::string>{"Bob"});

    const auto session = document.session(101);
    // Working the resources out clears the dirty mark, so a mark seen afterwards must come from
    // the change of teacher.
    session->getResources();
    ASSERT_FALSE(session->resourcesDirty());
    state->unassignProfessor(document.teacher(2));
    // Only the id "2" is removed. The id "99" names no teacher and is not shown, but it is kept,
    // so editing does not lose stored data.
    EXPECT_EQ(maths->professorIDs(), std::vector<std::string>{"99"});
    EXPECT_TRUE(session->resourcesDirty());
    EXPECT_TRUE(shown(*state, Side::assigned).empty());

    // Assigning goes by id too: the sessions work their teachers out again.
    session->getResources();
    state->assignProfessor(document.teacher(1));
    // The new id is added behind the ones already there, so "99" keeps its place in front of "1".
    EXPECT_EQ(maths->professorIDs(), (std::vector<std::string>{"99", "1"}));
    EXPECT_TRUE(session->resourcesDirty());
    const auto taught = document.teacher(1)->lectureIDs();
    // The teacher's side must list lecture 12 too, or the link would hold in one direction only.
    EXPECT_NE(std::find(taught.begin(), taught.end(), "12"), taught.end());
}

TEST_F(LectureGeneralPanelTest, ATeacherBusyDuringAFixedSessionStaysAvailableWithoutAnId) {
    const auto biology = document.lecture(13);
    auto state = stateFor(biology);
    // Carl teaches Art in session 103 on day 0, hour 0, the very slot where Biology's session 102
    // is fixed, so he is refused.
    state->assignProfessor(document.teacher(3));
    // The id must not be stored for a refused teacher, as the list is built from ids and could
    // show him later.
    EXPECT_TRUE(biology->professorIDs().empty());
    EXPECT_TRUE(shown(*state, Side::assigned).empty());
    const auto available = shown(*state, Side::available);
    EXPECT_NE(std::find(available.begin(), available.end(), "Carl"), available.end());
    EXPECT_EQ(messages.shown, std::vector<std::string>{"warning: Carl cannot take this lecture | -"});

    // A free teacher is taken.
    state->assignProfessor(document.teacher(2));
    EXPECT_EQ(biology->professorIDs(), std::vector<std::string>{"2"});
    // Still the one warning about Carl: a successful assignment adds no message.
    EXPECT_EQ(messages.shown.size(), 1u);
}

// Uses no fixture because it needs a school with multi-lectures, so it makes its own environment
// and has to dispose it at the end.
TEST(LectureGeneralPanelSubLectureTest, ATeacherOfASiblingSubLectureIsRefusedAndAMultiLectureIsReadOnly) {
    testing::MultiLectureSchool multi;
    ManualExecutor executor;
    auto environment = std::make_shared<DataEnvironment>(executor, "multi.mvx", multi.school);
    document_testing::FakeMessages messages;
    // The two branches are sub-lectures of the same multi-lecture, so one teacher cannot take
    // both.
    const auto english = multi.branch(11, 0);
    const auto french = multi.branch(11, 1);
    // Ada is set on the sibling directly, without the panel, to prepare the clash.
    ASSERT_TRUE(english->setProfessor(multi.teacher(1)));

    LectureGeneralPanelState state(std::make_shared<LectureGeneralPanel>(environment, french), &messages);
    EXPECT_TRUE(state.editable());
    // Ada already teaches the English branch, so the French one refuses her; Bo is free and is
    // accepted below.
    state.assignProfessor(multi.teacher(1));
    EXPECT_TRUE(french->professors().empty());
    EXPECT_EQ(messages.shown, std::vector<std::string>{"warning: Ada cannot take this lecture | -"});
    state.assignProfessor(multi.teacher(2));
    EXPECT_EQ(TeachingDocument::names(french->professors()), std::vector<std::string>{"Bo"});

    // The multi-lecture shows its sub-lectures' teachers, and neither arrow nor the model moves one.
    LectureGeneralPanelState whole(std::make_shared<LectureGeneralPanel>(environment, multi.multiOf(11)), &messages);
    EXPECT_FALSE(whole.editable());
    EXPECT_EQ(TeachingDocument::names(whole.assignedProfessors()), (std::vector<std::string>{"Ada", "Bo"}));
    // Marks the first assigned teacher. Even with a marked row the arrow stays off, because the
    // whole multi-lecture is read-only.
    whole.selector().tap(Side::assigned, 0);
    EXPECT_FALSE(whole.selector().canUnassign());
    LogCapture log;
    // Goes past the disabled arrow straight to the state. The refusal must hold here as well: Ada
    // stays on the English branch and the failure goes to the log.
    whole.unassignProfessor(multi.teacher(1));
    EXPECT_EQ(TeachingDocument::names(english->professors()), std::vector<std::string>{"Ada"});
    EXPECT_TRUE(log.containsSubstring("Failed to unassign professor: "));
    environment->dispose();
}

TEST_F(LectureGeneralPanelTest, AnEntityWithoutTeachersOffersEveryTeacherAndMovesNone) {
    // A student group has no teachers to assign, but the panel still opens and lists the whole
    // staff as available.
    auto state = stateFor(document.group(41));
    EXPECT_EQ(shown(*state, Side::available), (std::vector<std::string>{"Bob", "Carl", "anna"}));
    // Capturing starts just before the call, so the entry found below comes from this assignment
    // and not from opening the panel.
    LogCapture log;
    state->assignProfessor(document.teacher(1));
    EXPECT_TRUE(log.containsSubstring("Failed to assign professor: "));
    // The failed assignment must not leave the teacher in the assigned list, which would show a
    // link that does not exist.
    EXPECT_TRUE(shown(*state, Side::assigned).empty());
}

}  // namespace
}  // namespace morvalen
