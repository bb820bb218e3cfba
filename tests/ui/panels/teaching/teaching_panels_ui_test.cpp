/*
 * Drives the teaching panels in a real GTK window with pointer events, on the demo school. A
 * selection message on the bus makes the tab container show an entity's panels; a test then opens
 * a tab, clicks in it and pumps the main loop until the school's data or a widget shows the
 * effect. Effects arrive through the event loop, so nearly every action is followed by a wait
 * before the next one. The second test leaves out the container and builds its panels directly.
 * Screenshots in both themes are taken along the way.
 */
#include <gtkmm.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "environment/data_environment.h"
#include "environment/gui_environment.h"
#include "environment/messages_panel.h"
#include "messaging/message_bus.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "support/demo_fixture.h"
#include "support/memory_key_value_store.h"
#include "support/shell_fakes.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/panel_views.h"
#include "ui/panels/tab_panel_container.h"
#include "ui/panels/teaching/all_groups_professor_panel.h"
#include "ui/panels/teaching/group_general_panel.h"
#include "ui/panels/teaching/lecture_general_panel.h"
#include "ui/panels/teaching/room_selector.h"
#include "ui/panels/teaching/room_session_selector.h"
#include "ui/platform/glib_executor.h"
#include "ui/theme/theme_provider.h"
#include "ui/ui_test_support.h"
#include "ui/widgets/compact_row_list.h"
#include "ui/widgets/message_toaster.h"
#include "ui/widgets/professor_selector_widget.h"
#include "ui/xtest_pointer.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using Side = ProfessorSelectorModel::Side;
using ui_testing::findOfType;
using ui_testing::findWidget;
using ui_testing::pumpFor;
using ui_testing::pumpUntil;
using ui_testing::RealPointer;
using ui_testing::screenshot;

std::vector<std::string> teachingPanelsNames(const std::vector<std::shared_ptr<Professor>>& professors) {
    std::vector<std::string> names;
    for (const auto& professor : professors) names.push_back(professor->getName());
    return names;
}

// The demo school in a document window's detail area, with the GUI environment's messages
// toasted over it, as the program shows them.
struct TeachingPanelsOnScreen : ::testing::Test {
    // Members are built in the order they are declared and destroyed in reverse. The executor
    // stands first because the GUI environment and the data environment are both built on it.
    GlibExecutor executor;
    shell_testing::QueuedSavePicker picker;
    std::shared_ptr<testing::MemoryKeyValueStore> store = std::make_shared<testing::MemoryKeyValueStore>();
    // The callback reads the store through this, which is why the store is declared above.
    GUIEnvironment gui{executor, [this] { return store; }, picker};
    std::shared_ptr<School> school = testing::loadPlacedDemoSchool(
        (std::filesystem::path(MV_SOURCE_DIR) / "tests" / "data" / "demo_school_placed.mvx").string());
    // Needs the school, so it has to stay below it.
    std::shared_ptr<DataEnvironment> environment = std::make_shared<DataEnvironment>(executor, "demo.mvx", school);
    std::shared_ptr<MessageBus> bus = MessageBus::local();
    ThemeProvider theme;
    Gtk::Window window;
    Gtk::Overlay overlay;
    RealPointer pointer;

    // The panel factory is static and outlives a fixture, so its cache is emptied before the
    // panels are registered and again in the destructor. The window gets a fixed size and place
    // because real pointer events depend on where widgets lie on the screen.
    TeachingPanelsOnScreen() {
        PanelFactory::clearCache();
        LectureGeneralPanel::registerPanel();
        GroupGeneralPanel::registerPanel();
        AllGroupsProfessorPanel::registerPanel();
        RoomSelector::registerPanel();
        RoomSessionSelector::registerPanel();
        theme.apply(false);
        window.set_default_size(1100, 720);
        window.move(0, 0);
        window.add(overlay);
    }
    // The order matters: the content leaves the window and the cached panels are dropped first,
    // and the environment they work on is disposed last.
    ~TeachingPanelsOnScreen() override {
        overlay.remove();
        window.remove();
        PanelFactory::clearCache();
        environment->dispose();
    }

