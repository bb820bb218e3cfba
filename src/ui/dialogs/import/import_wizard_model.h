#pragma once

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "interfaces/task.h"
#include "utils/change_notifier.h"

namespace morvalen {

class FolderPicker;
class MessagesHook;
class OpenFilePicker;
class S;
class SaveFilePicker;

// One program whose data the wizard imports.
struct ImportOrigin {
    std::string key;
    std::string label;  // the same in every language
    bool asksForFolder = false;
    std::string pickerTitle;
};

// What a converter hands back: the file it wrote and its warnings, in the order raised.
struct ImportConversion {
    std::string outputPath;
    std::vector<std::string> warnings;
};

// The names a spreadsheet template's lessons use but its lists do not define.
struct ImportUndefinedItems {
    std::vector<std::string> teachers;
    std::vector<std::string> rooms;
    std::vector<std::string> courses;
};

// A template refused for its undefined items: the wizard lists them instead of an error.
class ImportValidationError : public std::runtime_error {
public:
    explicit ImportValidationError(ImportUndefinedItems items)
        : std::runtime_error("The template refers to items it does not define"), _items(std::move(items)) {}
    const ImportUndefinedItems& items() const noexcept { return _items; }

private:
    ImportUndefinedItems _items;
};

// The converters the wizard reaches: origin key → convert(source, output); and the writer of the
// blank spreadsheet template.
struct ImportConverterTable {
    using Convert = std::function<Task<ImportConversion>(std::string sourcePath, std::string outputPath)>;
    std::map<std::string, Convert> rows;
    std::function<Task<void>(std::string path)> writeTemplate;
};

// What the wizard uses of the application: the open documents and their windows, and the
// messages panel.
class ImportWizardEnvironment {
public:
    virtual ~ImportWizardEnvironment() = default;
    virtual bool isFileOpen(const std::string& path) const = 0;
    virtual bool hasDocumentWindows() const = 0;
    // Opens the file like a saved document (reporting its own failures too), gives the school's
    // Break and Lunch the current language's names, and answers the document's file name.
    virtual Task<std::string> openDocument(std::string path) = 0;
    // Offers the back-up of the document just opened, when there is one.
    virtual Task<void> promptForRestore(std::string path) = 0;
    virtual Task<void> createDocumentWindow(std::string path, bool autoMaximize) = 0;
    virtual MessagesHook& messages() = 0;
};

struct ImportWizardPickers {
    OpenFilePicker& openFile;
    FolderPicker& folder;
    SaveFilePicker& saveFile;
};

// The import wizard's state and flow, without a display: the chosen origin, the converting
// flag, and Next (source, target, convert, open) and Download template. Every step after a wait
// first checks that the wizard is still shown.
class ImportWizardModel : public ChangeNotifier {
public:
    static constexpr const char* templateFileName = "morvalen-import-template";

    ImportWizardModel(ImportWizardEnvironment& environment, ImportWizardPickers pickers,
                      ImportConverterTable converters);
    ~ImportWizardModel() override;

    // The eight origins in the order offered.
    static std::vector<ImportOrigin> origins(const S& texts);

    const std::string& origin() const noexcept { return _origin; }
    // An empty or unknown key is ignored.
    void selectOrigin(const std::string& key);
    bool converting() const noexcept { return _converting; }
    bool showsTemplateDownload() const { return _origin == "template"; }

    bool isShown() const { return *_shown; }
    // The wizard closes itself (after an import, or Cancel while not converting); onClose then
    // takes the dialog away.
    void close();
    std::function<void()> onClose;
    // Lists a template's undefined items in a dialog of their own; the wizard waits for it.
    std::function<Task<void>(std::vector<std::string> lines)> showValidationErrors;

    // The new document's suggested folder and file name for a source.
    struct Target {
        std::string folder;
        std::string fileName;  // with ".mvx"
    };
    static Target suggestedTarget(const std::string& origin, const std::string& sourcePath);
    // Up to three lines, teachers, rooms, courses, each only when its list is not empty.
    static std::vector<std::string> validationLines(const ImportUndefinedItems& items, const S& texts);

    // Next: source, target, conversion and opening.
    Task<void> _handleNext();
    // Download template: the blank template where the user chooses.
    Task<void> _downloadTemplate();

private:
    void _setConverting(bool value);
    std::optional<ImportOrigin> _originRow() const;

    ImportWizardEnvironment& _environment;
    ImportWizardPickers _pickers;
    ImportConverterTable _converters;
    std::string _origin = "vedrix";
    bool _converting = false;
    // Shared with running flows, which outlive a closed wizard's checks.
    std::shared_ptr<bool> _shown = std::make_shared<bool>(true);
};

}  // namespace morvalen
