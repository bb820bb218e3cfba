/*
 * Drives the main screen with a real window, document files and a turning main loop, and checks
 * the outcome in geometry, page names, messages and pixels. The fixture builds the whole chain
 * from preferences store to toplevel before each test and takes it down from the outside in. Tests
 * open windows through its helpers, act by pointer, key or manager call, then pump the main loop
 * until the state they wait for appears. Drawing is checked by rendering widgets into memory, by
 * reading back the display, and by recorders that log frames and repainted regions.
 */
#include "ui/screens/main_screen.h"

#include <gtkmm.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "environment/canvas_window_manager.h"
#include "environment/data_environment.h"
#include "environment/document_window.h"
#include "environment/gui_environment.h"
#include "interfaces/update_notice_source.h"
#include "objects/school.h"
#include "persistence/application_factory.h"
#include "services/localization/app_strings.h"
#include "services/storage/app_preferences_service.h"
#include "services/storage/json_file_store.h"
#include "support/shell_fakes.h"
#include "ui/canvas/canvas_sub_window.h"
#include "ui/canvas/canvas_work_area.h"
#include "ui/canvas/document_window_content.h"
#include "ui/canvas/resize_handle.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/program_panels.h"
#include "ui/panels/tab_panel_container.h"
#include "ui/platform/glib_executor.h"
#include "ui/theme/theme_provider.h"
#include "ui/ui_test_support.h"
#include "utils/developer_log.h"

// Last: they pull in Xlib.
#include "ui/xtest_input.h"
#include "ui/xtest_pointer.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;
using ui_testing::pumpFor;
using ui_testing::pumpUntil;
using ui_testing::screenshot;
using ui_testing::SyntheticPointer;

// An update service as the strip reads it.
class FakeUpdateNotices : public UpdateNoticeSource {
public:
    // Empty means there is no update to tell of. Setting it tells nobody: a test calls
    // notifyListeners itself afterwards.
    std::optional<std::string> version;
    bool dismissed = false;
    int opened = 0;
    std::optional<std::string> availableVersion() const override { return version; }
    bool isDismissed() const override { return dismissed; }
    bool isBusy() const override { return false; }
    // The flag is set before the listeners are told, so a strip that asks isDismissed again in its
    // listener already reads true.
    void dismiss() override {
        dismissed = true;
        notifyListeners();
    }
    void openUpdate() override { ++opened; }
};

// The later members are built on the earlier ones: the executor and the picker go into gui, gui
// into root, root into banner and banner into host. Members are destroyed in reverse order of
// declaration, so a new one belongs after whatever it refers to.
struct CanvasUiTest : ::testing::Test {
    // The process id keeps test programs running side by side apart. Tests of one process share
    // the path, which works because the destructor removes the folder after each of them.
    std::filesystem::path home = std::filesystem::temp_directory_path() / ("mv-canvas-" + std::to_string(::getpid()));
    // The test's files are saved ones, not new documents in the temporary folder.
    shell_testing::TemporaryFolderAt temporaryFolder{(home / "tmp").string()};
    GlibExecutor executor;
    shell_testing::QueuedSavePicker picker;
    std::shared_ptr<JsonFileStore> store;
    std::unique_ptr<GUIEnvironment> gui;
    shell_testing::ScriptedScreen screen;
    shell_testing::FakeStartupServices account{executor};
    FakeUpdateNotices updates;
    int signIns = 0;
    ThemeProvider theme;
    Gtk::Window window;
    std::unique_ptr<MultiWindowRoot> root;
    std::unique_ptr<AccountBannerFrame> banner;
    std::unique_ptr<UpdateNoticeHost> host;

    // Builds from the inside out: store, environment, root, banner frame, update host, and the
    // window around them. initialize is a task, so its end is seen only by turning the main loop.
    CanvasUiTest() {
        // The windows show the program's own tabs, whichever test of the process runs first.
        registerProgramPanels(std::string(MV_SOURCE_DIR) + "/assets");
        std::filesystem::create_directories(home);
        store = std::make_shared<JsonFileStore>((home / "preferences.json").string());
        // The store is handed over as a function that reads the member when it is called, so store
        // has to be set before initialize runs.
        gui = std::make_unique<GUIEnvironment>(
            executor, [this] { return store; }, picker);
        bool ready = false;
        startTask(gui->initialize(), [&](TaskOutcome<void>) { ready = true; });
        pumpUntil([&] { return ready; });
        theme.apply(false);
        // The preferences store is looked up again at each use instead of being kept, so the
        // widths go through whatever store the service holds at that moment.
        auto widths = std::make_shared<PanelSizePersistence>([this] { return gui->preferencesService().store(); });
        root = std::make_unique<MultiWindowRoot>(*gui, &screen, widths);
        banner = std::make_unique<AccountBannerFrame>(
            account, [this] { ++signIns; }, *root);
        host = std::make_unique<UpdateNoticeHost>(&updates, *banner);
        window.set_default_size(1600, 1000);
        window.add(*host);
        window.show_all();
        // The pointer and pixel checks need a window that is on the display and has its sizes,
        // hence the wait for the mapping and the short pump after it.
        pumpUntil([&] { return window.get_mapped(); });
        pumpFor(50ms);
    }
    // Runs against the order of building. The host leaves the window first, then each wrapper goes
    // before the one it was built around, and gui goes after root, which was built on it. The
    // folder is removed last, when nothing made by the fixture is left to use it.
    ~CanvasUiTest() override {
        window.remove();
        host.reset();
        banner.reset();
        root.reset();
        gui.reset();
        std::filesystem::remove_all(home);
    }

    // Read from root at each call, so a test that wants to know whether the canvas stayed the same
    // object has to keep the pointer itself.
    CanvasWorkArea& canvas() { return *root->canvas(); }
    CanvasWindowManager& manager() { return gui->canvasManager(); }
    // Runs a task to its end from ordinary test code by turning the main loop until the callback
    // has filled the optional. The optional tells "not finished" from any outcome. For a task
    // without a result the return is dropped at compile time, since there is no value to take.
    template <typename T>
    T await(Task<T> task) {
        std::optional<TaskOutcome<T>> outcome;
        startTask(std::move(task), [&](TaskOutcome<T> o) { outcome.emplace(std::move(o)); });
        EXPECT_TRUE(pumpUntil([&] { return outcome.has_value(); }));
        if constexpr (!std::is_void_v<T>) {
            return outcome->value();
        }
    }
    // Writes a default school under the given name through a document of its own, which is
    // disposed before the path is returned, so the tests then open the file as any saved one.
    // Within a test, two calls with the same file name write to the same path.
    std::string savedFile(const std::string& name, const std::string& schoolName) {
        const std::string path = (home / name).string();
        auto school = ApplicationFactory::createDefaultSchool();
        school->setName(schoolName);
        DataEnvironment document(executor, path, school);
        await(document.saveToFile());
        document.dispose();
        return path;
    }
    // A path that is already open gives its existing document, so calling this twice with one path
    // makes two views of one document. It returns once the canvas holds the sub-window and the
    // manager its geometry; the content may still be building, so tests that need it wait for
    // hasSettled or isInitialized.
    std::shared_ptr<DocumentWindow> openWindow(const std::string& path) {
        auto document = gui->getEnvironmentByFilePath(path);
        if (!document) document = await(gui->openFile(path));
        auto made = await(gui->createDocumentWindow(document, WindowType::document));
        pumpUntil([&] { return canvas().subWindow(made->id()) != nullptr && manager().getWindowGeometry(made->id()); });
        pumpFor(100ms);
        return made;
    }
    // Two windows side by side, neither maximised.
    std::vector<std::shared_ptr<DocumentWindow>> twoTiled() {
        // Returned in the order of opening, which is not the order on screen: index 1 is the
        // window opened last, in front and on the left, and index 0 is the one behind it.
        const auto a = openWindow(savedFile("north.mvx", "North Hill"));
        const auto b = openWindow(savedFile("south.mvx", "South Hill"));
        manager().distributeHorizontally();
        pumpFor(150ms);
        return {a, b};
    }
    // Three documents A, B and C side by side in columns, C opened last.
    std::vector<std::shared_ptr<DocumentWindow>> threeInColumns() {
        const auto a = openWindow(savedFile("a.mvx", "A"));
        const auto b = openWindow(savedFile("b.mvx", "B"));
        const auto c = openWindow(savedFile("c.mvx", "C"));
        manager().distributeHorizontally();
        pumpFor(200ms);
        return {a, b, c};
    }
    // Only for a window the canvas holds now: the lookup gives null for others, as after a close,
    // and it is dereferenced here. The reference is good until the sub-window is closed or
    // rebuilt.
    CanvasSubWindow& sub(const std::shared_ptr<DocumentWindow>& w) { return *canvas().subWindow(w->id()); }
    std::vector<std::string> messageTitles() {
        std::vector<std::string> titles;
        for (const auto& m : gui->messagesPanel().messages()) titles.push_back(m.title());
        return titles;
    }
};

