/*
 * Runs the structure checks for schools, courses and time collections on small hand-built schools
 * and pins the titles, texts, severities and metadata they return. Two kinds of input are used:
 * schools made with School::create, which hold just what the test adds, and the fixture's ready
 * school `s`, to which tests add courses or a collection. A test hands one object to a check
 * through `run` and compares the full list of titles or its size, so a surplus problem fails it as
 * surely as a missing one.
 */
#include "validation/checks/structure_checks.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "utils/text.h"
#include "validation/checks/check_test_support.h"

namespace morvalen {
namespace {

using check_testing::CheckTest;
using check_testing::descriptionsOf;
using check_testing::titlesOf;
using check_testing::weekOf;
using Json = nlohmann::ordered_json;

using StructureChecks = CheckTest;

// The id is set before the course joins the school, and callers pass 2 or higher because the
// fixture's course already has id 1. The returned pointer shares the object held by the school, so
// a test can still change the course afterwards.
std::shared_ptr<Course> addCourse(School& school, const std::string& name, std::int64_t id) {
    auto course = std::make_shared<Course>(name);
    course->id = id;
    school.addCourse(course);
    return course;
}

TEST_F(StructureChecks, EmptySchoolLacksTeachersAndCourses) {
    auto school = School::create("Empty");
    SchoolStructureCheck check;
    const auto problems = run(check, school);
    // The order counts: the missing professors come before the missing courses, and the index
    // accesses below rely on it.
    EXPECT_EQ(titlesOf(problems), (std::vector<std::string>{"No professors", "No courses"}));
    EXPECT_EQ(problems[0].problemType(), ProblemType::schoolWithoutProfessors);
    EXPECT_EQ(problems[0].severity(), ProblemSeverity::error);
    EXPECT_EQ(problems[1].description(), "The school has no courses defined.");
    EXPECT_EQ(problems[1].entityType(), "School");
}

TEST_F(StructureChecks, NamesDifferingInCaseOrBlanksAreOneDuplicateGroup) {
    const auto first = s.course;  // "First year", id 1
    // The editor refuses such names; documents from elsewhere can still hold them.
    auto second = addCourse(*s.school, "Renamed", 2);
    // Ignoring case, outer blanks and the length of inner blanks, this equals "First year". The
    // name is given after the course has joined the school.
    second->setName("  FIRST   year ");
    addCourse(*s.school, "   ", 3);  // blank names join no group
    addCourse(*s.school, "Second year", 4);

    SchoolStructureCheck check;
    const auto problems = run(check, s.school);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].title(), "Duplicate course name");
    // The group follows the school's course order; its first course names it, trimmed.
    std::vector<std::shared_ptr<Course>> members;
    // The members are collected in the order of courses(), so the expected text holds whichever of
    // the two courses the school lists first.
    for (const auto& course : s.school->courses())
        if (course == first || course == second) members.push_back(course);
    const std::string name = text::trim(members.front()->getName());
    // The text quotes the first member's own spelling. Only the comparison ignores case, so the
    // name is not shown in lower case.
    EXPECT_EQ(problems[0].description(), "Multiple courses are named \"" + name + "\". Course names must be unique.");
    EXPECT_EQ(problems[0].severity(), ProblemSeverity::warning);
    ASSERT_TRUE(problems[0].metadata());
    // Ids are written as strings. An ordered_json object compares its keys in order too, so
    // courseIds has to come before courseName.
    Json expected = {{"courseIds", {std::to_string(members[0]->id), std::to_string(members[1]->id)}},
                     {"courseName", name}};
    EXPECT_EQ(*problems[0].metadata(), expected);
}

TEST_F(StructureChecks, CourseWithoutGroupsAndLecturesIsReportedByBothCourseChecks) {
    auto bare = addCourse(*s.school, "Bare", 9);
    CourseStructureCheck structure;
    NoLecturesCheck lectures;
    const auto found = run(structure, bare);
    // One bare course gives two separate problems, groups first. The missing lectures are reported
    // again by NoLecturesCheck further down, under a title of its own.
    EXPECT_EQ(titlesOf(found), (std::vector<std::string>{"Course has no groups", "Course has no lectures"}));
    EXPECT_EQ(found[0].description(), "Course \"Bare\" has no student groups. It will not generate sessions.");
    EXPECT_EQ(found[1].description(), "Course \"Bare\" has no lectures defined.");
    EXPECT_EQ(found[0].entityId(), "9");
    EXPECT_EQ(found[1].severity(), ProblemSeverity::warning);
    EXPECT_EQ(titlesOf(run(lectures, bare)), (std::vector<std::string>{"No lectures"}));

    EXPECT_TRUE(run(structure, s.course).empty());
    EXPECT_TRUE(run(lectures, s.course).empty());
    EXPECT_TRUE(run(lectures, s.school).empty()) << "not a course";
}

