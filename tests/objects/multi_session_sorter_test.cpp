#include "objects/multi_session_sorter.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "objects/course_sub_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/room.h"
#include "objects/sessions/multi_lecture_session.h"
#include "objects/sessions/simple_lecture_session.h"
#include "objects/student_group.h"
#include "sessions/session_fixture.h"
#include "time/time_collection.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using sessions_testing::makeSessionSchool;
using sessions_testing::SessionSchool;
using sessions_testing::TestSubLecture;
using Groups = std::vector<std::shared_ptr<StudentGroup>>;

// A multi-lecture session whose groups are set by the test (its own children are not needed here).
class GroupedSession : public MultiLectureSession {
public:
    Groups groups;
    bool brokenGroups = false;
    std::vector<std::shared_ptr<StudentGroup>> getGroups() override {
        if (brokenGroups) throw std::runtime_error("groups unreadable");
        return groups;
    }
};

// Group A's multi-lecture with branches French (31, Ada) and German (32, Ben), each linked to its
// course sub-lecture (41, 42).
struct Options {
    SessionSchool s = makeSessionSchool();
    std::shared_ptr<TestSubLecture> french = std::make_shared<TestSubLecture>("French", 31);
    std::shared_ptr<TestSubLecture> german = std::make_shared<TestSubLecture>("German", 32);
    std::shared_ptr<CourseSubLecture> courseFrench = std::make_shared<CourseSubLecture>("French");
    std::shared_ptr<CourseSubLecture> courseGerman = std::make_shared<CourseSubLecture>("German");
    std::shared_ptr<GroupMultiLecture> multi;

    Options() {
        courseFrench->id = 41;
        courseGerman->id = 42;
        french->teachers = {s.ada};
        german->teachers = {s.ben};
        french->setCourseSubLecture(courseFrench);
        german->setCourseSubLecture(courseGerman);
        multi = s.addMultiLecture({french, german});
    }

    // A session of the multi-lecture giving French to Ada and German to Ben; placed fixed at
    // (day, slot) unless day is -1; French mapped to `room` when given.
    std::shared_ptr<GroupedSession> add(const Groups& groups, std::int64_t day, std::int64_t slot,
                                        const std::shared_ptr<RoomInstance>& room = nullptr) const {
        auto session = std::make_shared<GroupedSession>();
        s.school->addSession(session);
        session->setParentLecture(multi);
        session->groups = groups;
        session->subLectureProfessorMappings = {{"31", "1"}, {"32", "2"}};
        if (room) session->assignRoomToSubLecture(*french, *room);
        if (day >= 0) {
            session->setLocation(day, slot);
            session->setStatus(SessionStatus::fixed);
        }
        return session;
    }

    std::int64_t slotMinutes(int day, int slot) const {
        return s.school->getTimeCollection()->getInterval(day, slot)->getDurationMinutes();
    }
};

TEST(MultiSessionSorter, SameBranchAndGroupsMakeOneRowWithSummedTimes) {
    Options o;
    const auto first = o.add({o.s.groupA, o.s.groupB}, 0, 0, o.s.lab);
    const auto second = o.add({o.s.groupB, o.s.groupA}, 1, 2, o.s.hall);  // same groups, other order
    const auto unplaced = o.add({o.s.groupA, o.s.groupB}, -1, -1);        // no room of its own
    unplaced->setBaseLength(2);

    const auto rows = MultiSessionSorter({first, second, unplaced, first}, o.s.ada).getSessionsSorted();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].key, o.courseFrench);
    // The last merged session that had a room decides it.
    EXPECT_EQ(rows[0].room, o.s.hall);
    EXPECT_EQ(rows[0].groups, (Groups{o.s.groupA, o.s.groupB}));
    // The session passed twice counts once; the unplaced one adds 2 × 60 and no placed minutes.
    const std::int64_t placed = o.slotMinutes(0, 0) + o.slotMinutes(1, 2);
    EXPECT_EQ(rows[0].duration, placed + 120);
    EXPECT_EQ(rows[0].placedMinutes, placed);
}

TEST(MultiSessionSorter, RowsFollowBranchAndGroupSetInOrderOfFirstSession) {
    Options o;
    const auto onlyA = o.add({o.s.groupA}, 0, 0);
    const auto both = o.add({o.s.groupA, o.s.groupB}, 0, 1, o.s.lab);
    const auto onlyAgain = o.add({o.s.groupA}, 0, 2);
    const auto plain = o.s.addSession(o.s.mathsA);  // not a multi-session: ignored

    const auto ada = MultiSessionSorter({onlyA, plain, both, onlyAgain}, o.s.ada).getSessionsSorted();
    ASSERT_EQ(ada.size(), 2u);
    EXPECT_EQ(ada[0].groups, (Groups{o.s.groupA}));
    EXPECT_EQ(ada[0].room, nullptr);
    EXPECT_EQ(ada[0].duration, o.slotMinutes(0, 0) + o.slotMinutes(0, 2));
    EXPECT_EQ(ada[1].groups, (Groups{o.s.groupA, o.s.groupB}));
    EXPECT_EQ(ada[1].room, o.s.lab);

    // Ben teaches the other branch; Cleo teaches none, so she gets no row at all.
    const auto ben = MultiSessionSorter({onlyA, both}, o.s.ben).getSessionsSorted();
    ASSERT_EQ(ben.size(), 2u);
    EXPECT_EQ(ben[0].key, o.courseGerman);
    EXPECT_TRUE(MultiSessionSorter({onlyA, both}, o.s.cleo).getSessionsSorted().empty());
}

TEST(MultiSessionSorter, SessionWithUnreadableGroupsIsLeftOutWithAWarning) {
    Options o;
    const auto broken = o.add({o.s.groupA}, 0, 0);
    broken->brokenGroups = true;
    const auto good = o.add({o.s.groupA}, 0, 1);

    LogCapture log;
    const auto rows = MultiSessionSorter({broken, good}, o.s.ada).getSessionsSorted();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].duration, o.slotMinutes(0, 1));
    EXPECT_TRUE(log.contains("WARNING: MultiSessionSorter: Error getting groups for session " +
                             std::to_string(broken->id) + ": groups unreadable"));
}

TEST(MultiSessionSorter, GroupListsCompareByIdAndLength) {
    Options o;
    const auto twin = std::make_shared<StudentGroup>("A again");
    twin->id = o.s.groupA->id;
    EXPECT_TRUE(MultiSessionSorter::_isSameGroups({}, {}));
    EXPECT_TRUE(MultiSessionSorter::_isSameGroups({o.s.groupA, o.s.groupB}, {o.s.groupB, twin}));
    EXPECT_FALSE(MultiSessionSorter::_isSameGroups({o.s.groupA}, {o.s.groupA, o.s.groupB}));
    EXPECT_FALSE(MultiSessionSorter::_isSameGroups({o.s.groupA}, {o.s.groupB}));
}

}  // namespace
}  // namespace morvalen
