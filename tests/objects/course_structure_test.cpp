/*
 * Checks that adding or removing lectures, groups and courses carries through to the group
 * lectures and to the sessions held by the school. The fixture gives a test a new school with one
 * course, with lunch generation on and breaks off, so a Lunch lecture takes part in many of the
 * counts. Tests on removal first keep pointers to the group lectures that are about to go, since
 * the groups no longer lead to them afterwards. They then count the sessions in the school that
 * still belong to those lectures.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/course_simple_lecture.h"
#include "objects/course_structure_fixture.h"
#include "objects/group_lecture.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/simple_lecture_session.h"
#include "objects/shell_services.h"
#include "objects/student_group.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using namespace morvalen::testing;

// A new group lecture can be listed as "0" until it has an ID. Finding that entry after an add
// means that the real ID did not take its place.
bool holdsZero(const CourseLecture& lecture) {
    const auto ids = lecture.groupLectureIDs();
    return std::find(ids.begin(), ids.end(), "0") != ids.end();
}

// Sessions of the school whose lecture is one of the given group lectures.
std::size_t sessionsOfLectures(const School& school, const std::vector<std::shared_ptr<GroupLecture>>& lectures) {
    std::size_t count = 0;
    for (const auto& session : school.sessions()) {
        const auto owner = session->getLecture();
        for (const auto& lecture : lectures) {
            // Owners are matched by address, and a session without a lecture counts for nothing. A
            // lecture given twice would have its sessions counted twice.
            if (owner && owner.get() == lecture.get()) ++count;
        }
    }
    return count;
}

class CourseStructure : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so the factory is installed before the
    // school and course exist and is cleared after the course and school pointers are gone.
    LectureSessionFactoryScope factory;
    std::shared_ptr<School> school = schoolWith(true, false);
    std::shared_ptr<Course> course = addCourseTo(*school, "First year");
};

TEST_F(CourseStructure, AddGroupGivesEachKindOfGroupItsLectures) {
    const auto common = addLectureTo(*course, "A");
    const auto main = addLectureTo(*course, "B", DiverRole::main);
    const auto lunch = course->getLecture(School::lunchLectureId);
    ASSERT_NE(lunch, nullptr);

    // The lectures exist before the groups here, so addGroup has to create the group lectures. The
    // next test goes the other way round.
    const auto normal = addGroupTo(*course, "N");
    const auto diversification = addGroupTo(*course, "D", GroupKind::diversification);

    const std::string lunchId = std::to_string(School::lunchLectureId);
    // A normal group takes the common lecture, a diversification group takes the main one, and
    // both take Lunch.
    std::vector<std::string> normalWanted = {std::to_string(common->id), lunchId};
    std::vector<std::string> diversWanted = {std::to_string(main->id), lunchId};
    // Sorted as text, to match the order that courseLectureIdsOf gives.
    std::sort(normalWanted.begin(), normalWanted.end());
    std::sort(diversWanted.begin(), diversWanted.end());
    EXPECT_EQ(courseLectureIdsOf(*normal), normalWanted);
    EXPECT_EQ(courseLectureIdsOf(*diversification), diversWanted);
    EXPECT_GT(normal->id, 0);
    EXPECT_NE(normal->id, diversification->id);

    for (const auto& lecture : {common, main, lunch}) EXPECT_FALSE(holdsZero(*lecture)) << lecture->getName();
    // One entry suffices, as the diversification group takes no common lecture.
    EXPECT_EQ(common->groupLectureIDs(),
              std::vector<std::string>{std::to_string(groupLectureOf(*normal, *common)->id)});
    EXPECT_EQ(groupLectureOf(*normal, *common)->sessions().size(), 1u);
    // A week without lunch slots: one Lunch slot a day.
    EXPECT_EQ(groupLectureOf(*diversification, *lunch)->sessions().size(), 5u);
}

TEST_F(CourseStructure, AddLectureGivesEveryTakingGroupExactlyOneGroupLecture) {
    const auto first = addGroupTo(*course, "N1");
    const auto second = addGroupTo(*course, "N2");
    const auto diversification = addGroupTo(*course, "D", GroupKind::diversification);
    auto lecture = std::make_shared<CourseSimpleLecture>("Maths");
    ASSERT_TRUE(course->addLecture(lecture));
    EXPECT_GT(lecture->id, 0);
    // Raised after the lecture was added, so the three sessions below show that group lectures
    // already in place follow the change.
    lecture->setSessionsPerWeek(3);

    const auto inFirst = groupLectureOf(*first, *lecture);
    const auto inSecond = groupLectureOf(*second, *lecture);
    ASSERT_NE(inFirst, nullptr);
    ASSERT_NE(inSecond, nullptr);
    // The lecture has the default role, which a diversification group does not take.
    EXPECT_EQ(groupLectureOf(*diversification, *lecture), nullptr);
    EXPECT_EQ(first->getLectures().size(), 2u);  // Lunch and Maths
    // The IDs stand in the order of the groups, N1 before N2.
    EXPECT_EQ(lecture->groupLectureIDs(),
              (std::vector<std::string>{std::to_string(inFirst->id), std::to_string(inSecond->id)}));
    EXPECT_EQ(inFirst->sessions().size(), 3u);
    // This session type comes from the factory held by the fixture.
    EXPECT_NE(std::dynamic_pointer_cast<SimpleLectureSession>(inFirst->sessions().front()), nullptr);
}

TEST_F(CourseStructure, DuplicateNamesAnswerTheExistingGroupAndRefuseTheLecture) {
    const auto group = addGroupTo(*course, "A");
    const auto lecture = addLectureTo(*course, "Maths");
    LogCapture log;

    // Names are compared without outer spaces and without regard to case, so "  a " counts as "A".
    // The log still quotes the name as it was given.
    auto again = std::make_shared<StudentGroup>("  a ");
    const auto answer = course->addGroup(again);
    // addGroup answers with either a group or a bool. The assertion comes first because std::get
    // throws when the other one is held.
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<StudentGroup>>(answer));
    EXPECT_EQ(std::get<std::shared_ptr<StudentGroup>>(answer), group);
    EXPECT_EQ(course->studentGroups().size(), 1u);
    EXPECT_TRUE(log.contains("INFO: Course First year: Group \"  a \" already exists, returning existing"));

    // The caller learns that its lecture was dropped; the course's own lecture is still welcome.
    EXPECT_FALSE(course->addLecture(std::make_shared<CourseSimpleLecture>("MATHS")));
    EXPECT_TRUE(course->addLecture(lecture));
    EXPECT_EQ(course->courseLectures().size(), 2u);  // Maths and Lunch
    // Adding the course's own lecture again succeeds but changes nothing: the list stays at two
    // and the group keeps its single session.
    EXPECT_EQ(groupLectureOf(*group, *lecture)->sessions().size(), 1u);
}

TEST_F(CourseStructure, AddingWithoutASchoolChangesNothing) {
    Course loose("Loose");
    // std::get<bool> throws if a group is held, so this line also checks which kind of answer came
    // back.
    EXPECT_EQ(std::get<bool>(loose.addGroup(std::make_shared<StudentGroup>("A"))), false);
    EXPECT_FALSE(loose.addLecture(std::make_shared<CourseSimpleLecture>("Maths")));
    EXPECT_TRUE(loose.studentGroups().empty());
    EXPECT_TRUE(loose.courseLectures().empty());
}

TEST_F(CourseStructure, AddGroupAsksTheWindowsToRebuildOnce) {
    int refreshed = 0;
    // The hook is shared by the process and refers to a local counter, so it is cleared before the
    // counter goes out of scope.
    shell::windowRefreshHook() = [&refreshed] { ++refreshed; };
    addGroupTo(*course, "A");
    shell::windowRefreshHook() = nullptr;
    EXPECT_EQ(refreshed, 1);
    // Without a hook nothing happens.
    addGroupTo(*course, "B");
    EXPECT_EQ(course->studentGroups().size(), 2u);
}

TEST_F(CourseStructure, DeletingALectureTakesItsPlacedSessionsOutOfTheSchool) {
    const auto room = school->addRoom(std::make_shared<RoomInstance>("R1"));
    const auto first = addGroupTo(*course, "N1");
    const auto second = addGroupTo(*course, "N2");
    const auto lecture = addLectureTo(*course, "Maths");
    // Two sessions a week in two groups make the four sessions counted below.
    lecture->setSessionsPerWeek(2);
    const std::vector<std::shared_ptr<GroupLecture>> doomed = {groupLectureOf(*first, *lecture),
                                                               groupLectureOf(*second, *lecture)};
    for (const auto& groupLecture : doomed) {
        for (const auto& session : groupLecture->sessions()) {
            // Placed, fixed and with a room, the sessions must still go when their lecture is
            // deleted.
            session->setLocation(1, 2);
            session->setStatus(SessionStatus::fixed);
            session->setAssignedRoom(room);
        }
    }
    ASSERT_EQ(sessionsOfLectures(*school, doomed), 4u);
    // The total includes the Lunch sessions, so a drop of exactly four shows that those were left
    // alone.
    const auto before = school->sessions().size();
    LogCapture log;

    course->deleteLecture(lecture);

    EXPECT_EQ(sessionsOfLectures(*school, doomed), 0u);
    EXPECT_EQ(school->sessions().size(), before - 4);
    EXPECT_EQ(groupLectureOf(*first, *lecture), nullptr);
    // The course no longer finds the lecture, but the test's own pointer keeps the object alive,
    // so its state can still be read.
    EXPECT_EQ(course->getLecture(lecture->id), nullptr);
    EXPECT_TRUE(lecture->deleted());
    EXPECT_TRUE(lecture->groupLectureIDs().empty());
    const auto notFound = std::count_if(log.lines().begin(), log.lines().end(), [](const std::string& line) {
        return line.find("not found in School (already deleted or orphaned)") != std::string::npos;
    });
    // Two lines are expected, which matches the two group lectures and not the four sessions.
    EXPECT_EQ(notFound, 2);
    EXPECT_TRUE(
        log.contains("INFO: Course First year: Deleted lecture Maths - removed 2 GroupLecture(s) from 2 group(s)"));
}

TEST_F(CourseStructure, DeletingALectureLeavesTheSessionsItSharedWithOtherGroups) {
    const auto first = addGroupTo(*course, "N1");
    const auto second = addGroupTo(*course, "N2");
    const auto maths = addLectureTo(*course, "Maths");
    const auto art = addLectureTo(*course, "Art");
    const auto doomed = groupLectureOf(*first, *maths);
    const auto kept = groupLectureOf(*second, *art);
    // Taken before the merge, because afterwards the group lecture lists the multi-session
    // instead.
    const auto keptSession = kept->sessions().front();
    const auto multi = synchronise(*school, doomed->sessions().front(), keptSession);
    ASSERT_EQ(kept->sessionIDs(), std::vector<std::string>{std::to_string(multi->id)});

    course->deleteLecture(maths);

    // Losing the Maths session leaves the multi-session with one member, so it is dissolved: the
    // Art lecture lists its own session again, the multi-session leaves the school and the
    // synchronisation count is back at zero.
    EXPECT_EQ(kept->sessionIDs(), std::vector<std::string>{std::to_string(keptSession->id)});
    EXPECT_TRUE(schoolHolds(*school, *keptSession));
    EXPECT_FALSE(schoolHolds(*school, *multi));
    EXPECT_EQ(kept->numSynchronisations, 0);
}

TEST_F(CourseStructure, PseudoLecturesCannotBeDeleted) {
    // The fixture's school has breaks off, so a second one is needed to get a Break lecture.
    auto school2 = schoolWith(true, true);
    auto course2 = addCourseTo(*school2, "Second");
    const auto breakLecture = course2->getLecture(School::breakLectureId);
    ASSERT_NE(breakLecture, nullptr);
    LogCapture log;
    course2->deleteLecture(breakLecture);
    // The whole log is compared, so the refusal must write this one warning and nothing more.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"WARNING: Cannot delete special lecture: Break"});
    EXPECT_EQ(course2->getLecture(School::breakLectureId), breakLecture);
    EXPECT_FALSE(school2->removeCourseLecture(School::lunchLectureId));
    EXPECT_FALSE(school2->removeCourseLecture(School::breakLectureId));
}

TEST_F(CourseStructure, DeleteGroupDropsItsFirstFeederIdAndItsSessions) {
    const auto feeder = addGroupTo(*course, "N1");
    const auto other = addGroupTo(*course, "N2");
    const auto diversification = addGroupTo(*course, "D", GroupKind::diversification);
    addLectureTo(*course, "Maths");
    // The deleted group is listed twice on purpose. Its first entry goes and the later one stays,
    // so N1, N2, N1 becomes N2, N1.
    diversification->feederGroupIds = {feeder->id, other->id, feeder->id};
    // Kept before the removal, so that the sessions of these lectures can still be looked for
    // afterwards.
    const auto lectures = feeder->getLectures();
    ASSERT_GT(sessionsOfLectures(*school, lectures), 0u);

    // A course that does not hold the group refuses to remove it and leaves it untouched for the
    // next call.
    EXPECT_FALSE(addCourseTo(*school, "Other")->removeStudentGroup(feeder));
    EXPECT_TRUE(course->removeStudentGroup(feeder));

    EXPECT_EQ(diversification->feederGroupIds, (std::vector<std::int64_t>{other->id, feeder->id}));
    EXPECT_TRUE(feeder->deleted());
    EXPECT_EQ(course->studentGroups().size(), 2u);
    EXPECT_EQ(sessionsOfLectures(*school, lectures), 0u);
}

TEST_F(CourseStructure, SchoolRemovalsTakeTheSessionsAlong) {
    const auto group = addGroupTo(*course, "N1");
    const auto maths = addLectureTo(*course, "Maths");
    const auto mathsLecture = groupLectureOf(*group, *maths);
    mathsLecture->sessions().front()->setLocation(0, 0);

    auto otherCourse = addCourseTo(*school, "Second year");
    const auto otherGroup = addGroupTo(*otherCourse, "S1");
    // The same name is accepted here because names need to be unique within a course, not across
    // the school.
    addLectureTo(*otherCourse, "Maths");
    const auto otherLectures = otherGroup->getLectures();
    const auto otherSessions = sessionsOfLectures(*school, otherLectures);

    // Removal goes by ID, so the other course's Maths stays.
    EXPECT_TRUE(school->removeCourseLecture(maths->id));
    EXPECT_EQ(sessionsOfLectures(*school, {mathsLecture}), 0u);
    EXPECT_EQ(groupLectureOf(*group, *maths), nullptr);

    const auto groupLectures = group->getLectures();  // the Lunch group lecture
    ASSERT_EQ(groupLectures.size(), 1u);
    EXPECT_TRUE(school->removeCourse(course->id));
    EXPECT_EQ(sessionsOfLectures(*school, groupLectures), 0u);
    EXPECT_TRUE(course->deleted());
    EXPECT_TRUE(group->deleted());
    EXPECT_EQ(school->findCourseById(course->id), nullptr);
    EXPECT_EQ(school->studentGroups(), std::vector<std::shared_ptr<StudentGroup>>{otherGroup});
    for (const auto& lecture : school->courseLectures()) EXPECT_EQ(lecture->getCourse(), otherCourse);

    // The other course keeps every group lecture, Lunch included, with its sessions.
    EXPECT_EQ(otherGroup->getLectures().size(), 2u);
    // Lunch has the same constant ID in both courses, so a removal that matched lectures by ID
    // alone would take these sessions as well.
    EXPECT_EQ(sessionsOfLectures(*school, otherLectures), otherSessions);

    EXPECT_TRUE(school->removeStudentGroup(otherGroup->id));
    EXPECT_EQ(sessionsOfLectures(*school, otherLectures), 0u);
    EXPECT_TRUE(otherCourse->studentGroups().empty());
    // Removing something that is already gone answers false and does not throw. The IDs can still
    // be read through the test's pointers.
    EXPECT_FALSE(school->removeStudentGroup(otherGroup->id));
    EXPECT_FALSE(school->removeCourse(course->id));
}

}  // namespace
}  // namespace morvalen
