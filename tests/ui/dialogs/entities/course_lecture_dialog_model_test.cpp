/*
 * Drives the model behind the course lecture dialog without any window. Each test builds a model
 * for a course, with a lecture to edit or null to add one, sets fields as the widgets would, and
 * runs the asynchronous _save() to its end on a manual executor. The outcome carries either the
 * lecture or nothing, and a fake host supplies the answers to confirmation questions and records
 * what was asked. The tests then look at the lecture, its sessions and the environment's change
 * history.
 */
#include "ui/dialogs/entities/course_lecture_dialog_model.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "environment/data_change.h"
#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "objects/course.h"
#include "objects/course_simple_lecture.h"
#include "objects/group_lecture.h"
#include "objects/mv_color.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "support/await_task.h"
#include "support/lecture_panel_fakes.h"
#include "time/time_collection.h"

namespace morvalen {
namespace {

using lecture_testing::courseNamed;
using lecture_testing::lectureNamed;
using testing::awaitTask;

// Members are initialised in declaration order: the environment needs the executor and the school,
// and sec3 is looked up in that same school.
struct CourseLectureDialogModelTest : ::testing::Test {
    ManualExecutor executor;
    std::shared_ptr<School> school = lecture_testing::demoLectureSchool();
    std::shared_ptr<DataEnvironment> environment = std::make_shared<DataEnvironment>(executor, "demo.mvx", school);
    std::shared_ptr<lecture_testing::FakeLecturePanelHost> host =
        std::make_shared<lecture_testing::FakeLecturePanelHost>();
    std::shared_ptr<Course> sec3 = courseNamed(*school, "Secondary 3");

