#include "ui/panels/tab_panel_container.h"

#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "environment/data_change.h"
#include "environment/data_environment.h"
#include "objects/room_category.h"
#include "objects/school.h"
#include "support/multi_lecture_school.h"
#include "ui/panels/error_panel_view.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/panel_test_support.h"
#include "ui/panels/panel_views.h"
#include "ui/platform/glib_executor.h"
#include "ui/theme/theme_provider.h"
#include "ui/ui_test_support.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using panel_testing::StandInBuilders;
using panel_testing::StandInPanel;
using ui_testing::pumpFor;
using ui_testing::pumpUntil;

// Counts what the container tells the panel shown in one tab.
class RecordingState : public BasePanelState {
public:
    using BasePanelState::BasePanelState;
    void onPanelShowing() override { ++showings; }
    // Keeps the entity types in order of arrival, so a test can compare the whole sequence and
    // notice a repeated or missing notice.
    void onDataChanged(const DataChange& change) override { changes.push_back(change.entityType()); }
    int showings = 0;
    std::vector<std::string> changes;
};

// GTK warnings and criticals while it lives.
class GtkWarnings {
public:
    // The handler is installed with this object's address as its user data, so the object must
    // stay where it was built until the destructor takes the handler out. Messages of other log
    // domains than "Gtk" are not collected.
    GtkWarnings() {
        _handler = g_log_set_handler(
            "Gtk", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL),
            [](const gchar*, GLogLevelFlags, const gchar* message, gpointer self) {
                // The lambda captures nothing, as a plain C callback must, and finds its object
                // through the user data pointer.
                static_cast<GtkWarnings*>(self)->lines.emplace_back(message);
            },
            this);
    }
    ~GtkWarnings() { g_log_remove_handler("Gtk", _handler); }
    std::vector<std::string> lines;

private:
    guint _handler = 0;
};

// Members are built in the order they are declared, and the environment's initializer reads the
// executor and the school, so both have to stand above it. The containers are locals of the tests
// and are gone before the destructor below disposes the environment.
struct TabPanelContainerUiTest : ::testing::Test {
    GlibExecutor executor;
    testing::MultiLectureSchool school;
    std::shared_ptr<DataEnvironment> environment =
        std::make_shared<DataEnvironment>(executor, "untitled.mvx", school.school);
    std::shared_ptr<MessageBus> bus = MessageBus::local();
    StandInBuilders builders{panel_testing::everyPanelClass()};
    Gtk::Window window;

    TabPanelContainerUiTest() {
        // The factory hands out cached controllers, so one left from an earlier test would still
        // belong to that test's environment.
        PanelFactory::clearCache();
        PanelViews::registerView<StandInPanel>([](const std::shared_ptr<BasePanel>& panel) {
            PanelView view;
            // A new state and label are made per call, even for the same controller. The tests
            // with two windows and with reloads tell pages apart by these addresses.
            view.state = std::make_unique<RecordingState>(panel);
            view.widget = std::make_unique<Gtk::Label>(panel->panelClass());
            return view;
        });
        window.set_default_size(900, 600);
    }
    ~TabPanelContainerUiTest() override {
        // The registration outlives the fixture, so the recording view is taken out again, and the
        // controllers tied to this environment are dropped before it is disposed.
        PanelViews::registerView<StandInPanel>(nullptr);
        PanelFactory::clearCache();
        environment->dispose();
    }

    // Sends one selection the way the tree does: with an entity it is a single selection, with
    // null a collection of the given type. The bus is a parameter because one test drives two
    // containers separately.
    void select(MessageBus& on, std::shared_ptr<MVObject> entity, TreeNodeType type) {
        const auto message =
            entity ? TreeSelectionMessage::single(std::move(entity), type) : TreeSelectionMessage::collection(type);
        on.send(treeSelectionTopic, message.toMap());
    }
    // Lists panel types rather than titles, since a lone panel may have no title to compare.
    static std::vector<std::string> typesOf(const TabPanelContainer& container) {
        std::vector<std::string> types;
        for (const auto& panel : container.panels()) types.push_back(panel.panelType());
        return types;
    }
};

