/*
 * Drives the model behind the wishes panel, which edits the wish grid of a teacher, room or
 * lecture. Starting a model binds it to the entity's wisher and to a time collection, and fits the
 * grid to that collection. Clicks, headers, time labels and drags build a selection; a chosen
 * value is then painted on it as one undoable step and the selection is emptied. Copying wishes
 * goes through a dialog object and runs as a task on the executor. Tests look at three separate
 * traces: listener calls, the document's change count and its history of records.
 */
#include "ui/panels/planning/wishes_panel_model.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "objects/course_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/profiles/professor_profile.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/wisher.h"
#include "services/localization/app_strings.h"
#include "support/await_task.h"
#include "support/board_school.h"
#include "support/fake_board_dialogs.h"
#include "time/time_collection.h"
#include "ui/panels/planning/wish_grid_geometry.h"
#include "ui/widgets/profile_selection_row_model.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using testing::BoardSchool;
using Json = nlohmann::ordered_json;

// The order of the pairs matters, because the result is compared with the selection as a list.
std::vector<CellPosition> wishesCells(std::initializer_list<std::pair<int, int>> cells) {
    std::vector<CellPosition> list;
    for (const auto& [day, slot] : cells) list.emplace_back(day, slot);
    return list;
}

// Flattens each record to type, id and description, such as "professor 1 Copied wishes to T1". A
// missing id becomes "-" and a missing description an empty text.
std::vector<std::string> wishesRecords(const DataEnvironment& environment) {
    std::vector<std::string> records;
    for (const auto& change : environment.changeHistory())
        records.push_back(change.entityType() + " " + change.entityId().value_or("-") + " " +
                          change.description().value_or(""));
    return records;
}

struct WishesPanelModelTest : ::testing::Test {
    BoardSchool s;

    // Most cases begin with a model already bound to its entity, so creation and start() are
    // joined here. Anything a test sets on the entity beforehand is what the model finds when it
    // starts.
    std::shared_ptr<WishesPanelModel> started(std::shared_ptr<MVObject> entity) {
        auto model = std::make_shared<WishesPanelModel>(*s.environment, std::move(entity));
        model->start();
        return model;
    }
};

TEST_F(WishesPanelModelTest, ATeacherWithoutWisherGetsAnAllGoodGridOnTheMainCollection) {
    const auto teacher = s.teacher(1);
    // With the wisher removed, start() has to make one and store it on the teacher as well, so
    // both hold the same object. Its grid has 5 days of 8 slots, all 0.
    teacher->setWisher(nullptr);
    const auto model = started(teacher);
    ASSERT_NE(model->wisher(), nullptr);
    EXPECT_EQ(teacher->getWisher(), model->wisher());
    EXPECT_EQ(model->timeCollection(), s.school->getTimeCollection());
    EXPECT_EQ(model->shown(), WishesPanelShown::editor);
    ASSERT_EQ(model->wisher()->getWishes().size(), 5u);
    for (const auto& day : model->wisher()->getWishes()) EXPECT_EQ(day, std::vector<std::int64_t>(8, 0));
}

TEST(WishesPanelModelAloneTest, ARoomOfASchoolWithoutCollectionShowsTheMissingStateAndListensToNothing) {
    ManualExecutor executor;
    auto school = School::create("Empty", true);
    DataEnvironment environment(executor, "empty.mvx", school);
    // The room is never added to the school, and the school has no time collection. The model
    // still gives the room a wisher but attaches no listener to it.
    auto room = std::make_shared<RoomInstance>("R1");
    LogCapture log;
    auto model = std::make_shared<WishesPanelModel>(environment, room);
    model->start();
    EXPECT_EQ(model->shown(), WishesPanelShown::noTimeCollection);
    EXPECT_TRUE(log.contains("WARNING: WishesPanel: No TimeCollection available for R1"));
    ASSERT_NE(room->getWisher(), nullptr);
    EXPECT_FALSE(room->getWisher()->hasListeners());
    environment.dispose();
}

