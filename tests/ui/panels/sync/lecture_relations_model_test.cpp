/*
 * Exercises the model behind the lecture relations panel on a small test school: choosing a kind
 * and a target, adding, deleting and listing. A relation added through the model is stored twice,
 * as chosen and mirrored from the target's side, and a lecture's relationIDs hold the ids of the
 * copies that name it first. The tests therefore compare three things after a step: the school's
 * stored list, the ids on both lectures, and the sections the model builds for display. The stored
 * order matters, since some checks pick a relation by its index.
 */
#include "ui/panels/sync/lecture_relations_model.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "objects/course_lecture.h"
#include "objects/relations/lecture_relation.h"
#include "objects/room.h"
#include "objects/school.h"
#include "support/sync_school.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

// The numbers in the tests are ids in this school: course lecture 5 is Maths in Year 1, 7 is
// History in Year 2 and 11 is Music. Each test gets a fresh school, so added relations do not
// carry over.
struct LectureRelationsModelTest : ::testing::Test {
    testing::SyncSchool s;
    LogCapture quiet;

    // "lecture1 kind lecture2" for every relation of the school, in its order.
    std::vector<std::string> stored() const {
        std::vector<std::string> lines;
        for (const auto& relation : s.school->lectureRelations()) {
            // A relation reads as "5 AlwaysBefore 7"; an id that is not set shows as "?".
            lines.push_back(relation->lecture1ID.value_or("?") + " " + relation->getRelationType() + " " +
                            relation->lecture2ID.value_or("?"));
        }
        return lines;
    }
    // Follows the steps a user takes in the panel. The target has to be chosen every time because
    // adding clears it, while the kind would stay.
    void add(LectureRelationsModel& model, const std::string& kind, std::int64_t target) {
        model.chooseKind(kind);
        model.chooseTarget(s.courseLecture(target));
        model.addRelation();
    }
};

TEST_F(LectureRelationsModelTest, AddingStoresTheRelationAndItsMirrorWithIdsOfTheirOwn) {
    LectureRelationsModel maths(s.environment, s.courseLecture(5));
    // One call stores two relations: "5 before 7" for Maths and, for History, its mirror "7 after
    // 5".
    add(maths, "AlwaysBefore", 7);
    EXPECT_EQ(stored(), (std::vector<std::string>{"5 AlwaysBefore 7", "7 AlwaysAfter 5"}));
    const auto relations = s.school->lectureRelations();
    EXPECT_NE(relations[0]->id, relations[1]->id);
    EXPECT_NE(relations[0]->id, 0);
    // Each lecture registers the copy in which it comes first, so the two lists hold different ids
    // for the same pair.
    EXPECT_EQ(s.courseLecture(5)->relationIDs, (std::vector<std::string>{std::to_string(relations[0]->id)}));
    EXPECT_EQ(s.courseLecture(7)->relationIDs, (std::vector<std::string>{std::to_string(relations[1]->id)}));
    // After "Add" the target is empty and "Add" off; the kind stays.
    EXPECT_EQ(maths.chosenTarget(), nullptr);
    EXPECT_FALSE(maths.canAdd());
    EXPECT_EQ(maths.chosenKind(), "AlwaysBefore");

    // Adding it again stores nothing and registers nothing.
    add(maths, "AlwaysBefore", 7);
    EXPECT_EQ(stored().size(), 2u);
    EXPECT_EQ(s.courseLecture(5)->relationIDs.size(), 1u);

    // The same day mirrors itself; "NeverBefore" pairs with "NeverAfter".
    add(maths, "AlwaysSameDay", 11);
    add(maths, "NeverBefore", 6);
    EXPECT_EQ(stored(), (std::vector<std::string>{"5 AlwaysBefore 7", "7 AlwaysAfter 5", "5 AlwaysSameDay 11",
                                                  "11 AlwaysSameDay 5", "5 NeverBefore 6", "6 NeverAfter 5"}));
    // Three additions have left six stored relations but three ids here; the mirrors are
    // registered with lectures 7, 11 and 6.
    EXPECT_EQ(s.courseLecture(5)->relationIDs.size(), 3u);

    // The target's panel lists the mirror under its own kind.
    LectureRelationsModel history(s.environment, s.courseLecture(7));
    const auto sections = history.sections();
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].label, "Always After");
    ASSERT_EQ(sections[0].cards.size(), 1u);
    EXPECT_EQ(sections[0].cards[0].title, "Maths");
    EXPECT_EQ(sections[0].cards[0].subtitle, "Year 1");
}

TEST_F(LectureRelationsModelTest, DeletingRemovesBothSidesAndBothIds) {
    LectureRelationsModel maths(s.environment, s.courseLecture(5));
    add(maths, "AlwaysBefore", 7);
    add(maths, "NeverSameDay", 6);
    const auto sections = maths.sections();
    ASSERT_EQ(sections.size(), 2u);
    // Just the copy from the Maths side is passed in, and the model has to find the mirror itself.
    // The first section is "AlwaysBefore", so this is the relation with lecture 7.
    maths.deleteRelation(sections[0].cards[0].relation);
    EXPECT_EQ(stored(), (std::vector<std::string>{"5 NeverSameDay 6", "6 NeverSameDay 5"}));
    EXPECT_EQ(s.courseLecture(5)->relationIDs.size(), 1u);
    EXPECT_TRUE(s.courseLecture(7)->relationIDs.empty());
    EXPECT_TRUE(LectureRelationsModel(s.environment, s.courseLecture(7)).sections().empty());
    // The other relation kept its ids on both lectures.
    EXPECT_EQ(s.courseLecture(6)->relationIDs.size(), 1u);
}

