/*
 * Runs the flows of a CourseOptionsModel against a school and checks what they leave behind: the
 * course itself, the questions asked, the messages shown and the change records. Flows that ask
 * something are tasks. A test first queues answers in the fixture's dialogs, then runs the task,
 * then reads the results, with one queued answer used for each question. Choices that need no
 * question, such as the cycle or a feeder chip, are plain calls. The model and the test share the
 * same course object, so a change shows on it at once.
 */
#include "ui/panels/options/course_options_model.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "generated/s.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/sessions/session.h"
#include "support/demo_fixture.h"
#include "support/options_panel_fixture.h"
#include "time/time_collection.h"

namespace morvalen {
namespace {

using testing::OptionsPanelFixture;

// The round trip through JSON yields a separate object with the same content, so the two
// collections differ only in id and name. Callers must use the returned pointer, because its id is
// the one the model is asked to choose.
std::shared_ptr<TimeCollection> courseOptionsAddCollection(School& school, const std::string& name) {
    auto copy = TimeCollection::fromJson(school.getTimeCollection()->toJson());
    // Without this the copy would still carry the id of the collection it was made from, and the
    // tests tell the two apart by id.
    copy->id = 0;
    copy->setName(name);
    return school.addTimeCollection(copy);
}

// Members are built in the order they are declared: the course needs the school of the fixture,
// and the model needs the fixture's environment and the course. Moving one above what it depends
// on would read an object that is not built yet. A fresh instance is made for each test, so
// dialogs, messages and records start anew.
struct CourseOptionsModelTest : ::testing::Test {
    OptionsPanelFixture fixture;
    std::shared_ptr<Course> course = testing::addOptionsCourse(*fixture.school, {"A", "B"});
    std::shared_ptr<CourseOptionsModel> model =
        fixture.wire(std::make_shared<CourseOptionsModel>(fixture.environment, course));
    S texts = S::of();

