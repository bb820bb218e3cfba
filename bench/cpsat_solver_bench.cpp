// The CP-SAT path over whole schools, as the program runs it: the heuristic first, then the
// compiled model solved by the native library built here, started from the heuristic's placement
// (strict model; best effort when the placement leaves sessions out, the strict one is
// infeasible or not solved in its time, or a session has no legal slot).
// The same schools as the heuristic bench (see bench/support/bench_documents.h for the options),
// plus --seconds=N (the library's time limit per solve, 20 by default), --budget-mib=N (the
// compile's memory budget, 2048 by default) and --check-hint (whether the hint the heuristic's
// placement makes satisfies the compiled model: the constraints it breaks are printed) and --steps
// (the constraints each compile step made).
//
// Per school it prints the heuristic's placed / total, then CP-SAT's placed / total, status,
// whether best effort ran, compile time, the time spent making the model's bytes (on the solve's
// worker in the program), solve wall time, time to the first solution, objective, model size, the
// longest stretch of the compile and of reading the answer without a turn of the event loop (the
// worst pause a user would feel) with the step it fell in, and the process's peak memory so far.

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_documents.h"
#include "bench/support/heuristic_path.h"
#include "bench/support/hint_check.h"
#include "environment/solver_run.h"
#include "interfaces/manual_executor.h"
#include "interfaces/task.h"
#include "interfaces/yield_hook.h"
#include "objects/school.h"
#include "solver_cpsat/cpsat_model.h"
#include "solver_cpsat/ffi_executor.h"
#include "solver_cpsat/model_compiler.h"
#include "utils/log_sink.h"

