/*
 * Drives the model behind the course lecture panel without a window and checks what its edits
 * leave on the lecture, its group lectures, the environment's change history and a fake host. An
 * edit goes into the model's handler, the model validates and stores it, and the test reads the
 * domain objects back. Handlers that need a question or a colour return tasks, which are run to
 * their end on the manual executor before the checks. Answers must be put on the host before such
 * a handler is called, because the host replies from them.
 */
#include "ui/panels/entities/course_lecture_configuration_model.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "environment/data_change.h"
#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "objects/course.h"
#include "objects/course_multi_lecture.h"
#include "objects/course_simple_lecture.h"
#include "objects/group_lecture.h"
#include "objects/school.h"
#include "objects/student_group.h"
#include "support/await_task.h"
#include "support/lecture_panel_fakes.h"
#include "ui/panels/entities/course_lecture_configuration_panel.h"
#include "ui/panels/panel_factory.h"

namespace morvalen {
namespace {

using lecture_testing::courseNamed;
using lecture_testing::lectureNamed;
using testing::awaitTask;

// Member order matters: the environment is built from the executor and the school, and sec3 is
// looked up in that same school, so those members must stand first. GoogleTest makes a new fixture
// for each test, so an edit to the demo school does not carry over.
struct CourseLectureConfigurationModelTest : ::testing::Test {
    ManualExecutor executor;
    std::shared_ptr<School> school = lecture_testing::demoLectureSchool();
    std::shared_ptr<DataEnvironment> environment = std::make_shared<DataEnvironment>(executor, "demo.mvx", school);
    std::shared_ptr<lecture_testing::FakeLecturePanelHost> host =
        std::make_shared<lecture_testing::FakeLecturePanelHost>();
    std::shared_ptr<Course> sec3 = courseNamed(*school, "Secondary 3");

    // The factory's cache is static and outlives the fixture. Without this call a panel made in
    // one test, still tied to that test's environment, could be found by the next.
    ~CourseLectureConfigurationModelTest() override { PanelFactory::clearCache(); }

