#pragma once

// What the tests that run the whole program shell in a test window share: a signed-in start, a
// window manager that only hides the window on a close for good, and a walk over what is shown.

#include <gtkmm.h>

#include <functional>
#include <string>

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

// The label reading text on a shown tab of any shown notebook under root; none when there is none.
inline Gtk::Label* shownTabLabel(Gtk::Widget& root, const std::string& text) {
    Gtk::Label* label = nullptr;
    forEachMappedWidget(root, [&](Gtk::Widget& widget) {
        auto* notebook = dynamic_cast<Gtk::Notebook*>(&widget);
        if (label != nullptr || notebook == nullptr) return;
        for (int page = 0; page < notebook->get_n_pages(); ++page) {
            Gtk::Widget* tab = notebook->get_tab_label(*notebook->get_nth_page(page));
            if (tab == nullptr || !tab->get_mapped()) continue;
            forEachMappedWidget(*tab, [&](Gtk::Widget& inner) {
                auto* shown = dynamic_cast<Gtk::Label*>(&inner);
                if (label == nullptr && shown != nullptr && shown->get_text() == text) label = shown;
            });
        }
    });
    return label;
}

}  // namespace morvalen::ui_testing
