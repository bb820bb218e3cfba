// The synchronisation and lecture relation panels in a document window of the placed demo school:
// the tree's Ctrl+click selection opens the synchronisation panel, picks and "Synchronize" join
// two lectures that the board then shows as one session, "Desynchronize" takes them apart again,
// and a course lecture's relations tab adds a relation that the other lecture's tab lists.

#include <gtkmm.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/board_model.h"
#include "environment/data_environment.h"
#include "environment/document_window.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/professor.h"
#include "objects/relations/lecture_relation.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/multi_session.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "support/demo_fixture.h"
#include "ui/canvas/document_window_content.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/planning/fix_sessions_panel.h"
#include "ui/panels/sync/lecture_relations_model.h"
#include "ui/panels/sync/lecture_relationship_panel.h"
#include "ui/panels/sync/synchronisation_model.h"
#include "ui/panels/sync/synchronisation_panel.h"
#include "ui/panels/tab_panel_container.h"
#include "ui/platform/glib_executor.h"
#include "ui/theme/theme_provider.h"
#include "ui/ui_test_support.h"
#include "ui/widgets/school_tree_view.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using ui_testing::findWidget;
using ui_testing::pumpFor;
using ui_testing::pumpUntil;

// A press of the first button at a point of the widget's own window.
void syncUiPress(Gtk::Widget& widget, double x, double y, guint state = 0) {
    GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
    // gdk_event_free drops a reference to the event's window, so the event needs one of its own;
    // without it the widget's window would lose a reference at each press. The widget must be
    // realised, or there is no window to take.
    event->button.window = GDK_WINDOW(g_object_ref(widget.get_window()->gobj()));
    event->button.send_event = TRUE;
    event->button.x = x;
    event->button.y = y;
    event->button.button = 1;
    event->button.state = state;
    // A fresh event carries no device, and GTK handlers may ask for one, so the default seat's
    // pointer is filled in.
    GdkDevice* device = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    gdk_event_set_device(event, device);
    // Delivered straight to this widget, without a search for what lies under the point. The
    // caller therefore has to choose the right widget, and coordinates that lie inside it.
    gtk_widget_event(GTK_WIDGET(widget.gobj()), event);
    gdk_event_free(event);
}

// A set of ids lets the search for a pair test two lectures for a common teacher by lookup.
std::set<std::int64_t> syncUiIdsOf(const std::vector<std::shared_ptr<Professor>>& teachers) {
    std::set<std::int64_t> ids;
    for (const auto& teacher : teachers) ids.insert(teacher->id);
    return ids;
}

// Builds a real document window around the demo school and keeps it for one test. The order of the
// members matters, because the constructor body hands the executor and the school on to the
// environment and the content, and the destructor takes these apart by hand in the opposite
// direction.
struct SynchronisationPanelUiTest : ::testing::Test {
    GlibExecutor executor;
    ThemeProvider theme;
    Gtk::Window window;
    std::shared_ptr<School> school = testing::loadPlacedDemoSchool(
        (std::filesystem::path(MV_SOURCE_DIR) / "tests" / "data" / "demo_school_placed.mvx").string());
    std::shared_ptr<DataEnvironment> environment;
    std::shared_ptr<DocumentWindow> documentWindow;
    std::unique_ptr<DocumentWindowContent> content;
    Connection windowConnection;
    // Swaps in a writer that drops its input and keeps the old one for the destructor to put back.
    // As a member initialiser it takes effect before the constructor body builds the window.
    LogSink::Writer previous = LogSink::setWriter([](std::string_view) {});

