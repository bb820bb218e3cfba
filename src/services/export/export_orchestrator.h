#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "interfaces/task.h"
#include "services/export/export_item.h"
#include "services/export/export_validator.h"
#include "services/export/extractors/time_collection_extractor.h"
#include "services/export/extractors/timetable_extractor.h"
#include "services/export/json_generator.h"
#include "services/export/logo_copier.h"
#include "services/export/template_copier.h"
#include "utils/change_notifier.h"

namespace morvalen {

class AssetTextBundle;
class Directories;
class School;

struct ExportConfig {
    std::set<ExportType> exportTypes;
    std::string outputDirectory;
};

struct ExportProgress {
    std::string message;
    double fraction = 0;  // 0..1
};

struct ExportResult {
    bool success = false;
    std::optional<std::string> outputPath;    // on success
    std::optional<std::string> errorMessage;  // on failure
    int itemCount = 0;
};

// Writes a school's timetables as a web timetable folder: the viewer, the logo, "manifest.json",
// "timecollections/tc_*.json" and "timetables/tt_*.json".
//
// The folder is filled in a private staging folder beside the target and renamed into place as the
// last step, so it appears whole or not at all, whatever happens to the program meanwhile. A
// folder of an earlier web export at the target (it holds "manifest.json") is replaced only once
// the new one is complete; any other existing path refuses the export and stays untouched.
class ExportOrchestrator {
public:
    using ProgressListener = std::function<void(const ExportProgress&)>;

    ExportOrchestrator(AssetTextBundle& assets, const Directories& directories);

    // Listeners hear every event in the order emitted, while their connection lives.
    [[nodiscard]] Connection addProgressListener(ProgressListener listener);

    // Never fails: every failure is in the result.
    Task<ExportResult> exportSchool(ExportConfig config, std::shared_ptr<School> school);
    ExportResult exportNow(const ExportConfig& config, const School& school);

    std::vector<ExportItem> createExportItems(const School& school, const ExportConfig& config) const;

private:
    struct Placement {
        std::filesystem::path target;
        std::filesystem::path staging;
        bool replacesEarlierExport = false;
    };
    Placement _createExportDirectory(const ExportConfig& config);
    void _placeIntoTarget(const Placement& placement);
    void _emitProgress(const std::string& message, double fraction);
    void _cleanup(const std::filesystem::path& directory);

    TemplateCopier _templates;
    JsonGenerator _json;
    LogoCopier _logo;
    ExportValidator _validator;
    TimeCollectionExtractor _timeCollections;
    TimetableExtractor _timetables;
    ChangeNotifier _progress;
    ExportProgress _current;
};

}  // namespace morvalen
