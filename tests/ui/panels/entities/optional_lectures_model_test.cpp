/*
 * Checks the model that makes a course's lectures optional and lets single groups leave or rejoin
 * them. The tests change the school through setOptional and setGroupPerforms, then compare the
 * cards, the group lectures, the teacher's links, the boards and the recorded changes. Group
 * lectures are reached through groupLectureFor, and cards are read again after each change.
 * Course, model and change records all rest on the one school and environment held by the fixture.
 */
#include "ui/panels/entities/optional_lectures_model.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "board/board_model.h"
#include "generated/s.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "support/multi_lecture_school.h"
#include "support/options_panel_fixture.h"

namespace morvalen {
namespace {

using testing::OptionsPanelFixture;

// The order of the members matters: the course is added to the fixture's school, and the model
// needs both the fixture's environment and that course.
struct OptionalLecturesModelTest : ::testing::Test {
    OptionsPanelFixture fixture;
    std::shared_ptr<Course> course = testing::addOptionsCourse(*fixture.school, {"A", "B", "C"});
    std::shared_ptr<OptionalLecturesModel> model =
        fixture.wire(std::make_shared<OptionalLecturesModel>(fixture.environment, course));
    S texts = S::of();

    // Asks the model for its cards on each call and returns a copy, so a card kept from before a
    // change still shows the old state. An unknown name gives an empty card, whose blank status
    // fails the comparisons.
    OptionalLecturesModel::LectureCard card(const std::string& name) const {
        for (const auto& candidate : model->cards(texts)) {
            if (candidate.name == name) return candidate;
        }
        return {};
    }
    std::shared_ptr<CourseLecture> lecture(const std::string& name) const {
        for (const auto& candidate : course->courseLectures()) {
            if (candidate->getName() == name) return candidate;
        }
        return nullptr;
    }
    // Needs a lecture named "Maths" in the course, because the result of the lookup is
    // dereferenced at once. An unknown group name gives null.
    std::shared_ptr<GroupLecture> mathsOf(const std::string& groupName) const {
        for (const auto& group : course->studentGroups()) {
            if (group->getName() == groupName) return OptionalLecturesModel::groupLectureFor(*lecture("Maths"), *group);
        }
        return nullptr;
    }
};

TEST(OptionalLecturesModelEmpty, NoCourseOrNoLecturesShowATextInstead) {
    OptionsPanelFixture fixture;
    const S texts = S::of();
    auto none = fixture.wire(std::make_shared<OptionalLecturesModel>(fixture.environment, nullptr));
    EXPECT_EQ(none->emptyText(texts), std::optional<std::string>("Select a course to manage its optional lectures."));
    // With lunch and break generation on, whatever lectures the bare course holds are generated
    // ones with negative ids. They must not count as lectures, so the empty text still appears.
    fixture.school->generateLunchSessions = true;
    fixture.school->generateBreakSessions = true;
    auto bare = fixture.school->addCourse(std::make_shared<Course>("Bare"));
    bare->addGroup(std::make_shared<StudentGroup>("A"));
    for (const auto& pseudo : bare->courseLectures()) EXPECT_LT(pseudo->id, 0);
    auto model = fixture.wire(std::make_shared<OptionalLecturesModel>(fixture.environment, bare));
    EXPECT_EQ(model->emptyText(texts), std::optional<std::string>("This course has no lectures yet."));
}

TEST_F(OptionalLecturesModelTest, OptionalLecturesCountTheGroupsThatTakeThem) {
    // The diversification group is a fourth group of the course, yet it gets no chip and is not
    // counted: the status below reads "3 of 3", not "3 of 4".
    auto diversification = std::make_shared<StudentGroup>("DIVER Secondary 1");
    diversification->kind = GroupKind::diversification;
    course->addGroup(diversification);
    const auto maths = lecture("Maths");
    EXPECT_EQ(model->emptyText(texts), std::nullopt);
    EXPECT_EQ(card("Maths").status, "All groups take this lecture");
    EXPECT_EQ(card("Maths").action, "Make optional");
    EXPECT_TRUE(card("Maths").chips.empty());

    model->setOptional(maths->id, true);
    EXPECT_TRUE(maths->optional);
    auto shown = card("Maths");
    EXPECT_EQ(shown.status, "3 of 3 groups take it");
    EXPECT_EQ(shown.action, "Make mandatory");
    ASSERT_EQ(shown.chips.size(), 3u);
    EXPECT_EQ(shown.chips[1].label, "B");
    const auto& first = fixture.environment->changeHistory().front();
    EXPECT_EQ(first.entityType(), "courseLecture");
    EXPECT_EQ(first.entityId(), std::optional<std::string>(std::to_string(maths->id)));
    EXPECT_EQ(first.newValue().get(), (nlohmann::ordered_json{{"id", maths->id}, {"isOptional", true}}));
    EXPECT_EQ(first.description(), std::optional<std::string>("Lecture \"Maths\" set optional"));

    // The group lecture and its session ids are taken before B leaves, since leaving empties the
    // id list and removes the sessions from the school. The kept ids are what the lookups
    // afterwards need.
    const auto inB = mathsOf("B");
    const auto oldSessions = inB->sessionIDs();
    ASSERT_FALSE(oldSessions.empty());
    model->setGroupPerforms(maths->id, shown.chips[1].groupId, false);
    EXPECT_EQ(card("Maths").status, "2 of 3 groups take it");
    EXPECT_FALSE(card("Maths").chips[1].selected);
    EXPECT_TRUE(inB->sessionIDs().empty());
    for (const auto& id : oldSessions) EXPECT_EQ(fixture.school->findSessionById(id), nullptr);
    EXPECT_EQ(fixture.records().back(),
              "groupLecture | " + std::to_string(inB->id) + " | B does not perform \"Maths\"");
    // The same choice again changes nothing and sends nothing.
    model->setGroupPerforms(maths->id, shown.chips[1].groupId, false);
    // Two records stand for the two real changes so far: Maths made optional, and B leaving it.
    EXPECT_EQ(fixture.records().size(), 2u);

    // Making the lecture mandatory overrides B's earlier choice: B's group lecture has its two
    // sessions again without setGroupPerforms being called.
    model->setOptional(maths->id, false);
    EXPECT_EQ(card("Maths").status, "All groups take this lecture");
    EXPECT_EQ(inB->sessions().size(), 2u);
    EXPECT_EQ(fixture.records().back(),
              "courseLecture | " + std::to_string(maths->id) + " | Lecture \"Maths\" set mandatory");
}

TEST_F(OptionalLecturesModelTest, TickingAGroupAgainGivesBackItsTeacherAndRoomAndBoardsListOnlyWhatIsTaken) {
    const auto teacher = fixture.school->addProfessor(std::make_shared<Professor>("Vera"));
    auto room = std::make_shared<RoomInstance>("Lab");
    fixture.school->addRoom(room);
    const auto maths = lecture("Maths");
    for (const auto& name : {"A", "B", "C"}) {
        mathsOf(name)->addProfessor(teacher);
        mathsOf(name)->addRoomID(std::to_string(room->id));
        // The room is linked from both sides: the group lecture holds the room's id, and the room
        // is told who uses it.
        room->use(*mathsOf(name));
    }
    model->setOptional(maths->id, true);
    // A new board is built and started on each call, so the count reflects the school as it is
    // then and not what an older board had loaded.
    const auto teachersSources = [&] {
        BoardModel board(*fixture.environment, teacher);
        board.start(false);
        return board.sources().size();
    };
    ASSERT_EQ(teachersSources(), 3u);

    // The same group lecture object is checked before and after, so the test also shows that
    // leaving and rejoining does not replace it.
    const auto inB = mathsOf("B");
    const auto chipOfB = card("Maths").chips[1].groupId;
    model->setGroupPerforms(maths->id, chipOfB, false);
    EXPECT_TRUE(inB->professorIDs().empty());
    EXPECT_TRUE(inB->roomIDs().empty());
    // The teacher's board lists the lectures the teacher teaches, and nothing of B's.
    EXPECT_EQ(teachersSources(), 2u);
    // The teacher's own list must shrink along with the ids on B's lecture, from three lectures to
    // two, or the two sides of the link would disagree.
    EXPECT_EQ(teacher->lectures().size(), 2u);
    {
        BoardModel own(*fixture.environment, inB);
        own.start(false);
        EXPECT_TRUE(own.getSessionsForSource(inB).empty()) << "no placeholders for sessions B will not have";
    }

    // By now B's lecture holds no teacher or room ids, so the ones expected here must have been
    // remembered when B left.
    model->setGroupPerforms(maths->id, chipOfB, true);
    EXPECT_EQ(inB->professorIDs(), std::vector<std::string>{std::to_string(teacher->id)});
    EXPECT_EQ(inB->roomIDs(), std::vector<std::string>{std::to_string(room->id)});
    EXPECT_EQ(inB->sessions().size(), 2u);
    EXPECT_EQ(teachersSources(), 3u);
    EXPECT_EQ(card("Maths").status, "3 of 3 groups take it");
}

TEST_F(OptionalLecturesModelTest, AGroupWithoutTheGroupLectureHasADisabledUnselectedChip) {
    const auto maths = lecture("Maths");
    auto late = std::make_shared<StudentGroup>("D");
    course->addGroup(late);
    // The group lecture is taken away by hand, as a damaged document may have it.
    const auto inD = OptionalLecturesModel::groupLectureFor(*maths, *late);
    ASSERT_NE(inD, nullptr);
    // With its id pointing at 999, D's group lecture no longer belongs to Maths. D keeps a chip,
    // at index 3 after A, B and C, and still counts in the total, hence "3 of 4".
    inD->setCourseLectureID(std::string("999"));
    // The flag is set on the lecture itself and not through the model, so no change is recorded
    // and the records can be expected empty at the end.
    maths->optional = true;
    const auto shown = card("Maths");
    ASSERT_EQ(shown.chips.size(), 4u);
    EXPECT_FALSE(shown.chips[3].enabled);
    EXPECT_FALSE(shown.chips[3].selected);
    EXPECT_EQ(shown.status, "3 of 4 groups take it");
    model->setGroupPerforms(maths->id, late->id, false);
    EXPECT_TRUE(fixture.records().empty());
}

TEST(OptionalLecturesModelMulti, AMultiLectureDeselectedAndMadeMandatoryMovesWithItsBranches) {
    testing::MultiLectureSchool built;
    OptionsPanelFixture fixture(built.school);
    auto model = fixture.wire(std::make_shared<OptionalLecturesModel>(fixture.environment, built.course));
    // In this school 5 is the id of the course lecture "Languages", 12 that of group B, and 31
    // that of B's group lecture, as the record checked below shows.
    model->setOptional(5, true);
    model->setGroupPerforms(5, 12, false);
    EXPECT_FALSE(built.multiOf(12)->isDoOptional());
    // The branches carry their own flag, so it has to follow the multi lecture's in both
    // directions: off when B leaves, and on again when the lecture becomes mandatory.
    for (const auto& branch : built.multiOf(12)->subLectures()) EXPECT_FALSE(branch->isDoOptional());
    EXPECT_EQ(model->cards(S::of()).front().status, "2 of 3 groups take it");
    EXPECT_EQ(fixture.records().back(), "groupLecture | 31 | B does not perform \"Languages\"");
    model->setOptional(5, false);
    EXPECT_TRUE(built.multiOf(12)->isDoOptional());
    for (const auto& branch : built.multiOf(12)->subLectures()) EXPECT_TRUE(branch->isDoOptional());
}

}  // namespace
}  // namespace morvalen
