/*
 * Runs the options panels in a real window over a demo school and checks what their controls do to
 * the school, the change history and the widgets on the page. A test selects an object by sending
 * a tree selection on the message bus, picks a tab by title, finds controls by widget name and
 * answers dialogs through the currently open one. Effects arrive through the main loop, so most
 * steps wait for a condition before going on. Widget pointers kept from before a change are
 * compared with those found after it, to tell which parts of a page were kept and which were built
 * again.
 */
#include "ui/panels/options/options_panels.h"

#include <gtkmm.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "environment/data_environment.h"
#include "environment/messages_panel.h"
#include "messaging/message_bus.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/professor.h"
#include "objects/profiles/professor_profile.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "support/demo_fixture.h"
#include "ui/choice_input.h"
#include "ui/panels/entities/course_optional_lectures_panel.h"
#include "ui/panels/entities/optional_lectures_model.h"
#include "ui/panels/flow_panel_state.h"
#include "ui/panels/gtk_panel_dialogs.h"
#include "ui/panels/options/course_options_model.h"
#include "ui/panels/options/group_lecture_options_form.h"
#include "ui/panels/options/options_chip_flow.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/school/seminars_cycles_panel.h"
#include "ui/panels/tab_panel_container.h"
#include "ui/platform/glib_executor.h"
#include "ui/theme/theme_provider.h"
#include "ui/ui_test_support.h"
#include "ui/widgets/choice_button.h"
#include "ui/widgets/lazy_row_column.h"
#include "ui/widgets/message_toaster.h"
#include "ui/widgets/row_action_icon.h"
#include "ui/widgets/scrolling_layout.h"
#include "ui/xtest_pointer.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using ui_testing::choiceIndex;
using ui_testing::chooseWithPointer;
using ui_testing::findWidget;
using ui_testing::pumpFor;
using ui_testing::pumpUntil;
using ui_testing::screenshot;

// The first label under root whose text is the given one.
Gtk::Label* optionsUiLabel(Gtk::Widget& root, const std::string& text) {
    // The text must match exactly. The search goes depth first, a widget before its children, and
    // gives null when nothing matches.
    if (auto* label = dynamic_cast<Gtk::Label*>(&root); label && label->get_text() == text) return label;
    auto* container = dynamic_cast<Gtk::Container*>(&root);
    if (container == nullptr) return nullptr;
    for (Gtk::Widget* child : container->get_children()) {
        if (auto* found = optionsUiLabel(*child, text)) return found;
    }
    return nullptr;
}

// The first chip flow under root with a chip of that label.
OptionsChipFlow* optionsUiChipFlow(Gtk::Widget& root, const std::string& label) {
    // A flow without that chip does not end the search, so a page with several flows can be asked
    // for the one that holds a given label.
    if (auto* flow = dynamic_cast<OptionsChipFlow*>(&root); flow && flow->chipLabelled(label)) return flow;
    auto* container = dynamic_cast<Gtk::Container*>(&root);
    if (container == nullptr) return nullptr;
    for (Gtk::Widget* child : container->get_children()) {
        if (auto* found = optionsUiChipFlow(*child, label)) return found;
    }
    return nullptr;
}

// Holds everything a panel needs: the school, its environment, the bus that carries selections,
// and a window whose overlay takes the tab container and the toasts. The members the container and
// toaster depend on are declared before them, and the destructor tears the whole down in a set
// order.
struct OptionsPanelsUiTest : ::testing::Test {
    GlibExecutor executor;
    std::shared_ptr<School> school = testing::loadPlacedDemoSchool(
        (std::filesystem::path(MV_SOURCE_DIR) / "tests" / "data" / "demo_school_placed.mvx").string());
    std::shared_ptr<DataEnvironment> environment = std::make_shared<DataEnvironment>(executor, "demo.mvx", school);
    std::shared_ptr<MessageBus> bus = MessageBus::local();
    MessagesPanel messages{executor};
    ThemeProvider theme;
    Gtk::Window window;
    Gtk::Overlay overlay;
    std::unique_ptr<TabPanelContainer> container;
    std::unique_ptr<MessageToaster> toaster;
    ui_testing::XTestInput input;
    ui_testing::RealPointer pointer;

