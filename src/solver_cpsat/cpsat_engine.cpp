#include "solver_cpsat/cpsat_engine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <utility>

#include "interfaces/clock.h"
#include "interfaces/executor.h"
#include "solver_cpsat/cpsat_model.h"
#include "solver_cpsat/ffi_executor.h"
#include "solver_cpsat/model_compiler.h"
#include "utils/freed_memory.h"
#include "utils/log_sink.h"

namespace morvalen {

namespace {

void report(const CpSatEngine::PhaseCallback& onPhase, const char* phase) {
    if (onPhase) {
        onPhase(phase);
    }
}

std::atomic<std::uint64_t>& memoryBudget() {
    static std::atomic<std::uint64_t> budget{ModelCompiler::defaultMemoryBudget};
    return budget;
}

// Compiles with pauses at the yield hook; a cancel asked meanwhile ends the compile at its next
// pause point with OperationCancelled, so a stop or the caller's limit does not wait for a large
// model. `relaxed` (when given) asks for best effort once the hint leaves a lecture session out,
// and tells whether the model is a best-effort one.
CompiledModel compileSchool(const School& school, bool bestEffort, const std::optional<solver::Schedule>& hint,
                            const YieldHook& yield, const CpSatEngine::Query& shouldCancel, bool* relaxed = nullptr) {
    ModelCompiler compiler(bestEffort);
    compiler.setMemoryBudget(memoryBudget().load());
    compiler.setYieldHook(yield);
    if (shouldCancel) compiler.setStopQuery(shouldCancel);
    if (hint) compiler.setHint(*hint);
    compiler.setRelaxWhenHintIsPartial(relaxed != nullptr);
    auto model = compiler.compile(school);
    if (relaxed) *relaxed = compiler.bestEffort();
    return model;
}

// Models with more constraints than this are written and freed on a worker; smaller ones take
// a few milliseconds, less than the trip.
constexpr int workerConstraints = 50000;

// The model's bytes are made on a worker: the message is finished and never changes, and a large
// one takes seconds to write. The message is freed once its bytes are made, before the solve: the
// solver's own tables need that memory more, and decoding reads only the sessions.
Task<CpSatSolveResult> solveModel(CpSatExecutor& native, Executor& loop, CompiledModel& model, double seconds,
                                  CpSatEngine::Query shouldCancel) {
    std::vector<std::uint8_t> bytes;
    if (model.numConstraints() > workerConstraints) {
        auto serializing = runBlocking(loop, [proto = model.takeMessage()]() mutable {
            auto made = CompiledModel::serialize(*proto);
            proto.reset();
            // Memory freed by a large model goes back to the system, so the native solve that
            // follows (on a thread of its own, with its own allocator arena) can use it.
            returnFreedMemoryToSystem();
            return made;
        });
        bytes = co_await serializing;
    } else {
        bytes = model.serialize();
        model.takeMessage().reset();
    }
    auto solving = native.solve(loop, std::move(bytes), seconds, std::move(shouldCancel));
    co_return co_await solving;
}

// A large model's message takes long to free as well: its last reference goes to a worker.
Task<void> releaseModel(Executor& loop, std::optional<CompiledModel>& model) {
    if (!model || model->numConstraints() <= workerConstraints) {
        model.reset();
        co_return;
    }
    auto proto = model->protoHandle();
    model.reset();
    auto releasing = runBlocking(loop, [proto = std::move(proto)]() mutable { proto.reset(); });
    co_await releasing;
}

// One neighbourhood of the sessions the placement handed in leaves out (see ModelCompiler's
// setFreeAroundLeftOut and setFreeOnDays), solved strictly: the placement when solved, else the
// status ("INFEASIBLE", "UNKNOWN", …; "NO-SLOT" when a free session has no candidate left there,
// "STOPPED" when stopped while compiling).
struct AroundAnswer {
    std::optional<CpSatOutcome> placed;
    std::string status;
};

Task<AroundAnswer> solveNeighbourhood(std::shared_ptr<CpSatExecutor> native, Executor& loop,
                                      std::shared_ptr<School> school, const solver::Schedule& hint, YieldHook yield,
                                      CpSatEngine::Query shouldCancel, int steps, std::set<int> days, std::string where,
                                      double seconds, std::size_t leftOut) {
    std::optional<CompiledModel> model;
    std::size_t free = 0;
    try {
        ModelCompiler compiler(false);
        compiler.setMemoryBudget(memoryBudget().load());
        compiler.setYieldHook(yield);
        if (shouldCancel) compiler.setStopQuery(shouldCancel);
        compiler.setHint(hint.copy());
        compiler.setFreeAroundLeftOut(steps);
        compiler.setFreeOnDays(std::move(days));
        model.emplace(compiler.compile(*school));
        free = compiler.freeSessions();
    } catch (const NoLegalSlotError&) {
        co_return AroundAnswer{std::nullopt, "NO-SLOT"};
    } catch (const OperationCancelled&) {
        co_return AroundAnswer{std::nullopt, "STOPPED"};
    }
    const std::size_t total = model->sessions().size();
    auto solving = solveModel(*native, loop, *model, seconds, shouldCancel);
    const CpSatSolveResult answer = co_await solving;
    LogSink::write("[CPSAT] around the " + std::to_string(leftOut) + " session(s) left out" + where + ", " +
                   std::to_string(free) + " of " + std::to_string(total) + " free: " + answer.status);
    AroundAnswer result{std::nullopt, answer.status};
    if (isSolvedStatus(answer.status)) {
        CpSatOutcome outcome;
        outcome.schedule = model->toSchedule(answer.values);
        outcome.placed = static_cast<int>(outcome.schedule.assignments().size());
        outcome.total = static_cast<int>(total);
        outcome.status = answer.status;
        result.placed = std::move(outcome);
    }
    co_return result;
}

// The day sets tried around the left-out sessions, up to `most`, from days ranked likeliest
// first: the first day with each one other, then with each two others, … in rank order.
std::vector<std::set<int>> choicesAround(const std::vector<int>& ranked, std::size_t most) {
    std::vector<std::set<int>> sets;
    if (ranked.size() < 2) return sets;
    const std::size_t others = ranked.size() - 1;
    for (std::size_t more = 1; more < ranked.size() && sets.size() < most; ++more) {
        // Every choice of `more` further days, in rank order.
        std::vector<std::size_t> pick(more);
        for (std::size_t i = 0; i < more; ++i) pick[i] = i;
        while (sets.size() < most) {
            std::set<int> days{ranked[0]};
            for (const auto i : pick) days.insert(ranked[1 + i]);
            sets.push_back(std::move(days));
            std::size_t i = more;
            while (i > 0 && pick[i - 1] == others - more + i - 1) --i;
            if (i == 0) break;
            ++pick[i - 1];
            for (std::size_t j = i; j < more; ++j) pick[j] = pick[j - 1] + 1;
        }
    }
    return sets;
}

// The sessions the placement handed in leaves out are placed first with the rest held where
// the placement has them: those alone, then with every session sharing a group, a teacher or a
// room with them free too, then every session of a few days free (on those days). Such a model
// is small and its answer quick; one that is solved places every session. Nothing when none is,
// the time is up or the user stops: the whole school's solve goes on from the placement then. A
// neighbourhood of more than half the sessions is left to that solve (two steps out were half of
// a secondary school, undecided after 10 s). The limits are short: a neighbourhood is mostly
// decided in a fraction of a second, and the whole school's solve, which answers at least the
// placement when stopped, must keep its time.
constexpr double aroundSeconds[] = {1.0, 2.0};
// Days are tried only for a few sessions left out, which one chain of moves may settle; the
// likeliest pair of days gets the long search such a chain may need, the others are mostly
// refuted in a second. (The last lesson of a school of 1,079 whose groups fill their week took
// 18 s there before the model said that a full week takes a session at every hour; now 0.2 s.)
constexpr std::size_t mostLeftOutForDays = 3;
constexpr double firstWindowSeconds = 30.0;
constexpr double windowSeconds = 3.0;
constexpr std::size_t mostWindows = 6;

// `budget` (none: no limit) bounds the solves' time in all: each gets what is left of it, and
// none starts once it is spent.
Task<std::optional<CpSatOutcome>> solveAroundLeftOut(std::shared_ptr<CpSatExecutor> native, Executor& loop,
                                                     std::shared_ptr<School> school, const solver::Schedule& hint,
                                                     YieldHook yield, CpSatEngine::Query shouldCancel,
                                                     std::optional<double> budget = std::nullopt) {
    // Counted on the system's clock: a loop's clock may lag behind while long work runs on it.
    const auto started = systemClock().monotonicNow();
    // The seconds a solve asked for `wanted` gets; 0 once the budget is spent.
    const auto within = [&](double wanted) {
        if (!budget) return wanted;
        const double spent = std::chrono::duration<double>(systemClock().monotonicNow() - started).count();
        return std::max(0.0, std::min(wanted, *budget - spent));
    };
    std::size_t lastFree = 0;
    std::size_t leftOut = 0;
    for (int steps = 0; steps < static_cast<int>(std::size(aroundSeconds)); ++steps) {
        if (shouldCancel && shouldCancel()) co_return std::nullopt;
        if (within(aroundSeconds[steps]) <= 0) co_return std::nullopt;
        const auto around = ModelCompiler().neighbourhoodOf(*school, hint, steps);
        leftOut = around.leftOut;
        if (leftOut == 0) co_return std::nullopt;
        // Most of the school free is the full solve that follows; the same sessions free again
        // would repeat the last search.
        if (2 * around.free > around.sessions) break;
        if (around.free == lastFree) continue;
        lastFree = around.free;
        auto solving = solveNeighbourhood(native, loop, school, hint, yield, shouldCancel, steps, {}, {},
                                          within(aroundSeconds[steps]), leftOut);
        auto answer = co_await std::move(solving);
        if (answer.placed) co_return std::move(answer.placed);
        // A session that cannot be placed at all: only best effort helps.
        if (answer.status == "NO-SLOT" || answer.status == "STOPPED") co_return std::nullopt;
        if (answer.status != "INFEASIBLE") break;  // out of time: the days below, then the full solve
    }
    if (leftOut == 0 || leftOut > mostLeftOutForDays) co_return std::nullopt;
    const auto ranked = ModelCompiler().daysForLeftOut(*school, hint);
    bool first = true;
    for (const auto& days : choicesAround(ranked, mostWindows)) {
        if (shouldCancel && shouldCancel()) co_return std::nullopt;
        const double seconds = within(first ? firstWindowSeconds : windowSeconds);
        if (seconds <= 0) co_return std::nullopt;
        const auto around = ModelCompiler().neighbourhoodOnDays(*school, hint, days, -1);
        if (2 * around.free > around.sessions) break;
        std::string where = " on day(s)";
        for (const int day : days) where += " " + std::to_string(day);
        auto solving =
            solveNeighbourhood(native, loop, school, hint, yield, shouldCancel, -1, days, where, seconds, leftOut);
        first = false;
        auto answer = co_await std::move(solving);
        if (answer.placed) co_return std::move(answer.placed);
        if (answer.status == "STOPPED") co_return std::nullopt;
    }
    co_return std::nullopt;
}

Task<std::optional<CpSatOutcome>> runEngine(std::shared_ptr<CpSatExecutor> native, Executor& loop,
                                            std::shared_ptr<School> school, CpSatEngine::PhaseCallback onPhase,
                                            CpSatEngine::Query shouldCancel, CpSatEngine::Query keepBest,
                                            std::optional<solver::Schedule> hint, YieldHook yield,
                                            std::optional<double> polishSeconds) {
    report(onPhase, "compile");
    if (hint && !polishSeconds) {
        auto around = solveAroundLeftOut(native, loop, school, *hint, yield, shouldCancel);
        if (auto placed = co_await std::move(around)) {
            report(onPhase, "solve");
            co_return placed;
        }
        if (shouldCancel && shouldCancel() && keepBest && keepBest()) {
            // Stopped meanwhile with the best kept: the short best effort nobody can stop.
            report(onPhase, "get-best-on-cancel");
            std::optional<CompiledModel> best(compileSchool(*school, true, hint, yield, {}));
            if (best->sessions().empty()) co_return std::nullopt;
            auto solving = solveModel(*native, loop, *best, CpSatEngine::getBestOnCancelSeconds, {});
            const CpSatSolveResult answer = co_await solving;
            if (!isSolvedStatus(answer.status)) co_return std::nullopt;
            CpSatOutcome outcome;
            outcome.schedule = best->toSchedule(answer.values);
            outcome.placed = static_cast<int>(outcome.schedule.assignments().size());
            outcome.total = static_cast<int>(best->sessions().size());
            outcome.status = answer.status;
            outcome.relaxed = true;
            co_return outcome;
        }
    }
    std::optional<CompiledModel> model;
    bool noLegalSlot = false;
    bool relaxed = false;
    const auto stoppedWhileCompiling = [] {
        LogSink::write("[CPSAT] stopped while compiling the model");
        return std::optional<CpSatOutcome>();
    };
    try {
        model.emplace(compileSchool(*school, false, hint, yield, shouldCancel, &relaxed));
    } catch (const NoLegalSlotError& error) {
        // The strict model has no solution; best effort leaves such sessions out.
        LogSink::write(std::string("[CPSAT] ") + error.what() + " — solving for the best effort instead");
        noLegalSlot = true;
    } catch (const OperationCancelled&) {
        co_return stoppedWhileCompiling();
    }
    if (model && model->sessions().empty()) {
        co_return std::nullopt;
    }
    if (relaxed) {
        LogSink::write("[CPSAT] the placement handed in leaves sessions out — solving for the best effort from it");
    }

    report(onPhase, relaxed ? "get-best" : "solve");
    const auto started = loop.clock().monotonicNow();
    // Only a strict model started from a whole placement is polished under the shorter limit.
    const bool polishing = polishSeconds && hint && !relaxed && !noLegalSlot;
    CpSatSolveResult answer;
    if (noLegalSlot) {
        answer.status = "INFEASIBLE";
    } else {
        const double seconds = relaxed     ? CpSatEngine::getBestSeconds
                               : polishing ? std::min(*polishSeconds, CpSatEngine::solveSeconds)
                                           : CpSatEngine::solveSeconds;
        auto first = solveModel(*native, loop, *model, seconds, shouldCancel);
        answer = co_await first;
    }

    // A strict solve that found nothing in its time, started from a placement, goes on as best
    // effort from that placement: its hint is a solution there, so the answer places at least as
    // many sessions as the placement did.
    const bool stoppedByUser = shouldCancel && shouldCancel();
    const bool unknownFromHint = !relaxed && answer.status == "UNKNOWN" && hint && !stoppedByUser;
    if (unknownFromHint && polishing) {
        LogSink::write("[CPSAT] no better placement in the polishing time — keeping the placement handed in");
        auto releasing = releaseModel(loop, model);
        co_await std::move(releasing);
        co_return std::nullopt;
    }
    if (unknownFromHint) {
        LogSink::write("[CPSAT] strict model not solved in its time — solving for the best effort from the hint");
    }
    if (relaxed) {
        // Already the best effort's answer.
    } else if (answer.status == "INFEASIBLE" || unknownFromHint) {
        report(onPhase, "get-best");
        auto releasing = releaseModel(loop, model);
        co_await std::move(releasing);
        try {
            model.emplace(compileSchool(*school, true, hint, yield, shouldCancel));
        } catch (const OperationCancelled&) {
            co_return stoppedWhileCompiling();
        }
        if (model->sessions().empty()) co_return std::nullopt;
        auto best = solveModel(*native, loop, *model, CpSatEngine::getBestSeconds, shouldCancel);
        answer = co_await best;
        relaxed = true;
    } else if (!isSolvedStatus(answer.status) && model) {
        // A stopped run that should keep its best gets a short best-effort solve nobody can stop.
        const bool cancelled = shouldCancel && shouldCancel();
        if (cancelled && keepBest && keepBest()) {
            report(onPhase, "get-best-on-cancel");
            auto releasing = releaseModel(loop, model);
            co_await std::move(releasing);
            // Asked to keep the best, so this compile is not stopped by the cancel either.
            model.emplace(compileSchool(*school, true, hint, yield, {}));
            auto best = solveModel(*native, loop, *model, CpSatEngine::getBestOnCancelSeconds, {});
            answer = co_await best;
        }
    }

    if (!isSolvedStatus(answer.status)) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(loop.clock().monotonicNow() - started).count();
        std::string line = "[CPSAT] not solved: status=";
        line.append(answer.status);
        line.append(" after ").append(std::to_string(elapsed));
        line.append(" ms (executor=").append(native->name());
        line.append(", vars=").append(std::to_string(model->numVariables()));
        line.append(", constraints=").append(std::to_string(model->numConstraints()));
        line.append(")");
        LogSink::write(line);
        auto releasing = releaseModel(loop, model);
        co_await std::move(releasing);
        co_return std::nullopt;
    }

