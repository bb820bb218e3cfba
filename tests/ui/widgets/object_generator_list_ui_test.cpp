/*
 * Drives the object list panel of a running document window through GTK and checks both what the
 * list shows and what the school model then holds. The fixture loads the demo school, builds the
 * window around it and waits until the tree is on screen. Tests select a tree branch, which brings
 * up the list, then work through its search field, row icons and dialogs, pumping the main loop
 * after each step so that posted work and redraws take effect. The school object is shared between
 * the fixture and the data environment, so tests can inspect or change it directly. Screenshots
 * are written along the way in light and dark themes.
 */
#include "ui/widgets/object_generator_list.h"

#include <gtkmm.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "config/demo_school.h"
#include "environment/data_environment.h"
#include "environment/document_window.h"
#include "environment/gui_environment.h"
#include "environment/messages_panel.h"
#include "objects/course.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/room_category.h"
#include "objects/school.h"
#include "objects/student_group.h"
#include "persistence/application_factory.h"
#include "persistence/document_file.h"
#include "services/localization/app_strings.h"
#include "services/storage/json_file_store.h"
#include "support/shell_fakes.h"
#include "ui/canvas/document_window_content.h"
#include "ui/dialogs/entities/entity_form_dialog.h"
#include "ui/panels/entities/object_generator_list_panel.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/tab_panel_container.h"
#include "ui/platform/glib_executor.h"
#include "ui/theme/theme_provider.h"
#include "ui/ui_test_support.h"
#include "ui/widgets/message_toaster.h"
#include "ui/widgets/school_tree_view.h"
#include "ui/xtest_input.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using ui_testing::findWidget;
using ui_testing::pumpFor;
using ui_testing::pumpUntil;
using ui_testing::screenshot;

