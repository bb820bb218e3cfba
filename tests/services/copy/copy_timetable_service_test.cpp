#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

#include "objects/course.h"
#include "objects/course_simple_lecture.h"
#include "objects/group_lecture.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "services/copy/copy_timetable_service.h"

namespace morvalen {
namespace {

struct Lectures {
    std::int64_t maths = 3;
    std::int64_t art = 2;
};

std::shared_ptr<Course> addCourse(School& school, const std::string& name, Lectures counts = {}) {
    // Break and lunch pseudo-lectures would add fixed sessions of their own.
    school.generateBreakSessions = false;
    school.generateLunchSessions = false;
    auto course = std::make_shared<Course>(name);
    school.addCourse(course);
    for (const auto& [lectureName, sessions] :
         std::vector<std::pair<std::string, std::int64_t>>{{"Maths", counts.maths}, {"Art", counts.art}}) {
        auto lecture = std::make_shared<CourseSimpleLecture>(lectureName);
        lecture->setSessionsPerWeek(sessions);
        course->addLecture(lecture);
    }
    return course;
}

std::shared_ptr<StudentGroup> addGroup(const std::shared_ptr<Course>& course, const std::string& name) {
    auto group = std::make_shared<StudentGroup>(name);
    course->addGroup(group);
    return group;
}

std::shared_ptr<GroupLecture> lectureOf(const StudentGroup& group, const std::string& name) {
    for (const auto& lecture : group.getLectures()) {
        if (lecture->getName() == name) return lecture;
    }
    return nullptr;
}

void place(const std::shared_ptr<Session>& session, std::int64_t day, std::int64_t hour, SessionStatus status) {
    session->setLocation(day, hour);
    session->setStatus(status);
}

struct TwoGroups {
    std::shared_ptr<School> school = School::create("S");
    std::shared_ptr<Course> course;
    std::shared_ptr<StudentGroup> a;
    std::shared_ptr<StudentGroup> b;