    // Returns the first group with the name, or null when there is none. Callers dereference the
    // result without a check, so they may ask only for names the course really has, here "A" and
    // "B".
    std::shared_ptr<StudentGroup> group(const std::string& name) const {
        for (const auto& candidate : course->studentGroups()) {
            if (candidate->getName() == name) return candidate;
        }
        return nullptr;
    }
};

TEST_F(CourseOptionsModelTest, TheTimeStructureShowsFromTwoCollectionsOn) {
    EXPECT_FALSE(model->showsTimeStructure());
    const auto second = courseOptionsAddCollection(*fixture.school, "Short week");
    EXPECT_TRUE(model->showsTimeStructure());
    const auto row = model->timeCollectionRow();
    // Stops the test before entry 1 is read from a list that may be too short.
    ASSERT_EQ(row.dropdown.entries.size(), 2u);
    EXPECT_EQ(row.dropdown.entries[1].label, "Short week");
    // An entry carries the id of its collection, the same value that chooseTimeCollection takes.
    EXPECT_EQ(row.dropdown.entries[1].value, second->id);
    EXPECT_TRUE(row.dropdown.enabled);
}

// The last part of the row's key is a counter that goes up with each cancelled choice. A new key
// marks the row as a new one, so that it can drop the refused value and show the course's real
// collection again.
TEST_F(CourseOptionsModelTest, ARefusedOrSameChoiceLeavesTheCourseAndStartsTheRowAfresh) {
    const auto main = fixture.school->getTimeCollection();
    const auto second = courseOptionsAddCollection(*fixture.school, "Short week");
    // Built once before any choice. As it contains the id of the current collection, each later
    // match also shows that the course did not switch.
    const std::string prefix =
        "course_tc_" + std::to_string(course->id) + "_" + std::to_string(course->getTimeCollection()->id) + "_";
    EXPECT_EQ(model->timeCollectionRow().key, prefix + "0");

    // The collection the course has already: no question at all.
    fixture.run(model->chooseTimeCollection(course->getTimeCollection()->id));
    EXPECT_TRUE(fixture.dialogs->shown.empty());

    // Cancel, then a dialog closed otherwise: the course keeps its collection, the key moves on.
    fixture.dialogs->confirmAnswers = {false, std::nullopt};
    fixture.run(model->chooseTimeCollection(second->id));
    // The counter is at 1 and not 2, so the earlier choice of the course's own collection did not
    // count, while this cancelled one did.
    EXPECT_EQ(model->timeCollectionRow().key, prefix + "1");
    fixture.run(model->chooseTimeCollection(second->id));
    EXPECT_EQ(model->timeCollectionRow().key, prefix + "2");
    EXPECT_EQ(course->getTimeCollection()->id, main->id);
    ASSERT_EQ(fixture.dialogs->shown.size(), 2u);
    EXPECT_EQ(fixture.dialogs->shown[0],
              "Change time structure? | " + texts.optionsPanelsTimeCollectionChangeMessage() + " | Cancel | Change");
    // A collection the school no longer holds is a cancelled choice, asked of nobody.
    fixture.run(model->chooseTimeCollection(987));
    // The counter rises from 2 to 3 while the number of dialogs stays at 2, which tells this case
    // from a question answered with Cancel.
    EXPECT_EQ(model->timeCollectionRow().key, prefix + "3");
    EXPECT_EQ(fixture.dialogs->shown.size(), 2u);
    EXPECT_TRUE(fixture.records().empty());
}

// Needs a school whose sessions are already placed. A session is on the board when its day is 0 or
// more, and -1 takes it off.
TEST(CourseOptionsModelDemo, ChangingTheCollectionTakesEverySessionOfTheCourseOffTheBoard) {
    OptionsPanelFixture fixture(testing::loadPlacedDemoSchool(
        (std::filesystem::path(MV_SOURCE_DIR) / "tests" / "data" / "demo_school_placed.mvx").string()));
    const auto course = fixture.school->courses().front();
    ASSERT_EQ(course->getName(), "Secondary 1");
    auto model = fixture.wire(std::make_shared<CourseOptionsModel>(fixture.environment, course));
    std::size_t placedBefore = 0;
    for (const auto& session : course->getSessions()) placedBefore += session->day >= 0 ? 1 : 0;
    // Without a placed session the checks after the change could pass even if nothing had been
    // taken off.
    ASSERT_GT(placedBefore, 0u);
    const auto other = fixture.school->courses().at(1);
    // Held from before the change, so the later check looks at these very sessions and reads their
    // day as it is by then.
    const auto otherSessions = other->getSessions();

    fixture.dialogs->confirmAnswers = {true};
    fixture.run(model->chooseTimeCollection(1));
    EXPECT_EQ(course->getTimeCollection()->getName(), "General");
    // Walks down from the groups after the change, so it also covers sessions that the lectures
    // hold only now.
    for (const auto& group : course->studentGroups()) {
        for (const auto& lecture : group->getLectures()) {
            for (const auto& session : lecture->sessions()) {
                EXPECT_EQ(session->day, -1);
                EXPECT_EQ(session->getStatus(), SessionStatus::free);
            }
        }
    }
    // The other course must keep at least one placed session, which would fail if the change
    // cleared the whole school.
    EXPECT_GT(std::count_if(otherSessions.begin(), otherSessions.end(), [](const auto& s) { return s->day >= 0; }), 0);
    // A record reads as kind, id and text. The 1 is the id of the course, not that of the
    // collection chosen above.
    EXPECT_EQ(fixture.records(),
              std::vector<std::string>{"course | 1 | Changed time collection of Secondary 1 to General"});
    EXPECT_TRUE(fixture.environment->hasUnsavedChanges());
}

TEST_F(CourseOptionsModelTest, TheCycleRowStoresTheChoiceAndReadsAnEmptyCycleAsNone) {
    fixture.school->addCycle("ESO");
    fixture.school->addCycle("Bachillerato");
    model->chooseCycle(std::string("ESO"));
    EXPECT_EQ(course->cycle, std::optional<std::string>("ESO"));
    // Selected is a position in the row's list, not the order of adding: ESO was added first but
    // stands at 2, with "(None)" at 0.
    EXPECT_EQ(model->cycleRow(texts).selected, 2);
    fixture.school->deleteCycle("ESO");
    // Deleting a cycle leaves an empty string on the course instead of no value. The row has to
    // treat both as "(None)", or it would look for an entry that does not exist.
    EXPECT_EQ(course->cycle, std::optional<std::string>(""));
    EXPECT_EQ(model->cycleRow(texts).selected, 0);  // "(None)"
    model->chooseCycle(std::nullopt);
    EXPECT_EQ(course->cycle, std::nullopt);
    EXPECT_TRUE(fixture.records().empty());
}

// The model is given a student group instead of a course. The school still gets a second
// collection and a cycle, so the missing choices come from the kind of entity and not from a lack
// of things to choose.
TEST(CourseOptionsModelNoCourse, AnotherEntityStoresNoCycleAndHasNoTimeOrDiversificationRows) {
    OptionsPanelFixture fixture;
    const auto course = testing::addOptionsCourse(*fixture.school);
    courseOptionsAddCollection(*fixture.school, "Short week");
    fixture.school->addCycle("ESO");
    auto model =
        fixture.wire(std::make_shared<CourseOptionsModel>(fixture.environment, course->studentGroups().front()));
    model->chooseCycle(std::string("ESO"));
    EXPECT_EQ(course->cycle, std::nullopt);
    EXPECT_EQ(model->cycleRow(S::of()).selected, 0);
    EXPECT_FALSE(model->timeCollectionRow().dropdown.enabled);
    // With no course, both ids in the key read "null" and the counter stays at 0.
    EXPECT_EQ(model->timeCollectionRow().key, "course_tc_null_null_0");
    EXPECT_FALSE(model->showsDiversification());
    fixture.run(model->addTopic());
    EXPECT_TRUE(fixture.dialogs->shown.empty());
}

TEST_F(CourseOptionsModelTest, TheFirstTopicCreatesTheDiversificationGroupFedByEveryNormalGroup) {
    // One answer for each of the two runs below. The spaces around the first show that names are
    // trimmed before they are stored.
    fixture.dialogs->textAnswers = {std::string("  Arts "), std::string("Music")};
    fixture.run(model->addTopic());
    ASSERT_EQ(course->diversificationTopics().size(), 1u);
    EXPECT_EQ(course->diversificationTopics()[0].name, "Arts");
    const auto groups = course->diversificationGroups();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]->getName(), "DIVER Secondary 1");
    EXPECT_EQ(groups[0]->feederGroupIds, (std::vector<std::int64_t>{group("A")->id, group("B")->id}));
    EXPECT_EQ(fixture.messages.shown,
              std::vector<std::string>{
                  "success: Diversification group DIVER Secondary 1 created \u2014 select its feeder groups | -"});
    // The third field is the text the input starts with. It is empty for a new topic, while
    // renaming puts the current name there.
    EXPECT_EQ(fixture.dialogs->shown.front(), "Add topic | Topic name |  | Cancel | Add");

