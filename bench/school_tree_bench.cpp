// One redraw of the school tree (its badge maps and the rows it draws) for the demo school and
// the largest generated school, every node open, with 1,000 error problems spread over teachers,
// rooms, groups, group lectures and course lectures. A redraw runs once per frame while the
// document notifies (a running solver does many times a second), so it must stay well inside a
// frame. Prints the median of repeated runs in milliseconds: the redraw alone, a redraw after
// new inputs (which also rebuilds the id look-ups), the pending pills drawn, and every row's
// pills after new inputs (the same inputs, then a check's other problems, a session moved on the
// board, a group edited: the last counts its own pill and its teachers' again). Each figure is
// the median of three rounds, beside its budget of 12 ms at rest. Run it pinned to two cores
// (taskset -c 0,1).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/support/bench_figures.h"
#include "bench/support/bench_schools.h"
#include "config/demo_school.h"
#include "interfaces/manual_executor.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "objects/group_lecture.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "persistence/application_factory.h"
#include "persistence/document_file.h"
#include "services/localization/app_strings.h"
#include "ui/widgets/school_tree_model.h"
#include "utils/log_sink.h"

namespace {

using namespace morvalen;

constexpr double restBudgetMs = 12.0;

// 1,000 errors on the school's own objects, kinds taken in turn.
std::vector<TimetableProblem> errorsOn(const School& school) {
    std::vector<std::pair<std::string, std::string>> targets[5];
    for (const auto& professor : school.professors())
        targets[0].emplace_back("Professor", std::to_string(professor->id));
    for (const auto& room : school.rooms()) targets[1].emplace_back("Room", std::to_string(room->id));
    for (const auto& group : school.studentGroups()) targets[2].emplace_back("StudentGroup", std::to_string(group->id));
    for (const auto& lecture : school.getGroupLectures()) {
        targets[3].emplace_back("group_lecture", std::to_string(lecture->id));
    }
    for (const auto& lecture : school.courseLectures()) {
        targets[4].emplace_back("course_lecture", std::to_string(lecture->id));
    }
    std::vector<TimetableProblem> problems;
    problems.reserve(1000);
    for (int i = 0; problems.size() < 1000; ++i) {
        const auto& kind = targets[i % 5];
        if (kind.empty()) continue;
        const auto& [type, id] = kind[static_cast<std::size_t>(i / 5) % kind.size()];
        problems.emplace_back("Problem " + std::to_string(i), "A clash that the check found", nullptr,
                              ProblemDetails{.entityId = id, .entityType = type, .severity = ProblemSeverity::error});
    }
    return problems;
}

void measure(const std::string& name, const std::shared_ptr<School>& school) {
    ManualExecutor executor;
    SchoolTreeModel tree(executor);
    SchoolTreeInputs inputs;
    inputs.school = school;
    inputs.selectedEntityType = "school";
    inputs.problems = errorsOn(*school);
    tree.setInputs(inputs);
    tree.expandAll();
    for (const auto& row : tree.redraw().rows) {
        if (row.tapToggles) tree.toggleRow(row);
    }
    // Each figure is the median of three rounds, each the median of its runs.
    std::size_t rows = 0;
    const auto rounds = [](int runs, const std::function<void()>& work) {
        return bench::medianOfRounds(3, [&](int) { return bench::medianMilliseconds(runs, work); });
    };
    const auto redraw = rounds(21, [&] { rows = tree.redraw().rows.size(); });
    const auto rebuild = rounds(21, [&] {
        tree.setInputs(inputs);
        rows = tree.redraw().rows.size();
    });
    // The pills of one screenful (30 rows from the middle) and of every row, counted as they are drawn.
    const auto screenful = rounds(21, [&] {
        const auto frame = tree.redraw();
        const std::size_t first = frame.rows.size() / 2;
        for (std::size_t i = first; i < std::min(frame.rows.size(), first + 30); ++i) tree.pendingFor(frame.rows[i]);
    });
    const auto everyRow = rounds(5, [&] {
        for (const auto& row : tree.redraw().rows) tree.pendingFor(row);
    });
    // After a change the pills are counted again, once for the whole school.
    const auto recount = rounds(5, [&] {
        tree.setInputs(inputs);
        for (const auto& row : tree.redraw().rows) tree.pendingFor(row);
    });
    // New inputs after what the document hears most: a check's results (other problems), a
    // session moved on the board (no object notifies), and an edit of a group (what it reaches
    // is read again).
    auto checked = inputs;
    checked.problems.pop_back();
    bool other = false;
    const auto check = rounds(5, [&] {
        other = !other;
        tree.setInputs(other ? checked : inputs);
        for (const auto& row : tree.redraw().rows) tree.pendingFor(row);
    });
    std::shared_ptr<Session> moving;
    for (const auto& session : school->sessions()) {
        if (session && session->id >= 0) {
            moving = session;
            break;
        }
    }
    const auto move = rounds(5, [&] {
        if (moving) moving->day = moving->day < 0 ? 0 : -1;
        if (moving) moving->hour = moving->day < 0 ? -1 : 0;
        // As the board does: the session's status tells the school of the move.
        if (moving) moving->notifyListeners();
        tree.setInputs(inputs);
        for (const auto& row : tree.redraw().rows) tree.pendingFor(row);
    });
    const auto groups = school->studentGroups();
    const auto edit = rounds(5, [&] {
        if (!groups.empty()) groups.front()->notifyListeners();
        tree.setInputs(inputs);
        for (const auto& row : tree.redraw().rows) tree.pendingFor(row);
    });
    // Each runs once a frame while the document notifies: at rest it leaves room for a busy machine.
    std::printf("school tree, %s, all open (%zu rows), 1000 errors:\n", name.c_str(), rows);
    const auto line = [](const char* what, const bench::RoundedFigure& figure) {
        std::printf("  %-44s %s\n", what, bench::besideBudget(figure, restBudgetMs, "at rest").c_str());
    };
    line("redraw", redraw);
    line("new inputs and redraw", rebuild);
    line("redraw and one screenful of pending pills", screenful);
    line("redraw and every row's pills", everyRow);
    line("new inputs, redraw and every row's pills", recount);
    line("new problems, redraw and every row's pills", check);
    line("session moved, redraw and every row's pills", move);
    line("an edit, redraw and every row's pills", edit);
}

}  // namespace

int main() {
    LogSink::setWriter([](std::string_view) {});
    const auto text = bench::demoDocumentText(MV_ASSETS_DIR);
    const auto document = parseDocumentText(DemoSchool::localise(text, appStrings()));
    measure("demo school", ApplicationFactory::createSchoolFromJson(document.at("school")));
    const auto shape = bench::shapeOf(bench::BenchSize::huge);
    measure("generated school of " + std::to_string(shape.groups) + " groups", bench::makeBenchSchool(shape));
    return 0;
}