    OptionsPanelsUiTest() {
        // The factory is reached through static calls and so outlives a single test. It is cleared
        // here and again in the destructor, so that panels from one test do not reach the next.
        PanelFactory::clearCache();
        CourseOptionsPanel::registerPanel();
        ProfessorOptionsPanel::registerPanel();
        GroupLectureOptionsPanel::registerPanel();
        EasyOptionsPanel::registerPanel();
        GroupLectureOptionsForm::registerPanel();
        SeminarsCyclesPanel::registerPanel();
        CourseOptionalLecturesPanel::registerPanel();
        theme.apply(false);
        window.set_default_size(1000, 860);
        window.move(0, 0);
        // Made after the panels are registered, because the container gets its tabs from what is
        // registered for the selected object.
        container = std::make_unique<TabPanelContainer>(environment, bus);
        overlay.add(*container);
        window.add(overlay);
        window.show_all();
        toaster = std::make_unique<MessageToaster>(messages, overlay);
    }
    ~OptionsPanelsUiTest() override {
        // The toaster goes first because it was built on the overlay and the messages. The
        // container is disposed and taken out of the overlay before it is deleted, and the
        // environment it was built on is disposed last.
        toaster.reset();
        container->dispose();
        overlay.remove();
        container.reset();
        window.remove();
        PanelFactory::clearCache();
        messages.dispose();
        environment->dispose();
    }

    void select(const std::shared_ptr<MVObject>& object, TreeNodeType type, const std::string& tab) {
        // The panel tree is not part of the window; its selection message is sent in its stead,
        // and the pause lets the container build the tabs before their titles are read.
        bus->send(treeSelectionTopic, TreeSelectionMessage::single(object, type).toMap());
        pumpFor(80ms);
        const auto titles = container->tabTitles();
        const auto found = std::find(titles.begin(), titles.end(), tab);
        // A missing tab ends only this helper and marks the test as failed. The calling test goes
        // on, with whatever tab was current.
        ASSERT_NE(found, titles.end()) << tab;
        container->selectTab(static_cast<int>(found - titles.begin()));
        pumpFor(80ms);
    }
    // The result is good only until the tabs change, and there must be a current tab, since the
    // pointer is dereferenced unchecked.
    Gtk::Widget& page() { return *container->pageAt(container->currentTab()); }
    template <typename W = Gtk::Widget>
    W* named(const std::string& name) {
        return findWidget<W>(page(), name);
    }
    bool recorded(const std::string& description) const {
        // Matches the whole description against the entire history, not just the latest change. A
        // change without a description counts as an empty text.
        const auto& history = environment->changeHistory();
        return std::any_of(history.begin(), history.end(),
                           [&](const auto& change) { return change.description().value_or("") == description; });
    }
    // Answers the open dialog: the field's text (when given), then the confirm button.
    void answerDialog(const std::optional<std::string>& text = std::nullopt) {
        // The dialog opens through the main loop, so its confirm button is waited for. A dialog
        // that does not come ends this helper without a click.
        ASSERT_TRUE(pumpUntil([] { return GtkPanelDialogs::current().confirm != nullptr; }));
        const auto shown = GtkPanelDialogs::current();
        // Without a text the field is left alone, which serves for dialogs that only ask for a
        // confirmation.
        if (text) {
            ASSERT_NE(shown.field, nullptr);
            shown.field->set_text(*text);
        }
        shown.confirm->clicked();
        pumpFor(80ms);
    }
    void shoot(const std::string& name) {
        pumpFor(150ms);
        screenshot(window, name + "_light");
        theme.apply(true);
        pumpFor(250ms);
        screenshot(window, name + "_dark");
        // Goes back to the light theme, so the steps after the pictures run in the look the
        // fixture started with.
        theme.apply(false);
        pumpFor(100ms);
    }
};

