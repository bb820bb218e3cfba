/*
 * Runs the native solver library through dlopen and turns its answer into a plain result.
 * tryCreate probes the library once; solve then starts a coroutine that sends the blocking call to
 * a worker, while a periodic timer on the loop's thread asks the caller whether to cancel. Worker
 * and watcher each open the library by its path and are tied together by the solve id that both
 * pass to it. The coroutine marks the run done and drops the watcher before it passes on the
 * result or the worker's exception.
 */
#include "solver_cpsat/ffi_executor.h"

#include <dlfcn.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <random>
#include <utility>

#include "exceptions/errors.h"
#include "interfaces/executor.h"
#include "interfaces/timer.h"
#include "proto/cp_model.pb.h"
#include "utils/log_sink.h"
#include "utils/text.h"

namespace morvalen {

namespace {

namespace sat = operations_research::sat;

constexpr auto cancelPollPeriod = std::chrono::milliseconds(300);
constexpr std::size_t searchSectionLength = 2200;
// A log of 1200 units or fewer needs no tail, because the search section, up to 2200 units long,
// already runs to its end.
constexpr std::size_t tailLength = 1200;

// Holds the handle without closing it, so addresses taken from it stay usable after this object is
// gone.
class DlLibrary : public NativeLibrary {
public:
    explicit DlLibrary(void* handle) : _handle(handle) {}

    // The first dlerror call clears an error left by an earlier call, so that the text thrown
    // below belongs to this look-up. A symbol whose address is null counts as missing.
    void* symbol(const std::string& name) override {
        ::dlerror();
        void* address = ::dlsym(_handle, name.c_str());
        if (address == nullptr) {
            const char* error = ::dlerror();
            throw StateError(error != nullptr ? std::string(error) : "undefined symbol: " + name);
        }
        return address;
    }

private:
    void* _handle;
};

class DlLoader : public NativeLoader {
public:
    std::shared_ptr<NativeLibrary> open(const std::string& path) override {
        ::dlerror();
        // RTLD_NOW resolves the library's undefined functions here, so a missing dependency fails
        // at the open and not in the middle of a solve. RTLD_LOCAL keeps its symbols out of the
        // look-ups of libraries loaded later.
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* error = ::dlerror();
            throw StateError(error != nullptr ? std::string(error) : "cannot open " + path);
        }
        return std::make_shared<DlLibrary>(handle);
    }
};

bool isValidUtf8(const std::string& text) {
    // Text passes when decoding and encoding it again gives back the same bytes.
    return text::encodeUtf8(text::decodeUtf8(text)) == text;
}

// A number outside the enum this program was built with, as a library with a newer message
// definition could send, reads as UNKNOWN and so as an answer without a solution.
std::string statusName(int status) {
    if (!sat::CpSolverStatus_IsValid(status)) {
        return "UNKNOWN";
    }
    return sat::CpSolverStatus_Name(static_cast<sat::CpSolverStatus>(status));
}

std::string oneDecimal(double value) {
    char buffer[64];
    // snprintf cuts a longer text to the buffer and still ends it with a zero.
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
}

// During a solve this runs on the worker, since _decodeResponse is called there, so the log lines
// are written from outside the loop's thread.
void writeDiagnostics(const sat::CpSolverResponse& response, const std::string& status) {
    std::string detail = "[CPSAT] response detail: status=";
    detail.append(status);
    detail.append(" wallTime=").append(oneDecimal(response.wall_time()));
    detail.append("s branches=").append(std::to_string(response.num_branches()));
    detail.append(" conflicts=").append(std::to_string(response.num_conflicts()));
    detail.append(" booleans=").append(std::to_string(response.num_booleans()));
    LogSink::write(detail);

    const std::string& log = response.solve_log();
    if (log.empty()) {
        return;
    }
    std::string section = "[CPSAT] solve log (search section):\n";
    section.append(FfiCpSatExecutor::_searchSection(log));
    LogSink::write(section);
    const std::u16string units = text::toUtf16(log);
    // For a log of 5000 units the tail starts at unit 3800. It can overlap the search section when
    // the search starts late.
    if (units.size() > tailLength) {
        std::string tail = "[CPSAT] solve log (tail):\n";
        tail.append(text::fromUtf16(std::u16string_view(units).substr(units.size() - tailLength)));
        LogSink::write(tail);
    }
}

// The state of one solve on the loop's thread: whether it is done, and its cancel watcher.
struct SolveRun {
    bool done = false;
    // Empty until the cancel function has been found, and empty again once the solve has ended;
    // the timer's callback checks for both.
    std::optional<Timer> watcher;
};

// Polls shouldCancel every 300 ms while the run is not done and sends at most one cancel.
void startCancelWatcher(Executor& loop, const std::shared_ptr<SolveRun>& run, NativeLoader& loader,
                        const std::string& path, std::int64_t solveId, CpSatExecutor::CancelQuery shouldCancel) {
    std::shared_ptr<NativeLibrary> library;
    MvSolverCancelFn cancel = nullptr;
    try {
        library = loader.open(path);
        cancel = library->function<MvSolverCancelFn>("mvsolver_cancel");
    } catch (const std::exception& e) {
        // The solve goes on; it can then only end by its time limit.
        LogSink::write(std::string("[CPSAT] cancel watcher unavailable: ") + e.what());
        return;
    }
    run->watcher.emplace(loop);
    // The callback is stored in the run's own timer. A shared pointer in it would close a circle
    // and keep run and timer alive for good.
    std::weak_ptr<SolveRun> weak = run;
    run->watcher->startPeriodic(cancelPollPeriod, [weak, library, cancel, solveId, shouldCancel] {
        const auto state = weak.lock();
        if (!state || !state->watcher) {
            return;
        }
        // A solve that has ended gets no cancel, even if the query would now say yes.
        if (state->done) {
            state->watcher->stop();
            return;
        }
        bool requested = false;
        try {
            requested = shouldCancel();
        } catch (const std::exception& e) {
            // A query that throws ends the watching without a cancel; the solve goes on to its own
            // end or its time limit.
            LogSink::write(std::string("[CPSAT] cancel query failed: ") + e.what());
            state->watcher->stop();
            return;
        }
        if (requested) {
            // Stopped before the cancel is sent, since the solve may need several more periods to
            // end and would otherwise be cancelled again at each of them.
            state->watcher->stop();
            cancel(solveId);
        }
    });
}

Task<CpSatSolveResult> runSolve(Executor& loop, std::string path, std::shared_ptr<NativeLoader> loader,
                                std::vector<std::uint8_t> model, double seconds,
                                CpSatExecutor::CancelQuery shouldCancel) {
    const std::int64_t solveId = FfiCpSatExecutor::_drawSolveId();
    const auto run = std::make_shared<SolveRun>();
    if (shouldCancel) {
        startCancelWatcher(loop, run, *loader, path, solveId, std::move(shouldCancel));
    }
    std::optional<CpSatSolveResult> result;
    // Kept and rethrown later, so that the clean-up below runs in the same order after a success
    // and after a failure.
    std::exception_ptr failure;
    try {
        // The answer is read on the worker too: a large model's solution is millions of values.
        auto native = runBlocking(loop, [loader, path, model = std::move(model), solveId, seconds] {
            return FfiCpSatExecutor::_decodeResponse(
                FfiCpSatExecutor::_runNativeSolve(*loader, path, model, solveId, seconds));
        });
        result = co_await native;
    } catch (...) {
        failure = std::current_exception();
    }
    // A callback that still runs after these two lines finds the run done or the watcher gone and
    // returns.
    run->done = true;
    run->watcher.reset();
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return std::move(*result);
}

}  // namespace

