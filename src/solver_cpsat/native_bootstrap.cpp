/*
 * Looks for the native solver library near the running program and, when it can be used, hands an
 * executor for it to the engine selector. The platform's answers come in through a struct of
 * functions, so the search itself touches no file system directly. A missing library, a failed
 * probe or a standard exception ends the registration early and leaves the selector without a
 * native engine.
 */
#include "solver_cpsat/native_bootstrap.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "solver_cpsat/cpsat_engine.h"
#include "solver_cpsat/ffi_executor.h"
#include "utils/log_sink.h"

namespace morvalen {

NativeBootstrapPlatform NativeBootstrapPlatform::system() {
    NativeBootstrapPlatform platform;
    // canonical throws when the link cannot be resolved; _resolveLibraryPath catches that and
    // reports no library.
    platform.executablePath = [] { return std::filesystem::canonical("/proc/self/exe").string(); };
    platform.fileExists = [](const std::string& path) {
        // With an error code the test answers false for a path it cannot examine, where the other
        // overload would throw.
        std::error_code error;
        return std::filesystem::is_regular_file(path, error);
    };
    return platform;
}

std::optional<std::string> _resolveLibraryPath(const NativeBootstrapPlatform& platform) {
    try {
        const std::filesystem::path executable(platform.executablePath());
        const std::string exeDir = executable.parent_path().string();
        const std::string parentDir = executable.parent_path().parent_path().string();
        const std::string name = nativeSolverLibraryName;
        // A macOS-style bundle first, then beside the program, then its lib folder.
        const std::string candidates[] = {parentDir + "/Frameworks/" + name, exeDir + "/" + name,
                                          exeDir + "/lib/" + name};
        // The first existing file wins. If it then fails its probe, the later places are not
        // tried.
        for (const std::string& candidate : candidates) {
            if (platform.fileExists(candidate)) {
                return candidate;
            }
        }
    } catch (...) {
        // Any failure of the platform means no library.
    }
    return std::nullopt;
}

void registerNativeCpSat(const NativeBootstrapPlatform& platform, const std::shared_ptr<NativeLoader>& loader,
                         SolverEngineSelector& selector) {
    try {
        const auto path = _resolveLibraryPath(platform);
        if (!path) {
            LogSink::write("[CPSAT] no native library found — classic engine only");
            return;
        }
        auto executor = FfiCpSatExecutor::tryCreate(*path, loader);
        if (!executor) {
            return;  // the probe has logged why
        }
        // The executor is moved away here, so the selector must receive it only after the null
        // test above.
        selector.registerNativeCpSat(std::move(executor));
        LogSink::write("[CPSAT] native engine registered: " + *path);
    } catch (const std::exception& e) {
        // Start-up goes on with the heuristic solver whatever happened here.
        LogSink::write(std::string("[CPSAT] native registration failed: ") + e.what());
    }
}

void registerNativeCpSat() {
    registerNativeCpSat(NativeBootstrapPlatform::system(), NativeLoader::dynamicLoader(),
                        SolverEngineSelector::instance());
}

}  // namespace morvalen
