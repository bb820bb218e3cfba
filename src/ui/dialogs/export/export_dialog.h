#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "generated/s.h"
#include "interfaces/task.h"
#include "ui/dialogs/export/export_dialog_model.h"

namespace Gtk {
class Window;
class Dialog;
}  // namespace Gtk

namespace morvalen {

class Clipboard;
class Executor;
class FolderPicker;
class KeyValueStore;
class School;
class UrlLauncher;

// What the export dialog runs on; each piece left out is the application's own (the GUI
// environment's executor and preferences, the desktop's folder chooser, clipboard and file
// manager, the assets beside the program, the current language).
struct ExportDialogOptions {
    Executor* executor = nullptr;
    std::shared_ptr<KeyValueStore> preferences;
    FolderPicker* folderPicker = nullptr;
    Clipboard* clipboard = nullptr;
    UrlLauncher* launcher = nullptr;
    std::optional<ExportDialogResources> resources;
    std::optional<S> strings;
};

// The modal dialog that exports a school's timetables as a web folder, PDF files or a workbook,
// with its result, error and web-server instructions dialogs. It draws its model and forwards
// input; the window's close button and Escape answer nothing (a running export goes on unseen).
class ExportDialog {
public:
    ExportDialog(Gtk::Window& parent, std::shared_ptr<School> school, ExportDialogOptions options = {});
    ~ExportDialog();
    ExportDialog(const ExportDialog&) = delete;
    ExportDialog& operator=(const ExportDialog&) = delete;

    // Shows the dialog over parent; the task ends when the dialog has closed.
    static Task<void> show(Gtk::Window& parent, std::shared_ptr<School> school, ExportDialogOptions options = {});

    Gtk::Dialog& dialog();
    ExportDialogModel& model();
    // The result or error dialog on top, and the web-server instructions over it (tests).
    Gtk::Dialog* messageDialog();
    Gtk::Dialog* instructionsDialog();
    bool isClosed() const;
    // Called once the dialog has gone.
    std::function<void()> onClosed;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace morvalen
