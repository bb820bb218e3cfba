#pragma once

#include <optional>
#include <string>

#include "environment/screen_context.h"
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

private:
    Executor& _executor;
    Gtk::Window& _window;
};

}  // namespace morvalen
