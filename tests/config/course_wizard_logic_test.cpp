/*
 * Runs the course wizard on a fresh school and checks the returned count against the courses,
 * lectures and log lines it leaves behind. Each chosen year becomes a course, and each of its
 * subjects a course lecture.
 */
#include <gtest/gtest.h>

#include "config/course_wizard_logic.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/school.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

// Returns the first course with exactly this name, or null, so callers assert the result before
// using it.
std::shared_ptr<Course> courseNamed(const School& school, const std::string& name) {
    for (const auto& course : school.courses()) {
        if (course->getName() == name) return course;
    }
    return nullptr;
}

TEST(CourseWizardLogic, EmptyChoiceCreatesNothing) {
    auto school = School::create("S");
    EXPECT_EQ(CourseWizardLogic::generateCoursesForSchool(school, {}), 0);
    EXPECT_TRUE(school->courses().empty());
}

// Year 9 has no lectures and still counts as a created course, hence 3.
TEST(CourseWizardLogic, OneCoursePerYearWithFourWeeklySessionsPerLecture) {
    auto school = School::create("S");
    LogCapture log;
    const std::int64_t created = CourseWizardLogic::generateCoursesForSchool(
        school, {{"Year 7", {"Maths", "English"}}, {"Year 8", {"Maths"}}, {"Year 9", {}}});
    EXPECT_EQ(created, 3);
    auto seven = courseNamed(*school, "Year 7");
    auto eight = courseNamed(*school, "Year 8");
    ASSERT_TRUE(seven && eight && courseNamed(*school, "Year 9"));
    std::vector<std::shared_ptr<CourseLecture>> lectures;
    for (const auto& lecture : seven->courseLectures()) {
        // A course can also hold lectures with negative ids; they are skipped so that only the two
        // chosen subjects are counted.
        if (lecture->id >= 0) lectures.push_back(lecture);
    }
    ASSERT_EQ(lectures.size(), 2u);
    EXPECT_EQ(lectures[0]->getSessionsPerWeek(), 4);
    EXPECT_EQ(lectures[0]->getDistribution(), (std::vector<std::int64_t>{1, 1, 1, 1}));
    EXPECT_EQ(lectures[0]->numSessions, 4);
    // The same subject has the same colour in every course.
    std::shared_ptr<CourseLecture> maths7;
    std::shared_ptr<CourseLecture> maths8;
    for (const auto& lecture : seven->courseLectures())
        if (lecture->getName() == "Maths") maths7 = lecture;
    for (const auto& lecture : eight->courseLectures())
        if (lecture->getName() == "Maths") maths8 = lecture;
    ASSERT_TRUE(maths7 && maths8);
    EXPECT_EQ(maths7->color(), maths8->color());
    EXPECT_TRUE(log.contains("INFO: Wizard generated course: Year 7 with 2 lectures"));
}

// A name clash costs just that year: it is logged as an error and left out of the count, and Year
// 8 is still created, giving 1 new course and 2 in total.
TEST(CourseWizardLogic, YearNamedLikeAnExistingCourseIsSkipped) {
    auto school = School::create("S");
    school->addCourse(std::make_shared<Course>("Year 7"));
    LogCapture log;
    EXPECT_EQ(CourseWizardLogic::generateCoursesForSchool(school, {{"Year 7", {"Maths"}}, {"Year 8", {"Art"}}}), 1);
    EXPECT_EQ(school->courses().size(), 2u);
    EXPECT_TRUE(log.containsSubstring("error: Failed to generate course Year 7: "));
}

}  // namespace
}  // namespace morvalen
