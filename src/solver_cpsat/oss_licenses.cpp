/*
 * Keeps a list of licence collectors and plays them into a sink when the licence page asks.
 * Registration stores only a function; the native solver's texts are loaded one at a time while
 * the sink still answers true.
 */
#include "solver_cpsat/oss_licenses.h"

#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "exceptions/errors.h"

namespace morvalen {

// The registry is created on the first call, and the language makes that creation thread-safe.
LicenseRegistry& LicenseRegistry::instance() {
    static LicenseRegistry registry;
    return registry;
}

void LicenseRegistry::addLicense(Collector collector) {
    // Calling an empty std::function throws, so an empty collector is dropped here and collect()
    // need not test for it.
    if (collector) {
        _collectors.push_back(std::move(collector));
    }
}

void LicenseRegistry::collect(const Sink& sink) const {
    bool listening = true;
    // Remembers a refusal. Even a collector that ignores the answer and hands over more entries
    // cannot reach the sink again.
    const Sink guarded = [&](const LicenseEntry& entry) {
        listening = listening && sink(entry);
        return listening;
    };
    for (const Collector& collector : _collectors) {
        if (!listening) {
            return;
        }
        collector(guarded);
    }
}

const std::vector<NativeSolverLicense>& nativeSolverLicenses() {
    static const std::vector<NativeSolverLicense> table = {
        {"Google OR-Tools (CP-SAT solver)", "assets/oss_licenses/or-tools.txt"},
        {"Abseil", "assets/oss_licenses/abseil.txt"},
        {"Protocol Buffers", "assets/oss_licenses/protobuf.txt"},
        {"utf8_range", "assets/oss_licenses/utf8_range.txt"},
        {"RE2", "assets/oss_licenses/re2.txt"},
        {"Eigen", "assets/oss_licenses/eigen.txt"},
        {"zlib", "assets/oss_licenses/zlib.txt"},
        {"bzip2", "assets/oss_licenses/bzip2.txt"},
    };
    return table;
}

// The collector keeps a reference to the bundle, which must therefore live as long as the registry
// may be asked. Each call adds another collector, so a second one would list the licences twice.
void registerNativeSolverLicenses(LicenseRegistry& registry, AssetTextBundle& bundle) {
    // Texts are read only when the licence page asks, and only as far as it keeps listening.
    registry.addLicense([&bundle](const LicenseRegistry::Sink& sink) {
        for (const NativeSolverLicense& license : nativeSolverLicenses()) {
            LicenseEntry entry{{license.package}, bundle.loadString(license.asset)};
            if (!sink(entry)) {
                return;
            }
        }
    });
}

void registerNativeSolverLicenses() {
    registerNativeSolverLicenses(LicenseRegistry::instance(), AssetTextBundle::besideProgram());
}

}  // namespace morvalen
