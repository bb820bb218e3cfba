#include <unistd.h>

#include <cstdio>

#include "runner/my_application.h"

int main(int argc, char** argv) {
    MyApplication* app = my_application_new();
    const int status = g_application_run(G_APPLICATION(app), argc, argv);
    g_object_unref(app);
    // Background transfers (a last batch of usage events) may still be running: the library's
    // exit handlers must not tear TLS down under them. Everything worth keeping is on disk.
    std::fflush(nullptr);
    _exit(status);
}
