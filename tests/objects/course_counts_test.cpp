/*
 * Checks the totals a course derives from its lectures: sessions, minutes and the summary shown
 * for it, split into lective and non-lective parts. The same course is loaded with and without a
 * time collection, because minutes come from the session count times the average slot duration,
 * while the session counts need no collection.
 */
#include "objects/course.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "objects/course_lecture.h"
#include "objects/course_tree_fixture.h"
#include "objects/school.h"

namespace morvalen {
namespace {

using testing::Json;
using testing::loadCourse;

// Lectures of 3 and 2 slots a week, Lunch of 5 and Break of 10.
Json countedCourse(bool withCollection) {
    // The weekly counts add up to 3 + 2 + 5 + 10 = 20, of which the entries with ids -10 and -11
    // make up the 15 non-lective ones.
    Json map = Json::parse(R"({
        "id": 1, "name": "First year",
        "courseLectures": [
            {"id": 5, "name": "Maths", "sessionsPerWeek": 3, "distribution": [1, 1, 1], "optional": true},
            {"id": 6, "name": "Art", "sessionsPerWeek": 2, "distribution": [2]},
            {"id": -10, "name": "Lunch", "sessionsPerWeek": 5, "distribution": [1, 1, 1, 1, 1]},
            {"id": -11, "name": "Break", "sessionsPerWeek": 10, "distribution": [1, 1, 1, 1, 1, 1, 1, 1, 1, 1]}
        ]
    })");
    if (withCollection) map["timeCollectionID"] = "1";
    return map;
}

TEST(CourseCounts, LectiveAndNonLectiveFigures) {
    auto school = School::create();
    const auto course = loadCourse(*school, countedCourse(true));
    // The minute figures below rest on this: 20 sessions of 60 minutes are 1200, and the 15
    // non-lective ones are 900.
    ASSERT_EQ(school->getTimeCollection()->getAverageSlotDuration(), 60);
    // Lunch and Break are left out of the lecture count but included in the session count that
    // follows.
    EXPECT_EQ(course->getNumLectures(), 2);
    EXPECT_EQ(course->getNumSessions(), 20);
    EXPECT_EQ(course->getNumNonLectiveSessions(), 15);
    EXPECT_EQ(course->getMinutesAssigned(), 1200);
    EXPECT_EQ(course->getNumNonLectiveMinutesAssigned(), 900);
    // The lective part is the difference, 20 - 15 = 5 sessions, and its 300 minutes are shown as
    // hours and minutes.
    EXPECT_EQ(course->getSummaryData(), (SummaryData{{"Lective sessions", std::int64_t{5}},
                                                     {"Lective minutes", std::string("5:00")},
                                                     {"Non-lective sessions", std::int64_t{15}},
                                                     {"Non-lective minutes", std::string("15:00")}}));

    // The rows cover the lective lectures only, so four lectures give two rows.
    const auto rows = course->getSummaryContent();
    ASSERT_EQ(rows.size(), 2u);
    const auto maths = course->getLecture(5);
    // The columns are name, display colour, sessions a week, whether it is optional, and kind. The
    // types must match exactly, as the cells are variants.
    EXPECT_EQ(rows[0], (SummaryRow{std::string("Maths"), maths->color().displayColor(), std::int64_t{3}, true,
                                   std::string("Simple")}));
    EXPECT_EQ(std::get<std::string>(rows[1][0]), "Art");
    EXPECT_EQ(std::get<bool>(rows[1][3]), false);
}

TEST(CourseCounts, CourseWithoutCollectionAssignsNoMinutes) {
    auto school = School::create("", true);
    const auto course = loadCourse(*school, countedCourse(false));
    // There is no slot duration to multiply by, so the minutes are 0 instead of an error.
    EXPECT_EQ(course->getMinutesAssigned(), 0);
    EXPECT_EQ(course->getNumSessions(), 20);
}

}  // namespace
}  // namespace morvalen
