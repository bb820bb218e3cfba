/*
 * Tests how a lecture moves between a course's normal groups and its diversification group when
 * its role or its topic changes. Each test starts from the fixture's small course, asks the course
 * for a change, and then checks the places that have to agree afterwards: the groups' lectures,
 * the course lecture's own ids and the sessions held by the school. Group lectures are looked up
 * again after a change, because a move takes the old ones out of their groups.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/course_structure_fixture.h"
#include "objects/diversification.h"
#include "objects/group_lecture.h"
#include "objects/school.h"
#include "objects/student_group.h"

namespace morvalen {
namespace {

using namespace morvalen::testing;

// Normal groups N1 and N2, diversification group D, topic 1 and the common lecture Maths with
// two sessions a week, the first of each group placed.
class Diversification : public ::testing::Test {
protected:
    // The lecture is added once the three groups exist, and the loop relies on N1 and N2 having
    // received a group lecture of it by then.
    void SetUp() override {
        first = addGroupTo(*course, "N1");
        second = addGroupTo(*course, "N2");
        divers = addGroupTo(*course, "D", GroupKind::diversification);
        topic = course->addDiversificationTopic("Support").id;
        maths = addLectureTo(*course, "Maths");
        maths->setSessionsPerWeek(2);
        for (const auto& group : {first, second}) {
            // Of the two sessions each group has, the front one is fixed at day 1, hour 1 and the
            // other is left alone, so a move meets both kinds.
            const auto session = groupLectureOf(*group, *maths)->sessions().front();
            session->setLocation(1, 1);
            session->setStatus(SessionStatus::fixed);
        }
    }

    // Members are built in the order written and destroyed in reverse, so the factory scope is in
    // place before the school and course are made and outlives them.
    LectureSessionFactoryScope factory;
    std::shared_ptr<School> school = schoolWith(false, false);
    std::shared_ptr<Course> course = addCourseTo(*school, "First year");
    std::shared_ptr<StudentGroup> first;
    std::shared_ptr<StudentGroup> second;
    std::shared_ptr<StudentGroup> divers;
    std::int64_t topic = 0;
    std::shared_ptr<CourseLecture> maths;
};

TEST_F(Diversification, MakingALectureMainMovesItToTheDiversificationGroupAndBack) {
    const auto old = {groupLectureOf(*first, *maths), groupLectureOf(*second, *maths)};
    // The sessions are collected before the change, since afterwards the groups no longer lead to
    // them. The shared pointers keep them alive for the check that the school has dropped them.
    std::vector<std::shared_ptr<Session>> oldSessions;
    for (const auto& lecture : old) {
        for (const auto& session : lecture->sessions()) oldSessions.push_back(session);
    }
    ASSERT_EQ(oldSessions.size(), 4u);

    ASSERT_TRUE(course->setLectureDiverRole(maths, DiverRole::main, topic));
    EXPECT_EQ(maths->diverRole, DiverRole::main);
    EXPECT_EQ(maths->diverTopicId, std::optional<std::int64_t>(topic));
    EXPECT_EQ(groupLectureOf(*first, *maths), nullptr);
    EXPECT_EQ(groupLectureOf(*second, *maths), nullptr);
    for (const auto& session : oldSessions) EXPECT_FALSE(schoolHolds(*school, *session));
    // The four sessions of two groups become two in the one diversification group, which is again
    // the lecture's two a week.
    const auto moved = groupLectureOf(*divers, *maths);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->sessions().size(), 2u);
    EXPECT_EQ(maths->groupLectureIDs(), std::vector<std::string>{std::to_string(moved->id)});

    // The topic is passed here but not kept: a common lecture ends up without a topic id.
    ASSERT_TRUE(course->setLectureDiverRole(maths, DiverRole::common, topic));
    EXPECT_EQ(maths->diverTopicId, std::nullopt);
    EXPECT_EQ(groupLectureOf(*divers, *maths), nullptr);
    for (const auto& group : {first, second}) {
        const auto back = groupLectureOf(*group, *maths);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->sessions().size(), 2u);
    }
    EXPECT_EQ(maths->groupLectureIDs().size(), 2u);
}

TEST_F(Diversification, RefusedRoleChangesLeaveTheLectureAsItWas) {
    auto otherCourse = addCourseTo(*school, "Second year");
    otherCourse->addDiversificationTopic("A");
    // The id of the second topic is taken because, if ids were counted per course, the first could
    // equal this course's own topic id and would not be foreign.
    const auto foreign = otherCourse->addDiversificationTopic("B").id;
    // A main role needs a topic of the same course: none at all, one from another course and an
    // unknown id (99, here for a substitute) are each refused with false.
    EXPECT_FALSE(course->setLectureDiverRole(maths, DiverRole::main));
    EXPECT_FALSE(course->setLectureDiverRole(maths, DiverRole::main, foreign));
    EXPECT_FALSE(course->setLectureDiverRole(maths, DiverRole::substitute, 99));
    EXPECT_EQ(maths->diverRole, DiverRole::common);
    EXPECT_NE(groupLectureOf(*first, *maths), nullptr);

    auto withLunch = schoolWith(true, false);
    auto lunchCourse = addCourseTo(*withLunch, "Third year");
    const auto lunchTopic = lunchCourse->addDiversificationTopic("T").id;
    // The topic belongs to the lunch lecture's own course, so the refusal is due to the lecture
    // and not to the topic.
    EXPECT_FALSE(
        lunchCourse->setLectureDiverRole(lunchCourse->getLecture(School::lunchLectureId), DiverRole::main, lunchTopic));

    // Between common and substitute nothing moves.
    ASSERT_TRUE(course->setLectureDiverRole(maths, DiverRole::substitute, topic));
    EXPECT_NE(groupLectureOf(*first, *maths), nullptr);
    EXPECT_EQ(groupLectureOf(*divers, *maths), nullptr);
}

TEST_F(Diversification, DeletingATopicReturnsItsMainLectureToTheNormalGroups) {
    ASSERT_TRUE(course->setLectureDiverRole(maths, DiverRole::main, topic));
    const auto inDivers = groupLectureOf(*divers, *maths);
    const auto placed = inDivers->sessions().front();
    // Deleting the topic has to remove even a session that is placed and fixed, so one is prepared
    // here.
    placed->setLocation(0, 0);
    placed->setStatus(SessionStatus::fixed);

    // An id that no topic of the course has gives false, and the real topic is still there to be
    // deleted by the next call.
    EXPECT_FALSE(course->deleteDiversificationTopic(topic + 1));
    EXPECT_TRUE(course->deleteDiversificationTopic(topic));

    EXPECT_TRUE(course->diversificationTopics().empty());
    EXPECT_EQ(maths->diverRole, DiverRole::common);
    EXPECT_EQ(groupLectureOf(*divers, *maths), nullptr);
    EXPECT_FALSE(schoolHolds(*school, *placed));
    EXPECT_NE(groupLectureOf(*first, *maths), nullptr);
}

TEST_F(Diversification, MigrationLeavesSessionsSharedWithOtherGroups) {
    // N1's Maths session is synchronised with D's Art session.
    const auto art = addLectureTo(*course, "Art", DiverRole::main);
    // Art was added as main without a topic, and this call names one. The null check below shows
    // that Art has arrived in D.
    course->setLectureDiverRole(art, DiverRole::main, topic);
    const auto artLecture = groupLectureOf(*divers, *art);
    ASSERT_NE(artLecture, nullptr);
    const auto artSession = artLecture->sessions().front();
    // The back session is the one that SetUp left unplaced.
    const auto mathsSession = groupLectureOf(*first, *maths)->sessions().back();
    const auto multi = synchronise(*school, mathsSession, artSession);
    ASSERT_EQ(artLecture->sessionIDs(), std::vector<std::string>{std::to_string(multi->id)});

    ASSERT_TRUE(course->setLectureDiverRole(maths, DiverRole::main, topic));

    // The multi-session had two members. With Maths gone from N1 just Art's would remain, so the
    // multi-session is dissolved and Art's list names its own session again.
    EXPECT_EQ(artLecture->sessionIDs(), std::vector<std::string>{std::to_string(artSession->id)});
    EXPECT_TRUE(schoolHolds(*school, *artSession));
    EXPECT_FALSE(schoolHolds(*school, *mathsSession));
    EXPECT_FALSE(schoolHolds(*school, *multi));
    EXPECT_EQ(artLecture->numSynchronisations, 0);
}

}  // namespace
}  // namespace morvalen
