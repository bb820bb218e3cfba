#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "interfaces/task.h"

namespace morvalen {

class Executor;

// The native solver library's four entry points (C calling convention).
extern "C" {
using MvSolverVersionFn = const char* (*)();
using MvSolverSolveFn = std::uint8_t* (*)(const std::uint8_t* model, std::intptr_t modelLength, double seconds,
                                          std::int32_t reserved, std::int64_t solveId, std::intptr_t* responseLength);
using MvSolverCancelFn = void (*)(std::int64_t solveId);
using MvSolverFreeFn = void (*)(std::uint8_t* response);
}

// One opened shared library. Lookups may come from any thread.
class NativeLibrary {
public:
    virtual ~NativeLibrary() = default;
    // The address of the named symbol; throws StateError with the loader's text when it is missing.
    virtual void* symbol(const std::string& name) = 0;

    template <typename Fn>
    Fn function(const std::string& name) {
        return reinterpret_cast<Fn>(symbol(name));
    }
};

// Opens shared libraries by path: the platform's dynamic loader, or a fake in tests.
class NativeLoader {
public:
    virtual ~NativeLoader() = default;
    // Throws StateError with the loader's text when the file cannot be opened as a library.
    virtual std::shared_ptr<NativeLibrary> open(const std::string& path) = 0;

    // dlopen/dlsym. Handles are never closed: a solver library holds static state that must not
    // be unloaded under a running program.
    static std::shared_ptr<NativeLoader> dynamicLoader();
};

// What a solve answers: the response's status name ("UNKNOWN", "MODEL_INVALID", "FEASIBLE",
// "INFEASIBLE", "OPTIMAL") and its solution, one value per model variable (empty without one).
struct CpSatSolveResult {
    std::string status;
    std::vector<std::int64_t> values;
    double objective = 0.0;
    double wallSeconds = 0.0;  // as the library measured its call
    std::string solutionInfo;  // the library's note on its solutions (may be empty)
};

// Solves one serialized CpModelProto somewhere outside the program.
class CpSatExecutor {
public:
    using CancelQuery = std::function<bool()>;

    virtual ~CpSatExecutor() = default;
    virtual std::string name() const = 0;
    // Runs on loop's thread; the blocking solve itself runs on a worker. shouldCancel, when given,
    // is asked on loop's thread every 300 ms while the solve runs.
    virtual Task<CpSatSolveResult> solve(Executor& loop, std::vector<std::uint8_t> model, double seconds,
                                         CancelQuery shouldCancel = {}) = 0;
};

// The executor over the native solver library at one path.
class FfiCpSatExecutor : public CpSatExecutor, public std::enable_shared_from_this<FfiCpSatExecutor> {
public:
    // Opens the library, calls mvsolver_version and logs the outcome; nullptr when anything fails.
    static std::shared_ptr<FfiCpSatExecutor> tryCreate(
        const std::string& path, std::shared_ptr<NativeLoader> loader = NativeLoader::dynamicLoader());

    const std::string& libraryPath() const noexcept { return _libraryPath; }
    std::string name() const override { return "ffi"; }
    Task<CpSatSolveResult> solve(Executor& loop, std::vector<std::uint8_t> model, double seconds,
                                 CancelQuery shouldCancel = {}) override;

    // The blocking native call as the worker makes it: opens the library anew, solves, copies the
    // response out and frees every native buffer. Throws StateError for a missing symbol or a null
    // response, ArgumentError for a negative response length.
    static std::vector<std::uint8_t> _runNativeSolve(NativeLoader& loader, const std::string& path,
                                                     const std::vector<std::uint8_t>& model, std::int64_t solveId,
                                                     double seconds);
    // Decodes a serialized CpSolverResponse, writing the diagnostic lines when it is neither
    // OPTIMAL nor FEASIBLE. Throws FormatError for bytes that are not such a response.
    static CpSatSolveResult _decodeResponse(const std::vector<std::uint8_t>& bytes);
    // The part of a solve log worth showing: 2200 characters from "Starting search", else from the start.
    static std::string _searchSection(const std::string& log);
    // A new solve id, uniform in 0 to 2^30 - 1.
    static std::int64_t _drawSolveId();

    FfiCpSatExecutor(std::string libraryPath, std::shared_ptr<NativeLoader> loader,
                     std::shared_ptr<NativeLibrary> probed);

private:
    std::string _libraryPath;
    std::shared_ptr<NativeLoader> _loader;
    // The handle the probe opened; kept so the library stays loaded for the program's life.
    std::shared_ptr<NativeLibrary> _probed;
};

// "OPTIMAL" and "FEASIBLE": the answers that carry a solution.
inline bool isSolvedStatus(const std::string& status) {
    return status == "OPTIMAL" || status == "FEASIBLE";
}

}  // namespace morvalen
