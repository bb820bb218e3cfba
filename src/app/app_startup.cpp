/*
 * Runs the start-up sequence from crash reporting to the root view. `run` prepares the window,
 * shows the splash, awaits `_startServices` and then swaps the splash for the root at its final
 * size. `_startServices` brings up the services in order of dependency and turns an exception
 * there into the reduced set, so `run` can go on to a root view. The steps are awaited one after
 * another, apart from work that is merely started, such as the client information.
 */
#include "app/app_startup.h"

#include <exception>

#include "app/startup_services.h"
#include "environment/data_environment.h"
#include "environment/gui_environment.h"
#include "interfaces/completion.h"
#include "interfaces/executor.h"
#include "interfaces/window_manager.h"
#include "objects/professor.h"
#include "objects/school.h"
#include "utils/log_sink.h"

namespace morvalen {

AppStartup::AppStartup(Executor& executor, WindowManager& window, ScreenRetriever& screens, GUIEnvironment& gui,
                       StartupServices& services, OnlineServices& online, StartupView& view, StartupWiring wiring)
    : _executor(executor),
      _window(window),
      _screens(screens),
      _gui(gui),
      _services(services),
      _online(online),
      _view(view),
      _wiring(std::move(wiring)) {}

Task<void> AppStartup::run() {
    // Comes first so that the reporter is in place during every later step.
    _online.installCrashReporter();
    auto crashClient = _online.initCrashReportClient();
    co_await crashClient;
    // Each wiring function is optional, and an empty one is skipped.
    if (_wiring.registerNativeCpSat) {
        _wiring.registerNativeCpSat();
    }
    if (_wiring.registerNativeSolverLicenses) {
        _wiring.registerNativeSolverLicenses();
    }
    _online.startClientInfo();
    if (_wiring.installSessionFactory) {
        _wiring.installSessionFactory();
    }

    WindowOptions options;
    options.titleBarHidden = true;
    options.width = minimumWidth;
    options.height = minimumHeight;
    options.center = true;
    options.skipTaskbar = false;
    options.title = windowTitle;
    // The lambda keeps a copy of the completion; the window's ready callback completes it and so
    // lets the coroutine go on to show the splash.
    Completion<bool> ready(_executor);
    _window.waitUntilReadyToShow(options, [ready]() mutable { ready.complete(true); });
    auto waitingForWindow = ready.wait();
    co_await waitingForWindow;

    _view.showSplash();
    _window.show();
    _window.focus();
    // The minimum splash time counts from here, so the time spent starting services is part of it.
    _splashShownAt = _executor.clock().monotonicNow();

    auto starting = _startServices();
    co_await starting;

    // Both providers look up their data when called, not now: the token is the current one, and
    // the names come from the documents open at that moment, one list per document.
    _online.setTokenProviders([this] { return _services.accessToken(); });
    _online.setStaffNameProvider([this] {
        std::vector<std::vector<std::string>> names;
        for (const auto& document : _gui.dataEnvironments()) {
            std::vector<std::string> teachers;
            for (const auto& professor : document->school()->professors()) {
                teachers.push_back(professor->getName());
            }
            names.push_back(std::move(teachers));
        }
        return names;
    });
    _online.logAppOpenedOnce();
    // Logged as soon as a user signs in; the service itself logs it only once per run.
    _services.authChanges().addListener([this] { _online.logAppOpenedOnce(); }).release();

    // Only the remainder is waited for; if the services took at least the minimum, there is no
    // extra delay.
    const auto elapsed = _executor.clock().monotonicNow() - *_splashShownAt;
    if (elapsed < minimumSplashTime) {
        auto resting = sleepFor(_executor, minimumSplashTime - elapsed);
        co_await resting;
    }
    // The blank view gets time to appear before the window changes its size and title bar, so
    // neither the splash nor the root is shown during the change.
    _view.showBlank();
    auto blank = sleepFor(_executor, blankFrameTime);
    co_await blank;

    // Without a primary display the window keeps the minimum size it was opened with. Centring
    // follows the resize because the position depends on the size.
    if (const auto display = _screens.primaryDisplay()) {
        _window.setSize(display->width * windowShare, display->height * windowShare);
    }
    _window.center();
    _window.setMinimumSize(minimumWidth, minimumHeight);
    _window.setTitleBarHidden(false);
    _view.showRoot();
    _online.initUpdateChecks();
}

Task<void> AppStartup::_startServices() {
    std::exception_ptr failure;
    // Set just before the installation is tried, so it stays false only if the GUI environment
    // failed. A failed installation is therefore not repeated in the fallback below.
    bool usageInstalled = false;
    try {
        LogSink::write("Initializing GUIEnvironment...");
        auto gui = _gui.initialize();
        co_await gui;
        LogSink::write("GUIEnvironment initialized");
        // The usage events count the sessions in the preferences, which the GUI environment
        // has just opened.
        usageInstalled = true;
        auto usage = _online.installUsageEvents();
        co_await usage;

        LogSink::write("Initializing LocalizationService...");
        auto language = _services.initializeLanguage();
        co_await language;
        LogSink::write("LocalizationService initialized");

        // Must precede the two initialisations below, which work on the objects created here.
        _services.createAccountServices();

        LogSink::write("Initializing AuthState...");
        // Running out of time is not an exception: the result is false, the services are told, and
        // start-up continues with the full set. The session check below follows the same pattern.
        auto auth = finishesWithin(_executor, _services.initializeAuth(), authRenewalLimit);
        if (!co_await auth) {
            LogSink::write("AuthState: no answer within 10 s, keeping the saved token");
            _services.authInitializationTimedOut();
        }
        LogSink::write("AuthState initialized");

        LogSink::write("Initializing SessionManager...");
        auto session = finishesWithin(_executor, _services.initializeSessionManager(), connectivityCheckLimit);
        if (!co_await session) {
            LogSink::write("SessionManager: no answer within 5 s, offline for now");
            _services.sessionCheckTimedOut();
        }
        LogSink::write("SessionManager initialized");
    } catch (...) {
        // C++ does not allow `co_await` inside a catch block, so the exception is kept and the
        // fallback runs after it.
        failure = std::current_exception();
    }
    if (failure) {
        LogSink::write("ERROR during initialization: " + detail::describeException(failure));
        LogSink::write("Stack trace: (not available)");
        _usedReducedSet = true;
        // Replaces whatever part of the services had already been created, wherever the sequence
        // stopped.
        _services.installReducedSet();
        if (!usageInstalled) {
            auto usage = _online.installUsageEvents();
            co_await usage;
        }
    }
}

}  // namespace morvalen
