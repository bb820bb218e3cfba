// Preloaded into the desktop runner by its test: registration of the application is refused, as
// a session that will not have it refuses it, so the runner's answer to that can be seen.

#include <gio/gio.h>

extern "C" __attribute__((visibility("default"))) gboolean g_application_register(GApplication* /*application*/,
                                                                                  GCancellable* /*cancellable*/,
                                                                                  GError** error) {
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, "the session refused the application");
    return FALSE;
}