    // The second topic finds the diversification group in place: topics go from 1 to 2, but groups
    // and messages both stay at 1.
    fixture.run(model->addTopic());
    EXPECT_EQ(course->diversificationTopics().size(), 2u);
    EXPECT_EQ(course->diversificationGroups().size(), 1u);
    EXPECT_EQ(fixture.messages.shown.size(), 1u);
    const std::string id = std::to_string(course->id);
    EXPECT_EQ(fixture.records(), (std::vector<std::string>{"course | " + id + " | Added diversification topic Arts",
                                                           "course | " + id + " | Added diversification topic Music"}));
    // A blank name is dropped.
    fixture.dialogs->textAnswers = {std::string("   ")};
    fixture.run(model->addTopic());
    EXPECT_EQ(course->diversificationTopics().size(), 2u);
}

// An ordinary group already holds the name the new diversification group would get. It is not
// turned into one and no message claims a creation, yet the topic is still added and gives the
// single record.
TEST_F(CourseOptionsModelTest, AGroupOfTheSameNameIsNotAnnouncedAsCreated) {
    course->addGroup(std::make_shared<StudentGroup>("DIVER Secondary 1"));
    fixture.dialogs->textAnswers = {std::string("Arts")};
    fixture.run(model->addTopic());
    EXPECT_TRUE(course->diversificationGroups().empty());
    EXPECT_TRUE(fixture.messages.shown.empty());
    EXPECT_EQ(fixture.records().size(), 1u);
}