    // Stands in for a click in the navigation tree: it sends the message such a selection would,
    // then gives the container 50 ms to react.
    void select(std::shared_ptr<MVObject> entity, TreeNodeType type) {
        bus->send(treeSelectionTopic, TreeSelectionMessage::single(std::move(entity), type).toMap());
        pumpFor(50ms);
    }
    // Opens the tab of that title with a click on its label.
    Gtk::Widget& openTab(TabPanelContainer& container, const std::string& title) {
        const auto titles = container.tabTitles();
        const auto found = std::find(titles.begin(), titles.end(), title);
        // GoogleTest's ASSERT macros need a function that returns void, so a helper that returns a
        // widget has to use EXPECT. The title is printed to show which tab was looked for.
        EXPECT_NE(found, titles.end()) << title;
        const int index = static_cast<int>(found - titles.begin());
        // Without a notebook there is no label to click, and the page is fetched by its index
        // directly.
        if (auto* notebook = container.notebook()) {
            pointer.click(*notebook->get_tab_label(*notebook->get_nth_page(index)));
            EXPECT_TRUE(pumpUntil([&] { return container.currentTab() == index; }));
        }
        // Gives the newly shown page time to be laid out before a caller aims the pointer at
        // something in it.
        pumpFor(150ms);
        return *container.pageAt(index);
    }
    // The row of the named teacher in one list of the selector, scrolled into view.
    Gtk::Widget& teacherRow(ProfessorSelectorWidget& selector, Side side, const std::string& name) {
        // The model's list and the row list share their indexes, so a position found by name in
        // the model addresses the row widget too.
        const auto& list = selector.model().list(side);
        const auto found =
            std::find_if(list.begin(), list.end(), [&](const auto& professor) { return professor->getName() == name; });
        EXPECT_NE(found, list.end()) << name;
        const auto index = static_cast<std::size_t>(found - list.begin());
        selector.list(side).scrollTo(index);
        // rowWidget can be null until the list has made a widget for the row, so scrolling has to
        // be followed by a wait.
        EXPECT_TRUE(pumpUntil([&] { return selector.list(side).rowWidget(index) != nullptr; }));
        pumpFor(50ms);
        // Asked for again after the pumping and not kept from the wait, since the list may replace
        // its row widgets while events run.
        return *selector.list(side).rowWidget(index);
    }
    // Takes a light and a dark picture and returns to the light theme, so the steps that follow
    // start from the same look. The pauses let the window redraw before each picture.
    void screenshots(const std::string& name) {
        pumpFor(200ms);
        screenshot(window, name + "_light");
        theme.apply(true);
        pumpFor(300ms);
        screenshot(window, name + "_dark");
        theme.apply(false);
        pumpFor(100ms);
    }
    // Gives the first match or null; the lookups for teachers and courses below work the same way.
    std::shared_ptr<Meeting> meetingNamed(const std::string& name) const {
        for (const auto& meeting : school->meetings()) {
            if (meeting->getName() == name) return meeting;
        }
        return nullptr;
    }
    std::shared_ptr<Professor> teacherNamed(const std::string& name) const {
        for (const auto& professor : school->professors()) {
            if (professor->getName() == name) return professor;
        }
        return nullptr;
    }
    std::shared_ptr<Course> courseNamed(const std::string& name) const {
        for (const auto& course : school->courses()) {
            if (course->getName() == name) return course;
        }
        return nullptr;
    }
    // Walks the widget tree depth first, so texts come in the order of the children, and a row's
    // first label is at the front. Visibility is not considered: labels on a hidden page are
    // collected too.
    static std::vector<std::string> labelsUnder(Gtk::Widget& root) {
        std::vector<std::string> texts;
        if (auto* label = dynamic_cast<Gtk::Label*>(&root)) texts.push_back(label->get_text());
        if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
            for (auto* child : container->get_children()) {
                for (auto& text : labelsUnder(*child)) texts.push_back(std::move(text));
            }
        }
        return texts;
    }
};

