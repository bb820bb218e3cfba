// A Solve as the user starts it, on the demo school (or the schools named as in the other solver
// benches, see bench/support/bench_documents.h): the document's run path with the native engine
// registered, beside the heuristic alone (no engine) and CP-SAT alone (no hint), one after the
// other in one process. The run's own turns of the event loop (after its status lines) pass in
// real time, as on the program's event loop. --runs=N repeats each figure N times
// (3 by default) and prints the best; --log sends the run's lines to standard error; --path-only
// measures the run path alone.
//
// Per school: placed / total and wall seconds of each of the three.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "bench/support/bench_documents.h"
#include "environment/data_environment.h"
#include "interfaces/manual_executor.h"
#include "interfaces/task.h"
#include "objects/school.h"
#include "solver_cpsat/cpsat_engine.h"
#include "solver_cpsat/ffi_executor.h"
#include "utils/log_sink.h"

namespace {

using namespace morvalen;
using BenchClock = std::chrono::steady_clock;

struct RunBenchFigure {
    int placed = 0;
    int total = 0;
    double seconds = std::numeric_limits<double>::infinity();
};

// Runs the executor until `done`, letting its timers fall due in real time and taking the
// workers' results as they come.
void runBenchDrive(ManualExecutor& executor, const std::function<bool()>& done) {
    while (!done()) {
        if (executor.runUntil(done, std::chrono::milliseconds(1))) break;
        const auto due = executor.nextDueIn();
        const auto step =
            std::min<Clock::Duration>(due.value_or(std::chrono::milliseconds(1)), std::chrono::milliseconds(1));
        std::this_thread::sleep_for(step);
        executor.advance(step);
    }
}

RunBenchFigure runPath(const std::string& path, const std::shared_ptr<School>& loaded) {
    ManualExecutor executor;
    DataEnvironment environment(executor, path, loaded);
    // The app's hook runs pending events; here the same turn of the loop takes the workers' news.
    environment.setSolverYieldHook(YieldHook([&executor] { executor.runUntilIdle(); }));
    bool finished = false;
    const auto started = BenchClock::now();
    startTask(environment.runSolver(true, std::nullopt), [&finished](TaskOutcome<void>) { finished = true; });
    runBenchDrive(executor, [&finished] { return finished; });
    RunBenchFigure figure;
    figure.seconds = std::chrono::duration<double>(BenchClock::now() - started).count();
    if (const auto& stats = environment.lastSolveStats()) {
        figure.placed = stats->placed;
        figure.total = stats->total;
    }
    return figure;
}

RunBenchFigure cpSatAlone(const std::shared_ptr<School>& school, const std::shared_ptr<CpSatExecutor>& native) {
    ManualExecutor executor;
    const CpSatEngine engine(native);
    std::optional<std::optional<CpSatOutcome>> outcome;
    const auto started = BenchClock::now();
    startTask(engine.solve(executor, school, {}, {}, {}), [&outcome](TaskOutcome<std::optional<CpSatOutcome>> done) {
        outcome = done.ok() ? std::move(done.value()) : std::nullopt;
    });
    runBenchDrive(executor, [&outcome] { return outcome.has_value(); });
    RunBenchFigure figure;
    figure.seconds = std::chrono::duration<double>(BenchClock::now() - started).count();
    if (*outcome) {
        figure.placed = (*outcome)->placed;
        figure.total = (*outcome)->total;
    }
    return figure;
}

RunBenchFigure best(const RunBenchFigure& a, const RunBenchFigure& b) {
    return b.seconds < a.seconds ? b : a;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 3;
    bool showLog = false;
    bool pathOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--log") showLog = true;
        if (argument == "--path-only") pathOnly = true;
        if (argument.rfind("--runs=", 0) == 0) runs = std::max(1, std::atoi(argument.c_str() + 7));
    }
    if (showLog) {
        // Each line carries the milliseconds since the last one, so a long step shows where it was.
        LogSink::setWriter([last = BenchClock::now()](std::string_view line) mutable {
            const auto now = BenchClock::now();
            const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
            last = now;
            std::fprintf(stderr, "+%lld ms %.*s\n", static_cast<long long>(gap), static_cast<int>(line.size()),
                         line.data());
        });
    } else {
        LogSink::setWriter([](std::string_view) {});
    }
    const auto native = FfiCpSatExecutor::tryCreate(MV_MVSOLVER_LIBRARY);
    if (!native) {
        std::printf("the native solver library could not be opened: %s\n", MV_MVSOLVER_LIBRARY);
        return 1;
    }
    bool named = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        named = named || argument.rfind("--size=", 0) == 0 || argument.rfind("--groups=", 0) == 0 ||
                argument.rfind("--", 0) != 0;
    }
    // The demo alone unless other schools are named.
    std::string demoSize = "--size=demo";
    char* demoOnly[] = {argv[0], demoSize.data()};
    const bench::BenchSchoolList schools =
        named ? bench::BenchSchoolList(argc, argv) : bench::BenchSchoolList(2, demoOnly);
    const std::string demoPath = std::string(MV_ASSETS_DIR) + "/data/demo_school.mvx";
    for (std::size_t i = 0; i < schools.size(); ++i) {
        RunBenchFigure run;
        RunBenchFigure heuristic;
        RunBenchFigure cpSat;
        std::string name;
        for (int k = 0; k < runs; ++k) {
            // Each run on a fresh copy: a run writes its answer onto the sessions.
            {
                const auto item = schools.load(i);
                if (!item.school) {
                    std::printf("%s: could not be loaded\n", item.name.c_str());
                    return 1;
                }
                name = item.name;
                const SolverEngineSelector::ScopedExecutor engine(SolverEngineSelector::instance(), native);
                run = best(run, runPath(demoPath, item.school));
            }
            if (pathOnly) continue;
            {
                const auto item = schools.load(i);
                const SolverEngineSelector::ScopedExecutor noEngine(SolverEngineSelector::instance(), nullptr);
                heuristic = best(heuristic, runPath(demoPath, item.school));
            }
            cpSat = best(cpSat, cpSatAlone(schools.load(i).school, native));
        }
        if (pathOnly) {
            std::printf("%-24s run path %5d / %-5d %7.2f s\n", name.c_str(), run.placed, run.total, run.seconds);
            std::fflush(stdout);
            continue;
        }
        std::printf(
            "%-24s run path %5d / %-5d %7.2f s   heuristic alone %5d / %-5d %7.2f s   cp-sat alone %5d / %-5d "
            "%7.2f s\n",
            name.c_str(), run.placed, run.total, run.seconds, heuristic.placed, heuristic.total, heuristic.seconds,
            cpSat.placed, cpSat.total, cpSat.seconds);
        std::fflush(stdout);
    }
    return 0;
}
