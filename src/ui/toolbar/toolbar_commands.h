#pragma once

// What the canvas toolbar's buttons do, without the buttons. Each command reads the GUI
// environment and the active document when it runs, calls the operation that does the work and
// tells the user the outcome through the messages panel. Dialogs go through ToolbarDialogs, so
// the commands run without a display.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/task.h"
#include "objects/model_fwd.h"
#include "ui/dialogs/dialog_form_rules.h"

namespace morvalen {

class DataEnvironment;
class DocumentWindow;
class GUIEnvironment;
class OpenFilePicker;
class ScreenContext;
class StartupServices;

// The dialogs the toolbar opens. Each is modal; the ones that answer do so through their Task.
class ToolbarDialogs {
public:
    virtual ~ToolbarDialogs() = default;
    // True after Save, false after Cancel, none when closed otherwise.
    virtual Task<std::optional<bool>> showSettings(std::shared_ptr<DataEnvironment> document) = 0;
    virtual void showImportWizard() = 0;
    // The administrators' stored results; "" without a token.
    virtual void showStoredResults(std::string accessToken) = 0;
    virtual Task<void> showExport(std::shared_ptr<School> school) = 0;
    virtual Task<void> showCourseWizard(std::shared_ptr<DataEnvironment> document) = 0;
    // Not closed by a click outside; the command does not wait for it.
    virtual void showSolverProgress(std::shared_ptr<DataEnvironment> document) = 0;
    virtual Task<std::optional<ApplyScopeResult>> showApplyScope(
        std::vector<std::shared_ptr<StudentGroup>> groups, std::vector<std::shared_ptr<Professor>> professors) = 0;
    virtual void showUserGuide() = 0;
    virtual void showProfile() = 0;
    // True only for the dialog's Sign Out button.
    virtual Task<bool> confirmSignOut() = 0;
};

struct ToolbarContext {
    GUIEnvironment& gui;
    StartupServices& account;
    ToolbarDialogs& dialogs;
    OpenFilePicker& openPicker;
    // The screen the toolbar is on; null counts as always shown.
    ScreenContext* screen = nullptr;
    // Where new documents get their temporary path; the system's temporary folder by default.
    std::function<std::string()> temporaryDirectory;

    bool isMounted() const;
};

namespace toolbar_commands {

// "New School" unless the application-wide school name is stored.
Task<void> createNewDocument(ToolbarContext& context);
Task<void> openFile(ToolbarContext& context);
// via: none for the button, "guided_tour" from the first-run tour.
Task<void> runValidation(ToolbarContext& context, std::optional<std::string> via = std::nullopt);
Task<void> saveDocument(ToolbarContext& context);
Task<void> saveDocumentAs(ToolbarContext& context);
Task<void> openSettings(ToolbarContext& context);
void openImportWizard(ToolbarContext& context);
void openStoredResults(ToolbarContext& context);
Task<void> openExportDialog(ToolbarContext& context);
Task<void> openCourseWizard(ToolbarContext& context);
Task<void> runSolver(ToolbarContext& context, std::optional<std::string> via = std::nullopt);
// Apply and Discard act on the document captured when the bar was built.
Task<void> applyPendingSolution(ToolbarContext& context, std::shared_ptr<DataEnvironment> document);
void discardPendingSolution(ToolbarContext& context, std::shared_ptr<DataEnvironment> document);
// Duplicate acts on the window that was active when the bar was built.
Task<void> duplicateWindow(ToolbarContext& context, std::shared_ptr<DocumentWindow> window);
void distributeHorizontally(ToolbarContext& context);
void distributeVertically(ToolbarContext& context);
void distributeGrid(ToolbarContext& context);
void openUserGuide(ToolbarContext& context);

// The account menu's entries: "profile", "check_updates", "sign_out"; anything else does nothing.
Task<void> handleAccountSelection(ToolbarContext& context, std::string value);
// A check started by the user: "up to date" or "could not check" as a message; a newer version
// shows the update strip again, also after "Later".
Task<void> checkForUpdates(ToolbarContext& context);

// "cancelled", "failed", "partial" or "solved".
std::string solveOutcome(bool cancelRequested, const std::optional<int>& placed, const std::optional<int>& total);

}  // namespace toolbar_commands
}  // namespace morvalen
