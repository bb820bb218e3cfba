#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace morvalen {

class NativeLoader;
class SolverEngineSelector;

// What discovery asks of the platform; tests point it at a temporary directory layout.
struct NativeBootstrapPlatform {
    // The resolved path of the running executable; may throw.
    std::function<std::string()> executablePath;
    // Whether a file exists at the path (a synchronous test).
    std::function<bool(const std::string& path)> fileExists;

    // /proc/self/exe and the file system.
    static NativeBootstrapPlatform system();
};

// The file name of the native solver library.
inline constexpr const char* nativeSolverLibraryName = "libmvsolver.so";

// The library beside the program: <parent>/Frameworks/, then <exe dir>/, then <exe dir>/lib/.
// Nothing when none exists or the platform fails.
std::optional<std::string> _resolveLibraryPath(const NativeBootstrapPlatform& platform);

// Start-up: finds and probes the library and registers its executor with the selector, logging
// what happened. Never fails.
void registerNativeCpSat();
void registerNativeCpSat(const NativeBootstrapPlatform& platform, const std::shared_ptr<NativeLoader>& loader,
                         SolverEngineSelector& selector);

}  // namespace morvalen
