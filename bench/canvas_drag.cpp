// Ten sub-windows with plain content on the canvas, one of them dragged by its title bar for
// 1,000 steps. Each step is timed from the geometry update through the notification to the
// re-allocation of the sub-windows, and, separately, the frame that draws it: from the frame
// clock's before-paint to its after-paint and a round trip to the X server, so the server's own
// drawing counts. The longest frame while the ten windows open with their content is printed
// on its own. Run under a display: xvfb-run -a -s "-screen 0 1920x1080x24" build/ci/bench/canvas_drag

#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "environment/canvas_window_manager.h"
#include "environment/data_environment.h"
#include "environment/gui_environment.h"
#include "interfaces/save_file_picker.h"
#include "services/storage/app_preferences_service.h"
#include "services/storage/json_file_store.h"
#include "ui/canvas/canvas_sub_window.h"
#include "ui/canvas/canvas_work_area.h"
#include "ui/canvas/document_window_content.h"
#include "ui/platform/glib_executor.h"
#include "ui/screens/main_screen.h"
#include "ui/theme/theme_provider.h"

using namespace morvalen;
using SteadyClock = std::chrono::steady_clock;

namespace {

class NoPicker : public SaveFilePicker {
public:
    Task<std::optional<std::string>> pickSavePath(std::string, std::string, std::string) override {
        co_return std::nullopt;
    }
};

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Every frame of the toplevel: wall and processor time from before-paint until the X server
// has done what the frame asked of it.
struct FrameLog {
    SteadyClock::time_point start;
    double cpuStart = 0;
    int count = 0;
    double lastMs = 0;
    double lastCpuMs = 0;
    // The longest frame since reset, and its processor time.
    double longestMs = 0;
    double longestCpuMs = 0;

