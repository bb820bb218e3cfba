// The application's entry point: the runner calls it once the main window exists.

#include <gtkmm.h>

#include <memory>
#include <string>

#include "app/account_startup_services.h"
#include "app/app_online_services.h"
#include "interfaces/xdg_directories.h"
#include "objects/shell_services.h"
#include "services/auth/certificate_pinning.h"
#include "services/auth/desktop_google_auth.h"
#include "services/auth/system_host_resolver.h"
#include "services/storage/app_preferences_service.h"
#include "services/storage/json_file_store.h"
#include "solver_cpsat/native_bootstrap.h"
#include "solver_cpsat/oss_licenses.h"
#include "ui/app_host.h"
#include "ui/app_shell.h"
#include "ui/platform/glib_executor.h"
#include "ui/platform/protected_token_store.h"
#include "utils/log_sink.h"

namespace {

morvalen::AppShell* theShell = nullptr;

// Throws instead of returning null, so a store that was opened can be used without a check.
std::shared_ptr<morvalen::KeyValueStore> openPreferences() {
    const auto path = morvalen::JsonFileStore::defaultPath();
    if (!path) {
        throw morvalen::FileSystemError("No configuration directory (neither XDG_CONFIG_HOME nor HOME is usable)");
    }
    return std::make_shared<morvalen::JsonFileStore>(*path);
}

}  // namespace

// Wraps the runner's window in gtkmm objects, gathers the factories the shell needs and starts the
// shell. The factories are closures that can run after this function returns, so they capture
// shared or plain pointers by value and nothing local by reference.
extern "C" __attribute__((visibility("default"))) int morvalen_timetable_app_main(const morvalen::AppHost* host) {
    using namespace morvalen;
    // Must come before the Glib::wrap calls: gtkmm has to register its wrapper types before it can
    // wrap C objects that were created without it.
    Gtk::Main::init_gtkmm_internals();
    // The arguments are handed over but not read; the line shows what arrived.
    std::string arguments;
    for (const auto& argument : host->arguments) {
        // The separator goes before every argument but the first, so "a" and "b" are logged as [a
        // | b].
        arguments += (arguments.empty() ? "" : " | ") + argument;
    }
    LogSink::write("Main: entry point received " + std::to_string(host->arguments.size()) + " argument(s): [" +
                   arguments + "]");

    Gtk::Window* window = Glib::wrap(host->window);
    auto* container = Glib::wrap(GTK_EVENT_BOX(host->rootContainer));
    AppShellOptions options;
    options.assetsDirectory = host->programDirectory + "/assets";
    // One store for the GUI environment and the account services: two writers of one file
    // would undo each other's changes.
    auto preferences = std::make_shared<std::shared_ptr<KeyValueStore>>();
    // Fills the shared slot. The closures below hold the outer pointer and read the inner one when
    // they are called, so they see the store even though they are created while the slot is still
    // empty.
    options.openStore = [preferences] {
        *preferences = openPreferences();
        return *preferences;
    };
    UrlLauncher* launcher = host->urlLauncher;
    options.makeServices = [preferences, launcher](GlibExecutor& executor) {
        AccountPlatform platform;
        // Without a launcher there is no browser to sign in with, so googleSignIn keeps its
        // default.
        if (launcher != nullptr) {
            // Google's token endpoint is no back end of ours: the system's trust store. Both live
            // as long as the process.
            static std::unique_ptr<HttpClient> googleHttps;
            static std::unique_ptr<DesktopGoogleAuth> google;
            googleHttps = CertificatePinning::createSystemClient(executor);
            // Built after the client because it is given a reference to it. Being constructed
            // second, the static google pointer is also destroyed first at exit.
            google = std::make_unique<DesktopGoogleAuth>(executor, *googleHttps, *launcher);
            platform.googleSignIn = google.get();
        }
        platform.preferences = [preferences] { return *preferences; };
        // Captures the executor by reference, so the executor must outlive this function.
        platform.openTokenStore = [&executor] { return openProtectedTokenStore(executor); };
        platform.transport = CertificatePinning::createClient(executor);
        platform.resolver = std::make_unique<SystemHostResolver>(executor);
        return std::make_unique<AccountStartupServices>(executor, std::move(platform));
    };
    // Shares the preferences slot with the account services, but creates HTTP clients of its own.
    options.makeOnline = [preferences, launcher](GlibExecutor& executor) {
        OnlinePlatform platform;
        platform.preferences = [preferences] { return *preferences; };
        platform.backend = CertificatePinning::createClient(executor);
        platform.ordinary = CertificatePinning::createSystemClient(executor);
        platform.launcher = launcher;
        platform.applicationSupport = [] { return XdgDirectories().applicationSupport(); };
        platform.uploadOptOut = [preferences] {
            // A new settings object for each query reads the store as it is now. While the slot is
            // still empty, initialize is skipped and the answer is that of an uninitialised
            // service.
            AppPreferencesService settings;
            if (*preferences) settings.initialize(*preferences);
            return settings.solverResultUploadOptOut();
        };
        return std::make_unique<AppOnlineServices>(executor, std::move(platform));
    };
    // The registrations are handed over as functions; none of them runs on this line.
    options.wiring = StartupWiring{[] { registerNativeCpSat(); }, [] { registerNativeSolverLicenses(); },
                                   [] { shell::installLectureSessionFactory(); }};
    // Lives as long as the process: the runner owns the window it draws on.
    theShell = new AppShell(*window, *container, *host->windowManager, *host->screenRetriever, std::move(options));
    // Connected before start, so a window hidden while the shell is starting also leads to
    // shutdown.
    window->signal_hide().connect([] {
        if (theShell != nullptr) {
            theShell->shutdown();
        }
    });
    theShell->start();
    return 0;
}
