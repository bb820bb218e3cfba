// The problems panel with 5,000 problems: one search keystroke (refilter and the rows in view)
// and one refill from the document. The rules are timed without a display; with one, the real
// panel widget is timed as well. Prints the median of repeated runs in milliseconds.

#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/bench_figures.h"
#include "feedback/problems_panel.h"
#include "interfaces/manual_executor.h"
#include "services/localization/app_strings.h"
#include "ui/problems/problem_list_layout.h"
#include "ui/problems/problems_panel_rules.h"
#include "ui/problems/problems_panel_widget.h"
#include "ui/widgets/frame_refresh.h"
#include "utils/log_sink.h"

namespace {

using namespace morvalen;

std::vector<TimetableProblem> makeProblems(int count) {
    const char* types[] = {"GroupLecture", "Professor", "Room", "Session", "course_lecture", "StudentGroup"};
    const ProblemSeverity severities[] = {ProblemSeverity::error, ProblemSeverity::warning, ProblemSeverity::info};
    std::vector<TimetableProblem> problems;
    problems.reserve(count);
    for (int i = 0; i < count; ++i) {
        problems.emplace_back(
            "Problem " + std::to_string(i) + (i % 7 == 0 ? " room clash" : " missing teacher"),
            "Lecture " + std::to_string(i % 311) + " of group " + std::to_string(i % 23) +
                " has no teacher assigned and cannot be placed by the solver",
            nullptr,
            ProblemDetails{.entityId = std::to_string(i), .entityType = types[i % 6], .severity = severities[i % 3]});
    }
    return problems;
}

// What the list does on every model change, less the widgets: filter, row contents, heights,
// and the contents of the rows in view.
std::size_t headlessRefresh(const ProblemsPanel& model, const S& texts) {
    const auto filtered = model._getFilteredProblems();
    std::vector<double> heights;
    heights.reserve(filtered.size());
    for (const auto& problem : filtered) {
        const auto row = problems_view::problemRow(problem, texts);
        heights.push_back(problems_view::rowHeight(row, problems_view::descriptionLines(row, 220, 6)));
    }
    problems_view::ProblemListLayout layout;
    layout.setRowHeights(std::move(heights));
    const auto range = layout.visibleRange(0, 600, 120);
    return range.end - range.first;
}

}  // namespace

int main(int argc, char** argv) {
    // Diagnostic lines of every filter pass would dominate the figures.
    LogSink::setWriter([](std::string_view) {});
    const S texts = appStrings();
    const auto problems = makeProblems(5000);
    const char* keys[] = {"r", "ro", "roo", "room", "roo", "ro", "r", ""};

    ProblemsPanel model;
    model.updateProblems(problems);
    const double keystroke = bench::medianMilliseconds(64, [&](int run) {
        model.setSearchFilter(keys[run % 8]);
        headlessRefresh(model, texts);
    });
    model.setSearchFilter("");
    const double refill = bench::medianMilliseconds(32, [&](int) {
        model.updateProblems(problems);
        headlessRefresh(model, texts);
    });
    std::printf("problems list, 5000 problems, rules only: search keystroke %.2f ms, refill %.2f ms\n", keystroke,
                refill);

    if (!gtk_init_check(&argc, &argv)) {
        std::printf("problems list widget: no display, not measured\n");
        return 0;
    }
    Gtk::Main::init_gtkmm_internals();
    ManualExecutor executor;
    ProblemsPanel shown;
    Gtk::Window window;
    ProblemsPanelWidget panel(shown, executor, [] {});
    window.add(panel);
    window.set_default_size(320, 800);
    window.show_all();
    // The list is refreshed by the next frame: what that frame would refresh runs first.
    const auto pump = [] {
        FrameRefresh::runAllDue();
        while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    };
    pump();
    shown.updateProblems(problems);
    pump();
    const double widgetKeystroke = bench::medianMilliseconds(32, [&](int run) {
        panel.searchField().set_text(keys[run % 8]);
        pump();
    });
    // The same keystroke without the frame that draws it.
    const double widgetRebuild = bench::medianMilliseconds(32, [&](int run) {
        panel.searchField().set_text(keys[run % 8]);
        FrameRefresh::runAllDue();
    });
    pump();
    panel.searchField().set_text("");
    pump();
    const double widgetRefill = bench::medianMilliseconds(16, [&](int) {
        shown.updateProblems(problems);
        pump();
    });
    std::printf(
        "problems list widget, 5000 problems: search keystroke %.2f ms (%.2f ms before the frame is drawn), "
        "refill %.2f ms (rows built: %zu)\n",
        widgetKeystroke, widgetRebuild, widgetRefill, panel.list().builtRowCount());
    window.remove();
    return 0;
}
