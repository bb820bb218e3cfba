// A school built by hand in the real window, only with the pointer and the keyboard (XTest): from
// registration and an empty document through the week, teachers, rooms, the course with its
// groups and lectures, their teachers and rooms, wishes, a refused synchronisation and a relation
// to the check; saved, closed, opened again and read back.

#include <gtkmm.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/account_startup_services.h"
#include "config/api_config.h"
#include "environment/data_environment.h"
#include "environment/gui_environment.h"
#include "feedback/timetable_problem.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/professor.h"
#include "objects/relations/lecture_relation.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/shell_services.h"
#include "objects/student_group.h"
#include "objects/wisher.h"
#include "runner/runner_plugins.h"
#include "services/auth/certificate_pinning.h"
#include "services/auth/system_host_resolver.h"
#include "services/storage/json_file_store.h"
#include "solver_cpsat/native_bootstrap.h"
#include "solver_cpsat/oss_licenses.h"
#include "support/local_backend.h"
#include "support/memory_token_store.h"
#include "ui/app_shell.h"
#include "ui/editors/time_collection_editor.h"
#include "ui/editors/time_collection_grid_editor.h"
#include "ui/editors/time_grid_geometry.h"
#include "ui/panels/planning/wish_grid_widget.h"
#include "ui/panels/planning/wishes_panel_view.h"
#include "ui/platform/glib_executor.h"
#include "ui/theme/theme_provider.h"
#include "ui/ui_test_support.h"
#include "ui/widgets/school_tree_view.h"

// Last: it pulls in Xlib.
#include "ui/xtest_input.h"

namespace morvalen {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ui_testing::pumpFor;
using ui_testing::pumpUntil;
using ui_testing::XTestInput;

// The runner's window manager, except that closing for good only hides the test's window.
class WalkWindowManager : public runner::GtkWindowManager {
public:
    explicit WalkWindowManager(Gtk::Window& window) : GtkWindowManager(window.gobj(), nullptr), _window(window) {}
    void destroy() override { _window.hide(); }

private:
    Gtk::Window& _window;
};

// The visible text of a widget: a label's, a button's label, an entry's.
std::string walkTextOf(Gtk::Widget& widget) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) return label->get_text();
    if (auto* button = dynamic_cast<Gtk::Button*>(&widget)) {
        if (!button->get_label().empty()) return button->get_label();
    }
    if (auto* entry = dynamic_cast<Gtk::Entry*>(&widget)) return entry->get_text();
    return "";
}

bool walkShown(Gtk::Widget& widget) {
    return widget.get_mapped() && widget.get_allocated_width() > 1;
}

// Every shown widget under root, depth first.
void walkEach(Gtk::Widget& root, const std::function<void(Gtk::Widget&)>& visit) {
    if (!root.get_mapped()) return;
    visit(root);
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) walkEach(*child, visit);
    }
}

std::vector<Gtk::Window*> walkShownWindows() {
    std::vector<Gtk::Window*> shown;
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        if (window->get_mapped()) shown.push_back(window);
    }
    return shown;
}

// For finding one's way in a screen while writing the walk.
void walkDump(Gtk::Widget& root, int depth = 0) {
    if (!root.get_mapped()) return;
    const auto allocation = root.get_allocation();
    std::fprintf(stderr, "%*s%s name=%s text=\"%s\" %dx%d+%d+%d%s\n", depth * 2, "", G_OBJECT_TYPE_NAME(root.gobj()),
                 root.get_name().c_str(), walkTextOf(root).c_str(), allocation.get_width(), allocation.get_height(),
                 allocation.get_x(), allocation.get_y(), root.get_sensitive() ? "" : " insensitive");
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) walkDump(*child, depth + 1);
    }
}

std::set<std::string> walkNames(const auto& objects) {
    std::set<std::string> names;
    for (const auto& object : objects) names.insert(object->getName());
    return names;
}

