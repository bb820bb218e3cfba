#pragma once

#include <gtkmm.h>

#include <string>

namespace morvalen {

class Executor;

// The frame of the small modal dialogs: a Gtk::Dialog over the parent that answers once, then
// hides and deletes its owner once the main loop is idle. A dialog that a click outside may close
// is closed by Escape or its window's close button (GTK keeps clicks outside a modal dialog from
// the window below); the others ignore both.
class ModalDialog {
public:
    ModalDialog(Gtk::Window& parent, Executor& executor, const std::string& title, bool closableOutside);
    virtual ~ModalDialog();
    ModalDialog(const ModalDialog&) = delete;
    ModalDialog& operator=(const ModalDialog&) = delete;

    Gtk::Dialog& dialog() { return _dialog; }
    bool isClosed() const noexcept { return _closed; }
    // As Escape or a click outside would (nothing when the dialog may not be closed that way).
    void dismiss();

protected:
    // Closed without an answer.
    virtual void _dismissed() = 0;
    // Hides the dialog and deletes this object later.
    void _close();
    // A button in the dialog's action area; the emphasised one is drawn as the suggested action.
    Gtk::Button& _addButton(Gtk::Button& button, const std::string& label, const std::string& name,
                            bool emphasised = false);
    Gtk::Box& _content() { return *_dialog.get_content_area(); }

    Executor& _executor;
    Gtk::Dialog _dialog;
    bool _closableOutside;
    bool _closed = false;
};

}  // namespace morvalen