TEST_F(WishesPanelModelTest, ShiftClicksSelectWithoutMenuAndAPaintIsOneUndoableStepThatMarksTheDocument) {
    const auto teacher = s.teacher(1);
    // A wish the teacher had before the tab was opened.
    teacher->getWisher()->setWish(1, 1, 1);
    const auto model = started(teacher);
    // Delivers what is pending first; the check that follows makes sure that the unsaved mark seen
    // later comes from the paint.
    s.deliver();
    ASSERT_FALSE(s.environment->hasUnsavedChanges());
    int entityNotes = 0;
    auto listening = teacher->addListener([&] { ++entityNotes; });

    EXPECT_FALSE(model->onCellClick(0, 0, true).has_value());
    EXPECT_FALSE(model->onCellClick(1, 1, true).has_value());
    EXPECT_FALSE(model->onCellClick(2, 2, true).has_value());
    EXPECT_EQ(model->selection(), wishesCells({{0, 0}, {1, 1}, {2, 2}}));
    // The menu checks the pressed cell's own value; the selection stays.
    EXPECT_EQ(model->onCellClick(1, 1, false), 1);
    EXPECT_EQ(model->selection().size(), 3u);

    model->applyWishValue(Wisher::impossible);
    for (const auto& [day, slot] : {std::pair{0, 0}, {1, 1}, {2, 2}}) EXPECT_EQ(model->wisher()->getWish(day, slot), 2);
    EXPECT_TRUE(model->selection().empty());
    EXPECT_TRUE(model->canUndo());
    EXPECT_FALSE(model->canRedo());
    // Once per accepted cell and once at the end; the document hears of it too.
    EXPECT_EQ(entityNotes, 4);
    EXPECT_TRUE(s.environment->hasUnsavedChanges());

    // Undo and redo reach the document as well, and none of the three sends a record.
    const auto changes = s.environment->changeCount();
    model->undo();
    EXPECT_EQ(model->wisher()->getWish(0, 0), 0);
    EXPECT_EQ(model->wisher()->getWish(1, 1), 1);
    EXPECT_TRUE(model->canRedo());
    EXPECT_GT(s.environment->changeCount(), changes);
    const auto afterUndo = s.environment->changeCount();
    model->redo();
    EXPECT_EQ(model->wisher()->getWish(1, 1), 2);
    EXPECT_GT(s.environment->changeCount(), afterUndo);
    EXPECT_TRUE(s.environment->changeHistory().empty());
    // The earlier step is taken back, then a different cell is painted. The new step discards the
    // one that could be redone, so the undo stack holds 1 step and not 2.
    model->undo();
    model->onCellClick(4, 7, false);
    model->applyWishValue(Wisher::discouraged);
    EXPECT_FALSE(model->canRedo());
    EXPECT_EQ(model->undoStack().size(), 1u);
}

TEST_F(WishesPanelModelTest, HeadersTakeTeachingSlotsAndTimesTakeEverySlotTheyOverlap) {
    const auto week = s.school->getTimeCollection();
    // Slots 2 and 4 of day 0 stop being teaching slots, so that day's header selects 6 of its 8
    // cells.
    week->setSlotType(0, 2, slotTypeBreak);
    week->setSlotType(0, 4, slotTypeLunch);
    const auto model = started(s.teacher(1));
    model->onDayHeaderClick(0, false);
    EXPECT_EQ(model->selection(), wishesCells({{0, 0}, {0, 1}, {0, 3}, {0, 5}, {0, 6}, {0, 7}}));
    // The second argument extends the selection: the 8 teaching slots of day 1 join the 6 of day
    // 0, making 14.
    model->onDayHeaderClick(1, true);
    EXPECT_EQ(model->selection().size(), 14u);

    // One minute from 10:00 overlaps slot 2 on each of the five days. Unlike a day header, a time
    // click also takes the break at day 0, and without extending it replaces the 14 cells.
    model->onTimeSlotClick(TimeSlot::fromMinutes(600, 601), false);
    EXPECT_EQ(model->selection(), wishesCells({{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}}));
    // A press outside the grid changes nothing.
    EXPECT_FALSE(model->onCellClick(9, 0, false).has_value());
    EXPECT_EQ(model->selection().size(), 5u);
}

