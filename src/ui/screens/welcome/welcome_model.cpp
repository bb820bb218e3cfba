/*
 * Carries out the welcome screen's actions as coroutines, between the dialogs, the file picker and
 * the GUI environment. start loads the version and the recent files, and the latter may lead on to
 * the recovery question. The actions that open or create a document obtain a data environment
 * first and then a window for it, and report the outcome in the messages panel. _shown guards that
 * feedback, since the screen may be gone by the time an awaited step ends. Each task holds a
 * shared pointer to the model, so the model must be owned by a shared_ptr before any of them runs.
 */
#include "ui/screens/welcome/welcome_model.h"

#include <nlohmann/json.hpp>

#include "app/startup_services.h"
#include "config/demo_school.h"
#include "config/demo_school_builder.h"
#include "environment/data_environment.h"
#include "environment/gui_environment.h"
#include "exceptions/errors.h"
#include "interfaces/open_file_picker.h"
#include "interfaces/usage_event_service.h"
#include "objects/school.h"
#include "persistence/application_factory.h"
#include "persistence/atomic_file.h"
#include "persistence/document_file.h"
#include "services/auth/auth_service.h"
#include "services/auth/auth_state.h"
#include "services/localization/app_strings.h"
#include "ui/screens/welcome/welcome_dialogs.h"
#include "utils/developer_log.h"
#include "utils/error_logger.h"

