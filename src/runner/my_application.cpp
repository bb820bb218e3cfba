/*
 * Hosts the timetable application inside a GtkApplication. The command-line handler loads the
 * application library from beside the program, resolves its entry point and only then activates;
 * activation builds the window, creates the plug-ins and passes both to the library in an AppHost.
 * The order matters, since activation calls the entry point without testing it. At shutdown the
 * window manager reports the end to its listener before GTK's own shutdown runs.
 */
#include "runner/my_application.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <string>
#include <vector>

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include "runner/generated_plugin_registrant.h"
#include "ui/app_host.h"

namespace {

constexpr const char* applicationId = "org.morvalen.morvalen_timetable";
constexpr const char* programName = "morvalen_timetable";
constexpr const char* libraryName = "libtimetable_app.so";

using EntryPoint = int (*)(const morvalen::AppHost*);

// Resolves the running executable through /proc, so the result does not depend on the working
// directory. A program at /opt/app/timetable gives "/opt/app"; if the link cannot be read, "." is
// used.
std::string programDirectory() {
    char buffer[PATH_MAX];
    // readlink adds no terminating zero, so the string below is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) {
        return ".";
    }
    std::string path(buffer, static_cast<std::size_t>(length));
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

// The parent instance must stay the first member, because GObject casts between the two types by
// address. The remaining fields start as null, since GObject zeroes instance memory.
struct _MyApplication {
    GtkApplication parent_instance;
    char** dart_entrypoint_arguments;
    void* library;
    EntryPoint entryPoint;
    morvalen::runner::Plugins* plugins;
    morvalen::AppHost* host;
};

G_DEFINE_TYPE(MyApplication, my_application, GTK_TYPE_APPLICATION)

static void my_application_activate(GApplication* application) {
    MyApplication* self = MY_APPLICATION(application);
    GtkWindow* window = GTK_WINDOW(gtk_application_window_new(GTK_APPLICATION(application)));

    // A plain title where another window manager draws the frame; a header bar on GNOME Shell,
    // Wayland or without a screen.
    gboolean useHeaderBar = TRUE;
#ifdef GDK_WINDOWING_X11
    GdkScreen* screen = gtk_window_get_screen(window);
    if (GDK_IS_X11_SCREEN(screen)) {
        const gchar* wmName = gdk_x11_screen_get_window_manager_name(screen);
        // Under X11 only this exact window manager name keeps the header bar. Otherwise headerBar
        // stays null, and the window manager plug-in switches the window's decorations instead.
        if (g_strcmp0(wmName, "GNOME Shell") != 0) {
            useHeaderBar = FALSE;
        }
    }
#endif
    GtkWidget* headerBar = nullptr;
    if (useHeaderBar) {
        headerBar = gtk_header_bar_new();
        gtk_widget_show(headerBar);
        gtk_header_bar_set_title(GTK_HEADER_BAR(headerBar), programName);
        gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(headerBar), TRUE);
        gtk_window_set_titlebar(window, headerBar);
    } else {
        gtk_window_set_title(window, programName);
    }
    gtk_window_set_default_size(window, 1280, 720);

