// Stands in for the application library in the desktop runner's tests: writes what the runner
// handed over to the file named by MV_RUNNER_PROBE_OUT and ends the program.

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

#include "ui/app_host.h"

extern "C" __attribute__((visibility("default"))) int morvalen_timetable_app_main(const morvalen::AppHost* host) {
    const char* path = std::getenv("MV_RUNNER_PROBE_OUT");
    if (FILE* out = path != nullptr ? std::fopen(path, "w") : nullptr) {
        for (const auto& argument : host->arguments) std::fprintf(out, "argument %s\n", argument.c_str());
        GtkWidget* bar = gtk_window_get_titlebar(host->window);
        if (bar != nullptr && GTK_IS_HEADER_BAR(bar)) {
            std::fprintf(out, "header bar \"%s\" close button %d\n", gtk_header_bar_get_title(GTK_HEADER_BAR(bar)),
                         gtk_header_bar_get_show_close_button(GTK_HEADER_BAR(bar)) ? 1 : 0);
        } else {
            std::fprintf(out, "plain title \"%s\"\n", gtk_window_get_title(host->window));
        }
        std::fprintf(out, "window shown %d\n", gtk_widget_get_visible(GTK_WIDGET(host->window)) ? 1 : 0);
        std::fclose(out);
    }
    g_application_quit(g_application_get_default());
    return 0;
}