// One long path through a course: cycle, time collection, first topic, feeder chip, then the
// optional lectures tab. The order matters, since later steps use what earlier ones made, such as
// the diversification group whose feeders are changed.
TEST_F(OptionsPanelsUiTest, ACoursesTimeStructureTopicsAndOptionalLectures) {
    const auto course = school->courses().front();
    ASSERT_EQ(course->getName(), "Secondary 1");
    // Adds a cycle so that the list has something to pick; the check below wants at least two
    // entries.
    school->addCycle("Upper secondary");
    select(course, TreeNodeType::course, "Options");
    EXPECT_EQ(container->tabTitles(), (std::vector<std::string>{"Options", "Optional Lectures"}));
    auto* state = dynamic_cast<FlowPanelState<CourseOptionsModel>*>(container->stateAt(container->currentTab()));
    ASSERT_NE(state, nullptr);
    // Hands the model the panel that the fixture's toaster shows, so that the message about the
    // new group can appear as a toast.
    state->model()->setMessages(&messages);
    ASSERT_NE(optionsUiLabel(page(), "Course Options"), nullptr);
    ASSERT_NE(optionsUiLabel(page(), "Time structure"), nullptr);

    // The cycle picked in its list is the course's; the page stays and the drop-down shows it.
    Gtk::Widget* shownPage = &page();
    auto* cycles = named<ChoiceButton>("course-cycle");
    ASSERT_NE(cycles, nullptr);
    const auto changesBefore = environment->changeCount();
    const int lastCycle = static_cast<int>(cycles->entries().size()) - 1;
    ASSERT_GE(lastCycle, 1);
    ASSERT_TRUE(chooseWithPointer(input, *cycles, lastCycle));
    // The drop-down's own index could change without the model following, so the wait is on the
    // course itself.
    ASSERT_TRUE(pumpUntil([&] { return course->cycle == std::optional(cycles->entries().back().label); }));
    pumpFor(80ms);
    EXPECT_EQ(&page(), shownPage);
    // Found by name again rather than through the old pointer, so the check holds for whatever the
    // page shows now.
    EXPECT_EQ(named<ChoiceButton>("course-cycle")->active(), lastCycle);
    EXPECT_GT(environment->changeCount(), changesBefore);
    EXPECT_TRUE(environment->hasUnsavedChanges());

    // "General" asks first; a cancel shows the course's collection again, "Change" takes the
    // course's sessions off the board.
    auto* collections = named<ChoiceButton>("course-time-collection");
    ASSERT_NE(collections, nullptr);
    const int before = collections->active();
    const int general = choiceIndex(*collections, "General");
    ASSERT_GE(general, 0);
    ASSERT_NE(general, before);
    ASSERT_TRUE(chooseWithPointer(input, *collections, general));
    ASSERT_TRUE(pumpUntil([] { return GtkPanelDialogs::current().cancel != nullptr; }));
    GtkPanelDialogs::current().cancel->clicked();
    ASSERT_TRUE(pumpUntil([&] { return named<ChoiceButton>("course-time-collection")->active() == before; }));
    // The cancelled choice must leave no trace in the history; the same description is waited for
    // after the confirmed one.
    EXPECT_FALSE(recorded("Changed time collection of Secondary 1 to General"));
    ASSERT_TRUE(chooseWithPointer(input, *named<ChoiceButton>("course-time-collection"), general));
    ASSERT_TRUE(pumpUntil([] { return GtkPanelDialogs::current().confirm != nullptr; }));
    EXPECT_EQ(GtkPanelDialogs::current().title, "Change time structure?");
    pumpFor(150ms);
    // The dialog is a window of its own, reached through its button, since a picture of the main
    // window would not contain it.
    if (auto* dialogWindow = dynamic_cast<Gtk::Window*>(GtkPanelDialogs::current().confirm->get_toplevel())) {
        screenshot(*dialogWindow, "course_options_time_dialog");
    }
    answerDialog();
    ASSERT_TRUE(pumpUntil([&] { return recorded("Changed time collection of Secondary 1 to General"); }));
    // A day of -1 marks a session that is not placed on the board.
    for (const auto& session : course->getSessions()) EXPECT_EQ(session->day, -1);
    ASSERT_TRUE(pumpUntil([&] {
        // The page may be between two builds while the loop runs, so a missing button means "not
        // yet" rather than a crash.
        auto* shown = named<ChoiceButton>("course-time-collection");
        return shown != nullptr && shown->active() == general;
    }));

    // The first topic makes the diversification group: snack bar and feeder chips.
    auto* add = named<Gtk::Button>("diver-add-topic");
    ASSERT_NE(add, nullptr);
    add->clicked();
    answerDialog(std::string("Arts"));
    ASSERT_TRUE(pumpUntil([&] { return named("topic:Arts") != nullptr && optionsUiChipFlow(page(), "A") != nullptr; }));
    ASSERT_TRUE(pumpUntil([&] { return toaster->currentToast() != nullptr; }));
    EXPECT_NE(optionsUiLabel(*toaster->currentToast(),
                             "Diversification group DIVER Secondary 1 created \u2014 select its feeder groups"),
              nullptr);
    auto* feeders = optionsUiChipFlow(page(), "B");
    // The new group starts with B among its feeders, which is why the click below takes it out
    // rather than adding it.
    EXPECT_TRUE(feeders->chip(*feeders->chipLabelled("B")).selected);

    // A click on a feeder chip builds that block again and keeps the rest of the page; the
    // change it stores and records refreshes the page once.
    Gtk::Widget* topic = named("topic:Arts");
    Gtk::Widget* block = feeders->get_parent();
    const auto chipB = feeders->chipArea(*feeders->chipLabelled("B"));
    int refreshes = 0;
    const auto counting = state->model()->addListener([&refreshes] { ++refreshes; });
    // A chip's box is relative to the flow, and so are the pointer's coordinates. Pressing at the
    // middle goes through the same events as a user's click.
    pointer.moveTo(*feeders, chipB.get_x() + chipB.get_width() / 2.0, chipB.get_y() + chipB.get_height() / 2.0);
    pointer.press();
    pointer.release();
    ASSERT_TRUE(pumpUntil([&] { return recorded("Changed feeders of DIVER Secondary 1"); }));
    ASSERT_TRUE(pumpUntil([&] {
        auto* now = optionsUiChipFlow(page(), "B");
        return now != nullptr && !now->chip(*now->chipLabelled("B")).selected;
    }));
    // Gives a second refresh time to arrive; counting right after the first would let a double
    // refresh pass unnoticed.
    pumpFor(150ms);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(&page(), shownPage);
    EXPECT_EQ(named("topic:Arts"), topic);
    // The add button sits two levels below the column of rows, and that column must be the one
    // that also holds the kept topic row.
    EXPECT_EQ(named("diver-add-topic")->get_parent()->get_parent(), topic->get_parent());
    EXPECT_NE(optionsUiChipFlow(page(), "B")->get_parent(), block);
    // The lines between rows stay where they were: above every row but the first.
    const auto rows = dynamic_cast<Gtk::Container*>(topic->get_parent())->get_children();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Checked on all rows, because one built again on its own has to get the divider its
        // position calls for: none at index 0, one from index 1 on.
        EXPECT_EQ(rows[i]->get_style_context()->has_class("mv-options-divided-above"), i > 0) << i;
    }
    shoot("course_options");

    // Optional lectures: Mathematics made optional, B no longer takes it.
    select(course, TreeNodeType::course, "Optional Lectures");
    auto* action = named<Gtk::Button>("lecture-action:Mathematics");
    ASSERT_NE(action, nullptr);
    action->clicked();
    ASSERT_TRUE(pumpUntil(
        [&] { return named("lecture-status:Mathematics") != nullptr && named("chips:Mathematics") != nullptr; }));
    // Making the lecture optional starts with all three groups taking it, so removing B must lead
    // to 2 of 3.
    EXPECT_EQ(named<Gtk::Label>("lecture-status:Mathematics")->get_text(), "3 of 3 groups take it");
    auto* groups = named<OptionsChipFlow>("chips:Mathematics");
    ASSERT_TRUE(groups->chipLabelled("B").has_value());
    // The list stays at a chip's tap and builds that card again only.
    auto* cards = named<LazyRowColumn>("optional-lectures-cards");
    ASSERT_NE(cards, nullptr);
    Gtk::Widget* mathematics = named("lecture:Mathematics");
    Gtk::Widget* other = nullptr;
    // The column may have rows without a widget, so these are passed over until a built card other
    // than Mathematics turns up.
    for (std::size_t row = 0; row < cards->rowCount() && other == nullptr; ++row) {
        Gtk::Widget* card = cards->rowWidget(row);
        if (card != nullptr && card != mathematics) other = card;
    }
    ASSERT_NE(other, nullptr);
    // The name is copied before the change. Afterwards the card is looked up by it, and the old
    // pointer serves only for comparison.
    const std::string otherName = other->get_name();
    // Calls the flow directly instead of using the pointer; true confirms that the chip really
    // changed.
    EXPECT_TRUE(groups->toggleChip(*groups->chipLabelled("B"), false));
    ASSERT_TRUE(pumpUntil([&] {
        auto* status = named<Gtk::Label>("lecture-status:Mathematics");
        return status != nullptr && status->get_text() == "2 of 3 groups take it";
    }));
    EXPECT_TRUE(recorded("B does not perform \"Mathematics\""));
    EXPECT_EQ(named<LazyRowColumn>("optional-lectures-cards"), cards);
    EXPECT_EQ(named(otherName), other);
    EXPECT_NE(named("lecture:Mathematics"), mathematics);
    shoot("optional_lectures");
}