    // The container that the application fills; black until its first screen is in.
    GtkWidget* root = gtk_event_box_new();
    GtkCssProvider* css = gtk_css_provider_new();
    // The rule matches by widget name, so the id in the style text and the name set on the next
    // line must stay the same.
    gtk_css_provider_load_from_data(css, "#engine-view { background-color: #000000; }", -1, nullptr);
    gtk_widget_set_name(root, "engine-view");
    gtk_style_context_add_provider(gtk_widget_get_style_context(root), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The style context holds its own reference to the provider, so the local one can be dropped.
    g_object_unref(css);
    gtk_widget_show(root);
    gtk_container_add(GTK_CONTAINER(window), root);

    // Realizing creates the underlying GDK window without showing it, so the plug-ins and the
    // library can already use it while the user sees nothing.
    gtk_widget_realize(GTK_WIDGET(window));
    self->plugins = new morvalen::runner::Plugins(morvalen::runner::registerPlugins(window, headerBar));
    gtk_widget_grab_focus(root);

    auto* host = new morvalen::AppHost();
    host->window = window;
    host->rootContainer = root;
    // The copied list ends with a null pointer. Each argument is copied into the host, so the host
    // does not depend on the list that dispose frees.
    for (char** argument = self->dart_entrypoint_arguments; argument != nullptr && *argument != nullptr; ++argument) {
        host->arguments.emplace_back(*argument);
    }
    // These are borrowed pointers: the plug-ins stay owned by self->plugins, which must outlive
    // the library's use of the host.
    host->windowManager = self->plugins->windowManager.get();
    host->screenRetriever = self->plugins->screenRetriever.get();
    host->urlLauncher = self->plugins->urlLauncher.get();
    host->crashReporting = self->plugins->crashReporting.get();
    host->programDirectory = programDirectory();
    self->host = host;
    // The window is shown by the application once its splash is in place.
    self->entryPoint(host);
}

// Returning TRUE tells GApplication that the command line is fully handled, so it does no parsing
// or activation of its own. g_application_run then returns the status set here, after the main
// loop if a window keeps the application alive.
static gboolean my_application_local_command_line(GApplication* application, gchar*** arguments, int* exit_status) {
    MyApplication* self = MY_APPLICATION(application);
    // Everything after the program name goes to the application unchanged.
    self->dart_entrypoint_arguments = g_strdupv(*arguments + 1);

    const std::string path = programDirectory() + "/lib/" + libraryName;
    // RTLD_NOW makes unresolved symbols fail here and not in the middle of a run, RTLD_LOCAL keeps
    // the library's symbols out of global lookup, and RTLD_NODELETE keeps its code mapped even
    // after a dlclose.
    self->library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (self->library != nullptr) {
        self->entryPoint = reinterpret_cast<EntryPoint>(::dlsym(self->library, "morvalen_timetable_app_main"));
    }
    if (self->library == nullptr || self->entryPoint == nullptr) {
        const char* reason = ::dlerror();
        g_printerr("Cannot load the application library %s: %s\n", path.c_str(), reason ? reason : "no entry point");
        *exit_status = 1;
        return TRUE;
    }

    g_autoptr(GError) error = nullptr;
    // Registration runs the startup handler, which has to happen before activation creates any
    // window.
    if (!g_application_register(application, nullptr, &error)) {
        g_warning("Failed to register: %s", error->message);
        *exit_status = 1;
        return TRUE;
    }
    g_application_activate(application);
    *exit_status = 0;
    return TRUE;
}

static void my_application_startup(GApplication* application) {
    G_APPLICATION_CLASS(my_application_parent_class)->startup(application);
}

static void my_application_shutdown(GApplication* application) {
    MyApplication* self = MY_APPLICATION(application);
    // The plug-ins are missing when loading or registration failed before activation, hence the
    // test.
    if (self->plugins != nullptr && self->plugins->windowManager) {
        self->plugins->windowManager->shutdown();
    }
    G_APPLICATION_CLASS(my_application_parent_class)->shutdown(application);
}

static void my_application_dispose(GObject* object) {
    MyApplication* self = MY_APPLICATION(object);
    // Dispose may run more than once on a GObject; clearing the pointer as it is freed makes a
    // repeat harmless.
    g_clear_pointer(&self->dart_entrypoint_arguments, g_strfreev);
    // The application library and what it made live until the process ends; the plug-ins it
    // holds pointers to stay with it.
    G_OBJECT_CLASS(my_application_parent_class)->dispose(object);
}

static void my_application_class_init(MyApplicationClass* klass) {
    G_APPLICATION_CLASS(klass)->activate = my_application_activate;
    G_APPLICATION_CLASS(klass)->local_command_line = my_application_local_command_line;
    G_APPLICATION_CLASS(klass)->startup = my_application_startup;
    G_APPLICATION_CLASS(klass)->shutdown = my_application_shutdown;
    G_OBJECT_CLASS(klass)->dispose = my_application_dispose;
}

static void my_application_init(MyApplication*) {}

MyApplication* my_application_new() {
    // Set before the object exists, so that GTK picks up this name when it initialises; on Wayland
    // it serves as the window's application id.
    g_set_prgname(applicationId);
    return MY_APPLICATION(g_object_new(my_application_get_type(), "application-id", applicationId, "flags",
                                       G_APPLICATION_NON_UNIQUE, nullptr));
}
