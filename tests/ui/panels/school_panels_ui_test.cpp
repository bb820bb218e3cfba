/*
 * Drives the school, stand-by, teacher, itinerary and meeting panels in GTK windows and checks
 * both what the widgets show and what the school stores. One fixture loads the demo school into a
 * document window and reaches the panels through its tabs. A second, derived from it, builds
 * panels straight from the factory into a window of its own. Input arrives as tree selections,
 * clicks and text edits; the widgets follow from the main loop, so the tests pump it before
 * reading a result. Panel registrations, the panel cache and the log writer are shared by the
 * whole process, so the fixture sets them up before the window content and resets them on the way
 * out.
 */
#include <gtkmm.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "config/demo_school.h"
#include "environment/data_change.h"
#include "environment/data_environment.h"
#include "environment/document_window.h"
#include "messaging/message_bus.h"
#include "objects/group_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/stand_by.h"
#include "persistence/application_factory.h"
#include "persistence/document_file.h"
#include "services/localization/app_strings.h"
#include "support/document_testing.h"
#include "support/fake_directories.h"
#include "support/joint_lesson_school.h"
#include "support/school_logo_fakes.h"
#include "ui/canvas/document_window_content.h"
#include "ui/panels/entities/meeting_panel.h"
#include "ui/panels/entities/stand_by_panels.h"
#include "ui/panels/flow_panel_state.h"
#include "ui/panels/panel_descriptor.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/panel_views.h"
#include "ui/panels/planning/itinerary_panel.h"
#include "ui/panels/planning/statistics_panels.h"
#include "ui/panels/school/free_form_model.h"
#include "ui/panels/school/free_form_panel.h"
#include "ui/panels/school/seminars_cycles_panel.h"
#include "ui/panels/school/time_collection_panel.h"
#include "ui/panels/tab_panel_container.h"
#include "ui/platform/glib_executor.h"
#include "ui/theme/theme_provider.h"
#include "ui/ui_test_support.h"
#include "ui/widgets/school_tree_model.h"
#include "ui/widgets/school_tree_view.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ui_testing::findWidget;
using ui_testing::pumpFor;
using ui_testing::pumpUntil;
using ui_testing::screenshot;