    CpSatOutcome outcome;
    // One reading of the answer: every session it places has one entry in the schedule. It gives
    // the event loop its turns; a stop asked meanwhile still gets the answer, read in one go.
    try {
        outcome.schedule = model->toSchedule(answer.values, yield);
    } catch (const OperationCancelled&) {
        outcome.schedule = model->toSchedule(answer.values);
    }
    outcome.placed = static_cast<int>(outcome.schedule.assignments().size());
    outcome.total = static_cast<int>(model->sessions().size());
    outcome.status = answer.status;
    outcome.relaxed = relaxed;
    auto releasing = releaseModel(loop, model);
    co_await std::move(releasing);
    co_return outcome;
}

// The run holds the placement and the executor itself, so the caller's may go once it is made.
Task<std::optional<CpSatOutcome>> placeLeftOutOn(std::shared_ptr<CpSatExecutor> native, Executor& loop,
                                                 std::shared_ptr<School> school, solver::Schedule placement,
                                                 YieldHook yield, CpSatEngine::Query shouldCancel, double seconds) {
    auto around = solveAroundLeftOut(native, loop, school, placement, yield, shouldCancel, seconds);
    co_return co_await std::move(around);
}

}  // namespace

CpSatEngine::CpSatEngine(std::shared_ptr<CpSatExecutor> executor) : _executor(std::move(executor)) {}

