/*
 * Exercises the model behind an editor of time collections without any widget: what it selects,
 * when it offers deleting and combining, and what its edits do to the school. The tests build a
 * school, hand it to the model, drive the model and then look at the school's own objects, which
 * the model changes in place. Tests that need courses, teachers or several collections load the
 * demo file; the others create a bare school. Combining takes two calls: startCombine gives a
 * notice or a question and leaves the grid alone, and combine does the rebuild.
 */
#include "ui/editors/time_collection_editor_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "generated/s.h"
#include "objects/course.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "objects/wisher.h"
#include "services/localization/lookup_s.h"
#include "support/demo_fixture.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"
#include "ui/editors/time_collection_grid_rules.h"

namespace morvalen {
namespace {

// The path is built from the MV_SOURCE_DIR macro, so the file is found whatever directory the test
// is run from.
std::shared_ptr<School> editorDemoSchool() {
    return testing::loadPlacedDemoSchool(
        (std::filesystem::path(MV_SOURCE_DIR) / "tests" / "data" / "demo_school_placed.mvx").string());
}

// Gives the first collection with exactly this name, or nullptr when there is none, so callers
// assert on the result before they use it.
std::shared_ptr<TimeCollection> editorCollectionNamed(const School& school, const std::string& name) {
    for (const auto& collection : school.timeCollections()) {
        if (collection->getName() == name) return collection;
    }
    return nullptr;
}

// Copies a grid into plain (start, duration) pairs, one inner vector per day. Two collections hold
// slot objects of their own, so comparing values is what shows that their grids match. A day
// without slots still gets an empty vector, which keeps the day indexes aligned.
std::vector<std::vector<std::pair<std::int64_t, std::int64_t>>> editorGridOf(const TimeCollection& collection) {
    std::vector<std::vector<std::pair<std::int64_t, std::int64_t>>> grid;
    for (int day = 0; day < collection.getDays(); ++day) {
        auto& slots = grid.emplace_back();
        for (const auto& slot : collection.getTimeSlotsForDay(day)) {
            slots.emplace_back(slot->getStartMinutes(), slot->getDurationMinutes());
        }
    }
    return grid;
}

TEST(TimeCollectionEditorModel, ASchoolWithOneCollectionOffersNeitherDeleteNorCombine) {
    const S en = lookupS("en");
    TimeCollectionEditorModel model(School::create("S"));
    ASSERT_NE(model.selected(), nullptr);
    EXPECT_EQ(model.selected(), model.school()->getTimeCollection());
    EXPECT_EQ(model.nameText(), "Standard Week");
    // The only collection is also the main one, and that one can't be deleted; with no others
    // there is nothing to combine either.
    EXPECT_FALSE(model.deleteOffered());
    EXPECT_FALSE(model.combineOffered());
    // Calling the action although it is not offered must be refused by the model itself, not just
    // hidden by the editor, so the collection is still there afterwards.
    EXPECT_FALSE(model.deleteSelected());
    EXPECT_EQ(model.school()->timeCollections().size(), 1u);
    const auto warning = TimeCollectionEditorModel::openingWarning(en);
    EXPECT_EQ(warning.title, "Warning");
    EXPECT_EQ(warning.buttonLabel, "I Understand");
    EXPECT_EQ(TimeCollectionEditorModel::choiceKey(*model.selected()), "1_Standard Week");

    // With true as the second argument the school starts without a collection. Nothing is selected
    // then, yet the all-equal tick must still have an answer, which is true.
    TimeCollectionEditorModel empty(School::create("S", true));
    EXPECT_EQ(empty.selected(), nullptr);
    EXPECT_TRUE(empty.allEqualTicked());
    EXPECT_FALSE(empty.deleteOffered());
    // There is no main collection to copy here, so the new one has to get its five days from
    // defaults.
    ASSERT_NE(empty.addCollection(en), nullptr);
    EXPECT_EQ(empty.selected()->getDays(), 5);
}

TEST(TimeCollectionEditorModel, AddingCopiesTheMainCollection) {
    const S en = lookupS("en");
    auto school = School::create("S");
    auto main = school->getTimeCollection();
    // Switched off first, so the edits below each stay on their own day. A copy that took one day
    // and repeated it would then fail the grid and type comparisons.
    main->setAllEqual(false);
    main->setStartMinute(15);
    main->setSlotType(0, 4, slotTypeLunch);
    main->setSlotType(2, 2, slotTypeBreak);
    main->moveSlotDivider(3, 0, -10);
    TimeCollectionEditorModel model(school);
    const auto added = model.addCollection(en);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(model.selected(), added);
    EXPECT_EQ(model.nameText(), "New Collection");
    EXPECT_EQ(added->getName(), "New Collection");
    EXPECT_EQ(school->timeCollections().size(), 2u);
    // The copy needs an id of its own, or the two could not be told apart when one is selected or
    // removed.
    EXPECT_NE(added->id, main->id);
    EXPECT_EQ(added->getDays(), 5);
    EXPECT_EQ(added->startHour(), 8);
    EXPECT_EQ(added->startMinute(), 15);
    EXPECT_FALSE(added->allEqual());
    EXPECT_EQ(editorGridOf(*added), editorGridOf(*main));
    EXPECT_EQ(added->slotTypes(), main->slotTypes());
    EXPECT_TRUE(model.deleteOffered());
}

TEST(TimeCollectionEditorModel, DeletingMovesItsCoursesToTheMainCollection) {
    auto school = editorDemoSchool();
    auto main = school->getTimeCollection();
    auto leaving = editorCollectionNamed(*school, "Secondary 4");
    ASSERT_NE(leaving, nullptr);
    std::shared_ptr<Course> course;
    // The loop does not stop at a match, so the last course on the collection is the one used;
    // which one it is does not matter to the checks.
    for (const auto& candidate : school->courses()) {
        if (candidate->getTimeCollection() == leaving) course = candidate;
    }
    ASSERT_NE(course, nullptr);
    TimeCollectionEditorModel model(school);
    EXPECT_FALSE(model.deleteOffered()) << "the main collection is selected";
    ASSERT_TRUE(model.selectByKey(TimeCollectionEditorModel::choiceKey(*leaving)));
    EXPECT_EQ(model.nameText(), "Secondary 4");
    ASSERT_TRUE(model.deleteOffered());
    ASSERT_TRUE(model.deleteSelected());
    EXPECT_EQ(school->timeCollections().size(), 3u);
    // The deleted collection was the selected one, so the selection has to fall back to the main
    // collection.
    EXPECT_EQ(model.selected(), main);
    EXPECT_EQ(model.nameText(), main->getName());
    EXPECT_EQ(course->getTimeCollection(), main);
    for (const auto& group : course->studentGroups()) {
        for (const auto& session : group->getSessions()) {
            // Locked sessions are exempt: the check fails only for a session that is both
            // scheduled and not locked.
            EXPECT_FALSE(session->isScheduled() && session->getStatus() != SessionStatus::locked)
                << "a lesson session still placed on the removed grid";
        }
    }
}

TEST(TimeCollectionEditorModel, RenamingTellsTheSchoolButIsNoTimeChange) {
    auto school = editorDemoSchool();
    auto teacher = school->professors().front();
    // This wish is the witness: a change of times would be expected to clear it, while a rename
    // must leave it at 2.
    teacher->getWisher()->setWish(0, 1, 2);
    TimeCollectionEditorModel model(school);
    auto collection = model.selected();
    int schoolHeard = 0;
    int collectionHeard = 0;
    const auto schoolConnection = school->addListener([&] { ++schoolHeard; });
    const auto collectionConnection = collection->addListener([&] { ++collectionHeard; });
    // Each text stands for the entry after one keystroke, so four renames make four school
    // notifications.
    for (const std::string text : {"G", "Ge", "Gen ", "Gen 2"}) model.rename(text);
    EXPECT_EQ(collection->getName(), "Gen 2");
    EXPECT_EQ(model.nameText(), "Gen 2");
    // The key contains the name, so it changes with a rename while the number in front stays. A
    // key taken before the rename no longer matches.
    EXPECT_EQ(TimeCollectionEditorModel::choiceKey(*collection), "1_Gen 2");
    EXPECT_EQ(schoolHeard, 4);
    // Listeners on the collection itself must stay quiet, since a rename leaves its times as they
    // were.
    EXPECT_EQ(collectionHeard, 0);
    EXPECT_EQ(teacher->getWisher()->getWish(0, 1), 2);
}

TEST(TimeCollectionEditorModel, CombineOnTheDemoSchoolFindsNothingToDo) {
    const S en = lookupS("en");
    auto school = editorDemoSchool();
    TimeCollectionEditorModel model(school);
    ASSERT_TRUE(model.combineOffered());
    // Taken before startCombine, to show that asking does not touch the grid.
    const auto before = editorGridOf(*school->getTimeCollection());
    const auto start = model.startCombine(en);
    EXPECT_EQ(start.notice, "This collection already holds every boundary of the others.");
    EXPECT_FALSE(start.question.has_value());
    EXPECT_EQ(editorGridOf(*school->getTimeCollection()), before);
    ASSERT_TRUE(model.selectByKey(TimeCollectionEditorModel::choiceKey(*school->timeCollections()[1])));
    EXPECT_FALSE(model.combineOffered()) << "only on the main collection";
}

TEST(TimeCollectionEditorModel, CombineRebuildsTheMainCollectionAndKeepsTheWish) {
    const S en = lookupS("en");
    auto school = editorDemoSchool();
    auto main = school->getTimeCollection();
    auto secondary = editorCollectionNamed(*school, "Secondary 1–3");
    ASSERT_NE(secondary, nullptr);
    ASSERT_TRUE(applySlotDoubleTap(*secondary, 0, 1, 0.5));  // 09:00 - 09:30 - 10:00 on every day
    auto teacher = school->professors().front();
    teacher->getWisher()->setWish(0, 1, 2);  // Impossible on main's Monday 09:00

    TimeCollectionEditorModel model(school);
    ASSERT_TRUE(model.combineOffered());
    const auto start = model.startCombine(en);
    EXPECT_FALSE(start.notice.has_value());
    ASSERT_TRUE(start.question.has_value());
    EXPECT_EQ(start.question->title, "Combine the others");
    EXPECT_EQ(start.question->text,
              "Rebuild «General» so it holds every slot boundary of the other collections combined?\n\n"
              "1 will be added and 0 that no other collection uses will be removed.\n\n"
              "1 professor and room preferences will be kept at the times they were set for.");
    EXPECT_EQ(start.question->cancelLabel, "Cancel");
    EXPECT_EQ(start.question->confirmLabel, "Rebuild");

    // The main collection had six slots a day, and the new boundary at 09:30 cuts one of them in
    // two, which makes seven.
    EXPECT_EQ(model.combine(en), "Rebuilt: 7 slots per day, 1 preferences kept.");
    for (int day = 0; day < main->getDays(); ++day) EXPECT_EQ(main->getNumSlots(day), 7) << day;
    // The wish was set on slot 1, 09:00 to 10:00. That hour is now slots 1 and 2, so both carry
    // the value 2, though the message counts it as one preference.
    EXPECT_EQ(teacher->getWisher()->getWishes()[0], (std::vector<std::int64_t>{0, 2, 2, 0, 0, 0, 0}));
    EXPECT_FALSE(model.startCombine(en).question.has_value()) << "the main collection now holds them all";
}

TEST(TimeCollectionEditorModel, CombineIsNotOfferedWhenTheOthersHoldTooFewBoundaries) {
    auto school = School::create("S");
    auto empty = std::make_shared<TimeCollection>("Empty");
    empty->initialize(5);
    // initialize has already laid out slots, so each day is emptied to leave a collection with no
    // boundary at all.
    for (int day = 0; day < 5; ++day) empty->setNumSlots(day, 0);
    school->addTimeCollection(empty);
    TimeCollectionEditorModel model(school);
    EXPECT_TRUE(model.isMainSelected());
    EXPECT_FALSE(model.combineOffered());
    EXPECT_FALSE(model.startCombine(lookupS("en")).question.has_value());
    // One slot from 480 for 60 minutes brings two boundaries, 08:00 and 09:00. That is enough for
    // the offer, and the model sees it without being told to refresh.
    empty->addSlot(0, 480, 60);
    EXPECT_TRUE(model.combineOffered());
}

TEST(TimeCollectionEditorModel, TheSelectionFollowsACollectionRemovedElsewhere) {
    auto school = editorDemoSchool();
    TimeCollectionEditorModel model(school);
    auto other = school->timeCollections()[2];
    model.select(other);
    // Removed through the school and not through the model, so the model still has to be brought
    // up to date by followSchool.
    ASSERT_TRUE(school->removeTimeCollection(other->id));
    model.followSchool();
    EXPECT_EQ(model.selected(), school->getTimeCollection());
    model.select(nullptr);
    EXPECT_EQ(model.selected(), school->getTimeCollection()) << "a choice of none changes nothing";
}

}  // namespace
}  // namespace morvalen