// The text is localised before it is parsed, because the translation works on the raw file text.
// Each call reads and parses the file again, so a test gets a school of its own and may change it
// freely.
std::shared_ptr<School> schoolPanelsDemo() {
    std::ifstream in(std::string(MV_SOURCE_DIR) + "/assets/data/demo_school.mvx", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const auto document = parseDocumentText(DemoSchool::localise(text.str(), appStrings()));
    return ApplicationFactory::createSchoolFromJson(document.at("school"));
}

// A missing label gives a marker text instead of a crash: looking for "itinerary-count" in vain
// returns "<no itinerary-count>", which a failed comparison then prints. Inside a pumpUntil
// condition the marker simply counts as "not there yet".
std::string schoolPanelsLabel(Gtk::Widget& root, const std::string& name) {
    auto* label = findWidget<Gtk::Label>(root, name);
    return label ? std::string(label->get_text()) : "<no " + name + ">";
}

// The free form panel alone takes the directories. The fixture calls this with its test folder
// before building the window and again with null at the end, so that the registration no longer
// refers to that folder.
void registerSchoolPanels(std::shared_ptr<const Directories> directories) {
    FreeFormPanel::registerPanel(std::move(directories));
    SchoolStatisticsPanel::registerPanel();
    SummarizableStatisticsPanel::registerPanel();
    ItineraryPanel::registerPanel();
    MeetingPanel::registerPanel();
    StandByCandidateSelectPanel::registerPanel();
    StandByTimeSlotAssignPanel::registerPanel();
    StandByProfessorAssignPanel::registerPanel();
    StandByTimeTablePanel::registerPanel();
    SeminarsCyclesPanel::registerPanel();
    TimeCollectionPanel::registerPanel();
}

// The demo school in a document window (tree and detail area), its program folders in a fresh
// test folder.
struct SchoolPanelsOnScreen : ::testing::Test {
    // The test's name is part of the folder name, which keeps the tests of one run apart. This
    // member has to stay above the directories, whose initialiser reads it.
    fs::path root = fs::temp_directory_path() /
                    ("school_panels_ui_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Declared ahead of the environment and the content, which are both given it: members go in
    // reverse order, so the executor outlives them.
    GlibExecutor executor;
    ThemeProvider theme;
    Gtk::Window window;
    std::shared_ptr<testing::FakeDirectories> directories = std::make_shared<testing::FakeDirectories>(root);
    std::shared_ptr<School> school = schoolPanelsDemo();
    std::shared_ptr<DataEnvironment> environment;
    std::shared_ptr<DocumentWindow> documentWindow;
    std::unique_ptr<DocumentWindowContent> content;
    // Answers a request for a picture with the paths a test has queued in it, so no file chooser
    // has to be operated.
    std::shared_ptr<testing::QueuedLogoPicker> picker = std::make_shared<testing::QueuedLogoPicker>();
    document_testing::FakeMessages messages;
    // The writer in force before the test, kept so that the destructor can put it back.
    LogSink::Writer previousLog;

    // The order counts here. The panels are registered before the content is built, because the
    // content shows the school's tabs by itself once it is on screen, and the environment has to
    // exist before the document window that is made from it.
    SchoolPanelsOnScreen() {
        // An earlier run that was cut short can have left a folder of the same name; its files
        // would upset the checks on what exists on disk.
        fs::remove_all(root);
        previousLog = LogSink::setWriter([](std::string_view) {});
        PanelFactory::clearCache();
        registerSchoolPanels(directories);
        theme.apply(false);
        environment = std::make_shared<DataEnvironment>(executor, (root / "documents" / "demo.mvx").string(), school);
        documentWindow =
            std::make_shared<DocumentWindow>(environment, WindowType::document, nlohmann::ordered_json::object());
        content = std::make_unique<DocumentWindowContent>(documentWindow, executor, nullptr);
        window.set_default_size(1280, 820);
        window.move(0, 0);
        window.add(*content);
        window.show_all();
        // These checks are EXPECT and not ASSERT because a fatal assertion returns from its
        // function in a way that a constructor does not allow.
        EXPECT_TRUE(pumpUntil([&] { return content->tabs() != nullptr && content->tabs()->get_mapped(); }));
        EXPECT_TRUE(pumpUntil([&] { return documentWindow->selectedEntityType() == "school"; }));
        pumpFor(150ms);
        // If the opening selection has brought up no tabs by now, the school is selected by
        // message, so that a test can start from the school's tabs.
        if (tabs().tabTitles().empty()) select(school, TreeNodeType::school);
    }
    // Undoes the set-up from the outside in: the content is taken out of the window before it is
    // freed, then the document window is disposed, and the environment it was built on after that.
    // The folder goes last, when nothing on screen uses its files.
    ~SchoolPanelsOnScreen() override {
        window.remove();
        content.reset();
        documentWindow->dispose();
        PanelFactory::clearCache();
        environment->dispose();
        registerSchoolPanels(nullptr);
        LogSink::setWriter(previousLog);
        fs::remove_all(root);
    }

    // Usable once the content has built its tab area, which the constructor waits for.
    TabPanelContainer& tabs() { return *content->tabs(); }
    // The page of the tab on show (a reload of the detail area may replace it).
    Gtk::Widget& current() { return *tabs().pageAt(tabs().currentTab()); }
    // Sends the selection over the window's message bus instead of through the tree, so it also
    // works for an entity that has no row there, such as a stand-by duty. The pause lets the
    // detail area build the new tabs.
    void select(std::shared_ptr<MVObject> entity, TreeNodeType type) {
        content->messageBus()->send(treeSelectionTopic, TreeSelectionMessage::single(std::move(entity), type).toMap());
        pumpFor(120ms);
    }
    // Selects the row of that key ("professor:41") in the window's school tree, as a click would.
    void selectInTree(const std::string& key) {
        auto& tree = *content->schoolTree();
        // Rows inside closed branches are not among the drawn rows, so the whole tree is opened
        // first. The search must then wait until the redraw is done, since it reads the rows of
        // the current frame.
        tree.expandAllButton().clicked();
        pumpUntil([&] { return !tree.model().redrawDue(); });
        pumpFor(50ms);
        const auto& rows = tree.frame().rows;
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& shown) { return shown.key == key; });
        // A failed assertion leaves this helper only; the calling test carries on after the call.
        ASSERT_NE(row, rows.end()) << key;
        tree.model().tapRow(*row, false);
        pumpFor(150ms);
    }
    // A title's position in the list is its tab index: with "Comments", "Statistics", "Groupings"
    // and "Time Collections", the title "Groupings" gives 2. The page is fetched after the pause,
    // so the reference is to the page standing there once the switch has settled. Use current()
    // instead when a later step may reload the detail area.
    Gtk::Widget& openTab(const std::string& title) {
        const auto titles = tabs().tabTitles();
        const auto found = std::find(titles.begin(), titles.end(), title);
        EXPECT_NE(found, titles.end()) << title;
        const int index = static_cast<int>(found - titles.begin());
        tabs().selectTab(index);
        pumpFor(150ms);
        return *tabs().pageAt(index);
    }
    // Reads the state of the tab on show, so the comments tab has to be opened first.
    FreeFormModel& notesModel() {
        auto* state = dynamic_cast<FlowPanelState<FreeFormModel>*>(tabs().stateAt(tabs().currentTab()));
        EXPECT_NE(state, nullptr);
        return *state->model();
    }
    // Searches the whole history, so an entry from an earlier step matches as well. A change
    // without a description is compared as empty text.
    bool recorded(const std::string& description) const {
        const auto& history = environment->changeHistory();
        return std::any_of(history.begin(), history.end(),
                           [&](const auto& change) { return change.description().value_or("") == description; });
    }
    // Hands the field a focus-out event directly, so the outcome does not depend on whether the
    // window really holds the keyboard focus. The field must be on screen, because the event needs
    // its GDK window.
    static void leaveField(Gtk::Widget& field) {
        GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
        event->focus_change.type = GDK_FOCUS_CHANGE;
        event->focus_change.in = FALSE;
        // The event owns a reference to its window and gdk_event_free releases it, so one is taken
        // here. Without it the field's window would lose a reference it still needs.
        event->focus_change.window = GDK_WINDOW(g_object_ref(field.get_window()->gobj()));
        gtk_widget_send_focus_change(GTK_WIDGET(field.gobj()), event);
        gdk_event_free(event);
    }
    // Takes the same view in both themes and ends in the light one, so the steps after it find the
    // theme they started with. The pauses leave time for the restyled widgets to be drawn.
    void shoot(const std::string& name) {
        pumpFor(200ms);
        screenshot(window, name + "_light");
        theme.apply(true);
        pumpFor(300ms);
        screenshot(window, name + "_dark");
        theme.apply(false);
        pumpFor(100ms);
    }
};