Task<std::optional<CpSatOutcome>> CpSatEngine::solve(Executor& loop, std::shared_ptr<School> school,
                                                     PhaseCallback onPhase, Query shouldCancel, Query keepBest,
                                                     std::optional<solver::Schedule> hint, YieldHook yield,
                                                     std::optional<double> polishSeconds) const {
    // The run holds its own copy of the executor, so the engine may go before the task is awaited.
    return runEngine(_executor, loop, std::move(school), std::move(onPhase), std::move(shouldCancel),
                     std::move(keepBest), std::move(hint), std::move(yield), polishSeconds);
}

Task<std::optional<CpSatOutcome>> CpSatEngine::placeLeftOut(Executor& loop, std::shared_ptr<School> school,
                                                            solver::Schedule placement, YieldHook yield,
                                                            Query shouldCancel, double seconds) const {
    return placeLeftOutOn(_executor, loop, std::move(school), std::move(placement), std::move(yield),
                          std::move(shouldCancel), seconds);
}

void CpSatEngine::setModelMemoryBudget(std::uint64_t bytes) {
    memoryBudget().store(bytes);
}

std::uint64_t CpSatEngine::modelMemoryBudget() {
    return memoryBudget().load();
}

SolverEngineSelector& SolverEngineSelector::instance() {
    static SolverEngineSelector selector;
    return selector;
}

void SolverEngineSelector::registerNativeCpSat(std::shared_ptr<CpSatExecutor> executor) {
    if (!_executor) {
        _executor = std::move(executor);
    }
}

std::optional<CpSatEngine> SolverEngineSelector::engine() const {
    if (!_executor) {
        return std::nullopt;
    }
    return CpSatEngine(_executor);
}

SolverEngineSelector::ScopedExecutor::ScopedExecutor(SolverEngineSelector& selector,
                                                     std::shared_ptr<CpSatExecutor> executor)
    : _selector(selector), _previous(std::exchange(selector._executor, std::move(executor))) {}

SolverEngineSelector::ScopedExecutor::~ScopedExecutor() {
    _selector._executor = std::move(_previous);
}

}  // namespace morvalen