// The reopened document holds what the walk made, read through the program's own model.
void walkExpectTheSchool(School& school) {
    EXPECT_EQ(school.getName(), "Riverside School");
    EXPECT_EQ(walkNames(school.professors()), (std::set<std::string>{"Ada Lovelace", "Alan Turing", "Grace Hopper"}));
    EXPECT_EQ(walkNames(school.rooms()), (std::set<std::string>{"Lab", "Room 1", "Room 2"}));
    ASSERT_EQ(school.courses().size(), 1u);
    const auto course = school.courses().front();
    EXPECT_EQ(course->getName(), "Year 7");
    EXPECT_EQ(walkNames(course->studentGroups()), (std::set<std::string>{"7A", "7B"}));
    const std::map<std::string, std::pair<std::int64_t, std::vector<std::int64_t>>> lectures{
        {"Maths", {4, {1, 1, 2}}}, {"Science", {3, {1, 2}}}, {"English", {3, {1, 1, 1}}}};
    // Besides the school's Lunch and Break pseudo-lectures.
    std::set<std::string> made;
    for (const auto& lecture : course->courseLectures()) {
        const auto wanted = lectures.find(lecture->getName());
        if (wanted == lectures.end()) continue;
        made.insert(lecture->getName());
        EXPECT_EQ(lecture->getSessionsPerWeek(), wanted->second.first) << lecture->getName();
        auto distribution = lecture->getDistribution();
        std::sort(distribution.begin(), distribution.end());
        EXPECT_EQ(distribution, wanted->second.second) << lecture->getName();
    }
    EXPECT_EQ(made, (std::set<std::string>{"Maths", "Science", "English"}));
    const std::map<std::string, std::string> teachers{
        {"Maths", "Ada Lovelace"}, {"Science", "Grace Hopper"}, {"English", "Alan Turing"}};
    int groupLectures = 0;
    for (const auto& lecture : school.getGroupLectures()) {
        const auto owner = lecture->courseLecture();
        if (owner == nullptr || !teachers.count(owner->getName())) continue;
        ++groupLectures;
        EXPECT_EQ(walkNames(lecture->getProfessors()), (std::set<std::string>{teachers.at(owner->getName())}))
            << owner->getName() << " of " << lecture->studentGroup()->getName();
        const std::map<std::string, std::string> rooms{{"Maths", "Room 1"}, {"Science", "Lab"}, {"English", "Room 2"}};
        EXPECT_EQ(walkNames(lecture->getAssignedRooms()), (std::set<std::string>{rooms.at(owner->getName())}))
            << owner->getName();
        if (owner->getName() == "English") {
            EXPECT_EQ(lecture->numSynchronisations, 0);
        }
        // One session per piece of the distribution.
        EXPECT_EQ(lecture->getSessions().size(), lectures.at(owner->getName()).second.size()) << owner->getName();
    }
    EXPECT_EQ(groupLectures, 6);
    for (const auto& teacher : school.professors()) {
        if (teacher->getName() == "Ada Lovelace") {
            const auto collection = school.getTimeCollection();
            for (int slot = 0; slot < collection->getNumSlots(4); ++slot) {
                if (collection->getSlotType(4, slot) == 0) {
                    EXPECT_EQ(teacher->getWisher()->getWish(4, slot), 2) << slot;
                }
            }
        }
    }
    // The relation between the two lectures, kept from each side.
    ASSERT_FALSE(school.lectureRelations().empty());
    for (const auto& relation : school.lectureRelations()) EXPECT_EQ(relation->className(), "NeverSameDayRelation");
}

struct HandBuiltSchoolWalkTest : ::testing::Test {
    fs::path home = fs::temp_directory_path() / ("mv-walk-" + std::to_string(::getpid()));
    testing::LocalBackend backend;
    Gtk::Window window;
    Gtk::EventBox container;
    std::unique_ptr<WalkWindowManager> windowManager;
    std::unique_ptr<runner::GdkScreenRetriever> screens;
    std::unique_ptr<AppShell> shell;
    XTestInput input;
    std::string shotPrefix = "walk/";
    int shotNumber = 0;

    void SetUp() override {
        fs::remove_all(home);
        fs::create_directories(home);
        ASSERT_TRUE(backend.start(home));
        setApiBaseUrlForTesting(backend.baseUrl);
        window.set_title("morvalen_timetable");
        window.set_default_size(1280, 720);
        window.move(0, 0);
        container.show();
        window.add(container);
        gtk_widget_realize(GTK_WIDGET(window.gobj()));
        windowManager = std::make_unique<WalkWindowManager>(window);
        screens = std::make_unique<runner::GdkScreenRetriever>(window.gobj());
        AppShellOptions options;
        options.assetsDirectory = std::string(MV_BUILD_DIR) + "/assets";
        auto preferences = std::make_shared<std::shared_ptr<KeyValueStore>>();
        const fs::path preferencesFile = home / "preferences.json";
        options.openStore = [preferences, preferencesFile] {
            *preferences = std::make_shared<JsonFileStore>(preferencesFile.string());
            return *preferences;
        };
        options.makeServices = [preferences](GlibExecutor& executor) {
            AccountPlatform platform;
            platform.preferences = [preferences] { return *preferences; };
            platform.openTokenStore = []() -> Task<std::unique_ptr<TokenStore>> {
                co_return std::make_unique<testing::MemoryTokenStore>();
            };
            platform.transport = CertificatePinning::createClient(executor);
            platform.resolver = std::make_unique<SystemHostResolver>(executor);
            platform.backendHost = "127.0.0.1";
            return std::make_unique<AccountStartupServices>(executor, std::move(platform));
        };
        options.wiring = StartupWiring{[] { registerNativeCpSat(); }, [] { registerNativeSolverLicenses(); },
                                       [] { shell::installLectureSessionFactory(); }};
        shell = std::make_unique<AppShell>(window, container, *windowManager, *screens, std::move(options));
    }
    void TearDown() override {
        shell.reset();
        setApiBaseUrlForTesting("");
        backend.stop();
        fs::remove_all(home);
    }