namespace {

using namespace morvalen;
using Clock = std::chrono::steady_clock;

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double secondsSince(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// The heuristic's placement of the school (the hint), with its counts.
std::optional<SolverRun::HeuristicOutcome> heuristicOf(const std::shared_ptr<School>& school) {
    SolverRun run(school);
    run.collect();
    if (run.adapters().empty()) return std::nullopt;
    ManualExecutor executor;
    std::optional<std::optional<SolverRun::HeuristicOutcome>> outcome;
    startTask(run.solveHeuristic(executor, {}),
              [&outcome](TaskOutcome<std::optional<SolverRun::HeuristicOutcome>> done) {
                  outcome = done.ok() ? done.value() : std::nullopt;
              });
    while (!outcome) {
        if (!executor.runUntil([&outcome] { return outcome.has_value(); }, std::chrono::milliseconds(50))) {
            executor.advance(std::chrono::milliseconds(50));
        }
    }
    return *outcome;
}

CpSatSolveResult solveNative(FfiCpSatExecutor& native, std::vector<std::uint8_t> bytes, double seconds) {
    ManualExecutor executor;
    std::optional<CpSatSolveResult> result;
    startTask(native.solve(executor, std::move(bytes), seconds), [&result](TaskOutcome<CpSatSolveResult> done) {
        if (done.ok()) {
            result = done.value();
        } else {
            result = CpSatSolveResult{"ERROR", {}, 0.0, 0.0, {}};
        }
    });
    while (!result) {
        if (!executor.runUntil([&result] { return result.has_value(); }, std::chrono::milliseconds(20))) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            executor.advance(std::chrono::milliseconds(5));
        }
    }
    return *result;
}

void printHintCheck(const CompiledModel& model) {
    const auto check = bench::checkHint(model);
    std::printf("\n  hint: %d sessions hinted, %zu not", check.hintedSessions, check.unhintedSessions.size());
    for (std::size_t i = 0; i < check.unhintedSessions.size() && i < 12; ++i)
        std::printf("%s%s", i == 0 ? " (" : ", ", check.unhintedSessions[i].c_str());
    if (!check.unhintedSessions.empty()) std::printf(")");
    std::printf("; %d constraint(s) broken, %d variable(s) left open\n", check.violatedCount,
                check.unassignedVariables);
    for (const auto& line : check.violated) std::printf("    %s\n", line.c_str());
}

void runSchool(const std::string& name, const std::shared_ptr<School>& school, FfiCpSatExecutor& native, double seconds,
               std::uint64_t budget, bool checkHints, bool showSteps) {
    const auto heuristic = heuristicOf(school);
    std::optional<solver::Schedule> hint;
    if (heuristic && heuristic->schedule) hint = heuristic->schedule->copy();
    std::printf("%-28s heuristic %5d / %-5d", name.c_str(), heuristic ? heuristic->placed : 0,
                heuristic ? heuristic->total : 0);

    bool bestEffort = false;
    std::optional<CompiledModel> model;
    double compileSeconds = 0.0;
    double bytesSeconds = 0.0;
    Clock::duration longestPause{0};
    std::string longestPhase;
    Clock::time_point lastTurn;
    // The same stretches in the thread's processor time: what the pause would be on an idle
    // machine, where wall time also counts the turns other processes took.
    double longestBusy = 0.0;
    std::string longestBusyPhase;
    double lastBusy = threadSeconds();
    std::string phase;  // where the current stretch began
    const ModelCompiler* compiling = nullptr;
    // Constraints made per compile step (--steps).
    std::map<std::string, std::uint64_t> stepConstraints;
    std::uint64_t lastCount = 0;
    const auto turn = [&] {
        const auto now = Clock::now();
        const std::string here = compiling ? std::string("compile: ") + compiling->step() : phase;
        if (compiling) {
            stepConstraints[here] += compiling->constraintCount() - lastCount;
            lastCount = compiling->constraintCount();
        }
        const double busy = threadSeconds();
        if (now - lastTurn > longestPause) {
            longestPause = now - lastTurn;
            longestPhase = here == phase ? here : phase + " .. " + here;
        }
        if (busy - lastBusy > longestBusy) {
            longestBusy = busy - lastBusy;
            longestBusyPhase = here == phase ? here : phase + " .. " + here;
        }
        lastTurn = now;
        lastBusy = busy;
        phase = here;
    };
    std::jthread releasing;  // joined on every way out
    const auto compile = [&](bool relaxed) -> bool {
        // As the engine does: the previous model's message is freed on a worker, outside the
        // compile's stretches.
        if (model) {
            releasing = std::jthread([proto = model->protoHandle()]() mutable { proto.reset(); });
            model.reset();
        }
        const auto started = Clock::now();
        lastTurn = started;
        lastBusy = threadSeconds();
        ModelCompiler compiler(relaxed);
        compiler.setMemoryBudget(budget);
        compiler.setYieldHook(YieldHook(turn));
        if (hint) compiler.setHint(hint->copy());
        compiler.setRelaxWhenHintIsPartial(true);
        compiling = &compiler;
        lastCount = 0;
        stepConstraints.clear();
        phase = "compile: start";
        try {
            model.emplace(compiler.compile(*school));
        } catch (const NoLegalSlotError&) {
            turn();
            compiling = nullptr;
            compileSeconds += secondsSince(started);
            return false;
        }
        turn();
        compiling = nullptr;
        compileSeconds += secondsSince(started);
        bestEffort = bestEffort || compiler.bestEffort();
        if (checkHints) printHintCheck(*model);
        if (showSteps) {
            for (const auto& [step, count] : stepConstraints)
                std::printf("\n  %-40s %10llu constraints", step.c_str(), static_cast<unsigned long long>(count));
            std::printf("\n");
        }
        return true;
    };
    const auto solve = [&] {
        const auto made = Clock::now();
        const auto bytes = model->serialize();
        bytesSeconds += secondsSince(made);
        return solveNative(native, bytes, seconds);
    };
    try {
        CpSatSolveResult answer;
        double solveSeconds = 0.0;
        if (compile(false)) {
            const auto started = Clock::now();
            answer = solve();
            solveSeconds += secondsSince(started);
        } else {
            answer.status = "INFEASIBLE";
        }
        // As the engine does: a hint that leaves sessions out is solved for the best effort at
        // once; an infeasible strict model, or one not solved in its time from the heuristic's
        // placement, goes on as best effort.
        if (!bestEffort && (answer.status == "INFEASIBLE" || (answer.status == "UNKNOWN" && hint))) {
            bestEffort = true;
            compile(true);
            const auto started = Clock::now();
            answer = solve();
            solveSeconds += secondsSince(started);
        }
        if (releasing.joinable()) releasing.join();
        const bool solved = answer.status == "OPTIMAL" || answer.status == "FEASIBLE";
        // Reading the answer runs on the event loop's thread, in one piece.
        lastTurn = Clock::now();
        lastBusy = threadSeconds();
        phase = "read the answer";
        // As the engine reads it: one schedule, whose entries are the sessions placed, with the
        // event loop's turns between its parts.
        const int placed =
            solved ? static_cast<int>(model->toSchedule(answer.values, YieldHook(turn)).assignments().size()) : 0;
        turn();
        std::printf(
            "  cp-sat %5d / %-5zu %-10s%s  compile %6.2f s  bytes %5.2f s  solve %6.2f s  %s  objective %.0f  "
            "library wall %.2f s  %d vars %d constraints  longest pause %lld ms (%s), processor %.0f ms (%s)  peak %ld "
            "MiB\n",
            placed, model->sessions().size(), answer.status.c_str(), bestEffort ? " (best effort)" : "", compileSeconds,
            bytesSeconds, solveSeconds, answer.solutionInfo.empty() ? "no solution" : answer.solutionInfo.c_str(),
            answer.objective, answer.wallSeconds, model->numVariables(), model->numConstraints(),
            static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(longestPause).count()),
            longestPhase.c_str(), longestBusy * 1000.0, longestBusyPhase.c_str(), bench::peakMemoryMiB());
    } catch (const ModelTooLargeError& error) {
        std::printf("  cp-sat refused: %s (compile %.2f s)  peak %ld MiB\n", error.what(), compileSeconds,
                    bench::peakMemoryMiB());
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 20.0;
    std::uint64_t budget = ModelCompiler::defaultMemoryBudget;
    bool showLog = false;
    bool checkHints = false;
    bool showSteps = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--log") showLog = true;
        if (argument == "--check-hint") checkHints = true;
        if (argument == "--steps") showSteps = true;
        if (argument.rfind("--seconds=", 0) == 0) seconds = std::atof(argument.c_str() + 10);
        if (argument.rfind("--budget-mib=", 0) == 0) {
            budget = std::strtoull(argument.c_str() + 13, nullptr, 10) * 1024ULL * 1024ULL;
        }
    }
    if (showLog) {
        LogSink::setWriter(
            [](std::string_view line) { std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data()); });
    } else {
        LogSink::setWriter([](std::string_view) {});
    }
    const auto native = FfiCpSatExecutor::tryCreate(MV_MVSOLVER_LIBRARY);
    if (!native) {
        std::printf("the native solver library could not be opened: %s\n", MV_MVSOLVER_LIBRARY);
        return 1;
    }
    const bench::BenchSchoolList schools(argc, argv);
    int failures = 0;
    for (std::size_t i = 0; i < schools.size(); ++i) {
        const auto item = schools.load(i);
        if (!item.school) {
            std::printf("%s: could not be loaded\n", item.name.c_str());
            ++failures;
            continue;
        }
        runSchool(item.name, item.school, *native, seconds, budget, checkHints, showSteps);
    }
    return failures == 0 ? 0 : 1;
}