// One long walk in which the parts build on each other: the notes typed first are checked again
// after the logo has changed and after the tabs have been rebuilt.
TEST_F(SchoolPanelsOnScreen, TheSchoolKeepsItsNotesAndLogoAndCountsItself) {
    EXPECT_EQ(tabs().tabTitles(),
              (std::vector<std::string>{"Comments", "Statistics", "Groupings", "Time Collections"}));
    openTab("Comments");
    auto& model = notesModel();
    // Both are set before the upload button is used: the click takes its file from this picker,
    // and a message to the user would land in the messages, which are expected to stay empty.
    model.setPicker(picker);
    model.setMessages(&messages);

    // Notes typed: stored and the document marked at once; left: recorded; the file not written.
    auto* field = findWidget<Gtk::TextView>(current(), "school-notes");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(std::string(field->get_buffer()->get_text()), school->comments().value_or(""));
    // The field takes the focus before the text is set, so that leaving it later is the end of an
    // edit.
    field->grab_focus();
    field->get_buffer()->set_text("Open day");
    pumpFor(50ms);
    EXPECT_EQ(school->comments(), std::optional<std::string>("Open day"));
    EXPECT_TRUE(environment->hasUnsavedChanges());
    EXPECT_FALSE(recorded("School comments updated"));
    leaveField(*field);
    pumpFor(50ms);
    EXPECT_EQ(school->comments(), std::optional<std::string>("Open day"));
    EXPECT_TRUE(recorded("School comments updated"));
    // The path lies in the test's fresh folder, so the file could exist only if something had
    // saved the document.
    EXPECT_FALSE(fs::exists(environment->filePath()));

    // A logo: copied, previewed, then removed.
    const auto crest = testing::writeCrestPicture(root / "home" / "u" / "Pictures" / "crest.png");
    // Queued before the click, which takes it as the user's choice.
    picker->answers.push_back(crest.string());
    auto* upload = findWidget<Gtk::Button>(current(), "logo-upload");
    ASSERT_NE(upload, nullptr);
    EXPECT_EQ(std::string(upload->get_label()), "Upload Logo");
    upload->clicked();
    ASSERT_TRUE(pumpUntil([&] { return findWidget(current(), "logo-preview") != nullptr; }));
    ASSERT_TRUE(school->logoPath().has_value());
    // The school keeps a bare file name and the picture is looked up in the logos folder; the copy
    // must be there under exactly that name.
    EXPECT_TRUE(fs::exists(root / "support" / "logos" / *school->logoPath()));
    // The button is looked up again by name, because the logo section was rebuilt and the earlier
    // pointer may belong to a widget that is gone.
    EXPECT_EQ(std::string(findWidget<Gtk::Button>(current(), "logo-upload")->get_label()), "Replace Logo");
    EXPECT_TRUE(recorded("School logo updated"));
    EXPECT_TRUE(messages.shown.empty());
    // The field kept its text while the logo section was built again.
    EXPECT_EQ(std::string(findWidget<Gtk::TextView>(current(), "school-notes")->get_buffer()->get_text()), "Open day");
    shoot("school_comments");

    auto* remove = findWidget<Gtk::Button>(current(), "logo-remove");
    ASSERT_NE(remove, nullptr);
    // Copied before the click, since removing the logo empties the path and the name is needed to
    // look for the file afterwards.
    const std::string stored = *school->logoPath();
    remove->clicked();
    ASSERT_TRUE(pumpUntil([&] { return findWidget(current(), "logo-placeholder") != nullptr; }));
    EXPECT_EQ(school->logoPath(), std::nullopt);
    EXPECT_EQ(findWidget(current(), "logo-remove"), nullptr);
    EXPECT_EQ(std::string(findWidget<Gtk::Button>(current(), "logo-upload")->get_label()), "Upload Logo");
    // Removing the logo clears the school's reference and leaves the copied picture in the folder.
    EXPECT_TRUE(fs::exists(root / "support" / "logos" / stored));

    // An unreadable picture under the stored name shows the placeholder with "Replace Logo".
    {
        std::ofstream broken(root / "support" / "logos" / "school_0_broken.png");
        broken << "not a picture";
    }
    school->setLogoPath("school_0_broken.png");
    // The path was set on the school directly, with no panel involved. Going to another node and
    // back builds the comments page anew, and that page reads the new path.
    select(school->professors().front(), TreeNodeType::professor);
    select(school, TreeNodeType::school);
    openTab("Comments");
    ASSERT_TRUE(pumpUntil([&] { return findWidget(current(), "logo-placeholder") != nullptr; }));
    // The buttons follow the stored path and not the picture: a path is set, so the label is
    // "Replace Logo" and the remove button is there, although just the placeholder can be drawn.
    EXPECT_EQ(std::string(findWidget<Gtk::Button>(current(), "logo-upload")->get_label()), "Replace Logo");
    EXPECT_NE(findWidget(current(), "logo-remove"), nullptr);
    EXPECT_EQ(std::string(findWidget<Gtk::TextView>(current(), "school-notes")->get_buffer()->get_text()), "Open day");

    // Statistics of the demo school.
    openTab("Statistics");
    // These numbers belong to the demo school file and have to be changed together with it.
    const std::vector<std::pair<std::string, std::string>> counts = {
        {"courses", "6"}, {"groups", "20"},  {"lectures", "65"}, {"professors", "41"},
        {"rooms", "28"},  {"meetings", "8"}, {"unplaced", "552"}};
    for (const auto& [key, count] : counts) {
        EXPECT_EQ(schoolPanelsLabel(current(), "school-statistics-count:" + key), count) << key;
    }
    EXPECT_EQ(schoolPanelsLabel(current(), "school-statistics-subtitle"), "Overall system metrics");
    shoot("school_statistics");
    // A placed session is no longer counted once the document reports a change; the page keeps
    // its widgets and writes the new count into them.
    const Gtk::Widget* page = findWidget(current(), "school-statistics");
    const Gtk::Widget* unplacedCount = findWidget(current(), "school-statistics-count:unplaced");
    ASSERT_NE(page, nullptr);
    // Looks for a session that the unplaced count includes: free, without a day, not part of a
    // multi session, and belonging to a lective group lecture. Any other session could leave the
    // count as it was.
    for (const auto& session : school->sessions()) {
        if (session->status == SessionStatus::free && session->day < 0 && !session->getMultiSession()) {
            const auto lecture = std::dynamic_pointer_cast<GroupLecture>(session->getLecture());
            if (!lecture || !lecture->isLective()) continue;
            // Exactly one session is placed before the loop ends, which takes the count from 552
            // to 551; placing another would make the wait below fail.
            session->setLocation(0, 0);
            break;
        }
    }
    environment->broadcastChange(DataChange(ChangeType::updated, "session", std::nullopt, {}, "placed"));
    ASSERT_TRUE(pumpUntil([&] { return schoolPanelsLabel(current(), "school-statistics-count:unplaced") == "551"; }));
    EXPECT_EQ(findWidget(current(), "school-statistics"), page);
    EXPECT_EQ(findWidget(current(), "school-statistics-count:unplaced"), unplacedCount);
    EXPECT_EQ(schoolPanelsLabel(current(), "school-statistics-count:courses"), "6");
    shoot("school_statistics_after_change");
}

