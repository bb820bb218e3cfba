/*
 * Holds the open documents and their windows and keeps the views of them in step: ordered lists,
 * look-ups by file path, the active document and window, and the listener connections that bring
 * their changes to the GUI. Opening registers a document first and loads it afterwards, so a
 * failed load has to be closed again. Closing removes the windows, then the document, and waits
 * last for its solver and check to end. Save As swaps a new document into the old one's place. The
 * session saved along the way is what restoreLastSession rebuilds from, and coroutines test a
 * shared alive flag after waits.
 */
#include "environment/gui_environment.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include <nlohmann/json.hpp>

#include "config/demo_school.h"
#include "environment/data_environment.h"
#include "environment/screen_context.h"
#include "exceptions/errors.h"
#include "interfaces/executor.h"
#include "objects/course.h"
#include "objects/course_multi_lecture.h"
#include "objects/course_sub_lecture.h"
#include "objects/group_multi_lecture.h"
#include "objects/group_sub_lecture.h"
#include "objects/meeting.h"
#include "objects/professor.h"
#include "objects/room.h"
#include "objects/room_category.h"
#include "objects/school.h"
#include "objects/sessions/multi_session.h"
#include "objects/shell_services.h"
#include "objects/stand_by.h"
#include "objects/student_group.h"
#include "persistence/application_factory.h"
#include "persistence/atomic_file.h"
#include "services/localization/app_strings.h"
#include "services/localization/lookup_s.h"
#include "utils/developer_log.h"
#include "utils/log_sink.h"
#include "validation/validation_engine.h"
#include "validation/validation_setup.h"