std::shared_ptr<NativeLoader> NativeLoader::dynamicLoader() {
    // One loader for the whole program; the language initialises a local static once even when
    // threads race to it.
    static const auto loader = std::make_shared<DlLoader>();
    return loader;
}

FfiCpSatExecutor::FfiCpSatExecutor(std::string libraryPath, std::shared_ptr<NativeLoader> loader,
                                   std::shared_ptr<NativeLibrary> probed)
    : _libraryPath(std::move(libraryPath)), _loader(std::move(loader)), _probed(std::move(probed)) {}

// A missing file, a missing symbol, a null version and a version that is not UTF-8 all throw
// inside the try, so each ends as one log line and a null result.
std::shared_ptr<FfiCpSatExecutor> FfiCpSatExecutor::tryCreate(const std::string& path,
                                                              std::shared_ptr<NativeLoader> loader) {
    try {
        if (!loader) {
            throw ArgumentError("No dynamic loader");
        }
        auto library = loader->open(path);
        const auto version = library->function<MvSolverVersionFn>("mvsolver_version");
        const char* text = version();
        if (text == nullptr) {
            throw StateError("mvsolver_version returned null");
        }
        std::string versionText(text);
        if (!isValidUtf8(versionText)) {
            throw FormatError("mvsolver_version is not UTF-8 text");
        }
        std::string line = "[CPSAT] native shim loaded: ";
        line.append(versionText).append(" (").append(path).append(")");
        LogSink::write(line);
        return std::make_shared<FfiCpSatExecutor>(path, std::move(loader), std::move(library));
    } catch (const std::exception& e) {
        std::string line = "[CPSAT] native shim unavailable (";
        line.append(path).append("): ").append(e.what());
        LogSink::write(line);
        return nullptr;
    }
}