TEST_F(TabPanelContainerUiTest, KeepsTheTabOfTheSamePanelTypeAcrossSelections) {
    TabPanelContainer container(environment, bus);
    window.add(container);
    window.show_all();
    // Before the first selection there is no tab, which is reported as index -1.
    EXPECT_EQ(container.currentTab(), -1);

    select(*bus, school.teacher(1), TreeNodeType::professor);
    // Stops the test on a mismatch, because the steps below use index 3 and need four tabs.
    ASSERT_EQ(container.tabTitles(), (std::vector<std::string>{"Timetable", "Options", "Statistics", "Wishes"}));
    container.selectTab(3);
    auto* shownFirst = dynamic_cast<RecordingState*>(container.stateAt(3));
    ASSERT_NE(shownFirst, nullptr);
    // Choosing the tab sends exactly one notice; a second one would make a panel do its showing
    // work twice.
    EXPECT_EQ(shownFirst->showings, 1);

    select(*bus, school.teacher(2), TreeNodeType::professor);
    // Both teachers have the wishes panel as their fourth tab, so index 3 stays open. The course
    // further down has no such type, and there the choice falls back to index 0.
    EXPECT_EQ(container.currentTab(), 3);
    EXPECT_EQ(container.tabTitles()[3], "Wishes");
    // The tab looks the same but its panel now belongs to the second teacher, so the old
    // controller was not simply left in place.
    EXPECT_EQ(container.panelAt(3)->entity().object, school.teacher(2));
    // The load's showing notice reaches the new tab's own state.
    EXPECT_EQ(dynamic_cast<RecordingState*>(container.stateAt(3))->showings, 1);

    // A course has no "WishesPanel": its first tab opens.
    select(*bus, school.course, TreeNodeType::course);
    EXPECT_EQ(container.currentTab(), 0);
    EXPECT_EQ(typesOf(container), (std::vector<std::string>{"CourseOptionsPanel", "CourseOptionalLecturesPanel"}));
    // The window belongs to the fixture and outlives the container, so the container is taken out
    // while both still exist.
    window.remove();
}

TEST_F(TabPanelContainerUiTest, ShowsTabsATitledPanelOrAnUntitledOne) {
    TabPanelContainer container(environment, bus);
    window.add(container);
    window.show_all();

    select(*bus, school.languages, TreeNodeType::courseMultiLecture);
    EXPECT_EQ(container.tabTitles(), (std::vector<std::string>{"General", "Sublectures", "Relationships", "Wishes"}));

    select(*bus, school.multiOf(11), TreeNodeType::groupLecture);
    EXPECT_EQ(typesOf(container), (std::vector<std::string>{"GroupLectureTabbedView"}));
    EXPECT_EQ(container.singleTitle(), "");
    EXPECT_NE(container.panelAt(0), nullptr);

    select(*bus, nullptr, TreeNodeType::manyLectures);
    EXPECT_EQ(container.singleTitle(), "Synchronisation");

    // Two lectures together: the synchronisation panel gets both.
    auto both = std::make_shared<SelectedEntities>(SelectedEntities{school.multiOf(11), school.multiOf(12)});
    // The helper above makes only single and collection messages, so a multiple selection is sent
    // by hand.
    bus->send(treeSelectionTopic, TreeSelectionMessage::multi(both, TreeNodeType::manyLectures).toMap());
    EXPECT_EQ(container.panelAt(0)->entity().list, both);

    // A branch's list panel gets no entity.
    select(*bus, nullptr, TreeNodeType::professors);
    EXPECT_EQ(container.panelAt(0)->entity().object, nullptr);
    pumpFor(100ms);
    ui_testing::screenshot(window, "tab_panel_container_single");
    window.remove();
}

TEST_F(TabPanelContainerUiTest, BuildsATabWhenFirstShownAndKeepsItAcrossScheduleReloads) {
    // The container is not put into a window here, so what gets built follows from the selection
    // and the chosen tab alone.
    TabPanelContainer container(environment, bus);
    select(*bus, school.teacher(1), TreeNodeType::professor);
    // Only the tab shown is built; another when it is chosen.
    EXPECT_TRUE(container.tabBuilt(0));
    for (int index = 1; index < 4; ++index) EXPECT_FALSE(container.tabBuilt(index)) << index;
    container.selectTab(2);
    EXPECT_TRUE(container.tabBuilt(2));
    EXPECT_FALSE(container.tabBuilt(1));
    // This raw pointer is used across the reload below. It stays valid only because a built tab
    // keeps its state.
    auto* shown = dynamic_cast<RecordingState*>(container.stateAt(2));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->showings, 1);
    Gtk::Widget* page = container.pageAt(2);
    const auto panel = container.panelAt(2);

    environment->broadcastChange(DataChange(ChangeType::updated, "session", std::string("1")));
    // That nothing reloads cannot be waited for, so the loop runs for a fixed time and the state
    // is checked afterwards.
    pumpFor(50ms);
    // Not reloaded: the panel shown hears the record itself.
    EXPECT_EQ(shown->changes, (std::vector<std::string>{"session"}));

    // A reload gets the same controllers back from the factory: the built tabs stay as they are
    // (their state heard the record too), the others are still not built.
    environment->broadcastChange(DataChange(ChangeType::updated, "schedule"));
    // The wait ends when the second notice has come: "session" was the first and "schedule" makes
    // two. The test stops here on a timeout, as the checks below are about the time after the
    // reload.
    ASSERT_TRUE(pumpUntil([&] { return shown->changes.size() == 2; }, 5s));
    EXPECT_EQ(shown->changes, (std::vector<std::string>{"session", "schedule"}));
    EXPECT_EQ(container.stateAt(2), shown);
    EXPECT_EQ(container.pageAt(2), page);
    EXPECT_EQ(container.panelAt(2), panel);
    EXPECT_EQ(container.currentTab(), 2);
    EXPECT_FALSE(container.tabBuilt(1));
    // The reload saved the shown panels' states under their types and the teacher.
    EXPECT_TRUE(container.stateCache().getState("SummarizableStatisticsPanel", school.teacher(1)->toString()));

    // The same node chosen again (a second message of one selection) keeps them too.
    select(*bus, school.teacher(1), TreeNodeType::professor);
    EXPECT_EQ(container.stateAt(2), shown);
    // Still the one notice from choosing the tab: neither the reload nor the repeated selection
    // added another.
    EXPECT_EQ(shown->showings, 1);
}

