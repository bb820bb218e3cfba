/*
 * Checks how the sub-lectures of a course's multi-lecture are searched, added, renamed, deleted
 * and switched off for a single group. The panel's model asks a fake host for dialogs and
 * confirmations, and the host runs the real dialog model with a scripted name. The change is made
 * on the course's side and must then appear in the matching branches of groups 11, 12 and 13.
 * Model actions are tasks, so each one is run to its end on the manual executor before anything is
 * read.
 */
#include "ui/panels/entities/sub_lecture_panels_model.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "objects/course_multi_lecture.h"
#include "objects/course_sub_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/professor.h"
#include "support/await_task.h"
#include "support/lecture_panel_fakes.h"
#include "support/multi_lecture_school.h"
#include "ui/dialogs/entities/sublecture_dialog_model.h"

namespace morvalen {
namespace {

using testing::awaitTask;

// The multi-lecture starts with two sub-lectures, English and French. The order of the members
// matters: the model is built from the environment, the school and the host declared above it.
struct SubLecturePanelsModelTest : ::testing::Test {
    ManualExecutor executor;
    testing::MultiLectureSchool built;
    std::shared_ptr<DataEnvironment> environment =
        std::make_shared<DataEnvironment>(executor, "languages.mvx", built.school);
    std::shared_ptr<lecture_testing::FakeLecturePanelHost> host =
        std::make_shared<lecture_testing::FakeLecturePanelHost>();
    std::shared_ptr<CourseLectureSubLecturesModel> model =
        std::make_shared<CourseLectureSubLecturesModel>(environment, built.languages, host);

    // The dialog as the user fills it in: the name typed, then Add or Save.
    void answerDialogWith(const std::string& typed) {
        // The name is captured by value because the host calls this later, when the caller's
        // string may be gone.
        host->subLectureAnswer = [typed](std::shared_ptr<CourseMultiLecture> parent,
                                         std::shared_ptr<CourseSubLecture> subLecture) {
            SubLectureDialogModel dialog(std::move(parent), std::move(subLecture));
            return dialog._save(typed);
        };
    }
    std::vector<std::string> namesIn(std::int64_t groupId) {
        std::vector<std::string> names;
        // The qualified call takes MVObject's version of getName, even where the branch's class
        // has its own.
        for (const auto& branch : built.multiOf(groupId)->subLectures()) names.push_back(branch->MVObject::getName());
        return names;
    }
    std::vector<std::string> shownNames() {
        std::vector<std::string> names;
        for (const auto& subLecture : model->_getFilteredSubLectures()) names.push_back(subLecture->getName());
        return names;
    }
};

// "ath" is found in the middle of "Mathematics", "ENG" finds "English" despite its capitals, and
// an empty text lifts the filter, so all three names return.
TEST_F(SubLecturePanelsModelTest, TheSearchMatchesAnywhereIgnoringLetterCase) {
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"English", "French"}));
    answerDialogWith("Mathematics");
    awaitTask(executor, model->_addSubLecture());
    model->setSearchText("ath");
    EXPECT_EQ(shownNames(), std::vector<std::string>{"Mathematics"});
    model->setSearchText("ENG");
    EXPECT_EQ(shownNames(), std::vector<std::string>{"English"});
    model->setSearchText("zzz");
    EXPECT_TRUE(shownNames().empty());
    model->setSearchText("");
    EXPECT_EQ(shownNames().size(), 3u);
}

TEST_F(SubLecturePanelsModelTest, AnAddedSubLectureTakesTheParentsCountAndColourAndReachesEveryGroup) {
    // The parent's count and colour are set before the addition, so the new sub-lecture has to
    // take them over at that moment.
    built.languages->setSessionsPerWeek(3);
    built.languages->setColor(MVColor::fromHex("#F44336"));
    bool busyWhileAsking = false;
    host->subLectureAnswer = [this, &busyWhileAsking](std::shared_ptr<CourseMultiLecture> parent,
                                                      std::shared_ptr<CourseSubLecture> subLecture) {
        // The host calls this in the middle of _addSubLecture(), the only point at which the busy
        // flag can be seen set. Once the task has ended it must be clear again.
        busyWhileAsking = model->busy();
        SubLectureDialogModel dialog(std::move(parent), std::move(subLecture));
        // The blanks around the name are trimmed, so "Lab A" is stored.
        return dialog._save(" Lab A ");
    };
    const auto changesBefore = environment->changeCount();
    awaitTask(executor, model->_addSubLecture());
    EXPECT_TRUE(busyWhileAsking);
    EXPECT_FALSE(model->busy());
    const auto subs = built.languages->subLectures();
    ASSERT_EQ(subs.size(), 3u);
    const auto lab = subs.back();
    EXPECT_EQ(lab->getName(), "Lab A");
    EXPECT_EQ(lab->sessionsPerWeek(), 3);
    EXPECT_EQ(lab->color().hex(), "#F44336");
    // In each group the new branch comes last, after the two it already had, and starts as
    // optional.
    for (std::int64_t group : {11, 12, 13}) {
        EXPECT_EQ(namesIn(group), (std::vector<std::string>{"English", "French", "Lab A"})) << group;
        EXPECT_TRUE(built.multiOf(group)->subLectures().back()->isDoOptional());
    }
    EXPECT_EQ(host->shownMessages.shown,
              std::vector<std::string>{"success: SubLecture added | SubLecture \"Lab A\" has been created"});
    EXPECT_GT(environment->changeCount(), changesBefore);
}