// In a short, narrow window the course options column takes the view's width and scrolls, by
// the wheel and by its bar dragged to the end.
TEST_F(OptionsPanelsUiTest, TheCourseOptionsColumnTakesTheViewsWidthAndScrolls) {
    // The window is resized after the page is built, so the column also has to follow a change of
    // width.
    select(school->courses().front(), TreeNodeType::course, "Options");
    window.resize(420, 300);
    pumpFor(250ms);
    auto* scroller = named<ScrollingLayout>("options-scroller");
    ASSERT_NE(scroller, nullptr);
    const auto adjustment = scroller->get_vadjustment();
    // Asks for more than 100 pixels of hidden content, so the wheel and the drag have room to show
    // an effect.
    ASSERT_GT(adjustment->get_upper(), adjustment->get_page_size() + 100);
    auto* cycles = named<ChoiceButton>("course-cycle");
    ASSERT_NE(cycles, nullptr);
    int x = 0, y = 0;
    // Translates the drop-down's right edge into the scroller's coordinates. In a view 400 wide it
    // must land between 201 and 400: not cut off, yet using more than half of the width.
    ASSERT_TRUE(cycles->translate_coordinates(*scroller, cycles->get_allocated_width(), 0, x, y));
    EXPECT_LE(x, scroller->get_allocated_width());
    EXPECT_GT(x, scroller->get_allocated_width() / 2);
    auto* grouping = optionsUiLabel(page(), "Grouping");
    ASSERT_NE(grouping, nullptr);
    ASSERT_TRUE(grouping->translate_coordinates(*scroller, 0, 0, x, y));
    // The heading starts at or below the view's top; after the drag to the end the same measure
    // must be negative, which shows that the content moved and not just the number.
    EXPECT_GE(y, 0);
    pointer.moveTo(*scroller, scroller->get_allocated_width() / 2.0, scroller->get_allocated_height() / 2.0);
    pointer.wheel(true);
    ASSERT_TRUE(pumpUntil([&] { return adjustment->get_value() > 0; }));
    const double wheeled = adjustment->get_value();
    // One notch must scroll by less than a page, so that no content is skipped.
    EXPECT_LT(wheeled, adjustment->get_page_size());
    pointer.wheel(false);
    ASSERT_TRUE(pumpUntil([&] { return adjustment->get_value() == 0; }));
    // The bar at the right edge, grabbed near its top and pulled past the bottom.
    const int edge = scroller->get_allocated_width() - 4;
    pointer.moveTo(*scroller, edge, 8);
    pointer.press();
    pointer.moveTo(*scroller, edge, scroller->get_allocated_height() / 2.0);
    // Pulls 40 pixels below the scroller, further than the bar can go, so the value has to stop at
    // its limit.
    pointer.moveTo(*scroller, edge, scroller->get_allocated_height() + 40.0);
    pointer.release();
    // The largest value is the content's height less the visible part: 900 of content in a view of
    // 300 ends at 600.
    const double end = adjustment->get_upper() - adjustment->get_page_size();
    EXPECT_EQ(adjustment->get_value(), end);
    ASSERT_TRUE(grouping->translate_coordinates(*scroller, 0, 0, x, y));
    EXPECT_LT(y, 0);
    // With the focus on a button of the page (a drop-down takes Home and End itself), the keys
    // a scrolled window knows.
    std::function<Gtk::Button*(Gtk::Widget&)> plainButtonIn = [&](Gtk::Widget& root) -> Gtk::Button* {
        // A choice button is passed over even where it counts as a button, because it would take
        // the Home and End keys for its own list. The function is held by name so that it can call
        // itself for the children.
        if (auto* button = dynamic_cast<Gtk::Button*>(&root); button && !dynamic_cast<ChoiceButton*>(button)) {
            return button;
        }
        auto* holder = dynamic_cast<Gtk::Container*>(&root);
        if (holder == nullptr) return nullptr;
        for (Gtk::Widget* child : holder->get_children()) {
            if (auto* found = plainButtonIn(*child)) return found;
        }
        return nullptr;
    };
    auto* focused = plainButtonIn(*scroller);
    ASSERT_NE(focused, nullptr);
    // Remembered to prove at the end that the keys scrolled the page and did not change the
    // drop-down's choice.
    const int cycle = cycles->active();
    input.focus(window);
    focused->grab_focus();
    input.key(XK_Home, true);
    ASSERT_TRUE(pumpUntil([&] { return adjustment->get_value() == 0; }));
    input.key(XK_Page_Down);
    // One page down from the top, or the end if that is nearer: with an end of 200 and a page of
    // 300 the value is 200.
    ASSERT_TRUE(pumpUntil([&] { return adjustment->get_value() == std::min(end, adjustment->get_page_size()); }));
    input.key(XK_End, true);
    ASSERT_TRUE(pumpUntil([&] { return adjustment->get_value() == end; }));
    EXPECT_EQ(cycles->active(), cycle);
}