    // The first shown widget of type W in any shown window whose text is text.
    template <typename W = Gtk::Widget>
    W* find(const std::string& text, Gtk::Widget* under = nullptr) {
        W* found = nullptr;
        const auto look = [&](Gtk::Widget& root) {
            walkEach(root, [&](Gtk::Widget& widget) {
                if (found != nullptr) return;
                if (auto* typed = dynamic_cast<W*>(&widget); typed && walkShown(widget) && walkTextOf(widget) == text)
                    found = typed;
            });
        };
        if (under != nullptr) {
            look(*under);
        } else {
            for (Gtk::Window* shown : walkShownWindows()) look(*shown);
        }
        return found;
    }
    template <typename W = Gtk::Widget>
    W* findNamed(const std::string& name) {
        for (Gtk::Window* shown : walkShownWindows()) {
            if (auto* found = ui_testing::findWidget<W>(*shown, name); found && walkShown(*found)) return found;
        }
        return nullptr;
    }
    template <typename W = Gtk::Widget>
    W* await(const std::function<W*()>& look, const std::string& what, std::chrono::milliseconds limit = 20s) {
        W* found = nullptr;
        pumpUntil([&] { return (found = look()) != nullptr; }, limit);
        EXPECT_NE(found, nullptr) << "not shown: " << what;
        if (found == nullptr) {
            for (Gtk::Window* shown : walkShownWindows()) walkDump(*shown);
        }
        return found;
    }
    template <typename W = Gtk::Widget>
    W* awaitText(const std::string& text, std::chrono::milliseconds limit = 20s) {
        return await<W>([&] { return find<W>(text); }, text, limit);
    }
    template <typename W = Gtk::Widget>
    W* awaitNamed(const std::string& name, std::chrono::milliseconds limit = 20s) {
        return await<W>([&] { return findNamed<W>(name); }, name, limit);
    }
    // Clicks the shown button (or any widget) that reads text; false when none shows.
    bool clickText(const std::string& text) {
        auto* widget = awaitText(text);
        if (widget == nullptr) return false;
        input.click(*widget);
        pumpFor(100ms);
        return true;
    }
    bool clickNamed(const std::string& name) {
        auto* widget = awaitNamed(name);
        if (widget == nullptr) return false;
        input.click(*widget);
        pumpFor(100ms);
        return true;
    }
    // Clicks into the entry and replaces what it holds with text, typed.
    void typeInto(Gtk::Widget& entry, const std::string& text) {
        auto* toplevel = dynamic_cast<Gtk::Window*>(entry.get_toplevel());
        if (toplevel != nullptr) input.focus(*toplevel);
        input.click(entry);
        input.key(XK_a, true);
        input.type(text);
    }
    // The top-most shown window other than the main one (a dialog), if any.
    Gtk::Window* shownDialog() {
        Gtk::Window* dialog = nullptr;
        for (Gtk::Window* shown : walkShownWindows()) {
            if (shown != &window && shown->get_window()) dialog = shown;
        }
        return dialog;
    }
    // No screen may say that it is missing.
    void expectNothingMissing(const std::string& where) {
        for (Gtk::Window* shown : walkShownWindows()) {
            walkEach(*shown, [&](Gtk::Widget& widget) {
                EXPECT_EQ(walkTextOf(widget).find("Not yet implemented"), std::string::npos)
                    << where << ": " << G_OBJECT_TYPE_NAME(widget.gobj());
            });
        }
    }
    // The main window (or the dialog on top) into screenshots/walk/NN-name.png.
    void shoot(const std::string& name, Gtk::Widget* what = nullptr) {
        pumpFor(150ms);
        expectNothingMissing(name);
        char number[16];
        std::snprintf(number, sizeof number, "%02d-", ++shotNumber);
        fs::create_directories(fs::path(MV_SCREENSHOT_DIR) / "walk" / "dark");
        ui_testing::screenshot(what != nullptr ? *what : window, shotPrefix + number + name);
    }
    // A key screen: light, then once more in dark.
    void shootBoth(const std::string& name, Gtk::Widget* what = nullptr) {
        shoot(name, what);
        shell->theme().apply(true);
        pumpFor(300ms);
        ui_testing::screenshot(what != nullptr ? *what : window, shotPrefix + "dark/" + name);
        shell->theme().apply(false);
        pumpFor(200ms);
    }
    void button(bool down) {
        XTestFakeButtonEvent(gdk_x11_display_get_xdisplay(gdk_display_get_default()), 1, down ? 1 : 0, 0);
        XFlush(gdk_x11_display_get_xdisplay(gdk_display_get_default()));
        pumpFor(60ms);
    }
    void clickAt(Gtk::Widget& widget, double x, double y) {
        input.moveTo(widget, x, y);
        button(true);
        button(false);
        pumpFor(100ms);
    }
    SchoolTreeView* tree() {
        SchoolTreeView* found = nullptr;
        walkEach(window, [&](Gtk::Widget& widget) {
            if (found == nullptr) found = dynamic_cast<SchoolTreeView*>(&widget);
        });
        return found;
    }
    // The key of the tree's row that reads label (under a row whose key starts with within).
    std::vector<std::string> treeKeys(const std::string& label, const std::string& prefix) {
        std::vector<std::string> keys;
        if (auto* view = tree()) {
            view->refreshNow();
            for (const auto& row : view->frame().rows) {
                if (row.label == label && row.key.rfind(prefix, 0) == 0) keys.push_back(row.key);
            }
        }
        return keys;
    }
    // The first shown widget whose name starts with prefix.
    Gtk::Widget* findNamePrefix(const std::string& prefix) {
        Gtk::Widget* found = nullptr;
        for (Gtk::Window* shown : walkShownWindows()) {
            walkEach(*shown, [&](Gtk::Widget& widget) {
                if (found == nullptr && walkShown(widget) && widget.get_name().rfind(prefix, 0) == 0) found = &widget;
            });
        }
        return found;
    }
    std::string treeKey(const std::string& label, const std::string& prefix = "") {
        auto* view = tree();
        if (view == nullptr) return "";
        view->refreshNow();
        for (const auto& row : view->frame().rows) {
            if (row.label == label && row.key.rfind(prefix, 0) == 0) return row.key;
        }
        return "";
    }
    // A click on the tree's row of that key, off its chevron.
    bool clickTreeRow(const std::string& key, bool control = false) {
        auto* view = tree();
        EXPECT_NE(view, nullptr);
        if (view == nullptr) return false;
        view->refreshNow();
        const auto where = view->rowRectangle(key);
        EXPECT_GT(where.get_height(), 0) << key;
        if (where.get_height() <= 0) return false;
        Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
        const KeyCode controlKey = XKeysymToKeycode(display, XK_Control_L);
        if (control) XTestFakeKeyEvent(display, controlKey, True, 0);
        clickAt(view->rowsArea(), where.get_x() + where.get_width() * 0.6, where.get_y() + where.get_height() / 2.0);
        if (control) XTestFakeKeyEvent(display, controlKey, False, 0);
        XFlush(display);
        pumpFor(300ms);
        return true;
    }
    bool openTreeRow(const std::string& key) {
        auto* view = tree();
        if (view == nullptr) return false;
        view->refreshNow();
        const auto chevron = [&] {
            view->refreshNow();
            const auto* row = view->frame().row(key);
            return row != nullptr ? row->chevron : TreeChevron::none;
        };
        if (chevron() == TreeChevron::open) return true;
        const auto where = view->chevronRectangle(key);
        EXPECT_GT(where.get_width(), 0) << "no chevron on the row " << key;
        if (where.get_width() <= 0) {
            for (const auto& row : view->frame().rows) std::fprintf(stderr, "tree row %s\n", row.key.c_str());
            return false;
        }
        clickAt(view->rowsArea(), where.get_x() + where.get_width() / 2.0, where.get_y() + where.get_height() / 2.0);
        EXPECT_TRUE(pumpUntil([&] { return chevron() == TreeChevron::open; }, 5s)) << key << " stays closed";
        pumpFor(200ms);
        return true;
    }
    // The entries of a combo box, as shown.
    static std::vector<std::string> comboEntries(Gtk::ComboBox& combo) {
        std::vector<std::string> entries;
        auto model = combo.get_model();
        if (!model) return entries;
        for (const auto& row : model->children()) {
            Glib::ustring text;
            row.get_value(0, text);
            entries.push_back(text);
        }
        return entries;
    }
    // Chooses the combo's first entry that fits, in its pop-up menu with the arrow keys.
    bool chooseInCombo(const std::string& name, const std::function<bool(const std::string&)>& fits) {
        auto* combo = awaitNamed<Gtk::ComboBox>(name);
        if (combo == nullptr) return false;
        const auto entries = comboEntries(*combo);
        int target = -1;
        for (std::size_t i = 0; i < entries.size() && target < 0; ++i) {
            if (fits(entries[i])) target = static_cast<int>(i);
        }
        EXPECT_GE(target, 0) << name << ": no fitting entry among " << ::testing::PrintToString(entries);
        if (target < 0) return false;
        const int active = combo->get_active_row_number();
        if (active == target) return true;
        input.click(*combo);
        // The pop-up menu attached to the combo: its items follow the entries.
        Gtk::Menu* menu = nullptr;
        pumpUntil([&] {
            for (Gtk::Window* shown : walkShownWindows()) {
                walkEach(*shown, [&](Gtk::Widget& widget) {
                    auto* candidate = dynamic_cast<Gtk::Menu*>(&widget);
                    if (candidate != nullptr && candidate->get_attach_widget() == combo) menu = candidate;
                });
            }
            return menu != nullptr;
        });
        EXPECT_NE(menu, nullptr) << name << ": no pop-up";
        if (menu == nullptr) return false;
        pumpFor(300ms);
        std::vector<Gtk::MenuItem*> items;
        for (Gtk::Widget* child : menu->get_children()) {
            if (auto* item = dynamic_cast<Gtk::MenuItem*>(child)) items.push_back(item);
        }
        EXPECT_EQ(items.size(), entries.size()) << name;
        if (static_cast<std::size_t>(target) >= items.size()) return false;
        input.click(*items[static_cast<std::size_t>(target)]);
        pumpFor(300ms);
        auto* after = findNamed<Gtk::ComboBox>(name);
        const bool done = after != nullptr && after->get_active_row_number() == target;
        EXPECT_TRUE(done) << name << " wanted " << entries[static_cast<std::size_t>(target)];
        return done;
    }
    // Types into the named entry of the dialog on top and confirms it with its named button.
    void fillAndConfirm(const std::string& dialogName, const std::vector<std::pair<std::string, std::string>>& fields,
                        const std::string& confirm, const std::string& shotName = "") {
        Gtk::Window* dialog = await<Gtk::Window>(
            [&]() -> Gtk::Window* {
                for (Gtk::Window* shown : walkShownWindows()) {
                    if (shown->get_name() == dialogName) return shown;
                }
                return nullptr;
            },
            dialogName);
        ASSERT_NE(dialog, nullptr);
        pumpFor(200ms);
        for (const auto& [field, text] : fields) {
            auto* entry = ui_testing::findWidget<Gtk::Entry>(*dialog, field);
            ASSERT_NE(entry, nullptr) << field;
            typeInto(*entry, text);
        }
        if (!shotName.empty()) shoot(shotName, dialog);
        auto* button = ui_testing::findWidget<Gtk::Widget>(*dialog, confirm);
        ASSERT_NE(button, nullptr) << confirm;
        input.click(*button);
        ASSERT_TRUE(pumpUntil([&] {
            for (Gtk::Window* shown : walkShownWindows()) {
                if (shown->get_name() == dialogName) return false;
            }
            return true;
        })) << dialogName
            << " stays open";
        pumpFor(300ms);
    }
    std::vector<std::string> messageTitles() {
        std::vector<std::string> titles;
        for (const auto& message : shell->gui().messagesPanel().messages()) titles.push_back(message.title());
        return titles;
    }
    // A click on the tab of the shown notebook whose label reads title.
    bool clickTab(const std::string& title) {
        Gtk::Widget* label = await<Gtk::Widget>(
            [&]() -> Gtk::Widget* {
                Gtk::Widget* found = nullptr;
                walkEach(window, [&](Gtk::Widget& widget) {
                    auto* notebook = dynamic_cast<Gtk::Notebook*>(&widget);
                    if (found != nullptr || notebook == nullptr) return;
                    for (int page = 0; page < notebook->get_n_pages(); ++page) {
                        Gtk::Widget* tab = notebook->get_tab_label(*notebook->get_nth_page(page));
                        if (tab == nullptr || !tab->get_mapped()) continue;
                        if (auto* text = find<Gtk::Label>(title, tab)) found = text;
                    }
                });
                return found;
            },
            "tab " + title);
        if (label == nullptr) return false;
        input.click(*label);
        pumpFor(400ms);
        return true;
    }
    void dumpAll() {
        for (Gtk::Window* shown : walkShownWindows()) walkDump(*shown);
    }
};

