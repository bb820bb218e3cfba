/*
 * Connects the window, the GUI environment and the account services to the root's own state.
 * Listeners registered in the constructor drive everything: document changes lead to
 * `_updateWindowTitle`, account changes to the school name, profile language and first screen, and
 * window events to `_handleClose` or `onLifecycle`. The title and first screen are cached, so that
 * only real differences reach the window or the root's listeners. The referenced services must
 * outlive the root, since its destructor still calls them.
 */
#include "app/app_root.h"

#include "app/startup_services.h"
#include "environment/data_environment.h"
#include "environment/gui_environment.h"
#include "environment/screen_context.h"
#include "utils/developer_log.h"
#include "utils/log_sink.h"

namespace morvalen {

namespace {

void rootLog(const std::string& line) {
    DeveloperLog::trace("[MorvalenApp] " + line);
}

const char* homeName(HomeScreen home) {
    switch (home) {
        case HomeScreen::spinner:
            return "spinner";
        case HomeScreen::completeProfile:
            return "complete-profile";
        case HomeScreen::login:
            return "login";
        case HomeScreen::main:
            return "main";
    }
    return "spinner";
}

void logHome(HomeScreen home) {
    LogSink::write(std::string("[MorvalenApp] First screen: ") + homeName(home));
}

}  // namespace

AppRoot::AppRoot(GUIEnvironment& gui, StartupServices& services, OnlineServices& online, WindowManager& window,
                 ContextProvider context)
    : _gui(gui), _services(services), _online(online), _window(window), _context(std::move(context)) {
    // The listeners capture `this`, which is why the destructor has to detach each of them.
    // Preventing the close from the start routes the close button through `onWindowClose`.
    _window.setLifecycleListener([this](LifecycleState state) { onLifecycle(state); });
    _window.setCloseListener([this] { onWindowClose(); });
    _window.setPreventClose(true);
    _guiConnection = _gui.addListener([this] { _onGUIEnvironmentChanged(); });
    _authConnection = _services.authChanges().addListener([this] { _onAuthChanged(); });
    _languageConnection = _services.languageChanges().addListener([this] { _services.syncProfileLanguage(); });
    // Whatever changed before the listeners were attached went unheard, so the first screen,
    // title, school name and profile language are brought up to date once here.
    _home = homeFor(_services);
    logHome(_home);
    _updateWindowTitle();
    _syncSchoolNameFromJwt();
    _services.syncProfileLanguage();
}

AppRoot::~AppRoot() {
    *_alive = false;
    // `_alive` is cleared before anything else, so a quit check still waiting sees on resumption
    // that the root is gone.
    _window.setLifecycleListener(nullptr);
    _window.setCloseListener(nullptr);
    _guiConnection.disconnect();
    _authConnection.disconnect();
    _languageConnection.disconnect();
    _observedConnection.disconnect();
    _services.disposeSessionManager();
}

// Gives "Morvalen Timetable" without a document, and "Morvalen Timetable - * plan" for one with
// the file name "plan" and unsaved changes.
std::string AppRoot::titleFor(const DataEnvironment* document) {
    if (document == nullptr) {
        return baseTitle;
    }
    std::string title = baseTitle;
    title.append(" - ");
    if (document->hasUnsavedChanges()) {
        title.append("* ");
    }
    title.append(document->metadata().fileName);
    return title;
}

// The order of the tests matters: while the state is unknown, the other answers are not consulted.
// A user who is not signed in but whose session has ended gets the main screen, not the login.
HomeScreen AppRoot::homeFor(const StartupServices& services) {
    if (!services.isAuthStateKnown()) {
        return HomeScreen::spinner;
    }
    if (services.isAuthenticated() && services.needsSchoolName()) {
        return HomeScreen::completeProfile;
    }
    if (!services.isAuthenticated() && !services.sessionEnded()) {
        return HomeScreen::login;
    }
    return HomeScreen::main;
}

void AppRoot::_onGUIEnvironmentChanged() {
    const auto& active = _gui.activeDataEnvironment();
    // The title must follow only the active document, so the old connection is cut before the new
    // one is made. `_observed` shares ownership, so the document stays alive while it is observed
    // and its address cannot be reused by another one.
    if (active != _observed) {
        _observedConnection.disconnect();
        if (active) {
            _observedConnection = active->addListener([this] { _updateWindowTitle(); });
        }
        _observed = active;
    }
    _updateWindowTitle();
}

void AppRoot::_updateWindowTitle() {
    const std::string title = titleFor(_gui.activeDataEnvironment().get());
    // `_title` starts empty and a title never is, so the first call always reaches the window.
    if (title == _title) {
        return;
    }
    _title = title;
    _window.setTitle(title);
    rootLog("Window title updated: " + title);
}

void AppRoot::_onAuthChanged() {
    _syncSchoolNameFromJwt();
    _services.syncProfileLanguage();
    const HomeScreen home = homeFor(_services);
    // Account changes that leave the first screen the same, such as a renewed token, do not
    // notify.
    if (home != _home) {
        _home = home;
        logHome(_home);
        notifyListeners();
    }
}

// The account's claim wins over the local name. No claims at all clears the local name; claims
// without an authenticated user leave it untouched; for an authenticated user the claim replaces
// it, or clears it when the claim is missing or empty.
void AppRoot::_syncSchoolNameFromJwt() {
    const std::string local = _gui.getAppSchoolName().value_or("");
    if (!_services.hasClaims()) {
        if (!local.empty()) {
            rootLog("School name cleared on sign-out");
            _gui.setAppSchoolName("");
        }
        return;
    }
    if (!_services.isAuthenticated()) {
        return;
    }
    const std::string claimed = _services.claim("schoolName").value_or("");
    if (!claimed.empty()) {
        if (claimed != local) {
            rootLog("School name mismatch: local=\"" + local + "\" jwt=\"" + claimed + "\"");
            _gui.setAppSchoolName(claimed);
        }
        return;
    }
    if (!local.empty()) {
        rootLog("JWT has no schoolName — clearing stale local value");
        _gui.setAppSchoolName("");
    }
}

void AppRoot::onWindowClose() {
    rootLog("Main: onWindowClose called");
    _window.setPreventClose(true);
    // A second request while the quit dialogs of the first are open is ignored.
    if (_quitCheckRunning) {
        return;
    }
    startTask(_handleClose());
}

Task<void> AppRoot::_handleClose() {
    // The coroutine keeps its own share of the flag, because the root may be destroyed while the
    // quit dialogs are open.
    const auto alive = _alive;
    // Without a screen there is nowhere to ask, so the window is destroyed without a quit check.
    ScreenContext* context = _context ? _context() : nullptr;
    if (context == nullptr) {
        rootLog("Main: Navigator context not available, allowing close");
        _window.destroy();
        co_return;
    }
    _quitCheckRunning = true;
    bool mayQuit = false;
    std::exception_ptr failure;
    try {
        auto checking = _gui.canQuitApplication(*context);
        mayQuit = co_await checking;
    } catch (...) {
        failure = std::current_exception();
    }
    // Has to come before any member is touched, after a failure as well as after an answer. This
    // is why the exception is stored first and rethrown only below.
    if (!*alive) {
        co_return;
    }
    // Reset before the failure and the refusal are handled, so that the next close request can
    // start a new check.
    _quitCheckRunning = false;
    if (failure) {
        // A failed save while settling a solver result keeps the program open.
        LogSink::write("Main: quit check failed: " + detail::describeException(failure));
        std::rethrow_exception(failure);
    }
    if (!mayQuit) {
        rootLog("Main: User cancelled quit, keeping window open");
        co_return;
    }
    rootLog("Main: Safe to quit, destroying window");
    _window.destroy();
}

// Coming back to the foreground renews the sign-in. Any other state flushes the usage events, and
// only paused and detached go on to the back-up, which is started without waiting for it.
void AppRoot::onLifecycle(LifecycleState state) {
    rootLog(std::string("=== APP LIFECYCLE STATE CHANGED: ") + nameOf(state) + " ===");
    if (state == LifecycleState::resumed) {
        startTask(_services.renewAuth());
        return;
    }
    _online.flushUsageEvents();
    if (state == LifecycleState::paused || state == LifecycleState::detached) {
        rootLog(std::string("=== SAVING SESSION DUE TO LIFECYCLE STATE: ") + nameOf(state) + " ===");
        const auto& active = _gui.activeDataEnvironment();
        // Only changed work is backed up: a back-up of a saved document would be offered as
        // unsaved work at the next start.
        if (_gui.isInitialized() && active && active->hasUnsavedChanges()) {
            startTask(active->_doBackup());
        }
    }
}

}  // namespace morvalen