    SynchronisationPanelUiTest() {
        // The cache is shared by the whole process, so it is cleared here and again at the end to
        // keep panels of one test out of the next. The three panels registered after it are the
        // ones these tests look up.
        PanelFactory::clearCache();
        FixSessionsPanel::registerPanel();
        SynchronisationPanel::registerPanel();
        LectureRelationshipPanel::registerPanel();
        theme.apply(false);
        environment = std::make_shared<DataEnvironment>(executor, "demo.mvx", school);
        documentWindow =
            std::make_shared<DocumentWindow>(environment, WindowType::document, nlohmann::ordered_json::object());
        content = std::make_unique<DocumentWindowContent>(documentWindow, executor, nullptr);
        // The listener captures this fixture and uses content, so it has to be disconnected before
        // content goes away.
        windowConnection = documentWindow->addListener([this] { content->rebuild(); });
        window.set_default_size(1280, 860);
        window.add(*content);
        window.show_all();
        // The tree appears once the window has been laid out. Rows have no usable rectangles
        // before it is mapped, so waiting here is what makes clickRow work.
        EXPECT_TRUE(pumpUntil([&] { return content->schoolTree() != nullptr && tree().get_mapped(); }));
        pumpFor(100ms);
        // Rows are found by key among those the tree currently lists, so groups and lectures have
        // to be expanded before a test can press them.
        tree().expandAllButton().clicked();
        settle();
    }
    ~SynchronisationPanelUiTest() override {
        // Goes first, so that a late notification cannot rebuild content that is being torn down.
        // The content then leaves the window before it is destroyed, and the document window is
        // disposed of before the environment it stands on.
        windowConnection.disconnect();
        window.remove();
        content.reset();
        if (documentWindow) documentWindow->dispose();
        if (environment) environment->dispose();
        PanelFactory::clearCache();
        LogSink::setWriter(previous);
    }

    SchoolTreeView& tree() { return *content->schoolTree(); }
    TabPanelContainer& tabs() { return *content->tabs(); }
    void settle() {
        // Waits for the tree's pending redraw, then lets the main loop run a little longer so that
        // drawing catches up with the model.
        pumpUntil([&] { return !tree().model().redrawDue(); });
        pumpFor(60ms);
    }
    // Scrolls the row into view and presses it (off its chevron) with the modifiers.
    void clickRow(const std::string& key, guint state = 0) {
        settle();
        // A negative index means that no listed row has this key. A failed assertion here ends
        // clickRow but not the calling test, which goes on to its own checks.
        const int index = tree().frame().indexOf(key);
        ASSERT_GE(index, 0) << key;
        auto adjustment = tree().scroller().get_vadjustment();
        // Leaves 80 pixels above the row. For rows near the top the difference is negative, for
        // instance -80 at index 0, and is held at 0.
        adjustment->set_value(std::max(0.0, index * double(SchoolTreeView::rowHeight) - 80));
        settle();
        // Asked for after scrolling and settling, because the rectangle depends on the scroll
        // position. A height of 0 would mean that the row is not on show.
        const auto where = tree().rowRectangle(key);
        ASSERT_GT(where.get_height(), 0) << key;
        syncUiPress(tree().rowsArea(), where.get_width() * 0.6, where.get_y() + where.get_height() / 2.0, state);
        settle();
    }
    // The shown panel's model, once its first load has run.
    SynchronisationModel& syncModel() {
        // The cast gives null when the first tab holds another panel. The state is fetched anew at
        // each call, since selecting something else in the tree replaces the tabs and their
        // models.
        auto* state = dynamic_cast<SynchronisationPanelState*>(tabs().stateAt(0));
        EXPECT_NE(state, nullptr);
        return *state->model();
    }
    Gtk::Widget& page(int index) { return *tabs().pageAt(index); }
    void pressBox(std::int64_t lectureId, std::int64_t sessionId) {
        const std::string name = "sync-box-" + std::to_string(lectureId) + "-" + std::to_string(sessionId);
        // Boxes are looked up by name for each press, because the panel makes new ones when its
        // rows change, as after a join.
        auto* box = findWidget<Gtk::DrawingArea>(page(0), name);
        ASSERT_NE(box, nullptr) << name;
        syncUiPress(*box, 20, 20);
        pumpFor(80ms);
    }
    void shoot(Gtk::Widget& widget, const std::string& name) {
        // Gives a change of theme or content time to be drawn before the picture is taken.
        pumpFor(150ms);
        ui_testing::screenshot(widget, name);
    }