// Starts with an edit that is still open when the selection moves on, then goes through the
// stand-by tabs and shows that choices made there stay on screen and reach neither the school nor
// its history.
TEST_F(SchoolPanelsOnScreen, NotesLeftByChoosingAnotherNodeAreStoredAndAStandByDutyShowsItsFourTabs) {
    Gtk::Widget& comments = openTab("Comments");
    auto* field = findWidget<Gtk::TextView>(comments, "school-notes");
    ASSERT_NE(field, nullptr);
    field->grab_focus();
    field->get_buffer()->set_text("Staff training on Friday");
    pumpFor(30ms);

    // Another node chosen in the tree while the field still has the focus.
    const auto teacher = school->professors().front();
    // Goes through the tree, as a click would, and sends no focus-out event. The notes must
    // therefore be stored and recorded by the change of selection itself.
    selectInTree("professor:" + std::to_string(teacher->id));
    EXPECT_EQ(school->comments(), std::optional<std::string>("Staff training on Friday"));
    EXPECT_TRUE(recorded("School comments updated"));
    EXPECT_EQ(tabs().tabTitles().front(), "Timetable");

    // The tree lists no stand-by duties: the duty is shown as a list would show it.
    auto duty = school->addStandBy(std::make_shared<StandBy>("Break duty"));
    // Lets the arrival of the new duty settle before the snapshots are taken.
    pumpFor(100ms);
    // Taken after the duty was added, so a difference at the end can come only from what happens
    // in the tabs.
    const std::string before = school->toJson().dump();
    const auto changes = environment->changeHistory().size();
    select(duty, TreeNodeType::standby);
    EXPECT_EQ(tabs().tabTitles(), (std::vector<std::string>{"Candidates", "Time Slots", "Professors", "Timetable"}));
    const auto teachers = school->professors();
    ASSERT_GE(teachers.size(), 2u);
    const std::string first = std::to_string(teachers[0]->id);
    const std::string second = std::to_string(teachers[1]->id);

    Gtk::Widget& candidates = openTab("Candidates");
    EXPECT_EQ(schoolPanelsLabel(candidates, "standby-candidates-subtitle"), "0 selected");
    // The second teacher is ticked before the first, so the count is shown to grow whatever the
    // order in the list.
    findWidget<Gtk::CheckButton>(candidates, "standby-candidate:" + second)->set_active(true);
    ASSERT_TRUE(
        pumpUntil([&] { return schoolPanelsLabel(candidates, "standby-candidates-subtitle") == "1 selected"; }));
    findWidget<Gtk::CheckButton>(candidates, "standby-candidate:" + first)->set_active(true);
    ASSERT_TRUE(
        pumpUntil([&] { return schoolPanelsLabel(candidates, "standby-candidates-subtitle") == "2 selected"; }));
    // Looked up again by name after the update, so the check is on the box now on the page.
    EXPECT_TRUE(findWidget<Gtk::CheckButton>(candidates, "standby-candidate:" + first)->get_active());
    shoot("standby_candidates");

    Gtk::Widget& slots = openTab("Time Slots");
    EXPECT_EQ(schoolPanelsLabel(slots, "standby-time-slots-subtitle"), "0 time slots assigned");
    EXPECT_EQ(schoolPanelsLabel(slots, "standby-no-time-slots"), "No time slots assigned");
    // The buttons that would add a slot are shown but disabled, so there is nothing to click in
    // this tab.
    EXPECT_FALSE(findWidget(slots, "standby-add-time-slot")->get_sensitive());
    EXPECT_FALSE(findWidget(slots, "standby-add-time-slot-empty")->get_sensitive());
    shoot("standby_time_slots");

    Gtk::Widget& professors = openTab("Professors");
    EXPECT_EQ(schoolPanelsLabel(professors, "standby-professor-subtitle"), "No professor assigned");
    findWidget<Gtk::Button>(professors, "standby-professor:" + first)->clicked();
    ASSERT_TRUE(pumpUntil([&] {
        return schoolPanelsLabel(professors, "standby-professor-subtitle") == "Assigned: " + teachers[0]->getName();
    }));
    // A second choice replaces the first, unlike the candidates, which add up. The mark has to
    // move along with the subtitle.
    findWidget<Gtk::Button>(professors, "standby-professor:" + second)->clicked();
    ASSERT_TRUE(pumpUntil([&] {
        return schoolPanelsLabel(professors, "standby-professor-subtitle") == "Assigned: " + teachers[1]->getName();
    }));
    auto* marked = findWidget<Gtk::Button>(professors, "standby-professor:" + second);
    EXPECT_TRUE(marked->get_style_context()->has_class("marked"));
    EXPECT_FALSE(
        findWidget<Gtk::Button>(professors, "standby-professor:" + first)->get_style_context()->has_class("marked"));
    shoot("standby_professor");

    Gtk::Widget& timetable = openTab("Timetable");
    EXPECT_EQ(schoolPanelsLabel(timetable, "standby-no-sessions"), "No standby sessions scheduled");
    findWidget<Gtk::Button>(timetable, "panel-refresh")->clicked();
    pumpFor(60ms);
    // Refreshing may replace the page, so it is fetched again and not read through the reference
    // from before the click.
    EXPECT_EQ(schoolPanelsLabel(*tabs().pageAt(tabs().currentTab()), "standby-no-sessions"),
              "No standby sessions scheduled");

    // Compared inside EXPECT_TRUE so that a failure prints the short message and not two full
    // dumps of the school.
    EXPECT_TRUE(school->toJson().dump() == before) << "the stand-by tabs changed the school";
    EXPECT_EQ(environment->changeHistory().size(), changes);
}

