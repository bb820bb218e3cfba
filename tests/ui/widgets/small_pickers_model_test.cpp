/*
 * Checks the values behind two pickers, and the course rules that work with the same data, without
 * building a widget. Each model is made from a stored value and then queried, which shows how it
 * treats one outside its normal choices: a session count gets an extra entry, while a distribution
 * that does not fit shows another choice plus an error text. At eight sessions the distribution
 * model has a fixed text and no choices.
 */
#include "ui/widgets/small_pickers_model.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "generated/s.h"
#include "objects/course.h"
#include "objects/course_simple_lecture.h"
#include "objects/school.h"
#include "time/time_collection.h"
#include "ui/dialogs/entities/course_lecture_form_rules.h"

namespace morvalen {
namespace {

TEST(SessionCountPickerModel, OffersOneToTheMaximumAndAStoredCountOutsideThemAsOneExtraEntry) {
    const S texts = S::of();
    const SessionCountPickerModel ten(4, 10);
    ASSERT_EQ(ten.counts().size(), 10u);
    EXPECT_EQ(ten.counts().front(), 1);
    EXPECT_EQ(ten.counts().back(), 10);
    // The list starts at 1, so a count of 4 sits at index 3.
    EXPECT_EQ(ten.selectedIndex(), 3);
    EXPECT_EQ(SessionCountPickerModel::label(texts, 1), "1 session");
    EXPECT_EQ(SessionCountPickerModel::label(texts, 10), "10 sessions");

    // Zero lies below the range, so it is added at the front and selected there.
    const SessionCountPickerModel none(0, 10);
    EXPECT_EQ(none.counts().front(), 0);
    EXPECT_EQ(none.selectedIndex(), 0);
    EXPECT_EQ(SessionCountPickerModel::label(texts, 0), "0 sessions");
    const SessionCountPickerModel above(12, 10);
    // Ten regular entries plus 12 itself; the gap at 11 is not filled.
    EXPECT_EQ(above.counts().size(), 11u);
    EXPECT_EQ(above.counts()[static_cast<std::size_t>(above.selectedIndex())], 12);
}

TEST(SessionCountPickerModel, TheMaximumIsTheCoursesGridOrTen) {
    auto school = School::create();
    auto course = std::make_shared<Course>("Year");
    EXPECT_EQ(course_lecture_rules::maxSessions(nullptr), 10);
    EXPECT_EQ(course_lecture_rules::maxSessions(course.get()), 10);  // no school, no grid
    school->addCourse(course);
    const auto grid = school->getTimeCollections().front();
    course->setTimeCollection(grid);
    // A grid of exactly 10 slots would give the same result as the fallback; a larger one proves
    // that the value comes from the course's grid.
    ASSERT_GT(grid->getWeekTotalSlots(), 10);
    EXPECT_EQ(course_lecture_rules::maxSessions(course.get()), grid->getWeekTotalSlots());
}

TEST(DistributionDropdownModel, ListsTheDistributionsMoreSessionsFirst) {
    const DistributionDropdownModel four(4, "1+1+1+1");
    EXPECT_EQ(four.choices(), (std::vector<std::string>{"1+1+1+1", "1+1+2", "1+3", "2+2", "4"}));
    EXPECT_FALSE(four.fixedForm());
}

TEST(DistributionDropdownModel, ShowsTheChoiceOfTheSameLengthsAndTheErrorOfATextThatDoesNotFit) {
    const S texts = S::of();
    struct Case {
        int count;
        std::string text;
        std::string shown;
        std::string error;
    };
    // With count 3 and "1+1" the lengths add up to 2, so shown falls back to the first choice,
    // "1+1+1", while error still names the sum of the stored text.
    const std::vector<Case> cases = {
        {3, "1+2", "1+2", ""},
        {3, "2+1", "1+2", ""},  // stored out of order: the same lengths sorted
        {3, "1+1", "1+1+1", "Distribution sum (2) must equal session count (3)"},
        {3, "a+1", "1+1+1", "Invalid distribution format: a+1"},
        {3, " 1 + 2", "1+2", ""},
        {0, "", "1", ""},  // a lecture of no slots: no choice and no error
    };
    for (const auto& c : cases) {
        const DistributionDropdownModel model(c.count, c.text);
        EXPECT_EQ(model.shown(), c.shown) << c.text;
        EXPECT_EQ(model.error(texts).value_or(""), c.error) << c.text;
    }
}

TEST(DistributionDropdownModel, FromEightSessionsTheStandardDistributionIsEnforced) {
    const S texts = S::of();
    const DistributionDropdownModel eight(8, "");
    EXPECT_TRUE(eight.fixedForm());
    EXPECT_TRUE(eight.choices().empty());
    EXPECT_EQ(eight.fixedText(), "1+1+1+1+1+1+1+1");
    EXPECT_FALSE(eight.error(texts).has_value());
    EXPECT_EQ(texts.distributionDropdownStandardEnforced(), "Standard distribution enforced for > 7 sessions");
    // Eight ones are the result for an empty text; a stored text that adds up to 8 is kept.
    EXPECT_EQ(DistributionDropdownModel(8, "2+2+2+2").fixedText(), "2+2+2+2");
}

TEST(CourseLectureFormRules, AnEmptyDistributionReadsAsNoText) {
    CourseSimpleLecture lecture("Free");
    lecture.setSessionsPerWeek(0);
    EXPECT_TRUE(lecture.getDistribution().empty());
    EXPECT_EQ(course_lecture_rules::distributionText(lecture), "");
    lecture.setSessionsPerWeek(3);
    // Order is kept here, unlike in the dropdown, which matches "2+1" to its sorted choice "1+2".
    lecture.updateDistribution({2, 1});
    EXPECT_EQ(course_lecture_rules::distributionText(lecture), "2+1");
}

}  // namespace
}  // namespace morvalen
