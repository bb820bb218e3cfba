/*
 * Declares the object behind the toolbar's dialog interface, so toolbar code can ask for a dialog
 * without knowing the window, executor or services it is built from. Methods returning a Task let
 * the caller await the dialog's end or its answer; the void ones give nothing to wait for.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/toolbar/toolbar_commands.h"

namespace Gtk {
class Window;
}

namespace morvalen {

class Executor;
class GUIEnvironment;
class StartupServices;

// The dialogs the toolbar opens, over the main window.
class DialogService : public ToolbarDialogs {
public:
    DialogService(Gtk::Window& parent, Executor& executor, GUIEnvironment& gui, StartupServices& account,
                  std::string assetsDirectory);

    Task<std::optional<bool>> showSettings(std::shared_ptr<DataEnvironment> document) override;
    void showImportWizard() override;
    void showStoredResults(std::string accessToken) override;
    Task<void> showExport(std::shared_ptr<School> school) override;
    Task<void> showCourseWizard(std::shared_ptr<DataEnvironment> document) override;
    void showSolverProgress(std::shared_ptr<DataEnvironment> document) override;
    Task<std::optional<ApplyScopeResult>> showApplyScope(std::vector<std::shared_ptr<StudentGroup>> groups,
                                                         std::vector<std::shared_ptr<Professor>> professors) override;
    void showUserGuide() override;
    void showProfile() override;
    Task<bool> confirmSignOut() override;

private:
    // The four references are not owned, so what they refer to must outlive this object.
    Gtk::Window& _parent;
    Executor& _executor;
    GUIEnvironment& _gui;
    StartupServices& _account;
    // May be empty; showExport then leaves the export's resources at their defaults.
    std::string _assetsDirectory;
};

}  // namespace morvalen