std::shared_ptr<School> objectListDemoSchool() {
    // Binary mode hands over the bytes as stored, without newline translation on platforms that do
    // it.
    std::ifstream in(std::string(MV_SOURCE_DIR) + "/assets/data/demo_school.mvx", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Localising works on the raw text, so it has to come before parsing. The object under
    // "school" alone feeds the factory, and at() throws if that key is missing.
    const auto document = parseDocumentText(DemoSchool::localise(text.str(), appStrings()));
    return ApplicationFactory::createSchoolFromJson(document.at("school"));
}

// A press of the first button at a point of a widget's own window (tree rows, table rows).
void objectListPress(Gtk::Widget& widget, const Glib::RefPtr<Gdk::Window>& window, double x, double y) {
    // The event goes straight to the widget through gtk_widget_event, so neither the real pointer
    // position nor the window's focus matters. No release event follows.
    GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
    // gdk_event_free drops a reference on the event's window, so one is taken here. Without it
    // each press would cost the widget's window a reference it still needs.
    event->button.window = GDK_WINDOW(g_object_ref(window->gobj()));
    event->button.send_event = TRUE;
    event->button.x = x;
    event->button.y = y;
    event->button.button = 1;
    // A hand-made event carries no device, and GTK handlers may ask for one, so the seat's pointer
    // is set.
    GdkDevice* device = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    gdk_event_set_device(event, device);
    gtk_widget_event(widget.gobj(), event);
    gdk_event_free(event);
}

// The widget as the display shows it (drawing it offscreen leaves out the table's headings,
// which live in a window of their own).
void objectListCapture(Gtk::Widget& widget, const std::string& name) {
    ui_testing::expectReadableEmphasisedButtons(widget, name);
    std::filesystem::create_directories(MV_SCREENSHOT_DIR);
    auto* top = widget.get_toplevel();
    int x = 0, y = 0;
    // The picture is cut from the toplevel's window, so the widget's origin must be expressed in
    // the toplevel's coordinates. For a toplevel itself this gives 0, 0.
    widget.translate_coordinates(*top, 0, 0, x, y);
    // A widget without an allocation reports a size of 0 or 1, and the pixbuf call needs at least
    // one pixel in both directions, hence the lower bound of 1.
    GdkPixbuf* picture =
        gdk_pixbuf_get_from_window(top->get_window()->gobj(), x, y, std::max(1, widget.get_allocated_width()),
                                   std::max(1, widget.get_allocated_height()));
    // GDK returns null when it cannot read the window. The offscreen drawing then stands in, even
    // though it lacks the table's headings.
    if (picture == nullptr) {
        screenshot(widget, name);
        return;
    }
    const std::string path = (std::filesystem::path(MV_SCREENSHOT_DIR) / (name + ".png")).string();
    gdk_pixbuf_save(picture, path.c_str(), "png", nullptr, nullptr);
    // The call that made the pixbuf gave its caller the reference, so it is released here.
    g_object_unref(picture);
}

// Fixture with a complete document window around a fresh demo school. Its helpers find the tree,
// list and dialogs again on each call, so tests do not depend on widgets kept from an earlier
// selection.
struct ObjectGeneratorListUiTest : ::testing::Test {
    // The process id keeps test processes running side by side out of one another's directories.
    // Tests within one process share the path, which the destructor empties and removes.
    std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("mv-object-list-ui-" + std::to_string(::getpid()));
    GlibExecutor executor;
    shell_testing::QueuedSavePicker picker;
    std::shared_ptr<JsonFileStore> store;
    std::unique_ptr<GUIEnvironment> gui;
    ThemeProvider theme;
    Gtk::Window window;
    Gtk::Overlay overlay;
    // Held by pointer, like the content, so that the destructor can end it before the widgets and
    // panels it was built on.
    std::unique_ptr<MessageToaster> toaster;
    // The same object is handed to the data environment, so a change made through the interface is
    // visible here, and one made here reaches the interface once listeners are notified.
    std::shared_ptr<School> school;
    std::shared_ptr<DataEnvironment> environment;
    std::shared_ptr<DocumentWindow> documentWindow;
    std::unique_ptr<DocumentWindowContent> content;
    // Silences the log for the length of a test. setWriter returns the writer it replaces, which
    // the destructor puts back.
    LogSink::Writer previous = LogSink::setWriter([](std::string_view) {});

    ObjectGeneratorListUiTest() {
        std::filesystem::create_directories(home);
        // The store lives inside the temporary home, so preferences written by a test vanish with
        // it.
        store = std::make_shared<JsonFileStore>((home / "preferences.json").string());
        gui = std::make_unique<GUIEnvironment>(
            executor, [this] { return store; }, picker);
        ObjectGeneratorListPanel::registerPanel();
        // Panels cached by an earlier test in the same process would belong to a window that is
        // gone, so the cache is emptied here and again on teardown.
        PanelFactory::clearCache();
        theme.apply(false);
        school = objectListDemoSchool();
        environment = std::make_shared<DataEnvironment>(executor, (home / "demo.mvx").string(), school);
        documentWindow =
            std::make_shared<DocumentWindow>(environment, WindowType::document, nlohmann::ordered_json::object());
        content = std::make_unique<DocumentWindowContent>(documentWindow, executor, nullptr);
        overlay.add(*content);
        toaster = std::make_unique<MessageToaster>(gui->messagesPanel(), overlay);
        window.set_default_size(1400, 900);
        window.add(overlay);
        window.show_all();
        // The null check must come first, because tree() dereferences the pointer. Waiting for the
        // tree to be mapped gives later presses a window to go to.
        pumpUntil([&] { return content->schoolTree() != nullptr && tree().get_mapped(); });
        // The initial selection settles on the school. Waiting for it keeps a late selection
        // message from replacing the one a test makes with its first click.
        pumpUntil([&] { return documentWindow->selectedEntityType() == "school"; });
        pumpFor(100ms);
    }
    ~ObjectGeneratorListUiTest() override {
        // Teardown runs from the outside in: the toaster goes before the overlay and messages
        // panel it uses, and the content is detached from its containers before it is destroyed.
        // The document window is disposed before its environment, and the directory is removed
        // last, when those objects are done with it.
        toaster.reset();
        window.remove();
        overlay.remove();
        content.reset();
        PanelFactory::clearCache();
        documentWindow->dispose();
        environment->dispose();
        gui.reset();
        std::filesystem::remove_all(home);
        LogSink::setWriter(previous);
    }

    // Valid once the constructor has seen a non-null tree; it must not be called after content is
    // reset.
    SchoolTreeView& tree() { return *content->schoolTree(); }
    // Waits for the tree's pending redraw, then a little longer so GTK can lay out the result. Row
    // rectangles are meaningful after this, so the click helpers call it before measuring and
    // again after the press.
    void settle() {
        pumpUntil([&] { return !tree().model().redrawDue(); });
        pumpFor(40ms);
    }
    // Selects a tree row by its key. A failed ASSERT leaves this helper but not the calling test,
    // so tests check for the list or dialog themselves afterwards.
    void clickTree(const std::string& key) {
        settle();
        const auto where = tree().rowRectangle(key);
        ASSERT_GT(where.get_height(), 0) << key;
        auto& area = tree().rowsArea();
        // The press lands at 60% of the row's width and half its height: a row at x 20 that is 100
        // wide is pressed at x 80. The chevron has its own helper.
        objectListPress(area, area.get_window(), where.get_x() + where.get_width() * 0.6,
                        where.get_y() + where.get_height() / 2.0);
        settle();
    }
    // Presses the middle of the expander mark, so the branch opens or closes. A width of 0 means
    // the row has no chevron on show, and the press is not sent.
    void clickChevron(const std::string& key) {
        settle();
        const auto where = tree().chevronRectangle(key);
        ASSERT_GT(where.get_width(), 0) << key;
        auto& area = tree().rowsArea();
        objectListPress(area, area.get_window(), where.get_x() + where.get_width() / 2.0,
                        where.get_y() + where.get_height() / 2.0);
        settle();
    }
    Gtk::Widget& listView() {
        auto* view = findWidget(window, "object-generator-list");
        EXPECT_NE(view, nullptr);
        return *view;
    }
    // The model is fetched from the list widget now in the window, so after a change of branch it
    // belongs to the new list.
    ObjectListModelBase& list() { return *objectListModelOf(listView()); }
    // Names in display order, after sorting and with the search applied: a search for one teacher
    // leaves one name here.
    std::vector<std::string> rowNames() {
        std::vector<std::string> names;
        for (const auto& row : list().rows()) names.push_back(row.name);
        return names;
    }
    // Gives the position in display order, or the number of rows if the name is not listed. Tests
    // use that: a result below rows().size() means present, one equal to it means absent.
    std::size_t rowOf(const std::string& name) {
        const auto names = rowNames();
        return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    }
    // The lookup runs again on each pump until the dialog exists and is mapped. The result stays
    // null if none opened, so callers assert on it before use.
    Gtk::Dialog* waitForDialog(const std::string& name) {
        Gtk::Dialog* dialog = nullptr;
        pumpUntil([&] { return (dialog = EntityFormFrame::openDialog(name)) != nullptr && dialog->get_mapped(); });
        pumpFor(150ms);
        return dialog;
    }
    // Clicks the confirm button, then waits for both the dialog to close and the list to stop
    // being busy. A closed dialog alone would not show that the list's own work is finished.
    void confirmDialog(Gtk::Dialog& dialog, const std::string& confirm, const std::string& dialogName) {
        auto* button = findWidget<Gtk::Button>(dialog, confirm);
        ASSERT_NE(button, nullptr);
        button->clicked();
        pumpUntil([&] { return EntityFormFrame::openDialog(dialogName) == nullptr && !list().busy(); });
        pumpFor(100ms);
    }
    // A press on the edit (slot 0) or delete icon of a row.
    void pressAction(std::size_t row, int slot) {
        auto* table = findWidget<Gtk::TreeView>(listView(), "object-list-table");
        ASSERT_NE(table, nullptr);
        Gtk::TreeModel::Path path;
        path.push_back(static_cast<int>(row));
        // A row outside the visible part would give a cell area outside it too, so the table
        // scrolls first and gets time to do so. This may change the table's scroll position.
        table->scroll_to_row(path);
        pumpFor(100ms);
        Gdk::Rectangle area;
        // The icons sit in the last column. The cell area is given in the coordinates of the bin
        // window, which excludes the headings, so the press is sent to that window.
        table->get_cell_area(path, *table->get_column(table->get_n_columns() - 1), area);
        // Icons are 28 pixels apart with the first centred near 18: slot 0 is pressed 18 pixels
        // into the cell, slot 1 at 46.
        objectListPress(*table, table->get_bin_window(), area.get_x() + 18 + slot * 28,
                        area.get_y() + area.get_height() / 2.0);
        pumpFor(100ms);
    }
    // Titles in the order the messages panel holds them; an empty result shows that nothing was
    // reported there.
    std::vector<std::string> messageTitles() {
        std::vector<std::string> titles;
        for (const auto& message : gui->messagesPanel().messages()) titles.push_back(message.title());
        return titles;
    }
    // Ends in the light theme, the one the constructor applied, so the steps after it run under
    // the same look as before.
    void bothThemes(Gtk::Widget& widget, const std::string& name) {
        theme.apply(false);
        pumpFor(250ms);
        objectListCapture(widget, name + "_light");
        theme.apply(true);
        pumpFor(250ms);
        objectListCapture(widget, name + "_dark");
        theme.apply(false);
        pumpFor(100ms);
    }
};

// Takes one teacher through add, a refused duplicate, rename and delete. The steps build on one
// another: the row count goes from 41 to 42, stays there, and ends at 41.
TEST_F(ObjectGeneratorListUiTest, TheTeachersListOfTheDemoSchoolAddsRenamesAndDeletes) {
    clickTree("branch:professors");
    ASSERT_NE(findWidget(window, "object-generator-list"), nullptr);
    EXPECT_EQ(findWidget(window, "object-generator-list")->get_mapped(), true);
    ASSERT_EQ(list().rows().size(), 41u);
    EXPECT_EQ(rowNames().front(), "Albert Camps");
    auto* table = findWidget<Gtk::TreeView>(listView(), "object-list-table");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(list().sortColumnIndex(), 0u);
    EXPECT_TRUE(table->get_column(0)->get_sort_indicator());
    bothThemes(window, "object_list_professors");

    auto* search = findWidget<Gtk::Entry>(listView(), "object-list-search");
    ASSERT_NE(search, nullptr);
    // Lower-case text finds "Anna Schmidt", so the search ignores case.
    search->set_text("schmidt");
    pumpFor(50ms);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Anna Schmidt"}));
    // The search must be cleared, since the row counts below are taken from the filtered rows.
    search->set_text("");
    pumpFor(50ms);

    // Add a new teacher through the real dialog.
    const auto add = [this] { findWidget<Gtk::Button>(listView(), "object-list-add")->clicked(); };
    add();
    auto* dialog = waitForDialog("professor-dialog");
    ASSERT_NE(dialog, nullptr);
    findWidget<Gtk::Entry>(*dialog, "professor-name")->set_text("Zoë Example");
    bothThemes(*dialog, "object_list_professor_dialog");
    confirmDialog(*dialog, "professor-confirm", "professor-dialog");
    ASSERT_EQ(list().rows().size(), 42u);
    EXPECT_EQ(rowNames().back(), "Zoë Example");
    // This shared pointer keeps the professor alive after the list deletes it, so its id can still
    // be read for the last lookup.
    std::shared_ptr<Professor> zoe;
    for (const auto& p : school->professors()) {
        if (p->getName() == "Zoë Example") zoe = p;
    }
    ASSERT_NE(zoe, nullptr);
    // The teacher's branch may be closed, so the tree is expanded before its row is looked up by
    // key.
    tree().expandAllButton().clicked();
    settle();
    EXPECT_NE(tree().frame().row("professor:" + std::to_string(zoe->id)), nullptr);

    // A taken name, typed and confirmed with the real keyboard and pointer: the dialog stays open
    // with what was typed, the message stands under the field, and the field has the focus again.
    add();
    dialog = waitForDialog("professor-dialog");
    ASSERT_NE(dialog, nullptr);
    {
        // Real input needs the dialog to have the focus before anything is typed. The block limits
        // the input object to this part; the later steps use made-up events again.
        ui_testing::XTestInput input;
        input.focus(*dialog);
        auto* typed = findWidget<Gtk::Entry>(*dialog, "professor-name");
        ASSERT_NE(typed, nullptr);
        input.click(*typed);
        // Differs from the existing "Anna Schmidt" in case and in the spaces around it, so a
        // refusal shows that neither makes a name unique. The message quotes the trimmed text,
        // while the field keeps the spaces.
        input.type(" anna schmidt ");
        input.click(*findWidget<Gtk::Button>(*dialog, "professor-confirm"));
        pumpFor(200ms);
        // Comparing pointers shows that it is the same dialog, not a new one opened in its place.
        EXPECT_EQ(EntityFormFrame::openDialog("professor-dialog"), dialog) << "the dialog stays open";
        EXPECT_EQ(typed->get_text(), " anna schmidt ") << "what was typed is kept";
        auto* error = findWidget<Gtk::Label>(*dialog, "professor-name-error");
        ASSERT_NE(error, nullptr);
        EXPECT_TRUE(error->get_visible());
        EXPECT_EQ(error->get_text(),
                  "A professor named \u201Canna schmidt\u201D already exists. Names must be unique.");
        EXPECT_TRUE(typed->has_focus()) << "the field takes the focus back";
        EXPECT_EQ(list().rows().size(), 42u);
        EXPECT_TRUE(messageTitles().empty()) << "no toast: the message is in the dialog";
        // Behind the dialog the teachers stay listed, not a blank page.
        auto* body = findWidget<Gtk::Stack>(window, "object-list-body");
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->get_visible_child_name(), "table");
        screenshot(window, "object_list_behind_dialog_light");
        bothThemes(*dialog, "object_list_professor_dialog_taken_name");
        // Cancel leaves the list as it was.
        auto* cancel = findWidget<Gtk::Button>(*dialog, "professor-dialog-cancel");
        ASSERT_NE(cancel, nullptr);
        input.click(*cancel);
        pumpUntil([&] { return EntityFormFrame::openDialog("professor-dialog") == nullptr && !list().busy(); });
        pumpFor(100ms);
        EXPECT_EQ(EntityFormFrame::openDialog("professor-dialog"), nullptr);
        EXPECT_EQ(list().rows().size(), 42u);
    }

    // Rename through the edit icon.
    pressAction(rowOf("Zoë Example"), 0);
    dialog = waitForDialog("professor-dialog");
    ASSERT_NE(dialog, nullptr);
    auto* name = findWidget<Gtk::Entry>(*dialog, "professor-name");
    EXPECT_EQ(name->get_text(), "Zoë Example");
    name->set_text("Zoë Renamed");
    confirmDialog(*dialog, "professor-confirm", "professor-dialog");
    EXPECT_EQ(zoe->getName(), "Zoë Renamed");
    // With 42 rows the last index is 41. A missing name would give 42, so this also proves that
    // the renamed teacher is listed.
    EXPECT_EQ(rowOf("Zoë Renamed"), 41u);

    // Delete through the delete icon and its question.
    pressAction(rowOf("Zoë Renamed"), 1);
    Gtk::Dialog* question = nullptr;
    // The question is looked up by widget name among all toplevels, and it must be mapped before
    // it can be captured.
    ASSERT_TRUE(pumpUntil([&] {
        for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
            if (top->get_name() == "object-list-delete-dialog" && top->get_mapped()) {
                question = dynamic_cast<Gtk::Dialog*>(top);
            }
        }
        return question != nullptr;
    }));
    pumpFor(150ms);
    EXPECT_EQ(findWidget<Gtk::Label>(*question, "object-list-delete-question")->get_text(),
              "Are you sure you want to delete this professor?");
    bothThemes(*question, "object_list_delete_question");
    findWidget<Gtk::Button>(*question, "object-list-delete-confirm")->clicked();
    // Waits for the deletion to finish and the row to go, because the click returns before the
    // list is necessarily up to date.
    pumpUntil([&] { return !list().busy() && list().rows().size() == 41u; });
    EXPECT_EQ(list().rows().size(), 41u);
    EXPECT_EQ(school->findProfessorById(zoe->id), nullptr);
    EXPECT_EQ(messageTitles().back(), "Professor deleted");
}