// Every label's text under widget, internal children (tab labels) included.
void canvasLabelTexts(GtkWidget* widget, std::vector<std::string>& texts) {
    // Visibility is not asked, so a label on a hidden page counts as well. A test that expects a
    // text to be gone therefore demands that no label holds it any more.
    if (GTK_IS_LABEL(widget)) texts.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
    if (GTK_IS_CONTAINER(widget)) {
        // GTK takes a plain C function here, so the lambda captures nothing and the vector travels
        // through the data pointer. gtk_container_foreach would leave out internal children.
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer into) {
                canvasLabelTexts(child, *static_cast<std::vector<std::string>*>(into));
            },
            &texts);
    }
}

// The window itself has to survive the change of language while the widgets inside the canvas are
// replaced.
TEST_F(CanvasUiTest, SwitchingTheLanguageRelabelsTheOpenWindowsAndTheRailAtOnce) {
    const auto opened = openWindow(savedFile("north.mvx", "North Hill"));
    // A notifier of the test's own stands in for the language setting: root follows it, and the
    // test decides when it speaks.
    ChangeNotifier language;
    root->followLanguage(language);
    const auto shows = [this](const std::string& text) {
        std::vector<std::string> texts;
        canvasLabelTexts(GTK_WIDGET(root->gobj()), texts);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    ASSERT_TRUE(shows("Problems"));
    // Kept for its address alone. After the rebuild the object may be gone, so it is compared and
    // never dereferenced.
    const CanvasSubWindow* before = canvas().subWindow(opened->id());

    // The strings change first and the listeners hear of it second: widgets rebuilt by the
    // notification read the texts that are set at that moment.
    updateAppStrings(Locale("de"));
    language.notifyListeners();
    pumpFor(300ms);
    ASSERT_NE(canvas().subWindow(opened->id()), nullptr) << "the window stays where it was";
    EXPECT_NE(canvas().subWindow(opened->id()), before) << "its content is built anew in the new language";
    EXPECT_TRUE(shows("Probleme"));
    EXPECT_FALSE(shows("Problems"));
    ui_testing::screenshot(window, "main_screen_german");
    // Back to English, because other tests look for English texts such as "Restore" and
    // "Maximize".
    updateAppStrings(Locale("en"));
}

// Goes the whole way round: no window, one window, no window again. The save shortcut is on only
// together with the canvas layout.
TEST_F(CanvasUiTest, TheWelcomeLayoutTurnsIntoTheCanvasAndBackWithTheWindows) {
    EXPECT_EQ(root->layout(), "welcome");
    EXPECT_FALSE(root->saveShortcutEnabled());
    const auto w = openWindow(savedFile("north.mvx", "North Hill"));
    EXPECT_EQ(root->layout(), "canvas");
    EXPECT_TRUE(root->saveShortcutEnabled());
    // The only window is maximised; its sub-window fills the canvas.
    ASSERT_TRUE(pumpUntil([&] { return manager().getWindowGeometry(w->id())->isMaximized; }));
    pumpFor(100ms);
    EXPECT_EQ(sub(w).get_allocated_width(), canvas().get_allocated_width());
    EXPECT_FALSE(sub(w).handlesShown());
    EXPECT_EQ(sub(w).maximizeButton().get_tooltip_text(), "Restore");
    screenshot(window, "canvas-maximised-light");
    // clicked() emits the button's signal directly, so no pointer is needed. Closing takes some
    // turns of the loop, hence the wait for the list of windows to become empty.
    sub(w).closeButton().clicked();
    ASSERT_TRUE(pumpUntil([&] { return gui->documentWindows().empty(); }));
    pumpFor(50ms);
    EXPECT_EQ(root->layout(), "welcome");
    // w still holds the closed window, so its id can be asked for to show that the canvas no
    // longer has a place for it.
    EXPECT_EQ(canvas().subWindow(w->id()), nullptr);
}

TEST_F(CanvasUiTest, DraggingATitleBarRaisesAndMovesToTheClampedPlace) {
    const auto windows = twoTiled();
    // z-order front-most first: the second window is in front and on the left.
    auto& back = sub(windows[0]);
    // stackingOrder runs from back to front, so its last entry is the front-most window;
    // windowZOrder runs the other way.
    ASSERT_EQ(canvas().stackingOrder().back(), windows[1]->id());
    // A copy, not a reference: the drag changes the manager's geometry, and the size is compared
    // with this one afterwards.
    const WindowGeometry before = *manager().getWindowGeometry(windows[0]->id());
    SyntheticPointer pointer(window);
    // 20 pixels down is below the strip of eight pixels at the top that resizes, so the press
    // reaches the title bar itself.
    pointer.press(back.titleBar(), 60, 20);
    EXPECT_EQ(pointer.targetWidget(), GTK_WIDGET(back.titleBar().gobj()));
    // Without room on the left the window would end at x 0 without having moved, and the check
    // below would prove nothing.
    ASSERT_GT(before.position.x, 0);
    // 3000 pixels is more than the 1600 by 1000 window offers either way, so the result can come
    // only from the clamping. The release must also leave no window marked as being dragged.
    pointer.moveBy(-3000, 3000);
    pointer.release();
    const WindowGeometry& after = *manager().getWindowGeometry(windows[0]->id());
    EXPECT_EQ(after.position, (CanvasPoint{0, 0}));  // the tiles are as high as the canvas
    EXPECT_EQ(after.size, before.size);
    EXPECT_EQ(canvas().stackingOrder().back(), windows[0]->id());
    EXPECT_EQ(gui->activeWindow(), windows[0]);
    EXPECT_FALSE(manager().draggingWindowId());
    pumpFor(50ms);
    // Allocations are not counted from the canvas, so the canvas's own origin is taken away before
    // comparing with the stored position.
    EXPECT_EQ(back.get_allocation().get_x() - canvas().get_allocation().get_x(), static_cast<int>(after.position.x));
}

// Two presses with different effects: one on the resize handle changes the geometry and leaves the
// active window alone, one in the content changes the active window and leaves the order alone.
TEST_F(CanvasUiTest, TheTopEightPixelsResizeAndAPressInTheContentActivatesWithoutRaising) {
    const auto windows = twoTiled();
    manager().distributeVertically();
    pumpFor(100ms);
    auto& lower = sub(windows[0]);
    const WindowGeometry start = *manager().getWindowGeometry(windows[0]->id());
    // The lower tile needs room above it, or its top edge could not be pulled up.
    ASSERT_GT(start.position.y, 0);
    SyntheticPointer pointer(window);
    // Aimed at the title bar, but 3 pixels down lies within the top eight, where the handle takes
    // the press.
    pointer.press(lower.titleBar(), 200, 3);
    EXPECT_EQ(pointer.targetWidget(), GTK_WIDGET(lower.resizeHandle(ResizeEdge::top).gobj()));
    pointer.moveBy(0, -40);
    pointer.release();
    const WindowGeometry& resized = *manager().getWindowGeometry(windows[0]->id());
    // Pulling the top edge moves the position and the height by the same amount, so the bottom
    // edge stays. A window at y 400 with height 400 would become y 360 with height 440 and still
    // end at 800.
    EXPECT_EQ(resized.position.y, start.position.y - 40);
    EXPECT_EQ(resized.size.height, start.size.height + 40);
    EXPECT_EQ(resized.position.x, start.position.x);
    // A press on a handle neither activates nor raises.
    EXPECT_EQ(gui->activeWindow(), windows[1]);

    // A copy taken after the resize, so that the comparison below is about the press in the
    // content alone.
    const auto orderBefore = manager().windowZOrder();
    auto* place = lower.content().treePanel();
    ASSERT_NE(place, nullptr);
    pointer.press(*place, 40, 100);
    pointer.release();
    EXPECT_EQ(gui->activeWindow(), windows[0]);
    EXPECT_EQ(manager().windowZOrder(), orderBefore);
}

TEST_F(CanvasUiTest, AMaximisedWindowHasNoHandlesDoesNotMoveAndOffersRestore) {
    const auto windows = twoTiled();
    manager().maximizeWindow(windows[0]->id());
    pumpFor(100ms);
    auto& big = sub(windows[0]);
    EXPECT_FALSE(big.handlesShown());
    EXPECT_EQ(big.maximizeButton().get_tooltip_text(), "Restore");
    SyntheticPointer pointer(window);
    pointer.press(big.titleBar(), 300, 20);
    // The press lands on the title bar as in an ordinary drag, yet the position has to stay at the
    // origin. The other window keeps its handles and its "Maximize" text, since maximising belongs
    // to one window and not to the canvas.
    pointer.moveBy(120, 80);
    pointer.release();
    EXPECT_EQ(manager().getWindowGeometry(windows[0]->id())->position, (CanvasPoint{0, 0}));
    EXPECT_TRUE(sub(windows[1]).handlesShown());
    EXPECT_EQ(sub(windows[1]).maximizeButton().get_tooltip_text(), "Maximize");
}

// However a window's first build is spread over turns of the main loop, it ends on the page its
// configuration asks for: the tree and its tabs laid out, the professor list, or the error page of
// a window that cannot be read, its error told once.
TEST_F(CanvasUiTest, TheFirstBuildEndsOnThePageTheWindowAsksFor) {
    // what names the case in a failure, configuration is handed to the new window, and page is the
    // name of the page its content must end on.
    struct Case {
        const char* what;
        nlohmann::ordered_json configuration;
        std::string page;
    };
    const std::vector<Case> cases{
        {"no view type", nlohmann::ordered_json::object(), "layout"},
        {"the professor list", {{"viewType", "professor_management"}}, "professors"},
        {"a view type that is not text", {{"viewType", 5}}, "error"},
    };
    const auto document = await(gui->openFile(savedFile("pages.mvx", "Pages Hill")));
    int errorLines = 0;
    // setWriter gives back the writer it replaces, which is kept and set again after the loop. The
    // lambda writes to a local counter, so it must not stay in place beyond this test.
    const auto previous = DeveloperLog::setWriter([&](std::string_view line) {
        if (line.find("Error rendering DocumentWindowContent") != std::string_view::npos) ++errorLines;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set back before the window is made, because the error line may be written at any time
        // during the build.
        errorLines = 0;
        const auto made = await(gui->createDocumentWindow(document, WindowType::document, false, c.configuration));
        // The sub-window is looked up again at every turn, since it may not exist yet when the
        // task that creates the window has ended.
        ASSERT_TRUE(pumpUntil([&] {
            CanvasSubWindow* shown = canvas().subWindow(made->id());
            return shown != nullptr && shown->content().hasSettled();
        }));
        pumpFor(50ms);
        DocumentWindowContent& content = sub(made).content();
        EXPECT_EQ(content.page(), c.page);
        // One line for the page that cannot be read and none for the others, so an error told
        // twice fails just as a missing one does.
        EXPECT_EQ(errorLines, c.page == "error" ? 1 : 0);
        if (c.page == "layout") {
            EXPECT_GE(content.tabs()->currentTab(), 0);
            // The controller's size is cast to whole pixels, as the tree's allocation has no
            // fractions.
            EXPECT_EQ(content.treePanel()->get_allocated_width(),
                      static_cast<int>(content.controller()->currentSize()));
            EXPECT_TRUE(content.tabs()->notebook() != nullptr && content.tabs()->notebook()->get_mapped());
        }
        // Each case closes its window, so the next one starts without it on the canvas.
        await(gui->closeDocumentWindow(made));
        pumpFor(50ms);
    }
    DeveloperLog::setWriter(previous);
}

TEST_F(CanvasUiTest, AfterColumnsEverySubWindowHasItsGeometryAsAllocation) {
    const auto windows = threeInColumns();
    const auto &a = windows[0], &b = windows[1], &c = windows[2];
    // Positions in the manager are counted from the canvas, allocations are not; this origin
    // bridges the two.
    const auto origin = canvas().get_allocation();
    for (const auto& w : {a, b, c}) {
        // Position and size are rounded separately. A column at 333.33 with a width of 333.33 is
        // expected at 333 with a width of 333, and one at 666.67 is expected at 667.
        const WindowGeometry& g = *manager().getWindowGeometry(w->id());
        const auto allocation = sub(w).get_allocation();
        // Tiling divides the canvas into fractional widths; the canvas rounds them to pixels.
        EXPECT_EQ(allocation.get_x() - origin.get_x(), std::lround(g.position.x));
        EXPECT_EQ(allocation.get_y() - origin.get_y(), std::lround(g.position.y));
        EXPECT_EQ(allocation.get_width(), std::lround(g.size.width));
        EXPECT_EQ(allocation.get_height(), std::lround(g.size.height));
    }
    // The splitter keeps the stored or default width, at most half of the content.
    auto& content = sub(a).content();
    ASSERT_TRUE(content.isInitialized());
    EXPECT_EQ(content.treePanel()->get_allocated_width(), static_cast<int>(content.controller()->currentSize()));
}

// How many pixels of the canvas as the display shows it differ from the canvas drawn afresh: a
// place left unpainted after a change still shows what was there before. The display and a drawing
// in memory smooth the outline's rounded corners a little differently: a few pixels there differ.
// The display's picture is kept among the screenshots under the name given.
int canvasPixelsStaleOnScreen(Gtk::Window& toplevel, Gtk::Widget& canvas, const std::string& name) {
    // The canvas's place is worked out in the toplevel's coordinates, because the picture is read
    // from the toplevel's window.
    int x = 0;
    int y = 0;
    canvas.translate_coordinates(toplevel, 0, 0, x, y);
    const int w = canvas.get_allocated_width();
    const int h = canvas.get_allocated_height();
    // Waits until the X server has handled what was sent to it. Without this the picture could be
    // taken before the last drawing has arrived and count pixels as stale that are not.
    gdk_display_sync(gdk_display_get_default());
    GdkPixbuf* shown = gdk_pixbuf_get_from_window(toplevel.get_window()->gobj(), x, y, w, h);
    // If the display cannot be read, every pixel counts as stale, so the limits in the tests fail
    // instead of passing on no evidence.
    if (shown == nullptr) return w * h;
    // RGB24 keeps each pixel as a 32-bit word with red, green and blue from the higher bits to the
    // lower. Reading whole words and shifting gives the right channels whatever the byte order of
    // the machine.
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, w, h);
    auto context = Cairo::Context::create(surface);
    gtk_widget_draw(canvas.gobj(), context->cobj());
    surface->flush();
    const int channels = gdk_pixbuf_get_n_channels(shown);
    const int stride = gdk_pixbuf_get_rowstride(shown);
    const guchar* screen = gdk_pixbuf_get_pixels(shown);
    int stale = 0;
    // The shade along the problems rail's edge lies over the canvas's outermost pixels on the
    // display: they are left out.
    constexpr int edge = 4;
    for (int row = edge; row < h - edge; ++row) {
        const auto* drawn = reinterpret_cast<const guint32*>(surface->get_data() + row * surface->get_stride());
        for (int column = edge; column < w - edge; ++column) {
            // A pixbuf is read by bytes in the order red, green, blue, with 3 or 4 bytes to a
            // pixel, and its rows may be padded. With a stride of 4800 and 3 channels, row 2 and
            // column 5 start at 9600 + 15 = 9615.
            const guchar* p = screen + row * stride + column * channels;
            const guint32 d = drawn[column];
            const int dr = std::abs(static_cast<int>(p[0]) - static_cast<int>((d >> 16) & 0xFF));
            const int dg = std::abs(static_cast<int>(p[1]) - static_cast<int>((d >> 8) & 0xFF));
            const int db = std::abs(static_cast<int>(p[2]) - static_cast<int>(d & 0xFF));
            // The channel that differs most decides. 200 drawn against 207 shown is a difference
            // of 7 and passes as rounding; 200 against 209 is 9 and counts.
            if (std::max({dr, dg, db}) > 8) ++stale;
        }
    }
    std::filesystem::create_directories(MV_SCREENSHOT_DIR);
    const std::string path = (std::filesystem::path(MV_SCREENSHOT_DIR) / (name + ".png")).string();
    // Without an error argument a picture that could not be written goes unnoticed here; it does
    // not change the count.
    gdk_pixbuf_save(shown, path.c_str(), "png", nullptr, nullptr);
    // The picture belongs to the caller, and screen points into it, so it is released only after
    // the comparison and the saving.
    g_object_unref(shown);
    return stale;
}

// Counts the frames a toplevel draws and, at each, how many sub-windows the canvas holds.
struct CanvasFrameCounter {
    // The clock is taken from the toplevel when the counter is made and used again to disconnect,
    // so the counter must go before the window does.
    GdkFrameClock* clock = nullptr;
    gulong handler = 0;
    int frames = 0;
    std::vector<std::size_t> subWindowsAtFrame;
    std::function<std::size_t()> countSubWindows;

    // A widget has a frame clock only once it is realized, so the window has to be shown before a
    // counter is made for it.
    CanvasFrameCounter(Gtk::Window& window, std::function<std::size_t()> count)
        : clock(gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()))), countSubWindows(std::move(count)) {
        // "after-paint" comes when a frame's painting is over, so the count is of what that frame
        // could draw. The handler holds the address of this object, which therefore must stay
        // where it is while connected.
        handler = g_signal_connect(clock, "after-paint", G_CALLBACK(&CanvasFrameCounter::painted), this);
    }
    ~CanvasFrameCounter() { g_signal_handler_disconnect(clock, handler); }
    // Static, because the signal calls a plain C function; the counter comes back through the data
    // pointer.
    static void painted(GdkFrameClock*, gpointer self) {
        auto* counter = static_cast<CanvasFrameCounter*>(self);
        ++counter->frames;
        // Each frame adds one entry, so the index is the frame's number. The counting function
        // runs once per frame and may record more of its own.
        counter->subWindowsAtFrame.push_back(counter->countSubWindows());
    }
};

