#pragma once

#include <string>

#include "interfaces/clipboard.h"
#include "interfaces/url_launcher.h"

namespace Gtk {
class Window;
}

namespace morvalen {

// The display's clipboard (the one that Ctrl+V pastes).
class GtkClipboard : public Clipboard {
public:
    void setText(const std::string& text) override;
};

// Opens a URI with the desktop's handler for it (a file:// folder in the file manager).
class GtkUriLauncher : public UrlLauncher {
public:
    explicit GtkUriLauncher(Gtk::Window* window = nullptr) : _window(window) {}
    bool launch(const std::string& uri) override;

private:
    Gtk::Window* _window;
};

}  // namespace morvalen
