/*
 * Assembles the application on one GTK window and takes it apart again. The constructor connects
 * error reporting, hooks and styles, and start() launches the start-up task, which is given this
 * shell as the view that shows the splash, the blank frame and finally the root. showRoot() builds
 * the real screens, each on top of the objects made before it, and attaches them to the container
 * last. All state lives in Impl, and callbacks registered along the way point into it, so the
 * destructor first disconnects outside callers and then drops the screens in a fixed order.
 */
#include "ui/app_shell.h"

#include <gtkmm.h>

#include "app/account_startup_services.h"
#include "app/app_root.h"
#include "app/signed_out_startup_services.h"
#include "app/startup_services.h"
#include "config/api_config.h"
#include "environment/data_environment.h"
#include "environment/gui_environment.h"
#include "environment/screen_context.h"
#include "generated/backend_settings.h"
#include "interfaces/window_manager.h"
#include "objects/school.h"
#include "objects/student_group.h"
#include "services/localization/app_strings.h"
#include "services/storage/app_preferences_service.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/panels/panel_factory.h"
#include "ui/panels/program_panels.h"
#include "ui/platform/glib_executor.h"
#include "ui/platform/gtk_dialogs.h"
#include "ui/screens/app_root_view.h"
#include "ui/screens/auth/sign_in_pages.h"
#include "ui/screens/main_screen.h"
#include "ui/screens/start_screens.h"
#include "ui/screens/welcome/gtk_welcome_dialogs.h"
#include "ui/screens/welcome/welcome_screen.h"
#include "ui/theme/program_styles.h"
#include "ui/theme/theme_provider.h"
#include "ui/toolbar/canvas_toolbar.h"
#include "ui/tour/first_run_tour.h"
#include "utils/log_sink.h"

namespace morvalen {

// Member order matters here: members are built from top to bottom and destroyed from bottom to
// top. The options come before the GUI environment, which reads openStore from them, and the
// executor comes before the pickers, the screen context and the environment that are constructed
// with it.
struct AppShell::Impl {
    Impl(Gtk::Window& w, Gtk::Bin& c, WindowManager& wm, ScreenRetriever& s, AppShellOptions o)
        : window(w),
          container(c),
          windowManager(wm),
          options(std::move(o)),
          picker(executor, w),
          openPicker(executor, w),
          screen(executor, w),
          gui(executor, options.openStore, picker),
          screens(s) {
        // Ready-made services win over the factory. A factory that returns null ends in the
        // signed-out services too, so the pointer is set whichever way was taken and the rest of
        // the shell dereferences it without a check.
        if (options.services) {
            services = std::move(options.services);
        } else if (options.makeServices) {
            services = options.makeServices(executor);
        }
        if (!services) {
            services = std::make_unique<SignedOutStartupServices>();
        }
        if (options.makeOnline) {
            online = options.makeOnline(executor);
        }
        if (!online) {
            online = std::make_unique<OnlineServices>();
        }
    }

    Gtk::Window& window;
    Gtk::Bin& container;
    WindowManager& windowManager;
    AppShellOptions options;
    GlibExecutor executor;
    // After the executor: the services' timers stop before the loop they run on goes away.
    std::unique_ptr<StartupServices> services;
    GtkSaveFilePicker picker;
    GtkOpenFilePicker openPicker;
    GtkScreenContext screen;
    GUIEnvironment gui;
    ScreenRetriever& screens;
    std::unique_ptr<OnlineServices> online;
    ThemeProvider theme;
    std::unique_ptr<AppStartup> startup;
    std::unique_ptr<Gtk::Widget> current;
    std::unique_ptr<AppRoot> root;
    std::unique_ptr<AppRootView> rootView;
    std::unique_ptr<MultiWindowRoot> mainScreen;
    std::unique_ptr<DialogService> dialogs;
    std::unique_ptr<CanvasToolbar> toolbar;
    std::unique_ptr<AccountBannerFrame> banner;
    std::unique_ptr<UpdateNoticeHost> updateHost;
    std::string stage;
    bool started = false;
    bool shutDown = false;
    sigc::connection exceptionHandler;

