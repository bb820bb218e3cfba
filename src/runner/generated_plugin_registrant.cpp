/*
 * Creates the plug-ins around one main window; the window manager also takes the header bar, which
 * may be null.
 */
#include "runner/generated_plugin_registrant.h"

namespace morvalen::runner {

Plugins registerPlugins(GtkWindow* window, GtkWidget* headerBar) {
    Plugins plugins;
    plugins.screenRetriever = std::make_unique<GdkScreenRetriever>(window);
    plugins.crashReporting = std::make_unique<NoCrashReporting>();
    plugins.urlLauncher = std::make_unique<GtkUrlLauncher>(window);
    plugins.windowManager = std::make_unique<GtkWindowManager>(window, headerBar);
    return plugins;
}

}  // namespace morvalen::runner
