/*
 * Checks how a change to a lecture's weekly count or distribution travels down to the sessions of
 * the groups that take it. The lecture holds the count and the list of session lengths, each group
 * lecture holds sessions of those lengths, and the school and its rooms refer to the sessions by
 * id. A change therefore has to resize or create sessions, clear their placement, remove the
 * surplus and drop the references to it. The fixture's lecture starts as {2, 1} for two groups, so
 * a test can compare a placed group with an untouched one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "exceptions/errors.h"
#include "exceptions/validation_exception.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/course_simple_lecture.h"
#include "objects/course_structure_fixture.h"
#include "objects/group_lecture.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/session_distributor.h"
#include "objects/student_group.h"

namespace morvalen {
namespace {

using namespace morvalen::testing;

// Keeps the order of the sessions, so a comparison with a distribution also checks which session
// got which length.
std::vector<std::int64_t> lengthsOf(const std::vector<std::shared_ptr<Session>>& sessions) {
    std::vector<std::int64_t> lengths;
    for (const auto& session : sessions) lengths.push_back(session->length());
    return lengths;
}

// A course in the standard week (40 slots) with groups N1 and N2 and the lecture Maths [2, 1].
class CourseLectureDistribution : public ::testing::Test {
protected:
    void SetUp() override {
        first = addGroupTo(*course, "N1");
        second = addGroupTo(*course, "N2");
        lecture = addLectureTo(*course, "Maths");
        lecture->updateDistribution({2, 1});
        lecture->setSessionsPerWeek(3);
        // The lengths already add up to 3, so setting the count to 3 must not reset them to single
        // slots. The tests below rely on this start.
        ASSERT_EQ(lecture->getDistribution(), (std::vector<std::int64_t>{2, 1}));
    }

    std::shared_ptr<GroupLecture> inFirst() const { return groupLectureOf(*first, *lecture); }
    std::shared_ptr<GroupLecture> inSecond() const { return groupLectureOf(*second, *lecture); }

    // Puts the sessions into the same cell, since the tests only need to see whether a placement
    // survives or is cleared.
    void placeAll(GroupLecture& groupLecture) {
        for (const auto& session : groupLecture.sessions()) {
            session->setLocation(0, 1);
            session->setStatus(SessionStatus::fixed);
        }
    }

    // Declared first so that it exists before the school and its sessions are made and is
    // destroyed after them.
    LectureSessionFactoryScope factory;
    std::shared_ptr<School> school = schoolWith(false, false);
    std::shared_ptr<Course> course = addCourseTo(*school, "First year");
    std::shared_ptr<StudentGroup> first;
    std::shared_ptr<StudentGroup> second;
    std::shared_ptr<CourseLecture> lecture;
};

TEST_F(CourseLectureDistribution, SessionsPerWeekResetsTheDistributionAndEveryGroup) {
    EXPECT_EQ(lengthsOf(inFirst()->sessions()), (std::vector<std::int64_t>{2, 1}));
    int notified = 0;
    const auto connection = lecture->addListener([&notified] { ++notified; });
    // The count is 3 already, so nothing is reset and listeners are not called.
    lecture->setSessionsPerWeek(3);
    EXPECT_EQ(notified, 0);

    placeAll(*inFirst());
    // A sum of 3 no longer fits a count of 4, so the distribution falls back to four single slots.
    lecture->setSessionsPerWeek(4);
    EXPECT_EQ(lecture->getDistribution(), (std::vector<std::int64_t>{1, 1, 1, 1}));
    for (const auto& groupLecture : {inFirst(), inSecond()}) {
        const auto sessions = groupLecture->sessions();
        EXPECT_EQ(lengthsOf(sessions), (std::vector<std::int64_t>{1, 1, 1, 1}));
        for (const auto& session : sessions) {
            // Sessions that are kept lose their placement too: those of the first group were fixed
            // at (0, 1) a moment ago.
            EXPECT_EQ(session->day, -1);
            EXPECT_EQ(session->hour, -1);
            EXPECT_EQ(session->status, SessionStatus::free);
        }
    }
    // One change of the lecture gives one notification, however many groups and sessions it
    // touches.
    EXPECT_EQ(notified, 1);
}

TEST_F(CourseLectureDistribution, SessionsPerWeekRefusesBadCounts) {
    const auto messageOf = [&](std::int64_t count) {
        try {
            lecture->setSessionsPerWeek(count);
        } catch (const ArgumentError& error) {
            return error.message();
        }
        return std::string("no error");
    };
    // The standard week has 40 slots, so 41 is the first count refused. A refused call must leave
    // both the count and the distribution as they were.
    EXPECT_EQ(messageOf(41), "Sessions per week (41) exceeds available slots (40)");
    EXPECT_EQ(messageOf(-1), "Sessions per week must be at least 0, got: -1");
    EXPECT_EQ(lecture->sessionsPerWeek(), 3);
    EXPECT_EQ(lecture->getDistribution(), (std::vector<std::int64_t>{2, 1}));

    // A lecture outside a course has no week to measure against, so the upper limit does not
    // apply.
    CourseSimpleLecture loose("Loose");
    EXPECT_NO_THROW(loose.setSessionsPerWeek(41));
    EXPECT_EQ(loose.getDistribution().size(), 41u);
}

TEST_F(CourseLectureDistribution, ValidationNamesTheDisagreement) {
    const auto messageOf = [&] {
        try {
            lecture->validateDistribution();
        } catch (const ValidationException& error) {
            return error.message();
        }
        return std::string("no error");
    };
    EXPECT_EQ(messageOf(), "no error");
    // The distribution is accepted and reaches the groups although 2 + 2 differs from the count of
    // 3. The disagreement only comes out when validation is asked for.
    lecture->updateDistribution({2, 2});
    EXPECT_EQ(lecture->sessionsPerWeek(), 3);
    EXPECT_EQ(messageOf(), "Distribution sum (4) must equal sessions per week (3)");
    EXPECT_EQ(lengthsOf(inFirst()->sessions()), (std::vector<std::int64_t>{2, 2}));
    // An empty distribution is also accepted, and takes away the group's sessions.
    lecture->updateDistribution({});
    EXPECT_EQ(messageOf(), "Distribution cannot be empty when sessionsPerWeek is 3");
    EXPECT_TRUE(inFirst()->sessions().empty());
}

TEST_F(CourseLectureDistribution, ShorterDistributionKeepsTheFirstSessionsAndRemovesTheRest) {
    lecture->setSessionsPerWeek(5);
    // These shared pointers keep the removed sessions alive, so they can still be compared and
    // looked up by id afterwards.
    const auto before = inFirst()->sessions();
    ASSERT_EQ(before.size(), 5u);
    lecture->updateDistribution({2, 2, 1});
    const auto after = inFirst()->sessions();
    ASSERT_EQ(after.size(), 3u);
    // The same objects are reused with new lengths, 1, 1, 1 becoming 2, 2, 1, so whatever refers
    // to them stays valid. The surplus is cut from the end.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(after[i], before[i]);
    EXPECT_EQ(lengthsOf(after), (std::vector<std::int64_t>{2, 2, 1}));
    EXPECT_FALSE(schoolHolds(*school, *before[3]));
    EXPECT_FALSE(schoolHolds(*school, *before[4]));
}

TEST_F(CourseLectureDistribution, RemovedSessionsLeaveNoReferenceBehind) {
    lecture->setSessionsPerWeek(5);
    const auto before = inFirst()->sessions();
    ASSERT_EQ(before.size(), 5u);
    const auto room = school->addRoom(std::make_shared<RoomInstance>("R1"));
    const auto lists = [&](const Session& session) {
        const auto ids = room->sessionIDs();
        return std::find(ids.begin(), ids.end(), std::to_string(session.id)) != ids.end();
    };
    // Gives the room a reference to each of the five sessions, so that a dropped one can be told
    // from a kept one.
    for (const auto& session : before) room->addSession(*session);

    // Inside a removal scope the references wait for its end; nested scopes wait for the outer.
    {
        School::SessionRemovals outer(*school);
        {
            School::SessionRemovals inner(*school);
            ASSERT_TRUE(school->removeSession(std::to_string(before[4]->id)));
        }
        // The inner scope has ended, but the outer one is still open, so the room keeps listing
        // the removed session.
        EXPECT_TRUE(lists(*before[4]));
    }
    EXPECT_FALSE(lists(*before[4]));

    // A distribution change removes every group's surplus at once and drops the references to it.
    lecture->updateDistribution({3, 2});
    EXPECT_TRUE(lists(*before[0]));
    EXPECT_TRUE(lists(*before[1]));
    EXPECT_FALSE(lists(*before[2]));
    EXPECT_FALSE(lists(*before[3]));
    EXPECT_FALSE(schoolHolds(*school, *before[2]));
}

TEST_F(CourseLectureDistribution, SameHolderChangesNothing) {
    placeAll(*inFirst());
    int notified = 0;
    const auto connection = lecture->addListener([&notified] { ++notified; });
    // A different object with equal lengths counts as no change, so the placement on day 0
    // survives.
    lecture->setSessionDistributor(SessionDistributor(std::vector<std::int64_t>{2, 1}));
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(inFirst()->sessions().front()->day, 0);
    // The sum is still 3, but the order of the lengths matters: this is a change, and the
    // placement is cleared.
    lecture->setSessionDistributor(SessionDistributor(std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(lengthsOf(inFirst()->sessions()), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(inFirst()->sessions().front()->day, -1);
}

TEST_F(CourseLectureDistribution, GroupsThatDoNotPerformTheLectureAreLeftAlone) {
    lecture->optional = true;
    // Opting out empties the group's session list at once, and the later change of the count must
    // not fill it again.
    inSecond()->setDoOptional(false);
    EXPECT_TRUE(inSecond()->sessionIDs().empty());
    lecture->setSessionsPerWeek(4);
    EXPECT_TRUE(inSecond()->sessionIDs().empty());
    EXPECT_EQ(inFirst()->sessions().size(), 4u);
}

TEST_F(CourseLectureDistribution, SharedSessionsLeaveTheirMultiSessionFirst) {
    const auto art = addLectureTo(*course, "Art");
    art->updateDistribution({2});
    // The count equals the sum of {2}, so Art keeps one session of length 2, the same length as
    // the Maths session it is joined with.
    art->setSessionsPerWeek(2);
    const auto otherLecture = groupLectureOf(*second, *art);
    const auto otherSession = otherLecture->sessions().front();
    const auto mine = inFirst()->sessions().front();  // length 2
    const auto multi = synchronise(*school, mine, otherSession);
    multi->setLocation(2, 3);
    ASSERT_EQ(inFirst()->numSynchronisations, 1);

    // The sum of {2, 1} does not fit 2, so the lengths become {1, 1} and the shared session has to
    // shrink. It must leave the multi-session first, or Art's session would be tied to a partner
    // of another length.
    lecture->setSessionsPerWeek(2);

    EXPECT_EQ(inFirst()->numSynchronisations, 0);
    EXPECT_EQ(lengthsOf(inFirst()->sessions()), (std::vector<std::int64_t>{1, 1}));
    // The session that was shared is reused for the first group, not replaced.
    EXPECT_EQ(inFirst()->sessions().front(), mine);
    // The other group gets its own session back instead of losing it.
    EXPECT_EQ(otherLecture->sessionIDs(), std::vector<std::string>{std::to_string(otherSession->id)});
    EXPECT_TRUE(schoolHolds(*school, *otherSession));
}

}  // namespace
}  // namespace morvalen
