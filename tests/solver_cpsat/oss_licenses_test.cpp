/*
 * Checks the licence entries that the native solver adds to the registry. The first test reads the
 * texts in the source tree and compares package names and their order; the second uses a temporary
 * tree with just two texts to show that reading is lazy, cached and strict about a missing file.
 * Both gather entries through one helper that can stop the listing early.
 */
#include "solver_cpsat/oss_licenses.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "exceptions/errors.h"

namespace morvalen {
namespace {

namespace fs = std::filesystem;

std::vector<LicenseEntry> collectAll(const LicenseRegistry& registry, std::size_t stopAfter = SIZE_MAX) {
    std::vector<LicenseEntry> entries;
    registry.collect([&](const LicenseEntry& entry) {
        entries.push_back(entry);
        // Returning false ends the listing. The entry that reaches the limit is kept: with 2, the
        // first call answers 1 < 2 and goes on, the second answers 2 < 2 and stops.
        return entries.size() < stopAfter;
    });
    return entries;
}

TEST(NativeSolverLicenses, OneEntryPerPackageFromTheShippedTexts) {
    AssetTextBundle bundle(MV_SOURCE_DIR);
    LicenseRegistry registry;
    registerNativeSolverLicenses(registry, bundle);
    ASSERT_EQ(registry.collectorCount(), 1u);

    const auto entries = collectAll(registry);
    const std::vector<std::string> packages = {
        "Google OR-Tools (CP-SAT solver)", "Abseil", "Protocol Buffers", "utf8_range", "RE2", "Eigen", "zlib", "bzip2"};
    ASSERT_EQ(entries.size(), packages.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].packages, std::vector<std::string>{packages[i]});
        // A size floor catches an empty or stub text without pinning the exact wording.
        EXPECT_GT(entries[i].text.size(), 500u) << packages[i];
    }
    EXPECT_NE(entries[0].text.find("Apache License"), std::string::npos);
    EXPECT_NE(entries[5].text.find("Mozilla Public License"), std::string::npos);
}

TEST(NativeSolverLicenses, TextsAreReadOnlyWhileThePageListensAndAMissingOneFailsItsEntry) {
    const fs::path root = fs::temp_directory_path() / "mv_licences_test";
    fs::remove_all(root);
    fs::create_directories(root / "assets" / "oss_licenses");
    std::ofstream(root / "assets" / "oss_licenses" / "or-tools.txt") << "first\n\nsecond paragraph\n";
    std::ofstream(root / "assets" / "oss_licenses" / "abseil.txt") << "abseil";

    AssetTextBundle bundle(root);
    LicenseRegistry registry;
    registerNativeSolverLicenses(registry, bundle);
    // The page stops after two entries: the third text, which is missing, is never asked for.
    const auto firstTwo = collectAll(registry, 2);
    ASSERT_EQ(firstTwo.size(), 2u);
    EXPECT_EQ(firstTwo[0].text, "first\n\nsecond paragraph\n");
    EXPECT_EQ(firstTwo[1].text, "abseil");

    // Texts once read come from the cache.
    fs::remove(root / "assets" / "oss_licenses" / "or-tools.txt");
    // The file is gone, so only the copy kept by this same bundle can answer.
    EXPECT_EQ(bundle.loadString("assets/oss_licenses/or-tools.txt"), "first\n\nsecond paragraph\n");

    // Without a limit the listing passes the two cached texts and reaches the third, which has no
    // file.
    EXPECT_THROW(collectAll(registry), FileSystemError);
    fs::remove_all(root);
}

}  // namespace
}  // namespace morvalen
