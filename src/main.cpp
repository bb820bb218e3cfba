// The application's entry point: the runner calls it once the main window exists.

#include <gtkmm.h>

#include <memory>
#include <string>

#include "objects/shell_services.h"
#include "services/storage/json_file_store.h"
#include "solver_cpsat/native_bootstrap.h"
#include "solver_cpsat/oss_licenses.h"
#include "ui/app_host.h"
#include "ui/app_shell.h"
#include "utils/log_sink.h"

namespace {

morvalen::AppShell* theShell = nullptr;

std::shared_ptr<morvalen::KeyValueStore> openPreferences() {
    const auto path = morvalen::JsonFileStore::defaultPath();
    if (!path) {
        throw morvalen::FileSystemError("No configuration directory (neither XDG_CONFIG_HOME nor HOME is usable)");
    }
    return std::make_shared<morvalen::JsonFileStore>(*path);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int morvalen_timetable_app_main(const morvalen::AppHost* host) {
    using namespace morvalen;
    Gtk::Main::init_gtkmm_internals();
    // The arguments are handed over but not read; the line shows what arrived.
    std::string arguments;
    for (const auto& argument : host->arguments) {
        arguments += (arguments.empty() ? "" : " | ") + argument;
    }
    LogSink::write("Main: entry point received " + std::to_string(host->arguments.size()) +
                   " argument(s): [" + arguments + "]");

    Gtk::Window* window = Glib::wrap(host->window);
    auto* container = Glib::wrap(GTK_EVENT_BOX(host->rootContainer));
    AppShellOptions options;
    options.assetsDirectory = host->programDirectory + "/assets";
    options.openStore = openPreferences;
    options.wiring = StartupWiring{[] { registerNativeCpSat(); }, [] { registerNativeSolverLicenses(); },
                                   [] { shell::installLectureSessionFactory(); }};
    // Lives as long as the process: the runner owns the window it draws on.
    theShell = new AppShell(*window, *container, *host->windowManager, *host->screenRetriever, std::move(options));
    window->signal_hide().connect([] {
        if (theShell != nullptr) {
            theShell->shutdown();
        }
    });
    theShell->start();
    return 0;
}
