#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "environment/canvas_window_manager.h"
#include "environment/document_window.h"
#include "environment/messages_panel.h"
#include "feedback/problems_panel.h"
#include "interfaces/problem_navigation_hook.h"
#include "interfaces/task.h"
#include "interfaces/timer.h"
#include "interfaces/yield_hook.h"
#include "persistence/file_dialog_service.h"
#include "persistence/session_state.h"
#include "services/storage/app_preferences_service.h"
#include "utils/change_notifier.h"
#include "utils/owned_json.h"

namespace morvalen {

class DataEnvironment;
class Executor;
class KeyValueStore;
class MVObject;
class SaveFilePicker;
class School;
class ScreenContext;

// The one owner of the open documents and the document windows that show them. Screens read it
// and rebuild when it notifies: after every change of the open documents, the windows, and
// which of them is active. Every change of documents or windows ends by saving the window
// session. Everything runs on the executor's thread.
class GUIEnvironment : public ChangeNotifier, public ProblemNavigationHook {
public:
    // Opens the preferences store; may throw (initialize then reports it).
    using StoreOpener = std::function<std::shared_ptr<KeyValueStore>()>;
    // Logs a usage event with its "demo" field.
    using UsageLogger = std::function<void(const std::string& event, bool demo)>;

    static constexpr std::chrono::seconds backupPeriod{300};
    static constexpr int defaultMaxWindowsPerEnvironment = 10;

    GUIEnvironment(Executor& executor, StoreOpener openStore, SaveFilePicker& picker);
    ~GUIEnvironment() override;
    GUIEnvironment(const GUIEnvironment&) = delete;
    GUIEnvironment& operator=(const GUIEnvironment&) = delete;

    // The process's instance once the app has made one (problem records reach it through the
    // navigation hook); null in headless runs.
    static GUIEnvironment* instance();

    Executor& executor() const { return _executor; }
    bool isInitialized() const noexcept { return _isInitialized; }
    std::vector<std::shared_ptr<DataEnvironment>> dataEnvironments() const { return _documents; }
    std::vector<std::shared_ptr<DocumentWindow>> documentWindows() const { return _windows; }
    const std::shared_ptr<DataEnvironment>& activeDataEnvironment() const noexcept { return _activeDocument; }
    const std::shared_ptr<DocumentWindow>& activeWindow() const noexcept { return _activeWindow; }
    MessagesPanel& messagesPanel() { return _messages; }
    CanvasWindowManager& canvasManager() { return _canvas; }
    ProblemsPanel& problemsPanel() { return _problems; }
    AppPreferencesService& preferencesService() { return _preferences; }

    bool sessionRestorationEnabled = true;
    int maxWindowsPerEnvironment = defaultMaxWindowsPerEnvironment;

    // Installed on every document made from now on (the app's hook pumps pending events).
    void setSolverYieldHook(YieldHook hook) { _solverYieldHook = std::move(hook); }
    void setUsageLogger(UsageLogger logger) { _usageLogger = std::move(logger); }
    // Called when a document is about to close (its unsaved changes settled, its windows still
    // open): the screens drop what they keep of documents, so nothing outlives its document.
    void setDocumentClosingHook(std::function<void()> hook) { _documentClosingHook = std::move(hook); }

    // ---- Start-up, periodic back-up, disposal ----

    // Opens the preferences store, starts the 300 s back-up timer, marks the environment
    // initialised and notifies. Runs once; a failure is shown and still marks it initialised.
    Task<void> initialize();
    bool hasBackupTimer() const { return _backupTimer.has_value(); }
    // One pass of the periodic timer: back up the changed documents, then save the session.
    Task<void> _periodicBackupCheck();
    void dispose();
    // The one handler of failures that escape a callback or a started flow (Save As from a
    // command, a throwing listener): logs it and tells the user; never ends the process.
    void reportUnexpectedError(const std::exception_ptr& error);

    // ---- Documents and windows ----

    bool isFileOpen(const std::string& path) const { return _documentsByPath.count(path) != 0; }
    std::shared_ptr<DataEnvironment> getEnvironmentByFilePath(const std::string& path) const;
    Task<std::shared_ptr<DataEnvironment>> createDataEnvironment(std::string path,
                                                                 std::shared_ptr<School> school = nullptr);
    Task<std::shared_ptr<DataEnvironment>> openFile(std::string path);
    // What every Open road does with a file that is already open: a document left without a
    // window (the compact canvas closes windows, not documents) gets one again, maximised when
    // no window is open; otherwise the "File is already open" information. Answers the new
    // window, or null.
    Task<std::shared_ptr<DocumentWindow>> showOpenFile(std::string path);
    Task<std::shared_ptr<DocumentWindow>> createDocumentWindow(std::shared_ptr<DataEnvironment> document,
                                                               WindowType type, bool autoMaximize = false,
                                                               OwnedJson configuration = {});
    void setActiveDataEnvironment(const std::shared_ptr<DataEnvironment>& document);
    void setActiveWindow(const std::shared_ptr<DocumentWindow>& window);
    std::vector<std::shared_ptr<DocumentWindow>> getWindowsForEnvironment(const DataEnvironment& document) const;
    void refreshAllWindows();
    void handleProblemNavigation(const TimetableProblem& problem) override;
    static std::string _normalizeEntityType(const std::string& entityType);
    // The object a problem's navigation selects in the tree and the tree's kind of node for it
    // ("group_lecture", …); none for an object the tree shows no node of.
    static std::pair<std::shared_ptr<MVObject>, std::string> _navigationTarget(const std::shared_ptr<MVObject>& source);

