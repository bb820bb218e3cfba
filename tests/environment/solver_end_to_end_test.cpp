#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "environment/data_environment.h"
#include "objects/group_lecture.h"
#include "objects/meeting.h"
#include "objects/school.h"
#include "objects/sessions/session.h"
#include "solver_cpsat/cpsat_engine.h"
#include "solver_cpsat/ffi_executor.h"
#include "support/document_testing.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

using namespace std::chrono_literals;

// Runs a flow on virtual time until it ends: its timers fall due at once, and the loop waits in
// real time only for what its workers post.
void drive(ManualExecutor& executor, Task<void> task) {
    bool done = false;
    startTask(std::move(task), [&](TaskOutcome<void> outcome) {
        EXPECT_TRUE(outcome.ok()) << outcome.errorMessage();
        done = true;
    });
    for (int step = 0; step < 2000000 && !done; ++step) {
        if (!executor.runUntil([&] { return done; }, 1ms)) executor.advance(executor.nextDueIn().value_or(1ms));
    }
    ASSERT_TRUE(done);
}

std::string copyOfTheDemo(document_testing::ScratchDirectory& directory) {
    const std::string path = directory.file("demo.mvx");
    std::filesystem::path demo(MV_SOURCE_DIR);
    demo /= "assets";
    demo /= "data";
    demo /= "demo_school.mvx";
    std::filesystem::copy_file(demo, path);
    return path;
}

// Keeps every core busy while it lives, as other programs on a loaded machine would.
class BusyWorkers {
public:
    BusyWorkers() {
        const unsigned count = std::max(2u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < count; ++i) {
            _workers.emplace_back([this] {
                std::uint64_t spin = 0;
                while (!_stop.load(std::memory_order_relaxed)) spin = spin * 6364136223846793005ULL + 1;
                _sink.fetch_add(spin, std::memory_order_relaxed);
            });
        }
    }
    ~BusyWorkers() {
        _stop = true;
        for (auto& worker : _workers) worker.join();
    }
    BusyWorkers(const BusyWorkers&) = delete;
    BusyWorkers& operator=(const BusyWorkers&) = delete;

private:
    std::atomic<bool> _stop{false};
    std::atomic<std::uint64_t> _sink{0};
    std::vector<std::thread> _workers;
};

TEST(SolverEndToEndTest, DemoSchoolSolvedAcceptedSavedAndReopened) {
    // Solved beside a worker on every core: the heuristic's budgets count work, not time, so a
    // loaded machine places the whole demo as a quiet one does.
    SolverEngineSelector::ScopedExecutor noEngine(SolverEngineSelector::instance(), nullptr);
    document_testing::ScratchDirectory directory;
    const std::string path = copyOfTheDemo(directory);
    ManualExecutor executor;
    {
        DataEnvironment environment(executor, path, School::fromJson(nlohmann::ordered_json::object()));
        drive(executor, environment.loadFromFile());
        {
            const BusyWorkers load;
            drive(executor, environment.runSolver(true, std::nullopt));
        }
        ASSERT_TRUE(environment.lastSolveStats().has_value()) << environment.solverStatus();
        EXPECT_EQ(environment.lastSolveStats()->placed, environment.lastSolveStats()->total)
            << environment.solverStatus();
        environment.applyPendingSolution();
        drive(executor, environment.saveToFile());
    }
    DataEnvironment reopened(executor, path, School::fromJson(nlohmann::ordered_json::object()));
    drive(executor, reopened.loadFromFile());
    int unplaced = 0;
    for (const auto& lecture : reopened.school()->getGroupLectures()) {
        if (!lecture->isLective()) continue;
        for (const auto& session : lecture->getSessions()) {
            if (!session->isScheduled()) ++unplaced;
        }
    }
    EXPECT_EQ(unplaced, 0);
    EXPECT_EQ(countBoardCollisionPairs(*reopened.school()), 0);
}

#ifdef MV_SOLVER_LIBRARY
TEST(SolverEndToEndTest, DemoSchoolsQuickPlacementHoldsEveryLessonAndMeeting) {
    // The heuristic's quick attempts place the demo's lectures and its movable meetings, the
    // staff meeting's six teachers included, long before the first full attempt would end: that
    // whole timetable is the run's answer, without CP-SAT. The two groups whose lecture lists the
    // science lab alone never share it at one time.
    SolverEngineSelector::ScopedExecutor native(SolverEngineSelector::instance(),
                                                FfiCpSatExecutor::tryCreate(MV_SOLVER_LIBRARY));
    document_testing::ScratchDirectory directory;
    const std::string path = copyOfTheDemo(directory);
    ManualExecutor executor;
    LogCapture log;
    DataEnvironment environment(executor, path, School::fromJson(nlohmann::ordered_json::object()));
    drive(executor, environment.loadFromFile());
    drive(executor, environment.runSolver(true, std::nullopt));
    ASSERT_TRUE(environment.lastSolveStats().has_value()) << environment.solverStatus();
    EXPECT_EQ(environment.lastSolveStats()->placed, environment.lastSolveStats()->total) << environment.solverStatus();
    EXPECT_TRUE(log.contains("[SOLVER] Quick placement: 560/560"));
    EXPECT_TRUE(log.contains("[SOLVER] The heuristic placed every session — CP-SAT not needed"));
    environment.applyPendingSolution();
    for (const auto& meeting : environment.school()->meetings()) {
        for (const auto& session : meeting->getSessions()) EXPECT_TRUE(session->isScheduled()) << session->id;
    }
    EXPECT_EQ(countBoardCollisionPairs(*environment.school()), 0);
}
#endif

}  // namespace
}  // namespace morvalen