// Checks that the work of opening several windows is spread over frames: each frame may add one
// window at most, and a new window may not share its frame with another's first finished content.
TEST_F(CanvasUiTest, WindowsOpenedTogetherAppearOnePerFrameAndStopTheirSpinners) {
    // Starts from an empty panel cache, so that what earlier tests left there has no part in how
    // these windows are built.
    PanelFactory::clearCache();
    const auto document = await(gui->openFile(savedFile("together.mvx", "Together Hill")));
    const auto first = await(gui->createDocumentWindow(document, WindowType::document));
    ASSERT_TRUE(pumpUntil([&] { return canvas().subWindow(first->id()) != nullptr; }));
    pumpFor(200ms);
    // While a window waits for its content, its spinner turns.
    int waitingShown = 0;
    // Counts the waiting windows whose spinner is missing or not turning; waitingShown counts all
    // the waiting ones, once for each frame that finds them waiting.
    int waitingStill = 0;
    std::vector<int> settledAtFrame;
    // The frame that first drew each window's tree, and the one that first drew its tabs.
    std::map<std::string, std::size_t> treeFrame;
    std::map<std::string, std::size_t> tabsFrame;
    // Runs after each painted frame through the counter, never from the test directly. It returns
    // the number of sub-windows for the counter's list and fills the other records itself, so the
    // lists are equally long.
    CanvasFrameCounter counter(window, [&] {
        int settled = 0;
        // The size before this frame's entry is added is the number of the frame being looked at.
        const std::size_t frame = settledAtFrame.size();
        for (const auto& id : canvas().stackingOrder()) {
            DocumentWindowContent& content = canvas().subWindow(id)->content();
            if (content.hasSettled()) ++settled;
            // emplace leaves an entry that is already there alone, so the map keeps the first
            // frame in which the page was seen.
            if (content.page() == "layout") treeFrame.emplace(id, frame);
            if (content.hasSettled()) tabsFrame.emplace(id, frame);
            // Only windows still on the spinner page go on from here to have their spinner
            // checked.
            if (content.page() != "spinner") continue;
            ++waitingShown;
            auto* spinner = dynamic_cast<Gtk::Spinner*>(content.get_child_by_name("spinner"));
            if (spinner == nullptr || !spinner->property_active().get_value()) ++waitingStill;
        }
        settledAtFrame.push_back(settled);
        return canvas().stackingOrder().size();
    });
    // Four more asked for in one go, as a restored session or the bench does.
    std::vector<std::shared_ptr<DocumentWindow>> windows{first};
    int made = 0;
    for (int i = 0; i < 4; ++i) {
        // The tasks are started one after another without turning the loop between them, so all
        // four are under way at once. windows then lists them in the order in which they finish.
        startTask(gui->createDocumentWindow(document, WindowType::document),
                  [&](TaskOutcome<std::shared_ptr<DocumentWindow>> outcome) {
                      windows.push_back(outcome.value());
                      ++made;
                  });
    }
    ASSERT_TRUE(pumpUntil([&] { return made == 4; }));
    ASSERT_TRUE(pumpUntil([&] {
        return std::all_of(windows.begin(), windows.end(), [&](const auto& w) {
            CanvasSubWindow* shown = canvas().subWindow(w->id());
            return shown != nullptr && shown->content().isInitialized() && shown->content().tabs() != nullptr &&
                   shown->content().tabs()->currentTab() >= 0;
        });
    }));
    // The frame that draws the last one's tabs may still be to come.
    ASSERT_TRUE(pumpUntil([&] {
        // The maps are filled only after a painted frame, so content that is ready may not be in
        // them yet.
        return std::all_of(windows.begin(), windows.end(), [&](const auto& w) { return tabsFrame.count(w->id()) > 0; });
    }));
    // No frame drew more than one new window, nor a new window beside another's first content
    // and tabs.
    std::size_t before = 1;
    // Both counts start at one, for the first window, which was opened and given time to settle
    // before the counter was made.
    int settledBefore = 1;
    for (std::size_t frame = 0; frame < counter.subWindowsAtFrame.size(); ++frame) {
        const std::size_t shown = counter.subWindowsAtFrame[frame];
        // Windows per frame of 1, 2, 2, 3 with settled counts of 1, 1, 2, 2 pass. A step from 1 to
        // 3 windows fails here, and a frame that adds a window while the settled count also rises
        // fails on the next line.
        EXPECT_LE(shown, before + 1) << "frame " << frame;
        EXPECT_FALSE(shown > before && settledAtFrame[frame] > settledBefore) << "frame " << frame;
        before = shown;
        settledBefore = settledAtFrame[frame];
    }
    // A new window's tree and its first tabs are drawn in frames of their own.
    for (std::size_t k = 1; k < windows.size(); ++k) {
        // The loop begins after the first window: that one was complete before the counting began,
        // so its tree and its tabs are both recorded for the first frame.
        const std::string& id = windows[k]->id();
        ASSERT_TRUE(treeFrame.count(id) && tabsFrame.count(id)) << "window " << k;
        EXPECT_LT(treeFrame[id], tabsFrame[id]) << "window " << k;
    }
    EXPECT_EQ(canvas().stackingOrder().size(), 5u);
    // Makes the next check mean something: if no waiting window had ever been seen, none could
    // have been seen with a still spinner.
    EXPECT_GT(waitingShown, 0);
    EXPECT_EQ(waitingStill, 0) << waitingShown << " waiting windows drawn";
    // Each has the allocation of its cascaded geometry and stacks by the z-order.
    const auto origin = canvas().get_allocation();
    for (const auto& w : windows) {
        const WindowGeometry& g = *manager().getWindowGeometry(w->id());
        EXPECT_EQ(sub(w).get_allocation().get_x() - origin.get_x(), std::lround(g.position.x));
        EXPECT_EQ(sub(w).get_allocation().get_y() - origin.get_y(), std::lround(g.position.y));
    }
    // The manager lists the front-most window first and the canvas last, so one of the two has to
    // be reversed before they can be compared.
    std::vector<std::string> backToFront = manager().windowZOrder();
    std::reverse(backToFront.begin(), backToFront.end());
    EXPECT_EQ(canvas().stackingOrder(), backToFront);
    // A spinner on a page nobody sees would still ask for a frame at every tick.
    for (const auto& w : windows) {
        DocumentWindowContent& content = sub(w).content();
        EXPECT_EQ(content.page(), "layout");
        // The spinner stays a child of the content after the page has changed, so it can still be
        // found by name and asked whether it turns.
        auto* spinner = dynamic_cast<Gtk::Spinner*>(content.get_child_by_name("spinner"));
        ASSERT_NE(spinner, nullptr);
        EXPECT_FALSE(spinner->property_active().get_value());
    }
    pumpFor(100ms);
    // The limit leaves room for the smoothed corner pixels that differ between display and memory.
    // A place left unpainted would be far larger.
    EXPECT_LT(canvasPixelsStaleOnScreen(window, canvas(), "canvas-five-opened-together-display-light"), 40);
    screenshot(window, "canvas-five-opened-together-light");
    PanelFactory::clearCache();
}