Task<CpSatSolveResult> FfiCpSatExecutor::solve(Executor& loop, std::vector<std::uint8_t> model, double seconds,
                                               CancelQuery shouldCancel) {
    // Everything the run needs is copied into the coroutine, so the executor object may go first.
    return runSolve(loop, _libraryPath, _loader, std::move(model), seconds, std::move(shouldCancel));
}

std::vector<std::uint8_t> FfiCpSatExecutor::_runNativeSolve(NativeLoader& loader, const std::string& path,
                                                            const std::vector<std::uint8_t>& model,
                                                            std::int64_t solveId, double seconds) {
    // dlopen gives the same loaded library for a path that is already open. The worker, the
    // watcher and the probe therefore reach one instance, which a cancel by id depends on.
    const auto library = loader.open(path);
    const auto solveFn = library->function<MvSolverSolveFn>("mvsolver_solve");
    const auto freeFn = library->function<MvSolverFreeFn>("mvsolver_free");

    // The library gets memory of its own; both buffers are released however the call ends.
    struct NativeBuffers {
        std::uint8_t* model = nullptr;
        std::intptr_t* length = nullptr;
        ~NativeBuffers() {
            std::free(model);
            std::free(length);
        }
    } buffers;
    // malloc may answer null for a size of 0, which would look like a lack of memory below, so an
    // empty model asks for one byte.
    buffers.model = static_cast<std::uint8_t*>(std::malloc(model.empty() ? 1 : model.size()));
    buffers.length = static_cast<std::intptr_t*>(std::malloc(sizeof(std::intptr_t)));
    // When just one of the two allocations worked, the destructor of `buffers` releases it; free
    // accepts the null one.
    if (buffers.model == nullptr || buffers.length == nullptr) {
        throw std::bad_alloc();
    }
    if (!model.empty()) {
        std::memcpy(buffers.model, model.data(), model.size());
    }
    *buffers.length = 0;

    // The length passed is the model's true size, 0 for an empty model, although its buffer then
    // has one byte.
    std::uint8_t* response =
        solveFn(buffers.model, static_cast<std::intptr_t>(model.size()), seconds, 0, solveId, buffers.length);
    if (response == nullptr) {
        throw StateError("mvsolver_solve returned null");
    }
    const std::intptr_t length = *buffers.length;
    if (length < 0) {
        // The buffer is the library's whatever its length says: hand it back before failing.
        freeFn(response);
        throw ArgumentError("mvsolver_solve returned a negative response length (" + std::to_string(length) + ")");
    }
    // The copy can run out of memory, so the response goes back on that path too. It is the
    // library's memory and is returned through mvsolver_free, not through free.
    std::vector<std::uint8_t> bytes;
    try {
        bytes.assign(response, response + length);
    } catch (...) {
        freeFn(response);
        throw;
    }
    freeFn(response);
    return bytes;
}

CpSatSolveResult FfiCpSatExecutor::_decodeResponse(const std::vector<std::uint8_t>& bytes) {
    sat::CpSolverResponse response;
    // ParseFromArray takes its size as an int, so a longer answer could not be passed on correctly
    // and is refused like malformed bytes.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX) ||
        !response.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
        throw FormatError("The native solver's response is not a CpSolverResponse");
    }
    CpSatSolveResult result;
    result.status = statusName(response.status());
    if (!isSolvedStatus(result.status)) {
        writeDiagnostics(response, result.status);
    }
    // Without a solution this list stays empty, which CompiledModel::decode reads as no session
    // chosen.
    result.values.assign(response.solution().begin(), response.solution().end());
    result.objective = response.objective_value();
    result.wallSeconds = response.wall_time();
    result.solutionInfo = response.solution_info();
    return result;
}

std::string FfiCpSatExecutor::_searchSection(const std::string& log) {
    // Lengths count UTF-16 code units, like the other text lengths of the program.
    const std::u16string units = text::toUtf16(log);
    const std::size_t start = units.find(u"Starting search");
    const std::size_t from = start == std::u16string::npos ? 0 : start;
    // substr stops at the end of the text: with the marker at unit 3500 of 5000, the 1500 units
    // that remain are returned.
    return text::fromUtf16(std::u16string_view(units).substr(from, searchSectionLength));
}

std::int64_t FfiCpSatExecutor::_drawSolveId() {
    std::random_device entropy;
    // Each draw gives 32 bits; one fills the upper and the other the lower half of the 64-bit
    // seed.
    std::mt19937_64 generator((static_cast<std::uint64_t>(entropy()) << 32) ^ entropy());
    // Both bounds are inclusive, so ids are not negative and fit in 30 bits.
    std::uniform_int_distribution<std::int64_t> ids(0, (std::int64_t{1} << 30) - 1);
    return ids(generator);
}

}  // namespace morvalen