TEST_F(WishesPanelModelTest, ADragSelectsTheRectangleAndSlotsADayLacksStayUnchanged) {
    // Day 1 shrinks to 4 slots, so slots 4 and 5 do not exist there while the days on both sides
    // still have them.
    s.school->getTimeCollection()->setNumSlots(1, 4);
    const auto model = started(s.teacher(1));
    ASSERT_EQ(model->wisher()->getWishes()[1].size(), 4u);
    // The drag ends at a lower slot than it began, so the rectangle has to sort its corners: days
    // 0 to 2 and slots 3 to 5, 9 cells in all.
    model->onDragStart(0, 5);
    model->onDragUpdate(2, 3);
    model->onDragEnd();
    EXPECT_EQ(model->selection(),
              wishesCells({{0, 3}, {0, 4}, {0, 5}, {1, 3}, {1, 4}, {1, 5}, {2, 3}, {2, 4}, {2, 5}}));
    EXPECT_FALSE(model->isDragging());
    model->onDragUpdate(4, 7);  // no drag any more
    EXPECT_EQ(model->selection().size(), 9u);

    model->applyWishValue(Wisher::impossible);
    EXPECT_EQ(model->wisher()->getWish(0, 5), 2);
    EXPECT_EQ(model->wisher()->getWish(1, 3), 2);
    // Of the three cells selected on day 1 only slot 3 exists. It takes the value, and the row
    // stays 4 long instead of growing to hold the others.
    EXPECT_EQ(model->wisher()->getWishes()[1], (std::vector<std::int64_t>{0, 0, 0, 2}));
}

