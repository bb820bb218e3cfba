#pragma once

// What the desktop runner hands the application library: the main window, the container that
// takes the place of an engine view, the arguments after the program name and the four native
// plug-ins. Plain types only: the runner is C-level GTK, the library gtkmm.

#include <string>
#include <vector>

#include "interfaces/url_launcher.h"

typedef struct _GtkWindow GtkWindow;
typedef struct _GtkWidget GtkWidget;

namespace morvalen {

class WindowManager;
class ScreenRetriever;

// The native crash handler; its registration does nothing yet.
class CrashReporting {
public:
    virtual ~CrashReporting() = default;
};

struct AppHost {
    GtkWindow* window = nullptr;
    GtkWidget* rootContainer = nullptr;
    std::vector<std::string> arguments;
    WindowManager* windowManager = nullptr;
    ScreenRetriever* screenRetriever = nullptr;
    UrlLauncher* urlLauncher = nullptr;
    CrashReporting* crashReporting = nullptr;
    // The folder of the running program: assets/ and lib/ lie beside it.
    std::string programDirectory;
};

}  // namespace morvalen

// The application library's one exported entry point. Called once on the GTK main thread after
// the runner has built the main window; returns at once (the work goes on in the main loop).
extern "C" int morvalen_timetable_app_main(const morvalen::AppHost* host);