    // Each call builds another model over the same environment and host. What is stored on the
    // lecture is therefore shared between such models, and the host's list of questions keeps
    // growing across them.
    std::shared_ptr<CourseLectureConfigurationModel> modelOf(const std::shared_ptr<CourseLecture>& lecture) {
        return std::make_shared<CourseLectureConfigurationModel>(environment, lecture, host);
    }
    std::shared_ptr<CourseLecture> sec3Lecture(const std::string& name) { return lectureNamed(*sec3, name); }
    // (entity type, entity id, description) of every record broadcast so far.
    std::vector<std::vector<std::string>> records() const {
        // An absent id or description turns into an empty string, so whole records can be compared
        // as plain text in the order they were sent.
        std::vector<std::vector<std::string>> seen;
        for (const auto& change : environment->changeHistory()) {
            seen.push_back({change.entityType(), change.entityId().value_or(""), change.description().value_or("")});
        }
        return seen;
    }
    // Keeps the order of the lecture's group lectures, so comparing with a one-name list also
    // proves that no other group still holds the lecture.
    std::vector<std::string> groupsHolding(const std::shared_ptr<CourseLecture>& lecture) {
        std::vector<std::string> names;
        for (const auto& groupLecture : lecture->groupLectures()) names.push_back(groupLecture->group()->getName());
        return names;
    }
};

TEST_F(CourseLectureConfigurationModelTest, ACountSetsOnesAndACheckedDistributionIsStoredEachWithItsRecord) {
    auto maths = sec3Lecture("Mathematics");
    ASSERT_NE(maths, nullptr);
    auto model = modelOf(maths);
    const std::string id = std::to_string(maths->id);

    // A count alone says nothing about lengths, so it is stored as that many single slots: 3
    // becomes 1+1+1. The history checked below shows one record for this step, with none for the
    // distribution it reset.
    model->onSessionsPerWeekChanged(3);
    EXPECT_EQ(maths->getDistribution(), (std::vector<std::int64_t>{1, 1, 1}));
    EXPECT_EQ(model->selectedDistribution(), "1+1+1");
    // 1+2 is accepted because its parts add up to the count of 3 set just before. The count must
    // be set first, since it is what the sum is checked against.
    model->onDistributionChanged("1+2");
    EXPECT_EQ(maths->getDistribution(), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(records(), (std::vector<std::vector<std::string>>{{"courseLecture", id, "Sessions per week changed to 3"},
                                                                {"courseLecture", id, "Distribution changed to 1+2"}}));

    // Refused values are checked before anything is stored: the lecture keeps 1+2 and its error shows.
    model->onDistributionChanged("1+1");
    EXPECT_EQ(maths->getDistribution(), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(model->sessionError().value_or(""), "Distribution sum (2) must equal session count (3)");
    EXPECT_EQ(model->selectedDistribution(), "1+2");
    // The limit is read from the lecture's own time collection rather than written as a number,
    // which makes slots + 1 the smallest count that must be refused.
    const int slots = maths->getTimeCollection()->getWeekTotalSlots();
    model->onSessionsPerWeekChanged(slots + 1);
    // Both the lecture and the model must still say 3. A model that kept the refused count would
    // show a value that was never stored.
    EXPECT_EQ(maths->sessionsPerWeek(), 3);
    EXPECT_EQ(model->sessionsPerWeek(), 3);
    EXPECT_EQ(model->sessionError().value_or(""), "Sessions per week (" + std::to_string(slots + 1) +
                                                      ") exceeds available slots (" + std::to_string(slots) + ")");
    // Still the two records from the accepted edits: neither the refused distribution nor the
    // refused count was broadcast.
    EXPECT_EQ(records().size(), 2u);
}

TEST_F(CourseLectureConfigurationModelTest, ALectureOfNoSlotsOpensWithAnEmptyDistribution) {
    auto maths = sec3Lecture("Mathematics");
    // Set on the lecture before the model exists, so this covers what the model reads when it
    // opens, not its change handler. No sessions means no parts to join, hence an empty text and
    // not "0".
    maths->setSessionsPerWeek(0);
    auto model = modelOf(maths);
    EXPECT_EQ(model->selectedDistribution(), "");
    EXPECT_EQ(model->sessionsPerWeek(), 0);
}

TEST_F(CourseLectureConfigurationModelTest, NameAndAliasReachTheGroupLecturesAndMarkTheDocumentChanged) {
    auto maths = sec3Lecture("Mathematics");
    auto model = modelOf(maths);
    // Makes sure the document starts unchanged, otherwise the later check for unsaved changes
    // would prove nothing about the rename.
    ASSERT_FALSE(environment->hasUnsavedChanges());

    model->onNameChanged(" Maths ");
    EXPECT_EQ(maths->getName(), "Maths");
    // The qualified call reads the name held by the base class, bypassing any getName of the group
    // lecture's own, so it shows that the new name was really written there.
    for (const auto& groupLecture : maths->groupLectures()) EXPECT_EQ(groupLecture->MVObject::getName(), "Maths");
    EXPECT_TRUE(environment->hasUnsavedChanges());

    model->onAliasChanged("MA");
    EXPECT_EQ(maths->getAlias(), std::optional<std::string>("MA"));
    for (const auto& groupLecture : maths->groupLectures()) EXPECT_EQ(groupLecture->getAlias(), maths->getAlias());
    // Clearing the field removes the alias: the stored value becomes nullopt and not an empty
    // string.
    model->onAliasChanged("");
    EXPECT_EQ(maths->getAlias(), std::nullopt);

    // A blank name or another lecture's is refused at the field; the stored name stays.
    model->onNameChanged("  ");
    EXPECT_EQ(model->nameError().value_or(""), "Please enter a lecture name");
    model->onNameChanged("english");
    EXPECT_EQ(model->nameError().value_or(""), "A Lecture named “english” already exists. Names must be unique.");
    EXPECT_EQ(maths->getName(), "Maths");
    // A valid name after two refusals must both be stored and take the old error away, or the
    // field would keep complaining about a good value.
    model->onNameChanged("Algebra");
    EXPECT_FALSE(model->nameError().has_value());
    EXPECT_EQ(maths->getName(), "Algebra");
}

TEST_F(CourseLectureConfigurationModelTest,
       OptionalAndMultiLectureExcludeEachOtherAndUntickingGivesEveryGroupTheLecture) {
    auto maths = sec3Lecture("Mathematics");
    auto model = modelOf(maths);
    EXPECT_TRUE(model->optionalEnabled());
    EXPECT_TRUE(model->multiLectureEnabled());
    model->onOptionalChanged(true);
    EXPECT_TRUE(maths->optional);
    EXPECT_FALSE(model->multiLectureEnabled());

    // One group is opted out by hand. The assertion that it holds no sessions matters, because the
    // later size check has to show that unticking created them.
    auto first = maths->groupLectures().front();
    first->setDoOptional(false);
    ASSERT_TRUE(first->sessionIDs().empty());
    model->onOptionalChanged(false);
    EXPECT_FALSE(maths->optional);
    EXPECT_TRUE(model->multiLectureEnabled());
    EXPECT_TRUE(first->isDoOptional());
    // Sessions are counted by parts of the distribution, not by slots: a 1+2 lecture needs two
    // session ids although it fills three slots.
    EXPECT_EQ(first->sessionIDs().size(), maths->getDistribution().size());

    // A lecture with the id the school reserves for lunch. Both switches are disabled together
    // here, while Mathematics above starts with both enabled.
    auto lunch = std::make_shared<CourseSimpleLecture>("Lunch");
    lunch->id = School::lunchLectureId;
    lunch->setCourse(sec3);
    auto lunchModel = modelOf(lunch);
    EXPECT_FALSE(lunchModel->optionalEnabled());
    EXPECT_FALSE(lunchModel->multiLectureEnabled());
    EXPECT_FALSE(lunchModel->showsDiverRole());
    EXPECT_FALSE(modelOf(lectureNamed(*courseNamed(*school, "Secondary 1"), "Mathematics"))->showsDiverRole());
}

TEST_F(CourseLectureConfigurationModelTest, AMoveBetweenSidesAsksFirstAndOnlyItsConfirmationChangesTheRole) {
    auto physics = sec3Lecture("Physics and Chemistry");
    ASSERT_NE(physics, nullptr);
    auto model = modelOf(physics);
    ASSERT_TRUE(model->showsDiverRole());
    // An entry's value joins a role letter and the diversification topic's id: "s:1" is substitute
    // for topic 1, "m:1" is main lecture of topic 1, and "common" carries no id.
    EXPECT_EQ(model->_diverRoleSel(), "s:1");
    std::vector<std::string> labels;
    for (const auto& entry : model->diverRoleEntries()) labels.push_back(entry.value + " " + entry.label);
    EXPECT_EQ(labels,
              (std::vector<std::string>{"common Common (all students)", "s:1 Substituted by Science and Technology",
                                        "m:1 Main lecture of Science and Technology"}));

    // The first try is declined. The question has been asked, yet the role and the change history
    // must be untouched, so nothing may be written before the answer arrives.
    host->answers = {false};
    awaitTask(executor, model->_onDiverRoleChanged("m:1"));
    ASSERT_EQ(host->asked.size(), 1u);
    EXPECT_EQ(host->asked[0].title, "Move lecture?");
    EXPECT_EQ(host->asked[0].message,
              "Physics and Chemistry will be taught in the diversification groups. Its group lectures in the normal "
              "groups and their placed sessions will be removed.");
    EXPECT_EQ(physics->diverRole, DiverRole::substitute);
    EXPECT_TRUE(records().empty());

    host->answers = {true};
    awaitTask(executor, model->_onDiverRoleChanged("m:1"));
    EXPECT_EQ(physics->diverRole, DiverRole::main);
    // After the confirmed move the normal groups have lost the lecture and the diversification
    // group alone holds it, as the question announced.
    EXPECT_EQ(groupsHolding(physics), std::vector<std::string>{"Diversification 1"});
    // A move between sides is recorded under "schedule", whereas a role change on the same side,
    // tested below, is recorded under "course_lecture". Listeners that filter by type see the two
    // differently.
    EXPECT_EQ(records(), (std::vector<std::vector<std::string>>{
                             {"schedule", "28", "Changed diversification role of Physics and Chemistry"}}));

    awaitTask(executor, model->_onDiverRoleChanged("m:1"));  // the entry already chosen
    EXPECT_EQ(records().size(), 1u);
}

TEST_F(CourseLectureConfigurationModelTest, ARoleChangeOnTheSameSideAsksNothing) {
    auto physics = sec3Lecture("Physics and Chemistry");
    auto model = modelOf(physics);
    // Going from substitute to common leaves the lecture in the normal groups, so nothing is
    // removed and there is nothing to confirm. No answer is scripted for that reason.
    awaitTask(executor, model->_onDiverRoleChanged("common"));
    EXPECT_TRUE(host->asked.empty());
    EXPECT_EQ(physics->diverRole, DiverRole::common);
    // The topic id has to go with the role, since a common lecture belongs to no topic.
    EXPECT_EQ(physics->diverTopicId, std::nullopt);
    EXPECT_EQ(records(), (std::vector<std::vector<std::string>>{
                             {"course_lecture", "28", "Changed diversification role of Physics and Chemistry"}}));
}

TEST_F(CourseLectureConfigurationModelTest, ConversionAsksThenKeepsTheLecturesOwnFieldsAndSelectsTheNewLecture) {
    // The factory makes panels by class name, so the class must be registered before createPanel
    // is called with the descriptor below.
    CourseLectureConfigurationPanel::registerPanel();
    auto area = sec3Lecture("Science and Technology Area");
    ASSERT_NE(area, nullptr);
    const std::int64_t id = area->id;
    auto model = modelOf(area);
    const PanelDescriptor general("CourseLectureConfigurationPanel", "general", 6);
    // Made before the conversion so that the factory has already served this descriptor and
    // lecture id. The last lines compare against it with the same descriptor, so the lecture
    // object is what differs.
    auto before = PanelFactory::createPanel(general, environment, PanelEntity{area, nullptr}, nullptr);

    host->answers = {false};
    awaitTask(executor, model->_handleMultiLectureToggle(true));
    // Compares pointers: after a refusal the course must still hold the very same object, not an
    // equal copy.
    EXPECT_EQ(sec3->getLecture(id), area);
    ASSERT_EQ(host->asked.size(), 1u);
    EXPECT_EQ(host->asked[0].title, "Convert to MultiLecture?");

    host->answers = {true};
    awaitTask(executor, model->_handleMultiLectureToggle(true));
    // Conversion puts a new object in the course under the old id. Pointers to the former lecture
    // become stale, which is why the lecture is looked up by id again.
    auto multi = std::dynamic_pointer_cast<CourseMultiLecture>(sec3->getLecture(id));
    ASSERT_NE(multi, nullptr);
    // The model has to follow the replacement. If it kept the old object, later edits would go to
    // a lecture the course no longer holds.
    EXPECT_EQ(model->lecture(), multi);
    EXPECT_EQ(multi->diverRole, DiverRole::main);
    EXPECT_EQ(multi->diverTopicId, std::optional<std::int64_t>(1));
    EXPECT_EQ(groupsHolding(multi), std::vector<std::string>{"Diversification 1"});
    ASSERT_EQ(host->selections.size(), 1u);
    EXPECT_EQ(host->selections[0].first, "course_multi_lecture");
    EXPECT_EQ(host->selections[0].second, multi);
    EXPECT_EQ(host->shownMessages.shown,
              std::vector<std::string>{"info: Converted \"Science and Technology Area\" to MultiLecture | -"});

    // An answer is supplied for the way back too. The result is a simple lecture again, once more
    // found under the unchanged id.
    host->answers = {true};
    awaitTask(executor, model->_handleMultiLectureToggle(false));
    auto simple = std::dynamic_pointer_cast<CourseSimpleLecture>(sec3->getLecture(id));
    ASSERT_NE(simple, nullptr);
    EXPECT_EQ(host->selections.back().first, "course_lecture");
    EXPECT_EQ(host->shownMessages.shown.back(),
              "info: Converted \"Science and Technology Area\" back to simple lecture | -");
    // The factory hands out a fresh panel for the new lecture of the same id and kind.
    auto after = PanelFactory::createPanel(general, environment, PanelEntity{simple, nullptr}, nullptr);
    EXPECT_NE(after, before);
    EXPECT_EQ(after->entity().object, simple);
}

TEST_F(CourseLectureConfigurationModelTest, AConversionThatFailsOrHasNoCourseSaysSo) {
    auto loose = std::make_shared<CourseSimpleLecture>("Loose");
    loose->id = 900;
    host->answers = {true};
    // The missing course is noticed before the question: the answer is ready, but the list of
    // questions stays empty.
    awaitTask(executor, modelOf(loose)->_handleMultiLectureToggle(true));
    EXPECT_EQ(host->shownMessages.shown.back(), "error: Cannot convert: Lecture has no parent course | -");
    EXPECT_TRUE(host->asked.empty());

    // A course outside any school cannot take the new lecture: that is a failure, not a conversion.
    auto orphanCourse = std::make_shared<Course>("Orphan");
    auto orphan = std::make_shared<CourseSimpleLecture>("Orphan lecture");
    orphan->id = 901;
    orphan->setCourse(orphanCourse);
    host->answers = {true};
    awaitTask(executor, modelOf(orphan)->_handleMultiLectureToggle(true));
    // rfind with position 0 equals 0 only when the text starts with the prefix. The rest is the
    // failure's own wording and is left unchecked, but printed if the test fails.
    EXPECT_EQ(host->shownMessages.shown.back().rfind("error: Failed to convert to MultiLecture: ", 0), 0u)
        << host->shownMessages.shown.back();
    // Covers both attempts: a conversion that did not happen must not move the selection.
    EXPECT_TRUE(host->selections.empty());
}

TEST_F(CourseLectureConfigurationModelTest, ThePickedColourAndTheSeminarAreStored) {
    auto maths = sec3Lecture("Mathematics");
    auto model = modelOf(maths);
    const MVColor before = maths->color();
    // No colour is set on the host yet, which stands for a picker closed without a choice, so the
    // lecture keeps its colour.
    awaitTask(executor, model->_showColorPicker());
    EXPECT_EQ(maths->color(), before);
    host->colour = MVColor::fromHex("#4CAF50");
    awaitTask(executor, model->_showColorPicker());
    EXPECT_EQ(maths->color().hex(), "#4CAF50");
    // The picker is opened with the lecture's current colour, so the first request carries the
    // colour from before the change.
    EXPECT_EQ(host->colourAskedWith.front(), before);

    school->addSeminar("Sciences");
    model->onSeminarChosen(std::string("Sciences"));
    EXPECT_EQ(maths->seminar(), std::optional<std::string>("Sciences"));
    // Index 1, because one entry stands ahead of the school's seminars in the list.
    EXPECT_EQ(model->selectedSeminar(), 1);
    // A seminar the school no longer lists shows as one more entry, selected.
    maths->setSeminar(std::string("Humanities"));
    const auto entries = model->seminarEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].label, "Humanities");
    EXPECT_EQ(model->selectedSeminar(), 2);
    model->onSeminarChosen(std::nullopt);
    EXPECT_EQ(maths->seminar(), std::nullopt);
}

}  // namespace
}  // namespace morvalen