    void watch(Gtk::Window& window) {
        GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
        g_signal_connect(clock, "before-paint", G_CALLBACK(&FrameLog::_begin), this);
        g_signal_connect(clock, "after-paint", G_CALLBACK(&FrameLog::_end), this);
    }
    // Runs the loop until a frame after the one numbered `seen` has been drawn.
    void awaitFrameAfter(int seen) const {
        while (count <= seen) {
            gtk_main_iteration_do(TRUE);
        }
    }

private:
    static void _begin(GdkFrameClock*, gpointer self) {
        auto* log = static_cast<FrameLog*>(self);
        log->start = SteadyClock::now();
        log->cpuStart = threadCpuMs();
    }
    static void _end(GdkFrameClock*, gpointer self) {
        auto* log = static_cast<FrameLog*>(self);
        gdk_display_sync(gdk_display_get_default());
        log->lastMs = std::chrono::duration<double, std::milli>(SteadyClock::now() - log->start).count();
        log->lastCpuMs = threadCpuMs() - log->cpuStart;
        if (log->lastMs > log->longestMs) {
            log->longestMs = log->lastMs;
            log->longestCpuMs = log->lastCpuMs;
        }
        ++log->count;
    }
};

void pump() {
    while (gtk_events_pending()) {
        gtk_main_iteration_do(FALSE);
    }
}

template <typename T>
T await(Task<T> task) {
    std::optional<TaskOutcome<T>> outcome;
    startTask(std::move(task), [&](TaskOutcome<T> o) { outcome.emplace(std::move(o)); });
    while (!outcome) {
        gtk_main_iteration_do(TRUE);
    }
    return outcome->value();
}

struct Figures {
    std::vector<double> ms;
    void print(const char* what) const {
        double sum = 0;
        double worst = 0;
        for (const double m : ms) {
            sum += m;
            worst = std::max(worst, m);
        }
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const double p99 = sorted[sorted.size() * 99 / 100];
        std::printf("%-44s mean %.3f ms  p99 %.3f ms  worst %.3f ms  (%zu samples)\n", what,
                    sum / static_cast<double>(ms.size()), p99, worst, ms.size());
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "canvas_drag: no display (run it under xvfb-run)\n");
        return 1;
    }
    Gtk::Main::init_gtkmm_internals();
    const auto home = std::filesystem::temp_directory_path() / ("mv-canvas-drag-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    {
        GlibExecutor executor;
        NoPicker picker;
        auto store = std::make_shared<JsonFileStore>((home / "preferences.json").string());
        GUIEnvironment gui(
            executor, [&] { return store; }, picker);
        await(gui.initialize());
        ThemeProvider theme;
        theme.apply(false);
        Gtk::Window window;
        window.set_default_size(1600, 1000);
        auto widths = std::make_shared<PanelSizePersistence>([&] { return gui.preferencesService().store(); });
        MultiWindowRoot root(gui, nullptr, widths);
        window.add(root);
        window.show_all();
        FrameLog frameLog;
        frameLog.watch(window);
        const auto document = await(gui.createDataEnvironment((home / "bench.mvx").string()));
        std::vector<std::string> ids;
        for (int i = 0; i < 10; ++i) {
            ids.push_back(await(gui.createDocumentWindow(document, WindowType::document))->id());
        }
        // The canvas reports its size once the first window has switched the main screen to it.
        while (gui.canvasManager().windowZOrder().size() < ids.size()) {
            gtk_main_iteration_do(TRUE);
        }
        // Each window's content is built by a posted job; the frames until the one after the
        // last job paint the ten windows with their content for the first time.
        const auto allBuilt = [&] {
            for (const auto& id : ids) {
                CanvasSubWindow* sub = root.canvas()->subWindow(id);
                if (sub == nullptr || sub->content().page() != "layout") {
                    return false;
                }
            }
            return true;
        };
        while (!allBuilt()) {
            gtk_main_iteration_do(TRUE);
        }
        frameLog.awaitFrameAfter(frameLog.count);
        const double openingMs = frameLog.longestMs;
        const double openingCpuMs = frameLog.longestCpuMs;
        for (int i = 0; i < 20; ++i) {
            pump();
            g_usleep(5000);
        }
        CanvasWindowManager& canvas = gui.canvasManager();
        canvas.distributeGrid();
        pump();
        CanvasSubWindow* dragged = root.canvas()->subWindow(ids.front());
        if (dragged == nullptr) {
            std::fprintf(stderr, "canvas_drag: the sub-window was not built\n");
            return 1;
        }
        Figures steps;
        Figures frames;
        Figures frameCpu;
        dragged->beginTitleDrag({10, 10});
        for (int i = 0; i < 1000; ++i) {
            // Back and forth across the canvas, so the clamp and the overlap both take part.
            const double dx = (i / 100) % 2 == 0 ? 7 : -7;
            const double dy = (i / 50) % 2 == 0 ? 3 : -3;
            const CanvasPoint before = canvas.getWindowGeometry(ids.front())->position;
            const auto start = SteadyClock::now();
            dragged->titleDragBy({dx, dy});
            const auto moved = SteadyClock::now();
            steps.ms.push_back(std::chrono::duration<double, std::milli>(moved - start).count());
            // A step held by the clamp on both axes moves nothing and asks for no frame.
            if (canvas.getWindowGeometry(ids.front())->position == before) {
                continue;
            }
            frameLog.awaitFrameAfter(frameLog.count);
            frames.ms.push_back(frameLog.lastMs);
            frameCpu.ms.push_back(frameLog.lastCpuMs);
        }
        dragged->endTitleDrag();
        std::printf("canvas_drag: 10 sub-windows, 1000 drag steps on %gx%g\n", canvas.canvasSize().width,
                    canvas.canvasSize().height);
        std::printf("%-44s %.3f ms  (processor %.3f ms)\n", "longest frame while the ten windows open", openingMs,
                    openingCpuMs);
        steps.print("geometry + notification + reallocation");
        frames.print("... and the frame that draws it");
        frameCpu.print("    its processor time");
        window.remove();
    }
    std::filesystem::remove_all(home);
    return 0;
}
