/*
 * Checks the form model of a group lecture: the rows it reads from the lecture and its course
 * lecture, and what its switch and profile choice do to them. The rows are worked out when asked
 * for, so a test can change an object and read again with the same model. Changes to the lecture
 * come back as notifications, which the model turns into rebuilds that are counted by running the
 * fixture's executor. Switching a lecture off removes its sessions, teachers and rooms, and
 * switching it on again brings them back through the same model.
 */
#include "ui/panels/options/group_lecture_options_form_model.h"

#include <gtest/gtest.h>

#include "generated/s.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/professor.h"
#include "objects/profiles/lecture_profile.h"
#include "objects/room.h"
#include "support/multi_lecture_school.h"
#include "support/options_panel_fixture.h"

namespace morvalen {
namespace {

using testing::OptionsPanelFixture;

// The order of the members matters: both lookups read the course, and the model takes the lecture
// they find. A lookup that finds nothing gives null, which the first test checks for the group
// lecture.
struct GroupLectureOptionsFormModelTest : ::testing::Test {
    OptionsPanelFixture fixture;
    std::shared_ptr<Course> course = testing::addOptionsCourse(*fixture.school, {"A"});
    std::shared_ptr<CourseLecture> maths = courseLectureOf("Maths");
    std::shared_ptr<GroupLecture> lecture = groupLectureOf("Maths");
    std::shared_ptr<GroupLectureOptionsFormModel> model =
        fixture.wire(std::make_shared<GroupLectureOptionsFormModel>(fixture.environment, lecture));
    S texts = S::of();

