// Ten sub-windows with plain content on the canvas, one of them dragged by its title bar for
// 1,000 steps. Each step is timed from the geometry update through the notification to the
// re-allocation of the sub-windows, and, separately, the frame that draws it. Run under a
// display: xvfb-run -a -s "-screen 0 1920x1080x24" build/ci/bench/canvas_drag

#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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
        std::printf("%-44s mean %.3f ms  p99 %.3f ms  worst %.3f ms  (%zu steps)\n", what,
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
        const auto document = await(gui.createDataEnvironment((home / "bench.mvx").string()));
        std::vector<std::string> ids;
        for (int i = 0; i < 10; ++i) {
            ids.push_back(await(gui.createDocumentWindow(document, WindowType::document))->id());
        }
        // The canvas reports its size once the first window has switched the main screen to it.
        while (gui.canvasManager().windowZOrder().size() < ids.size()) {
            gtk_main_iteration_do(TRUE);
        }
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
        dragged->beginTitleDrag({10, 10});
        for (int i = 0; i < 1000; ++i) {
            // Back and forth across the canvas, so the clamp and the overlap both take part.
            const double dx = (i / 100) % 2 == 0 ? 7 : -7;
            const double dy = (i / 50) % 2 == 0 ? 3 : -3;
            const auto start = SteadyClock::now();
            dragged->titleDragBy({dx, dy});
            const auto moved = SteadyClock::now();
            pump();
            const auto drawn = SteadyClock::now();
            steps.ms.push_back(std::chrono::duration<double, std::milli>(moved - start).count());
            frames.ms.push_back(std::chrono::duration<double, std::milli>(drawn - start).count());
        }
        dragged->endTitleDrag();
        std::printf("canvas_drag: 10 sub-windows, 1000 drag steps on %gx%g\n", canvas.canvasSize().width,
                    canvas.canvasSize().height);
        steps.print("geometry + notification + reallocation");
        frames.print("... and the frame that draws it");
        window.remove();
    }
    std::filesystem::remove_all(home);
    return 0;
}
