#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "interfaces/clock.h"
#include "interfaces/task.h"

namespace morvalen {

class Executor;
class GUIEnvironment;
class OnlineServices;
class ScreenRetriever;
class StartupServices;
class WindowManager;

// What start-up puts on screen, in order: the splash, the blank frame, the root.
class StartupView {
public:
    virtual ~StartupView() = default;
    virtual void showSplash() = 0;
    virtual void showBlank() = 0;
    virtual void showRoot() = 0;
};

// The process-wide wiring start-up does before any school exists: the lecture session factory,
// the native solver and its licence texts. Headless tests hand in what they need.
struct StartupWiring {
    std::function<void()> registerNativeCpSat;
    std::function<void()> registerNativeSolverLicenses;
    std::function<void()> installSessionFactory;
};

// Brings the process-wide services up behind the splash in their fixed order, then sizes the
// window and shows the root.
class AppStartup {
public:
    static constexpr const char* windowTitle = "Morvalen Timetable";
    static constexpr std::chrono::seconds minimumSplashTime{2};
    static constexpr std::chrono::milliseconds blankFrameTime{50};
    static constexpr double windowShare = 0.8;
    static constexpr double minimumWidth = 800;
    static constexpr double minimumHeight = 600;
    // Past these the splash stops waiting on the network.
    static constexpr std::chrono::seconds authRenewalLimit{10};
    static constexpr std::chrono::seconds connectivityCheckLimit{5};

    AppStartup(Executor& executor, WindowManager& window, ScreenRetriever& screens, GUIEnvironment& gui,
               StartupServices& services, OnlineServices& online, StartupView& view, StartupWiring wiring);

    // Completes once the root is on screen and the update checks have started.
    Task<void> run();

    // Whether the guarded service start-up threw and the reduced set took its place.
    bool usedReducedSet() const noexcept { return _usedReducedSet; }

private:
    Task<void> _startServices();

    Executor& _executor;
    WindowManager& _window;
    ScreenRetriever& _screens;
    GUIEnvironment& _gui;
    StartupServices& _services;
    OnlineServices& _online;
    StartupView& _view;
    StartupWiring _wiring;
    bool _usedReducedSet = false;
    std::optional<Clock::Duration> _splashShownAt;
};

}  // namespace morvalen
