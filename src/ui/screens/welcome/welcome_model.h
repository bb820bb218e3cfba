#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/task.h"
#include "ui/screens/welcome/welcome_recovery.h"
#include "utils/change_notifier.h"

namespace morvalen {

class GUIEnvironment;
class OpenFilePicker;
class ScreenContext;
class StartupServices;
class HttpClient;
class AuthState;
class WelcomeDialogs;

// What the welcome screen's actions reach.
struct WelcomeEnvironment {
    GUIEnvironment* gui = nullptr;
    // The restore prompts' screen; none: nothing is asked and nothing restored.
    ScreenContext* screen = nullptr;
    OpenFilePicker* picker = nullptr;
    std::shared_ptr<WelcomeDialogs> dialogs;
    // The program's assets folder (the demo school is read from it).
    std::string assetsDirectory;
    // The installed version; none when it cannot be read.
    std::function<std::optional<std::string>()> readVersion;
    // Starts the first-run tour (not awaited).
    std::function<void()> startTour;
    // Writes a newly asked school name to the account profile; may be empty.
    std::function<Task<void>(std::string name)> syncSchoolName;
};

// The welcome screen's state and commands, GTK-free: version, recent files, recovery of unsaved
// work, and the actions that each end in a document window. Flows keep the model alive while
// they run; the steps marked "if still shown" are skipped once the screen has gone.
class WelcomeScreenModel : public ChangeNotifier, public std::enable_shared_from_this<WelcomeScreenModel> {
public:
    static constexpr const char* logComponent = "WelcomeScreen";

    explicit WelcomeScreenModel(WelcomeEnvironment environment);

    bool isShown() const noexcept { return _shown; }
    // The view leaves the screen tree: the remaining guarded steps are skipped.
    void setShown(bool shown) { _shown = shown; }

    const std::string& version() const noexcept { return _version; }
    const std::vector<std::string>& recentFiles() const noexcept { return _recentFiles; }
    bool hasSessionToRestore() const;

    // The set-up: version, then recent files and the recovery check, neither awaited.
    void start();
    Task<void> loadAppInfo();
    Task<void> loadRecentFiles();
    Task<void> checkForRecoverableFiles(std::vector<std::string> documents);

    Task<void> openFile();
    Task<void> openRecentFile(std::string path);
    Task<void> newDocument();
    Task<void> quickSchoolSetup();
    Task<void> openDemoSchool();
    Task<void> restoreLastSession();
    Task<void> clearRecentFiles();
    void showLicenses();

    // The error dialog's body and the toast's description for a failed open.
    static std::string openErrorBody(const std::exception_ptr& error, bool withSuggestion);
    static std::string friendlyDescription(const std::exception_ptr& error, bool withSuggestion);

private:
    Task<void> _openPath(std::string path, bool recent);
    Task<void> _syncSchoolName(std::string name);

    WelcomeEnvironment _env;
    bool _shown = true;
    std::string _version;
    std::vector<std::string> _recentFiles;
};

// Writes the school name to the account profile when the token's claims carry none, then renews
// the token so the claims do. Only logged; never throws.
Task<void> syncSchoolNameToProfile(StartupServices& account, HttpClient& transport, AuthState& auth, std::string name);

}  // namespace morvalen
