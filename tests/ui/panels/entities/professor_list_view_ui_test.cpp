/*
 * Shows the teachers list in a real window and checks what it contains and how it answers the
 * pointer and the search field. The fixture fills a box through ProfessorListView::fill, and the
 * tests find the resulting widgets by name. Rows are read from the list's model, while tooltips
 * are asked for at positions worked out from the table's cells. Both depend on fillAndShow having
 * run first, so that the widgets exist and are laid out.
 */
#include "ui/panels/entities/professor_list_view.h"

#include <gtkmm.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "environment/data_environment.h"
#include "messaging/message_bus.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "support/object_list_school.h"
#include "ui/platform/glib_executor.h"
#include "ui/theme/theme_provider.h"
#include "ui/ui_test_support.h"
#include "ui/widgets/object_generator_list.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using ui_testing::findWidget;
using ui_testing::pumpFor;
using ui_testing::pumpUntil;
using ui_testing::screenshot;

// The window as the display shows it: drawn offscreen, the table would lose its headings, which
// live in a window of their own.
void professorListViewCapture(Gtk::Window& window, const std::string& name) {
    // Saving a picture does not create missing folders, so the directory has to be there first.
    std::filesystem::create_directories(MV_SCREENSHOT_DIR);
    GdkPixbuf* picture = gdk_pixbuf_get_from_window(window.get_window()->gobj(), 0, 0, window.get_allocated_width(),
                                                    window.get_allocated_height());
    // GDK returns null when it cannot read the window's pixels; the offscreen drawing then stands
    // in.
    if (picture == nullptr) {
        screenshot(window, name);
        return;
    }
    const std::string path = (std::filesystem::path(MV_SCREENSHOT_DIR) / (name + ".png")).string();
    // No error pointer is passed, so a picture that cannot be written does not fail the test.
    gdk_pixbuf_save(picture, path.c_str(), "png", nullptr, nullptr);
    // The pixbuf belongs to the caller and has to be released here.
    g_object_unref(picture);
}

// Members are built from top to bottom, so the executor and the school exist before the
// environment that takes them. The destructor body runs before any member is destroyed: it empties
// the window and disposes of the environment while all of them are still alive.
struct ProfessorListViewUiTest : ::testing::Test {
    GlibExecutor executor;
    ThemeProvider theme;
    std::shared_ptr<School> school = testing::objectListSchool();
    std::shared_ptr<DataEnvironment> environment = std::make_shared<DataEnvironment>(executor, "teachers.mvx", school);
    Gtk::Window window;
    Gtk::Box place{Gtk::ORIENTATION_VERTICAL, 0};
    // Silences the log while a test runs. setWriter hands back the writer it replaces, which the
    // destructor puts back so that later tests log as before.
    LogSink::Writer previous = LogSink::setWriter([](std::string_view) {});

    ProfessorListViewUiTest() {
        theme.apply(false);
        window.set_default_size(1000, 600);
        place.set_name("professor-list-place");
        window.add(place);
    }
    ~ProfessorListViewUiTest() override {
        window.remove();
        environment->dispose();
        LogSink::setWriter(previous);
    }

    // Waits until the window is mapped and then a little longer, because cell areas and sizes mean
    // nothing before the first layout.
    Gtk::Widget& fillAndShow() {
        ProfessorListView::fill(place, environment, MessageBus::local());
        window.show_all();
        pumpUntil([&] { return window.get_mapped(); });
        pumpFor(150ms);
        auto* view = findWidget(place, "object-generator-list");
        EXPECT_NE(view, nullptr);
        return *view;
    }
    // Keeps the order of the rows, so comparing the result also checks the sorting.
    static std::vector<std::string> namesOf(ObjectListModelBase& list) {
        std::vector<std::string> names;
        for (const auto& row : list.rows()) names.push_back(row.name);
        return names;
    }
};

