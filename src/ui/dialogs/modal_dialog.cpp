/*
 * Sets up the frame of the small modal dialogs and governs how they end. Escape and the close
 * button go through dismiss(), which hands over to the subclass's _dismissed(); _close() then
 * hides the window and deletes the object. Instances must therefore be created with new.
 */
#include "ui/dialogs/modal_dialog.h"

#include "ui/theme/program_styles.h"

namespace morvalen {

ModalDialog::ModalDialog(Gtk::Window& parent, Executor& executor, const std::string& title, bool closableOutside)
    : _executor(executor), _closableOutside(closableOutside) {
    installProgramStyles();
    _dialog.set_transient_for(parent);
    _dialog.set_modal(true);
    _dialog.set_title(title);
    _dialog.set_deletable(closableOutside);
    auto* area = _dialog.get_content_area();
    area->set_spacing(10);
    area->set_margin_top(18);
    area->set_margin_bottom(12);
    area->set_margin_start(20);
    area->set_margin_end(20);
    // Connected ahead of GTK's default handler and answering true, so GTK does not take the window
    // away itself, even when dismiss() does nothing.
    _dialog.signal_delete_event().connect(
        [this](GdkEventAny*) {
            dismiss();
            return true;
        },
        false);
    // Escape is consumed here in either case, as Gtk::Dialog has its own binding that closes on
    // it.
    _dialog.signal_key_press_event().connect(
        [this](GdkEventKey* event) {
            if (event->keyval == GDK_KEY_Escape) {
                dismiss();
                return true;
            }
            return false;
        },
        false);
}

ModalDialog::~ModalDialog() = default;

void ModalDialog::dismiss() {
    if (_closed || !_closableOutside) {
        return;
    }
    _dismissed();
}

void ModalDialog::_close() {
    if (_closed) {
        return;
    }
    _closed = true;
    _dialog.hide();
    // Deleting at once would be wrong, since _close() may be running inside a signal handler of
    // one of this object's own widgets.
    Glib::signal_idle().connect_once([this] { delete this; });
}

Gtk::Button& ModalDialog::_addButton(Gtk::Button& button, const std::string& label, const std::string& name,
                                     bool emphasised) {
    button.set_label(label);
    button.set_name(name);
    if (emphasised) {
        button.get_style_context()->add_class("suggested-action");
        button.set_can_default(true);
    }
    _dialog.get_action_area()->pack_start(button, false, false);
    button.show();
    return button;
}

}  // namespace morvalen
