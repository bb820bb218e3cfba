// Ten document windows of a large school on the canvas, with the program's own panels, one of
// them dragged by its title bar for 1,000 steps. Three rounds, each from a cold start (a new GUI
// environment, document and panel cache); every figure is the median of the rounds, printed
// beside its budget of one frame.
//
// - first window: the longest stretch the main loop is held (one dispatch of its sources: a
//   posted job, a frame of the frame clock, an input event) from asking for the window until a
//   frame has drawn its tree and its tabs;
// - ten windows: the same while all ten open with their content, and the longest frame among
//   them, from the frame clock's before-paint to its after-paint and a round trip to the X
//   server, so the server's own drawing counts;
// - the drag: each step's frame, timed the same way.
//
// Where each long frame went is printed beside it: the toolkit's phases, the X server's share, the
// area the toplevel repainted and the requests the frame sent to the server.
//
// Beside the wall-clock figures, the most processor time the program's thread spent in one frame:
// on a machine busy with other work a frame also waits for a processor and for the X server, which
// the wall clock counts and the processor time does not.
//
// The bench fails (exit status 2) when any panel it showed fell back to the "not implemented"
// page: it would then measure less than the program builds.
//
// Run pinned, under a display:
//   taskset -c 0,1 xvfb-run -a -s "-screen 0 1920x1080x24" build/ci/bench/canvas_drag

#include <gtkmm.h>

#include <gdk/gdkx.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/bench_figures.h"
#include "bench/support/bench_schools.h"
#include "environment/canvas_window_manager.h"
#include "environment/data_environment.h"
#include "environment/gui_environment.h"
#include "interfaces/save_file_picker.h"
#include "objects/school.h"
#include "services/storage/app_preferences_service.h"
#include "services/storage/json_file_store.h"
#include "ui/canvas/canvas_sub_window.h"
#include "ui/canvas/canvas_work_area.h"
#include "ui/canvas/document_window_content.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/panel_views.h"
#include "ui/panels/program_panels.h"
#include "ui/platform/glib_executor.h"
#include "ui/screens/main_screen.h"
#include "ui/theme/program_styles.h"
#include "ui/theme/theme_provider.h"
#include "utils/log_sink.h"

using namespace morvalen;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr double frameBudgetMs = 16.0;
constexpr int rounds = 3;

class NoPicker : public SaveFilePicker {
public:
    Task<std::optional<std::string>> pickSavePath(std::string, std::string, std::string) override {
        co_return std::nullopt;
    }
};

double msSince(SteadyClock::time_point start) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

// The main loop, one iteration at a time, timing each dispatch: the longest since reset is the
// longest the program held the loop (waiting in poll is not counted).
struct Loop {
    double longestDispatchMs = 0;

    void iterate(bool mayBlock = true) {
        GMainContext* context = g_main_context_default();
        if (!g_main_context_acquire(context)) {
            g_main_context_iteration(context, mayBlock);
            return;
        }
        gint priority = 0;
        g_main_context_prepare(context, &priority);
        std::vector<GPollFD> fds(16);
        gint timeout = 0;
        gint needed = 0;
        while ((needed = g_main_context_query(context, priority, &timeout, fds.data(), static_cast<gint>(fds.size()))) >
               static_cast<gint>(fds.size())) {
            fds.resize(static_cast<std::size_t>(needed));
        }
        if (!mayBlock) timeout = 0;
        GPollFunc poll = g_main_context_get_poll_func(context);
        poll(fds.data(), static_cast<guint>(needed), timeout);
        if (g_main_context_check(context, priority, fds.data(), needed)) {
            const auto start = SteadyClock::now();
            g_main_context_dispatch(context);
            longestDispatchMs = std::max(longestDispatchMs, msSince(start));
        }
        g_main_context_release(context);
    }
    void pump() {
        while (g_main_context_pending(nullptr)) iterate(false);
    }
};

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct FramePhases {
    double updateMs = 0;
    double layoutMs = 0;
    double paintMs = 0;
    double restMs = 0;
    double serverMs = 0;
    double cpuMs = 0;
    // What the frame asked of the X server: the area the toplevel repainted and the requests sent.
    double paintedKilopixels = 0;
    unsigned long requests = 0;
};