// Checks that what is chosen in a dialog reaches the model: a room's category, then a course
// group's full-week flag.
TEST_F(ObjectGeneratorListUiTest, RoomsJoinTheirCategoryAndACourseGroupsListAdds) {
    clickTree("branch:rooms");
    ASSERT_NE(findWidget(window, "object-generator-list"), nullptr);
    // The count is compared relative to its starting value, so the demo data's number of rooms
    // does not matter.
    const auto before = list().rows().size();
    findWidget<Gtk::Button>(listView(), "object-list-add")->clicked();
    auto* dialog = waitForDialog("room-dialog");
    ASSERT_NE(dialog, nullptr);
    findWidget<Gtk::Entry>(*dialog, "room-name")->set_text("Lab 3");
    auto* category = findWidget<Gtk::ComboBoxText>(*dialog, "room-category");
    ASSERT_NE(category, nullptr);
    category->set_active(1);  // the school's first category, "Lab"
    pumpFor(150ms);
    objectListCapture(*dialog, "object_list_room_dialog_light");
    confirmDialog(*dialog, "room-confirm", "room-dialog");
    EXPECT_EQ(list().rows().size(), before + 1);
    std::shared_ptr<RoomInstance> lab3;
    for (const auto& room : school->rooms()) {
        if (room->getName() == "Lab 3") lab3 = room;
    }
    ASSERT_NE(lab3, nullptr);
    const auto lab = school->roomCategories().front();
    ASSERT_EQ(lab->getName(), "Lab");
    // The category keeps its room ids as text, so the number is converted before the search.
    // Holding the list in a local makes begin and end come from the same container.
    const auto ids = lab->roomIDs();
    EXPECT_NE(std::find(ids.begin(), ids.end(), std::to_string(lab3->id)), ids.end());
    tree().expandAllButton().clicked();
    settle();
    EXPECT_NE(tree().frame().row("room:" + std::to_string(lab3->id)), nullptr);

    // A course's Groups node lists its groups; the dialog adds "Z" to it.
    const auto course = school->courses().front();
    // The key carries the course's id, since each course has its own groups node: a course with id
    // 7 gives "branch:groups:7".
    const std::string groupsKey = "branch:groups:" + std::to_string(course->id);
    // A height of 0 means the node is not on show. The courses branch has to open before the
    // course inside it has a chevron to press.
    if (tree().rowRectangle(groupsKey).get_height() <= 0) {
        clickChevron("branch:courses");
        clickChevron("course:" + std::to_string(course->id));
    }
    clickTree(groupsKey);
    ASSERT_NE(findWidget(window, "object-generator-list"), nullptr);
    // Proves that the list belongs to this very course, not to another one with as many groups.
    EXPECT_EQ(list().generator(), course);
    const auto groups = list().rows().size();
    EXPECT_EQ(groups, course->studentGroups().size());
    findWidget<Gtk::Button>(listView(), "object-list-add")->clicked();
    dialog = waitForDialog("student-group-dialog");
    ASSERT_NE(dialog, nullptr);
    findWidget<Gtk::Entry>(*dialog, "student-group-name")->set_text("Z");
    // A new group has a full week unless the box is cleared.
    auto* complete = findWidget<Gtk::CheckButton>(*dialog, "student-group-complete");
    ASSERT_NE(complete, nullptr);
    EXPECT_TRUE(complete->get_active());
    EXPECT_EQ(complete->get_label(), "Full week");
    bothThemes(*dialog, "object_list_group_dialog");
    complete->set_active(false);
    confirmDialog(*dialog, "student-group-confirm", "student-group-dialog");
    EXPECT_EQ(list().rows().size(), groups + 1);
    // The new group is appended, so back() is the one just made, and its flag must match the
    // cleared box.
    EXPECT_EQ(course->studentGroups().back()->getName(), "Z");
    EXPECT_FALSE(course->studentGroups().back()->complete);
    bothThemes(window, "object_list_groups");
}