// The pixel at x, y of a widget drawn on its own, or of the canvas drawn whole.
guint32 canvasPixelOf(Gtk::Widget& widget, int x, int y) {
    // A widget without a size still gets a surface of one pixel. x and y are not checked, so
    // callers must stay within the widget's allocation.
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, std::max(1, widget.get_allocated_width()),
                                               std::max(1, widget.get_allocated_height()));
    auto context = Cairo::Context::create(surface);
    gtk_widget_draw(widget.gobj(), context->cobj());
    surface->flush();
    // The stride is in bytes, so the row is found on the byte pointer first and the column is then
    // counted in whole pixels.
    return reinterpret_cast<const guint32*>(surface->get_data() + y * surface->get_stride())[x];
}

// A colour as an opaque pixel of an ARGB32 surface, to compare channel by channel.
bool canvasPixelIs(guint32 pixel, const Gdk::RGBA& colour) {
    // A theme colour holds fractions from 0 to 1. A value of 0.5 becomes 127.5, rounded to 128,
    // and channels from 126 to 130 are accepted.
    const auto near = [](guint32 channel, double value) {
        return std::abs(static_cast<int>(channel) - static_cast<int>(std::lround(value * 255))) <= 2;
    };
    // ARGB32 stores colours multiplied by their alpha, so they can be compared with the plain
    // colour only when the pixel is fully opaque.
    return (pixel >> 24) == 0xFF && near((pixel >> 16) & 0xFF, colour.get_red()) &&
           near((pixel >> 8) & 0xFF, colour.get_green()) && near(pixel & 0xFF, colour.get_blue());
}