// Every frame of the toplevel: wall and processor time from before-paint until the X server
// has done what the frame asked of it.
struct FrameLog {
    SteadyClock::time_point start;
    double cpuStart = 0;
    int count = 0;
    double lastMs = 0;
    double lastCpuMs = 0;
    double longestMs = 0;
    double mostProcessorMs = 0;
    // Where the longest frame went: tick callbacks, size requests and allocation, drawing, and
    // the X server's round trip.
    FramePhases lastPhases;
    FramePhases longestPhases;

    void watch(Gtk::Window& window) {
        GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
        _before = g_signal_connect(clock, "before-paint", G_CALLBACK(&FrameLog::_begin), this);
        _after = g_signal_connect(clock, "after-paint", G_CALLBACK(&FrameLog::_end), this);
        _update = g_signal_connect_after(clock, "update", G_CALLBACK(&FrameLog::_updated), this);
        _layout = g_signal_connect_after(clock, "layout", G_CALLBACK(&FrameLog::_laidOut), this);
        _paint = g_signal_connect_after(clock, "paint", G_CALLBACK(&FrameLog::_painted), this);
        _clock = clock;
        _window = GTK_WIDGET(window.gobj());
        _draw = g_signal_connect(_window, "draw", G_CALLBACK(&FrameLog::_drawn), this);
    }
    void unwatch() {
        if (_clock == nullptr) return;
        g_signal_handler_disconnect(_clock, _before);
        g_signal_handler_disconnect(_clock, _after);
        g_signal_handler_disconnect(_clock, _update);
        g_signal_handler_disconnect(_clock, _layout);
        g_signal_handler_disconnect(_clock, _paint);
        g_signal_handler_disconnect(_window, _draw);
        _clock = nullptr;
    }
    // A canvas with nothing left to change asks for no frame: the wait then ends after a while
    // without one.
    void awaitFrameAfter(Loop& loop, int seen) const {
        bool late = false;
        const guint timer = g_timeout_add(
            200,
            [](gpointer flag) {
                *static_cast<bool*>(flag) = true;
                return G_SOURCE_REMOVE;
            },
            &late);
        while (count <= seen && !late) loop.iterate();
        if (!late) g_source_remove(timer);
    }

private:
    static void _begin(GdkFrameClock*, gpointer self) {
        auto* log = static_cast<FrameLog*>(self);
        log->start = SteadyClock::now();
        log->cpuStart = threadCpuMs();
        log->_mark = log->start;
        log->lastPhases = {};
        log->_requestsAtStart = _nextRequest();
    }
    static unsigned long _nextRequest() {
        GdkDisplay* display = gdk_display_get_default();
        return GDK_IS_X11_DISPLAY(display) ? XNextRequest(gdk_x11_display_get_xdisplay(display)) : 0;
    }
    static gboolean _drawn(GtkWidget*, cairo_t* cr, gpointer self) {
        auto* log = static_cast<FrameLog*>(self);
        cairo_rectangle_list_t* rectangles = cairo_copy_clip_rectangle_list(cr);
        if (rectangles->status == CAIRO_STATUS_SUCCESS) {
            for (int i = 0; i < rectangles->num_rectangles; ++i) {
                const cairo_rectangle_t& r = rectangles->rectangles[i];
                log->lastPhases.paintedKilopixels += r.width * r.height / 1000.0;
            }
        }
        cairo_rectangle_list_destroy(rectangles);
        return FALSE;
    }
    // Each runs after the toolkit's own handlers of its phase (connected after), so it marks the
    // phase's end.
    double _lap() {
        const auto now = SteadyClock::now();
        const double ms = std::chrono::duration<double, std::milli>(now - _mark).count();
        _mark = now;
        return ms;
    }
    static void _updated(GdkFrameClock*, gpointer self) {
        auto* log = static_cast<FrameLog*>(self);
        log->lastPhases.updateMs += log->_lap();
    }
    static void _laidOut(GdkFrameClock*, gpointer self) {
        auto* log = static_cast<FrameLog*>(self);
        log->lastPhases.layoutMs += log->_lap();
    }
    static void _painted(GdkFrameClock*, gpointer self) {
        auto* log = static_cast<FrameLog*>(self);
        log->lastPhases.paintMs += log->_lap();
    }
    static void _end(GdkFrameClock*, gpointer self) {
        auto* log = static_cast<FrameLog*>(self);
        log->lastPhases.restMs += log->_lap();
        gdk_display_sync(gdk_display_get_default());
        log->lastPhases.serverMs = log->_lap();
        log->lastPhases.requests = _nextRequest() - log->_requestsAtStart;
        log->lastMs = msSince(log->start);
        log->lastCpuMs = threadCpuMs() - log->cpuStart;
        log->lastPhases.cpuMs = log->lastCpuMs;
        log->mostProcessorMs = std::max(log->mostProcessorMs, log->lastCpuMs);
        if (log->lastMs > log->longestMs) {
            log->longestMs = log->lastMs;
            log->longestPhases = log->lastPhases;
        }
        ++log->count;
    }

