/*
 * Checks the title text worked out from what a document window has selected: nothing, a named
 * branch, one entity or two. The fixture names the parts of a small school and opens a window on
 * it; each test then sets a selection and compares the returned string. The last checks of the
 * entity test skip the window and pass an entity, or null, straight in.
 */
#include "environment/window_title.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "environment/data_environment.h"
#include "environment/document_window.h"
#include "interfaces/manual_executor.h"
#include "objects/professor.h"
#include "support/multi_lecture_school.h"

namespace morvalen {
namespace {

struct WindowTitleTest : ::testing::Test {
    ManualExecutor executor;
    testing::MultiLectureSchool fixture;
    // Members are initialised in declaration order: the document needs the executor and the
    // fixture's school, and the window below needs the document.
    std::shared_ptr<DataEnvironment> document =
        std::make_shared<DataEnvironment>(executor, "/tmp/week.mvx", fixture.school);
    DocumentWindow window{document, WindowType::document, nlohmann::ordered_json::object()};

    WindowTitleTest() {
        fixture.course->setName("ESO1");
        fixture.school->findStudentGroupById(11)->setName("1A");
        fixture.branch(11, 0)->setName("B");
        fixture.school->setName("North Hill");
    }
    // The window goes before the document it was built on, while both members are still alive.
    ~WindowTitleTest() override {
        window.dispose();
        document->dispose();
    }
};

TEST_F(WindowTitleTest, NothingSelectedOrAnUnknownBranchIsTimetable) {
    EXPECT_EQ(windowTitle(window), "Timetable");
    window.setSelection(std::string("somethingElse"), nullptr);
    EXPECT_EQ(windowTitle(window), "Timetable");
    window.setSelection(std::string("roomCategories"), nullptr);
    EXPECT_EQ(windowTitle(window), "Room Categories");
}

TEST_F(WindowTitleTest, TheSchoolBranchFollowsARename) {
    window.setSelection(std::string("school"), nullptr);
    EXPECT_EQ(windowTitle(window), "North Hill");
    // The selection is not set again, so the new name shows up only if the title reads the school
    // at call time.
    fixture.school->setName("South Hill");
    EXPECT_EQ(windowTitle(window), "South Hill");
}

TEST_F(WindowTitleTest, EntitiesAreNamedByTheirOwnTexts) {
    // "ESO1", "1A" and "B" come from the constructor above; "Languages" comes with the fixture.
    window.setSelection(std::string("group_sub_lecture"), fixture.branch(11, 0));
    EXPECT_EQ(windowTitle(window), "ESO1-1A: Languages-B");
    window.setSelection(std::string("group"), fixture.school->findStudentGroupById(11));
    EXPECT_EQ(windowTitle(window), "ESO1: 1A");
    window.setSelection(std::string("professor"), fixture.teacher(1));
    EXPECT_EQ(windowTitle(window), "Ada");
    // A sub-lecture cut off from its multi-lecture keeps only its own part.
    auto loose = std::make_shared<GroupSubLecture>("");
    EXPECT_EQ(entityTitle(loose), "Unnamed");
    EXPECT_EQ(entityTitle(nullptr), "Timetable");
}

TEST_F(WindowTitleTest, TwoGroupLecturesAreMultipleItems) {
    window.setSelection(std::string("group_lecture"), fixture.multiOf(11));
    // This call adds to the selection instead of replacing it, as the size check confirms before
    // the title is read.
    window.setSelection(std::string("group_lecture"), fixture.multiOf(12), 2);
    ASSERT_EQ(window.selectedEntities().size(), 2u);
    EXPECT_EQ(windowTitle(window), "Multiple items");
}

}  // namespace
}  // namespace morvalen
