#pragma once

#include <string>

#include "ui/panels/panel_dialogs.h"

namespace Gtk {
class Button;
class Entry;
class Widget;
}  // namespace Gtk

namespace morvalen {

class Executor;

// The panels' dialogs as modal GTK dialogs over the window that holds the anchor widget. Without
// such a window a dialog answers none at once.
class GtkPanelDialogs : public PanelDialogs {
public:
    GtkPanelDialogs(Gtk::Widget& anchor, Executor& executor) : _anchor(anchor), _executor(executor) {}

    Task<std::optional<bool>> confirm(std::string title, std::string message, std::string cancelLabel,
                                      std::string confirmLabel) override;
    Task<std::optional<std::string>> askText(std::string title, std::string fieldLabel, std::string initial,
                                             std::string cancelLabel, std::string confirmLabel) override;

    // The dialog on screen, for tests: its buttons, its field (null for a question), its texts.
    struct Shown {
        Gtk::Button* cancel = nullptr;
        Gtk::Button* confirm = nullptr;
        Gtk::Entry* field = nullptr;
        std::string title;
        std::string message;
        // Closes it as Escape does.
        void dismiss() const;
    };
    // Empty (all null) while no panel dialog is open.
    static Shown current();

private:
    Gtk::Widget& _anchor;
    Executor& _executor;
};

}  // namespace morvalen