    // Two active group lectures of one week grid with distinct teachers and rooms, each with a
    // session of one length, the second of another group than the first.
    struct Pair {
        // The letters belong together: sa is a session of a, and sb one of b.
        std::shared_ptr<GroupLecture> a, b;
        std::shared_ptr<Session> sa, sb;
    };
    // Searches the demo school instead of naming ids, so the test does not depend on particular
    // lectures. The conditions keep out what the model turns down, such as shared teachers or
    // rooms, locked sessions and unequal lengths. The first pair that fits is returned, and an
    // empty one if there is none.
    Pair pickPair() {
        std::vector<std::shared_ptr<GroupLecture>> lectures;
        for (const auto& lecture : school->getGroupLectures()) {
            const auto courseLecture = lecture->courseLecture();
            // Optional lectures and diversification groups are sorted out once here, which keeps
            // the nested loops below to the conditions on single lectures and on pairs.
            if (courseLecture && !courseLecture->optional && !lecture->studentGroup()->isDiversification()) {
                lectures.push_back(lecture);
            }
        }
        for (const auto& a : lectures) {
            // A lecture without teachers is passed over too: it would count as sharing none
            // without putting the comparison to the test. Lectures that are already synchronised
            // would start with a count other than 0.
            if (!a->active() || !a->isLective() || a->getProfessors().empty() || a->numSynchronisations != 0) continue;
            for (const auto& b : lectures) {
                if (b == a || !b->active() || !b->isLective() || b->getProfessors().empty()) continue;
                if (b->numSynchronisations != 0 || b->studentGroup() == a->studentGroup()) continue;
                if (a->studentGroup()->getCourse() != b->studentGroup()->getCourse()) continue;
                auto teachersA = syncUiIdsOf(a->getProfessors());
                // Set by one common teacher or one common room; either would lead synchronize to
                // refuse the pair.
                bool shared = false;
                for (const auto id : syncUiIdsOf(b->getProfessors())) shared = shared || teachersA.count(id) > 0;
                for (const auto& room : a->getAssignedRooms()) {
                    for (const auto& other : b->getAssignedRooms()) shared = shared || room->id == other->id;
                }
                if (shared) continue;
                // The lengths must be equal, since picks of different duration are refused.
                // Sessions already joined or locked cannot be picked for a join.
                for (const auto& sa : a->getSessions()) {
                    if (SynchronisationModel::isPlainMultiSession(*sa) || sa->getStatus() == SessionStatus::locked)
                        continue;
                    for (const auto& sb : b->getSessions()) {
                        if (sb->length() == sa->length() && sb->getStatus() != SessionStatus::locked &&
                            !SynchronisationModel::isPlainMultiSession(*sb)) {
                            return {a, b, sa, sb};
                        }
                    }
                }
            }
        }
        return {};
    }
};