TEST_F(SubLecturePanelsModelTest, CancellingOrABlankNameAddsNothing) {
    // No dialog answer has been scripted here, which plays a cancelled dialog: the count stays at
    // two and no message appears.
    awaitTask(executor, model->_addSubLecture());
    EXPECT_EQ(built.languages->subLectures().size(), 2u);
    EXPECT_TRUE(host->shownMessages.shown.empty());

    SubLectureDialogModel dialog(built.languages, nullptr);
    // Three blanks trim to nothing, so the save answers null and leaves an error text for the
    // dialog to show.
    EXPECT_EQ(dialog._save("   "), nullptr);
    EXPECT_EQ(dialog.error().value_or(""), "Please enter a name");
    EXPECT_EQ(dialog.title(S::of()), "Add SubLecture");
}

TEST_F(SubLecturePanelsModelTest, ARenameReachesEveryGroupSilentlyAndGivesACountlessSubLectureTheParents) {
    const auto english = built.languages->subLectures().front();
    // A count of 0 means that the sub-lecture has none of its own, so saving the dialog fills in
    // the parent's.
    english->setSessionsPerWeek(0);
    answerDialogWith(" Oral English ");
    awaitTask(executor, model->_editSubLecture(english));
    EXPECT_EQ(english->getName(), "Oral English");
    EXPECT_EQ(english->sessionsPerWeek(), built.languages->sessionsPerWeek());
    for (std::int64_t group : {11, 12, 13}) {
        const auto names = namesIn(group);
        // Only the presence of the name is checked, not its place among the branches.
        EXPECT_NE(std::find(names.begin(), names.end(), "Oral English"), names.end()) << group;
    }
    EXPECT_TRUE(host->shownMessages.shown.empty());

    english->setSessionsPerWeek(1);
    SubLectureDialogModel again(built.languages, english);
    EXPECT_EQ(again.title(S::of()), "Edit SubLecture");
    EXPECT_EQ(again.initialName(), "Oral English");
    // Saving an edit answers the same object, not a new sub-lecture, so what refers to it stays
    // valid.
    ASSERT_EQ(again._save("English"), english);
    EXPECT_EQ(english->sessionsPerWeek(), 1);  // a count of its own stays
}

TEST_F(SubLecturePanelsModelTest, DeletingAsksFirstAndCancelKeepsEverything) {
    const auto french = built.languages->subLectures().back();
    // The first confirmation is refused: the question has been asked, but both the course and its
    // groups keep two sub-lectures.
    host->answers = {false};
    awaitTask(executor, model->_deleteSubLecture(french));
    ASSERT_EQ(host->asked.size(), 1u);
    EXPECT_EQ(host->asked[0].title, "Delete SubLecture");
    EXPECT_TRUE(host->asked[0].destructive);
    EXPECT_EQ(host->asked[0].message,
              "Are you sure you want to delete sublecture \"French\"?\n\nThis will also remove all associated "
              "GroupSubLectures from all student groups.");
    EXPECT_EQ(built.languages->subLectures().size(), 2u);
    EXPECT_EQ(namesIn(11).size(), 2u);

    host->answers = {true};
    awaitTask(executor, model->_deleteSubLecture(french));
    EXPECT_EQ(built.languages->subLectures().size(), 1u);
    // After the second answer, yes, the branch is gone from the groups as well as from the course.
    EXPECT_EQ(namesIn(12), std::vector<std::string>{"English"});
    EXPECT_EQ(host->shownMessages.shown.back(),
              "success: SubLecture deleted | SubLecture \"French\" has been removed and propagated to all groups");
}

TEST_F(SubLecturePanelsModelTest, SwitchingABranchOffDropsItsTeachersAndRoomsForGood) {
    const auto branch = built.branch(11, 0);
    branch->addProfessor(built.teacher(1));
    branch->assignRoom(built.room(1));
    // Without this check the empty lists expected further down would prove nothing.
    ASSERT_FALSE(branch->subProfessorIDs().empty());
    GroupSubLectureSwitches switches(environment, built.multiOf(11));
    int notified = 0;
    auto listening = switches.addListener([&notified] { ++notified; });
    ASSERT_EQ(switches.rows().size(), 2u);
    EXPECT_EQ(switches.rows()[0].subtitle, "This group takes it");

    // Switching off clears the branch's teachers and rooms at once. Switching it on again below
    // does not bring them back, so they would have to be assigned anew.
    switches.setPerformed(branch, false);
    EXPECT_EQ(switches.rows()[0].subtitle, "This group does not take it");
    EXPECT_FALSE(switches.rows()[0].performed);
    EXPECT_TRUE(branch->subProfessorIDs().empty());
    EXPECT_TRUE(branch->subRoomIDs().empty());
    EXPECT_GT(notified, 0);
    switches.setPerformed(branch, true);
    EXPECT_TRUE(branch->subProfessorIDs().empty());
    EXPECT_TRUE(branch->subRoomIDs().empty());

    // The switches also accept a single branch. Its parent's name is then looked up, and a branch
    // without a parent reads "Not assigned".
    GroupSubLectureSwitches single(environment, branch);
    EXPECT_EQ(single.parentName(), "Languages");
    GroupSubLectureSwitches orphan(environment, std::make_shared<GroupSubLecture>("Loose"));
    EXPECT_EQ(orphan.parentName(), "Not assigned");
}

}  // namespace
}  // namespace morvalen
