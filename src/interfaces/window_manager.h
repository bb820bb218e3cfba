#pragma once

#include <functional>
#include <optional>
#include <string>

namespace morvalen {

// How the main window opens while the splash shows.
struct WindowOptions {
    bool titleBarHidden = true;
    double width = 800;
    double height = 600;
    bool center = true;
    bool skipTaskbar = false;
    std::string title;
};

// What the application's life does, as the main window reports it.
enum class LifecycleState { resumed, inactive, hidden, paused, detached };

const char* nameOf(LifecycleState state);

// The main window as the application drives it: the runner's window-manager plug-in.
class WindowManager {
public:
    virtual ~WindowManager() = default;

    // Applies the options (title bar, size, centring, task bar, title) and calls ready once the
    // window can be shown.
    virtual void waitUntilReadyToShow(const WindowOptions& options, std::function<void()> ready) = 0;
    virtual void show() = 0;
    virtual void focus() = 0;
    virtual void setSize(double width, double height) = 0;
    // Centres on the screen where the windowing system lets a program place its windows.
    virtual void center() = 0;
    virtual void setMinimumSize(double width, double height) = 0;
    virtual void setTitleBarHidden(bool hidden) = 0;
    virtual void setTitle(const std::string& title) = 0;
    // While on, the close button only calls the close listener.
    virtual void setPreventClose(bool prevent) = 0;
    virtual void setCloseListener(std::function<void()> listener) = 0;
    virtual void setLifecycleListener(std::function<void(LifecycleState)> listener) = 0;
    // Closes the main window for good; the program then ends.
    virtual void destroy() = 0;
};

// The size of a display in logical pixels.
struct DisplaySize {
    double width = 0;
    double height = 0;
};

// The runner's screen-retriever plug-in.
class ScreenRetriever {
public:
    virtual ~ScreenRetriever() = default;
    // The primary display, or else the display of the main window; none when neither is known.
    virtual std::optional<DisplaySize> primaryDisplay() = 0;
};

}  // namespace morvalen