// Reaches the statistics through the document window's own tab; the imported teacher's test reads
// the same widget names from a panel it builds directly.
TEST_F(SchoolPanelsOnScreen, ATeachersStatisticsTabShowsItsTable) {
    const auto teacher = school->professors().front();
    select(teacher, TreeNodeType::professor);
    Gtk::Widget& statistics = openTab("Statistics");
    EXPECT_EQ(schoolPanelsLabel(statistics, "entity-statistics-title"), teacher->getName());
    EXPECT_EQ(schoolPanelsLabel(statistics, "entity-statistics-subtitle"), "Professor");
    EXPECT_NE(findWidget(statistics, "entity-statistics-table"), nullptr);
    shoot("professor_statistics");
}

// The panels that no node lists, shown as a configuration would show them.
struct ListedNowherePanels : SchoolPanelsOnScreen {
    Gtk::Window shown;
    std::unique_ptr<Gtk::Widget> page;
    // Kept beside its page, as the window owns neither of them. It is disposed before the page
    // leaves the window.
    std::unique_ptr<BasePanelState> state;

    // Can be called several times in one test. The new view is built first, so a type that cannot
    // be built leaves the former page in place; after that the old state is disposed, the old page
    // is taken out and the new one goes in.
    void show(const std::string& type, const PanelEntity& entity) {
        auto panel = PanelFactory::createPanel(PanelDescriptor(type, "", 1), environment, entity, nullptr);
        ASSERT_NE(panel, nullptr);
        auto view = PanelViews::build(panel);
        ASSERT_NE(view.widget, nullptr) << type;
        if (state) state->dispose();
        if (page) shown.remove();
        // The old state is freed by this assignment while its page still exists; the page follows
        // on the next line.
        state = std::move(view.state);
        page = std::move(view.widget);
        // No tab container looks after this panel, so it is started and told that it is showing by
        // hand, before it goes into the window.
        state->start();
        state->onPanelShowing();
        shown.set_default_size(720, 640);
        shown.move(0, 0);
        shown.add(*page);
        shown.show_all();
        pumpFor(200ms);
    }
    // The same pair of pictures as shoot() takes, but of the second window.
    void shootShown(const std::string& name) {
        pumpFor(200ms);
        screenshot(shown, name + "_light");
        theme.apply(true);
        pumpFor(300ms);
        screenshot(shown, name + "_dark");
        theme.apply(false);
        pumpFor(100ms);
    }
    // Runs before the base destructor, so the panel's state is disposed while the environment it
    // was created with is still alive.
    ~ListedNowherePanels() override {
        if (state) state->dispose();
        if (page) shown.remove();
    }
};

