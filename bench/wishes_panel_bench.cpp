// The wishes editor and the profile wizard in a school of 2,000 teachers on a week of 7 days of
// 14 slots: painting one value onto all 98 cells of a teacher (with the rebuild it asks for and
// the document marked changed), one repaint of the painted grid, and one keystroke in the wizard
// (the whole save and its change record). Each runs once per user gesture and must stay well
// inside a frame (16 ms). Prints the median of repeated runs in milliseconds; the repaint only
// when a display is given (run it with xvfb-run).
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/support/bench_figures.h"
#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "objects/professor.h"
#include "objects/profiles/professor_profile.h"
#include "objects/school.h"
#include "ui/panels/planning/wish_grid_widget.h"
#include "ui/panels/planning/wishes_panel_model.h"
#include "ui/panels/profiles/profile_wizard_model.h"
#include "ui/panels/profiles/profile_wizard_parser.h"
#include "utils/log_sink.h"

namespace {

using namespace morvalen;
using Json = nlohmann::ordered_json;

Json benchWeek() {
    Json intervals = Json::array();
    Json types = Json::array();
    for (int day = 0; day < 7; ++day) {
        Json slots = Json::array();
        for (int slot = 0; slot < 14; ++slot)
            slots.push_back(Json{{"day", day}, {"startMinutes", 480 + slot * 50}, {"durationMinutes", 50}});
        intervals.push_back(slots);
        types.push_back(Json(std::vector<int>(14, 0)));
    }
    return Json{{"id", 1},          {"name", "Long week"},    {"slotDuration", 50},
                {"allEqual", true}, {"startHour", 8},         {"startMinute", 0},
                {"days", 7},        {"intervals", intervals}, {"slotTypes", types}};
}

std::shared_ptr<School> benchSchool() {
    Json body = Json::object();
    body["timeCollections"] = Json::array({benchWeek()});
    Json professors = Json::array();
    for (int id = 1; id <= 2000; ++id)
        professors.push_back(Json{{"id", id}, {"name", "Teacher " + std::to_string(id)}});
    body["professors"] = professors;
    body["courses"] = Json::array();
    return School::fromJson(body);
}

}  // namespace

int main(int argc, char** argv) {
    LogSink::setWriter([](std::string_view) {});
    ManualExecutor executor;
    const auto school = benchSchool();
    DataEnvironment environment(executor, "bench.mvx", school);
    const auto teacher = school->professors()[1000];

    auto model = std::make_shared<WishesPanelModel>(environment, teacher);
    int rebuilds = 0;
    model->setRebuild([&] { ++rebuilds; });
    model->start();
    const double paint = bench::medianMilliseconds(64, [&](int run) {
        model->onDragStart(0, 0);
        model->onDragUpdate(6, 13);
        model->onDragEnd();
        model->applyWishValue(run % 3);
    });
    std::printf("wishes, 2000 teachers, 7 x 14 slots: paint 98 cells %.3f ms (%zu steps kept)\n", paint,
                model->undoStack().size());

    auto profile = std::make_shared<ProfessorProfile>("Bench");
    profile->setSchool(school);
    school->addProfessorProfile(profile);
    ProfileWizardModel wizard(environment, "ProfessorProfile", profile);
    wizard.start();
    wizard.load(ProfileWizardParser("ProfessorProfile").go(std::string(MV_ASSETS_DIR)));
    wizard.setSectionEnabled(22, true);
    std::size_t sessions = 0;
    for (const std::size_t top : wizard.topSteps()) {
        if (wizard.steps()[top].id == 22) sessions = *wizard.contentStep(top);
    }
    const double keystroke = bench::medianMilliseconds(64, [&](int run) {
        wizard.setInputValue({sessions, 0}, std::to_string(1 + run % 9));
        executor.runUntilIdle();
    });
    std::printf("wizard: one keystroke (whole save and record) %.3f ms over %zu records\n", keystroke,
                environment.changeHistory().size());

    if (!gtk_init_check(&argc, &argv)) {
        std::printf("wish grid repaint: no display, not measured\n");
        environment.dispose();
        return 0;
    }
    Gtk::Main::init_gtkmm_internals();
    {
        Gtk::Window window;
        TimetableGridWidget grid(school->getTimeCollection(), teacher->getWisher(),
                                 [&](const CellPosition& cell) { return model->isSelected(cell); }, {});
        window.add(grid);
        window.set_default_size(1200, 800);
        window.show_all();
        const auto pump = [] {
            // The grid sizes itself once the window's allocation is known: a few rounds.
            for (int round = 0; round < 20; ++round) {
                while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
                g_usleep(10000);
            }
        };
        pump();
        model->onDayHeaderClick(3, false);
        pump();
        auto& area = grid.dayArea();
        const int width = std::max(1, area.get_allocated_width());
        const int height = std::max(1, area.get_allocated_height());
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
        const double repaint = bench::medianMilliseconds(32, [&](int) {
            auto context = Cairo::Context::create(surface);
            gtk_widget_draw(GTK_WIDGET(area.gobj()), context->cobj());
        });
        std::printf("wish grid: one repaint of %d x %d px %.3f ms\n", width, height, repaint);
        window.remove();
    }
    model->dispose();
    environment.dispose();
    return 0;
}
