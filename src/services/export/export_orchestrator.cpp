/*
 * Runs a web export from start to finish and reports its progress. exportNow fills a staging
 * folder with the templates, the logo and the JSON files, validating the data before the JSON is
 * written, and then renames the folder to its target. When a step fails, the staging folder is
 * removed and the reason goes into the result. Each event is stored in _current before the
 * listeners are notified, and they read it from there, so one orchestrator should run one export
 * at a time.
 */
#include "services/export/export_orchestrator.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <system_error>
#include <fcntl.h>
#include <unistd.h>

#include "objects/course.h"
#include "objects/school.h"
#include "objects/student_group.h"
#include "services/export/export_error.h"
#include "utils/iso_time.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

namespace fs = std::filesystem;

ExportError fileSystemError(std::string message) {
    return ExportError(ExportErrorType::fileSystem, std::move(message));
}

// Renames without ever replacing what is at `to`, so a folder made there meanwhile is kept.
void renameNoReplace(const fs::path& from, const fs::path& to) {
    // RENAME_NOREPLACE makes the kernel refuse an existing `to` in the same step as the rename, so
    // no gap lies between a check and the move. A rename works only within one filesystem, which
    // is why staging folders are made beside the target.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        const std::error_code error(errno, std::generic_category());
        throw fileSystemError("Cannot move " + from.string() + " to " + to.string() + ": " + error.message());
    }
}

// A new, empty folder beside `target` whose name no one else uses.
fs::path makeSiblingFolder(const fs::path& target, const std::string& role) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The process id and the counter keep names apart across processes and threads. For target
        // "web", role "staging", process 4711 and counter 0 the name is ".web.staging-4711-0".
        const fs::path candidate =
            target.parent_path() / ("." + target.filename().string() + "." + role + "-" + std::to_string(::getpid()) +
                                    "-" + std::to_string(counter++));
        std::error_code error;
        // create_directory returns false without an error when the folder already exists; the next
        // attempt then uses a new counter value.
        if (fs::create_directory(candidate, error)) return candidate;
        if (error) throw fileSystemError("Cannot create " + candidate.string() + ": " + error.message());
    }
    throw fileSystemError("Cannot create a staging folder beside " + target.string());
}

fs::path reservedName(const fs::path& target, const std::string& role) {
    const fs::path folder = makeSiblingFolder(target, role);
    // The folder served only to find a free name; it has to go, as renameNoReplace refuses an
    // existing destination.
    fs::remove(folder);
    return folder;
}

std::optional<std::string> courseOf(const ExportItem& item) {
    if (item.type != ExportType::studentGroups) return std::nullopt;
    // The manifest can do without the course, so a throw here leaves it out instead of failing the
    // export.
    try {
        if (const auto* group = dynamic_cast<const StudentGroup*>(item.source.get())) {
            if (const auto course = group->getCourse()) return course->getName();
        }
    } catch (...) {
    }
    return std::nullopt;
}

}  // namespace

ExportOrchestrator::ExportOrchestrator(AssetTextBundle& assets, const Directories& directories)
    : _templates(assets), _logo(assets, directories) {}

Connection ExportOrchestrator::addProgressListener(ProgressListener listener) {
    // Captures this, so the orchestrator must stay at the same address while the connection lives.
    return _progress.addListener([this, listener = std::move(listener)] { listener(_current); });
}

void ExportOrchestrator::_emitProgress(const std::string& message, double fraction) {
    _current = ExportProgress{message, std::clamp(fraction, 0.0, 1.0)};
    _progress.notifyListeners();
}

std::vector<ExportItem> ExportOrchestrator::createExportItems(const School& school, const ExportConfig& config) const {
    return morvalen::createExportItems(school, config.exportTypes);
}

Task<ExportResult> ExportOrchestrator::exportSchool(ExportConfig config, std::shared_ptr<School> school) {
    if (!school) co_return ExportResult{false, std::nullopt, "Export failed: Exception: No school", 0};
    // The export runs here without suspending, on the thread that runs the coroutine. The
    // shared_ptr parameter keeps the school alive meanwhile.
    co_return exportNow(config, *school);
}