TEST_F(CanvasUiTest, ASubWindowsCornersAreRoundEdgesBorderedAndTheActiveOneOutlined) {
    const auto windows = twoTiled();
    // Which of the two is active is asked, not assumed, so the test does not depend on the order
    // of opening.
    const auto& active = windows[0]->isActive() ? windows[0] : windows[1];
    const auto& other = windows[0]->isActive() ? windows[1] : windows[0];
    ASSERT_TRUE(active->isActive());
    ASSERT_FALSE(other->isActive());
    // Taken from the style context of a sub-window, so the test follows the theme's colours and
    // holds no values of its own.
    Gdk::RGBA accent, border, surface;
    auto style = sub(active).get_style_context();
    ASSERT_TRUE(style->lookup_color("mv_accent", accent));
    ASSERT_TRUE(style->lookup_color("mv_border", border));
    ASSERT_TRUE(style->lookup_color("mv_surface", surface));
    // x and y count inwards from the left and top edges, or from the right and bottom ones when
    // the flags say so. No colour for either window means the pixel must be clear; no colour for
    // one of them means only that its pixel is not the accent.
    struct Case {
        const char* where;
        int x;
        int y;
        bool fromRight;
        bool fromBottom;
        std::optional<Gdk::RGBA> activeColour;
        std::optional<Gdk::RGBA> otherColour;
    };
    // Corners outside the curve stay clear; the straight edges carry the border, or the 2-pixel
    // accent line on the active window; just inside the curve of a corner lies the background.
    const std::vector<Case> cases{
        {"top-left corner", 0, 0, false, false, std::nullopt, std::nullopt},
        {"bottom-right corner", 0, 0, true, true, std::nullopt, std::nullopt},
        {"left edge", 0, 300, false, false, accent, border},
        {"left edge, second pixel", 1, 300, false, false, accent, std::nullopt},
        {"bottom edge", 200, 0, false, true, accent, border},
        {"right edge", 0, 300, true, false, accent, border},
        {"bottom-left, inside the curve", 4, 4, false, true, surface, surface},
    };
    for (const auto& shown : {active, other}) {
        auto& w = sub(shown);
        const int width = w.get_allocated_width();
        const int height = w.get_allocated_height();
        for (const Case& c : cases) {
            // With a width of 400, an x of 0 from the right is column 399, the last one; with a
            // height of 800, a y of 4 from the bottom is row 795.
            const int x = c.fromRight ? width - 1 - c.x : c.x;
            const int y = c.fromBottom ? height - 1 - c.y : c.y;
            const guint32 pixel = canvasPixelOf(w, x, y);
            const auto& expected = shown == active ? c.activeColour : c.otherColour;
            const std::string label = std::string(c.where) + (shown == active ? " (active)" : " (inactive)");
            // This has to come first: a clear corner also has no expected colour and would
            // otherwise pass the weaker check that it is not the accent.
            if (!c.activeColour && !c.otherColour) {
                EXPECT_EQ(pixel >> 24, 0u) << label;
            } else if (expected) {
                EXPECT_TRUE(canvasPixelIs(pixel, *expected)) << label << std::hex << " 0x" << pixel;
            } else {
                EXPECT_FALSE(canvasPixelIs(pixel, accent)) << label;
            }
        }
    }
}

