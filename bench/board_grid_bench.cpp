// The timetable board's grid on the demo school placed by the built-in heuristic solver: one rebuild of a
// board (sources, all, placed and unplaced sessions, the box verdicts and tooltips, the boxes with
// their runs, stacking and raising) for the busiest group, the busiest teacher and the board with
// the most boxes, and what a drag costs: the verdicts built once when it starts, and one
// drag-motion verdict of a cell. All of it runs on the user-interface thread.
// Prints best-of-five figures in ms.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/support/bench_figures.h"
#include "board/board_boxes.h"
#include "board/board_conflicts.h"
#include "board/board_geometry.h"
#include "board/board_model.h"
#include "board/board_placement.h"
#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/school.h"
#include "objects/session_owner.h"
#include "objects/sessions/session.h"
#include "objects/student_group.h"
#include "persistence/application_factory.h"
#include "persistence/document_file.h"
#include "time/time_collection.h"
#include "utils/log_sink.h"

namespace {

using namespace morvalen;

std::size_t placedCount(MVObject& entity) {
    std::size_t count = 0;
    if (auto* owner = dynamic_cast<SessionOwner*>(&entity)) {
        for (const auto& session : owner->getSessions()) count += session && session->isScheduled() ? 1 : 0;
    }
    return count;
}

void measure(const char* what, DataEnvironment& environment, const std::shared_ptr<MVObject>& entity) {
    auto board = std::make_shared<BoardModel>(environment, entity);
    board->start();
    std::size_t boxes = 0;
    const double rebuild = bench::bestMilliseconds(5, [&] {
        board->loadData();
        const auto grid = board->getTimeCollection();
        if (!grid) return;
        const auto span = gridSpanMinutes(*grid, board->placedSessions());
        const auto scale = gridScale(*grid, span, 1400, 700, board->zoom, board->density);
        BoardConflictScan scan(*board);
        boxes = board->layoutBoxes(*grid, scale, scan).size();
    });

    // A drag of the board's first session that can move.
    std::shared_ptr<Session> candidate;
    for (const auto& session : board->allSessions()) {
        if (session && session->getStatus() != SessionStatus::locked) {
            candidate = session;
            break;
        }
    }
    double dragStart = 0, verdict = 0;
    if (candidate) {
        dragStart = bench::bestMilliseconds(5, [&] { DropVerdicts verdicts(*board, candidate); });
        // One drag-motion verdict: the first test of a cell, with the drag's matrices built.
        DropVerdicts verdicts(*board, candidate);
        int cell = 0;
        verdict = bench::bestMilliseconds(5, [&] {
            const int day = cell % 5;
            const int slot = (cell / 5) % 8;
            ++cell;
            (void)verdicts.accepts(day, slot);
        });
    }
    std::printf("%-8s sessions %4zu placed %4zu boxes %4zu  rebuild %7.2f ms  drag start %7.2f ms  verdict %7.3f ms\n",
                what, board->allSessions().size(), board->placedSessions().size(), boxes, rebuild, dragStart, verdict);
    std::fflush(stdout);
    board->dispose();
}

}  // namespace

int main() {
    const auto previous = LogSink::setWriter([](std::string_view) {});
    // The demo school as the built-in heuristic solver placed it (the tests' fixture).
    std::ifstream in(std::string(MV_SOURCE_DIR) + "/tests/data/demo_school_placed.mvx", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto body = parseDocumentText(text).at("school");
    // A hall that hosts 60 placed sessions: a board of 60 boxes, most of them stacked.
    nlohmann::ordered_json hosted = nlohmann::ordered_json::array();
    for (const auto& session : body["sessions"]) {
        if (hosted.size() == 60) break;
        if (session.value("day", -1) >= 0 && session.value("hour", -1) >= 0) {
            hosted.push_back(std::to_string(session.at("id").get<std::int64_t>()));
        }
    }
    body["rooms"].push_back({{"id", 9999}, {"name", "Bench hall"}, {"sessionIDs", hosted}});
    auto school = ApplicationFactory::createSchoolFromJson(body);

    ManualExecutor executor;
    DataEnvironment environment(executor, "demo.mvx", school);
    std::shared_ptr<MVObject> group, teacher, most;
    std::size_t groupCount = 0, teacherCount = 0, mostCount = 0;
    const auto consider = [&](const std::shared_ptr<MVObject>& entity, std::shared_ptr<MVObject>& best,
                              std::size_t& count) {
        const std::size_t placed = placedCount(*entity);
        if (!best || placed > count) {
            best = entity;
            count = placed;
        }
    };
    for (const auto& candidate : school->studentGroups()) consider(candidate, group, groupCount);
    for (const auto& candidate : school->professors()) consider(candidate, teacher, teacherCount);
    for (const auto& candidate : school->rooms()) consider(candidate, most, mostCount);
    if (mostCount < teacherCount) {
        most = teacher;
        mostCount = teacherCount;
    }
    measure("group", environment, group);
    measure("teacher", environment, teacher);
    measure("most", environment, most);
    measure("60-box", environment, school->findRoomById(9999));
    environment.dispose();
    LogSink::setWriter(previous);
    return 0;
}
