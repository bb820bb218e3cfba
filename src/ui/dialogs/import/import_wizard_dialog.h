#pragma once

#include <memory>
#include <optional>
#include <string>

#include "interfaces/task.h"
#include "ui/dialogs/import/import_wizard_model.h"

namespace Gtk {
class Dialog;
class Window;
}  // namespace Gtk

namespace morvalen {

class Executor;
class FolderPicker;
class GUIEnvironment;
class OpenFilePicker;
class SaveFilePicker;

// The import wizard on screen: the origin to import from, Next (source, new document, convert,
// open), Download template for the spreadsheet template, and a busy indicator while converting.
// Modal over its parent; Escape and the close button are Cancel, and do nothing while converting.
class ImportWizardDialog {
public:
    // Stand-ins for the desktop's pickers and the converters (tests); the desktop's and this
    // build's own where absent.
    struct Platform {
        OpenFilePicker* openFile = nullptr;
        FolderPicker* folder = nullptr;
        SaveFilePicker* saveFile = nullptr;
        std::optional<ImportConverterTable> converters;
    };

    // Shows the wizard; the task ends when it has closed.
    static Task<void> show(Gtk::Window& parent, Executor& executor, GUIEnvironment& gui, Platform platform);
    static Task<void> show(Gtk::Window& parent, Executor& executor, GUIEnvironment& gui);
    // The wizard on screen, if any.
    static ImportWizardDialog* current();

    ~ImportWizardDialog();
    ImportWizardDialog(const ImportWizardDialog&) = delete;
    ImportWizardDialog& operator=(const ImportWizardDialog&) = delete;

    Gtk::Dialog& dialog();
    ImportWizardModel& model();
    // What the dialog's controls do.
    void chooseOrigin(const std::string& key);
    void next();
    // Cancel, Escape or the close button.
    void cancel();

private:
    struct Impl;
    ImportWizardDialog();
    std::shared_ptr<Impl> _impl;
};

}  // namespace morvalen