    GdkFrameClock* _clock = nullptr;
    gulong _before = 0;
    gulong _after = 0;
    gulong _update = 0;
    gulong _layout = 0;
    gulong _paint = 0;
    GtkWidget* _window = nullptr;
    gulong _draw = 0;
    unsigned long _requestsAtStart = 0;
    SteadyClock::time_point _mark;
};

template <typename T>
T await(Loop& loop, Task<T> task) {
    std::optional<TaskOutcome<T>> outcome;
    startTask(std::move(task), [&](TaskOutcome<T> o) { outcome.emplace(std::move(o)); });
    while (!outcome) loop.iterate();
    return outcome->value();
}

struct Samples {
    std::vector<double> ms;
    double worst() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
    double p99() const {
        if (ms.empty()) return 0;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() * 99 / 100];
    }
};

struct RoundFigures {
    double firstWindowStallMs = 0;
    double tenWindowsStallMs = 0;
    double tenWindowsFrameMs = 0;
    double dragWorstFrameMs = 0;
    double dragP99FrameMs = 0;
    double dragWorstStepMs = 0;
    double tenWindowsProcessorMs = 0;
    double dragProcessorMs = 0;
    std::size_t dragFrames = 0;
    FramePhases tenWindowsPhases;
    FramePhases dragWorstPhases;
    std::string canvas;
};

bool contentBuilt(MultiWindowRoot& root, const std::string& id) {
    CanvasSubWindow* sub = root.canvas() != nullptr ? root.canvas()->subWindow(id) : nullptr;
    return sub != nullptr && sub->content().page() == "layout";
}