    TwoGroups() {
        school->generateBreakSessions = false;
        school->generateLunchSessions = false;
        course = addCourse(*school, "Year 1");
        a = addGroup(course, "A");
        b = addGroup(course, "B");
    }
    std::shared_ptr<Session> session(const StudentGroup& group, const std::string& lecture, int index) {
        return lectureOf(group, lecture)->getSessionInOrder(index);
    }
};

TEST(CopyTimetableService, NothingFromItselfOrFromAnotherKind) {
    TwoGroups fixture;
    place(fixture.session(*fixture.a, "Maths", 0), 0, 0, SessionStatus::fixed);
    for (const auto& source :
         {std::static_pointer_cast<MVObject>(fixture.a), std::static_pointer_cast<MVObject>(fixture.course)}) {
        const CopyTimetableResult result = CopyTimetableService::copy(source, fixture.a);
        EXPECT_EQ(result.placed, 0);
        EXPECT_EQ(result.skipped, 0);
        EXPECT_TRUE(result.placedSessions.empty());
    }
}

TEST(CopyTimetableService, OnlyFixedPlacedSessionsAreCopiedAndTargetsBecomeFixed) {
    TwoGroups fixture;
    place(fixture.session(*fixture.a, "Maths", 0), 0, 1, SessionStatus::fixed);
    place(fixture.session(*fixture.a, "Maths", 1), 1, 2, SessionStatus::free);  // not fixed: passed over
    place(fixture.session(*fixture.a, "Maths", 2), 2, 3, SessionStatus::fixed);
    place(fixture.session(*fixture.b, "Maths", 2), 4, 4, SessionStatus::autolocated);  // taken over
    const CopyTimetableResult result = CopyTimetableService::copy(fixture.a, fixture.b);
    EXPECT_EQ(result.placed, 2);
    EXPECT_EQ(result.skipped, 0);
    ASSERT_EQ(result.placedSessions.size(), 2u);
    EXPECT_EQ(result.placedSessions[0], fixture.session(*fixture.b, "Maths", 0));
    for (const auto& [index, day, hour] : std::vector<std::tuple<int, int, int>>{{0, 0, 1}, {2, 2, 3}}) {
        const auto copied = fixture.session(*fixture.b, "Maths", index);
        EXPECT_EQ(copied->getDay(), day);
        EXPECT_EQ(copied->getHour(), hour);
        EXPECT_EQ(copied->getStatus(), SessionStatus::fixed);
    }
    EXPECT_EQ(fixture.session(*fixture.b, "Maths", 1)->getDay(), -1);
}

TEST(CopyTimetableService, FixedOrLockedTargetsAndOverlapsAreSkipped) {
    TwoGroups fixture;
    place(fixture.session(*fixture.a, "Maths", 0), 0, 0, SessionStatus::fixed);
    place(fixture.session(*fixture.a, "Maths", 1), 1, 0, SessionStatus::fixed);
    place(fixture.session(*fixture.a, "Maths", 2), 2, 0, SessionStatus::fixed);
    place(fixture.session(*fixture.b, "Maths", 0), 3, 3, SessionStatus::fixed);  // keeps its place
    place(fixture.session(*fixture.b, "Maths", 1), 3, 4, SessionStatus::locked);
    place(fixture.session(*fixture.b, "Art", 0), 2, 0, SessionStatus::locked);  // another lecture in the way
    const CopyTimetableResult result = CopyTimetableService::copy(fixture.a, fixture.b);
    EXPECT_EQ(result.placed, 0);
    EXPECT_EQ(result.skipped, 3);
    EXPECT_EQ(fixture.session(*fixture.b, "Maths", 0)->getDay(), 3);
    EXPECT_EQ(fixture.session(*fixture.b, "Maths", 1)->getHour(), 4);
    EXPECT_EQ(fixture.session(*fixture.b, "Maths", 2)->getDay(), -1);
}

TEST(CopyTimetableService, SurplusSourcePositionsAndUnperformedLecturesCountAsSkipped) {
    auto school = School::create("S");
    auto first = addCourse(*school, "Year 1", {3, 2});
    auto second = addCourse(*school, "Year 2", {2, 2});  // other course: matched by name
    auto a = addGroup(first, "A");
    auto x = addGroup(second, "X");
    for (int i = 0; i < 3; ++i) place(lectureOf(*a, "Maths")->getSessionInOrder(i), i, 0, SessionStatus::fixed);
    place(lectureOf(*a, "Art")->getSessionInOrder(0), 4, 2, SessionStatus::fixed);
    lectureOf(*x, "Art")->setDoOptional(false);
    const CopyTimetableResult result = CopyTimetableService::copy(a, x);
    EXPECT_EQ(result.placed, 2);
    EXPECT_EQ(result.skipped, 2);  // Maths' third position, and Art's one fixed session
}

TEST(CopyTimetableService, TwoSourceLecturesOfTheSameNameGiveNoMatch) {
    auto school = School::create("S");
    auto first = addCourse(*school, "Year 1");
    auto second = addCourse(*school, "Year 2");
    auto a = addGroup(first, "A");
    auto x = addGroup(second, "X");
    // A second lecture of A whose group lecture is shown as "Maths" too.
    auto extra = std::make_shared<CourseSimpleLecture>("Maths B");
    extra->setSessionsPerWeek(1);
    first->addLecture(extra);
    auto twin = lectureOf(*a, "Maths B");
    ASSERT_NE(twin, nullptr);
    twin->renameDirectly("Maths");
    place(lectureOf(*a, "Art")->getSessionInOrder(0), 0, 0, SessionStatus::fixed);
    for (const auto& lecture : a->getLectures()) {
        if (lecture->getName() == "Maths") place(lecture->getSessionInOrder(0), 1, 1, SessionStatus::fixed);
    }
    const CopyTimetableResult result = CopyTimetableService::copy(a, x);
    EXPECT_EQ(result.placed, 1);  // Art only
    EXPECT_EQ(lectureOf(*x, "Maths")->getSessionInOrder(0)->getDay(), -1);
}

}  // namespace
}  // namespace morvalen