TEST_F(TabPanelContainerUiTest, UnknownNodeTypesAndBadMessages) {
    TabPanelContainer container(environment, bus);
    // A node type that names nothing known is treated as the school node, so the school's four
    // tabs appear.
    bus->send(treeSelectionTopic, Message{{"nodeType", std::string("tree of life")}});
    EXPECT_EQ(container.tabTitles(),
              (std::vector<std::string>{"Comments", "Statistics", "Groupings", "Time Collections"}));

    LogCapture log;
    bus->send(treeSelectionTopic, Message{{"nodeType", std::string("professor")}, {"isMultiSelection", 7}});
    EXPECT_TRUE(log.containsSubstring("Error handling tree selection message: "));
    // The number under "isMultiSelection" makes the handling fail, and the "professor" type in the
    // same message is not taken over: the container stays on the school.
    EXPECT_EQ(container.nodeType(), TreeNodeType::school);

    // A panel without a builder shows the placeholder in its own tab only.
    PanelFactory::registerBuilder("SeminarsCyclesPanel", nullptr);
    // The first message already made the school's controllers. Without clearing the cache the
    // factory could return the old one and the missing builder would go unnoticed.
    PanelFactory::clearCache();
    select(*bus, nullptr, TreeNodeType::school);
    container.selectTab(1);
    EXPECT_NE(container.panelAt(1), nullptr);
    container.selectTab(2);
    EXPECT_TRUE(container.tabBuilt(2));
    // The tab counts as built although it has no panel, because the placeholder is its page.
    // Callers must therefore check the panel for null even when the tab is built.
    EXPECT_EQ(container.panelAt(2), nullptr);

    container.dispose();
    // After disposal the container no longer follows the bus, so this selection leaves its node
    // type unchanged.
    select(*bus, school.teacher(1), TreeNodeType::professor);
    EXPECT_EQ(container.nodeType(), TreeNodeType::school);
}

TEST_F(TabPanelContainerUiTest, OneControllerInTwoWindowsGetsTwoWidgets) {
    // Declared before the containers so that warnings from building them are collected too.
    GtkWarnings warnings;
    Gtk::Window second;
    // With a bus of its own, the second container hears only the selections sent to it, while both
    // share one environment.
    auto otherBus = MessageBus::local();
    TabPanelContainer left(environment, bus);
    TabPanelContainer right(environment, otherBus);
    window.add(left);
    second.add(right);
    window.show_all();
    second.show_all();
    select(*bus, school.teacher(1), TreeNodeType::professor);
    select(*otherBus, school.teacher(1), TreeNodeType::professor);
    pumpFor(50ms);
    // The controller is shared through the factory, but the widgets must differ: a GTK widget can
    // have only one parent, and placing it in a second window raises a warning.
    EXPECT_EQ(left.panelAt(0), right.panelAt(0));
    EXPECT_NE(left.pageAt(0), right.pageAt(0));
    EXPECT_NE(left.stateAt(0), right.stateAt(0));
    // The streamed part runs only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(warnings.lines.empty()) << warnings.lines.front();
    window.remove();
    second.remove();
}

TEST_F(TabPanelContainerUiTest, ScreenshotsOfTabsAndTheErrorPanel) {
    PanelViews::registerView<StandInPanel>(nullptr);
    ThemeProvider theme;
    for (const bool dark : {false, true}) {
        theme.apply(dark);
        // A new container per theme. It is removed from the shared window at the end of the round,
        // before it is destroyed.
        TabPanelContainer container(environment, bus);
        window.add(container);
        window.show_all();
        pumpFor(100ms);
        ui_testing::screenshot(window, std::string("tab_panel_container_empty_") + (dark ? "dark" : "light"));
        // The room category has no board: its first tab is an error panel, the rest placeholders.
        auto category = std::make_shared<RoomCategory>("Labs");
        select(*bus, category, TreeNodeType::room);
        auto* error = dynamic_cast<ErrorPanelView*>(container.pageAt(0));
        ASSERT_NE(error, nullptr);
        // Emits the button's click signal directly, so the picture is taken with the error panel
        // toggled.
        error->toggleButton().clicked();
        pumpFor(200ms);
        ui_testing::screenshot(window, std::string("tab_panel_container_error_") + (dark ? "dark" : "light"));
        container.selectTab(1);
        pumpFor(100ms);
        ui_testing::screenshot(window, std::string("tab_panel_container_placeholder_") + (dark ? "dark" : "light"));
        window.remove();
    }
}

}  // namespace
}  // namespace morvalen