// Goes from the school's groupings to a teacher's options: the seminar made and renamed in the
// first part is the one the teacher is given in the second.
TEST_F(OptionsPanelsUiTest, SeminarsAddedAndRenamedThenATeachersSeminarAndProfile) {
    select(school, TreeNodeType::school, "Groupings");
    ASSERT_NE(named("seminar-empty"), nullptr);
    named<Gtk::Button>("seminar-add")->clicked();
    // The blanks around the name must be dropped: the row that appears is named after "Maths"
    // alone.
    answerDialog(std::string(" Maths "));
    ASSERT_TRUE(pumpUntil([&] { return named("seminar-rename:Maths") != nullptr; }));
    named<Gtk::Button>("seminar-add")->clicked();
    answerDialog(std::string("Languages"));
    named<Gtk::Button>("cycle-add")->clicked();
    answerDialog(std::string("Lower secondary"));
    ASSERT_TRUE(pumpUntil([&] { return named("cycle-rename:Lower secondary") != nullptr; }));
    // A rename builds the renamed line again and keeps the others.
    Gtk::Widget* lines = named("groupings-lines");
    Gtk::Widget* languages = named("seminar:Languages");
    ASSERT_NE(languages, nullptr);
    pointer.click(*named("seminar-rename:Maths"));
    ASSERT_TRUE(pumpUntil([] { return GtkPanelDialogs::current().field != nullptr; }));
    // The rename dialog opens with the present name in its field, which the answer then replaces.
    EXPECT_EQ(GtkPanelDialogs::current().field->get_text(), "Maths");
    answerDialog(std::string("Mathematics"));
    ASSERT_TRUE(pumpUntil([&] { return named("seminar-rename:Mathematics") != nullptr; }));
    EXPECT_EQ(named("groupings-lines"), lines);
    EXPECT_EQ(named("seminar:Languages"), languages);
    EXPECT_EQ(named("seminar:Maths"), nullptr);
    // Languages comes first although it was added second, and the new name has replaced the old
    // one instead of joining it.
    EXPECT_EQ(school->seminars(), (std::vector<std::string>{"Languages", "Mathematics"}));
    // Each row draws its name: assistive technologies read it as the row's.
    for (const char* shown : {"seminar:Languages", "seminar:Mathematics", "cycle:Lower secondary"}) {
        auto* row = named(shown);
        ASSERT_NE(row, nullptr) << shown;
        // The expected name is what follows the colon in the widget's name: "cycle:Lower
        // secondary" gives "Lower secondary".
        EXPECT_EQ(row->get_accessible()->get_name(), std::string(shown).substr(std::string(shown).find(':') + 1));
    }
    shoot("seminars_cycles");
    // A row's icons are push buttons named by their tooltips: Tab goes from one to the next and
    // Space presses it.
    auto* renameCycle = named<RowActionIcon>("cycle-rename:Lower secondary");
    auto* removeCycle = named<RowActionIcon>("cycle-delete:Lower secondary");
    ASSERT_NE(renameCycle, nullptr);
    ASSERT_NE(removeCycle, nullptr);
    EXPECT_EQ(removeCycle->get_accessible()->get_name(), "Delete");
    EXPECT_EQ(removeCycle->get_accessible()->get_role(), Atk::ROLE_PUSH_BUTTON);
    EXPECT_EQ(renameCycle->get_accessible()->get_name(), "Rename");
    // The keys go through the window system, so the window needs the input focus before the icon
    // can get any of them.
    input.focus(window);
    renameCycle->grab_focus();
    input.key(XK_Tab);
    ASSERT_TRUE(pumpUntil([&] { return removeCycle->has_focus(); }));
    // Deleting the cycle asks nothing: the key press alone empties the list, and the page then
    // shows its line for no cycles.
    input.key(XK_space);
    ASSERT_TRUE(pumpUntil([&] { return school->cycles().empty(); }));
    EXPECT_TRUE(pumpUntil([&] { return named("cycle-empty") != nullptr; }));

    const auto professor = school->professors().front();
    select(professor, TreeNodeType::professor, "Options");
    auto* seminar = named<ChoiceButton>("professor-seminar");
    ASSERT_NE(seminar, nullptr);
    ASSERT_TRUE(chooseWithPointer(input, *seminar, choiceIndex(*seminar, "Mathematics")));
    ASSERT_TRUE(pumpUntil([&] { return professor->seminar() == std::optional<std::string>("Mathematics"); }));
    auto* profile = named<ChoiceButton>("professor-profile");
    ASSERT_NE(profile, nullptr);
    // The profile "Compact" is not made here; it has to be in the demo school.
    ASSERT_TRUE(chooseWithPointer(input, *profile, choiceIndex(*profile, "Compact")));
    ASSERT_TRUE(pumpUntil([&] { return recorded("Assigned profile to " + professor->getName()); }));
    ASSERT_NE(professor->getProfile(), nullptr);
    EXPECT_EQ(professor->getProfile()->getName(), "Compact");
    EXPECT_TRUE(environment->hasUnsavedChanges());
    shoot("professor_options");
}

