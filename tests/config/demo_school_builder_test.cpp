/*
 * Builds demo schools from lists of years and subjects and checks the outcome twice, once through
 * the counts in the result and once by walking the school itself. The walk goes from course to
 * group to lecture to session and looks for double bookings. Further tests cover the break and
 * lunch slots and the limits on a long subject list.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "config/demo_school_builder.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "time/mv_interval.h"
#include "time/time_collection.h"

namespace morvalen {
namespace {

// A lecture without a course lecture counts as regular; one whose course lecture has a negative id
// does not.
bool regular(const GroupLecture& lecture) {
    auto courseLecture = lecture.courseLecture();
    return !courseLecture || courseLecture->id >= 0;
}

TEST(DemoSchoolBuilder, TwoYearsOfThreeLecturesGiveAWorkingSchool) {
    auto school = School::create("My School");
    const DemoSchoolResult result = DemoSchoolBuilder::build(
        school, {{"Year 1", {"Maths", "English", "Art"}}, {"Year 2", {"Maths", "Music", "PE"}}});
    EXPECT_EQ(result.coursesCreated, 2);
    EXPECT_EQ(result.professorsCreated, 3);
    EXPECT_EQ(result.roomsCreated, 2);
    EXPECT_EQ(result.lecturesAssigned, 6);
    EXPECT_EQ(result.sessionsPlaced, 20);
    EXPECT_EQ(school->professors().size(), 3u);
    EXPECT_EQ(school->rooms().size(), 2u);
    ASSERT_EQ(school->meetings().size(), 1u);
    EXPECT_EQ(school->meetings().front()->getName(), "Professors Meeting");
    EXPECT_EQ(school->meetings().front()->professorIDs().size(), 3u);

    auto grid = school->getTimeCollection();
    // Taken (day, hour) pairs for each group and teacher. Inserting a pair that is already there
    // returns false, which is how a double booking shows up.
    std::map<std::string, std::set<std::pair<std::int64_t, std::int64_t>>> busyOfGroup;
    std::map<std::string, std::set<std::pair<std::int64_t, std::int64_t>>> busyOfTeacher;
    std::map<std::string, int> lecturesOfTeacher;
    std::int64_t placed = 0;
    for (const auto& course : school->courses()) {
        ASSERT_EQ(course->studentGroups().size(), 1u);
        auto group = course->studentGroups().front();
        EXPECT_EQ(group->getName(), "A");
        ASSERT_EQ(group->getRooms().size(), 1u);
        EXPECT_EQ(group->getRooms().front()->getName(), "Room " + course->getName() + "-A");
        for (const auto& lecture : group->getLectures()) {
            if (!regular(*lecture)) continue;
            ASSERT_EQ(lecture->professorIDs().size(), 1u);
            ++lecturesOfTeacher[lecture->professorIDs().front()];
            for (const auto& session : lecture->getSessions()) {
                if (!session->isScheduled()) continue;
                ++placed;
                EXPECT_EQ(session->getStatus(), SessionStatus::fixed);
                const std::pair<std::int64_t, std::int64_t> at{session->getDay(), session->getHour()};
                // Sessions may sit only in teaching slots, so one placed in a break or at lunch
                // fails here.
                EXPECT_EQ(grid->getSlotType(static_cast<int>(at.first), static_cast<int>(at.second)), slotTypeLective);
                // Both groups are named "A", so the course name is part of the key; without it the
                // two classes would seem to clash.
                EXPECT_TRUE(busyOfGroup[group->getName() + course->getName()].insert(at).second);
                EXPECT_TRUE(busyOfTeacher[lecture->professorIDs().front()].insert(at).second);
            }
        }
    }
    // The sessions found in the timetable must match the 20 the builder reported.
    EXPECT_EQ(placed, 20);
    // Six lectures over three teachers come out evenly, two each.
    for (const auto& [teacher, count] : lecturesOfTeacher) EXPECT_EQ(count, 2) << teacher;
}

TEST(DemoSchoolBuilder, BreakAndLunchOnDaysOfMoreThanSixSlots) {
    auto school = School::create("My School");
    auto grid = school->getTimeCollection();
    // Days must be allowed to differ before day 4 alone is cut to 6 slots; days 0 to 3 keep their
    // longer default.
    grid->setAllEqual(false);
    grid->setNumSlots(4, 6);
    DemoSchoolBuilder::build(school, {});
    for (int day = 0; day < 4; ++day) {
        EXPECT_EQ(grid->getSlotType(day, 2), slotTypeBreak) << day;
        EXPECT_EQ(grid->getSlotType(day, 6), slotTypeLunch) << day;
        EXPECT_EQ(grid->getInterval(day, 2)->getDurationMinutes(), 30) << day;
        // The break lasts 30 minutes, so the slots after it have to follow on: each starts where
        // the one before ends, with no gap or overlap.
        for (int slot = 3; slot < grid->getNumSlots(day); ++slot) {
            EXPECT_EQ(grid->getInterval(day, slot)->getStartMinutes(),
                      grid->getInterval(day, slot - 1)->getEndMinutes());
        }
    }
    // Six slots are not more than six, so this day gets neither break nor lunch.
    EXPECT_EQ(grid->getNumSlots(4), 6);
    for (int slot = 0; slot < 6; ++slot) EXPECT_EQ(grid->getSlotType(4, slot), slotTypeLective);
}

TEST(DemoSchoolBuilder, AtMostEighteenLecturesGetATeacherAndExistingTeachersAreReused) {
    auto school = School::create("My School");
    school->addProfessor(std::make_shared<Professor>("Prof One"));
    std::vector<std::string> many;
    for (int i = 0; i < 25; ++i) many.push_back("Subject " + std::to_string(i));
    // Of 25 subjects only 18 get a teacher. The school starts with one teacher and ends with three
    // while professorsCreated is 3, so that figure includes the reused one.
    const DemoSchoolResult result = DemoSchoolBuilder::build(school, {{"Year 1", many}});
    EXPECT_EQ(result.lecturesAssigned, 18);
    EXPECT_EQ(result.professorsCreated, 3);
    EXPECT_EQ(school->professors().size(), 3u);
    EXPECT_LE(result.sessionsPlaced, 10);
}

}  // namespace
}  // namespace morvalen