TEST_F(CanvasUiTest, AWindowIsPaintedOnlyWhereNoWindowInFrontOfItCoversIt) {
    const auto windows = twoTiled();
    auto& front = sub(windows[1]);
    auto& back = sub(windows[0]);
    ASSERT_EQ(canvas().stackingOrder().back(), windows[1]->id());
    Gtk::Widget* backTree = back.content().treePanel();
    ASSERT_NE(backTree, nullptr);
    int treeDraws = 0;
    // Returning false lets the drawing of the tree go on as usual; the handler only counts.
    auto counting = backTree->signal_draw().connect([&](const Cairo::RefPtr<Cairo::Context>&) {
        ++treeDraws;
        return false;
    });
    // Called for the drawing it causes, not for the pixel. The check that follows shows that the
    // counter works, without which the count of zero at the end would prove nothing.
    canvasPixelOf(canvas(), 10, 10);
    EXPECT_GT(treeDraws, 0);

    // The front window moves over the left part of the back one.
    manager().startDrag(windows[1]->id(), {10, 10});
    manager().updateDrag({200, 30});
    manager().endDrag();
    pumpFor(400ms);
    const auto origin = canvas().get_allocation();
    const auto f = front.get_allocation();
    const auto b = back.get_allocation();
    // The windows must overlap by more than 100 pixels, so that the point 60 pixels into the back
    // window lies in both.
    ASSERT_GT(f.get_x() + f.get_width(), b.get_x() + 100);
    // Inside the overlap the front window is what shows; at its rounded corner the back one.
    const int insideX = b.get_x() + 60 - f.get_x();
    const int insideY = 300;
    // The canvas drawn whole must give the same pixel as the front window drawn alone.
    EXPECT_EQ(canvasPixelOf(canvas(), f.get_x() - origin.get_x() + insideX, f.get_y() - origin.get_y() + insideY),
              canvasPixelOf(front, insideX, insideY));
    // The last pixel within the front window's allocation lies outside its rounded corner and is
    // clear, so the back window has to show through there.
    const int cornerX = f.get_x() + f.get_width() - 1;
    const int cornerY = f.get_y() + f.get_height() - 1;
    EXPECT_EQ(canvasPixelOf(canvas(), cornerX - origin.get_x(), cornerY - origin.get_y()),
              canvasPixelOf(back, cornerX - b.get_x(), cornerY - b.get_y()));
    screenshot(window, "canvas-overlapping-light");
    theme.apply(true);
    pumpFor(300ms);
    screenshot(window, "canvas-overlapping-dark");
    theme.apply(false);

    // Behind a maximised window only the other one's corners may show: its tree is not drawn.
    manager().maximizeWindow(windows[1]->id());
    pumpFor(400ms);
    // Counted afresh, since the draws of the steps before are in the counter too.
    treeDraws = 0;
    canvasPixelOf(canvas(), 10, 10);
    EXPECT_EQ(treeDraws, 0);
    // The handler refers to a local counter, while the tree lives on until the fixture is taken
    // down.
    counting.disconnect();
}

// What the toplevel repaints, in its own coordinates: the clip of each of its draws.
struct CanvasRepaintLog {
    Gtk::Window& toplevel;
    // Grows for as long as the log lives and is not emptied, so a test makes its log just before
    // the change it wants to watch.
    Cairo::RefPtr<Cairo::Region> painted = Cairo::Region::create();
    sigc::connection drawing;

    explicit CanvasRepaintLog(Gtk::Window& window) : toplevel(window) {
        // The last argument, false, connects the handler before the default drawing. The clip at
        // that point is the part of the toplevel this draw is to paint.
        drawing = toplevel.signal_draw().connect(
            [this](const Cairo::RefPtr<Cairo::Context>& cr) {
                std::vector<Cairo::Rectangle> clips;
                cr->copy_clip_rectangle_list(clips);
                for (const auto& r : clips) {
                    // A region takes whole pixels, so fractions are widened: a clip from 10.2 with
                    // a width of 4.3 becomes one from 10 with a width of 5.
                    painted->do_union(Cairo::RectangleInt{
                        static_cast<int>(std::floor(r.x)), static_cast<int>(std::floor(r.y)),
                        static_cast<int>(std::ceil(r.width)), static_cast<int>(std::ceil(r.height))});
                }
                // Lets the toplevel go on to paint itself; true would end the drawing here.
                return false;
            },
            false);
    }
    // The handler holds this object, and the window outlives it.
    ~CanvasRepaintLog() { drawing.disconnect(); }

    // The widget's place at the moment of the call. After a move it has to be asked for again.
    Cairo::RectangleInt placeOf(Gtk::Widget& widget) const {
        int x = 0;
        int y = 0;
        widget.translate_coordinates(toplevel, 0, 0, x, y);
        return {x, y, widget.get_allocated_width(), widget.get_allocated_height()};
    }
    // The pixels a sub-window's active outline covers (its 2-pixel line along the edges and its
    // rounded 8-pixel corners), and its title bar: what changes when it is activated or left.
    void allowOutlineOf(CanvasSubWindow& sub, const Cairo::RefPtr<Cairo::Region>& allowed) const {
        // A sub-window of 400 by 300 at 100, 50 loses its inner 396 by 296 at 102, 52, which
        // leaves a frame two pixels wide.
        const Cairo::RectangleInt o = placeOf(sub);
        auto outline = Cairo::Region::create(o);
        outline->subtract(Cairo::RectangleInt{o.x + 2, o.y + 2, o.width - 4, o.height - 4});
        // In the same example the corner squares start at x 100 and 492 and at y 50 and 342. They
        // add the curve of the outline, which reaches further in than the frame.
        for (const int x : {o.x, o.x + o.width - 8}) {
            for (const int y : {o.y, o.y + o.height - 8}) outline->do_union(Cairo::RectangleInt{x, y, 8, 8});
        }
        allowed->do_union(outline);
        allowed->do_union(placeOf(sub.titleBar()));
    }
    // What was repainted on the canvas outside the allowed region.
    Cairo::RefPtr<Cairo::Region> strayOn(Gtk::Widget& canvas, const Cairo::RefPtr<Cairo::Region>& allowed) const {
        // Works on a copy, because intersect and subtract change the region they are called on and
        // the log may still be needed whole.
        auto stray = painted->copy();
        stray->intersect(placeOf(canvas));
        stray->subtract(allowed);
        return stray;
    }
};