TEST_F(OptionsPanelsUiTest, TheGroupLectureFormAndTheFixedOptionsPages) {
    const auto course = school->courses().front();
    std::shared_ptr<CourseLecture> maths;
    for (const auto& lecture : course->courseLectures()) {
        if (lecture->getName() == "Mathematics") maths = lecture;
    }
    ASSERT_NE(maths, nullptr);
    maths->optional = true;
    // Takes the course's first group. Its lecture must have sessions, as the switch below is
    // expected to start on and to empty them when turned off.
    const auto lecture = OptionalLecturesModel::groupLectureFor(*maths, *course->studentGroups().front());
    ASSERT_NE(lecture, nullptr);
    ASSERT_FALSE(lecture->sessionIDs().empty());

    // The form takes the tab container's place in the overlay. The destructor disposes of the
    // container and empties the overlay again, so both calls have to stand being repeated.
    container->dispose();
    overlay.remove();
    auto form = GroupLectureOptionsForm::buildView(std::make_shared<GroupLectureOptionsForm>(environment, lecture));
    // Built without a container, so the test itself has to start the form's state and dispose of
    // it at the end.
    form.state->start();
    overlay.add(*form.widget);
    window.show_all();
    pumpFor(80ms);
    auto* perform = findWidget<Gtk::Switch>(*form.widget, "group-lecture-perform-optional");
    ASSERT_NE(perform, nullptr);
    EXPECT_TRUE(perform->get_active());
    EXPECT_NE(optionsUiLabel(*form.widget, "Parent Lecture"), nullptr);
    perform->set_active(false);
    ASSERT_TRUE(pumpUntil([&] { return lecture->sessionIDs().empty(); }));
    // The switch may be replaced when the model refreshes, so it is found by name again and a
    // moment without one is waited out.
    ASSERT_TRUE(pumpUntil([&] {
        auto* shown = findWidget<Gtk::Switch>(*form.widget, "group-lecture-perform-optional");
        return shown != nullptr && !shown->get_active();
    }));
    pumpFor(150ms);
    screenshot(window, "group_lecture_form_light");
    theme.apply(true);
    pumpFor(250ms);
    screenshot(window, "group_lecture_form_dark");
    theme.apply(false);
    overlay.remove();
    // The widget has left the overlay by now; the state is disposed of before the widget is let
    // go, and both before the overlay takes the next pages.
    form.state->dispose();
    form.widget.reset();

    std::vector<std::pair<std::shared_ptr<BasePanel>, std::string>> fixedPages;
    fixedPages.emplace_back(std::make_shared<GroupLectureOptionsPanel>(environment, lecture),
                            "group_lecture_options_page");
    // This page is built without an object, which works because its contents do not come from one.
    fixedPages.emplace_back(std::make_shared<EasyOptionsPanel>(environment, nullptr), "easy_options_page");
    for (const auto& [panel, name] : fixedPages) {
        auto view = PanelViews::build(panel);
        ASSERT_NE(view.widget, nullptr);
        overlay.add(*view.widget);
        window.show_all();
        pumpFor(150ms);
        auto* number = findWidget<Gtk::Entry>(*view.widget, "options-row-2");
        ASSERT_NE(number, nullptr);
        // These pages show given values only, so their number field must not accept input.
        EXPECT_FALSE(number->get_sensitive());
        screenshot(window, name + "_light");
        // The view ends with this pass of the loop, so its widget is taken out of the overlay
        // first, which also frees the place for the next page.
        overlay.remove();
    }
}

}  // namespace
}  // namespace morvalen
