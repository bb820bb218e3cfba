#pragma once

#include <optional>
#include <string>

#include "environment/screen_context.h"
#include "interfaces/open_file_picker.h"
#include "persistence/file_dialog_service.h"

namespace Gtk {
class Window;
}

namespace morvalen {

class Executor;

// The shell's dialogs over the main window: modal, answered through their buttons without a
// nested main loop; the last button is the emphasised one.
class GtkScreenContext : public ScreenContext {
public:
    GtkScreenContext(Executor& executor, Gtk::Window& window) : _executor(executor), _window(window) {}
    bool isMounted() const override;
    Task<std::optional<std::string>> showChoiceDialog(ChoiceDialog dialog) override;

    // The dialog on screen, if any (tests answer it).
    static Gtk::Window* openDialog();

private:
    Executor& _executor;
    Gtk::Window& _window;
};

// The desktop's save dialog: the chosen path, "" when cancelled, none when it cannot be shown.
class GtkSaveFilePicker : public SaveFilePicker {
public:
    GtkSaveFilePicker(Executor& executor, Gtk::Window& window) : _executor(executor), _window(window) {}
    Task<std::optional<std::string>> pickSavePath(std::string title, std::string proposedName,
                                                  std::string allowedExtension) override;

    // The file-type filter's name for the allowed extension: "Timetable (*.mvx)" for documents.
    static std::string filterName(const std::string& extension);
    // Where the dialog opens for a proposed name: the name's own folder when it has one that
    // exists, otherwise the user's documents folder (the home folder when there is none), never
    // the folder the program was started in.
    static std::string startFolder(const std::string& proposedName);

private:
    Executor& _executor;
    Gtk::Window& _window;
};

// The desktop's open dialog, with the same answers.
class GtkOpenFilePicker : public OpenFilePicker {
public:
    GtkOpenFilePicker(Executor& executor, Gtk::Window& window) : _executor(executor), _window(window) {}
    Task<std::optional<std::string>> pickOpenPath(std::string title, std::string filterName,
                                                  std::vector<std::string> extensions) override;

private:
    Executor& _executor;
    Gtk::Window& _window;
};

// The desktop's folder dialog, with the same answers.
class GtkFolderPicker : public FolderPicker {
public:
    GtkFolderPicker(Executor& executor, Gtk::Window& window) : _executor(executor), _window(window) {}
    Task<std::optional<std::string>> pickFolder(std::string title, std::string initialFolder) override;

private:
    Executor& _executor;
    Gtk::Window& _window;
};

}  // namespace morvalen