TEST_F(WishesPanelModelTest, AGridOfAnotherShapeIsReshapedKeepingTheCellsBothHave) {
    const auto teacher = s.teacher(2);
    // A grid of 2 days with 3 slots, while the school's week has 5 days with 8. Cells in both
    // shapes keep their value and the rest become 0, so row 0 starts 1, 2, 0 and continues with
    // zeros.
    teacher->setWisher(Wisher::fromJson(Json{{"wishes", {{1, 2, 0}, {0, 0, 2}}}}));
    teacher->getWisher()->setWish(0, 0, 1);
    // Made before the school could bind it: no collection yet, and its own shape.
    const auto model = started(teacher);
    const auto& grid = model->wisher()->getWishes();
    ASSERT_EQ(grid.size(), 5u);
    EXPECT_EQ(grid[0], (std::vector<std::int64_t>{1, 2, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(grid[1][2], 2);
    EXPECT_EQ(grid[4].size(), 8u);
}

TEST_F(WishesPanelModelTest, StateRoundTripsTheSelectionAndDropsWhatItCannotRead) {
    const auto model = started(s.teacher(1));
    model->onCellClick(0, 1, true);
    model->onCellClick(2, 3, true);
    const auto captured = model->captureState();
    // Cells are stored as text in the form "day,slot", and the restore cases below depend on that
    // form.
    EXPECT_EQ(*captured.formValues().get<std::vector<std::string>>("selectedCells"),
              (std::vector<std::string>{"0,1", "2,3"}));

    // The entry "x,2" has no readable day and "3" has no slot. Both are dropped one by one, and
    // the readable "0,1" is still restored.
    model->restoreState(PanelState(0.0, Message{{"selectedCells", std::vector<std::string>{"0,1", "x,2", "3"}}}));
    EXPECT_EQ(model->selection(), wishesCells({{0, 1}}));
    LogCapture log;
    // Here the whole value has the wrong type, one string instead of a list. The restore gives up
    // with a logged error and leaves the selection as it was.
    model->restoreState(PanelState(0.0, Message{{"selectedCells", std::string("0,1")}}));
    EXPECT_TRUE(log.containsSubstring("error: WishesPanel: Error restoring state: "));
    EXPECT_EQ(model->selection(), wishesCells({{0, 1}}));
}

TEST_F(WishesPanelModelTest, ARoomsModelHoldsTheRoomsWishesAndACollectionChangeEmptiesTheHistory) {
    // Room 1 has teacher 1's id but another kind.
    const auto model = started(s.room(1));
    EXPECT_EQ(model->entity(), s.room(1));
    EXPECT_EQ(model->wisher(), s.room(1)->getWisher());
    EXPECT_TRUE(model->selection().empty());
    EXPECT_FALSE(model->canCopyWishes());
    EXPECT_FALSE(model->supportsProfiles());

    model->onCellClick(0, 0, false);
    model->applyWishValue(Wisher::impossible);
    // Painting emptied the selection, so a cell is selected again; otherwise the check that the
    // collection's notice clears it would prove nothing.
    model->onCellClick(1, 0, false);
    ASSERT_TRUE(model->canUndo());
    // A notice alone is enough, with no slot actually changed. The undo steps refer to cells by
    // position, which may mean something else after a change of the collection.
    s.school->getTimeCollection()->notifyListeners();
    EXPECT_FALSE(model->canUndo());
    EXPECT_FALSE(model->canRedo());
    EXPECT_TRUE(model->selection().empty());
}

TEST_F(WishesPanelModelTest, CopyingFromATeacherWithAProfileReportsBothCountsAndGivesTheProfile) {
    const auto compact = s.school->addProfessorProfile(std::make_shared<ProfessorProfile>("Compact"));
    const auto source = s.teacher(2);
    source->setProfile(compact);
    source->getWisher()->setWish(0, 0, 2);
    source->getWisher()->setWish(0, 1, 1);
    const auto target = s.teacher(1);
    const auto model = started(target);
    // The target already has a wish where the source has its second one. So (0, 0) is filled and
    // counted as copied, and (0, 1) is counted as skipped.
    model->wisher()->setWish(0, 1, 2);
    auto dialogs = std::make_shared<testing::FakeBoardDialogs>();
    // The fake picker chooses by label. Teacher 1 is not among the labels offered, since an entity
    // is no source for itself.
    dialogs->pickLabel = "T2";

    testing::awaitTask(s.executor, model->copyWishesFrom(dialogs));

    EXPECT_EQ(dialogs->pickerTitle, "Copy wishes from…");
    EXPECT_EQ(dialogs->pickerLabels, (std::vector<std::string>{"T2", "T3"}));
    EXPECT_EQ(dialogs->results, (std::vector<std::string>{"Copy complete | 1 cell(s) copied, 1 skipped. The professor "
                                                          "profile was also copied. | Close"}));
    EXPECT_EQ(target->getProfile(), compact);
    EXPECT_EQ(model->wisher()->getWish(0, 0), 2);
    // One record covers the whole copy. The profile handed over with it does not add a record of
    // its own.
    EXPECT_EQ(wishesRecords(*s.environment), (std::vector<std::string>{"professor 1 Copied wishes to T1"}));
}

TEST_F(WishesPanelModelTest, CopyingWithNothingElseToCopyFromOrACancelChangesNothing) {
    Json body = testing::boardSchoolBody();
    // Leaves a single teacher in the school, so there is no other source. The user gets a message
    // in place of an empty picker.
    body["professors"] = Json::array({Json{{"id", 1}, {"name", "T1"}}});
    BoardSchool alone(body);
    auto model = std::make_shared<WishesPanelModel>(*alone.environment, alone.teacher(1));
    model->start();
    auto dialogs = std::make_shared<testing::FakeBoardDialogs>();
    testing::awaitTask(alone.executor, model->copyWishesFrom(dialogs));
    EXPECT_FALSE(dialogs->pickerShown);
    EXPECT_EQ(dialogs->results,
              (std::vector<std::string>{"Copy complete | There is nothing else to copy from. | Close"}));

    const auto other = started(s.teacher(1));
    // No label is set to pick, which the fake answers as a cancel. The picker was shown, yet no
    // result message and no record may follow.
    auto cancelling = std::make_shared<testing::FakeBoardDialogs>();
    testing::awaitTask(s.executor, other->copyWishesFrom(cancelling));
    EXPECT_TRUE(cancelling->pickerShown);
    EXPECT_TRUE(cancelling->results.empty());
    EXPECT_TRUE(s.environment->changeHistory().empty());
}

TEST(WishesPanelModelLectureTest, LecturesOfferOnlyLecturesOnTheirOwnCollectionLabelledByCourse) {
    Json body = testing::boardSchoolBody();
    // The second collection is a copy with another id and name, so its shape is the same; only
    // being a different collection can keep Drama away from the Year 1 lectures.
    Json other = body["timeCollections"][0];
    other["id"] = 77;
    other["name"] = "Evening";
    body["timeCollections"].push_back(other);
    body["courses"].push_back(Json::parse(R"({"id": 2, "name": "Year 2", "timeCollectionID": "77",
        "courseLectures": [{"id": 15, "name": "Drama", "sessionsPerWeek": 1}], "studentGroups": []})"));
    BoardSchool s(body);
    const auto maths = s.school->findCourseLectureById("5");
    ASSERT_NE(maths, nullptr);
    auto model = std::make_shared<WishesPanelModel>(*s.environment, maths);
    model->start();
    EXPECT_TRUE(model->canCopyWishes());
    std::vector<std::string> labels;
    // Maths itself is missing from the list, and so is Drama, whose course uses collection 77.
    for (const auto& candidate : model->copyCandidates())
        labels.push_back(WishesPanelModel::wishSourceLabel(*candidate));
    EXPECT_EQ(labels,
              (std::vector<std::string>{"Year 1 - Biology", "Year 1 - algebra", "Year 1 - Chemistry", "Year 1 - Art"}));

    auto drama = s.school->findCourseLectureById("15");
    ASSERT_NE(drama, nullptr);
    model = std::make_shared<WishesPanelModel>(*s.environment, drama);
    model->start();
    EXPECT_EQ(model->timeCollection()->id, 77);
    // Drama is the only lecture on collection 77, so nothing is left to offer once it is excluded
    // itself.
    EXPECT_TRUE(model->copyCandidates().empty());

    // An empty name still needs something to pick in the list, so the label becomes "?". Sources
    // outside a course are labelled by name alone.
    EXPECT_EQ(WishesPanelModel::wishSourceLabel(Professor("")), "?");
    auto loose = std::make_shared<Professor>("Loose");
    EXPECT_EQ(WishesPanelModel::wishSourceLabel(*loose), "Loose");
    EXPECT_FALSE(std::make_shared<WishesPanelModel>(*s.environment, s.school->findMeetingById(1))->canCopyWishes());
}

TEST_F(WishesPanelModelTest, TheProfileRowOffersNoneAndTheSchoolsProfilesAndNoneClearsTheProfile) {
    const auto first = s.school->addProfessorProfile(std::make_shared<ProfessorProfile>("Full time"));
    const auto second = s.school->addProfessorProfile(std::make_shared<ProfessorProfile>("Compact"));
    const auto teacher = s.teacher(1);
    teacher->setProfile(second);
    const S texts = appStrings();
    EXPECT_FALSE(ProfileSelectionChoices::of(texts, s.room(1)).shown);
    const auto choices = ProfileSelectionChoices::of(texts, teacher);
    EXPECT_TRUE(choices.shown);
    EXPECT_EQ(choices.labels, (std::vector<std::string>{"None", "Full time", "Compact"}));
    // "None" takes index 0 and moves the school's profiles up by one: "Full time" is 1 and
    // "Compact" is 2. Labels and profiles share these indexes, so a chosen label leads straight to
    // its profile.
    EXPECT_EQ(choices.active, 2);
    EXPECT_EQ(choices.profiles[1], first);

    const auto model = started(teacher);
    // Null is the "None" choice and removes the profile. The record uses the same wording as for
    // giving one, so its text does not tell the two apart.
    model->onProfileChanged(nullptr);
    EXPECT_EQ(teacher->getProfile(), nullptr);
    EXPECT_EQ(wishesRecords(*s.environment), (std::vector<std::string>{"professor 1 Assigned profile to T1"}));
}

}  // namespace
}  // namespace morvalen
