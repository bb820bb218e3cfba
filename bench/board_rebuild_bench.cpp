// The timetable board's rebuild for the busiest teacher and the busiest student group of big
// generated schools: a reload (sources, all, placed and unplaced sessions, virtual sessions) and
// the grid's conflict verdicts and tooltips of every placed box. Both run on the user-interface
// thread at every change record, so their time is what the user waits for after each edit; a
// drag's start builds the dragged session's drop verdicts and the box verdicts once more.
// Prints, per school and entity: sessions on the board, best of three runs in ms.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/support/bench_figures.h"
#include "bench/support/validation_schools.h"
#include "board/board_conflicts.h"
#include "board/board_model.h"
#include "board/board_placement.h"
#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "persistence/application_factory.h"
#include "utils/log_sink.h"

namespace {

using namespace morvalen;

template <typename T>
std::shared_ptr<T> busiest(const std::vector<std::shared_ptr<T>>& candidates) {
    std::shared_ptr<T> best;
    std::size_t most = 0;
    for (const auto& candidate : candidates) {
        const std::size_t count = candidate->getSessions().size();
        if (!best || count > most) {
            best = candidate;
            most = count;
        }
    }
    return best;
}

void measure(const std::string& school, const std::string& what, DataEnvironment& environment,
             const std::shared_ptr<MVObject>& entity) {
    auto board = std::make_shared<BoardModel>(environment, entity);
    board->start();
    const double reload = bench::bestMilliseconds(3, [&] { board->loadData(); });
    std::size_t marked = 0;
    const double grid = bench::bestMilliseconds(3, [&] {
        marked = 0;
        BoardConflictScan scan(*board);
        for (const auto& session : board->placedSessions()) {
            const BoxVerdict verdict = scan.verdictOf(session);
            if (verdict.overlap || verdict.conflict) {
                ++marked;
                (void)scan.collisionTooltip(session, board->placedSessions(), verdict.conflict);
            }
        }
    });
    // What a drag adds when it starts: the drop verdicts of the dragged session, then the grid's
    // box verdicts again with the session lifted.
    double dragStart = 0;
    std::shared_ptr<Session> candidate;
    for (const auto& session : board->placedSessions()) {
        if (session && isMovableSession(*session)) {
            candidate = session;
            break;
        }
    }
    if (candidate) {
        dragStart = bench::bestMilliseconds(3, [&] {
            board->draggedSession = candidate;
            const DropVerdicts verdicts(*board, candidate);
            BoardConflictScan scan(*board);
            for (const auto& session : board->placedSessions()) (void)scan.verdictOf(session);
            board->draggedSession.reset();
        });
    }
    std::printf(
        "%-14s %-8s sessions %4zu placed %4zu marked %4zu  reload %8.2f ms  verdicts %8.2f ms  drag start %8.2f ms\n",
        school.c_str(), what.c_str(), board->allSessions().size(), board->placedSessions().size(), marked, reload, grid,
        dragStart);
    std::fflush(stdout);
    board->dispose();
}

}  // namespace

int main(int argc, char** argv) {
    // An argument picks the schools whose name contains it.
    const std::string only = argc > 1 ? argv[1] : "";
    const auto previous = LogSink::setWriter([](std::string_view) {});
    auto shapes = bench::validationSchoolShapes();
    shapes.push_back(bench::crowdedSchoolShape());
    for (const auto& shape : shapes) {
        const bool big = shape.name == "3996-placed" || shape.name == "7992-placed" || shape.crowded;
        if (!big || (!only.empty() && shape.name.find(only) == std::string::npos)) continue;
        ManualExecutor executor;
        auto school = ApplicationFactory::createSchoolFromJson(bench::validationSchoolBody(shape));
        DataEnvironment environment(executor, shape.name + ".mvx", school);
        measure(shape.name, "teacher", environment, busiest(school->professors()));
        measure(shape.name, "group", environment, busiest(school->studentGroups()));
        environment.dispose();
    }
    LogSink::setWriter(previous);
    return 0;
}