// One long walk through a single window and container, in which later steps build on the state
// left by earlier ones: a meeting's teachers and rooms, a course lecture's teacher for its groups,
// then a group's tutor.
TEST_F(TeachingPanelsOnScreen, TeachersTutorsAndRoomsByRealPointerEvents) {
    MessageToaster toaster(gui.messagesPanel(), overlay);
    TabPanelContainer container(environment, bus);
    overlay.add(container);
    window.show_all();
    // Until the window has a real size, widgets have no positions a pointer could be moved to.
    pumpUntil([&] { return window.get_allocated_width() > 1; });

    // "Staff Meeting" › "Professors": a double click assigns Anna Schmidt.
    const auto meeting = meetingNamed("Staff Meeting");
    const auto anna = teacherNamed("Anna Schmidt");
    ASSERT_NE(meeting, nullptr);
    ASSERT_NE(anna, nullptr);
    select(meeting, TreeNodeType::meeting);
    auto& professorsPage = openTab(container, "Professors");
    auto* selector = findOfType<ProfessorSelectorWidget>(professorsPage);
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->model().title(Side::available), "Available Professors");
    pointer.doubleClick(teacherRow(*selector, Side::available, "Anna Schmidt"));
    // Waits on the meeting itself, not on the widget, so the double click is shown to have reached
    // the data. Ids are kept as text, hence the conversion.
    ASSERT_TRUE(pumpUntil([&] {
        const auto ids = meeting->professorIDs();
        return std::find(ids.begin(), ids.end(), std::to_string(anna->id)) != ids.end();
    }));
    const auto assigned = teachingPanelsNames(selector->model().list(Side::assigned));
    EXPECT_NE(std::find(assigned.begin(), assigned.end(), "Anna Schmidt"), assigned.end());
    // The model has the new teacher by now; this checks that the widget shows as many rows.
    EXPECT_EQ(selector->list(Side::assigned).rowCount(), assigned.size());
    // The row is selected by its first click, and the arrow needs a selection again after the move.
    EXPECT_FALSE(selector->assignButton().get_sensitive());
    pointer.click(teacherRow(*selector, Side::assigned, "Anna Schmidt"));
    EXPECT_TRUE(selector->unassignButton().get_sensitive());
    screenshots("teaching_meeting_professors");

    // "Rooms": the Library is the meeting's own room; assigning is off until it is removed.
    auto& roomsPage = openTab(container, "Rooms");
    // Searching from the named frame keeps the search on the assigned side of the page.
    auto* assignedFrame = findWidget<Gtk::Box>(roomsPage, "assigned-rooms");
    ASSERT_NE(assignedFrame, nullptr);
    auto* assignedRooms = findOfType<CompactRowList>(*assignedFrame);
    ASSERT_NE(assignedRooms, nullptr);
    ASSERT_EQ(assignedRooms->rowCount(), 1u);
    ASSERT_NE(assignedRooms->rowWidget(0), nullptr);
    EXPECT_EQ(labelsUnder(*assignedRooms->rowWidget(0)).front(), "Library");
    auto* assign = findWidget<Gtk::Button>(roomsPage, "assign-room");
    auto* unassign = findWidget<Gtk::Button>(roomsPage, "unassign-room");
    ASSERT_NE(assign, nullptr);
    ASSERT_NE(unassign, nullptr);
    EXPECT_FALSE(assign->get_sensitive());
    // The same text the state test expects, here read from the button the user hovers over.
    EXPECT_EQ(assign->get_tooltip_text(), "Please unassign the current room first");
    screenshots("teaching_meeting_rooms");
    pointer.click(*assignedRooms->rowWidget(0));
    // Removing needs a selected row, so the second click waits until the first has made the button
    // sensitive.
    ASSERT_TRUE(pumpUntil([&] { return unassign->get_sensitive(); }));
    pointer.click(*unassign);
    ASSERT_TRUE(pumpUntil([&] { return meeting->roomIDs().empty(); }));
    auto* assignedStack = findOfType<Gtk::Stack>(*assignedFrame);
    ASSERT_NE(assignedStack, nullptr);
    // The stack swaps the list for a label when no row is left. Were the list still showing, the
    // cast would give null and the next line would stop the test.
    auto* empty = dynamic_cast<Gtk::Label*>(assignedStack->get_visible_child());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->get_text(), "No rooms assigned");
    // The newest record is the last one. Its description is optional, so a missing one compares as
    // empty text and fails here without throwing.
    EXPECT_EQ(environment->changeHistory().back().description().value_or(""), "Removed room Library");
    screenshots("teaching_meeting_rooms_removed");

    // "Secondary 2" › "Tutorial" › "Professors": one teacher for the lecture in every group.
    const auto secondary2 = courseNamed("Secondary 2");
    ASSERT_NE(secondary2, nullptr);
    std::shared_ptr<CourseLecture> tutorial;
    for (const auto& lecture : secondary2->courseLectures()) {
        if (lecture->getName() == "Tutorial") tutorial = lecture;
    }
    ASSERT_NE(tutorial, nullptr);
    const auto giulia = teacherNamed("Giulia Bianchi");
    ASSERT_NE(giulia, nullptr);
    select(tutorial, TreeNodeType::courseLecture);
    auto& allGroupsPage = openTab(container, "Professors");
    auto* combo = findWidget<Gtk::ComboBoxText>(allGroupsPage, "all-groups-professor");
    ASSERT_NE(combo, nullptr);
    // The teacher is chosen in code by her id as text; the pointer is used again for the button.
    combo->set_active_id(std::to_string(giulia->id));
    Gtk::Button* assignAll = nullptr;
    // Choosing a teacher rebuilds the button, so it is looked up afresh on each try; a pointer
    // taken before the choice could refer to a widget that is gone.
    ASSERT_TRUE(pumpUntil([&] {
        assignAll = findWidget<Gtk::Button>(allGroupsPage, "all-groups-assign");
        return assignAll != nullptr && assignAll->get_sensitive();
    }));
    // A real click, once the rebuilt button is laid out, and aimed at the button's own window: the
    // message names what stood under the pointer if anything did instead.
    ASSERT_TRUE(pumpUntil([&] { return assignAll->get_mapped() && assignAll->get_allocated_width() > 1; }));
    pointer.moveToCentre(*assignAll);
    {
        // Asks GDK which of the program's windows lies under the pointer. GTK stores the owning
        // widget as the window's user data, so it can be compared with the button. If the pointer
        // is over no window of this program, the result is null and the message says "nothing".
        GdkDevice* device = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
        GdkWindow* under = gdk_device_get_window_at_position(device, nullptr, nullptr);
        gpointer owner = nullptr;
        if (under != nullptr) gdk_window_get_user_data(under, &owner);
        ASSERT_EQ(owner, static_cast<gpointer>(assignAll->gobj()))
            << "under the pointer: " << (owner != nullptr ? gtk_widget_get_name(GTK_WIDGET(owner)) : "nothing");
    }
    // Press and release are sent separately because the pointer has already been moved and its
    // target checked.
    pointer.press();
    pointer.release();
    const std::string snack = "Giulia Bianchi assigned to 3 groups";
    // The result is kept and asserted later, so that on failure the titles that did appear can be
    // printed.
    const bool toasted = pumpUntil(
        [&] {
            const auto messages = gui.messagesPanel().messages();
            return std::any_of(messages.begin(), messages.end(), [&](const auto& m) { return m.title() == snack; });
        },
        5s);
    std::string shownTitles;
    for (const auto& message : gui.messagesPanel().messages()) shownTitles += message.title() + "; ";
    ASSERT_TRUE(toasted) << shownTitles;
    auto* rows = findWidget<Gtk::Box>(allGroupsPage, "all-groups-rows");
    ASSERT_NE(rows, nullptr);
    // Each row gives the group's name and then its teacher, so three groups make six texts, in
    // line with the "3 groups" of the message.
    EXPECT_EQ(labelsUnder(*rows),
              (std::vector<std::string>{"A", "Giulia Bianchi", "B", "Giulia Bianchi", "C", "Giulia Bianchi"}));
    // Compares the whole list, so a second teacher left on one of the groups would fail as well.
    for (const auto& target : tutorial->groupLectures()) {
        EXPECT_EQ(target->professorIDs(), std::vector<std::string>{std::to_string(giulia->id)});
    }
    // The message being in the panel does not yet mean it is on screen, so the toast is awaited
    // separately.
    ASSERT_TRUE(pumpUntil([&] { return toaster.currentToast() != nullptr; }));
    const auto toast = labelsUnder(*toaster.currentToast());
    EXPECT_NE(std::find(toast.begin(), toast.end(), snack), toast.end());
    screenshots("teaching_all_groups");

    // Secondary 1, group "A" › "General": she becomes its tutor.
    std::shared_ptr<StudentGroup> groupA;
    // Group names repeat between courses, and "Secondary 2" has an "A" too, so the search stays
    // within one course.
    for (const auto& group : courseNamed("Secondary 1")->studentGroups()) {
        if (group->getName() == "A") groupA = group;
    }
    ASSERT_NE(groupA, nullptr);
    select(groupA, TreeNodeType::group);
    auto& generalPage = openTab(container, "General");
    auto* tutors = findOfType<ProfessorSelectorWidget>(generalPage);
    ASSERT_NE(tutors, nullptr);
    EXPECT_EQ(tutors->emptyLabel(Side::assigned).get_text(), "No assigned tutors");
    pointer.doubleClick(teacherRow(*tutors, Side::available, "Giulia Bianchi"));
    // Compares pointers: the tutor has to be the school's own teacher object, not one with equal
    // data.
    ASSERT_TRUE(pumpUntil([&] { return groupA->getTutor() == giulia; }));
    EXPECT_EQ(teachingPanelsNames(tutors->model().list(Side::assigned)), std::vector<std::string>{"Giulia Bianchi"});
    // The tie is kept on both sides: the group knows its tutor, and the teacher lists the group's
    // id.
    const auto tutored = giulia->tutorGroupIDs();
    EXPECT_NE(std::find(tutored.begin(), tutored.end(), std::to_string(groupA->id)), tutored.end());
    screenshots("teaching_group_tutor");
    // Done while the environment is still in use; the fixture disposes of that later, in its
    // destructor.
    container.dispose();
}