TEST_F(LectureRelationsModelTest, SectionsFollowKindOrderAndNameMissingLectures) {
    LectureRelationsModel maths(s.environment, s.courseLecture(5));
    // Added in another order than the sections are expected in, which shows that the kinds have an
    // order of their own. Within a section the cards follow the order of adding: Music (11) before
    // History (7).
    add(maths, "NeverSameDay", 6);
    add(maths, "AlwaysAfter", 11);
    add(maths, "AlwaysAfter", 7);
    // A relation read from a file, its second lecture gone and without a mirror.
    auto orphan = LectureRelationsModel::createRelation("AlwaysBefore", "5", "999");
    // createRelation takes no id, so one is set before the relation is given to the school and
    // registered with the lecture, whose list holds ids.
    orphan->id = 500;
    s.school->addLectureRelation(orphan);
    s.courseLecture(5)->addRelation(*orphan);

    const auto sections = maths.sections();
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].kind, "AlwaysBefore");
    // No lecture has the id 999, so the card gets a fallback title and no subtitle, and the
    // relation stays visible and can be deleted.
    EXPECT_EQ(sections[0].cards[0].title, "Unknown Lecture");
    EXPECT_EQ(sections[0].cards[0].subtitle, std::nullopt);
    EXPECT_EQ(sections[1].kind, "AlwaysAfter");
    ASSERT_EQ(sections[1].cards.size(), 2u);
    EXPECT_EQ(sections[1].cards[0].title, "Music");
    EXPECT_EQ(sections[1].cards[1].title, "History");
    EXPECT_EQ(sections[2].kind, "NeverSameDay");

    // Deleting works without a mirror too: three sections become two, and four ids become three.
    maths.deleteRelation(orphan);
    EXPECT_EQ(maths.sections().size(), 2u);
    EXPECT_EQ(s.courseLecture(5)->relationIDs.size(), 3u);

    // A lecture named only as the second one (its mirror gone) shows nothing.
    ASSERT_EQ(stored()[1], "6 NeverSameDay 5");
    // Taken from the school directly, because deleting through the model would remove both copies.
    // Index 1 is the mirror of the first relation added.
    s.school->removeLectureRelation(s.school->lectureRelations()[1]);
    // Lecture 5 still shows both sections, because its own copy is stored. Lecture 6 shows none,
    // because what is left names it second.
    EXPECT_EQ(LectureRelationsModel(s.environment, s.courseLecture(5)).sections().size(), 2u);
    EXPECT_TRUE(LectureRelationsModel(s.environment, s.courseLecture(6)).sections().empty());
}

TEST_F(LectureRelationsModelTest, TargetsLeaveOutTheLectureAndThePseudoLecturesInCourseOrder) {
    LectureRelationsModel maths(s.environment, s.courseLecture(5));
    std::vector<std::string> labels;
    for (const auto& target : maths.availableTargets()) labels.push_back(LectureRelationsModel::targetLabel(*target));
    EXPECT_EQ(labels,
              (std::vector<std::string>{"Year 1 - Art", "Year 2 - History", "Year 2 - Languages", "Evening - Music"}));
    EXPECT_EQ(LectureRelationsModel::kindLabel("NeverSameDay"), "Never Same Day");
    // A kind the model does not know passes through the label and the mirror unchanged, but
    // creating a relation of it falls back to "AlwaysBefore".
    EXPECT_EQ(LectureRelationsModel::kindLabel("Sometimes"), "Sometimes");
    EXPECT_EQ(LectureRelationsModel::mirrorKind("Sometimes"), "Sometimes");
    EXPECT_EQ(LectureRelationsModel::createRelation("Sometimes", "1", "2")->getRelationType(), "AlwaysBefore");
}

// The relations of a group lecture (simple or multi) are those of its course lecture.
TEST_F(LectureRelationsModelTest, GroupLecturesWorkOnTheirCourseLectureAndOtherEntitiesOnNothing) {
    // Group lecture 31 belongs to course lecture 7, so the relation is stored under 7 and not
    // under 31.
    LectureRelationsModel group(s.environment, s.lecture(31));
    ASSERT_EQ(group.lecture(), s.courseLecture(7));
    add(group, "AlwaysBefore", 5);
    EXPECT_EQ(stored(), (std::vector<std::string>{"7 AlwaysBefore 5", "5 AlwaysAfter 7"}));
    EXPECT_EQ(LectureRelationsModel(s.environment, s.lecture(32)).lecture(), s.courseLecture(8));

    // A room has no lecture behind it. The model can still be built and used, but it lists nothing
    // and ignores what is chosen.
    LectureRelationsModel room(s.environment, s.school->findRoomById(1));
    EXPECT_EQ(room.lecture(), nullptr);
    EXPECT_TRUE(room.availableTargets().empty());
    EXPECT_TRUE(room.sections().empty());
    room.chooseTarget(s.courseLecture(5));
    EXPECT_FALSE(room.canAdd());
    // Called although canAdd() is false: the call itself must store nothing, so the two relations
    // from above remain the only ones.
    room.addRelation();
    EXPECT_EQ(stored().size(), 2u);
}

TEST_F(LectureRelationsModelTest, AChoiceOfNoKindIsIgnoredAndEveryChoiceIsAnnounced) {
    LectureRelationsModel maths(s.environment, s.courseLecture(5));
    int announced = 0;
    maths.setOnChanged([&] { ++announced; });
    maths.chooseKind("NeverAfter");
    // The empty kind neither replaces the chosen one nor calls the listener.
    maths.chooseKind("");
    EXPECT_EQ(maths.chosenKind(), "NeverAfter");
    maths.chooseTarget(s.courseLecture(6));
    EXPECT_TRUE(maths.canAdd());
    // Two calls out of three choices: the kind and the target count, the empty kind does not.
    EXPECT_EQ(announced, 2);
}

}  // namespace
}  // namespace morvalen
