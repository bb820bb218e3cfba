/*
 * Sends one tree selection after another over the message bus to a live TabPanelContainer and
 * opens the tabs of each, to prove that the registered panels cover them. The panels are
 * registered before the container exists, and the selection decides which tabs it offers. Opening
 * a tab needs the GTK main loop, so the test pumps events between selecting and checking.
 * PanelFactory and PanelViews hold state shared beyond this test, which is why the cache is
 * cleared on both sides and placeholders are compared by count.
 */
#include "ui/panels/program_panels.h"

#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "environment/data_environment.h"
#include "objects/meeting.h"
#include "objects/school.h"
#include "objects/stand_by.h"
#include "support/multi_lecture_school.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/panel_views.h"
#include "ui/panels/tab_panel_container.h"
#include "ui/platform/glib_executor.h"
#include "ui/ui_test_support.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;

// A tab that warns when it is shown (the time collections) leaves its dialog: answered here.
void programPanelsDismissDialogs() {
    // Looks through the toplevel windows of the program, since the test has no handle on a dialog
    // opened by a panel. Dialogs that are not mapped are skipped.
    for (Gtk::Window* shown : Gtk::Window::list_toplevels()) {
        if (auto* dialog = dynamic_cast<Gtk::Dialog*>(shown); dialog != nullptr && dialog->get_mapped()) {
            dialog->response(Gtk::RESPONSE_OK);
            ui_testing::pumpFor(50ms);
            // A response need not close a dialog, so one that is still visible after 50 ms is
            // hidden; otherwise it would stay over the tabs that follow.
            if (dialog->get_mapped()) dialog->hide();
        }
    }
}

// Every kind of tree node, with an object of the school where it takes one, through the detail
// area with the panels the program registers: every tab of every kind is the program's own
// panel, never the "not implemented" page.
TEST(ProgramPanels, EveryTabOfEveryKindOfNodeIsBuilt) {
    GlibExecutor executor;
    testing::MultiLectureSchool school;
    const auto meeting = school.school->addMeeting(std::make_shared<Meeting>("Staff"));
    const auto standBy = school.school->addStandBy(std::make_shared<StandBy>("Duty"));
    auto environment = std::make_shared<DataEnvironment>(executor, "untitled.mvx", school.school);
    registerProgramPanels(std::string(MV_SOURCE_DIR) + "/assets");
    // Empties the cache so that panels left by an earlier test are not reused here.
    PanelFactory::clearCache();
    // Taken before the first tab opens: the placeholders already noted are not the concern, only
    // an increase is.
    const auto placeholdersBefore = PanelViews::placeholderTypes().size();
    LogCapture log;
    auto bus = MessageBus::local();
    Gtk::Window window;
    window.set_default_size(1200, 800);
    {
        // Lives in an inner block so that the container and its panels are gone before the cache
        // is cleared and the environment disposed of.
        TabPanelContainer container(environment, bus);
        window.add(container);
        window.show_all();
        using T = TreeNodeType;
        // Pairs each node type with the object it is selected with; null marks the ones sent as a
        // collection. Groups and lectures are lists too, but they belong to a course and are sent
        // with it.
        const struct {
            T type;
            std::shared_ptr<MVObject> entity;
        } nodes[] = {{T::school, nullptr},
                     {T::course, school.course},
                     {T::professor, school.teacher(1)},
                     {T::group, school.school->studentGroups().front()},
                     {T::courseLecture, school.languages},
                     {T::groupLecture, school.multiOf(11)},
                     {T::courseMultiLecture, school.languages},
                     {T::groupMultiLecture, school.multiOf(11)},
                     {T::courseSubLecture, school.languages->subLectures().front()},
                     {T::groupSubLecture, school.branch(11, 0)},
                     {T::manyLectures, school.multiOf(12)},
                     {T::courses, nullptr},
                     {T::groups, school.course},
                     {T::lectures, school.course},
                     {T::professors, nullptr},
                     {T::rooms, nullptr},
                     {T::meetings, nullptr},
                     {T::standbys, nullptr},
                     {T::meeting, meeting},
                     {T::room, school.room(1)},
                     {T::standby, standBy}};
        for (const auto& node : nodes) {
            const auto message = node.entity ? TreeSelectionMessage::single(node.entity, node.type)
                                             : TreeSelectionMessage::collection(node.type);
            bus->send(treeSelectionTopic, message.toMap());
            // The number of tabs depends on the node just sent, so it is read from the container
            // after the message.
            for (int tab = 0; tab < static_cast<int>(container.panels().size()); ++tab) {
                container.selectTab(tab);
                // Gives the main loop 20 ms to build and show the tab before it is checked.
                ui_testing::pumpFor(20ms);
                EXPECT_TRUE(container.tabBuilt(tab)) << toString(node.type) << " tab " << tab;
                EXPECT_NE(container.panelAt(tab), nullptr)
                    << toString(node.type) << ": " << container.panels()[static_cast<std::size_t>(tab)].panelType();
                // Must run before the next tab is selected, while the dialog belongs to the tab
                // just checked.
                programPanelsDismissDialogs();
            }
        }
        // Takes the container out of the window before the block destroys it.
        window.remove();
    }
    // Two independent signs that no tab fell back to the placeholder page: no type was added to
    // the list and no such line was logged.
    EXPECT_EQ(PanelViews::placeholderTypes().size(), placeholdersBefore);
    EXPECT_FALSE(log.containsSubstring("not yet implemented"));
    PanelFactory::clearCache();
    environment->dispose();
}

}  // namespace
}  // namespace morvalen