namespace morvalen {

namespace {

constexpr const char* component = WelcomeScreenModel::logComponent;

// The suggestion is appended as a paragraph of its own, and only if the logger has one for this
// error.
std::string withSuggestion(const std::exception_ptr& error, bool useSuggestion) {
    std::string text = ErrorLogger::getUserFriendlyMessage(error);
    if (useSuggestion) {
        if (const auto suggestion = ErrorLogger::getActionableSuggestion(error)) {
            text += "\n\n" + *suggestion;
        }
    }
    return text;
}

}  // namespace

WelcomeScreenModel::WelcomeScreenModel(WelcomeEnvironment environment) : _env(std::move(environment)) {}

bool WelcomeScreenModel::hasSessionToRestore() const {
    return _env.gui->hasSessionToRestore();
}

std::string WelcomeScreenModel::friendlyDescription(const std::exception_ptr& error, bool useSuggestion) {
    return withSuggestion(error, useSuggestion);
}

std::string WelcomeScreenModel::openErrorBody(const std::exception_ptr& error, bool useSuggestion) {
    // The raw text goes into the error dialog only; the messages panel gets the friendly
    // description without it.
    return withSuggestion(error, useSuggestion) + "\n\nRaw error: " + ErrorLogger::errorText(error);
}

// Neither task is awaited, so start returns without their results; listeners hear of each one
// separately. It cannot be called from the constructor, where shared_from_this does not work yet.
void WelcomeScreenModel::start() {
    startTask(loadAppInfo());
    startTask(loadRecentFiles());
}

Task<void> WelcomeScreenModel::loadAppInfo() {
    // Keeps the model alive until the coroutine ends, even if the screen drops its own reference
    // meanwhile.
    auto self = shared_from_this();
    std::optional<std::string> version;
    try {
        if (_env.readVersion) {
            version = _env.readVersion();
        }
        if (!version) {
            // A missing version is thrown so that it shares the logging and the fallback of a
            // reader that fails.
            throw StateError("Package information is not available");
        }
    } catch (...) {
        ErrorLogger::logError(component, "loadAppInfo", std::current_exception());
        version = "1.0.0";
    }
    _version = *version;
    notifyListeners();
    co_return;
}

Task<void> WelcomeScreenModel::loadRecentFiles() {
    auto self = shared_from_this();
    DeveloperLog::trace("=== WelcomeScreen._loadRecentFiles() CALLED ===");
    auto files = _env.gui->getRecentFiles();
    if (DeveloperLog::enabled()) {
        std::string joined;
        for (const auto& file : files) joined += (joined.empty() ? "" : ", ") + file;
        DeveloperLog::trace("  Loaded " + std::to_string(files.size()) + " recent files: [" + joined + "]");
    }
    _recentFiles = files;
    // Listeners get the list before the recovery check starts, so the recent files do not wait for
    // the user's answer to its dialog.
    notifyListeners();
    DeveloperLog::trace("  State updated with recent files");
    if (_shown && !files.empty()) {
        startTask(checkForRecoverableFiles(files));
    }
    co_return;
}

// Asks once about all the recoverable files among the given documents, then records the answer and
// recovers if the user agreed. It ends without asking when there is nothing to recover, the screen
// is gone or there are no dialogs.
Task<void> WelcomeScreenModel::checkForRecoverableFiles(std::vector<std::string> documents) {
    auto self = shared_from_this();
    auto& preferences = _env.gui->preferencesService();
    const RecoveryCheck check = WelcomeRecovery::findRecoverable(preferences, documents);
    if (check.recoverable.empty() || !_shown || !_env.dialogs) {
        co_return;
    }
    std::string joined;
    for (const auto& file : check.recoverable) joined += (joined.empty() ? "" : ", ") + file;
    ErrorLogger::logDebug(component,
                          "Found " + std::to_string(check.recoverable.size()) + " recoverable files: [" + joined + "]");
    const S texts = appStrings();
    auto asking = _env.dialogs->askRecovery(texts.welcomeScreenUnsavedWorkFoundTitle(),
                                            WelcomeRecovery::dialogLines(texts, check.recoverable));
    const std::optional<bool> answer = co_await asking;
    // An empty optional means the dialog was dismissed; unlike false, which is Ignore, it leaves
    // no recorded answer. _shown is read again because the screen may have closed while the dialog
    // was up.
    if (!answer || !_shown) {
        co_return;
    }
    // Recorded for Recover and Ignore alike, and before the recovery begins, so the record does
    // not depend on how the recovery goes.
    WelcomeRecovery::recordAnswer(preferences, check);
    if (*answer && _env.screen != nullptr) {
        auto recovering =
            WelcomeRecovery::recover(*_env.gui, *_env.screen, check.recoverable, [self] { return self->_shown; });
        co_await recovering;
    }
}

Task<void> WelcomeScreenModel::openFile() {
    auto self = shared_from_this();
    const S texts = appStrings();
    // Holds whatever the try block throws, so that logging and user feedback happen in one place
    // after it. It stays null on success and on the early returns.
    std::exception_ptr failure;
    try {
        ErrorLogger::logDebug(component, "Opening file picker");
        if (_env.picker == nullptr) {
            throw StateError("File picker not available");
        }
        auto picking = _env.picker->pickOpenPath(texts.welcomeScreenOpenTimetableFile(), "Morvalen Timetable", {"mvx"});
        const auto path = co_await picking;
        // Cancelling is a normal end: it is logged but shows nothing to the user.
        if (!path || path->empty()) {
            ErrorLogger::logDebug(component, "File picker cancelled");
            co_return;
        }
        ErrorLogger::logInfo(component, "Selected file: " + *path);
        // Checked before opening, so a document that is already open does not get a second
        // environment and window.
        if (_env.gui->isFileOpen(*path)) {
            ErrorLogger::logWarning(component, "File is already open: " + *path);
            if (_shown) {
                _env.gui->messagesPanel().showInfo(texts.welcomeScreenFileAlreadyOpen(), std::nullopt);
            }
            co_return;
        }
        auto opening = _openPath(*path, false);
        co_await opening;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        ErrorLogger::logError(component, "openFile", failure);
        if (_shown) {
            // The failure is shown twice: the dialog carries the raw error as well, and the panel
            // message remains with the friendly text. Both are skipped once the screen is gone.
            if (_env.dialogs) _env.dialogs->showOpenError(openErrorBody(failure, true));
            _env.gui->messagesPanel().showError(texts.welcomeScreenErrorOpeningFile(),
                                                friendlyDescription(failure, true));
        }
    }
}

// Works like openFile with the path already known, so there is no picker step. Its error texts
// leave out the suggestion, as the false arguments below show.
Task<void> WelcomeScreenModel::openRecentFile(std::string path) {
    auto self = shared_from_this();
    const S texts = appStrings();
    ErrorLogger::logDebug(component, "Opening recent file: " + path);
    if (_env.gui->isFileOpen(path)) {
        ErrorLogger::logInfo(component, "File is already open: " + path);
        _env.gui->messagesPanel().showInfo(texts.welcomeScreenFileAlreadyOpen(), std::nullopt);
        co_return;
    }
    std::exception_ptr failure;
    try {
        auto opening = _openPath(path, true);
        co_await opening;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        ErrorLogger::logError(component, "openRecentFile", failure);
        if (_shown) {
            if (_env.dialogs) _env.dialogs->showOpenError(openErrorBody(failure, false));
            _env.gui->messagesPanel().showError(texts.welcomeScreenErrorOpeningFile(),
                                                friendlyDescription(failure, false));
        }
    }
}

// The shared path of openFile and openRecentFile: open, offer a restore, then create the window.
// It catches nothing itself; an exception passes through the co_await to the caller, which reports
// it.
Task<void> WelcomeScreenModel::_openPath(std::string path, bool) {
    auto self = shared_from_this();
    auto opening = _env.gui->openFile(path);
    auto document = co_await opening;
    ErrorLogger::logInfo(component, "File opened successfully");
    // Save As of a restored back-up puts another document in its place.
    auto current = document;
    // The restore prompt needs a visible screen. Without one the document is kept as opened, and
    // its window is still created below.
    if (_shown && _env.screen != nullptr) {
        auto restoring = _env.gui->promptForRestore(*_env.screen, document);
        current = co_await restoring;
    }
    auto creating = _env.gui->createDocumentWindow(current, WindowType::document, true);
    co_await creating;
    ErrorLogger::logInfo(component, "Document window created");
    if (_shown) {
        // The name comes from current and not document, so after a Save As the message names the
        // file that the window really shows.
        _env.gui->messagesPanel().showSuccess(appStrings().welcomeScreenOpenedFile(current->metadata().fileName),
                                              std::nullopt);
    }
}

// Uses the stored school name if there is one. Otherwise it asks for a name and saves it, and only
// then creates the document on a temporary path.
Task<void> WelcomeScreenModel::newDocument() {
    auto self = shared_from_this();
    const S texts = appStrings();
    std::exception_ptr failure;
    try {
        ErrorLogger::logDebug(component, "Creating new document");
        // A name that was never set and one stored as empty are treated alike: both lead to the
        // question below.
        std::string name = _env.gui->getAppSchoolName().value_or("");
        if (!name.empty()) {
            ErrorLogger::logDebug(component, "Using existing app school name: " + name);
        } else {
            ErrorLogger::logDebug(component, "App school name not set, prompting user");
            if (_shown && _env.dialogs) {
                auto school = ApplicationFactory::createDefaultSchool();
                // The default school may come with a name; clearing it makes sure that a name
                // found after the dialog was entered by the user.
                school->setName("");
                auto asking = _env.dialogs->askSchoolName(school);
                const bool confirmed = co_await asking;
                // Confirming is not enough: an empty name ends the action too, before anything is
                // saved or created.
                if (!confirmed || school->getName().empty()) {
                    ErrorLogger::logWarning(component, "School name dialog cancelled or empty");
                    co_return;
                }
                name = school->getName();
                // If the name cannot be saved the action stops here, and no document is created
                // with a name that would be lost.
                if (!_env.gui->setAppSchoolName(name)) {
                    ErrorLogger::logError(component, "saveAppSchoolName", StateError("Failed to save app school name"));
                    if (_shown) {
                        _env.gui->messagesPanel().showError(texts.welcomeScreenErrorSavingSchoolName(),
                                                            texts.welcomeScreenErrorSavingSchoolNameDescription());
                    }
                    co_return;
                }
                ErrorLogger::logInfo(component, "App school name set to: " + name);
                // Not awaited, so a slow or failing network does not hold up the new document.
                // _syncSchoolName catches its own failures.
                startTask(_syncSchoolName(name));
            }
        }
        ErrorLogger::logDebug(component, "Creating data environment with school: " + name);
        // A second, fresh school goes into the document; the one shown in the dialog only supplied
        // the name.
        auto school = ApplicationFactory::createDefaultSchool();
        school->setName(name);
        auto creating = _env.gui->createDataEnvironment(createTemporaryDocumentPath(), school);
        auto document = co_await creating;
        ErrorLogger::logDebug(component, "Creating document window");
        auto windowing = _env.gui->createDocumentWindow(document, WindowType::document, true);
        co_await windowing;
        ErrorLogger::logInfo(component, "Document window created successfully");
        if (_shown) {
            _env.gui->messagesPanel().showSuccess(texts.welcomeScreenCreatedNewDocument(name), std::nullopt);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        ErrorLogger::logError(component, "createNewDocument", failure);
        if (_shown) {
            // This failure goes to the messages panel only, without the error dialog that the
            // file-opening actions also show.
            _env.gui->messagesPanel().showError(texts.welcomeScreenErrorCreatingDocument(),
                                                friendlyDescription(failure, true));
        }
    }
}

// Does nothing when no sync function was supplied. A failure ends as a warning in the log, because
// the name is already saved locally and the user need not act.
Task<void> WelcomeScreenModel::_syncSchoolName(std::string name) {
    auto self = shared_from_this();
    if (!_env.syncSchoolName) co_return;
    std::exception_ptr failure;
    try {
        auto syncing = _env.syncSchoolName(name);
        co_await syncing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        ErrorLogger::logWarning(component, "School name sync failed: " + ErrorLogger::errorText(failure));
    }
}

// Builds a school from the chosen years and opens it as a new document. Cancelling the dialog or
// choosing no years ends the action before anything is created.
Task<void> WelcomeScreenModel::quickSchoolSetup() {
    auto self = shared_from_this();
    const S texts = appStrings();
    std::exception_ptr failure;
    try {
        ErrorLogger::logDebug(component, "Quick school setup");
        if (!_env.dialogs) co_return;
        auto choosing = _env.dialogs->chooseSchoolYears();
        const auto years = co_await choosing;
        if (!years || years->empty()) {
            co_return;
        }
        const std::string name = _env.gui->getAppSchoolName().value_or(texts.quickSetupSchoolName());
        auto school = ApplicationFactory::createDefaultSchool();
        // value_or above covers a name that was never set; this check covers one stored as empty.
        // Either way the school gets the default name.
        school->setName(name.empty() ? texts.quickSetupSchoolName() : name);
        // The builder works on the same school object that is handed to createDataEnvironment
        // below, so it has to run first.
        const DemoSchoolResult result = DemoSchoolBuilder::build(school, *years);
        if (_shown) {
            auto showing = _env.dialogs->showSetupDone(result);
            // The summary is awaited, so the document window opens only after the user has closed
            // it.
            co_await showing;
        }
        auto creating = _env.gui->createDataEnvironment(createTemporaryDocumentPath(), school);
        auto document = co_await creating;
        auto windowing = _env.gui->createDocumentWindow(document, WindowType::document, true);
        co_await windowing;
        ErrorLogger::logInfo(component, "Quick school setup completed");
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        ErrorLogger::logError(component, "quickSchoolSetup", failure);
        if (_shown) {
            _env.gui->messagesPanel().showError(texts.quickSetupError(), ErrorLogger::getUserFriendlyMessage(failure));
        }
    }
}

// Opens a localised copy of the bundled demo document through the normal file-opening path, then
// starts the tour if one was supplied.
Task<void> WelcomeScreenModel::openDemoSchool() {
    auto self = shared_from_this();
    const S texts = appStrings();
    std::exception_ptr failure;
    try {
        ErrorLogger::logDebug(component, "Opening the demo school");
        // The cap is 64u << 20, that is 67,108,864 bytes or 64 MiB.
        const std::string source =
            readFileCapped(_env.assetsDirectory + "/" + std::string(DemoSchool::assetPath), 64u << 20);
        const std::string localised = DemoSchool::localise(source, texts);
        const std::string path = createTemporaryDocumentPath();
        // The translated text goes to a temporary path, so the bundled asset stays unchanged and
        // can be localised afresh next time. The file must be written before openFile reads it.
        writeFileAtomically(path, localised);
        auto opening = _env.gui->openFile(path);
        auto document = co_await opening;
        // Takes the temporary path out of the recent files, so the demo is not offered there as if
        // it were the user's own document.
        _env.gui->removeRecentFile(path);
        auto windowing = _env.gui->createDocumentWindow(document, WindowType::document, true);
        co_await windowing;
        ErrorLogger::logInfo(component, "Demo school opened");
        UsageEventFields fields;
        fields.demo = true;
        // Reached only after the window exists, so a demo that fails to open is not counted.
        UsageEventService::instance()->log("demo_opened", fields);
        if (_env.startTour) {
            _env.startTour();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        ErrorLogger::logError(component, "openDemoSchool", failure);
        if (_shown) {
            _env.gui->messagesPanel().showError(texts.quickSetupError(), ErrorLogger::getUserFriendlyMessage(failure));
        }
    }
}

// Distinguishes two kinds of failure: a false result shows a warning that the session could not be
// restored, while an exception is logged as an error and shown as one.
Task<void> WelcomeScreenModel::restoreLastSession() {
    auto self = shared_from_this();
    const S texts = appStrings();
    std::exception_ptr failure;
    try {
        ErrorLogger::logDebug(component, "Restoring last session");
        auto restoring = _env.gui->restoreLastSession();
        const bool restored = co_await restoring;
        if (restored) {
            ErrorLogger::logInfo(component, "Session restored successfully");
            if (_shown && _env.screen != nullptr) {
                for (const auto& document : _env.gui->dataEnvironments()) {
                    // The screen can close while a prompt is waiting, so this is checked again
                    // before the next document's prompt.
                    if (!_shown) break;
                    auto prompting = _env.gui->promptForRestore(*_env.screen, document);
                    co_await prompting;
                }
            }
            if (_shown) {
                _env.gui->messagesPanel().showSuccess(texts.welcomeScreenSessionRestored(), std::nullopt);
            }
        } else {
            ErrorLogger::logWarning(component, "Session restoration failed");
            if (_shown) {
                _env.gui->messagesPanel().showWarning(texts.welcomeScreenCouldNotRestoreSession(),
                                                      texts.welcomeScreenCouldNotRestoreSessionDescription());
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        ErrorLogger::logError(component, "restoreLastSession", failure);
        if (_shown) {
            _env.gui->messagesPanel().showError(texts.welcomeScreenErrorRestoringSession(),
                                                ErrorLogger::getUserFriendlyMessage(failure));
        }
    }
}

Task<void> WelcomeScreenModel::clearRecentFiles() {
    auto self = shared_from_this();
    _env.gui->clearRecentFiles();
    // The model keeps its own copy of the list, so it is cleared along with the stored one before
    // listeners are told.
    _recentFiles.clear();
    notifyListeners();
    co_return;
}

void WelcomeScreenModel::showLicenses() {
    // Passes on the version found by loadAppInfo, which is "1.0.0" if none could be read.
    if (_env.dialogs) _env.dialogs->showLicenses(_version);
}

// Writes the school name to the signed-in user's profile, then tries to renew the token. The
// account, transport and auth state are held by reference, so they must outlive the task.
Task<void> syncSchoolNameToProfile(StartupServices& account, HttpClient& transport, AuthState& auth, std::string name) {
    const auto token = account.accessToken();
    const auto claimed = account.claim("schoolName");
    // A non-empty schoolName claim ends the task, so a name already in the profile is not
    // overwritten. Being signed out or having no token ends it as well, without a log entry.
    if (!account.isAuthenticated() || !token || token->empty() || (claimed && !claimed->empty())) {
        co_return;
    }
    AuthService service(transport);
    ProfileUpdate update;
    update.schoolName = name;
    auto updating = service.updateProfile(*token, update);
    const ProfileResult written = co_await updating;
    if (!written.success) {
        ErrorLogger::logWarning(component, "School name not written to the profile: " + written.error.value_or(""));
        co_return;
    }
    // Renewed only after the profile was written, so the request follows the change. If the
    // renewal fails, the present token simply stays in use.
    auto renewing = service.renewToken(*token);
    const LoginResult renewed = co_await renewing;
    if (renewed.success && renewed.accessToken) {
        auto setting = auth.setToken(*renewed.accessToken);
        co_await setting;
    }
    // Logged even when the renewal failed, since the profile itself has been written by then.
    ErrorLogger::logInfo(component, "School name synced to the profile");
}

}  // namespace morvalen
