#pragma once

// What the tests that run the whole program shell in a test window share: a signed-in start, a
// window manager that only hides the window on a close for good, and a walk over what is shown.

#include <gtkmm.h>

#include <functional>

#include "app/signed_out_startup_services.h"
#include "runner/runner_plugins.h"

namespace morvalen::ui_testing {

// Signed in with a valid token: the root shows the main screen.
class SignedInServices : public SignedOutStartupServices {
public:
    bool isAuthenticated() const override { return true; }
    bool hasClaims() const override { return true; }
};

// The runner's window manager, except that closing for good only hides the test's window.
class HidingWindowManager : public runner::GtkWindowManager {
public:
    explicit HidingWindowManager(Gtk::Window& window) : GtkWindowManager(window.gobj(), nullptr), _window(window) {}
    void destroy() override { _window.hide(); }

private:
    Gtk::Window& _window;
};

// Every mapped widget under root, root first, depth first.
inline void forEachMappedWidget(Gtk::Widget& root, const std::function<void(Gtk::Widget&)>& visit) {
    if (!root.get_mapped()) return;
    visit(root);
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) forEachMappedWidget(*child, visit);
    }
}

}  // namespace morvalen::ui_testing