TEST_F(SynchronisationPanelUiTest, CtrlClickedLecturesAreJoinedShownAsOneAndTakenApartAgain) {
    const auto pair = pickPair();
    ASSERT_NE(pair.a, nullptr);
    // Copies, taken before anything is joined. Comparing with them at the end shows that
    // desynchronising restores the same ids in the same order.
    const auto idsA = pair.a->sessionIDs();
    const auto idsB = pair.b->sessionIDs();
    const std::string keyA = "grouplecture:" + std::to_string(pair.a->id);
    const std::string keyB = "grouplecture:" + std::to_string(pair.b->id);
    // With Ctrl held, the second press adds to the selection instead of replacing it. Two selected
    // lectures are what brings up the panel for many lectures.
    clickRow(keyA, GDK_CONTROL_MASK);
    clickRow(keyB, GDK_CONTROL_MASK);
    ASSERT_EQ(documentWindow->selectedEntities().size(), 2u);
    ASSERT_EQ(tabs().nodeType(), TreeNodeType::manyLectures);
    ASSERT_NE(findWidget(page(0), "synchronisation-panel"), nullptr);
    // The lectures arrive some time after the panel is shown, so the test waits for both before it
    // reads the title.
    ASSERT_TRUE(pumpUntil([&] { return syncModel().lectures().size() == 2; }, 5s));
    auto* title = findWidget<Gtk::Label>(page(0), "sync-title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(std::string(title->get_text()), "Synchronisation \u2014 2 lectures");
    // These pointers are used again after the join: the panel keeps its two buttons while it
    // replaces the boxes between them.
    auto* synchronize = findWidget<Gtk::Button>(page(0), "sync-synchronize");
    auto* desynchronize = findWidget<Gtk::Button>(page(0), "sync-desynchronize");
    ASSERT_NE(synchronize, nullptr);
    ASSERT_NE(desynchronize, nullptr);
    EXPECT_FALSE(synchronize->get_sensitive());

    pressBox(pair.a->id, pair.sa->id);
    pressBox(pair.b->id, pair.sb->id);
    ASSERT_EQ(syncModel().selection().size(), 2u);
    EXPECT_TRUE(synchronize->get_sensitive());
    shoot(window, "synchronisation_panel_picked_light");

    synchronize->clicked();
    // The chip exists once a lecture has a synchronisation, so its appearance shows that the join
    // is done and the rows have been rebuilt.
    ASSERT_TRUE(
        pumpUntil([&] { return findWidget(page(0), "sync-chip-" + std::to_string(pair.a->id)) != nullptr; }, 5s));
    const auto multi = pair.sa->getMultiSession();
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(pair.sb->getMultiSession(), multi);
    EXPECT_EQ(pair.a->numSynchronisations, 1);
    EXPECT_EQ(pair.b->numSynchronisations, 1);
    // The joined session now has a box in each of the two rows, and the box of the session that
    // went into it is gone from the row of a.
    const std::string multiBox = "sync-box-" + std::to_string(pair.a->id) + "-" + std::to_string(multi->id);
    EXPECT_NE(findWidget(page(0), multiBox), nullptr);
    EXPECT_NE(findWidget(page(0), "sync-box-" + std::to_string(pair.b->id) + "-" + std::to_string(multi->id)), nullptr);
    EXPECT_EQ(findWidget(page(0), "sync-box-" + std::to_string(pair.a->id) + "-" + std::to_string(pair.sa->id)),
              nullptr);
    auto* chip = findWidget<Gtk::Box>(page(0), "sync-chip-" + std::to_string(pair.a->id));
    ASSERT_NE(chip, nullptr);
    // The text is read from the last child of the chip.
    auto* chipLabel = dynamic_cast<Gtk::Label*>(chip->get_children().back());
    ASSERT_NE(chipLabel, nullptr);
    EXPECT_EQ(std::string(chipLabel->get_text()), "1 synced");
    // One press picks the joined session in both rows. Those picks can be taken apart but not
    // joined again, so the two buttons change places.
    pressBox(pair.a->id, multi->id);
    EXPECT_TRUE(desynchronize->get_sensitive());
    EXPECT_FALSE(synchronize->get_sensitive());
    shoot(window, "synchronisation_panel_joined_light");
    theme.apply(true);
    shoot(window, "synchronisation_panel_joined_dark");
    theme.apply(false);

    // The group's board lists the joined session once, and neither of its children.
    clickRow("group:" + std::to_string(pair.a->studentGroup()->id));
    auto* board = dynamic_cast<FixSessionsPanelState*>(tabs().stateAt(0));
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return !board->model()->allSessions().empty(); }, 5s));
    const auto& shown = board->model()->allSessions();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), std::static_pointer_cast<Session>(multi)), 1);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), pair.sa), 0);
    shoot(window, "synchronisation_board_light");

    // Both lectures again: the joined box picks both rows, "Desynchronize" gives each its session back.
    clickRow(keyA, GDK_CONTROL_MASK);
    clickRow(keyB, GDK_CONTROL_MASK);
    ASSERT_EQ(tabs().nodeType(), TreeNodeType::manyLectures);
    ASSERT_TRUE(pumpUntil([&] { return syncModel().lectures().size() == 2; }, 5s));
    pressBox(pair.b->id, multi->id);
    EXPECT_EQ(syncModel().selection().size(), 2u);
    // Looked up again because the visit to the group's board replaced the earlier panel, and the
    // old pointer went with it.
    desynchronize = findWidget<Gtk::Button>(page(0), "sync-desynchronize");
    ASSERT_NE(desynchronize, nullptr);
    desynchronize->clicked();
    // The chip going away is the sign that the rows have been rebuilt without the synchronisation.
    ASSERT_TRUE(
        pumpUntil([&] { return findWidget(page(0), "sync-chip-" + std::to_string(pair.a->id)) == nullptr; }, 5s));
    EXPECT_EQ(pair.a->sessionIDs(), idsA);
    EXPECT_EQ(pair.b->sessionIDs(), idsB);
    EXPECT_EQ(pair.a->numSynchronisations, 0);
    // The school no longer knows the joined session. The test's own shared pointer keeps the
    // object alive, so its id can still be read here.
    EXPECT_EQ(school->findSessionById(std::to_string(multi->id)), nullptr);
    EXPECT_NE(findWidget(page(0), "sync-box-" + std::to_string(pair.a->id) + "-" + std::to_string(pair.sa->id)),
              nullptr);
}

