/*
 * Declares the GTK side of the interfaces through which the application library reaches the main
 * window. The classes keep plain pointers to the window and do not own it, so they depend on it
 * staying alive while they are used. The window manager also holds the application's listeners and
 * the state needed to decide when to call them.
 */
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "interfaces/window_manager.h"
#include "ui/app_host.h"

namespace morvalen::runner {

// The window-manager plug-in: the application drives the main window through it.
class GtkWindowManager : public WindowManager {
public:
    // headerBar may be null, which means the window has a plain title and frame.
    GtkWindowManager(GtkWindow* window, GtkWidget* headerBar);
    ~GtkWindowManager() override;

    void waitUntilReadyToShow(const WindowOptions& options, std::function<void()> ready) override;
    void show() override;
    void focus() override;
    void setSize(double width, double height) override;
    void center() override;
    void setMinimumSize(double width, double height) override;
    void setTitleBarHidden(bool hidden) override;
    void setTitle(const std::string& title) override;
    // Takes effect at the next close request; while it is false, the close listener is not called.
    void setPreventClose(bool prevent) override { _preventClose = prevent; }
    void setCloseListener(std::function<void()> listener) override { _closeListener = std::move(listener); }
    // Replaces any earlier listener; an empty function turns reporting off.
    void setLifecycleListener(std::function<void(LifecycleState)> listener) override {
        _lifecycleListener = std::move(listener);
    }
    void destroy() override;

    // The GTK application is ending.
    void shutdown();

private:
    // GTK calls back through C function pointers, so the handlers are static and receive the
    // object as their last argument.
    static gboolean _onDelete(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean _onFocusIn(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean _onFocusOut(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean _onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self);
    void _report(LifecycleState state);

    GtkWindow* _window;
    GtkWidget* _headerBar;
    bool _preventClose = false;
    bool _destroyed = false;
    // Last size asked for through setSize, not the size after the user resizes the window. The
    // starting values match the default size given to the window when it is built.
    int _width = 1280;
    int _height = 720;
    std::function<void()> _closeListener;
    std::function<void(LifecycleState)> _lifecycleListener;
    // Empty until the first report, so the first state always counts as a change.
    std::optional<LifecycleState> _last;
};

// The screen-retriever plug-in.
class GdkScreenRetriever : public ScreenRetriever {
public:
    explicit GdkScreenRetriever(GtkWindow* window) : _window(window) {}
    std::optional<DisplaySize> primaryDisplay() override;

private:
    GtkWindow* _window;
};

// The URL-launcher plug-in.
class GtkUrlLauncher : public UrlLauncher {
public:
    explicit GtkUrlLauncher(GtkWindow* window) : _window(window) {}
    bool launch(const std::string& url) override;

private:
    GtkWindow* _window;
};

// The crash-reporting plug-in: nothing to register natively.
class NoCrashReporting : public CrashReporting {};

}  // namespace morvalen::runner