    std::shared_ptr<CourseLecture> courseLectureOf(const std::string& name) const {
        for (const auto& candidate : course->courseLectures()) {
            if (candidate->getName() == name) return candidate;
        }
        return nullptr;
    }
    // Looks in the first group only, which is enough because the course is made with the single
    // group "A".
    std::shared_ptr<GroupLecture> groupLectureOf(const std::string& name) const {
        for (const auto& candidate : course->studentGroups().front()->getLectures()) {
            if (candidate->getName() == name) return candidate;
        }
        return nullptr;
    }
};

TEST_F(GroupLectureOptionsFormModelTest, AMandatoryLectureHasNoSwitchAndReadsNotOptional) {
    ASSERT_NE(lecture, nullptr);
    ASSERT_EQ(maths->getName(), "Maths");
    EXPECT_FALSE(model->showsPerformSwitch());
    EXPECT_EQ(model->lectureInformation(texts),
              (std::vector<GroupLectureOptionsFormModel::InfoRow>{{"Name", "Maths"}, {"Active", "Yes"}}));
    EXPECT_EQ(model->parentLecture(texts),
              (std::vector<GroupLectureOptionsFormModel::InfoRow>{{"Course Lecture", "Maths"}, {"Optional", "No"}}));
    // Set directly on the course lecture after the model was built, which shows that the model
    // asks for the flag on each call instead of keeping it.
    maths->optional = true;
    EXPECT_TRUE(model->showsPerformSwitch());
    EXPECT_TRUE(model->performs());
}

TEST_F(GroupLectureOptionsFormModelTest, ALectureWithoutItsCourseLectureShowsNoParent) {
    // No course lecture has this id, so the link leads nowhere. The parent rows vanish, while the
    // lecture's own two rows remain.
    lecture->setCourseLectureID(std::string("999"));
    EXPECT_FALSE(model->showsPerformSwitch());
    EXPECT_TRUE(model->parentLecture(texts).empty());
    EXPECT_EQ(model->lectureInformation(texts).size(), 2u);
}

TEST_F(GroupLectureOptionsFormModelTest, SwitchingASimpleLectureOffAndOnRemakesItsSessionsWithItsTeacherAndRoom) {
    maths->optional = true;
    const auto ada = fixture.school->addProfessor(std::make_shared<Professor>("Ada"));
    const auto lab = fixture.school->addRoom(std::make_shared<RoomInstance>("Lab"));
    lecture->addProfessor(ada);
    lecture->assignRoom(lab);
    // Copied before the switch, since the lecture's own list is empty afterwards and the old ids
    // are needed to look the sessions up in the school.
    const auto oldSessions = lecture->sessionIDs();
    ASSERT_EQ(oldSessions.size(), 2u);

    const int rebuilds =
        OptionsPanelFixture::countRebuilds(*model, fixture.executor, [&] { model->setPerforms(false); });
    // Sessions, teacher and room all go in this one call, yet they lead to a single rebuild.
    EXPECT_EQ(rebuilds, 1);
    EXPECT_FALSE(model->performs());
    EXPECT_TRUE(lecture->sessionIDs().empty());
    EXPECT_TRUE(lecture->professorIDs().empty());
    EXPECT_TRUE(lecture->roomIDs().empty());
    // The sessions must leave the school too, or they would stay behind without a lecture.
    for (const auto& id : oldSessions) EXPECT_EQ(fixture.school->findSessionById(id), nullptr);

    model->setPerforms(true);
    EXPECT_EQ(lecture->sessions().size(), 2u);
    // The lists were empty a moment ago, so the teacher and the room have to be remembered across
    // the two calls. The sessions are made anew, again two of them.
    EXPECT_EQ(lecture->professorIDs(), std::vector<std::string>{std::to_string(ada->id)});
    EXPECT_EQ(lecture->roomIDs(), std::vector<std::string>{std::to_string(lab->id)});
    EXPECT_TRUE(fixture.records().empty());
}

TEST_F(GroupLectureOptionsFormModelTest, TheLectureProfileRowSetsAndClears) {
    auto profile = std::make_shared<LectureProfile>("");
    ASSERT_TRUE(fixture.school->addLectureProfile(profile));
    auto row = model->profileRow(texts);
    // The school has one profile but the row has two entries; the profile comes second, at index
    // 1.
    ASSERT_EQ(row.entries.size(), 2u);
    EXPECT_EQ(row.entries[1].label, "Unnamed Profile");
    model->chooseProfile(profile->id);
    EXPECT_EQ(lecture->getLectureProfile(), profile);
    model->chooseProfile(std::nullopt);
    EXPECT_EQ(lecture->getLectureProfile(), nullptr);
    const std::string line = "groupLecture | " + std::to_string(lecture->id) + " | Assigned lecture profile";
    // Setting and clearing write the same text, so the record does not tell which of the two was
    // done.
    EXPECT_EQ(fixture.records(), (std::vector<std::string>{line, line}));
}

TEST_F(GroupLectureOptionsFormModelTest, AnyNotificationOfTheLectureRebuildsWhileStarted) {
    EXPECT_EQ(OptionsPanelFixture::countRebuilds(*model, fixture.executor, [&] { lecture->setActive(false); }), 1);
    EXPECT_EQ(model->lectureInformation(texts)[1].second, "No");
    model->dispose();
    // The lecture was inactive until now, so this is a real change. The count is 0 because a
    // disposed model no longer follows the lecture.
    EXPECT_EQ(OptionsPanelFixture::countRebuilds(*model, fixture.executor, [&] { lecture->setActive(true); }), 0);
}

TEST(GroupLectureOptionsFormModelMulti, TheSwitchOfAMultiLectureReachesItsBranchesAndIsSaved) {
    // Declared before the fixture, which is built on its school.
    testing::MultiLectureSchool built;
    OptionsPanelFixture fixture(built.school);
    built.languages->optional = true;
    const auto multi = built.multiOf(11);
    auto model = fixture.wire(std::make_shared<GroupLectureOptionsFormModel>(fixture.environment, multi));
    ASSERT_TRUE(model->showsPerformSwitch());
    ASSERT_TRUE(model->performs());
    // Taken before the switch, because only a rise in the count shows that this call marked the
    // school as changed.
    const auto before = fixture.environment->changeCount();
    const int rebuilds =
        OptionsPanelFixture::countRebuilds(*model, fixture.executor, [&] { model->setPerforms(false); });
    EXPECT_EQ(rebuilds, 1);
    EXPECT_FALSE(model->performs());
    // The flag has to reach the branches, since each of them keeps its own.
    for (const auto& branch : multi->subLectures()) EXPECT_FALSE(branch->isDoOptional());
    EXPECT_GT(fixture.environment->changeCount(), before);
    // Reads the saved form as well: a flag changed only in memory would be lost on the next load.
    EXPECT_FALSE(multi->toJson()["subLectures"][0]["doOptional"].get<bool>());
}

}  // namespace
}  // namespace morvalen