ExportOrchestrator::Placement ExportOrchestrator::_createExportDirectory(const ExportConfig& config) {
    fs::path target = fs::path(config.outputDirectory).lexically_normal();
    // After normalising, "out/web/" has an empty filename; its parent path is "out/web", whose
    // last part names the folder.
    if (!target.empty() && target.filename().empty()) target = target.parent_path();
    if (target.empty() || target.filename() == "." || target.filename() == "..") {
        throw fileSystemError("Invalid export folder: " + config.outputDirectory);
    }
    // A bare "web" has an empty parent path; made absolute, it gains the parent that the staging
    // folder needs.
    if (target.is_relative()) target = fs::absolute(target);
    Placement placement;
    placement.target = target;
    std::error_code error;
    // symlink_status does not follow links, so a link at the target does not count as a folder and
    // is refused, even if it points to an earlier export.
    const auto status = fs::symlink_status(target, error);
    if (fs::exists(status)) {
        placement.replacesEarlierExport =
            fs::is_directory(status) && fs::is_regular_file(target / "manifest.json", error);
        if (!placement.replacesEarlierExport) throw fileSystemError("Export folder already exists: " + target.string());
    }
    fs::create_directories(target.parent_path(), error);
    if (error) throw fileSystemError("Cannot create " + target.parent_path().string() + ": " + error.message());
    placement.staging = makeSiblingFolder(target, "staging");
    return placement;
}

void ExportOrchestrator::_placeIntoTarget(const Placement& placement) {
    if (!placement.replacesEarlierExport) {
        renameNoReplace(placement.staging, placement.target);
        return;
    }
    // The earlier export is moved aside, not deleted, so it can be put back if the second rename
    // fails.
    const fs::path aside = reservedName(placement.target, "previous");
    renameNoReplace(placement.target, aside);
    try {
        renameNoReplace(placement.staging, placement.target);
    } catch (...) {
        std::error_code ignored;
        // A failure to move it back is ignored so that the first error reaches the caller.
        fs::rename(aside, placement.target, ignored);
        throw;
    }
    std::error_code error;
    fs::remove_all(aside, error);
    if (error)
        LogSink::write("Warning: Failed to remove the earlier export at " + aside.string() + ": " + error.message());
}

void ExportOrchestrator::_cleanup(const fs::path& directory) {
    std::error_code error;
    if (!fs::exists(directory, error)) return;
    fs::remove_all(directory, error);
    if (error) LogSink::write("Warning: Failed to cleanup export directory: " + error.message());
}

ExportResult ExportOrchestrator::exportNow(const ExportConfig& config, const School& school) {
    // Set once the staging folder exists and cleared once it has been renamed; the handlers clean
    // up only while it holds a path.
    std::optional<fs::path> staging;
    try {
        _emitProgress("Starting export...", 0);
        const Placement placement = _createExportDirectory(config);
        staging = placement.staging;
        const fs::path& directory = placement.staging;
        _emitProgress("Created export directory", 0.1);

        _templates.copyTemplates(directory);
        _emitProgress("Copied template files", 0.2);

        const auto items = createExportItems(school, config);
        _emitProgress("Extracting timetable data...", 0.3);

        const auto timeCollections = _timeCollections.extractTimeCollections(items);
        const auto timetables = _timetables.extractTimetables(items);
        _emitProgress("Processing school branding...", 0.5);

        ManifestData manifest;
        manifest.branding.logoFile = _logo.copyLogo(directory, school);
        manifest.exportDate = toLocalIsoString(std::chrono::system_clock::now());
        manifest.schoolName = school.getName();
        for (const auto& item : items) {
            manifest.items.push_back(
                {item.id, item.name, typeText(item.type), "timetables/tt_" + item.id + ".json", courseOf(item)});
        }
        for (const auto& collection : timeCollections) {
            manifest.timeCollectionFiles.push_back("timecollections/tc_" + collection.id + ".json");
        }
        _emitProgress("Validating export data...", 0.6);

        // Errors found here return through the branch below and not through the handlers, so that
        // branch removes the staging folder itself.
        const auto errors = _validator.validateAll(manifest, timeCollections, timetables);
        if (!errors.empty()) {
            _cleanup(directory);
            return ExportResult{false, std::nullopt, validationFailureText(errors), 0};
        }
        _emitProgress("Generating data files...", 0.7);

        _json.generateManifest(directory, manifest);
        _json.generateTimeCollections(directory, timeCollections);
        _json.generateTimetables(directory, timetables);
        const double count = static_cast<double>(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            // The generators have run by now; these events only name the items. With four items
            // the fractions are 0.8, 0.825, 0.85 and 0.875; with none the loop is skipped, so the
            // zero count never divides.
            _emitProgress("Exported " + items[i].name, 0.8 + 0.1 * static_cast<double>(i) / count);
        }
        _placeIntoTarget(placement);
        staging.reset();
        _emitProgress("Export completed successfully", 1);
        return ExportResult{true, placement.target.string(), std::nullopt, static_cast<int>(items.size())};
    } catch (const std::exception& error) {
        if (staging) _cleanup(*staging);
        _emitProgress("Export failed", 0);
        return ExportResult{false, std::nullopt, "Export failed: " + failureText(error), 0};
    } catch (...) {
        if (staging) _cleanup(*staging);
        _emitProgress("Export failed", 0);
        return ExportResult{false, std::nullopt, "Export failed: Exception: unknown failure", 0};
    }
}

}  // namespace morvalen
