#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "utils/asset_text_bundle.h"

namespace morvalen {

// One licence as the licence page shows it: the packages it covers and its text, whose paragraphs
// are separated by line breaks.
struct LicenseEntry {
    std::vector<std::string> packages;
    std::string text;
};

// Where the licence page finds the licences of what the program ships. Collectors run only when
// the page asks, in the order they were added.
class LicenseRegistry {
public:
    // Receives one entry; answers false when it does not want any more.
    using Sink = std::function<bool(const LicenseEntry& entry)>;
    // Hands its entries to the sink one by one, stopping as soon as the sink answers false.
    using Collector = std::function<void(const Sink& sink)>;

    static LicenseRegistry& instance();

    void addLicense(Collector collector);
    // Runs every collector until the sink stops listening. An entry that cannot be produced
    // throws to the caller.
    void collect(const Sink& sink) const;
    std::size_t collectorCount() const { return _collectors.size(); }

private:
    std::vector<Collector> _collectors;
};

// The native solver's licences: package name and asset key, in the order the page lists them.
struct NativeSolverLicense {
    const char* package;
    const char* asset;
};
const std::vector<NativeSolverLicense>& nativeSolverLicenses();

// Start-up: adds one collector of the native solver's licences to the registry.
void registerNativeSolverLicenses();
void registerNativeSolverLicenses(LicenseRegistry& registry, AssetTextBundle& bundle);

}  // namespace morvalen