TEST_F(StructureChecks, CoverageListsMissingAndSurplusBoundaries) {
    auto school = School::create("Two weeks", true);
    school->addTimeCollection(weekOf({{{480, 60}, {540, 60}}}, "Main"));
    // Main has the boundaries 480, 540 and 600; this week has 480, 510, 540 and 600. The
    // difference is 510 minutes, which is 08:30. Nothing in Main is left over, so the surplus part
    // of the text shows a dash.
    school->addTimeCollection(weekOf({{{480, 30}, {510, 30}, {540, 60}}}, "Courses"));
    MainTimeCollectionCoverageCheck check;
    const auto problems = run(check, school);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].title(), "The main time collection is missing course boundaries");
    EXPECT_EQ(problems[0].severity(), ProblemSeverity::warning);
    EXPECT_NE(problems[0].description().find("Missing: 1 (08:30). Used by no course: —."), std::string::npos)
        << problems[0].description();
    EXPECT_TRUE(problems[0].description().starts_with("«Main» must contain"));
}

TEST_F(StructureChecks, CoverageWritesSixTimesThenAnEllipsis) {
    auto school = School::create("Seven", true);
    school->addTimeCollection(weekOf({{{480, 60}}}, "Main"));
    // Boundaries 480, 490, …, 540: 490 to 530 and 550, 560 are missing (seven).
    school->addTimeCollection(
        weekOf({{{480, 10}, {490, 10}, {500, 10}, {510, 10}, {520, 10}, {530, 10}, {540, 10}, {550, 10}}}, "Fine"));
    MainTimeCollectionCoverageCheck check;
    const auto problems = run(check, school);
    ASSERT_EQ(problems.size(), 1u);
    // The number counts all seven, while the list stops after six: 09:00 is absent because Main
    // has it as the start of no slot but the end of its single one, and 09:20 falls under the
    // ellipsis.
    EXPECT_NE(problems[0].description().find("Missing: 7 (08:10, 08:20, 08:30, 08:40, 08:50, 09:10 …)."),
              std::string::npos)
        << problems[0].description();
}

TEST_F(StructureChecks, TimeCollectionChecksNeedSeveralCollections) {
    // The session school has one collection, which its course uses.
    MainTimeCollectionCoverageCheck coverage;
    CourseOnMainTimeCollectionCheck onMain;
    // The course does use the main collection here, but with no second collection to move to,
    // neither check complains.
    EXPECT_TRUE(run(coverage, s.school).empty());
    EXPECT_TRUE(run(onMain, s.school).empty());

    const auto main = s.school->timeCollections().front();
    // This second collection alone turns the unchanged s.course into a problem. Of the three
    // courses below, one is on the main collection, one on another and one on none that exists,
    // and just the first is reported.
    auto other = s.school->addTimeCollection(weekOf({{{480, 60}}}, "Other"));
    auto elsewhere = addCourse(*s.school, "Elsewhere", 2);
    elsewhere->timeCollectionID = std::to_string(other->id);
    auto lost = addCourse(*s.school, "Lost", 3);
    lost->timeCollectionID = "999";  // names no collection

    const auto problems = run(onMain, s.school);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].title(), "Course on the main time collection");
    EXPECT_EQ(problems[0].severity(), ProblemSeverity::error);
    // The check is run on the school, yet the problem points at the course that has to be changed.
    EXPECT_EQ(problems[0].source(), s.course);
    EXPECT_EQ(problems[0].description(), "The course First year still uses the main time collection “" +
                                             main->getName() +
                                             "”. When a school has more than one time collection, the first one "
                                             "only carries the professor and room preferences — every course must "
                                             "use one of the others.");
}

}  // namespace
}  // namespace morvalen
