#pragma once

#include <gtk/gtk.h>

G_DECLARE_FINAL_TYPE(MyApplication, my_application, MY, APPLICATION, GtkApplication)

// The desktop runner's application: a non-unique GtkApplication whose activation builds the
// main window and starts the application library on it.
MyApplication* my_application_new();