// Whether a label under root reads the text.
bool statisticsTabShowsText(Gtk::Widget& root, const std::string& text) {
    // The whole text has to match: a label reading "1A, 1B" is no match for "1A". Visibility is
    // not looked at, so a hidden label counts too.
    if (auto* label = dynamic_cast<Gtk::Label*>(&root); label && label->get_text() == text) return true;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (auto* child : container->get_children()) {
            if (statisticsTabShowsText(*child, text)) return true;
        }
    }
    return false;
}

// A school imported from FET names each teacher's lectures and duties on the lectures and
// meetings only; the teacher's statistics still list them.
TEST_F(ListedNowherePanels, AnImportedTeachersStatisticsListItsLecturesAndDuties) {
    FetData data;
    data.days = {"Mon", "Tue"};
    // The number beside each hour is its start in minutes after midnight: 8 x 60 = 480 and 9 x 60
    // = 540.
    data.hours = {FetHour{"08:00", 480}, FetHour{"09:00", 540}};
    data.teachers = {"Ana", "Ben"};
    data.years = {FetYear{"1", {FetGroup{"1A", {}}, FetGroup{"1B", {}}}}};
    // Ben's lesson is given to the whole year and Ana's two lessons to one group each, so both
    // group names must turn up in her table. The last activity has no students; it is the one
    // expected back as a duty.
    data.activities.push_back(testing::jointLessonActivity(1, "Ben", "PE", {"1"}));
    data.activities.push_back(testing::jointLessonActivity(2, "Ana", "Maths", {"1A"}));
    data.activities.push_back(testing::jointLessonActivity(3, "Ana", "Maths", {"1B"}));
    data.activities.push_back(testing::jointLessonActivity(4, "Ana", "Staff meeting", {}));
    const auto imported = School::fromJson(FetImporter().build(data, "Imported").school.get());
    std::shared_ptr<Professor> ana;
    for (const auto& teacher : imported->professors()) {
        if (teacher->getName() == "Ana") ana = teacher;
    }
    ASSERT_NE(ana, nullptr);
    // The first field carries a single entity and the second a list of selected ones; the
    // itinerary below is shown the other way round.
    show("SummarizableStatisticsPanel", PanelEntity{ana, nullptr});
    EXPECT_EQ(schoolPanelsLabel(*page, "entity-statistics-title"), "Ana");
    EXPECT_EQ(findWidget(*page, "statistics-no-data"), nullptr) << "a teacher with lessons has rows";
    ASSERT_NE(findWidget(*page, "entity-statistics-table"), nullptr);
    EXPECT_TRUE(statisticsTabShowsText(*page, "1A"));
    EXPECT_TRUE(statisticsTabShowsText(*page, "1B"));
    EXPECT_TRUE(statisticsTabShowsText(*page, "Staff meeting")) << "the duty has its row";
    shootShown("imported_professor_statistics");
}