TEST_F(CourseOptionsModelTest, TopicTilesRenamingAndDeleting) {
    const auto topic = course->addDiversificationTopic("Arts");
    // A topic without lectures is incomplete and shows the inert text in place of its lecture
    // lists.
    EXPECT_TRUE(model->topicTiles(texts).at(0).incomplete);
    EXPECT_EQ(model->topicTiles(texts).at(0).subtitleLines, std::vector<std::string>{texts.diverTopicInert()});
    auto maths = course->courseLectures();
    std::shared_ptr<CourseLecture> mathsLecture;
    for (const auto& lecture : maths) {
        if (lecture->getName() == "Maths") mathsLecture = lecture;
    }
    auto music = std::make_shared<CourseSimpleLecture>("Music");
    course->addLecture(music);
    ASSERT_TRUE(course->setLectureDiverRole(mathsLecture, DiverRole::substitute, topic.id));
    // A substituted lecture alone is not enough; the tile becomes complete once the topic has a
    // main lecture as well.
    EXPECT_TRUE(model->topicTiles(texts).at(0).incomplete);
    ASSERT_TRUE(course->setLectureDiverRole(music, DiverRole::main, topic.id));
    const auto tile = model->topicTiles(texts).at(0);
    EXPECT_FALSE(tile.incomplete);
    EXPECT_EQ(tile.subtitleLines, (std::vector<std::string>{"Main lectures: Music", "Substituted lectures: Maths"}));

    // The same name, an empty one, or a cancel rename nothing.
    fixture.dialogs->textAnswers = {std::string("Arts"), std::string(" "), std::nullopt, std::string("Drama")};
    for (int i = 0; i < 4; ++i) fixture.run(model->renameTopic(topic.id));
    EXPECT_EQ(fixture.dialogs->shown.front(), "Add topic | Topic name | Arts | Cancel | Add");
    EXPECT_EQ(course->diversificationTopics()[0].name, "Drama");
    const std::string id = std::to_string(course->id);
    EXPECT_EQ(fixture.records(),
              std::vector<std::string>{"course | " + id + " | Renamed diversification topic to Drama"});

    // Emptied so that index 1 below means the second delete question and not one of the rename
    // dialogs.
    fixture.dialogs->shown.clear();
    fixture.dialogs->confirmAnswers = {false, true};
    fixture.run(model->deleteTopic(topic.id));
    EXPECT_EQ(course->diversificationTopics().size(), 1u);
    fixture.run(model->deleteTopic(topic.id));
    EXPECT_TRUE(course->diversificationTopics().empty());
    // The lecture itself survives the deletion and only loses its role.
    EXPECT_EQ(mathsLecture->diverRole, DiverRole::common);
    // The 2 counts both roles: Maths as the substituted lecture and Music as the main one.
    EXPECT_EQ(fixture.dialogs->shown.at(1),
              "Delete topic? | Deleting Drama reverts its 2 lecture(s) to Common. Main lectures return to the normal "
              "groups and their placed sessions are removed. | Cancel | Delete");
    // Deleting is recorded under "schedule", unlike adding and renaming, which use "course",
    // though the id is still that of the course.
    EXPECT_EQ(fixture.records().back(), "schedule | " + id + " | Deleted diversification topic Drama");
}

