// The time-collection editor: one repaint of a grid of 7 days of 20 slots; on the demo school one
// divider drag step (the collection's change, the school's time change and, with a display, the
// repaint of the editor and of an open teacher's board); and one settings Apply on the main
// collection, which shifts all four collections. Prints best-of figures in ms; without a display
// only the model's parts are measured.
#include <gtkmm.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include <memory>
#include <string>
#include <nlohmann/json.hpp>

#include "bench/support/bench_figures.h"
#include "board/board_model.h"
#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "persistence/application_factory.h"
#include "persistence/document_file.h"
#include "services/localization/app_strings.h"
#include "time/time_collection.h"
#include "ui/board/board_view.h"
#include "ui/editors/time_collection_editor.h"
#include "ui/editors/time_collection_grid_editor.h"
#include "ui/editors/time_collection_grid_rules.h"
#include "ui/editors/time_collection_settings_model.h"
#include "ui/panels/planning/fix_sessions_panel.h"
#include "utils/log_sink.h"

namespace {

using namespace morvalen;

std::shared_ptr<School> benchDemoSchool() {
    std::ifstream in(std::string(MV_SOURCE_DIR) + "/tests/data/demo_school_placed.mvx", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ApplicationFactory::createSchoolFromJson(parseDocumentText(text).at("school"));
}

std::shared_ptr<TimeCollection> benchCollectionNamed(const School& school, const std::string& name) {
    for (const auto& collection : school.timeCollections()) {
        if (collection->getName() == name) return collection;
    }
    return school.getTimeCollection();
}

void pumpPending() {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// One frame of the widget into an image, as the toolkit would draw it.
void drawOnce(Gtk::Widget& widget) {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, std::max(1, widget.get_allocated_width()),
                                               std::max(1, widget.get_allocated_height()));
    auto context = Cairo::Context::create(surface);
    gtk_widget_draw(widget.gobj(), context->cobj());
}

// The same divider, 5 minutes shorter and back: each step a real change of every day.
DividerDrag::Step dragStep(DividerDrag& drag, int& step) {
    return drag.moveTo(step++ % 2 == 0 ? -5 : 0);
}

}  // namespace

int main(int argc, char** argv) {
    const auto previous = LogSink::setWriter([](std::string_view) {});
    ManualExecutor executor;
    auto school = benchDemoSchool();
    auto environment = std::make_shared<DataEnvironment>(executor, "demo.mvx", school);
    const auto secondary = benchCollectionNamed(*school, "Secondary 1–3");

    // The model's part of a drag step: the collection's change and the school's time change.
    {
        DividerDrag drag(secondary, 0, 1, 0);
        int step = 0;
        const double modelStep = bench::bestMilliseconds(9, [&] { dragStep(drag, step); });
        std::printf("drag step, demo school, model and time change: %.2f ms\n", modelStep);
    }
    {
        TimeCollectionSettingsModel settings(school->getTimeCollection(), school);
        int run = 0;
        const S texts = appStrings();
        const double apply = bench::bestMilliseconds(9, [&] {
            settings.setStartMinute(run++ % 2 == 0 ? 30 : 0);
            settings.apply(texts);
        });
        std::printf("settings Apply on the main collection, %zu collections: %.2f ms\n",
                    school->timeCollections().size(), apply);
    }
    std::fflush(stdout);

    if (!gtk_init_check(&argc, &argv)) {
        std::printf("grid repaint and drawn drag step: no display, not measured\n");
        environment->dispose();
        LogSink::setWriter(previous);
        return 0;
    }
    Gtk::Main::init_gtkmm_internals();

    {
        auto week = std::make_shared<TimeCollection>("Week");
        week->setStartHour(7);
        week->initialize(7);
        week->setSessionsPerDay(0);
        for (int day = 0; day < 7; ++day) {
            for (int slot = 0; slot < 20; ++slot) week->addSlot(day, 420 + slot * 30, 30, slot % 7 == 3 ? 1 : 0);
        }
        Gtk::Window window;
        TimeCollectionGridEditor grid(week);
        window.add(grid);
        window.set_default_size(1400, 900);
        window.show_all();
        pumpPending();
        const double repaint = bench::bestMilliseconds(20, [&] { drawOnce(grid.body()); });
        std::printf("grid repaint, 7 days x 20 slots: %.2f ms\n", repaint);
        window.remove();
    }

    {
        // The editor on the secondary collection and a teacher's board beside it.
        Gtk::Window editorWindow;
        TimeCollectionEditor editor(school, executor);
        editor.collectionChoice().set_active_id(TimeCollectionEditorModel::choiceKey(*secondary));
        editorWindow.add(editor);
        editorWindow.set_default_size(1200, 900);
        editorWindow.show_all();
        std::shared_ptr<Professor> teacher = school->professors().front();
        for (const auto& professor : school->professors()) {
            BoardModel probe(*environment, professor);
            if (probe.getTimeCollection() == secondary) {
                teacher = professor;
                break;
            }
        }
        auto panel = std::make_shared<FixSessionsPanel>(environment, teacher);
        auto state = panel->createState();
        BoardWidget board(dynamic_cast<FixSessionsPanelState&>(*state).model());
        state->start();
        Gtk::Window boardWindow;
        boardWindow.add(board);
        boardWindow.set_default_size(1000, 800);
        boardWindow.show_all();
        pumpPending();

        DividerDrag drag(secondary, 0, 1, 0);
        int step = 0;
        const double drawnStep = bench::bestMilliseconds(9, [&] {
            dragStep(drag, step);
            pumpPending();
            // The new layout, as the next frame would allocate it.
            editorWindow.check_resize();
            boardWindow.check_resize();
            drawOnce(editor.grid()->body());
            drawOnce(board);
        });
        std::printf("drag step, demo school, with the editor and a teacher's board redrawn: %.2f ms\n", drawnStep);
        state->dispose();
        boardWindow.remove();
        editorWindow.remove();
    }
    environment->dispose();
    LogSink::setWriter(previous);
    return 0;
}