    void addRecentFile(const std::string& path) { _preferences.addRecentFile(path); }
    void removeRecentFile(const std::string& path) { _preferences.removeRecentFile(path); }
    void clearRecentFiles() { _preferences.clearRecentFiles(); }
    std::vector<std::string> getRecentFiles() const { return _preferences.getRecentFiles(); }
    std::optional<std::string> getAppSchoolName() const { return _preferences.getAppSchoolName(); }
    bool setAppSchoolName(const std::string& name) { return _preferences.setAppSchoolName(name); }

    // ---- Closing, Save As, quitting ----

    // "cancel", "discard" or "save"; a question closed without an answer is "cancel". None when
    // the document has no unsaved changes (nothing is asked).
    Task<std::optional<std::string>> promptForUnsavedChanges(ScreenContext& context, const DataEnvironment& document);
    // Without a context nothing is asked and nothing saved.
    Task<void> closeDataEnvironment(std::shared_ptr<DataEnvironment> document, ScreenContext* context);
    Task<void> closeDocumentWindow(std::shared_ptr<DocumentWindow> window);
    // The close button of a sub-window: just the window while its document has another one.
    Task<void> requestCloseWindow(ScreenContext& context, std::shared_ptr<DocumentWindow> window);
    Task<bool> saveDocumentAs(std::shared_ptr<DataEnvironment> document);
    Task<void> replaceDataEnvironment(std::shared_ptr<DataEnvironment> oldDocument,
                                      std::shared_ptr<DataEnvironment> newDocument);
    Task<bool> canQuitApplication(ScreenContext& context);
    // The name Save As proposes for the document.
    static std::string suggestedSaveName(const DataEnvironment& document);
    // A file the user named for a document (an import's new document): saving writes it, even
    // where a file of that name or folder would otherwise count as temporary.
    void rememberChosenFile(const std::string& path) { _chosenFiles.insert(path); }
    // Whether saving the document must ask for a file first: a temporary file nobody chose.
    bool needsSaveAs(const DataEnvironment& document) const;

    // ---- Window session and back-up restore ----

    Task<void> saveSession();
    bool hasSessionToRestore() const { return _preferences.hasSessionToRestore(); }
    Task<bool> restoreLastSession();
    // Answers the document to show from here on: the given one, or the one that took its place
    // when the restored back-up was saved under a new name.
    Task<std::shared_ptr<DataEnvironment>> promptForRestore(ScreenContext& context,
                                                            std::shared_ptr<DataEnvironment> document,
                                                            bool silent = false);

private:
    void _subscribeDocument(const std::shared_ptr<DataEnvironment>& document);
    void _unsubscribeDocument(const DataEnvironment* document);
    void _onDataEnvironmentChanged();
    void _aggregateProblems();
    void _placeOnCanvas(const std::string& windowId, bool maximize);
    void _awaitCanvas(const std::string& windowId, bool maximize);
    void _removeDocument(const std::shared_ptr<DataEnvironment>& document);
    // Stops a running solve, then releases the document.
    Task<void> _release(std::shared_ptr<DataEnvironment> document);
    void _reportOpenFailure(const std::exception_ptr& error);
    void _applyEnglishBreakLunchNames(DataEnvironment& document, const char* context);

    Executor& _executor;
    StoreOpener _openStore;
    bool _isInitialized = false;
    bool _disposed = false;
    std::vector<std::shared_ptr<DataEnvironment>> _documents;
    std::shared_ptr<DataEnvironment> _activeDocument;
    std::map<std::string, std::shared_ptr<DataEnvironment>> _documentsByPath;
    std::set<std::string> _chosenFiles;
    std::vector<std::shared_ptr<DocumentWindow>> _windows;
    std::shared_ptr<DocumentWindow> _activeWindow;
    std::map<std::string, std::vector<std::shared_ptr<DocumentWindow>>> _windowsByPath;
    CanvasWindowManager _canvas;
    ProblemsPanel _problems;
    MessagesPanel _messages;
    FileDialogService _fileDialogService;
    AppPreferencesService _preferences;
    std::optional<Timer> _backupTimer;
    std::map<const DataEnvironment*, Connection> _documentConnections;
    std::map<const DocumentWindow*, Connection> _windowConnections;
    // Windows created before the canvas had a size, each placed as soon as the canvas reports one.
    std::map<std::string, Connection> _awaitingCanvas;
    YieldHook _solverYieldHook;
    std::function<void()> _documentClosingHook;
    UsageLogger _usageLogger;
    // Flows started by this object check it after each wait.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace morvalen