TEST_F(CourseOptionsModelTest, AFeederOfAnotherDiversificationGroupIsADisabledChip) {
    auto first = std::make_shared<StudentGroup>("DIVER 1");
    first->kind = GroupKind::diversification;
    auto second = std::make_shared<StudentGroup>("DIVER 2");
    second->kind = GroupKind::diversification;
    course->addGroup(first);
    course->addGroup(second);
    // Group A now feeds DIVER 2, which blocks it for DIVER 1.
    second->feederGroupIds = {group("A")->id};

    const auto blocks = model->feederBlocks(texts);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].heading, "DIVER 1 \u2014 Feeder groups");
    // The course has four groups by now, but only A and B are offered: diversification groups do
    // not appear as feeders.
    ASSERT_EQ(blocks[0].chips.size(), 2u);
    EXPECT_FALSE(blocks[0].chips[0].enabled);
    EXPECT_FALSE(blocks[0].chips[0].selected);
    EXPECT_EQ(blocks[0].chips[0].tooltip, "Already feeds DIVER 2");
    EXPECT_TRUE(blocks[0].chips[1].enabled);
    EXPECT_TRUE(blocks[1].chips[0].selected);
    // In the block of the group it feeds, the chip must stay enabled, or A could never be taken
    // out again.
    EXPECT_TRUE(blocks[1].chips[0].enabled);

    // A disabled chip changes nothing; an enabled one changes the list in place and says so.
    model->toggleFeeder(first->id, group("A")->id, true);
    EXPECT_TRUE(first->feederGroupIds.empty());
    model->toggleFeeder(first->id, group("B")->id, true);
    EXPECT_EQ(first->feederGroupIds, std::vector<std::int64_t>{group("B")->id});
    model->toggleFeeder(second->id, group("A")->id, false);
    EXPECT_TRUE(second->feederGroupIds.empty());
    EXPECT_EQ(fixture.records(),
              (std::vector<std::string>{"group | " + std::to_string(first->id) + " | Changed feeders of DIVER 1",
                                        "group | " + std::to_string(second->id) + " | Changed feeders of DIVER 2"}));
}

// The task outlives its model. It is stopped at an open dialog, the model is disposed of and
// released, and only then does the answer arrive. The work on the course must still be finished,
// but nothing may reach the screen.
TEST_F(CourseOptionsModelTest, AFlowWhosePanelIsGoneStillChangesAndRecordsButShowsNothing) {
    fixture.dialogs->textAnswers = {std::string("Arts")};
    // Keeps the next dialog open until release is called, which leaves time to remove the model in
    // between.
    fixture.dialogs->holdNext = true;
    bool done = false;
    // The callback refers to a local variable, so the task has to end before the test returns; the
    // second run of the executor sees to that.
    startTask(model->addTopic(), [&done](TaskOutcome<void>) { done = true; });
    fixture.executor.runUntilIdle();
    EXPECT_FALSE(done);
    int rebuilds = 0;
    // Added before the model is disposed of, so a late notification would be counted.
    auto connection = model->addListener([&rebuilds] { ++rebuilds; });
    model->dispose();
    model.reset();
    fixture.dialogs->release();
    fixture.executor.runUntilIdle();
    EXPECT_TRUE(done);
    EXPECT_EQ(course->diversificationTopics().size(), 1u);
    EXPECT_EQ(course->diversificationGroups().size(), 1u);
    EXPECT_EQ(fixture.records().size(), 1u);
    EXPECT_TRUE(fixture.messages.shown.empty());
    EXPECT_EQ(rebuilds, 0);
}

TEST_F(CourseOptionsModelTest, RebuildsAreGatheredIntoOneAtTheNextTurn) {
    fixture.school->addCycle("ESO");
    const int rebuilds = OptionsPanelFixture::countRebuilds(*model, fixture.executor, [&] {
        model->chooseCycle(std::string("ESO"));
        model->chooseCycle(std::nullopt);
        // Checked inside the action, before the executor gets its turn: the rebuild is due but has
        // not run.
        EXPECT_TRUE(model->rebuildPending());
    });
    EXPECT_EQ(rebuilds, 1);
}

}  // namespace
}  // namespace morvalen
