/*
 * Covers the school's two lists of names, cycles and seminars, and how a change to a list reaches
 * the objects that refer to an entry. Courses hold a cycle, and course lectures and teachers a
 * seminar, as plain text, so a rename has to rewrite the text in each of them. Names are compared
 * in two ways: entries of a list clash regardless of case and outer spaces, while a reference
 * follows a rename only if its text is exactly the same. Listeners are attached before a change to
 * count the notifications it raises.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/course_tree_fixture.h"
#include "objects/professor.h"
#include "objects/school.h"

namespace morvalen {
namespace {

using namespace morvalen::testing;
using Names = std::vector<std::string>;

// The cycle is written straight into the field, with no check against the school's list, so a test
// can give a course a name the list does not hold.
std::shared_ptr<Course> courseInCycle(School& school, const std::string& name, std::optional<std::string> cycle) {
    auto course = school.addCourse(std::make_shared<Course>(name));
    course->cycle = std::move(cycle);
    return course;
}

TEST(SchoolCycles, AddsAreTrimmedSortedAndRefuseNamesThatExistInAnyCase) {
    auto school = School::create();
    int notified = 0;
    auto connection = school->addListener([&] { ++notified; });
    EXPECT_TRUE(school->addCycle("b"));
    EXPECT_TRUE(school->addCycle(" A "));
    EXPECT_TRUE(school->addCycle("c"));
    EXPECT_EQ(school->cycles(), (Names{"A", "b", "c"}));
    EXPECT_EQ(notified, 3);

    // Trimmed, the text is "a", which is already there as "A". A refused name changes nothing and
    // raises no notification.
    EXPECT_FALSE(school->addCycle(" a"));
    EXPECT_FALSE(school->addCycle("B "));
    EXPECT_EQ(school->cycles(), (Names{"A", "b", "c"}));
    EXPECT_EQ(notified, 3);
}

TEST(SchoolCycles, RenameRefusesAnotherEntrysNameButNotTheRenamedOnesInOtherCase) {
    auto school = School::create();
    school->addCycle("Primary");
    school->addCycle("Secondary");
    auto course = courseInCycle(*school, "First year", "Primary");
    // Trimmed and compared without case, the new name is the other entry. The refusal has to come
    // before the courses are rewritten, so the course keeps its cycle.
    EXPECT_FALSE(school->changeCycle("Primary", " secondary "));
    EXPECT_EQ(school->cycles(), (Names{"Primary", "Secondary"}));
    EXPECT_EQ(course->cycle, "Primary");

    EXPECT_TRUE(school->changeCycle("Primary", "primary"));
    // In plain byte order "Secondary" would come first, as capital letters sort before small ones.
    EXPECT_EQ(school->cycles(), (Names{"primary", "Secondary"}));
    EXPECT_EQ(course->cycle, "primary");
    // Only the renamed entry itself is left out: a name twice in the list still refuses.
    school->addCycle("Tertiary");
    EXPECT_FALSE(school->changeCycle("Tertiary", "SECONDARY"));
}

TEST(SchoolCycles, RenameRewritesOnlyExactMatchesAndRaisesEventsOutsideLoading) {
    auto school = School::create();
    school->addCycle("Primary");
    auto exact = courseInCycle(*school, "First year", "Primary");
    auto otherCase = courseInCycle(*school, "Second year", "primary");
    auto loading = courseInCycle(*school, "Third year", "Primary");
    // Loading holds back the events of this course but not the change: its cycle is still
    // rewritten below, while its listener stays silent.
    loading->setLoading(true);
    int exactNotified = 0;
    int loadingNotified = 0;
    auto first = exact->addListener([&] { ++exactNotified; });
    auto second = loading->addListener([&] { ++loadingNotified; });

    EXPECT_TRUE(school->changeCycle("Primary", " Elementary "));
    EXPECT_EQ(exact->cycle, "Elementary");
    EXPECT_EQ(otherCase->cycle, "primary");
    EXPECT_EQ(loading->cycle, "Elementary");
    EXPECT_EQ(exactNotified, 2);  // the change event, then the notification
    EXPECT_EQ(loadingNotified, 0);
    EXPECT_EQ(school->cycles(), Names{"Elementary"});

    // A name that is not listed still has its references rewritten, and the new name appended.
    EXPECT_TRUE(school->changeCycle("primary", "Lower"));
    EXPECT_EQ(otherCase->cycle, "Lower");
    EXPECT_EQ(school->cycles(), (Names{"Elementary", "Lower"}));
}

TEST(SchoolCycles, DeleteLeavesTheCoursesWithAnEmptyCycle) {
    auto school = School::create();
    school->addCycle("Primary");
    school->addCycle("Secondary");
    auto course = courseInCycle(*school, "First year", "Primary");
    auto other = courseInCycle(*school, "Second year", "Secondary");
    school->deleteCycle("Primary");
    EXPECT_EQ(school->cycles(), Names{"Secondary"});
    // A deleted cycle leaves an empty text behind, whereas a deleted seminar leaves no value at
    // all, as the next test shows.
    EXPECT_EQ(course->cycle, "");
    EXPECT_EQ(other->cycle, "Secondary");
}

TEST(SchoolSeminars, RenameAndDeleteReachTeachersAndCourseLectures) {
    auto school = School::create();
    EXPECT_TRUE(school->addSeminar("Sciences"));
    EXPECT_TRUE(school->addSeminar("Arts"));
    EXPECT_FALSE(school->addSeminar(" sciences"));
    EXPECT_EQ(school->seminars(), (Names{"Arts", "Sciences"}));

    auto course = loadCourse(*school, twoGroupCourse());
    auto maths = course->getLecture(5);
    auto art = course->getLecture(6);
    auto lunch = course->getLecture(School::lunchLectureId);
    maths->setSeminar("Sciences");
    lunch->setSeminar("Sciences");
    // Differs from the entry only in case, so the rename must pass it by.
    art->setSeminar("sciences");
    auto ada = addTeacher(*school, "Ada");
    auto ben = addTeacher(*school, "Ben");
    ada->setSeminar("Sciences");
    ben->setSeminar("Arts");
    int lectureNotified = 0;
    int teacherNotified = 0;
    auto first = maths->addListener([&] { ++lectureNotified; });
    auto second = ada->addListener([&] { ++teacherNotified; });

    // Refused because "Arts" is another entry. The count below shows that no lecture was touched
    // on the way.
    EXPECT_FALSE(school->changeSeminar("Sciences", "arts"));
    EXPECT_EQ(lectureNotified, 0);
    // Changing only the case of an entry is allowed and reaches its teacher. The next rename turns
    // it back, so the later checks start from "Arts" again.
    EXPECT_TRUE(school->changeSeminar("Arts", "ARTS"));
    EXPECT_EQ(ben->seminar(), "ARTS");
    EXPECT_TRUE(school->changeSeminar("ARTS", "Arts"));
    EXPECT_TRUE(school->changeSeminar("Sciences", "Natural sciences "));
    EXPECT_EQ(maths->seminar(), "Natural sciences");
    EXPECT_EQ(lunch->seminar(), "Natural sciences");
    EXPECT_EQ(art->seminar(), "sciences");
    EXPECT_EQ(ada->seminar(), "Natural sciences");
    EXPECT_EQ(ben->seminar(), "Arts");
    // One each, from the rename of "Sciences" that went through. The refused one and the two
    // renames of "Arts" do not concern these objects.
    EXPECT_EQ(lectureNotified, 1);
    EXPECT_EQ(teacherNotified, 1);
    EXPECT_EQ(school->seminars(), (Names{"Arts", "Natural sciences"}));

    school->deleteSeminar("Natural sciences");
    EXPECT_EQ(school->seminars(), Names{"Arts"});
    EXPECT_EQ(maths->seminar(), std::nullopt);
    EXPECT_EQ(lunch->seminar(), std::nullopt);
    EXPECT_EQ(ada->seminar(), std::nullopt);
    EXPECT_EQ(ben->seminar(), "Arts");
}

}  // namespace
}  // namespace morvalen