TEST_F(ProfessorListViewUiTest, FillsItsPlaceWithTheTeachersListThatFollowsTheDocument) {
    Gtk::Widget& view = fillAndShow();
    ASSERT_EQ(place.get_children().size(), 1u);
    EXPECT_EQ(place.get_children().front(), &view);
    EXPECT_EQ(view.get_margin_top(), 16);
    EXPECT_EQ(view.get_margin_bottom(), 16);
    EXPECT_EQ(view.get_margin_start(), 16);
    EXPECT_EQ(view.get_margin_end(), 16);
    EXPECT_TRUE(view.get_mapped());
    ObjectListModelBase* list = objectListModelOf(view);
    ASSERT_NE(list, nullptr);
    // Without any tree selection: the school's teachers, by name.
    EXPECT_EQ(namesOf(*list), (std::vector<std::string>{"Anna Schmidt", "Bo", "Cy"}));
    professorListViewCapture(window, "professor_list_view_light");
    theme.apply(true);
    pumpFor(250ms);
    professorListViewCapture(window, "professor_list_view_dark");
    theme.apply(false);

    // A teacher the document gains elsewhere appears after the next idle refresh.
    auto added = std::make_shared<Professor>("Ada");
    school->addProfessor(added);
    // The list is told of the change here and refreshes later from the main loop, so the test has
    // to pump until the fourth row arrives.
    school->notifyListeners();
    ASSERT_TRUE(pumpUntil([&] { return list->rows().size() == 4u; }));
    // "Ada" sorts before "Anna Schmidt", so the new teacher must come first and not at the end.
    EXPECT_EQ(namesOf(*list).front(), "Ada");
}

TEST_F(ProfessorListViewUiTest, TheTableTellsWhatTheEditAndDeleteIconsDoAndTheSearchItsClearIcon) {
    Gtk::Widget& view = fillAndShow();
    auto* table = findWidget<Gtk::TreeView>(view, "object-list-table");
    ASSERT_NE(table, nullptr);
    Gtk::TreeModel::Path path;
    // Row 1 is the second row; the checks use its height and position.
    path.push_back(1);
    Gdk::Rectangle actions;
    table->get_cell_area(path, *table->get_column(table->get_n_columns() - 1), actions);
    Gdk::Rectangle name;
    table->get_cell_area(path, *table->get_column(0), name);
    ASSERT_GT(actions.get_height(), 0);
    // Cell areas are measured from the table's inner window, which leaves out the headings, while
    // the tooltip lookup takes widget coordinates. Without the conversion each point would be off
    // by the height of the headings.
    const auto at = [&](int binX, int binY) {
        int x = 0, y = 0;
        table->convert_bin_window_to_widget_coords(binX, binY, x, y);
        return objectListTooltipAt(view, x, y);
    };
    const int middle = actions.get_y() + actions.get_height() / 2;
    struct Case {
        int x;
        std::optional<std::string> tooltip;
    };
    // The edit icon is hit 18 pixels into the actions cell and the delete icon 28 further on, at
    // 46. The last two points lie near the cell's right edge, past the icons, and in the name
    // column, where no tooltip is expected.
    const std::vector<Case> cases = {
        {actions.get_x() + 18, "Edit professor"},
        {actions.get_x() + 18 + 28, "Delete professor"},
        {actions.get_x() + actions.get_width() - 2, std::nullopt},
        {name.get_x() + name.get_width() / 2, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(at(c.x, middle), c.tooltip) << c.x;
    // Below the last row: no row, no tooltip.
    EXPECT_EQ(at(actions.get_x() + 18, actions.get_y() + 10 * actions.get_height()), std::nullopt);

    auto* search = findWidget<Gtk::Entry>(view, "object-list-search");
    ASSERT_NE(search, nullptr);
    // The clear icon exists only while there is text to clear: the icon name is empty before
    // typing and set after "an" is entered.
    EXPECT_EQ(search->get_icon_name(Gtk::ENTRY_ICON_SECONDARY), "");
    search->set_text("an");
    pumpFor(50ms);
    EXPECT_NE(search->get_icon_name(Gtk::ENTRY_ICON_SECONDARY), "");
    EXPECT_EQ(search->get_icon_tooltip_text(Gtk::ENTRY_ICON_SECONDARY), "Clear search");
}

}  // namespace
}  // namespace morvalen