    // Takes ownership of the widget and makes it the container's only child; null just empties the
    // container. The old child is taken out before current.reset() deletes the previous widget, so
    // the container does not hold a widget that is being destroyed.
    void put(Gtk::Widget* widget) {
        if (auto* child = container.get_child()) {
            container.remove();
            (void)child;
        }
        current.reset(widget);
        if (widget != nullptr) {
            container.add(*widget);
            widget->show();
        }
    }
};

// Runs from showRoot() once the root view, main screen and toolbar exist, because it dereferences
// or captures all three. The tour's host and default actions are set through static functions and
// point into this shell, which is why the destructor resets the tour before anything else goes
// away.
void AppShell::_installWelcome() {
    auto& gui = _impl->gui;
    FirstRunTour::setHost(&_impl->rootView->toastHost(), &_impl->executor);
    // What the tour presses when the toolbar's or the tree's anchors bring no action of their own.
    FirstRunTour::setDefaultActivation(FirstRunTourTarget::tree, [&gui]() -> Task<void> {
        const auto window = gui.activeWindow();
        if (!window) co_return;
        const auto groups = window->dataEnvironment()->school()->studentGroups();
        if (!groups.empty()) window->setSelection(std::string("group"), groups.front(), 1);
    });
    // The guided Check and Solve are the toolbar's own commands, with their toasts and usage events.
    auto* toolbar = _impl->toolbar.get();
    FirstRunTour::setDefaultActivation(FirstRunTourTarget::check, [toolbar]() -> Task<void> {
        // Availability is asked when the step is pressed, not when the action is registered, so a
        // press while checking is unavailable does nothing.
        if (toolbar == nullptr || !toolbar->tourCheckAvailable()) co_return;
        auto checking = toolbar_commands::runValidation(toolbar->context(), std::string("guided_tour"));
        co_await checking;
    });
    FirstRunTour::setDefaultActivation(FirstRunTourTarget::solve, [toolbar]() -> Task<void> {
        if (toolbar == nullptr || !toolbar->tourSolveAvailable()) co_return;
        auto solving = toolbar_commands::runSolver(toolbar->context(), std::string("guided_tour"));
        co_await solving;
    });
    // Shared rather than owned by one screen, because the factory below keeps it and hands the
    // same object to each welcome screen it makes.
    auto dialogs = std::make_shared<GtkWelcomeDialogs>(_impl->executor, _impl->window, _impl->options.assetsDirectory);
    // Null when the services are not account services. The welcome screen then gets neither the
    // school name sync nor an HTTP transport.
    auto* accounts = dynamic_cast<AccountStartupServices*>(_impl->services.get());
    // Each call builds a new screen with freshly read settings, so the sign-in state and the
    // preference store are those of that moment. The environment receives plain pointers into
    // Impl, so a welcome screen must not outlive the shell.
    _impl->mainScreen->setWelcomeFactory([this, dialogs, accounts]() -> std::unique_ptr<Gtk::Widget> {
        WelcomeScreen::Options options;
        auto& environment = options.environment;
        environment.gui = &_impl->gui;
        environment.screen = &_impl->screen;
        environment.picker = &_impl->openPicker;
        environment.dialogs = dialogs;
        environment.assetsDirectory = _impl->options.assetsDirectory;
        environment.readVersion = []() -> std::optional<std::string> {
            const std::string version = MV_APP_VERSION;
            if (version.empty()) return std::nullopt;
            return version;
        };
        environment.startTour = [] { startTask(FirstRunTour::start(), [](TaskOutcome<void>) {}); };
        if (accounts != nullptr && accounts->authState() != nullptr) {
            environment.syncSchoolName = [accounts](std::string name) {
                return syncSchoolNameToProfile(*accounts, accounts->transport(), *accounts->authState(),
                                               std::move(name));
            };
            options.http = &accounts->transport();
        }
        options.store = _impl->gui.preferencesService().store();
        options.apiBase = apiBaseUrl();
        return std::make_unique<WelcomeScreen>(std::move(options));
    });
}

AppShell::AppShell(Gtk::Window& window, Gtk::Bin& container, WindowManager& windowManager, ScreenRetriever& screens,
                   AppShellOptions options)
    : _impl(std::make_unique<Impl>(window, container, windowManager, screens, std::move(options))) {
    auto& gui = _impl->gui;
    auto& online = *_impl->online;
    _impl->executor.setErrorHandler([&gui, &online](std::exception_ptr error) {
        online.reportUncaughtError(error);
        gui.reportUnexpectedError(error);
    });
    // GLib calls the handler while the exception is still being handled, so the bare throw raises
    // it again and the catch can pick it up. Nothing is thrown onwards, which counts as handled:
    // the main loop goes on after both reports.
    _impl->exceptionHandler = Glib::add_exception_handler([&gui, &online] {
        try {
            throw;
        } catch (...) {
            online.reportToolkitError(std::current_exception());
            gui.reportUnexpectedError(std::current_exception());
        }
    });
    gui.setSolverYieldHook(YieldHook([] { pumpPendingEvents(); }));
    gui.setDocumentClosingHook([] { PanelFactory::clearCache(); });
    registerProgramPanels(_impl->options.assetsDirectory);
    // Every sheet at once, over the theme's colours: the look of a screen does not depend on which
    // screens were opened before it.
    installProgramStyles(window.get_screen());
    gui.setUsageLogger([this](const std::string& event, bool demo) { _impl->online->logUsageEvent(event, demo); });
    // Deferred canvas placements wait for the next drawn frame.
    gui.canvasManager().setFrameScheduler([&window](std::function<void()> job) {
        // The C callback carries only one untyped pointer, so the job moves to the heap. The
        // destroy function passed at the end frees it when the callback is removed, whether the
        // job has run or the window was destroyed before the next frame.
        auto* pending = new std::function<void()>(std::move(job));
        gtk_widget_add_tick_callback(
            GTK_WIDGET(window.gobj()),
            [](GtkWidget*, GdkFrameClock*, gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                // Removes the callback after its first frame; continuing would run the same job
                // again on every frame.
                return G_SOURCE_REMOVE;
            },
            pending, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    });
    // Created last because it takes references to the services, the environment and this shell.
    // Nothing is launched here; the task begins in start().
    _impl->startup = std::make_unique<AppStartup>(_impl->executor, windowManager, screens, gui, *_impl->services,
                                                  *_impl->online, *this, _impl->options.wiring);
}

AppShell::~AppShell() {
    // The handler captures references to the environment and the online services, so it is
    // disconnected before either is torn down.
    _impl->exceptionHandler.disconnect();
    FirstRunTour::reset();
    SignInFlow::uninstall(_impl->window);
    // Does nothing if the program has already shut the shell down. Otherwise the environment is
    // disposed while the screens still exist.
    shutdown();
    // The root view goes before the root it was built from, the update host before the banner, the
    // banner before the main screen, and the toolbar before the main screen that holds it. The
    // dialog service, which the toolbar refers to, is left to Impl and so outlives it.
    _impl->rootView.reset();
    _impl->updateHost.reset();
    _impl->banner.reset();
    _impl->toolbar.reset();
    _impl->mainScreen.reset();
    _impl->root.reset();
    _impl->put(nullptr);
}

void AppShell::start() {
    if (_impl->started) {
        return;
    }
    _impl->started = true;
    // The outcome handler logs a failure and also shows it through the environment. The started
    // flag stays set after a failure, so calling start() again does not retry.
    startTask(_impl->startup->run(), [this](TaskOutcome<void> outcome) {
        if (!outcome.ok()) {
            LogSink::write("Start-up failed: " + outcome.errorMessage());
            _impl->gui.reportUnexpectedError(outcome.error());
        }
    });
}

bool AppShell::isStarted() const {
    // Tells whether the root stage has been reached, not whether start() was called: during the
    // splash and the blank frame the answer is still false.
    return _impl->stage == "root";
}

void AppShell::shutdown() {
    if (_impl->shutDown) {
        return;
    }
    // Set before disposing, so a call that comes back in during dispose() returns at once.
    _impl->shutDown = true;
    _impl->gui.dispose();
}

GlibExecutor& AppShell::executor() {
    return _impl->executor;
}
GUIEnvironment& AppShell::gui() {
    return _impl->gui;
}
ThemeProvider& AppShell::theme() {
    return _impl->theme;
}
StartupServices& AppShell::services() {
    return *_impl->services;
}
// Null until showRoot() has built it; the same holds for the root view, main screen and toolbar
// below.
AppRoot* AppShell::root() {
    return _impl->root.get();
}
AppRootView* AppShell::rootView() {
    return _impl->rootView.get();
}
MultiWindowRoot* AppShell::mainScreen() {
    return _impl->mainScreen.get();
}
CanvasToolbar* AppShell::toolbar() {
    return _impl->toolbar.get();
}
ScreenContext& AppShell::screenContext() {
    return _impl->screen;
}
const std::string& AppShell::stage() const {
    return _impl->stage;
}

void AppShell::showSplash() {
    _impl->stage = "splash";
    _impl->put(makeSplashScreen(_impl->options.assetsDirectory + "/media/logo.png"));
}

void AppShell::showBlank() {
    _impl->stage = "blank";
    _impl->put(makeBlankFrame());
}

void AppShell::showRoot() {
    _impl->stage = "root";
    // Frees the splash or blank frame. The root view is added to the container directly further
    // down and belongs to its own pointer, so current stays null from here on.
    _impl->put(nullptr);
    _impl->root = std::make_unique<AppRoot>(_impl->gui, *_impl->services, *_impl->online, _impl->windowManager,
                                            [this]() -> ScreenContext* { return &_impl->screen; });
    _impl->rootView = std::make_unique<AppRootView>(*_impl->root, _impl->gui.messagesPanel());
    // Sign-in pages and the sign-in flow need both account services and an authentication state;
    // without them the root view is left with no page factory.
    if (auto* accounts = dynamic_cast<AccountStartupServices*>(_impl->services.get());
        accounts != nullptr && accounts->authState() != nullptr) {
        SignInContext context{accounts->transport(), *accounts->authState(), accounts->googleSignIn(),
                              [] { return appStrings(); }};
        LocalizationService* language = accounts->localization();
        _impl->rootView->setSignInPages(
            [context, language](SignInRoot root) { return std::make_unique<SignInPages>(context, root, language); });
        SignInFlow::install(_impl->window, _impl->rootView->toastHost(), context, language);
    }
    // The banner's "Sign in" lays the login page over this window unless the host brings its own.
    auto openSignIn = _impl->options.openSignIn;
    if (!openSignIn) openSignIn = [this] { SignInFlow::open(_impl->window); };
    auto& gui = _impl->gui;
    // Receives a function instead of the store itself, so the store is looked up through the
    // preferences service when it is needed.
    auto widths = std::make_shared<PanelSizePersistence>([&gui] { return gui.preferencesService().store(); });
    _impl->mainScreen = std::make_unique<MultiWindowRoot>(gui, &_impl->screen, std::move(widths));
    _impl->mainScreen->followLanguage(_impl->services->languageChanges());
    _impl->dialogs = std::make_unique<DialogService>(_impl->window, _impl->executor, gui, *_impl->services,
                                                     _impl->options.assetsDirectory);
    _impl->toolbar = std::make_unique<CanvasToolbar>(
        ToolbarContext{gui, *_impl->services, *_impl->dialogs, _impl->openPicker, &_impl->screen, {}});
    _impl->mainScreen->toolbarPlace().pack_start(*_impl->toolbar, true, true);
    _impl->toolbar->show();
    // Placed after the toolbar is built, since the tour actions capture it, and before the view is
    // attached, so the welcome factory is ready by the time the main screen is shown.
    _installWelcome();
    _impl->banner = std::make_unique<AccountBannerFrame>(*_impl->services, openSignIn, *_impl->mainScreen);
    // An update source given in the options takes precedence over the online services' own. The
    // host is built around the banner frame, which is built around the main screen, so only the
    // host has to be packed into the root view.
    auto* updates = _impl->options.updates ? _impl->options.updates : _impl->online->updateNotices();
    _impl->updateHost = std::make_unique<UpdateNoticeHost>(updates, *_impl->banner);
    _impl->rootView->mainScreen().pack_start(*_impl->updateHost, true, true);
    _impl->updateHost->show();
    _impl->container.add(_impl->rootView->widget());
    _impl->rootView->widget().show();
}

}  // namespace morvalen
