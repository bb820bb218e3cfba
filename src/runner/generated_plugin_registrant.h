#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "runner/runner_plugins.h"

namespace morvalen::runner {

// The four native plug-ins of the main window, in their order of registration.
struct Plugins {
    std::unique_ptr<GdkScreenRetriever> screenRetriever;
    std::unique_ptr<NoCrashReporting> crashReporting;
    std::unique_ptr<GtkUrlLauncher> urlLauncher;
    std::unique_ptr<GtkWindowManager> windowManager;
};

Plugins registerPlugins(GtkWindow* window, GtkWidget* headerBar);

}  // namespace morvalen::runner
