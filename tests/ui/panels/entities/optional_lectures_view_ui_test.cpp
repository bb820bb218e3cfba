// The optional lectures page in a real window: ticking chips with the real pointer keeps the
// list where it was, and a group ticked again has its teacher back.
#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "environment/data_environment.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/course_simple_lecture.h"
#include "objects/group_lecture.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "objects/student_group.h"
#include "ui/panels/base_panel.h"
#include "ui/panels/entities/course_optional_lectures_panel.h"
#include "ui/panels/entities/optional_lectures_model.h"
#include "ui/panels/options/options_chip_flow.h"
#include "ui/panels/panel_views.h"
#include "ui/platform/glib_executor.h"
#include "ui/theme/theme_provider.h"
#include "ui/ui_test_support.h"
#include "ui/widgets/lazy_row_column.h"
#include "ui/xtest_pointer.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using ui_testing::findWidget;
using ui_testing::pumpFor;
using ui_testing::pumpUntil;
using ui_testing::screenshot;

// Drives the panel from outside: each click goes through the real pointer, and the test then pumps
// the main loop until the school's objects show the change. Only after that does it compare the
// scroll position with the one noted before the first click. The school is filled before the
// environment and the panel are built on it.
TEST(OptionalLecturesViewUiTest, RealChipClicksKeepTheListsPlaceAndTickingBackRestoresTheTeacher) {
    GlibExecutor executor;
    auto school = School::create("Optional lectures");
    school->generateBreakSessions = false;
    school->generateLunchSessions = false;
    auto course = school->addCourse(std::make_shared<Course>("Year 10"));
    // Six optional lectures before the new one, so the new one's card lies below the first screen.
    const std::vector<std::string> names{"Art", "Biology", "Chemistry", "Drama", "Economics", "French", "Music"};
    for (const auto& name : names) {
        auto lecture = std::make_shared<CourseSimpleLecture>(name);
        course->addLecture(lecture);
        lecture->setSessionsPerWeek(1);
    }
    // The names run from "10-01" to "10-46"; the leading zero makes their alphabetical order the
    // same as their numeric order. The teacher's counts further down start from these 46 groups.
    for (int g = 1; g <= 46; ++g)
        course->addGroup(std::make_shared<StudentGroup>((g < 10 ? "10-0" : "10-") + std::to_string(g)));
    const auto teacher = school->addProfessor(std::make_shared<Professor>("Mila"));
    std::shared_ptr<CourseLecture> music;
    for (const auto& lecture : course->courseLectures()) {
        // Generated lectures have negative ids and are passed over, so only the seven named ones
        // become optional.
        if (lecture->id < 0) continue;
        lecture->optional = true;
        if (lecture->getName() == "Music") music = lecture;
    }
    ASSERT_NE(music, nullptr);
    // The new optional lecture is offered to every group, with its teacher.
    for (const auto& groupLecture : music->groupLectures()) groupLecture->addProfessor(teacher);
    auto environment = std::make_shared<DataEnvironment>(executor, "optional.mvx", school);

    ThemeProvider theme;
    theme.apply(false);
    CourseOptionalLecturesPanel::registerPanel();
    const auto panel = std::make_shared<CourseOptionalLecturesPanel>(environment, course);
    auto view = PanelViews::build(panel);
    ASSERT_NE(view.widget, nullptr);
    view.state->start();
    Gtk::Window window;
    window.set_default_size(900, 700);
    window.move(0, 0);
    window.add(*view.widget);
    window.show_all();
    // The widget is looked up by name on each call, so no pointer is held across a change that may
    // rebuild the list.
    const auto column = [&] { return findWidget<LazyRowColumn>(*view.widget, "optional-lectures-cards"); };
    // A widget can exist before it has been given a size, and scrolling needs a laid out list, so
    // the wait asks for both.
    ASSERT_TRUE(pumpUntil([&] { return column() != nullptr && column()->get_allocated_height() > 100; }));

    // Down to the last card, the new lecture's.
    column()->scrollTo(column()->rowCount() - 1);
    const auto chips = [&] { return findWidget<OptionsChipFlow>(*view.widget, "chips:Music"); };
    ASSERT_TRUE(pumpUntil([&] { return chips() != nullptr && chips()->get_allocated_width() > 100; }));
    pumpFor(200ms);
    // Read only after the scrolling has had time to settle, since every later position is compared
    // with this value.
    const double before = column()->get_vadjustment()->get_value();
    // If the list stood near its top, a jump back to the start would go unnoticed and the checks
    // below would prove nothing.
    ASSERT_GT(before, 200.0) << "the card lies below the first screen";

    // Three groups leave it, one real click each; the list stays where it is after every one.
    ui_testing::RealPointer pointer;
    // Takes the chip at an index to stand for the course's group at the same index, so chip 1 is
    // group "10-02".
    const auto groupLectureOf = [&](std::size_t index) {
        return OptionalLecturesModel::groupLectureFor(*music, *course->studentGroups().at(index));
    };
    for (const std::size_t index : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
        // The chip flow is fetched again for each click, because the previous change may have
        // replaced it.
        auto* flow = chips();
        ASSERT_NE(flow, nullptr);
        const auto area = flow->chipArea(index);
        // The chip's area is relative to the flow widget, which is why the flow is passed along;
        // the click lands in the middle of the chip.
        pointer.moveTo(*flow, area.get_x() + area.get_width() / 2.0, area.get_y() + area.get_height() / 2.0);
        pointer.press();
        pointer.release();
        ASSERT_TRUE(pumpUntil([&] { return !groupLectureOf(index)->isDoOptional(); })) << index;
        // A jump of the list could come after the data has changed, so the loop runs a little
        // longer before the position is compared.
        pumpFor(250ms);
        ASSERT_NEAR(column()->get_vadjustment()->get_value(), before, 1.0) << "after the click on chip " << index;
        ASSERT_TRUE(pumpUntil([&] { return chips() != nullptr && chips()->get_allocated_width() > 100; }));
    }
    EXPECT_TRUE(groupLectureOf(1)->professorIDs().empty());
    // All 46 groups started with the teacher and three have left, which gives 43; the group ticked
    // back below makes it 44.
    EXPECT_EQ(teacher->lectures().size(), 43u) << "the teacher teaches the lecture of the 43 groups that take it";
    screenshot(window, "optional_lectures_chips_kept_place");

    // Ticked back, the group has its teacher again.
    auto* flow = chips();
    const auto area = flow->chipArea(1);
    pointer.moveTo(*flow, area.get_x() + area.get_width() / 2.0, area.get_y() + area.get_height() / 2.0);
    pointer.press();
    pointer.release();
    ASSERT_TRUE(pumpUntil([&] { return groupLectureOf(1)->isDoOptional(); }));
    EXPECT_EQ(groupLectureOf(1)->professorIDs(), std::vector<std::string>{std::to_string(teacher->id)});
    EXPECT_EQ(teacher->lectures().size(), 44u);
    ASSERT_TRUE(pumpUntil([&] { return chips() != nullptr; }));
    pumpFor(150ms);
    EXPECT_NEAR(column()->get_vadjustment()->get_value(), before, 1.0);
    EXPECT_TRUE(environment->hasUnsavedChanges());
    theme.apply(true);
    pumpFor(200ms);
    screenshot(window, "optional_lectures_chips_kept_place_dark");
    theme.apply(false);

    // The view leaves the window first, then its state goes, and the environment is disposed of
    // last because the panel was built on it.
    window.remove();
    view.state.reset();
    environment->dispose();
}

}  // namespace
}  // namespace morvalen