TEST_F(ObjectGeneratorListUiTest, AnEditKeepsTheListWithItsSearchAndScroll) {
    clickTree("branch:professors");
    // Kept to compare addresses later: a rebuilt list would be another widget, even if it looked
    // the same.
    Gtk::Widget* shown = findWidget(window, "object-generator-list");
    ASSERT_NE(shown, nullptr);
    auto* table = findWidget<Gtk::TreeView>(*shown, "object-list-table");
    ASSERT_NE(table, nullptr);

    // An edit of the last row through the list: the tree sends its selection again, yet the same
    // list stays, scrolled where it was.
    const std::size_t last = list().rows().size() - 1;
    const std::string lastName = rowNames().back();
    pressAction(last, 0);
    const double scrolled = table->get_vadjustment()->get_value();
    // Pressing the last row's icon scrolled the table down. Without an offset above 0 the
    // comparison after the edit would also hold for a list that had jumped back to the top.
    ASSERT_GT(scrolled, 0.0);
    auto* dialog = waitForDialog("professor-dialog");
    ASSERT_NE(dialog, nullptr);
    // A suffix keeps the name sorted after the other teachers, so the row should stay at the same
    // index.
    findWidget<Gtk::Entry>(*dialog, "professor-name")->set_text(lastName + " Z");
    confirmDialog(*dialog, "professor-confirm", "professor-dialog");
    settle();
    EXPECT_EQ(findWidget(window, "object-generator-list"), shown);
    EXPECT_EQ(rowOf(lastName + " Z"), last);
    EXPECT_DOUBLE_EQ(table->get_vadjustment()->get_value(), scrolled);

    // A typed search outlives a change made elsewhere and the tree's next selection message.
    auto* search = findWidget<Gtk::Entry>(*shown, "object-list-search");
    ASSERT_NE(search, nullptr);
    search->set_text("schmidt");
    pumpFor(50ms);
    ASSERT_EQ(rowNames(), (std::vector<std::string>{"Anna Schmidt"}));
    // Added straight to the school, without the list's dialog, to stand for a change made
    // elsewhere. The list hears of it through the notification below.
    auto extra = std::make_shared<Professor>("Tom Schmidt");
    school->addProfessor(extra);
    environment->markAsChanged();
    school->notifyListeners();
    settle();
    clickTree("branch:professors");
    EXPECT_EQ(findWidget(window, "object-generator-list"), shown);
    EXPECT_EQ(search->get_text(), "schmidt");
    // The newcomer matches the kept search and appears, which shows that the list was read again
    // with the filter still applied.
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Anna Schmidt", "Tom Schmidt"}));
}

