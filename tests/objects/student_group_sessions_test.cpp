#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/course_structure_fixture.h"
#include "objects/group_lecture.h"
#include "objects/school.h"
#include "objects/sessions/stand_by_session.h"
#include "objects/student_group.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"
#include "utils/developer_log.h"

namespace morvalen {
namespace {

using namespace morvalen::testing;

// Group A with Lunch (5 sessions of 1 slot, no lunch slots in the standard week) and Maths
// (one session of 2 slots).
class StudentGroupSessions : public ::testing::Test {
protected:
    void SetUp() override {
        group = addGroupTo(*course, "A");
        auto courseMaths = addLectureTo(*course, "Maths");
        courseMaths->updateDistribution({2});
        courseMaths->setSessionsPerWeek(2);
        maths = groupLectureOf(*group, *courseMaths);
        lunch = groupLectureOf(*group, *course->getLecture(School::lunchLectureId));
        group->invalidateSessionCache();
    }

    LectureSessionFactoryScope factory;
    std::shared_ptr<School> school = schoolWith(true, false);
    std::shared_ptr<Course> course = addCourseTo(*school, "First year");
    std::shared_ptr<StudentGroup> group;
    std::shared_ptr<GroupLecture> maths;
    std::shared_ptr<GroupLecture> lunch;
};

TEST_F(StudentGroupSessions, SessionsOfActiveLecturesOnceEachAndCached) {
    EXPECT_EQ(group->getSessions().size(), 6u);
    // A session listed by two lectures comes once, at its first position; the developer log says so.
    const auto shared = maths->sessions().front();
    lunch->addSessionID(std::to_string(shared->id));
    group->invalidateSessionCache();
    std::vector<std::string> trace;
    const auto previous = DeveloperLog::setWriter([&trace](std::string_view line) { trace.emplace_back(line); });
    const auto sessions = group->getSessions();
    DeveloperLog::setWriter(previous);
    ASSERT_EQ(sessions.size(), 6u);
    // Lunch (first lecture) lists it after its five own sessions; Maths lists it again.
    EXPECT_EQ(sessions[5], shared);
    EXPECT_EQ(trace, std::vector<std::string>{"getSessions: group=\"A\" raw=7 unique=6 dedup removed 1"});

    // The cache answers until it is cleared.
    lunch->createAdditionalSessions(1);
    EXPECT_EQ(group->getSessions().size(), 6u);
    group->invalidateSessionCache();
    EXPECT_EQ(group->getSessions().size(), 7u);

    // An inactive lecture contributes nothing, but its placed sessions still count as usage.
    shared->setLocation(0, 0);
    maths->setActive(false);
    group->invalidateSessionCache();
    EXPECT_EQ(group->getSessions().size(), 7u);  // the shared id stays through Lunch
    lunch->retainSessionIDs({});
    group->invalidateSessionCache();
    EXPECT_TRUE(group->getSessions().empty());
    const auto interval = shared->getInterval();
    ASSERT_TRUE(interval.has_value());
    EXPECT_EQ(group->getUsage(*interval), std::vector<std::shared_ptr<Session>>{shared});
}

TEST_F(StudentGroupSessions, ManySessionsComeOnceEachAtTheirFirstPositionOnEitherSideOfTheLongListWay) {
    // Lunch grows to 63, 64, 65 and 165 sessions; Maths then lists its own session and Lunch's
    // first, middle and last ones, so repeated ids come both before and after the group's list
    // grows past the few dozen that a look along it tells apart.
    for (const int added : {58, 1, 1, 100}) {
        lunch->createAdditionalSessions(added);
        const auto lunchSessions = lunch->sessions();
        for (const auto at : {std::size_t{0}, lunchSessions.size() / 2, lunchSessions.size() - 1})
            maths->addSessionID(std::to_string(lunchSessions[at]->id));
        group->invalidateSessionCache();
        auto expected = lunchSessions;
        for (const auto& own : maths->sessions())
            if (std::find(expected.begin(), expected.end(), own) == expected.end()) expected.push_back(own);
        EXPECT_EQ(group->getSessions(), expected) << lunchSessions.size() << " Lunch sessions";
    }
}

TEST_F(StudentGroupSessions, CountedSlotsSkipUnlaidPseudoLectureSessions) {
    EXPECT_EQ(group->getNumSessions(), 2);
    const auto lunchSession = lunch->sessions().front();
    struct Case {
        SessionStatus status;
        std::int64_t expected;
    };
    for (const auto& c : {Case{SessionStatus::fixed, 3}, Case{SessionStatus::locked, 3},
                          Case{SessionStatus::autolocated, 2}, Case{SessionStatus::free, 2}}) {
        lunchSession->status = c.status;
        EXPECT_EQ(group->getNumSessions(), c.expected) << static_cast<int>(c.status);
    }

    // A stand-by session counts when fixed, autolocated or locked.
    auto standBy = std::make_shared<StandBySession>();
    standBy->setBaseLength(3);
    school->addSession(standBy);
    maths->addSession(standBy);
    group->invalidateSessionCache();
    EXPECT_EQ(group->getNumSessions(), 2);
    standBy->status = SessionStatus::autolocated;
    EXPECT_EQ(group->getNumSessions(), 5);
}

TEST_F(StudentGroupSessions, SummaryRowAndSlotCount) {
    const auto rows = group->getSummaryContent();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (SummaryRow{std::string("\u2014"), std::string("\u2014"), std::int64_t{2}, std::int64_t{40}}));
    StudentGroup loose("Loose");
    EXPECT_EQ(std::get<std::int64_t>(loose.getSummaryContent()[0][3]), 0);
    EXPECT_EQ(StudentGroup::_computeTotalSlots(school->getTimeCollection().get()), 40);
    EXPECT_EQ(StudentGroup::_computeTotalSlots(nullptr), 0);
}

TEST_F(StudentGroupSessions, FreeUnplacesEverySessionAndNotifiesOnce) {
    for (const auto& session : group->getSessions()) {
        session->setLocation(2, 2);
        session->setStatus(SessionStatus::fixed);
    }
    int notified = 0;
    const auto connection = group->addListener([&notified] { ++notified; });
    group->free();
    EXPECT_EQ(notified, 1);
    for (const auto& session : group->getSessions()) {
        EXPECT_EQ(session->day, -1);
        EXPECT_EQ(session->hour, -1);
        EXPECT_EQ(session->status, SessionStatus::free);
    }
}

}  // namespace
}  // namespace morvalen