RoundFigures runRound(const std::filesystem::path& home, int round, const std::shared_ptr<School>& school) {
    RoundFigures figures;
    Loop loop;
    GlibExecutor executor;
    NoPicker picker;
    const auto folder = home / ("round-" + std::to_string(round));
    std::filesystem::create_directories(folder);
    auto store = std::make_shared<JsonFileStore>((folder / "preferences.json").string());
    GUIEnvironment gui(
        executor, [&] { return store; }, picker);
    await(loop, gui.initialize());
    ThemeProvider theme;
    theme.apply(false);
    installProgramStyles(Gdk::Screen::get_default());
    Gtk::Window window;
    window.set_default_size(1600, 1000);
    auto widths = std::make_shared<PanelSizePersistence>([&] { return gui.preferencesService().store(); });
    MultiWindowRoot root(gui, nullptr, widths);
    window.add(root);
    window.show_all();
    FrameLog frameLog;
    frameLog.watch(window);
    for (int i = 0; i < 20; ++i) {
        loop.pump();
        g_usleep(5000);
    }
    const auto document = await(loop, gui.createDataEnvironment((folder / "large.mvx").string(), school));
    loop.pump();

    // The first window, alone: from asking for it until a frame has drawn its content.
    loop.longestDispatchMs = 0;
    std::vector<std::string> ids;
    ids.push_back(await(loop, gui.createDocumentWindow(document, WindowType::document))->id());
    while (!contentBuilt(root, ids.front())) loop.iterate();
    frameLog.awaitFrameAfter(loop, frameLog.count);
    // The school's first selection is posted after the tree's first frame: its tabs too.
    for (int i = 0; i < 10; ++i) {
        loop.pump();
        frameLog.awaitFrameAfter(loop, frameLog.count);
    }
    figures.firstWindowStallMs = loop.longestDispatchMs;

    // Nine more, each with its content.
    loop.longestDispatchMs = 0;
    frameLog.longestMs = 0;
    frameLog.mostProcessorMs = 0;
    for (int i = 1; i < 10; ++i) {
        ids.push_back(await(loop, gui.createDocumentWindow(document, WindowType::document))->id());
    }
    while (gui.canvasManager().windowZOrder().size() < ids.size()) loop.iterate();
    while (!std::all_of(ids.begin(), ids.end(), [&](const std::string& id) { return contentBuilt(root, id); })) {
        loop.iterate();
    }
    for (int i = 0; i < 10; ++i) {
        loop.pump();
        frameLog.awaitFrameAfter(loop, frameLog.count);
    }
    figures.tenWindowsStallMs = loop.longestDispatchMs;
    figures.tenWindowsFrameMs = frameLog.longestMs;
    figures.tenWindowsPhases = frameLog.longestPhases;
    figures.tenWindowsProcessorMs = frameLog.mostProcessorMs;

    CanvasWindowManager& canvas = gui.canvasManager();
    canvas.distributeGrid();
    loop.pump();
    frameLog.awaitFrameAfter(loop, frameLog.count);
    CanvasSubWindow* dragged = root.canvas()->subWindow(ids.front());
    if (dragged == nullptr) {
        std::fprintf(stderr, "canvas_drag: the sub-window was not built\n");
        std::exit(1);
    }
    Samples steps;
    Samples frames;
    Samples processor;
    dragged->beginTitleDrag({10, 10});
    for (int i = 0; i < 1000; ++i) {
        // Back and forth across the canvas, so the clamp and the overlap both take part.
        const double dx = (i / 100) % 2 == 0 ? 7 : -7;
        const double dy = (i / 50) % 2 == 0 ? 3 : -3;
        const CanvasPoint before = canvas.getWindowGeometry(ids.front())->position;
        const auto start = SteadyClock::now();
        dragged->titleDragBy({dx, dy});
        steps.ms.push_back(msSince(start));
        // A step held by the clamp on both axes moves nothing and asks for no frame.
        if (canvas.getWindowGeometry(ids.front())->position == before) continue;
        frameLog.awaitFrameAfter(loop, frameLog.count);
        if (frameLog.lastMs > frames.worst()) figures.dragWorstPhases = frameLog.lastPhases;
        frames.ms.push_back(frameLog.lastMs);
        processor.ms.push_back(frameLog.lastCpuMs);
    }
    dragged->endTitleDrag();
    figures.dragWorstFrameMs = frames.worst();
    figures.dragP99FrameMs = frames.p99();
    figures.dragWorstStepMs = steps.worst();
    figures.dragProcessorMs = processor.worst();
    figures.dragFrames = frames.ms.size();
    char size[64];
    std::snprintf(size, sizeof size, "%gx%g", canvas.canvasSize().width, canvas.canvasSize().height);
    figures.canvas = size;

    frameLog.unwatch();
    window.remove();
    loop.pump();
    document->dispose();
    PanelFactory::clearCache();
    return figures;
}

