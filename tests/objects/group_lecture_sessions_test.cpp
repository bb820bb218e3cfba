/*
 * Tests sessions that several group lectures share. While a session is shared, a lecture's list
 * names the multi-session in place of its own session. The tests follow what happens when one
 * lecture leaves, by desynchronising or by being switched off: its partners must keep their
 * sessions, and a multi-session left with a single member must disappear.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/course_structure_fixture.h"
#include "objects/group_lecture.h"
#include "objects/school.h"
#include "objects/sessions/multi_session.h"
#include "objects/student_group.h"

namespace morvalen {
namespace {

using namespace morvalen::testing;

// Groups A, B and C, each with the lecture Maths of two sessions a week.
class GroupLectureSynchronisation : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto* name : {"A", "B", "C"}) groups.push_back(addGroupTo(*course, name));
        maths = addLectureTo(*course, "Maths");
        maths->setSessionsPerWeek(2);
        // Filled in the order of the groups, so index 0 is A's lecture, 1 is B's and 2 is C's.
        for (const auto& group : groups) lectures.push_back(groupLectureOf(*group, *maths));
    }

    std::shared_ptr<Session> own(std::size_t lecture, std::size_t index) {
        return lectures[lecture]->getSessionInOrder(static_cast<std::int64_t>(index));
    }

    LectureSessionFactoryScope factory;
    std::shared_ptr<School> school = schoolWith(false, false);
    std::shared_ptr<Course> course = addCourseTo(*school, "First year");
    std::vector<std::shared_ptr<StudentGroup>> groups;
    std::shared_ptr<CourseLecture> maths;
    std::vector<std::shared_ptr<GroupLecture>> lectures;
};

TEST_F(GroupLectureSynchronisation, SynchronisedLecturesAreFoundThroughEachOther) {
    synchronise(*school, own(0, 0), own(1, 0));
    synchronise(*school, own(1, 1), own(2, 1));
    // A and C share no session, yet each finds the other through B, so the search goes on from
    // lecture to lecture. The nearer partner comes first and the lecture itself is left out.
    EXPECT_EQ(lectures[0]->getSynchLectures(), (std::vector<std::shared_ptr<GroupLecture>>{lectures[1], lectures[2]}));
    EXPECT_EQ(lectures[2]->getSynchLectures(), (std::vector<std::shared_ptr<GroupLecture>>{lectures[1], lectures[0]}));
}

TEST_F(GroupLectureSynchronisation, DesyncGivesEveryLectureItsOwnSessionsBack) {
    // The own sessions are fetched before synchronising, because afterwards the front of each list
    // is the multi-session.
    const auto a = own(0, 0);
    const auto b = own(1, 0);
    const auto c = own(2, 0);
    const auto multi = synchronise(*school, a, b);
    multi->addSession(c);
    multi->setLocation(1, 1);
    ASSERT_EQ(lectures[0]->sessions().front(), multi);

    lectures[0]->desyncAllSessions();

    EXPECT_EQ(lectures[0]->sessionIDs().front(), std::to_string(a->id));
    EXPECT_EQ(lectures[0]->numSynchronisations, 0);
    // The place was given to the multi-session, and A's session does not take it along: it comes
    // back unplaced.
    EXPECT_EQ(a->day, -1);
    EXPECT_EQ(a->getMultiSession(), nullptr);
    // The other two stay synchronised.
    EXPECT_EQ(multi->getNumChildSessions(), 2u);
    EXPECT_EQ(lectures[1]->sessions().front(), multi);
    EXPECT_EQ(lectures[0]->getSynchLectures(), std::vector<std::shared_ptr<GroupLecture>>{});
}

TEST_F(GroupLectureSynchronisation, SwitchingOffKeepsTheSessionsOtherGroupsShare) {
    maths->optional = true;
    const auto mine = own(0, 0);
    const auto theirs = own(1, 0);
    const auto multi = synchronise(*school, mine, theirs);

    lectures[0]->setDoOptional(false);

    EXPECT_TRUE(lectures[0]->sessionIDs().empty());
    EXPECT_FALSE(schoolHolds(*school, *mine));
    // Without A's session the multi-session would hold B's alone, so it goes too and B's list
    // names its own session again.
    EXPECT_FALSE(schoolHolds(*school, *multi));
    EXPECT_EQ(lectures[1]->sessionIDs().size(), 2u);
    EXPECT_EQ(lectures[1]->sessionIDs().front(), std::to_string(theirs->id));
    EXPECT_TRUE(schoolHolds(*school, *theirs));

    // Switching off emptied the list, so switching on has to fill it again up to the two sessions
    // a week.
    lectures[0]->setDoOptional(true);
    EXPECT_EQ(lectures[0]->sessions().size(), 2u);
}

}  // namespace
}  // namespace morvalen