namespace morvalen {

namespace {

GUIEnvironment* processInstance = nullptr;

// An exception_ptr gives up its content only by being thrown again. The pointer must not be null,
// since rethrowing a null one is undefined.
std::string errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

std::string lastPathComponent(const std::string& path) {
    // "/home/a.mvx" gives "a.mvx"; a path without a slash comes back whole.
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Takes a copy because it is lowered in place. The unsigned char parameter matters: std::tolower
// is undefined for negative values, which a plain char can hold for bytes above 127.
bool containsPermission(std::string message) {
    std::transform(message.begin(), message.end(), message.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return message.find("permission") != std::string::npos;
}

// The app's hook (it pumps pending events) between the entities of a long Check or periodic
// re-check, so the window keeps painting. The user may close the document meanwhile: its walk
// then ends at once, and the close waits for that before the document goes.
void installCheckYieldHook(DataEnvironment& document, const YieldHook& pump) {
    // The disposed test follows the pump because the pumped events are what may close the
    // document; tested before, the walk would go on over a closed one. The pump is captured by
    // value, the document by reference, so the hook must not outlive the document, whose own
    // engine holds it.
    document.validationEngine().setYieldHook(YieldHook([&document, pump] {
        pump();
        if (document.isDisposed()) throw OperationCancelled();
    }));
}

}  // namespace

GUIEnvironment* GUIEnvironment::instance() {
    return processInstance;
}

GUIEnvironment::GUIEnvironment(Executor& executor, StoreOpener openStore, SaveFilePicker& picker)
    : _executor(executor),
      _openStore(std::move(openStore)),
      _messages(executor),
      _fileDialogService(executor, _messages, picker) {
    // The newest instance takes over the process pointer and both hooks. The destructor compares
    // the pointer before it resets them, so an older instance going away does not unhook a newer
    // one.
    processInstance = this;
    setProblemNavigationHook(this);
    shell::windowRefreshHook() = [this] { refreshAllWindows(); };
}

// The alive flag turns false before anything else, because suspended coroutines and posted
// callbacks share it and read it before they touch this object again.
GUIEnvironment::~GUIEnvironment() {
    *_alive = false;
    _backupTimer.reset();
    // Connections go before the windows and documents are disposed, so a notification sent during
    // their disposal does not call into an object that is being torn down.
    _windowConnections.clear();
    _documentConnections.clear();
    for (const auto& window : _windows) {
        window->dispose();
    }
    for (const auto& document : _documents) {
        document->dispose();
    }
    if (processInstance == this) {
        processInstance = nullptr;
        setProblemNavigationHook(nullptr);
        shell::windowRefreshHook() = nullptr;
    }
}

std::shared_ptr<DataEnvironment> GUIEnvironment::getEnvironmentByFilePath(const std::string& path) const {
    const auto it = _documentsByPath.find(path);
    return it == _documentsByPath.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<DocumentWindow>> GUIEnvironment::getWindowsForEnvironment(
    const DataEnvironment& document) const {
    const auto it = _windowsByPath.find(document.filePath());
    // The result is a copy, which closeDataEnvironment needs: it walks the list while
    // closeDocumentWindow erases from the stored one.
    return it == _windowsByPath.end() ? std::vector<std::shared_ptr<DocumentWindow>>{} : it->second;
}

// ---- Start-up, periodic back-up, disposal ----

Task<void> GUIEnvironment::initialize() {
    if (_isInitialized) {
        co_return;
    }
    try {
        // Without an opener a null store is passed on. If the preferences stay uninitialised, the
        // error below skips the timer, so periodic back-ups start only with a working store.
        _preferences.initialize(_openStore ? _openStore() : nullptr);
        if (!_preferences.isInitialized()) {
            throw StateError("No preferences store");
        }
        if (const auto name = _preferences.getAppSchoolName(); name && !name->empty()) {
            DeveloperLog::trace("GUIEnvironment: app school name = " + *name);
        }
        _backupTimer.emplace(_executor);
        _backupTimer->startPeriodic(backupPeriod, [this] { startTask(_periodicBackupCheck()); });
    } catch (const std::exception& error) {
        DeveloperLog::trace(std::string("Error during initialization: ") + error.what());
        const S texts = appStrings();
        _messages.showError(texts.guiEnvInitializationError(), texts.guiEnvInitializationErrorDetail(error.what()));
    }
    // Set after a failure too: the user has seen the message, the application goes on, and a
    // second call does nothing.
    _isInitialized = true;
    notifyListeners();
}

Task<void> GUIEnvironment::_periodicBackupCheck() {
    // Both copies are made before the first wait. The flag can be read after this object is gone,
    // and the copied list keeps its documents alive while the loop runs, even if one is closed
    // meanwhile.
    const auto alive = _alive;
    const auto documents = _documents;
    for (const auto& document : documents) {
        if (document->hasUnsavedChanges() && !document->isDisposed()) {
            auto backingUp = document->_doBackup();
            co_await backingUp;
            if (!*alive) {
                co_return;
            }
            // A different list means that a document was opened, closed or replaced during the
            // back-up. The round stops without its session save, and the next period starts over
            // with the current list.
            if (_documents != documents) {
                co_return;
            }
        }
    }
    auto saving = saveSession();
    co_await saving;
}

void GUIEnvironment::dispose() {
    if (_disposed) {
        return;
    }
    _disposed = true;
    // The session is written while the lists are still full. Documents and windows are not
    // disposed here; the destructor does that.
    startTask(saveSession());
    _backupTimer.reset();
    _documentConnections.clear();
    _windowConnections.clear();
    disposeListeners();
}

void GUIEnvironment::reportUnexpectedError(const std::exception_ptr& error) {
    const std::string text = errorText(error);
    // Logged before the message is tried, so the error leaves a trace even when the texts or the
    // message fail. Such a second error is logged as well and not thrown at the caller.
    LogSink::write("Unexpected error: " + text);
    try {
        const S texts = appStrings();
        _messages.showError(texts.errorOccurred(), texts.guiEnvUnexpectedErrorDetail(text));
    } catch (const std::exception& inner) {
        LogSink::write(std::string("Could not show the error: ") + inner.what());
    }
}

// ---- Documents and windows ----

void GUIEnvironment::_subscribeDocument(const std::shared_ptr<DataEnvironment>& document) {
    // One connection per document: setActiveDataEnvironment subscribes on every switch, and a
    // second listener would report each change twice. Null arrives here when the last document has
    // been closed.
    if (!document || _documentConnections.count(document.get()) != 0) {
        return;
    }
    _documentConnections.emplace(document.get(), document->addListener([this] { _onDataEnvironmentChanged(); }));
}

// The map is keyed by address, so the entry has to go with the document. Left behind, it would
// make a later document at the same address look subscribed already.
void GUIEnvironment::_unsubscribeDocument(const DataEnvironment* document) {
    _documentConnections.erase(document);
}

void GUIEnvironment::_onDataEnvironmentChanged() {
    _aggregateProblems();
    notifyListeners();
}

void GUIEnvironment::_aggregateProblems() {
    // A change in a background document leads here too, but the list shown belongs to the active
    // document. With none active, problems and schedule are both emptied, so nothing of a closed
    // document stays on view.
    if (!_activeDocument) {
        _problems.clearProblems();
        _problems.setAutoCheckSchedule(std::nullopt);
        return;
    }
    _problems.updateProblems(_activeDocument->problems());
    _problems.setAutoCheckSchedule(_activeDocument->autoValidationStartedAt());
}

// The path is taken by value because a coroutine does not keep the target of a reference parameter
// alive while it is suspended, and callers may pass temporaries.
Task<std::shared_ptr<DataEnvironment>> GUIEnvironment::createDataEnvironment(std::string path,
                                                                             std::shared_ptr<School> school) {
    if (isFileOpen(path)) {
        throw StateError("File is already open: " + path);
    }
    // openFile relies on this default: it creates the document without a school and loads the file
    // into it afterwards.
    if (!school) {
        school = ApplicationFactory::createDefaultSchool();
    }
    auto document = std::make_shared<DataEnvironment>(_executor, path, std::move(school));
    // Validation is configured before the document enters the lists, so code that finds it there
    // can already run a check.
    ValidationSetup::configure(*document);
    // One pump serves both Solve and Check; as long as it does nothing, neither hook is installed.
    if (!_solverYieldHook.doesNothing()) {
        document->setSolverYieldHook(_solverYieldHook);
        installCheckYieldHook(*document, _solverYieldHook);
    }
    _documents.push_back(document);
    _activeDocument = document;
    _documentsByPath[path] = document;
    // The index expression is there for its side effect: operator[] inserts an empty window list
    // when the path has none.
    _windowsByPath[document->filePath()];
    _subscribeDocument(document);
    auto saving = saveSession();
    co_await saving;
    notifyListeners();
    co_return document;
}

Task<std::shared_ptr<DataEnvironment>> GUIEnvironment::openFile(std::string path) {
    const S texts = appStrings();
    if (isFileOpen(path)) {
        // An open file is handed back with a notice, instead of running into the StateError that
        // createDataEnvironment throws for the same path.
        if (auto existing = getEnvironmentByFilePath(path)) {
            _messages.showInfo(texts.guiEnvFileAlreadyOpen(), texts.guiEnvFileAlreadyOpenDetail());
            co_return existing;
        }
    }
    if (!fileExists(path)) {
        _messages.showError(texts.guiEnvFileNotFound(), texts.guiEnvFileNotFoundDetail(path));
        _messages.showError(texts.guiEnvCannotAccessFile(), texts.guiEnvCannotAccessFileDetail(path, "File not found"));
        // Thrown outside the try below, so a missing file creates no document and does not pass
        // through _reportOpenFailure, which would add another message.
        throw OsFileError("File not found", 2, path);
    }

    std::shared_ptr<DataEnvironment> document;
    // C++ does not allow co_await inside a catch handler. The error is therefore kept here, and
    // the closing, which has to wait, follows after the handler; other methods below use the same
    // pattern.
    std::exception_ptr failure;
    try {
        auto creating = createDataEnvironment(path);
        document = co_await creating;
        auto loading = document->loadFromFile();
        co_await loading;
        _applyEnglishBreakLunchNames(*document, "[openFile]");
        addRecentFile(path);
        _messages.showSuccess(texts.guiEnvFileOpened(), texts.guiEnvFileOpenedDetail(document->metadata().fileName));
        auto saving = saveSession();
        co_await saving;
        if (_usageLogger && !DemoSchool::isIntact(*document->school())) {
            _usageLogger("file_opened", false);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The document was registered before its file was loaded, so a failed load must take it
        // out again. It is null when creation itself threw, and the look-up confirms that the path
        // still belongs to this document. The null context closes it without a question about
        // unsaved changes.
        if (document && getEnvironmentByFilePath(path) == document) {
            auto closing = closeDataEnvironment(document, nullptr);
            co_await closing;
        }
        _reportOpenFailure(failure);
        std::rethrow_exception(failure);
    }
    co_return document;
}

Task<std::shared_ptr<DocumentWindow>> GUIEnvironment::showOpenFile(std::string path) {
    const auto document = getEnvironmentByFilePath(path);
    // A document can be open without a window; opening its file again then gives it one, maximised
    // if no other window exists. A null result means that no window was created.
    if (document && getWindowsForEnvironment(*document).empty()) {
        LogSink::write("GUIEnvironment: " + document->metadata().fileName + " is open without a window; giving it one");
        auto creating = createDocumentWindow(document, WindowType::document, _windows.empty());
        co_return co_await creating;
    }
    _messages.showInfo(appStrings().welcomeScreenFileAlreadyOpen(), std::nullopt);
    co_return nullptr;
}

void GUIEnvironment::_reportOpenFailure(const std::exception_ptr& error) {
    const S texts = appStrings();
    try {
        std::rethrow_exception(error);
    } catch (const OsFileError& e) {
        // Either sign is enough for the permission text: code 13 or the word in the message. Other
        // errors of this type show their own text.
        if (e.code() == 13 || containsPermission(e.what())) {
            _messages.showError(texts.guiEnvPermissionDenied(), texts.guiEnvPermissionDeniedDetail());
        } else {
            _messages.showError(texts.guiEnvFailedToOpenFile(), texts.guiEnvFileSystemErrorDetail(e.what()));
        }
    } catch (const FileSystemError& e) {
        if (containsPermission(e.what())) {
            _messages.showError(texts.guiEnvPermissionDenied(), texts.guiEnvPermissionDeniedDetail());
        } else {
            _messages.showError(texts.guiEnvFailedToOpenFile(), texts.guiEnvFileSystemErrorDetail(e.what()));
        }
    } catch (const FormatError& e) {
        _messages.showError(texts.guiEnvInvalidFileFormat(), texts.guiEnvInvalidFileFormatDetail(e.what()));
    } catch (const TypeError& e) {
        _messages.showError(texts.guiEnvInvalidFileFormat(), texts.guiEnvInvalidFileFormatDetail(e.what()));
    } catch (...) {
        // Takes what no handler above names, including objects not derived from std::exception,
        // for which errorText returns "Unknown error".
        _messages.showError(texts.guiEnvFailedToOpenFile(), texts.guiEnvUnexpectedErrorDetail(errorText(error)));
    }
}

void GUIEnvironment::_applyEnglishBreakLunchNames(DataEnvironment& document, const char* context) {
    // The names come from the English table whatever language the application shows. A failure is
    // only logged, so the opening or restoring around it goes on; context merely marks the log
    // line.
    try {
        const S english = lookupS("en");
        document.applyLocalizedBreakLunchNames(english.sessionBreak(), english.sessionLunch());
    } catch (const std::exception& error) {
        LogSink::write(std::string(context) + " Could not apply localized Break/Lunch names: " + error.what());
    }
}

Task<std::shared_ptr<DocumentWindow>> GUIEnvironment::createDocumentWindow(std::shared_ptr<DataEnvironment> document,
                                                                           WindowType type, bool autoMaximize,
                                                                           OwnedJson configuration) {
    const S texts = appStrings();
    // Indexing makes an empty list for a path that has none, so the count works for a document
    // without windows.
    auto& list = _windowsByPath[document->filePath()];
    if (static_cast<int>(list.size()) >= maxWindowsPerEnvironment) {
        _messages.showWarning(texts.guiEnvWindowLimitReached(),
                              texts.guiEnvWindowLimitReachedDetail(maxWindowsPerEnvironment));
        StateError error("Maximum window count (" + std::to_string(maxWindowsPerEnvironment) +
                         ") reached for this environment");
        LogSink::write(std::string("Window creation failed: ") + error.what());
        // The limit counts this document's windows only. Callers must expect the throw as well as
        // the warning; the session restore counts it as a failed window.
        throw error;
    }
    std::shared_ptr<DocumentWindow> window;
    try {
        window = std::make_shared<DocumentWindow>(document, type, std::move(configuration));
    } catch (const std::exception& error) {
        LogSink::write(std::string("Unexpected error creating window: ") + error.what());
        _messages.showError(texts.guiEnvWindowCreationFailed(), texts.guiEnvWindowCreationFailedDetail(error.what()));
        throw;
    }
    // Both collections must gain the window together: the first drives the session and the canvas
    // checks, the second the limit and the closing of a document.
    _windows.push_back(window);
    _windowsByPath[document->filePath()].push_back(window);
    if (_activeWindow && _activeWindow != window) {
        _activeWindow->setActive(false);
    }
    _activeWindow = window;
    // Activated before its listener is connected further down, so this notification stays inside
    // the new window and the GUI sends its own once the set-up is complete.
    window->setActive(true);
    if (_activeDocument != document) {
        setActiveDataEnvironment(document);
    }
    _windowConnections.emplace(window.get(), window->addListener([this] { notifyListeners(); }));
    notifyListeners();
    LogSink::write("Created window " + window->id() + " for " + document->metadata().fileName);
    auto saving = saveSession();
    co_await saving;
    // Counted after the window was added, so a sole window is maximised even if the caller did not
    // ask for it.
    const bool maximize = autoMaximize || _windows.size() == 1;
    _placeOnCanvas(window->id(), maximize);
    co_return window;
}

// Adds the window now if the canvas has a size; otherwise it sets up two ways back, a canvas
// listener and a timed retry. Whichever finds a valid size first removes the _awaitingCanvas
// entry, and the retry stops when that entry is gone, so the window is added once.
void GUIEnvironment::_placeOnCanvas(const std::string& windowId, bool maximize) {
    // Held weakly so that callbacks do not prolong the flag, but the value has to be tested too: a
    // suspended coroutine may keep the flag alive after this object is gone.
    const auto alive = std::weak_ptr<bool>(_alive);
    if (_canvas.hasValidCanvasSize()) {
        _awaitingCanvas.erase(windowId);
        LogSink::write("GUIEnvironment: Canvas ready, adding window " + windowId + " immediately");
        _canvas.addWindow(windowId);
        if (maximize) {
            // Maximising is posted so that it runs in a later turn of the executor, after the
            // window has been added and this call has returned.
            _executor.post([this, alive, windowId] {
                if (const auto a = alive.lock(); a && *a) {
                    LogSink::write("GUIEnvironment: Maximizing " + windowId +
                                   " (canvas size: " + toString(_canvas.canvasSize()) + ")");
                    _canvas.maximizeWindow(windowId);
                }
            });
        }
        return;
    }
    LogSink::write("GUIEnvironment: Canvas not ready, waiting for layout before adding window " + windowId);
    _awaitCanvas(windowId, maximize);
    // Until the canvas reports a size, also try again every 100 ms while the window is open.
    _executor.postDelayed(std::chrono::milliseconds(100), [this, alive, windowId, maximize] {
        const auto a = alive.lock();
        if (!a || !*a || _awaitingCanvas.count(windowId) == 0) {
            return;
        }
        const bool stillOpen =
            std::any_of(_windows.begin(), _windows.end(), [&](const auto& w) { return w->id() == windowId; });
        if (!stillOpen) {
            // closeDocumentWindow does not touch this map, so the entry of a window closed while
            // waiting is removed here or in the canvas listener, and the listener ends with it.
            _awaitingCanvas.erase(windowId);
            return;
        }
        if (!_canvas.hasValidCanvasSize()) {
            LogSink::write("GUIEnvironment: Canvas still not ready after frame, retrying for window " + windowId);
        }
        // Called even when the size is still invalid: that call keeps the listener already set and
        // posts the next retry.
        _placeOnCanvas(windowId, maximize);
    });
}

void GUIEnvironment::_awaitCanvas(const std::string& windowId, bool maximize) {
    // Each retry passes through here again; without this test every 100 ms would bring another
    // attempt to register the same window.
    if (_awaitingCanvas.count(windowId) != 0) {
        return;
    }
    // The canvas tells its first size right after the layout that found it: placing the window
    // then spares the frames (each laying the canvas out again) until the next retry.
    _awaitingCanvas.emplace(windowId, _canvas.addListener([this, windowId, maximize] {
        if (!_canvas.hasValidCanvasSize()) {
            return;
        }
        const std::string id = windowId;
        const bool toMaximize = maximize;
        // The window may have been closed between the wait and the first layout; adding it then
        // would put an id on the canvas that has no window behind it.
        const bool stillOpen =
            std::any_of(_windows.begin(), _windows.end(), [&](const auto& w) { return w->id() == id; });
        // Ends this listener; the copies above outlive it.
        _awaitingCanvas.erase(id);
        if (!stillOpen) {
            return;
        }
        LogSink::write("GUIEnvironment: Canvas ready after layout, adding window " + id);
        _placeOnCanvas(id, toMaximize);
    }));
}

void GUIEnvironment::setActiveDataEnvironment(const std::shared_ptr<DataEnvironment>& document) {
    if (_activeDocument == document) {
        return;
    }
    _activeDocument = document;
    _subscribeDocument(document);
    // Switching goes through the same step as a change in the document, so the problem list and
    // schedule are replaced before listeners are told. A null document empties both.
    _onDataEnvironmentChanged();
}

void GUIEnvironment::setActiveWindow(const std::shared_ptr<DocumentWindow>& window) {
    if (!window || _activeWindow == window) {
        return;
    }
    if (_activeWindow) {
        _activeWindow->setActive(false);
    }
    _activeWindow = window;
    window->setActive(true);
    // The active document follows the window. _activeWindow is already set, so listeners told of
    // the new document find the matching window.
    if (_activeDocument != window->dataEnvironment()) {
        setActiveDataEnvironment(window->dataEnvironment());
    }
    notifyListeners();
}

void GUIEnvironment::refreshAllWindows() {
    LogSink::write("Refreshing all " + std::to_string(_windows.size()) + " windows...");
    notifyListeners();
    // Walks a copy because a listener may open or close a window during the call, which would
    // invalidate iterators into _windows.
    for (const auto& window : std::vector(_windows)) {
        window->notifyListeners();
    }
}

std::string GUIEnvironment::_normalizeEntityType(const std::string& entityType) {
    if (entityType.empty()) {
        return entityType;
    }
    // The table is asked first because some kinds do not follow the general rule: StudentGroup
    // becomes "group", and StandBy becomes "standby", where the rule would give "stand_by".
    static const std::map<std::string, std::string> known = {
        {"StudentGroup", "group"},
        {"Course", "course"},
        {"Professor", "professor"},
        {"Room", "room"},
        {"Meeting", "meeting"},
        {"StandBy", "standby"},
        {"CourseLecture", "course_lecture"},
        {"GroupLecture", "group_lecture"},
        {"CourseMultiLecture", "course_multi_lecture"},
        {"GroupMultiLecture", "group_multi_lecture"},
        {"CourseSubLecture", "course_sub_lecture"},
        {"GroupSubLecture", "group_sub_lecture"},
    };
    if (const auto it = known.find(entityType); it != known.end()) {
        return it->second;
    }
    // An underscore marks a name that already has the wanted form; it passes unchanged.
    if (entityType.find('_') != std::string::npos) {
        return entityType;
    }
    std::string snake;
    for (std::size_t i = 0; i < entityType.size(); ++i) {
        const char c = entityType[i];
        if (c >= 'A' && c <= 'Z') {
            // Every capital but a leading one gets an underscore before it, so GroupSimpleLecture
            // becomes group_simple_lecture, and a run such as ABC becomes a_b_c.
            if (i != 0) {
                snake += '_';
            }
            snake += static_cast<char>(c - 'A' + 'a');
        } else {
            snake += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return snake;
}

void GUIEnvironment::handleProblemNavigation(const TimetableProblem& problem) {
    if (_windows.empty()) {
        return;
    }
    // The list is not empty at this point, so the first window can stand in when none is active.
    const auto window = _activeWindow ? _activeWindow : _windows.front();
    _canvas.bringToFront(window->id());
    const auto& source = problem.source();
    if (!source) {
        return;
    }
    // The school is recognised by identity, not by value, and is selected as type "school" with a
    // null entity, which setSelection turns into an empty list under that type.
    if (source.get() == window->dataEnvironment()->school().get()) {
        window->setSelection(std::string("school"), nullptr, 1);
        LogSink::write("Navigated to school root in window " + window->id());
        return;
    }
    // The tree's kind of node follows from the object itself: a problem's entity type may name
    // the class ("GroupSimpleLecture") or a session ("MultiSession") where the tree has no node,
    // and the tabs would then stay on the previous object while the title names the new one.
    const auto [entity, treeKind] = _navigationTarget(source);
    if (entity) {
        window->setSelection(treeKind, entity, 1);
        LogSink::write("Navigated to " + treeKind + " (raw: " + source->className() + ") in window " + window->id());
        return;
    }
    // Reached when _navigationTarget knows no kind for the source. The problem's own entity type,
    // or else the class name, is then brought to the tree's spelling and the source selected as it
    // is.
    const std::string raw = problem.entityType().value_or(source->className());
    const std::string kind = _normalizeEntityType(raw);
    window->setSelection(kind, source, 1);
    LogSink::write("Navigated to " + kind + " (raw: " + raw + ") in window " + window->id());
}

std::pair<std::shared_ptr<MVObject>, std::string> GUIEnvironment::_navigationTarget(
    const std::shared_ptr<MVObject>& source) {
    std::shared_ptr<MVObject> entity = source;
    // A session stands for its lecture; a synchronised one (its children in one box) for the
    // lecture of its first child.
    if (const auto session = std::dynamic_pointer_cast<Session>(entity)) {
        // The session's own lecture comes first, the parent lecture only when there is none.
        entity = session->getLecture() ? session->getLecture() : session->getParentLecture();
        if (!entity) {
            if (const auto multi = std::dynamic_pointer_cast<MultiSession>(session)) {
                // The search goes on past children that have neither lecture nor parent lecture,
                // so the first child that yields one decides.
                for (const auto& child : multi->getChildSessions(2)) {
                    entity = child->getLecture() ? child->getLecture() : child->getParentLecture();
                    if (entity) break;
                }
            }
        }
    }
    MVObject* object = entity.get();
    if (object == nullptr) return {nullptr, ""};
    // The typed null pointer only lets the compiler deduce Kind; it is never dereferenced.
    const auto is = [object]<typename Kind>(const Kind*) { return dynamic_cast<Kind*>(object) != nullptr; };
    // The first match wins, and dynamic_cast also accepts an object of a derived class. Where one
    // of these classes derives from another, the derived one must be asked first, so the narrower
    // lecture kinds precede the plain ones and RoomCategory precedes Room; keep that order when
    // adding a kind.
    if (is(static_cast<GroupSubLecture*>(nullptr))) return {entity, "group_sub_lecture"};
    if (is(static_cast<GroupMultiLecture*>(nullptr))) return {entity, "group_multi_lecture"};
    if (is(static_cast<GroupLecture*>(nullptr))) return {entity, "group_lecture"};
    if (is(static_cast<CourseSubLecture*>(nullptr))) return {entity, "course_sub_lecture"};
    if (is(static_cast<CourseMultiLecture*>(nullptr))) return {entity, "course_multi_lecture"};
    if (is(static_cast<CourseLecture*>(nullptr))) return {entity, "course_lecture"};
    if (is(static_cast<StudentGroup*>(nullptr))) return {entity, "group"};
    if (is(static_cast<Course*>(nullptr))) return {entity, "course"};
    if (is(static_cast<Professor*>(nullptr))) return {entity, "professor"};
    if (is(static_cast<RoomCategory*>(nullptr))) return {entity, "roomCategory"};
    if (is(static_cast<Room*>(nullptr))) return {entity, "room"};
    if (is(static_cast<Meeting*>(nullptr))) return {entity, "meeting"};
    if (is(static_cast<StandBy*>(nullptr))) return {entity, "standby"};
    return {nullptr, ""};
}

// ---- Closing, Save As, quitting ----

Task<std::optional<std::string>> GUIEnvironment::promptForUnsavedChanges(ScreenContext& context,
                                                                         const DataEnvironment& document) {
    if (!document.hasUnsavedChanges()) {
        // An empty result means there was nothing to ask, which differs from "cancel". Callers
        // test for "cancel" and "save", so they go on without saving, as they do for "discard".
        co_return std::nullopt;
    }
    const S texts = appStrings();
    ChoiceDialog dialog{texts.guiEnvUnsavedChangesTitle(),
                        texts.guiEnvUnsavedChangesMessage(document.metadata().fileName),
                        {{texts.cancel(), "cancel"}, {texts.guiEnvDiscard(), "discard"}, {texts.save(), "save"}}};
    auto asking = context.showChoiceDialog(std::move(dialog));
    const std::optional<std::string> answer = co_await asking;
    // A question closed without an answer (Escape, the window closed) loses nothing: Cancel.
    co_return answer.value_or("cancel");
}

Task<void> GUIEnvironment::closeDataEnvironment(std::shared_ptr<DataEnvironment> document, ScreenContext* context) {
    const auto alive = _alive;
    // A null context closes without asking, which openFile uses to remove a document whose load
    // failed.
    if (context != nullptr) {
        auto asking = promptForUnsavedChanges(*context, *document);
        const std::optional<std::string> answer = co_await asking;
        // The question may stay open for long; if this object went away meanwhile, no member may
        // be touched, and only the copied flag can tell.
        if (!*alive) {
            co_return;
        }
        if (answer == "cancel") {
            co_return;
        }
        if (answer == "save") {
            if (needsSaveAs(*document)) {
                // Save As puts a replacement into the same slot of _documents. The index taken
                // beforehand leads to it, so the steps below close the replacement and not the old
                // document, which is already released.
                const auto position = std::find(_documents.begin(), _documents.end(), document) - _documents.begin();
                auto savingAs = saveDocumentAs(document);
                if (!co_await savingAs) {
                    co_return;
                }
                if (position < static_cast<std::ptrdiff_t>(_documents.size())) {
                    document = _documents[static_cast<std::size_t>(position)];
                }
            } else {
                std::exception_ptr failure;
                try {
                    auto saving = document->saveToFile();
                    co_await saving;
                } catch (...) {
                    failure = std::current_exception();
                }
                if (failure) {
                    const S texts = appStrings();
                    _messages.showError(texts.guiEnvSaveFailed(), texts.guiEnvSaveFailedDetail(errorText(failure)));
                    // A failed save keeps the document and its windows open, so the changes are
                    // not lost with them.
                    co_return;
                }
            }
        }
    }
    // Called after the last point where the user can back out and before the first window goes.
    if (_documentClosingHook) {
        _documentClosingHook();
    }
    const auto windows = getWindowsForEnvironment(*document);
    for (const auto& window : windows) {
        auto closing = closeDocumentWindow(window);
        co_await closing;
    }
    _removeDocument(document);
    // Chosen after the removal, so the closing document cannot be picked again; the last one in
    // the list takes over, or null when none is left.
    if (_activeDocument == document) {
        setActiveDataEnvironment(_documents.empty() ? nullptr : _documents.back());
    }
    auto saving = saveSession();
    co_await saving;
    notifyListeners();
    // Comes last because it may wait for a solver run or a check. By then the lists, the saved
    // session and the listeners have let go of the document.
    auto releasing = _release(document);
    co_await releasing;
}

void GUIEnvironment::_removeDocument(const std::shared_ptr<DataEnvironment>& document) {
    if (const auto it = _documentsByPath.find(document->filePath());
        it != _documentsByPath.end() && it->second == document) {
        _documentsByPath.erase(it);
    }
    _windowsByPath.erase(document->filePath());
    std::erase(_documents, document);
    _unsubscribeDocument(document.get());
}

Task<void> GUIEnvironment::_release(std::shared_ptr<DataEnvironment> document) {
    // A running solve must end before the document goes, so it never writes into a closed one.
    auto stopping = document->stopSolverRun();
    co_await stopping;
    // Disposal is also what ends a running check: its yield hook reads isDisposed after each pump
    // and throws, and the loop below waits for that.
    document->dispose();
    // A check that gave way to the window (where the user closed the document) ends at its next
    // yield; the document is kept until its walk is over.
    Executor& executor = _executor;
    while (document->isValidating()) co_await sleepFor(executor, std::chrono::milliseconds(10));
}

Task<void> GUIEnvironment::closeDocumentWindow(std::shared_ptr<DocumentWindow> window) {
    _canvas.removeWindow(window->id());
    // The window leaves the canvas, the path list, the main list and the connections before it is
    // disposed, so nothing here can reach a disposed window through them.
    if (const auto it = _windowsByPath.find(window->dataEnvironment()->filePath()); it != _windowsByPath.end()) {
        std::erase(it->second, window);
    }
    std::erase(_windows, window);
    _windowConnections.erase(window.get());
    if (_activeWindow == window) {
        // Taken from the list after the erase above; the last window in it becomes active, or
        // none.
        _activeWindow = _windows.empty() ? nullptr : _windows.back();
        if (_activeWindow) {
            _activeWindow->setActive(true);
        }
    }
    window->dispose();
    auto saving = saveSession();
    co_await saving;
    notifyListeners();
}

Task<void> GUIEnvironment::requestCloseWindow(ScreenContext& context, std::shared_ptr<DocumentWindow> window) {
    const auto windows = getWindowsForEnvironment(*window->dataEnvironment());
    // With a second window the document stays open, so nothing needs asking. Closing the only one
    // closes the document, and the context is passed on for the question about unsaved changes.
    if (windows.size() >= 2) {
        auto closing = closeDocumentWindow(window);
        co_await closing;
        co_return;
    }
    auto closing = closeDataEnvironment(window->dataEnvironment(), &context);
    co_await closing;
}

std::string GUIEnvironment::suggestedSaveName(const DataEnvironment& document) {
    const std::string& fileName = document.metadata().fileName;
    // rfind with start position 0 can match only at the front, so this tests the prefix. A name
    // without it is proposed unchanged.
    if (fileName.rfind("untitled_", 0) != 0) {
        return fileName;
    }
    const std::string schoolName = document.school()->getName();
    if (schoolName.empty()) {
        return "timetable.mvx";
    }
    std::string suggestion;
    for (const char c : schoolName) {
        const auto u = static_cast<unsigned char>(c);
        // The 0x80 test drops each byte of a non-ASCII UTF-8 character before std::isalnum sees
        // it. "High School #2" becomes "High_School_2.mvx": spaces turn into underscores and the #
        // is dropped.
        if (u < 0x80 && (std::isalnum(u) || c == '_' || c == '-')) {
            suggestion += c;
        } else if (c == ' ') {
            suggestion += '_';
        } else if (u < 0x80 && std::isspace(u)) {
            suggestion += c;
        }
    }
    return suggestion + ".mvx";
}

bool GUIEnvironment::needsSaveAs(const DataEnvironment& document) const {
    // A file the user picked in Save As counts as the document's own even if it lies where
    // temporary files do. Without the second test each save of such a document would open the
    // dialog again.
    return DataEnvironment::isTemporaryFilePath(document.filePath()) && _chosenFiles.count(document.filePath()) == 0;
}

Task<bool> GUIEnvironment::saveDocumentAs(std::shared_ptr<DataEnvironment> document) {
    const auto alive = _alive;
    // A document with a file of its own opens the dialog in that file's folder.
    std::string proposal = suggestedSaveName(*document);
    const std::string& current = document->filePath();
    if (!needsSaveAs(*document) && !current.empty() && current.front() == '/') {
        const auto slash = current.find_last_of('/');
        // The slash needs care at the root: for "/a.mvx" the folder is "/" itself and no second
        // slash is added, while "/home/a.mvx" gives "/home" plus "/".
        proposal = current.substr(0, slash == 0 ? 1 : slash) + (slash == 0 ? "" : "/") + proposal;
    }
    // The content goes into the dialog call together with the proposed name, so no separate save
    // follows.
    auto picking = _fileDialogService.saveDocumentAs(proposal, document->saveAsEnvelope());
    const std::optional<SaveAsResult> result = co_await picking;
    // Without a result the old document stays in place, untouched. Callers take false as the sign
    // to stop closing or quitting.
    if (!*alive || !result) {
        co_return false;
    }
    const std::string& newPath = result->path;
    // Recorded before the replacement is built, so needsSaveAs is already false for it when it
    // first appears in the lists.
    _chosenFiles.insert(newPath);
    DocumentMetadata metadata = document->metadata().copy();
    metadata.fileName = lastPathComponent(newPath);
    metadata.filePath = newPath;
    // The new document receives the old one's school instead of reading the file back, and a
    // metadata copy that carries the new name and path.
    auto replacement = std::make_shared<DataEnvironment>(_executor, newPath, document->school(), metadata);
    // Repeats the set-up from createDataEnvironment, because the engine and the hooks belong to
    // one document and do not come along with the school.
    ValidationSetup::configure(*replacement);
    if (!_solverYieldHook.doesNothing()) {
        replacement->setSolverYieldHook(_solverYieldHook);
        installCheckYieldHook(*replacement, _solverYieldHook);
    }
    // The solver's unconfirmed placements were written with the file; they stay to be confirmed.
    if (document->hasPendingSolution()) {
        replacement->adoptAutolocatedAsPendingSolution();
    }
    auto replacing = replaceDataEnvironment(document, replacement);
    co_await replacing;
    // The back-up is discarded and the old document released only after the swap, when windows and
    // lists already point to the replacement.
    auto discarding = document->discardBackup();
    co_await discarding;
    _messages.showSuccess(appStrings().guiEnvSavedAs(lastPathComponent(newPath)), std::nullopt);
    auto releasing = _release(document);
    co_await releasing;
    co_return true;
}

Task<void> GUIEnvironment::replaceDataEnvironment(std::shared_ptr<DataEnvironment> oldDocument,
                                                  std::shared_ptr<DataEnvironment> newDocument) {
    DeveloperLog::trace("=== GUIEnvironment.replaceDataEnvironment() START ===");
    // Collected first and moved afterwards: each move notifies the window's listeners, and one of
    // them could change _windows during the walk.
    std::vector<std::shared_ptr<DocumentWindow>> moved;
    for (const auto& window : _windows) {
        if (window->dataEnvironment() == oldDocument) {
            moved.push_back(window);
        }
    }
    for (const auto& window : moved) {
        window->updateDataEnvironment(newDocument);
    }
    // Erased before the new entry is written. When both documents have the same path, the other
    // order would delete the list just stored.
    _windowsByPath.erase(oldDocument->filePath());
    _windowsByPath[newDocument->filePath()] = moved;
    if (const auto it = _documentsByPath.find(oldDocument->filePath());
        it != _documentsByPath.end() && it->second == oldDocument) {
        _documentsByPath.erase(it);
    }
    _documentsByPath[newDocument->filePath()] = newDocument;
    // The replacement takes the same slot, and callers depend on it: closing, quitting and the
    // back-up restore find the new document by the index of the old one.
    if (const auto it = std::find(_documents.begin(), _documents.end(), oldDocument); it != _documents.end()) {
        *it = newDocument;
    } else {
        LogSink::write("    - warning: Old environment not found in list!");
    }
    _unsubscribeDocument(oldDocument.get());
    _subscribeDocument(newDocument);
    const bool activeWasMoved = _activeWindow && std::find(moved.begin(), moved.end(), _activeWindow) != moved.end();
    // Three signs that the active document has to follow: it is the old one, it has the old path,
    // or the active window was among those moved.
    if (_activeDocument == oldDocument || (_activeDocument && _activeDocument->filePath() == oldDocument->filePath()) ||
        activeWasMoved) {
        _activeDocument = newDocument;
    }
    addRecentFile(newDocument->filePath());
    auto saving = saveSession();
    co_await saving;
    notifyListeners();
    DeveloperLog::trace("=== GUIEnvironment.replaceDataEnvironment() COMPLETE ===");
}

Task<bool> GUIEnvironment::canQuitApplication(ScreenContext& context) {
    const auto alive = _alive;
    const S texts = appStrings();
    // Documents handled in the first stage are kept here so that the second does not ask about
    // them again.
    std::vector<std::shared_ptr<DataEnvironment>> settled;

    // Stage 1: the solver's unconfirmed placements.
    for (std::size_t i = 0; i < _documents.size(); ++i) {
        // The loop goes by index and holds its own pointer, because Save As exchanges the element
        // in _documents while this coroutine is suspended.
        auto document = _documents[i];
        if (!document->hasPendingSolution()) {
            continue;
        }
        if (!context.isMounted()) {
            // With no screen to ask on, the placements cannot be decided, so the quit is refused.
            co_return false;
        }
        const std::string fileName = document->metadata().fileName;
        ChoiceDialog dialog{
            texts.guiEnvPendingSolverTitle(),
            texts.guiEnvPendingSolverMessage(fileName),
            {{texts.cancel(), "cancel"}, {texts.guiEnvIgnore(), "ignore"}, {texts.guiEnvFixAndSave(), "fix"}}};
        auto asking = context.showChoiceDialog(std::move(dialog));
        const std::optional<std::string> answer = co_await asking;
        if (!*alive) {
            co_return false;
        }
        if (answer == "fix") {
            LogSink::write("GUIEnvironment: User chose to fix the solver's sessions in " + fileName);
            document->applyPendingSolution();
        } else if (answer == "ignore") {
            LogSink::write("GUIEnvironment: User chose to ignore the solver's sessions in " + fileName);
            document->discardPendingSolution();
        } else {
            LogSink::write("GUIEnvironment: User cancelled quit at the solver's sessions of " + fileName);
            co_return false;
        }
        // A never-saved document has no file of its own to save to: Save As, as for unsaved work.
        if (needsSaveAs(*document)) {
            auto savingAs = saveDocumentAs(document);
            if (!co_await savingAs) {
                co_return false;
            }
            // The replacement has to go into settled, not the old document: the second stage
            // compares pointers taken from _documents and would otherwise ask again.
            document = i < _documents.size() ? _documents[i] : document;
        } else {
            auto saving = document->saveToFile();
            co_await saving;
        }
        settled.push_back(document);
    }

    // Stage 2: unsaved documents.
    std::vector<std::shared_ptr<DataEnvironment>> unsaved;
    // The unsaved documents are gathered before the first question, since a Save As in the loop
    // below changes _documents.
    for (const auto& document : _documents) {
        if (document->hasUnsavedChanges() && std::find(settled.begin(), settled.end(), document) == settled.end()) {
            unsaved.push_back(document);
        }
    }
    for (const auto& document : unsaved) {
        const std::string fileName = document->metadata().fileName;
        auto asking = promptForUnsavedChanges(context, *document);
        const std::optional<std::string> answer = co_await asking;
        if (!*alive) {
            co_return false;
        }
        if (answer == "cancel") {
            LogSink::write("GUIEnvironment: User cancelled quit at " + fileName);
            co_return false;
        }
        // Also taken when there was nothing to ask, for instance because the document was saved
        // while an earlier question was open.
        if (answer != "save") {
            LogSink::write("GUIEnvironment: User chose to discard changes in " + fileName);
            continue;
        }
        if (needsSaveAs(*document)) {
            auto savingAs = saveDocumentAs(document);
            if (!co_await savingAs) {
                co_return false;
            }
            continue;
        }
        std::exception_ptr failure;
        try {
            auto saving = document->saveToFile();
            co_await saving;
            LogSink::write("GUIEnvironment: Saved " + fileName);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            continue;
        }
        _messages.show(MessageType::error, texts.guiEnvSaveFailed(),
                       texts.guiEnvSaveFailedNamedDetail(fileName, errorText(failure)), std::chrono::seconds(10));
        ChoiceDialog dialog{texts.guiEnvSaveFailedTitle(),
                            texts.guiEnvSaveFailedMessage(fileName),
                            {{texts.guiEnvCancelQuit(), "cancel"}, {texts.guiEnvQuitAnyway(), "quit"}}};
        auto confirming = context.showChoiceDialog(std::move(dialog));
        const std::optional<std::string> quitAnyway = co_await confirming;
        // Only an explicit "quit" goes on after a failed save; a dialog closed without an answer
        // keeps the application running.
        if (quitAnyway != "quit") {
            co_return false;
        }
    }
    co_return true;
}

// ---- Window session and back-up restore ----

Task<void> GUIEnvironment::saveSession() {
    // Returns silently, so the many callers need no test of their own after a start without a
    // store.
    if (!_preferences.isInitialized()) {
        co_return;
    }
    try {
        SessionState state;
        state.savedAt = _executor.clock().wallNow();
        for (const auto& document : _documents) {
            state.openFilePaths.push_back(document->filePath());
        }
        if (_activeDocument) {
            state.activeFilePath = _activeDocument->filePath();
        }
        for (const auto& window : _windows) {
            WindowState windowState;
            windowState.windowId = window->id();
            // A window refers to its document by file path; the restore uses that path to look up
            // the reopened document.
            windowState.dataEnvironmentFilePath = window->dataEnvironment()->filePath();
            windowState.windowType = window->windowType();
            windowState.configuration = window->configuration();
            windowState.viewState = window->viewState();
            windowState.savedAt = state.savedAt;
            state.windowStates.push_back(std::move(windowState));
        }
        if (_activeWindow) {
            state.activeWindowId = _activeWindow->id();
        }
        nlohmann::ordered_json preferences;
        // Read back by restoreLastSession, where false ends the restore without a message.
        preferences["sessionRestorationEnabled"] = sessionRestorationEnabled;
        preferences["maxWindowsPerEnvironment"] = maxWindowsPerEnvironment;
        state.preferences = preferences;
        _preferences.saveSession(state);
        LogSink::write("Session saved: " + std::to_string(state.openFilePaths.size()) + " files, " +
                       std::to_string(state.windowStates.size()) + " windows");
    } catch (const std::exception& error) {
        // Shown and logged but not thrown, so opening, closing or replacing a document goes on
        // when its session save fails.
        LogSink::write(std::string("saveSession error: ") + error.what());
        const S texts = appStrings();
        _messages.showError(texts.guiEnvFailedToSaveSession(), texts.guiEnvFailedToSaveSessionDetail(error.what()));
    }
}

Task<bool> GUIEnvironment::restoreLastSession() {
    const S texts = appStrings();
    std::exception_ptr unexpected;
    try {
        // Held in a local copy for the whole restore: openFile and createDocumentWindow save the
        // session themselves and so overwrite the stored one while the loops below still need it.
        const std::optional<SessionState> session = _preferences.loadSession();
        if (!session) {
            _messages.showWarning(texts.guiEnvSessionDataCleared(), texts.guiEnvSessionDataClearedDetail());
            co_return false;
        }
        if (session->preferences) {
            const auto& preferences = session->preferences.get();
            if (const auto it = preferences.find("sessionRestorationEnabled"); it != preferences.end()) {
                if (!it->is_boolean()) {
                    throw TypeError("sessionRestorationEnabled is not a bool");
                }
                if (!it->get<bool>()) {
                    co_return false;
                }
            }
        }
        int found = 0;
        int missing = 0;
        int corrupted = 0;
        // The map answers look-ups by path but iterates in sorted order; the vector keeps the
        // order of the session, which the fallback windows below follow.
        std::map<std::string, std::shared_ptr<DataEnvironment>> reopened;
        std::vector<std::shared_ptr<DataEnvironment>> reopenedInOrder;
        for (const auto& path : session->openFilePaths) {
            if (!fileExists(path)) {
                ++missing;
                LogSink::write("GUIEnvironment: File not found: " + path + ", skipping");
                continue;
            }
            std::exception_ptr failure;
            std::shared_ptr<DataEnvironment> document;
            try {
                // openFile shows its own messages and takes a half-opened document out again, so a
                // failure here only has to be counted.
                auto opening = openFile(path);
                document = co_await opening;
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) {
                ++corrupted;
                try {
                    std::rethrow_exception(failure);
                } catch (const FormatError& e) {
                    LogSink::write("GUIEnvironment: Corrupted file " + path + ": " + e.what());
                } catch (...) {
                    LogSink::write("GUIEnvironment: Error opening file " + path + ": " + errorText(failure));
                }
                continue;
            }
            // A path listed twice gets the same document back from openFile. It enters the order
            // list once, or the fallback would give it two windows.
            if (!reopened.count(path)) {
                reopenedInOrder.push_back(document);
            }
            reopened[path] = document;
            ++found;
        }
        if (found == 0) {
            // Without this the next start would try the same unusable session again.
            _preferences.clearSession();
            _messages.showWarning(texts.guiEnvSessionRestorationIncomplete(),
                                  texts.guiEnvSessionRestorationIncompleteDetail());
            co_return false;
        }
        int restored = 0;
        int failed = 0;
        for (const auto& state : session->windowStates) {
            const auto it = reopened.find(state.dataEnvironmentFilePath);
            if (it == reopened.end()) {
                ++failed;
                LogSink::write("GUIEnvironment: Skipping window, environment not restored: " +
                               state.dataEnvironmentFilePath);
                continue;
            }
            std::exception_ptr failure;
            try {
                auto creating = createDocumentWindow(it->second, state.windowType, false, state.configuration);
                const auto window = co_await creating;
                if (state.viewState && state.viewState.get().is_object()) {
                    // A view state that does not fit costs only that state: the window stays open
                    // and counts as restored. The value is wrapped in an object because
                    // restoreState looks for it under the key "viewState".
                    try {
                        nlohmann::ordered_json viewState;
                        viewState["viewState"] = state.viewState.get();
                        window->restoreState(viewState);
                    } catch (const std::exception& error) {
                        LogSink::write("GUIEnvironment: Could not restore view state for window " + window->id() +
                                       ": " + error.what());
                    }
                }
                ++restored;
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) {
                ++failed;
                LogSink::write("GUIEnvironment: Error restoring window " + state.windowId + ": " + errorText(failure));
            }
        }
        // If no saved window came back, each reopened document gets a default one, so no document
        // stays open unseen. Earlier failures remain counted, and the result is then reported as
        // partial.
        if (restored == 0) {
            for (const auto& document : reopenedInOrder) {
                try {
                    auto creating = createDocumentWindow(document, WindowType::document, true);
                    co_await creating;
                    ++restored;
                } catch (...) {
                    ++failed;
                }
            }
        }
        if (session->activeFilePath) {
            // An active file that was not reopened is passed over, and the active document stays
            // as the window creation left it.
            if (const auto it = reopened.find(*session->activeFilePath); it != reopened.end()) {
                setActiveDataEnvironment(it->second);
            }
        }
        if (session->activeWindowId && !_windows.empty()) {
            auto target = _windows.front();
            for (const auto& window : _windows) {
                if (window->id() == *session->activeWindowId) {
                    target = window;
                }
            }
            setActiveWindow(target);
        }
        LogSink::write("GUIEnvironment: Session restoration complete. Files: " + std::to_string(found) + " found, " +
                       std::to_string(missing) + " missing, " + std::to_string(corrupted) + " corrupted. Windows: " +
                       std::to_string(restored) + " restored, " + std::to_string(failed) + " failed.");
        if (missing == 0 && corrupted == 0 && failed == 0) {
            _messages.showSuccess(texts.welcomeScreenSessionRestored(),
                                  texts.guiEnvSessionRestoredDetail(found, restored));
            co_return true;
        }
        // Gaps still count as success. With 2 files found, 1 missing and 3 windows restored, the
        // warning names the missing file and the result is true; false remains for the case
        // without a single window.
        if (found > 0 && restored > 0) {
            std::vector<std::string> issues;
            if (missing > 0) issues.push_back(texts.guiEnvIssueFilesNotFound(missing));
            if (corrupted > 0) issues.push_back(texts.guiEnvIssueFilesCorrupted(corrupted));
            if (failed > 0) issues.push_back(texts.guiEnvIssueWindowsFailed(failed));
            std::string joined;
            for (const auto& issue : issues) {
                joined += (joined.empty() ? "" : ", ") + issue;
            }
            _messages.showWarning(texts.guiEnvSessionPartiallyRestored(),
                                  texts.guiEnvSessionPartiallyRestoredDetail(found, restored, joined));
            co_return true;
        }
        _messages.showError(texts.guiEnvSessionRestorationFailed(), texts.guiEnvSessionRestorationFailedDetail());
        co_return false;
    } catch (...) {
        unexpected = std::current_exception();
    }
    // Only the catch leads here, as each path through the try returns; unexpected is therefore
    // set, which errorText requires.
    LogSink::write("GUIEnvironment: Session restoration failed: " + errorText(unexpected));
    _messages.showError(texts.guiEnvSessionRestorationFailed(),
                        texts.guiEnvSessionRestorationFailedErrorDetail(errorText(unexpected)));
    co_return false;
}

Task<std::shared_ptr<DataEnvironment>> GUIEnvironment::promptForRestore(ScreenContext& context,
                                                                        std::shared_ptr<DataEnvironment> document,
                                                                        bool silent) {
    auto checking = document->checkForBackup();
    const bool hasBackup = co_await checking;
    // On an unmounted screen the back-up is neither restored nor discarded, and the document is
    // returned as it is.
    if (!hasBackup || !context.isMounted()) {
        co_return document;
    }
    const S texts = appStrings();
    // The preset answer is what silent mode acts on: it restores without asking.
    std::optional<std::string> answer = std::string("restore");
    if (!silent) {
        ChoiceDialog dialog{texts.guiEnvRestoreBackupTitle(),
                            texts.guiEnvRestoreBackupMessage(document->metadata().fileName),
                            {{texts.guiEnvDiscardBackup(), "discard"},
                             {texts.guiEnvIgnore(), "ignore"},
                             {texts.platformHeaderIconsRestore(), "restore"}}};
        auto asking = context.showChoiceDialog(std::move(dialog));
        // A dialog closed without an answer matches neither branch below, so it works like
        // "ignore" and the back-up is kept.
        answer = co_await asking;
    }
    if (answer == "restore") {
        auto restoring = document->restoreBackup();
        co_await restoring;
        _applyEnglishBreakLunchNames(*document, "[restoreBackup]");
        _messages.showSuccess(texts.guiEnvRestored(), texts.guiEnvRestoredFromBackup());
        if (context.isMounted()) {
            // Save As puts a new document for the new path in this one's place; that one is
            // what the caller shows from here on.
            const auto position = std::find(_documents.begin(), _documents.end(), document) - _documents.begin();
            auto savingAs = saveDocumentAs(document);
            // If the Save As is called off, the restored document itself is returned at the end
            // and keeps its old path.
            if (co_await savingAs && position < static_cast<std::ptrdiff_t>(_documents.size())) {
                co_return _documents[static_cast<std::size_t>(position)];
            }
        }
    } else if (answer == "discard") {
        auto discarding = document->discardBackup();
        co_await discarding;
    }
    co_return document;
}

}  // namespace morvalen