    // A null lecture makes an adding dialog; an existing one makes an editing dialog.
    std::shared_ptr<CourseLectureDialogModel> dialogFor(std::shared_ptr<Course> course,
                                                        std::shared_ptr<CourseLecture> lecture) {
        return std::make_shared<CourseLectureDialogModel>(*environment, std::move(course), std::move(lecture), host);
    }
};

TEST_F(CourseLectureDialogModelTest, AddingStartsFromTheDefaultsAndClosesWithANewLectureOfTheCourse) {
    auto dialog = dialogFor(sec3, nullptr);
    EXPECT_EQ(dialog->title(), "Add Course Lecture");
    EXPECT_EQ(dialog->confirmLabel(), "Add");
    EXPECT_EQ(dialog->courseLine(), "Course: Secondary 3");
    EXPECT_EQ(dialog->sessionsPerWeek(), 3);
    EXPECT_EQ(dialog->selectedDistribution(), "1+1+1");
    EXPECT_EQ(dialog->lectureType(), "theory");
    EXPECT_EQ(dialog->diverRoleSel(), "common");

    // A refused save returns no lecture and puts its message on the name field. The dialog stays
    // usable, and the same model is saved successfully further down.
    auto blank = awaitTask(executor, dialog->_save());
    EXPECT_EQ(blank.lecture, nullptr);
    EXPECT_EQ(dialog->nameError().value_or(""), "Please enter a lecture name");

    dialog->setNameText("  Astronomy ");
    dialog->setLectureType("Practical");
    // The type is kept in lower case whatever case is passed in; typeLabel() turns it back into
    // the text shown.
    EXPECT_EQ(dialog->lectureType(), "practical");
    EXPECT_EQ(CourseLectureDialogModel::typeLabel("practical"), "Practical");
    dialog->chooseDistribution("1+2");
    // A distribution has to add up to the weekly count. 1+2 makes 3, so moving to 4 drops it for
    // the default of single sessions, 1+1+1+1. The 1+3 chosen next fits 4 and survives the save.
    dialog->chooseSessionsPerWeek(4);
    EXPECT_EQ(dialog->selectedDistribution(), "1+1+1+1");
    dialog->chooseDistribution("1+3");
    auto saved = awaitTask(executor, dialog->_save());
    ASSERT_NE(saved.lecture, nullptr);
    EXPECT_EQ(saved.lecture->getName(), "Astronomy");
    // No colour was chosen, so it is derived from the trimmed name.
    EXPECT_EQ(saved.lecture->color(), MVColor::forName("Astronomy"));
    EXPECT_EQ(saved.lecture->getDistribution(), (std::vector<std::int64_t>{1, 3}));
    EXPECT_EQ(saved.lecture->lectureType, "practical");
    EXPECT_EQ(saved.lecture->getCourse(), sec3);
    EXPECT_EQ(saved.lecture->diverRole, DiverRole::common);
    EXPECT_EQ(lectureNamed(*sec3, "Astronomy"), nullptr);  // the list adds it
}

TEST_F(CourseLectureDialogModelTest, LeavingTheMainRoleAsksAndCancelKeepsTheLectureAsItWas) {
    const auto topic = sec3->addDiversificationTopic("Arts");
    auto physics = lectureNamed(*sec3, "Physics and Chemistry");
    // The lecture has to hold the main role before the dialog is built, because the model takes
    // its starting selection from it.
    ASSERT_TRUE(sec3->setLectureDiverRole(physics, DiverRole::main, topic.id));
    auto dialog = dialogFor(sec3, physics);
    EXPECT_EQ(dialog->title(), "Edit Course Lecture");
    EXPECT_EQ(dialog->confirmLabel(), "Update");
    // The role selection is a single string: "common", or "m:" and a number for the main role,
    // here 2 for the topic just added.
    EXPECT_EQ(dialog->diverRoleSel(), "m:2");
    dialog->setDiverRole("common");
    // The host's next reply. A no ends the save before anything is written: the role stays main
    // and the history stays empty.
    host->answers = {false};
    auto outcome = awaitTask(executor, dialog->_save());
    EXPECT_EQ(outcome.lecture, nullptr);
    ASSERT_EQ(host->asked.size(), 1u);
    EXPECT_EQ(host->asked[0].message,
              "Physics and Chemistry returns to the normal groups. Its diversification group lectures and their "
              "placed sessions will be removed.");
    EXPECT_EQ(physics->diverRole, DiverRole::main);
    EXPECT_TRUE(environment->changeHistory().empty());

    // The same dialog is saved again. It still holds the "common" selection from before the
    // refusal, so only the answer differs.
    host->answers = {true};
    outcome = awaitTask(executor, dialog->_save());
    EXPECT_EQ(outcome.lecture, physics);
    EXPECT_EQ(physics->diverRole, DiverRole::common);
    // The role change leaves a single record, filed under "schedule" because group lectures and
    // placed sessions go with it.
    ASSERT_EQ(environment->changeHistory().size(), 1u);
    EXPECT_EQ(environment->changeHistory()[0].entityType(), "schedule");
}

TEST_F(CourseLectureDialogModelTest, ARenameRenamesTheGroupLecturesAndKeepsTheirSessionsPlaced) {
    auto maths = lectureNamed(*sec3, "Mathematics");
    auto groupLecture = maths->groupLectures().front();
    auto session = groupLecture->getSessions().front();
    // Places the session by hand, so that a save which rebuilt the sessions would show as a lost
    // day and hour or as new ids.
    session->day = 1;
    session->hour = 2;
    const auto sessionIds = groupLecture->sessionIDs();
    auto dialog = dialogFor(sec3, maths);
    dialog->setNameText("Maths");
    auto outcome = awaitTask(executor, dialog->_save());
    ASSERT_EQ(outcome.lecture, maths);
    // The qualified call bypasses any override and reads the name stored in the base object, the
    // one the rename has to change.
    EXPECT_EQ(groupLecture->MVObject::getName(), "Maths");
    EXPECT_EQ(groupLecture->sessionIDs(), sessionIds);
    EXPECT_EQ(session->day, 1);
    EXPECT_EQ(session->hour, 2);
    EXPECT_TRUE(environment->hasUnsavedChanges());
}

TEST_F(CourseLectureDialogModelTest, ACountAboveTheLecturesOwnGridIsRefusedBeforeTheRoleMoves) {
    auto small = TimeCollection::fromJson(school->getTimeCollections().front()->toJson());
    // The copy must not pass for the collection it was made from, so its id is cleared before it
    // is added. The lecture is then tied to the id it holds afterwards.
    small->id = 0;
    small->setName("Small");
    school->addTimeCollection(small);
    small->setSessionsPerDay(1);
    const int slots = small->getWeekTotalSlots();
    ASSERT_LT(slots, 8);
    auto course = school->addCourse(std::make_shared<Course>("Evening classes"));
    // Without a grid on the course, the limit has to come from the lecture's own collection.
    course->timeCollectionID.reset();
    course->addDiversificationTopic("Crafts");
    auto pottery = std::make_shared<CourseSimpleLecture>("Pottery");
    ASSERT_TRUE(course->addLecture(pottery));
    pottery->timeCollectionID = std::to_string(small->id);
    ASSERT_EQ(pottery->getTimeCollection(), small);

    auto dialog = dialogFor(course, pottery);
    // The dialog offers up to 10 sessions, more than the small grid holds, so 8 can be chosen and
    // has to be caught on saving.
    EXPECT_EQ(dialog->maxSessions(), 10);
    dialog->chooseSessionsPerWeek(8);
    dialog->setDiverRole("m:1");
    // A yes is ready, yet the host is never asked: the count check ends the save before the role
    // moves from common to m:1.
    host->answers = {true};
    auto outcome = awaitTask(executor, dialog->_save());
    EXPECT_EQ(outcome.lecture, nullptr);
    EXPECT_EQ(outcome.validationError.value_or(""),
              "Sessions per week (8) exceeds available slots (" + std::to_string(slots) + ")");
    EXPECT_TRUE(host->asked.empty());
    EXPECT_EQ(pottery->diverRole, DiverRole::common);
    EXPECT_TRUE(environment->changeHistory().empty());
}

}  // namespace
}  // namespace morvalen