// Renames the first teacher in each of `turns` turns of the main loop, each turn posting the
// next, as a document's edit notifies over several turns; the school notifies every time. Runs
// the loop one turn at a time until the last, so that no frame comes between (the executor's
// turns outrank the frame clock's).
void renameOverTurns(GlibExecutor& executor, School& school, const std::string& stem, int turns) {
    // The posted calls refer to these locals, so the function must not return before the last of
    // them has run; the loop at the end sees to that.
    int done = 0;
    std::function<void()> rename = [&] {
        school.professors().front()->setName(stem + " " + std::to_string(done));
        school.notifyListeners();
        // Counting before the comparison makes the last turn post nothing. With 12 turns the names
        // run from "stem 0" to "stem 11", with 12 notifications.
        if (++done < turns) executor.post(rename);
    };
    executor.post(rename);
    while (done < turns) gtk_main_iteration_do(FALSE);
}

// Pumps until the window's frame clock has painted once more.
void pumpOneFrame(Gtk::Widget& window) {
    // The clock exists once the window is realised, so this needs a window that has been shown.
    GdkFrameClock* clock = gtk_widget_get_frame_clock(window.gobj());
    ASSERT_NE(clock, nullptr);
    bool painted = false;
    // The swapped form passes the flag's address as the handler's first argument, which lets a
    // plain function without captures set it.
    const gulong handler =
        g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](bool* flag) { *flag = true; }), &painted);
    // Asks for a paint even if nothing needs redrawing; otherwise the wait could last until
    // something else caused a frame.
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
    pumpUntil([&] { return painted; });
    // The handler points at a local, so it must be disconnected before the function returns.
    g_signal_handler_disconnect(clock, handler);
}

