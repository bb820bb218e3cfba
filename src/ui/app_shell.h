#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/app_startup.h"
#include "app/startup_services.h"

namespace Gtk {
class Bin;
class Widget;
class Window;
}  // namespace Gtk

namespace morvalen {

class AppRoot;
class AppRootView;
class GUIEnvironment;
class GlibExecutor;
class KeyValueStore;
class OnlineServices;
class ScreenRetriever;
class ScreenContext;
class ThemeProvider;
class WindowManager;
class MultiWindowRoot;
class CanvasToolbar;
class UpdateNoticeSource;

struct AppShellOptions {
    std::string assetsDirectory;
    std::function<std::shared_ptr<KeyValueStore>()> openStore;
    // The account services, given or made on the shell's executor; the signed-out stand-in
    // when neither is given.
    std::unique_ptr<StartupServices> services;
    std::function<std::unique_ptr<StartupServices>(GlibExecutor&)> makeServices;
    StartupWiring wiring;
    // The online services (crash reports, usage events, update checks), made on the shell's
    // executor; none: they stay off.
    std::function<std::unique_ptr<OnlineServices>(GlibExecutor&)> makeOnline;
    // The update service as the update strip reads it; none: the online services' own.
    UpdateNoticeSource* updates = nullptr;
    // Opens the sign-in flow over the window (the session-ended banner's button).
    std::function<void()> openSignIn;
};

// The whole application on the main window: the GLib executor, the GUI environment, start-up
// with its splash and blank frame, the theme and, once start-up is over, the root.
class AppShell : public StartupView {
public:
    AppShell(Gtk::Window& window, Gtk::Bin& container, WindowManager& windowManager, ScreenRetriever& screens,
             AppShellOptions options);
    ~AppShell() override;

    void start();
    bool isStarted() const;
    // Saves the window session and stops the timers (the program is ending).
    void shutdown();

    GlibExecutor& executor();
    GUIEnvironment& gui();
    ThemeProvider& theme();
    StartupServices& services();
    AppRoot* root();
    AppRootView* rootView();
    // The main screen once the root is shown.
    MultiWindowRoot* mainScreen();
    // The main screen's toolbar once the root is shown.
    CanvasToolbar* toolbar();
    ScreenContext& screenContext();
    // "splash", "blank" or "root".
    const std::string& stage() const;

    void showSplash() override;
    void showBlank() override;
    void showRoot() override;

private:
    void _installWelcome();

    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace morvalen
