#pragma once

#include <functional>
#include <memory>
#include <string>

#include "interfaces/task.h"
#include "interfaces/window_manager.h"
#include "utils/change_notifier.h"

namespace morvalen {

class DataEnvironment;
class GUIEnvironment;
class OnlineServices;
class ScreenContext;
class StartupServices;

// The first screen the root shows, chosen from the signed-in state.
enum class HomeScreen { spinner, completeProfile, login, main };

// The root of the user interface once start-up is over, without its widgets: keeps the window
// title in step with the active document, lets the program quit only once pending solver
// results and unsaved documents are settled, reacts to the application's lifecycle, keeps the
// application-wide school name in step with the signed-in account, and chooses the first screen.
// It notifies when the first screen changes.
class AppRoot : public ChangeNotifier {
public:
    static constexpr const char* baseTitle = "Morvalen Timetable";
    // Where the quit dialogs go; none when no screen is up.
    using ContextProvider = std::function<ScreenContext*()>;

    AppRoot(GUIEnvironment& gui, StartupServices& services, OnlineServices& online, WindowManager& window,
            ContextProvider context);
    ~AppRoot() override;
    AppRoot(const AppRoot&) = delete;
    AppRoot& operator=(const AppRoot&) = delete;

    static std::string titleFor(const DataEnvironment* document);
    static HomeScreen homeFor(const StartupServices& services);
    HomeScreen home() const noexcept { return _home; }

    // The close button of the main window.
    void onWindowClose();
    Task<void> _handleClose();
    void onLifecycle(LifecycleState state);

private:
    void _onGUIEnvironmentChanged();
    void _updateWindowTitle();
    void _syncSchoolNameFromJwt();
    void _onAuthChanged();

    GUIEnvironment& _gui;
    StartupServices& _services;
    OnlineServices& _online;
    WindowManager& _window;
    ContextProvider _context;
    std::shared_ptr<DataEnvironment> _observed;
    Connection _observedConnection;
    Connection _guiConnection;
    Connection _authConnection;
    Connection _languageConnection;
    HomeScreen _home = HomeScreen::spinner;
    std::string _title;
    bool _quitCheckRunning = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace morvalen
