#include "solver_cpsat/oss_licenses.h"

#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "exceptions/errors.h"

namespace morvalen {

LicenseRegistry& LicenseRegistry::instance() {
    static LicenseRegistry registry;
    return registry;
}

void LicenseRegistry::addLicense(Collector collector) {
    if (collector) {
        _collectors.push_back(std::move(collector));
    }
}

void LicenseRegistry::collect(const Sink& sink) const {
    bool listening = true;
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

AssetTextBundle::AssetTextBundle(std::filesystem::path root) : _root(std::move(root)) {}

AssetTextBundle& AssetTextBundle::besideProgram() {
    static AssetTextBundle bundle([] {
        std::error_code error;
        const auto executable = std::filesystem::canonical("/proc/self/exe", error);
        return error ? std::filesystem::current_path(error) : executable.parent_path();
    }());
    return bundle;
}

std::string AssetTextBundle::loadString(std::string_view key) {
    {
        std::lock_guard lock(_mutex);
        if (const auto found = _cache.find(key); found != _cache.end()) {
            return found->second;
        }
    }
    const std::filesystem::path path = _root / std::filesystem::path(std::string(key));
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw FileSystemError("Unable to load asset: " + std::string(key));
    }
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) {
        throw FileSystemError("Unable to load asset: " + std::string(key));
    }
    std::lock_guard lock(_mutex);
    return _cache.emplace(std::string(key), content.str()).first->second;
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