TEST_F(ObjectGeneratorListUiTest, NotificationsOverManyTurnsReadTheListOnceInTheNextFrameAndNotWhileHidden) {
    clickTree("branch:professors");
    ASSERT_NE(findWidget(window, "object-generator-list"), nullptr);
    // The tree hears of the window's new selection with the document's next notification, and
    // sends it once more then.
    school->notifyListeners();
    settle();
    // Taken after the extra selection message has been dealt with, so the counts below measure the
    // renames alone.
    const std::size_t before = list().refreshCount();

    renameOverTurns(executor, *school, "Turned", 12);
    // No frame has run during the 12 notifications, so the list has not been read yet.
    EXPECT_EQ(list().refreshCount(), before);
    pumpOneFrame(window);
    // The 12 notifications share one read in the frame. Finding "Turned 11", the last name given,
    // shows that the read came after all the renames.
    EXPECT_EQ(list().refreshCount(), before + 1);
    EXPECT_LT(rowOf("Turned 11"), list().rows().size());
    // Several more frames may pass in this time, and none of them may add a read.
    pumpFor(60ms);
    EXPECT_EQ(list().refreshCount(), before + 1);

    // Off the screen the list reads nothing, however many frames pass; shown again, it reads once.
    listView().hide();
    renameOverTurns(executor, *school, "Hidden", 12);
    pumpFor(100ms);
    EXPECT_EQ(list().refreshCount(), before + 1);
    // Equal to the row count means not found: the hidden list still holds the names from its
    // previous read.
    EXPECT_EQ(rowOf("Hidden 11"), list().rows().size());
    listView().show();
    pumpOneFrame(window);
    // Showing the list makes up for the 12 missed notifications with a single read, so the total
    // is two above the starting count.
    EXPECT_EQ(list().refreshCount(), before + 2);
    EXPECT_LT(rowOf("Hidden 11"), list().rows().size());
    pumpFor(60ms);
    EXPECT_EQ(list().refreshCount(), before + 2);
}

// Visits the branches in one window, so each list also has to replace the one before it. The table
// checked afterwards belongs to the last branch, the meetings.
TEST_F(ObjectGeneratorListUiTest, EveryListNodeShowsItsList) {
    for (const std::string key : {"branch:courses", "branch:professors", "branch:rooms", "branch:meetings"}) {
        clickTree(key);
        EXPECT_NE(findWidget(window, "object-generator-list"), nullptr) << key;
    }
    auto* table = findWidget<Gtk::TreeView>(listView(), "object-list-table");
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->get_headers_visible());
    // GTK draws a column's heading as a button of its own. Checking that it is mapped and more
    // than 10 pixels high shows that the headings take up room on screen, which the visibility
    // property alone does not.
    GtkWidget* heading = gtk_tree_view_column_get_button(table->get_column(0)->gobj());
    ASSERT_NE(heading, nullptr);
    EXPECT_TRUE(gtk_widget_get_mapped(heading));
    EXPECT_GT(gtk_widget_get_allocated_height(heading), 10);
    bothThemes(window, "object_list_meetings");
}

}  // namespace
}  // namespace morvalen