TEST_F(ListedNowherePanels, TheItineraryOfTheSelectedLecturesAndAMeetingsSummary) {
    // Three lectures of the demo school, the first of them placed on Tuesday.
    std::vector<std::shared_ptr<GroupLecture>> chosen;
    // Takes the first three lective lectures that have a session, because front() is called on
    // their sessions below and needs at least one.
    for (const auto& lecture : school->getGroupLectures()) {
        if (lecture->isLective() && !lecture->getSessions().empty()) chosen.push_back(lecture);
        if (chosen.size() == 3) break;
    }
    ASSERT_EQ(chosen.size(), 3u);
    chosen[0]->getSessions().front()->setLocation(-1, -1);
    chosen[1]->getSessions().front()->setLocation(-1, -1);
    // Days count from 0, so day 1 is Tuesday. The lecture placed here is the last of the three
    // chosen, and the other two have just lost the time of their first session.
    chosen[2]->getSessions().front()->setLocation(1, 2);
    auto lectures = std::make_shared<SelectedEntities>(chosen.begin(), chosen.end());
    show("ItineraryPanel", PanelEntity{nullptr, lectures});
    EXPECT_EQ(schoolPanelsLabel(*page, "itinerary-count"), "3 lectures in sequence");
    // Cards are numbered from 1 and the list from 0. The lecture at index 2 comes out as card 1,
    // as it has a time and goes ahead of those without one.
    EXPECT_EQ(schoolPanelsLabel(*page, "itinerary-name:1"), lectures->at(2)->getName());
    // With a start position of 0, rfind can match at the beginning only, so this asks whether the
    // text starts with "Tue ".
    EXPECT_EQ(schoolPanelsLabel(*page, "itinerary-chip:1").rfind("Tue ", 0), 0u);
    // A card without a scheduled time shows no chip.
    const Gtk::Widget* noChip = findWidget(*page, "itinerary-chip:2");
    // Either form will do: no chip built at all, or one that is kept hidden.
    EXPECT_TRUE(noChip == nullptr || !noChip->get_mapped());
    ASSERT_NE(findWidget(*page, "itinerary-chip:1"), nullptr);
    EXPECT_TRUE(findWidget(*page, "itinerary-chip:1")->get_mapped());
    shootShown("itinerary");

    // Sorting by name through the dialog.
    findWidget<Gtk::Button>(*page, "itinerary-sort")->clicked();
    // The dialog opens and closes from the main loop, and openDialog() gives null while there is
    // none; hence the wait after each click, in both directions.
    ASSERT_TRUE(pumpUntil([] { return ItineraryPanel::openDialog() != nullptr; }));
    pumpFor(100ms);
    screenshot(*ItineraryPanel::openDialog(), "itinerary_sort_dialog");
    findWidget<Gtk::Button>(*ItineraryPanel::openDialog(), "itinerary-sort-by-name")->clicked();
    ASSERT_TRUE(pumpUntil([] { return ItineraryPanel::openDialog() == nullptr; }));
    std::vector<std::string> names;
    for (const auto& lecture : *lectures) names.push_back(lecture->getName());
    // The expected order is worked out here from the names themselves. With three cards, checking
    // the first and the last settles the middle one as well.
    std::sort(names.begin(), names.end());
    ASSERT_TRUE(pumpUntil([&] { return schoolPanelsLabel(*page, "itinerary-name:1") == names.front(); }));
    EXPECT_EQ(schoolPanelsLabel(*page, "itinerary-name:3"), names.back());

    // The details of a card.
    findWidget<Gtk::Button>(*page, "itinerary-card:1")->clicked();
    ASSERT_TRUE(pumpUntil([] { return ItineraryPanel::openDialog() != nullptr; }));
    EXPECT_EQ(schoolPanelsLabel(*ItineraryPanel::openDialog(), "itinerary-details-title"), names.front());
    findWidget<Gtk::Button>(*ItineraryPanel::openDialog(), "itinerary-details-close")->clicked();
    ASSERT_TRUE(pumpUntil([] { return ItineraryPanel::openDialog() == nullptr; }));

    // A long itinerary builds its cards as they are scrolled to.
    auto many = std::make_shared<SelectedEntities>();
    for (const auto& lecture : school->getGroupLectures()) many->push_back(lecture);
    // Makes sure the list is much longer than the first batch of cards, or the checks below would
    // show nothing.
    ASSERT_GT(many->size(), 80u);
    show("ItineraryPanel", PanelEntity{nullptr, many});
    // The first batch ends at card 20; card 21 is built once the view has been scrolled.
    EXPECT_NE(findWidget(*page, "itinerary-card:20"), nullptr);
    EXPECT_EQ(findWidget(*page, "itinerary-card:21"), nullptr);
    // GTK puts a child that cannot scroll by itself into a viewport, so the scrolled window is two
    // levels above the cards.
    auto* scrolled =
        dynamic_cast<Gtk::ScrolledWindow*>(findWidget(*page, "itinerary-cards")->get_parent()->get_parent());
    ASSERT_NE(scrolled, nullptr);
    auto adjustment = scrolled->get_vadjustment();
    // The furthest an adjustment can go is its upper end less one page: a content height of 3000
    // in a view of 600 gives 2400.
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    ASSERT_TRUE(pumpUntil([&] { return findWidget(*page, "itinerary-card:21") != nullptr; }));

    // Nothing selected.
    show("ItineraryPanel", PanelEntity{nullptr, std::make_shared<SelectedEntities>()});
    EXPECT_EQ(schoolPanelsLabel(*page, "itinerary-count"), "0 lectures in sequence");
    EXPECT_EQ(schoolPanelsLabel(*page, "itinerary-empty"), "No lectures available");

    // A meeting of the demo school with its teachers.
    std::shared_ptr<Meeting> meeting;
    // Stops at the first meeting that has teachers, so the number in the heading below is at least
    // 1.
    for (const auto& candidate : school->meetings()) {
        if (!candidate->getProfessors().empty()) meeting = candidate;
        if (meeting) break;
    }
    ASSERT_NE(meeting, nullptr);
    show("MeetingPanel", PanelEntity{meeting, nullptr});
    EXPECT_EQ(schoolPanelsLabel(*page, "meeting-title"), meeting->getName());
    // The heading carries the number of teachers: three of them would read "Attendees (3)".
    EXPECT_EQ(schoolPanelsLabel(*page, "meeting-attendees-heading"),
              "Attendees (" + std::to_string(meeting->getProfessors().size()) + ")");
    EXPECT_FALSE(findWidget(*page, "meeting-edit")->get_sensitive());
    shootShown("meeting_panel");
}

}  // namespace
}  // namespace morvalen