TEST_F(HandBuiltSchoolWalkTest, ASchoolMadeFromNothingWithPointerAndKeysIsCheckedSavedAndReopened) {
    const auto started = std::chrono::steady_clock::now();
    shell->theme().apply(false);
    shell->start();
    ASSERT_TRUE(pumpUntil([&] { return shell->stage() == "root"; }, 40s));
    pumpFor(500ms);
    input.focus(window);

    // 1. Registered at the stand-in back end, the welcome screen, a new document named by hand.
    ASSERT_TRUE(clickNamed("login-sign-up"));
    ASSERT_NE(awaitNamed("register-name"), nullptr);
    for (const auto& [field, text] :
         std::vector<std::pair<std::string, std::string>>{{"register-name", "Ada"},
                                                          {"register-surname", "Lovelace"},
                                                          {"register-email", "head@riverside.test"},
                                                          {"register-password", "Sturdy-Pass1"},
                                                          {"register-confirmation", "Sturdy-Pass1"},
                                                          {"register-schoolName", "Riverside School"}}) {
        auto* entry = awaitNamed<Gtk::Entry>(field);
        ASSERT_NE(entry, nullptr);
        typeInto(*entry, text);
        EXPECT_EQ(entry->get_text(), text) << field;
    }
    shoot("registration");
    ASSERT_TRUE(clickNamed("register-submit"));
    ASSERT_NE(awaitNamed("welcome-new-document", 60s), nullptr);
    pumpFor(300ms);
    shootBoth("welcome");
    ASSERT_TRUE(clickNamed("welcome-new-document"));
    if (auto* name = findNamed<Gtk::Entry>("school-name-entry")) {
        typeInto(*name, "Riverside School");
        shoot("school-name", shownDialog());
        input.key(XK_Return);
    }
    ASSERT_NE(await<SchoolTreeView>([&] { return tree(); }, "the school tree", 30s), nullptr);
    pumpFor(500ms);
    shoot("new-document");

    // 2. The week: from 08:30, five days, lunch after the fourth period, in the time-collection editor.
    {
        auto* view = tree();
        input.click(view->header());
        pumpFor(300ms);
        ASSERT_TRUE(clickTab("Time Collections"));
        ASSERT_TRUE(clickNamed("time-collection-warning-dialog-confirm"));
        pumpFor(300ms);
        ASSERT_TRUE(clickNamed("time-collection-settings"));
        ASSERT_NE(awaitNamed("time-collection-settings-dialog"), nullptr);
        ASSERT_TRUE(chooseInCombo("time-collection-settings-hour", [](const std::string& t) { return t == "08"; }));
        ASSERT_TRUE(chooseInCombo("time-collection-settings-minute", [](const std::string& t) { return t == "30"; }));
        ASSERT_TRUE(chooseInCombo("time-collection-settings-days", [](const std::string& t) { return t[0] == '5'; }));
        shoot("week-settings", shownDialog());
        ASSERT_TRUE(clickNamed("time-collection-settings-apply"));
        pumpFor(500ms);
        if (findNamed("time-collection-settings-dialog") != nullptr) dumpAll();
        TimeCollectionEditor* editor = nullptr;
        ASSERT_TRUE(pumpUntil([&] {
            walkEach(window, [&](Gtk::Widget& widget) {
                if (auto* found = dynamic_cast<TimeCollectionEditor*>(&widget)) editor = found;
            });
            return editor != nullptr && editor->grid() != nullptr;
        }));
        auto& body = editor->grid()->body();
        for (int day = 0; day < 5; ++day) {
            const auto box = body.geometry().slotRect(day, 4);
            ASSERT_TRUE(box.has_value()) << day;
            input.moveTo(body, box->x - TimeGridGeometry::labelWidth + box->width / 2, box->y + box->height / 2);
            Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
            XTestFakeButtonEvent(display, 3, True, 0);
            XTestFakeButtonEvent(display, 3, False, 0);
            XFlush(display);
            ASSERT_TRUE(pumpUntil([&] { return body.slotMenu() && body.slotMenu()->get_mapped(); }));
            pumpFor(150ms);
            Gtk::MenuItem* lunch = nullptr;
            for (Gtk::Widget* child : body.slotMenu()->get_children()) {
                auto* item = dynamic_cast<Gtk::MenuItem*>(child);
                if (item != nullptr && item->get_label() == "Lunch") lunch = item;
            }
            ASSERT_NE(lunch, nullptr);
            input.click(*lunch);
            pumpFor(200ms);
        }
        shootBoth("week");
    }

    // 3. Teachers through the Professors list; a taken name is refused.
    ASSERT_TRUE(clickTreeRow("branch:professors"));
    ASSERT_NE(awaitNamed("object-list-add"), nullptr);
    shoot("professors-empty");
    for (const std::string name : {"Ada Lovelace", "Alan Turing", "Grace Hopper"}) {
        ASSERT_TRUE(clickNamed("object-list-add"));
        fillAndConfirm("professor-dialog", {{"professor-name", name}}, "professor-confirm",
                       name == "Ada Lovelace" ? "professor-dialog" : "");
    }
    const auto before = messageTitles().size();
    ASSERT_TRUE(clickNamed("object-list-add"));
    fillAndConfirm("professor-dialog", {{"professor-name", " ada lovelace "}}, "professor-confirm");
    ASSERT_TRUE(pumpUntil([&] { return messageTitles().size() > before; }));
    EXPECT_EQ(messageTitles().back(), "Add failed");
    shootBoth("professors-duplicate-refused");

    // 4. Rooms through the Rooms list.
    ASSERT_TRUE(clickTreeRow("branch:rooms"));
    for (const std::string name : {"Lab", "Room 1", "Room 2"}) {
        ASSERT_TRUE(clickNamed("object-list-add"));
        fillAndConfirm("room-dialog", {{"room-name", name}}, "room-confirm", name == "Lab" ? "room-dialog" : "");
    }
    shoot("rooms");

    // 5. The course, its groups and its lectures.
    ASSERT_TRUE(clickTreeRow("branch:courses"));
    ASSERT_TRUE(clickNamed("object-list-add"));
    fillAndConfirm("course-dialog", {{"course-name", "Year 7"}}, "course-confirm", "course-dialog");
    ASSERT_TRUE(openTreeRow("branch:courses"));
    const std::string course = treeKey("Year 7", "course:");
    ASSERT_FALSE(course.empty());
    ASSERT_TRUE(openTreeRow(course));
    const std::string courseId = course.substr(course.find(':') + 1);
    ASSERT_TRUE(clickTreeRow("branch:groups:" + courseId));
    for (const std::string name : {"7A", "7B"}) {
        ASSERT_TRUE(clickNamed("object-list-add"));
        fillAndConfirm("student-group-dialog", {{"student-group-name", name}}, "student-group-confirm",
                       name == "7A" ? "group-dialog" : "");
    }
    shoot("groups");
    ASSERT_TRUE(clickTreeRow("branch:lectures:" + courseId));
    struct WalkLecture {
        std::string name;
        int count;
        std::string distribution;
    };
    for (const WalkLecture& lecture :
         std::vector<WalkLecture>{{"Maths", 4, "1+1+2"}, {"Science", 3, "1+2"}, {"English", 3, "1+1+1"}}) {
        ASSERT_TRUE(clickNamed("object-list-add"));
        auto* name = awaitNamed<Gtk::Entry>("course-lecture-name");
        ASSERT_NE(name, nullptr);
        typeInto(*name, lecture.name);
        ASSERT_TRUE(chooseInCombo("session-count-dropdown", [&](const std::string& text) {
            return text.rfind(std::to_string(lecture.count) + " ", 0) == 0 || text == std::to_string(lecture.count);
        }));
        ASSERT_TRUE(chooseInCombo("distribution-choice", [&](const std::string& text) {
            std::string compact;
            for (const char c : text) {
                if (c != ' ') compact += c;
            }
            return compact == lecture.distribution;
        }));
        if (lecture.name == "Maths") shootBoth("course-lecture-dialog", shownDialog());
        ASSERT_TRUE(clickNamed("course-lecture-confirm"));
        ASSERT_TRUE(pumpUntil([&] { return findNamed("course-lecture-dialog") == nullptr; })) << lecture.name;
        pumpFor(300ms);
    }
    shootBoth("lectures");

    // 6. Each lecture's teacher for all its groups at once; the lab for Science.
    ASSERT_TRUE(openTreeRow("branch:lectures:" + courseId));
    for (const auto& [lecture, teacher] : std::vector<std::pair<std::string, std::string>>{
             {"Maths", "Ada Lovelace"}, {"Science", "Grace Hopper"}, {"English", "Alan Turing"}}) {
        const std::string key = treeKey(lecture, "courselecture:");
        ASSERT_FALSE(key.empty()) << lecture;
        ASSERT_TRUE(clickTreeRow(key));
        ASSERT_TRUE(clickTab("Professors"));
        ASSERT_TRUE(chooseInCombo("all-groups-professor", [&](const std::string& text) { return text == teacher; }));
        if (lecture == "Maths") shoot("all-groups-professor");
        ASSERT_TRUE(clickNamed("all-groups-assign"));
        pumpFor(300ms);
        // The school plans rooms (its setting is on from the start), so every lecture gets one.
        const std::string room = lecture == "Science" ? "Lab" : lecture == "Maths" ? "Room 1" : "Room 2";
        ASSERT_TRUE(clickTab("Rooms"));
        auto* roomLabel = awaitText<Gtk::Label>(room);
        ASSERT_NE(roomLabel, nullptr) << room;
        input.click(*roomLabel);
        pumpFor(200ms);
        ASSERT_TRUE(clickNamed("assign-room"));
        pumpFor(200ms);
        if (lecture == "Science") shoot("science-room");
    }

    // 7. Ada cannot teach on Friday: the day painted Impossible in her wishes.
    ASSERT_TRUE(openTreeRow("branch:professors"));
    ASSERT_TRUE(clickTreeRow(treeKey("Ada Lovelace", "professor:")));
    ASSERT_TRUE(clickTab("Wishes"));
    WishesPanelView* wishes = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        walkEach(window, [&](Gtk::Widget& widget) {
            if (auto* view = dynamic_cast<WishesPanelView*>(&widget)) wishes = view;
        });
        return wishes != nullptr && wishes->grid() != nullptr && wishes->grid()->dayArea().get_allocated_height() > 100;
    }));
    pumpFor(300ms);
    {
        auto* grid = wishes->grid();
        int lastSlot = 0;
        while (grid->geometry().cellRect(4, lastSlot + 1)) ++lastSlot;
        const auto top = *grid->geometry().cellRect(4, 0);
        const auto bottom = *grid->geometry().cellRect(4, lastSlot);
        input.moveTo(grid->dayArea(), top.x + top.width / 2, top.y + top.height / 2);
        button(true);
        for (int step = 1; step <= 8; ++step) {
            input.moveTo(grid->dayArea(), top.x + top.width / 2,
                         top.y + top.height / 2 + (bottom.y - top.y) * step / 8.0);
        }
        button(false);
        clickAt(grid->dayArea(), top.x + top.width / 2, top.y + top.height / 2);
        ASSERT_TRUE(pumpUntil([&] { return wishes->valueMenu() && wishes->valueMenu()->get_visible(); }));
        pumpFor(200ms);
        auto* impossible = ui_testing::findWidget(*wishes->valueMenu(), "wishes-value-2");
        ASSERT_NE(impossible, nullptr);
        input.click(*impossible);
        pumpFor(300ms);
        shootBoth("ada-wishes");
    }

    // 8. English of both groups taught together: one session of each joined into a multi-session.
    // The tree's "expand all" shows every group's lectures.
    input.click(tree()->expandAllButton());
    pumpFor(500ms);
    const auto english = treeKeys("English", "grouplecture:");
    ASSERT_EQ(english.size(), 2u);
    ASSERT_TRUE(clickTreeRow(english[0], true));
    ASSERT_TRUE(clickTreeRow(english[1], true));
    ASSERT_NE(awaitNamed("synchronisation-panel"), nullptr);
    pumpFor(300ms);
    for (const auto& key : english) {
        const std::string lectureId = key.substr(key.find(':') + 1);
        auto* box = await<Gtk::Widget>([&] { return findNamePrefix("sync-box-" + lectureId + "-"); }, key);
        ASSERT_NE(box, nullptr);
        input.click(*box);
        pumpFor(150ms);
    }
    shoot("synchronisation-picked");
    // Joined sessions run at the same time: both groups' English is Alan's, so the panel refuses.
    ASSERT_TRUE(clickNamed("sync-synchronize"));
    EXPECT_NE(awaitText<Gtk::Label>("Cannot synchronize: lectures share professor \"Alan Turing\". Synchronized "
                                    "lectures run at the same time, so they cannot share a professor."),
              nullptr);
    EXPECT_EQ(findNamePrefix("sync-chip-"), nullptr);
    shootBoth("synchronisation-refused");

    // 8. Maths and Science never on the same day. The tree folded first, so the lecture is in view.
    input.click(tree()->collapseAllButton());
    pumpFor(300ms);
    ASSERT_TRUE(openTreeRow("branch:courses"));
    ASSERT_TRUE(openTreeRow(course));
    ASSERT_TRUE(openTreeRow("branch:lectures:" + courseId));
    ASSERT_TRUE(clickTreeRow(treeKey("Maths", "courselecture:")));
    ASSERT_TRUE(clickTab("Relationships"));
    ASSERT_TRUE(chooseInCombo("relations-kind", [](const std::string& text) { return text == "Never Same Day"; }));
    ASSERT_TRUE(chooseInCombo("relations-target", [](const std::string& text) { return text == "Year 7 - Science"; }));
    shoot("relation-choosing");
    ASSERT_TRUE(clickNamed("relations-add"));
    ASSERT_NE(awaitNamed("relations-section-NeverSameDay"), nullptr);
    shoot("relation-added");

    input.click(tree()->collapseAllButton());
    pumpFor(300ms);

    // 9. The check runs over the school made by hand.
    ASSERT_TRUE(clickNamed("toolbar-check"));
    ASSERT_TRUE(pumpUntil(
        [&] {
            for (const auto& problem : shell->gui().activeDataEnvironment()->problems()) {
                if (problem.title() == "Validation Checklist Incomplete") return false;
            }
            return true;
        },
        30s));
    pumpFor(500ms);
    shootBoth("checked");
    // Every lecture has its teacher and room, and the pauses are no lectures to complete. The groups'
    // weeks stay unfilled: ten lessons in a week of many more periods.
    for (const auto& problem : shell->gui().activeDataEnvironment()->problems()) {
        if (problem.severity() != ProblemSeverity::error) continue;
        EXPECT_EQ(problem.title(), "Too few sessions") << problem.description();
    }

    // 10. Saved with Control+S under a name chosen in the desktop's save dialog.
    const fs::path saved = home / "riverside.mvx";
    input.focus(window);
    input.key(XK_s, true);
    auto* chooser = await<Gtk::FileChooserDialog>(
        [&]() -> Gtk::FileChooserDialog* {
            for (Gtk::Window* shown : walkShownWindows()) {
                if (auto* dialog = dynamic_cast<Gtk::FileChooserDialog*>(shown)) return dialog;
            }
            return nullptr;
        },
        "the save dialog");
    ASSERT_NE(chooser, nullptr);
    pumpFor(300ms);
    input.focus(*chooser);
    input.key(XK_l, true);
    input.key(XK_a, true);
    input.type(saved.string());
    input.key(XK_Return);
    ASSERT_TRUE(pumpUntil([&] { return fs::exists(saved); }, 30s));
    pumpFor(500ms);
    shoot("saved");

    // Closed, and opened again from the welcome screen.
    ASSERT_TRUE(clickNamed("sub-window-close"));
    pumpFor(500ms);
    if (shownDialog() != nullptr) dumpAll();
    ASSERT_TRUE(clickNamed("welcome-open-file"));
    auto* opener = await<Gtk::FileChooserDialog>(
        [&]() -> Gtk::FileChooserDialog* {
            for (Gtk::Window* shown : walkShownWindows()) {
                if (auto* dialog = dynamic_cast<Gtk::FileChooserDialog*>(shown)) return dialog;
            }
            return nullptr;
        },
        "the open dialog");
    ASSERT_NE(opener, nullptr);
    pumpFor(300ms);
    input.focus(*opener);
    input.key(XK_l, true);
    input.key(XK_a, true);
    input.type(saved.string());
    input.key(XK_Return);
    ASSERT_TRUE(pumpUntil([&] { return shell->gui().activeDataEnvironment() != nullptr && tree() != nullptr; }, 30s));
    pumpFor(500ms);
    ASSERT_TRUE(clickNamed("toolbar-check"));
    pumpFor(1s);
    shoot("reopened-checked");
    const auto reopened = shell->gui().activeDataEnvironment();
    walkExpectTheSchool(*reopened->school());

    std::fprintf(
        stderr, "walk: %lld s\n",
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count()));
}

}  // namespace
}  // namespace morvalen