// Shows three panels side by side without tabs or selection messages, each built for a given
// entity: the groups of a placed session, the same panel for a meeting without groups, and the
// session's room cards.
TEST_F(TeachingPanelsOnScreen, TheLectureGroupsAndSessionRoomPanelsOnTheirOwn) {
    // A placed session of the demo school: its groups and its room.
    std::shared_ptr<Session> placed;
    for (const auto& group : school->studentGroups()) {
        for (const auto& session : group->getSessions()) {
            if (!placed && session->isScheduled() && session->getLecture() &&
                dynamic_cast<GroupLecture*>(session->getLecture().get())) {
                // The check for an empty placed keeps the first match while the loops run on. The
                // cast picks out sessions of group lectures, which have a group to show.
                placed = session;
            }
        }
    }
    ASSERT_NE(placed, nullptr);
    Gtk::Box row(Gtk::ORIENTATION_HORIZONTAL, 0);
    // Gives the three panels equal widths, whatever their content asks for.
    row.set_homogeneous(true);
    PanelView groups = PanelViews::build(std::make_shared<LectureGroupPanel>(environment, placed));
    PanelView none = PanelViews::build(std::make_shared<LectureGroupPanel>(environment, meetingNamed("Staff Meeting")));
    PanelView rooms = PanelViews::build(std::make_shared<RoomSessionSelector>(environment, placed));
    ASSERT_NE(groups.widget, nullptr);
    ASSERT_NE(none.widget, nullptr);
    ASSERT_NE(rooms.widget, nullptr);
    row.pack_start(*groups.widget, Gtk::PACK_EXPAND_WIDGET);
    row.pack_start(*none.widget, Gtk::PACK_EXPAND_WIDGET);
    row.pack_start(*rooms.widget, Gtk::PACK_EXPAND_WIDGET);
    overlay.add(row);
    window.show_all();
    pumpUntil([&] { return window.get_allocated_width() > 1; });
    const auto groupTexts = labelsUnder(*groups.widget);
    EXPECT_NE(std::find(groupTexts.begin(), groupTexts.end(), "1 group"), groupTexts.end());
    const auto noneTexts = labelsUnder(*none.widget);
    EXPECT_NE(std::find(noneTexts.begin(), noneTexts.end(), "0 groups"), noneTexts.end());
    // The empty case has a text of its own beside the count. The count's wording changes too: "1
    // group" for the session, "0 groups" here.
    EXPECT_NE(std::find(noneTexts.begin(), noneTexts.end(), "No groups enrolled"), noneTexts.end());

    // A click on another room's card (one of the first two, in view) gives the session that room.
    const auto first = school->rooms().at(0);
    // Avoids the card already marked, which would change nothing when clicked: if the session is
    // in the first room the second is taken, otherwise the first.
    const auto other = placed->roomID == std::to_string(first->id) ? school->rooms().at(1) : first;
    auto* card = findWidget<Gtk::EventBox>(*rooms.widget, "room-card-" + std::to_string(other->id));
    ASSERT_NE(card, nullptr);
    pointer.click(*card);
    // The session's room id is an optional string, so the expected id is wrapped to compare like
    // with like.
    ASSERT_TRUE(pumpUntil([&] { return placed->roomID == std::optional<std::string>(std::to_string(other->id)); }));
    EXPECT_EQ(environment->changeHistory().back().description().value_or(""),
              "Session " + std::to_string(placed->id) + " room set to " + other->getName());
    screenshots("teaching_groups_and_session_room");
    // The row is a local of this test, so it is taken out of the fixture's overlay before it is
    // destroyed.
    overlay.remove();
}

}  // namespace
}  // namespace morvalen