std::string canvasRegionText(const Cairo::RefPtr<Cairo::Region>& region) {
    // Gives a failed check the extent of the stray painting, which tells a thin outline from a
    // whole window.
    const Cairo::RectangleInt e = region->get_extents();
    return std::to_string(region->get_num_rectangles()) + " rectangles within " + std::to_string(e.width) + "x" +
           std::to_string(e.height) + " at " + std::to_string(e.x) + "," + std::to_string(e.y);
}

// Looks both ways: nothing outside the allowed region may be painted, and the new window's place
// must be painted completely.
TEST_F(CanvasUiTest, OpeningAWindowRepaintsItsOwnPlaceAndTheOutlineOfTheWindowItTakesOverFrom) {
    const auto windows = twoTiled();
    // Sets which window the new one takes over from, so the test knows whose outline may change.
    gui->setActiveWindow(windows[0]);
    // The pointer away from the canvas: no tree row shows a hover mark to take away.
    ui_testing::RealPointer pointer;
    pointer.moveTo(root->toolbarPlace(), 5, 5);
    // Lets the repaints of the activation and of the leaving pointer pass before the log starts.
    pumpFor(200ms);
    CanvasRepaintLog log(window);
    // A second view of the first document: its tree hears of the new window too.
    const auto third = openWindow(windows[0]->dataEnvironment()->filePath());
    ASSERT_TRUE(pumpUntil([&] { return sub(third).content().hasSettled(); }));
    pumpFor(200ms);
    ASSERT_EQ(gui->activeWindow(), third);
    // The windows already open keep their places: neither is painted again, only the outline
    // of the one that is no longer active.
    auto allowed = Cairo::Region::create(log.placeOf(sub(third)));
    // Only the outline and the title bar of the window left are added. The other open window gets
    // no allowance at all.
    log.allowOutlineOf(sub(windows[0]), allowed);
    const auto stray = log.strayOn(canvas(), allowed);
    EXPECT_TRUE(stray->empty()) << canvasRegionText(stray);
    // What remains of the new window's place after the painted parts are taken away is what was
    // never drawn.
    auto unpainted = Cairo::Region::create(log.placeOf(sub(third)));
    unpainted->subtract(log.painted);
    EXPECT_TRUE(unpainted->empty()) << canvasRegionText(unpainted);
    // And the display shows what the canvas is now, nothing of before.
    EXPECT_LT(canvasPixelsStaleOnScreen(window, canvas(), "canvas-third-opened-over-two-display-light"), 40);
    screenshot(window, "canvas-third-opened-over-two-light");
    theme.apply(true);
    pumpFor(300ms);
    EXPECT_LT(canvasPixelsStaleOnScreen(window, canvas(), "canvas-third-opened-over-two-display-dark"), 40);
    theme.apply(false);
}

TEST_F(CanvasUiTest, DraggingTheBackMostWindowRepaintsItAndTheOutlineOfTheWindowItTakesOverFrom) {
    const auto windows = threeInColumns();
    const auto &a = windows[0], &b = windows[1], &c = windows[2];
    ASSERT_EQ(canvas().stackingOrder(), (std::vector<std::string>{a->id(), b->id(), c->id()}));
    ASSERT_EQ(gui->activeWindow(), c);
    const double startX = manager().getWindowGeometry(a->id())->position.x;
    ui_testing::RealPointer pointer;
    // The pointer goes to the title bar before the log starts, so painting caused by its arrival
    // is not recorded.
    pointer.moveTo(canvas(), startX + 60, 20);
    pumpFor(100ms);
    CanvasRepaintLog log(window);
    // This is the window's place before the drag; the place where it ends is added after the
    // release.
    auto allowed = Cairo::Region::create(log.placeOf(sub(a)));
    log.allowOutlineOf(sub(c), allowed);
    pointer.press();
    // Steps to 10, 20, 30 and 40 pixels left of the press, so the window has to end 40 pixels left
    // of its start.
    for (int step = 1; step <= 4; ++step) pointer.moveTo(canvas(), startX + 60 - 10 * step, 20);
    pointer.release();
    pumpFor(200ms);
    EXPECT_EQ(manager().getWindowGeometry(a->id())->position.x, startX - 40);
    EXPECT_EQ(canvas().stackingOrder(), (std::vector<std::string>{b->id(), c->id(), a->id()}));
    // Brought to the front, it alone is raised: the two it now lies over are not painted again.
    allowed->do_union(log.placeOf(sub(a)));
    const auto stray = log.strayOn(canvas(), allowed);
    EXPECT_TRUE(stray->empty()) << canvasRegionText(stray);
}

TEST_F(CanvasUiTest, TheSplitterStopsAtTheLeastWidthTurnsAmberAndStoresTheWidth) {
    PanelSizePersistence widths([this] { return gui->preferencesService().store(); });
    // Stored before the window is opened, because the content takes its width when it is built.
    // The 800 is cut to 500.
    widths.saveTreePanelWidth(800);
    const auto w = openWindow(savedFile("north.mvx", "North Hill"));
    auto& content = sub(w).content();
    ASSERT_TRUE(pumpUntil([&] { return content.isInitialized() && content.splitter() != nullptr; }));
    pumpFor(100ms);
    EXPECT_EQ(content.controller()->currentSize(), 500);
    EXPECT_EQ(content.treePanel()->get_allocated_width(), 500);
    auto* handle = content.splitter();
    EXPECT_STREQ(handle->barRole(), "divider");
    SyntheticPointer pointer(window);
    pointer.press(*handle, 4, 200);
    // Far more than the 500 pixels there are, so the tree stops at its least width of 200. The bar
    // turns amber while the button is still held.
    pointer.moveBy(-2000, 0);
    EXPECT_EQ(content.controller()->currentSize(), 200);
    EXPECT_STREQ(handle->barRole(), "amber");
    pumpFor(50ms);
    EXPECT_EQ(content.treePanel()->get_allocated_width(), 200);
    pointer.release();
    // Read after the release, and it is the width the tree stopped at, not the one the pointer
    // asked for.
    EXPECT_EQ(widths.loadTreePanelWidth(), 200.0);
}

TEST_F(CanvasUiTest, OnACompactCanvasTheMaximiseButtonIsOff) {
    const auto w = openWindow(savedFile("north.mvx", "North Hill"));
    window.resize(900, 650);
    ASSERT_TRUE(pumpUntil([&] { return manager().isCompact(); }));
    pumpFor(100ms);
    EXPECT_FALSE(sub(w).maximizeButton().get_sensitive());
    // Becoming compact with a single window closes nothing, so no message may appear.
    EXPECT_TRUE(screen.shown.empty());
}