void printFigure(const char* what, const std::vector<RoundFigures>& all, double RoundFigures::*field, bool budgeted) {
    std::vector<double> values;
    for (const auto& figures : all) values.push_back(figures.*field);
    const double middle = bench::median(values);
    std::string each;
    for (const double value : values) {
        char text[32];
        std::snprintf(text, sizeof text, "%s%.2f", each.empty() ? "" : ", ", value);
        each += text;
    }
    if (budgeted) {
        std::printf("%-52s %8.2f ms  budget %5.1f ms  %-6s (rounds: %s)\n", what, middle, frameBudgetMs,
                    middle <= frameBudgetMs ? "within" : "OVER", each.c_str());
    } else {
        std::printf("%-52s %8.2f ms  %-22s (rounds: %s)\n", what, middle, "", each.c_str());
    }
}

void printPhases(const char* what, const std::vector<RoundFigures>& all, FramePhases RoundFigures::*field) {
    for (std::size_t round = 0; round < all.size(); ++round) {
        const FramePhases& p = all[round].*field;
        std::printf(
            "  %s, round %zu: tick %.1f, layout %.1f, paint %.1f, flush %.1f, server %.1f ms; processor %.1f ms; "
            "%.0f kpx repainted, %lu X requests\n",
            what, round + 1, p.updateMs, p.layoutMs, p.paintMs, p.restMs, p.serverMs, p.cpuMs, p.paintedKilopixels,
            p.requests);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "canvas_drag: no display (run it under xvfb-run)\n");
        return 1;
    }
    Gtk::Main::init_gtkmm_internals();
    // The panels' own debug lines would swamp the figures; what the factory could not build is
    // still caught below.
    std::vector<std::string> notImplemented;
    LogSink::setWriter([&](std::string_view line) {
        if (line.find("not yet implemented") != std::string_view::npos ||
            line.find("could not be built") != std::string_view::npos) {
            notImplemented.emplace_back(line);
        }
    });
    registerProgramPanels(MV_ASSETS_DIR);
    const auto shape = bench::shapeOf(bench::BenchSize::large);
    const auto home = std::filesystem::temp_directory_path() / ("mv-canvas-drag-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    std::vector<RoundFigures> all;
    std::size_t sessions = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto school = bench::makeBenchSchool(shape);
        sessions = school->sessions().size();
        all.push_back(runRound(home, round, school));
    }
    std::filesystem::remove_all(home);

    std::printf(
        "canvas_drag: school \"%s\" (%zu sessions), 10 document windows on %s, 1000 drag steps (%zu frames); "
        "median of %d rounds\n",
        shape.name.c_str(), sessions, all.front().canvas.c_str(), all.front().dragFrames, rounds);
    printFigure("first window: longest hold of the loop until drawn", all, &RoundFigures::firstWindowStallMs, true);
    printFigure("ten windows: longest hold of the loop while opening", all, &RoundFigures::tenWindowsStallMs, true);
    printFigure("ten windows: longest frame while opening", all, &RoundFigures::tenWindowsFrameMs, true);
    printPhases("longest frame while opening", all, &RoundFigures::tenWindowsPhases);
    printFigure("ten windows: most processor time in one frame", all, &RoundFigures::tenWindowsProcessorMs, true);
    printFigure("drag: worst frame", all, &RoundFigures::dragWorstFrameMs, true);
    printPhases("worst drag frame", all, &RoundFigures::dragWorstPhases);
    printFigure("drag: most processor time in one frame", all, &RoundFigures::dragProcessorMs, true);
    printFigure("drag: 99th percentile frame", all, &RoundFigures::dragP99FrameMs, false);
    printFigure("drag: worst step (geometry to reallocation)", all, &RoundFigures::dragWorstStepMs, false);

    const auto& placeholders = PanelViews::placeholderTypes();
    if (!placeholders.empty() || !notImplemented.empty()) {
        std::fprintf(stderr, "canvas_drag: FAILED: panels fell back to the \"not implemented\" page:\n");
        for (const auto& type : placeholders) std::fprintf(stderr, "  %s\n", type.c_str());
        for (const auto& line : notImplemented) std::fprintf(stderr, "  %s\n", line.c_str());
        return 2;
    }
    return 0;
}
