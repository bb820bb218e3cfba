#pragma once

#include "ui/screens/welcome/welcome_dialogs.h"

namespace Gtk {
class Window;
}

namespace morvalen {

class Executor;

// The welcome screen's dialogs over the main window, answered without a nested main loop; the
// school-name and quick set-up dialogs are the toolbar's own.
class GtkWelcomeDialogs : public WelcomeDialogs {
public:
    GtkWelcomeDialogs(Executor& executor, Gtk::Window& window, std::string assetsDirectory)
        : _executor(executor), _window(window), _assetsDirectory(std::move(assetsDirectory)) {}

    Task<bool> askSchoolName(std::shared_ptr<School> school) override;
    Task<std::optional<std::vector<SchoolYear>>> chooseSchoolYears() override;
    Task<void> showSetupDone(DemoSchoolResult result) override;
    void showOpenError(std::string body) override;
    Task<std::optional<bool>> askRecovery(std::string title, std::vector<std::string> lines) override;
    void showLicenses(std::string version) override;

    // The dialog on screen, if any (tests answer it).
    static Gtk::Window* openDialog();

private:
    Executor& _executor;
    Gtk::Window& _window;
    std::string _assetsDirectory;
};

}  // namespace morvalen
