/*
 * Runs an import from the chosen origin to an open document window, without display code.
 * _handleNext picks a source, proposes a target next to it, converts, opens the result, offers its
 * back-up and creates its window, in that order. Both flows hold the shared _shown flag and test
 * it after their waits, since close() or the destructor may clear it while they are suspended.
 * Failures are carried out of the catch blocks in local variables, because a handler may not
 * contain co_await.
 */
#include "ui/dialogs/import/import_wizard_model.h"

#include <exception>
#include <filesystem>

#include "interfaces/messages_hook.h"
#include "interfaces/open_file_picker.h"
#include "interfaces/save_file_picker.h"
#include "services/localization/app_strings.h"
#include "utils/log_sink.h"
#include "utils/text.h"

namespace morvalen {

namespace {

void debugLine(const std::string& line) {
    LogSink::write("ImportWizardDialog: " + line);
}

}  // namespace

ImportWizardModel::ImportWizardModel(ImportWizardEnvironment& environment, ImportWizardPickers pickers,
                                     ImportConverterTable converters)
    : _environment(environment), _pickers(pickers), _converters(std::move(converters)) {}

// Running flows hold the same flag through their own pointer, so clearing it here stops them
// before they use a member of the destroyed model.
ImportWizardModel::~ImportWizardModel() {
    *_shown = false;
}

std::vector<ImportOrigin> ImportWizardModel::origins(const S& texts) {
    // The keys must match those of the converter table, where _handleNext looks them up. The
    // second label is split after \xB1 because a hex escape takes in every hex digit that follows
    // it, and the next letter, "a", is one.
    return {
        {"vedrix", "Vedrix (.hor)", false, texts.importWizardDialogSelectHorFile()},
        {"penalara",
         "Pe\xC3\xB1"
         "alara GHC (.xml)",
         false, texts.importWizardDialogSelectPenalaraFile()},
        {"asc", "aSc TimeTables (.xml)", false, texts.importWizardDialogSelectXmlFile()},
        {"additio", "Additio (.csv)", false, texts.importWizardDialogSelectCsvFile()},
        {"untis", texts.importWizardDialogOriginUntis(), true, texts.importWizardDialogSelectUntisFolder()},
        {"fet", "FET (.fet)", false, texts.importWizardDialogSelectFetFile()},
        {"timetabler", "TimeTabler (.csv)", false, texts.importWizardDialogSelectTimetablerFile()},
        {"template", texts.importWizardDialogOriginTemplate(), false, texts.importWizardDialogSelectTemplateFile()},
    };
}

// Listeners hear of real changes only. As a key is stored only after it was found in a row,
// _origin keeps naming an existing origin.
void ImportWizardModel::selectOrigin(const std::string& key) {
    if (key.empty() || key == _origin) return;
    for (const auto& row : origins(appStrings())) {
        if (row.key != key) continue;
        _origin = key;
        notifyListeners();
        return;
    }
}

// The rows are built again for each lookup, so the picker title comes from the strings in force at
// this call.
std::optional<ImportOrigin> ImportWizardModel::_originRow() const {
    for (auto& row : origins(appStrings())) {
        if (row.key == _origin) return row;
    }
    return std::nullopt;
}

// The flag is cleared before anyone is told, so a close() called again from a listener or from
// onClose returns at once. onClose comes last because it takes the dialog away.
void ImportWizardModel::close() {
    if (!*_shown) return;
    *_shown = false;
    notifyListeners();
    if (onClose) onClose();
}

void ImportWizardModel::_setConverting(bool value) {
    if (_converting == value) return;
    _converting = value;
    notifyListeners();
}

// Places the new document beside a source file, or inside a source folder. Trailing slashes go
// first, since the file name of "/data/plan/" would be empty; a lone "/" is kept. For the folder
// origin "/data/plan/" gives "/data/plan" and "plan.mvx". For a file, "/data/school.v2.xml" gives
// "/data" and "school.v2.mvx", as stem() drops only the last extension.
ImportWizardModel::Target ImportWizardModel::suggestedTarget(const std::string& origin, const std::string& sourcePath) {
    std::string source = sourcePath;
    while (source.size() > 1 && source.back() == '/') source.pop_back();
    const std::filesystem::path path(source);
    if (origin == "untis") return {source, path.filename().string() + ".mvx"};
    return {path.parent_path().string(), path.stem().string() + ".mvx"};
}

std::vector<std::string> ImportWizardModel::validationLines(const ImportUndefinedItems& items, const S& texts) {
    std::vector<std::string> lines;
    if (!items.teachers.empty()) {
        lines.push_back(texts.importWizardValidationMissingTeachers(text::join(items.teachers, ", ")));
    }
    if (!items.rooms.empty()) lines.push_back(texts.importWizardValidationMissingRooms(text::join(items.rooms, ", ")));
    if (!items.courses.empty()) {
        lines.push_back(texts.importWizardValidationMissingCourses(text::join(items.courses, ", ")));
    }
    return lines;
}

Task<void> ImportWizardModel::_handleNext() {
    if (_converting || !*_shown) co_return;
    // Copies the pointer, not the flag's value: this frame can still read the flag after the model
    // is destroyed, and sees it change.
    const auto shown = _shown;
    const S texts = appStrings();
    const auto row = _originRow();
    if (!row) co_return;
    const std::string origin = row->key;
    MessagesHook& messages = _environment.messages();

    // Source and target.
    std::string sourcePath;
    std::string targetPath;
    std::exception_ptr pickingFailed;
    try {
        std::optional<std::string> source;
        if (row->asksForFolder) {
            auto picking = _pickers.folder.pickFolder(row->pickerTitle, "");
            source = co_await picking;
        } else {
            auto picking = _pickers.openFile.pickOpenPath(row->pickerTitle, "", {});
            source = co_await picking;
        }
        // An empty path counts as cancelling, like no path at all. The wizard stays open and Next
        // can be used again.
        if (!*shown || !source || source->empty()) co_return;
        sourcePath = *source;
        const Target target = suggestedTarget(origin, sourcePath);
        // The extension is handed to the picker apart from the name, so a source
        // "/data/school.xml" proposes "/data/school" together with "mvx".
        const std::string proposed =
            (std::filesystem::path(target.folder) / std::filesystem::path(target.fileName).stem()).string();
        auto asking = _pickers.saveFile.pickSavePath(texts.importWizardDialogSaveImportedAs(), proposed, "mvx");
        const std::optional<std::string> chosen = co_await asking;
        if (!*shown || !chosen || chosen->empty()) co_return;
        targetPath = *chosen;
    } catch (...) {
        pickingFailed = std::current_exception();
    }
    if (pickingFailed) {
        if (*shown)
            messages.showError(texts.importWizardDialogImportFailed(), detail::describeException(pickingFailed));
        co_return;
    }

    // Converting onto the file of an open document would replace its saved file behind its
    // window: the open document stays as it is and nothing is written.
    if (_environment.isFileOpen(targetPath)) {
        debugLine("File is already open");
        messages.showInfo(texts.importWizardDialogFileAlreadyOpen(), std::nullopt);
        close();
        co_return;
    }

    // From here on, a path that leaves the wizard shown runs to the end of the method, where the
    // flag is cleared. The early returns below happen only once the wizard is closed.
    _setConverting(true);
    std::exception_ptr failed;
    std::optional<ImportUndefinedItems> undefinedItems;
    try {
        // A key without a row and a row with an empty function end in the same reported error;
        // calling an empty std::function would throw std::bad_function_call instead.
        const auto convert = _converters.rows.find(origin);
        if (convert == _converters.rows.end() || !convert->second) {
            throw StateError("No converter for the origin \"" + origin + "\"");
        }
        debugLine("Starting conversion of " + sourcePath);
        auto converting = convert->second(sourcePath, targetPath);
        const ImportConversion conversion = co_await converting;
        debugLine("Conversion successful, output: " + conversion.outputPath);
        if (!*shown) co_return;
        // Asked a second time because the converter answers the path it wrote, and a document may
        // have been opened during the wait.
        if (_environment.isFileOpen(conversion.outputPath)) {
            debugLine("File is already open");
            messages.showInfo(texts.importWizardDialogFileAlreadyOpen(), std::nullopt);
            close();
            co_return;
        }
        debugLine("Opening new data environment");
        auto opening = _environment.openDocument(conversion.outputPath);
        const std::string fileName = co_await opening;
        debugLine("Environment opened");
        if (!*shown) co_return;
        auto restoring = _environment.promptForRestore(conversion.outputPath);
        co_await restoring;
        if (!*shown) co_return;
        // Read before the window is created, so the new window does not count itself: the value is
        // true only when no document window exists yet.
        const bool autoMaximize = !_environment.hasDocumentWindows();
        debugLine(std::string("Creating Document Window (autoMaximize=") + (autoMaximize ? "true" : "false") + ")");
        auto creating = _environment.createDocumentWindow(conversion.outputPath, autoMaximize);
        co_await creating;
        debugLine("Document Window created");
        if (!*shown) co_return;
        messages.showSuccess(texts.importWizardDialogImportedFile(fileName), std::nullopt);
        for (const auto& warning : conversion.warnings) messages.showInfo(warning, std::nullopt);
        // Set directly instead of through _setConverting, so listeners are notified once, by
        // close(), with both flags already final.
        _converting = false;
        close();
        co_return;
    } catch (const ImportValidationError& error) {
        undefinedItems = error.items();
    } catch (...) {
        failed = std::current_exception();
    }
    if (undefinedItems) {
        debugLine("template validation failed");
        if (*shown && showValidationErrors) {
            auto listing = showValidationErrors(validationLines(*undefinedItems, texts));
            co_await listing;
        }
    } else if (failed) {
        const std::string message = detail::describeException(failed);
        debugLine("Error caught! " + message + "\n");
        if (*shown) messages.showError(texts.importWizardDialogImportFailed(), message);
    }
    // The listing above is one more wait during which the wizard may have closed, hence another
    // test before a member is used. Clearing the flag lets the user try again after a failure.
    if (*shown) _setConverting(false);
}

// Leaves _converting and the chosen origin alone and keeps the wizard open afterwards. A table
// without a writer and a writer that throws are reported in the same way, under the title used for
// failed imports.
Task<void> ImportWizardModel::_downloadTemplate() {
    if (!*_shown) co_return;
    const auto shown = _shown;
    const S texts = appStrings();
    MessagesHook& messages = _environment.messages();
    std::exception_ptr failed;
    try {
        auto asking =
            _pickers.saveFile.pickSavePath(texts.importWizardDialogSaveTemplateAs(), templateFileName, "xlsx");
        const std::optional<std::string> chosen = co_await asking;
        if (!*shown || !chosen || chosen->empty()) co_return;
        if (!_converters.writeTemplate) throw StateError("The template cannot be written in this build");
        auto writing = _converters.writeTemplate(*chosen);
        co_await writing;
        if (*shown) messages.showSuccess(texts.importWizardDialogTemplateSaved(), std::nullopt);
    } catch (...) {
        failed = std::current_exception();
    }
    if (failed && *shown) messages.showError(texts.importWizardDialogImportFailed(), detail::describeException(failed));
}

}  // namespace morvalen