TEST_F(SynchronisationPanelUiTest, ARelationAddedOnOneLectureIsListedOnTheOther) {
    // Takes the first course lecture with a non-negative id and the next one of the same course.
    // If there is no such partner, second stays null and the assertion after the loop ends the
    // test.
    const auto lectures = school->courseLectures();
    std::shared_ptr<CourseLecture> first, second;
    for (const auto& lecture : lectures) {
        if (lecture->id < 0) continue;
        if (!first) {
            first = lecture;
        } else if (lecture->getCourse() == first->getCourse()) {
            second = lecture;
            break;
        }
    }
    ASSERT_NE(second, nullptr);
    const auto openRelations = [&](const std::shared_ptr<CourseLecture>& lecture) {
        clickRow("courselecture:" + std::to_string(lecture->id));
        const auto titles = tabs().tabTitles();
        // The tab is found by its title, and its index is returned because the page and its state
        // are looked up by index later on.
        const auto found = std::find(titles.begin(), titles.end(), "Relationships");
        EXPECT_NE(found, titles.end());
        const int index = static_cast<int>(found - titles.begin());
        tabs().selectTab(index);
        pumpFor(100ms);
        return index;
    };
    // The demo school may hold relations already, so later counts are compared with this one and
    // not with 0.
    const auto before = school->lectureRelations().size();
    int index = openRelations(first);
    auto* kind = findWidget<Gtk::ComboBoxText>(page(index), "relations-kind");
    auto* target = findWidget<Gtk::ComboBoxText>(page(index), "relations-target");
    auto* add = findWidget<Gtk::Button>(page(index), "relations-add");
    ASSERT_NE(kind, nullptr);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(add, nullptr);
    // The kind is preset but the target is not, and a relation needs both, so the button waits for
    // a target.
    EXPECT_FALSE(add->get_sensitive());
    EXPECT_EQ(std::string(kind->get_active_text()), "Always Before");
    // The entries of the target box are identified by lecture id, written as text.
    target->set_active_id(std::to_string(second->id));
    pumpFor(80ms);
    EXPECT_TRUE(add->get_sensitive());
    shoot(window, "lecture_relations_choosing_light");
    // Adding also clears the choice of target: row number -1 means that no entry is active, which
    // turns the button off again.
    add->clicked();
    pumpFor(100ms);
    EXPECT_NE(findWidget(page(index), "relations-section-AlwaysBefore"), nullptr);
    EXPECT_EQ(target->get_active_row_number(), -1);
    EXPECT_FALSE(add->get_sensitive());
    shoot(window, "lecture_relations_added_light");

    // In the demo school every course-lecture id is also a group lecture's: the card still names
    // the course lecture, with its course.
    ASSERT_NE(std::dynamic_pointer_cast<GroupLecture>(school->findLectureById(std::to_string(second->id))), nullptr);
    auto* relationsState = dynamic_cast<LectureRelationshipPanelState*>(tabs().stateAt(index));
    ASSERT_NE(relationsState, nullptr);
    // One section with one card is expected, because this lecture had no relations before. A
    // lookup by bare id would find the group lecture, so title and subtitle are compared with the
    // course lecture and its course.
    const auto cards = relationsState->model()->sections();
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].cards.at(0).title, second->getName());
    EXPECT_EQ(cards[0].cards.at(0).subtitle, second->getCourse()->getName());

    // From here on index refers to the page of the second lecture. The relation was entered as
    // before on the first, so it has to appear as after on this one.
    index = openRelations(second);
    EXPECT_NE(findWidget(page(index), "relations-section-AlwaysAfter"), nullptr);
    EXPECT_EQ(findWidget(page(index), "relations-section-AlwaysBefore"), nullptr);
    theme.apply(true);
    shoot(window, "lecture_relations_mirror_dark");
    theme.apply(false);

    // The bin removes both sides.
    const auto relations = school->lectureRelations();
    // Adding one relation stored two records, one for each lecture.
    ASSERT_EQ(relations.size(), before + 2);
    // The button carries the id of a record. The last record in the school is the second lecture's
    // side, and that lecture's page is the one open.
    auto* remove = findWidget<Gtk::Button>(page(index), "relations-delete-" + std::to_string(relations.back()->id));
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(std::string(remove->get_tooltip_text()), "Remove relationship");
    remove->clicked();
    pumpFor(100ms);
    EXPECT_EQ(school->lectureRelations().size(), before);
    // The lectures keep lists of relation ids themselves, so these are checked as well as the
    // school's list: an id left behind would point to a removed record.
    EXPECT_TRUE(first->relationIDs.empty());
    EXPECT_TRUE(second->relationIDs.empty());
    auto* empty = findWidget(page(index), "relations-empty");
    ASSERT_NE(empty, nullptr);
    // Finding the widget is not enough, as a container can hold a child without showing it; this
    // flag tells whether the parent lets it appear.
    EXPECT_TRUE(empty->get_child_visible());
}

}  // namespace
}  // namespace morvalen
