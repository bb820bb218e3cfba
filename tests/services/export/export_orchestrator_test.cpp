/*
 * Runs web exports into a scratch folder and checks what ends up on disk, in the returned result
 * and in the progress events. A typical test builds a WebExport, changes its school or folders,
 * calls run, then reads the target back. The folder above the target is listed too, since
 * leftovers of a staged export would show only there. Each fixture has a scratch folder of its
 * own, so no test depends on another's output.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "environment/environment_test_support.h"
#include "objects/school.h"
#include "objects/student_group.h"
#include "services/export/export_orchestrator.h"
#include "solver_cpsat/oss_licenses.h"
#include "support/export_school.h"
#include "support/fake_directories.h"

namespace morvalen {
namespace {

namespace fs = std::filesystem;
using namespace morvalen::testing;
using Json = nlohmann::ordered_json;

const std::set<ExportType> allKinds = {ExportType::studentGroups, ExportType::professors, ExportType::rooms,
                                       ExportType::meetings};

// Reads in binary mode so that comparisons see the exact bytes. A file that can't be opened gives
// an empty text, not an error.
std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

std::vector<std::string> folderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder));
    std::sort(names.begin(), names.end());
    return names;
}

// Looks one level deep, enough to spot a second folder beside the target. The iterator throws on a
// missing folder, so expecting an empty list also requires the folder to exist.
std::vector<std::string> topEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// One export into <scratch>/out/web with the project's own assets.
struct WebExport {
    // Must stay the first member: directories and target are initialised from its path, and
    // members are built in order of declaration.
    document_testing::ScratchDirectory scratch;
    FakeDirectories directories{scratch.path()};
    AssetTextBundle assets{MV_SOURCE_DIR};
    std::shared_ptr<School> school = exportSchool();
    fs::path target = scratch.path() / "out" / "web";
    std::vector<ExportProgress> progress;

    // Makes a new orchestrator for each call but keeps the school and target, so a second call
    // exports over the first. A null bundle means the project's own assets. The progress list
    // isn't cleared between calls.
    ExportResult run(const std::set<ExportType>& kinds = allKinds, AssetTextBundle* bundle = nullptr) {
        ExportOrchestrator orchestrator(bundle ? *bundle : assets, directories);
        auto connection =
            orchestrator.addProgressListener([this](const ExportProgress& event) { progress.push_back(event); });
        return orchestrator.exportNow(ExportConfig{kinds, target.string()}, *school);
    }
    Json manifest() const { return Json::parse(fileText(target / "manifest.json")); }
    void putLogo(const std::string& name) {
        fs::create_directories(directories.applicationSupport() / "logos");
        std::ofstream(directories.applicationSupport() / "logos" / name) << "picture";
    }
};

TEST(WebExport, WritesTheWholeFolder) {
    WebExport web;
    const auto result = web.run();
    ASSERT_TRUE(result.success) << result.errorMessage.value_or("");
    EXPECT_EQ(result.outputPath, web.target.string());
    // The school has two groups, two professors and two rooms but no meeting: 2 + 2 + 2 + 0 = 6.
    EXPECT_EQ(result.itemCount, 6);
    const auto entries = folderEntries(web.target);
    for (const char* expected :
         {"index.html", "js/viewer.js", "css/styles.css", "favicon.ico", "logo.png", "manifest.json",
          "timetables/tt_sg_11.json", "timetables/tt_prof_2.json", "timetables/tt_room_1.json"}) {
        EXPECT_NE(std::find(entries.begin(), entries.end(), expected), entries.end()) << expected;
    }
    // Nothing else beside the target.
    EXPECT_EQ(topEntries(web.scratch.path() / "out"), std::vector<std::string>{"web"}) << "no staging left";
    const auto manifest = web.manifest();
    EXPECT_EQ(manifest["version"], "1.0");
    EXPECT_EQ(manifest["schoolName"], "Morvalen High");
    EXPECT_EQ(manifest["branding"]["logoFile"], "logo.png");
    EXPECT_EQ(manifest["items"][0]["course"], "Year 1");
    // The two groups come first, so index 2 is a professor, whose entry must lack the key rather
    // than hold null.
    EXPECT_FALSE(manifest["items"][2].contains("course"));
    EXPECT_EQ(manifest["items"][0]["timetableFile"], "timetables/tt_sg_11.json");
    // This JSON type keeps keys in the order they were parsed, so the order written to the
    // manifest is pinned, not just the set of keys.
    std::vector<std::string> keys;
    for (const auto& [key, value] : manifest.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"version", "exportDate", "schoolName", "branding", "items",
                                              "timeCollectionFiles"}));
}

TEST(WebExport, AsynchronousExportEndsWithItsResult) {
    WebExport web;
    ExportOrchestrator orchestrator(web.assets, web.directories);
    std::optional<ExportResult> result;
    // The result is read right after startTask returns, with no event loop run in between, so the
    // whole export has to finish inside this call.
    startTask(orchestrator.exportSchool(ExportConfig{{ExportType::rooms}, web.target.string()}, web.school),
              [&](TaskOutcome<ExportResult> outcome) { result = outcome.value(); });
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->success);
    EXPECT_EQ(result->itemCount, 2);
}

TEST(WebExport, ProgressOfFourItems) {
    WebExport web;
    const auto result = web.run({ExportType::studentGroups, ExportType::professors});
    ASSERT_TRUE(result.success);
    std::vector<double> itemFractions;
    for (const auto& event : web.progress) {
        // A backward search from position 0 can match only at the start, which leaves just the
        // per-item messages.
        if (event.message.rfind("Exported ", 0) == 0) itemFractions.push_back(event.fraction);
    }
    ASSERT_EQ(itemFractions.size(), 4u);
    // The step is 0.025, a tenth shared by four items. The first item reports 0.8 itself, so the
    // fourth stands at 0.8 + 3 * 0.025 = 0.875 rather than 0.9.
    const double expected[] = {0.8, 0.825, 0.85, 0.875};
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(itemFractions[i], expected[i]);
    EXPECT_EQ(web.progress.front().message, "Starting export...");
    EXPECT_EQ(web.progress.back().message, "Export completed successfully");
    EXPECT_DOUBLE_EQ(web.progress.back().fraction, 1.0);
}

TEST(WebExport, FailuresLeaveNothingWithTheirTexts) {
    struct Case {
        const char* what;
        std::function<void(WebExport&)> prepare;
        std::set<ExportType> kinds;
        std::string message;
        bool missingTemplates = false;
    };
    const std::vector<Case> cases = {
        {"no items", [](WebExport&) {}, {}, "Export validation failed (1 errors):\nManifest has no items to export"},
        {"no items, no name",
         [](WebExport& web) { web.school->setName(""); },
         {},
         "Export validation failed (2 errors):\nManifest schoolName is empty\nManifest has no items to "
         "export"},
        {"unknown time collection",
         [](WebExport& web) { web.school->findStudentGroupById(11)->timeCollectionID = "999"; },
         {ExportType::studentGroups},
         "Export validation failed (1 errors):\nTimetable \"Year 1: 1A\" references non-existent "
         "TimeCollection: 999"},
        {"missing viewer", [](WebExport&) {}, allKinds,
         "Export failed: ExportError(ExportErrorType.fileSystem): Failed to copy templates: "
         "ExportError(ExportErrorType.fileSystem): Failed to copy file index.html: Exception: Unable to load "
         "asset: "
         "assets/html_export/index.html",
         true},
    };
    for (const auto& c : cases) {
        WebExport web;
        c.prepare(web);
        // Nothing here creates this folder, so a bundle that reads from it can't load the first
        // template.
        AssetTextBundle empty(web.scratch.path() / "no-assets");
        const auto result = web.run(c.kinds, c.missingTemplates ? &empty : nullptr);
        EXPECT_FALSE(result.success) << c.what;
        EXPECT_EQ(result.errorMessage.value_or(""), c.message) << c.what;
        EXPECT_EQ(result.itemCount, 0) << c.what;
        EXPECT_FALSE(fs::exists(web.target)) << c.what;
        // The parent folder must exist even after a failure, because listing a missing folder
        // would throw.
        EXPECT_TRUE(topEntries(web.scratch.path() / "out").empty()) << c.what << ": no staging folder left";
    }
}

// Three messages at most are listed and the rest only counted: five errors give e1 to e3 and 5 - 3
// = 2 more. With exactly three, the closing line is left out.
TEST(WebExport, ValidationTextCountsTheRest) {
    std::vector<ExportError> errors;
    for (int i = 1; i <= 5; ++i) errors.emplace_back(ExportErrorType::dataValidation, "e" + std::to_string(i));
    EXPECT_EQ(validationFailureText(errors), "Export validation failed (5 errors):\ne1\ne2\ne3\n... and 2 more errors");
    errors.erase(errors.begin() + 3, errors.end());
    EXPECT_EQ(validationFailureText(errors), "Export validation failed (3 errors):\ne1\ne2\ne3");
}

TEST(WebExport, EarlierExportReplacedOnlyWhenTheNewOneIsWhole) {
    WebExport web;
    ASSERT_TRUE(web.run().success);
    // A file that no export writes: it survives if a failed run touched nothing, and it vanishes
    // only if a good run replaces the whole folder instead of overwriting single files.
    std::ofstream(web.target / "stale.txt") << "old";
    const std::string before = fileText(web.target / "manifest.json");

    // A failed export leaves the earlier one as it was.
    const auto failed = web.run({});
    EXPECT_FALSE(failed.success);
    EXPECT_EQ(fileText(web.target / "manifest.json"), before);
    EXPECT_TRUE(fs::exists(web.target / "stale.txt"));

    // A successful one replaces it whole.
    web.school->setName("Renamed");
    ASSERT_TRUE(web.run().success);
    EXPECT_EQ(web.manifest()["schoolName"], "Renamed");
    EXPECT_FALSE(fs::exists(web.target / "stale.txt"));
    EXPECT_EQ(topEntries(web.scratch.path() / "out"), std::vector<std::string>{"web"});
}

// The target may be taken by a plain file or by a folder that no export made. Either way the
// content must survive, unlike the folder of an earlier export, which is replaced.
TEST(WebExport, ForeignPathAtTheTargetRefuses) {
    for (const bool asFile : {false, true}) {
        WebExport web;
        if (asFile) {
            fs::create_directories(web.target.parent_path());
            std::ofstream(web.target) << "mine";
        } else {
            fs::create_directories(web.target);
            std::ofstream(web.target / "notes.txt") << "mine";
        }
        const auto result = web.run();
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.errorMessage.value_or(""),
                  "Export failed: ExportError(ExportErrorType.fileSystem): Export folder already exists: " +
                      web.target.string());
        EXPECT_EQ(fileText(asFile ? web.target : web.target / "notes.txt"), "mine");
        EXPECT_EQ(topEntries(web.scratch.path() / "out"), std::vector<std::string>{"web"});
    }
}

TEST(WebExport, SchoolLogoFromTheLogosFolderOnly) {
    struct Case {
        std::optional<std::string> setting;
        std::optional<std::string> fileInLogos;
        Json logoFile;
        std::string content;  // what the written logo holds
    };
    const std::vector<Case> cases = {
        {"crest.png", "crest.png", "logo.png", "picture"},
        {"Crest.JPEG", "Crest.JPEG", "logo.jpg", "picture"},
        {"crest.gif", "crest.gif", nullptr, ""},
        {std::nullopt, std::nullopt, "logo.png", "bundled"},
        {"/etc/hostname.png", std::nullopt, "logo.png", "bundled"},
        {"../support/logos/crest.png", "crest.png", "logo.png", "bundled"},
        {"missing.png", std::nullopt, "logo.png", "bundled"},
    };
    // A setting counts only as a plain file name in the logos folder. One with a folder part falls
    // back to the bundled picture even when crest.png is there, and so does a missing file. A file
    // that exists but is a GIF gives null and no logo at all. The written ending is normalised, so
    // Crest.JPEG becomes logo.jpg.
    for (const auto& c : cases) {
        WebExport web;
        if (c.fileInLogos) web.putLogo(*c.fileInLogos);
        web.school->setLogoPath(c.setting);
        const auto result = web.run({ExportType::studentGroups});
        ASSERT_TRUE(result.success) << c.setting.value_or("none");
        const auto manifest = web.manifest();
        EXPECT_EQ(manifest["branding"]["logoFile"], c.logoFile) << c.setting.value_or("none");
        if (c.logoFile.is_string()) {
            const std::string written = fileText(web.target / c.logoFile.get<std::string>());
            // Here the word is a marker, not the content: the file must equal the bundled picture
            // byte for byte.
            if (c.content == "bundled") {
                EXPECT_EQ(written, fileText(fs::path(MV_SOURCE_DIR) / "assets" / "media" / "logo_transparent.png"));
            } else {
                EXPECT_EQ(written, c.content) << c.setting.value_or("none");
            }
        } else {
            for (const char* name : {"logo.png", "logo.jpg", "logo.svg"}) EXPECT_FALSE(fs::exists(web.target / name));
        }
    }
}

}  // namespace
}  // namespace morvalen