// Ten windows in a grid leave each about 310 pixels of content: too narrow for the default tree
// beside the tabs' least width. The tree gives way down to its own least width (its stored width
// stays), and the tabs are never given less than their least width.
TEST_F(CanvasUiTest, InATenWindowGridTheTreeGivesWaySoTheTabsKeepTheirLeastWidth) {
    // The school's first tab is its notes and logo page.
    PanelFactory::clearCache();
    // One path for all ten: the first call opens the document and the others add views of it.
    const std::string path = savedFile("grid.mvx", "Grid Hill");
    std::vector<std::shared_ptr<DocumentWindow>> windows;
    for (int i = 0; i < 10; ++i) windows.push_back(openWindow(path));
    manager().distributeGrid();
    ASSERT_TRUE(pumpUntil([&] {
        return std::all_of(windows.begin(), windows.end(), [&](const auto& w) {
            auto& content = sub(w).content();
            return content.isInitialized() && content.tabs() != nullptr && content.tabs()->currentTab() >= 0;
        });
    }));
    pumpFor(200ms);
    for (const auto& w : windows) {
        auto& content = sub(w).content();
        TabPanelContainer& tabs = *content.tabs();
        // The least width the tabs ask for, measured from the widget itself so that the test holds
        // no number of its own.
        int least = 0;
        int natural = 0;
        tabs.get_preferred_width(least, natural);
        // The tree's parent is the row that the tree, the splitter and the tabs share.
        const auto row = content.treePanel()->get_parent()->get_allocation();
        const auto tree = content.treePanel()->get_allocation();
        const auto shown = tabs.get_allocation();
        int treeLeast = 0;
        content.treePanel()->get_preferred_width(treeLeast, natural);
        // A condition of the test: in a wider row the tree would not have to give way.
        ASSERT_LT(row.get_width(), 400);
        EXPECT_GE(shown.get_width(), least);
        // The tree gets what the splitter and the tabs leave over, but not less than its own least
        // width. With a row of 310, a splitter of 8 and tabs needing 200, that would be 102; if
        // the tree needs 120, it gets 120.
        EXPECT_EQ(tree.get_width(), std::max(treeLeast, row.get_width() - ResizeHandle::thickness - least));
        EXPECT_LT(tree.get_width(), static_cast<int>(content.controller()->currentSize()));
        // Giving way changes the allocation alone. The controller keeps its size, so the tree can
        // be wide again in a wider window.
        EXPECT_EQ(content.controller()->currentSize(), ResizablePanelController::defaultSize);
        // What the tile cannot give the tabs, they scroll: their place ends at the window's edge.
        GtkWidget* scrollerWidget = gtk_widget_get_ancestor(GTK_WIDGET(tabs.gobj()), GTK_TYPE_SCROLLED_WINDOW);
        ASSERT_NE(scrollerWidget, nullptr);
        Gtk::ScrolledWindow* scroller = Glib::wrap(GTK_SCROLLED_WINDOW(scrollerWidget));
        const auto place = scroller->get_allocation();
        EXPECT_LE(place.get_x() + place.get_width(), row.get_x() + row.get_width());
        // Only where the three widths do not fit together must there be something to scroll: an
        // upper bound larger than the page means hidden content.
        if (tree.get_width() + ResizeHandle::thickness + least > row.get_width()) {
            EXPECT_GT(scroller->get_hadjustment()->get_upper(), scroller->get_hadjustment()->get_page_size());
        }
    }
    screenshot(window, "canvas-ten-windows-grid-light");
    theme.apply(true);
    pumpFor(300ms);
    screenshot(window, "canvas-ten-windows-grid-dark");
    theme.apply(false);
    PanelFactory::clearCache();
}

TEST_F(CanvasUiTest, ShrinkingTheScreenKeepsTheActiveViewMaximisedAndSaysSoOnce) {
    const auto a = openWindow(savedFile("a.mvx", "A"));
    const auto b = openWindow(savedFile("b.mvx", "B"));
    const auto c = openWindow(savedFile("c.mvx", "C"));
    // The window opened second is made active, so keeping simply the first or the last one would
    // fail.
    gui->setActiveWindow(b);
    manager().distributeGrid();
    pumpFor(100ms);
    theme.apply(false);
    screenshot(window, "canvas-grid-light");
    window.resize(1200, 650);
    // The windows are closed in steps, so the test waits both for the single one left and for the
    // canvas to be done collapsing.
    ASSERT_TRUE(pumpUntil([&] { return gui->documentWindows().size() == 1 && !canvas().isCollapsing(); }));
    pumpFor(200ms);
    EXPECT_EQ(gui->documentWindows().front(), b);
    EXPECT_TRUE(manager().getWindowGeometry(b->id())->isMaximized);
    EXPECT_EQ(screen.titles(), std::vector<std::string>{"Views Reduced"});
    // Views are given up, not documents: all three files stay open.
    EXPECT_EQ(gui->dataEnvironments().size(), 3u);
    screenshot(window, "canvas-compact-collapse-light");
}

TEST_F(CanvasUiTest, ControlSSavesAnEditedSavedFileAndNothingWhenUnchanged) {
    const std::string path = savedFile("north.mvx", "North Hill");
    openWindow(path);
    for (const auto& m : gui->messagesPanel().messages()) gui->messagesPanel().dismissMessage(m.id());
    // Keys go through the X server like real ones, so the window needs the focus before the first
    // is sent.
    ui_testing::XTestInput input;
    input.focus(window);
    // With nothing changed there is nothing to save, and not even a message may appear.
    input.key(XK_s, true);
    pumpFor(100ms);
    EXPECT_TRUE(messageTitles().empty());
    // Changing the school's name is what gives the document unsaved changes.
    gui->activeDataEnvironment()->school()->setName("Edited");
    // The bare key is no command, Control+S is.
    input.key(XK_s);
    pumpFor(200ms);
    EXPECT_TRUE(messageTitles().empty());
    EXPECT_TRUE(gui->activeDataEnvironment()->hasUnsavedChanges());
    input.key(XK_s, true);
    // The message marks the end of the save, so the unsaved state is looked at only after it.
    ASSERT_TRUE(pumpUntil([&] { return !messageTitles().empty(); }));
    EXPECT_EQ(messageTitles(), std::vector<std::string>{"Saved: north.mvx"});
    EXPECT_FALSE(gui->activeDataEnvironment()->hasUnsavedChanges());
}

TEST_F(CanvasUiTest, TheBannerAndTheStripComeAndGoAboveTheSameCanvas) {
    const auto windows = twoTiled();
    // Kept to show that the banner and the strip are placed above the canvas without building it
    // again.
    CanvasWorkArea* before = root->canvas();
    EXPECT_FALSE(banner->bannerShown());
    EXPECT_FALSE(host->stripShown());
    // The flag alone is not noticed: the banner hears of it through the notifier of the account.
    // The update notice works the same way.
    account.ended = true;
    account.auth.notifyListeners();
    updates.version = "4.2.0";
    updates.notifyListeners();
    pumpFor(150ms);
    EXPECT_TRUE(banner->bannerShown());
    EXPECT_TRUE(host->stripShown());
    EXPECT_EQ(host->stripText().get_text(), "Morvalen Timetable 4.2.0 is available.");
    EXPECT_EQ(root->canvas(), before);
    EXPECT_EQ(gui->documentWindows().size(), 2u);
    screenshot(window, "canvas-two-tiled-banner-light");
    theme.apply(true);
    pumpFor(300ms);
    screenshot(window, "canvas-two-tiled-banner-dark");
    banner->signInButton().clicked();
    EXPECT_EQ(signIns, 1);
    // Puts off the strip alone. The banner goes only when the account's state changes back and its
    // listeners are told.
    host->laterButton().clicked();
    pumpFor(50ms);
    EXPECT_FALSE(host->stripShown());
    account.ended = false;
    account.auth.notifyListeners();
    pumpFor(50ms);
    EXPECT_FALSE(banner->bannerShown());
    screenshot(window, "canvas-two-tiled-dark");
    theme.apply(false);
    pumpFor(300ms);
    screenshot(window, "canvas-two-tiled-light");
}

}  // namespace
}  // namespace morvalen
