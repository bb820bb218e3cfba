/*
 * Supplies the common frame of the small modal dialogs: a caller gets an empty dialog from
 * makeDialog, fills its content area, registers a handler through onAnswer and then shows it
 * itself. The dialog is a plain `new` object, and the deletion scheduled by onAnswer is what frees
 * it here, so a dialog that never goes through onAnswer stays allocated.
 */
#include "ui/dialogs/board_dialog_frame.h"

#include <memory>

#include "ui/theme/program_style_sheets.h"
#include "ui/theme/program_styles.h"

namespace morvalen::board_dialogs {

namespace {

constexpr const char* dialogCss = R"css(
.mv-board-dialog-hint { font-size: 12px; color: alpha(@mv_text_primary, 0.6); }
)css";

Gtk::Window* activeWindow() {
    for (auto* window : Gtk::Window::list_toplevels()) {
        if (window->is_active() && window->get_visible()) return window;
    }
    return nullptr;
}

}  // namespace

Gtk::Dialog* makeDialog(Gtk::Window* parent, const std::string& name, const std::string& title) {
    installProgramStyles();
    // When no toplevel is active and visible either, the dialog is still modal but has no window
    // to stay above.
    if (!parent) parent = activeWindow();
    auto* dialog = parent ? new Gtk::Dialog(title, *parent, true) : new Gtk::Dialog(title, true);
    dialog->set_name(name);
    dialog->set_resizable(false);
    auto* area = dialog->get_content_area();
    area->set_spacing(8);
    area->set_border_width(16);
    return dialog;
}

void addMessage(Gtk::Dialog& dialog, const std::string& message) {
    auto* label = Gtk::make_managed<Gtk::Label>(message);
    label->set_line_wrap(true);
    label->set_max_width_chars(48);
    label->set_xalign(0);
    label->set_name("board-dialog-message");
    dialog.get_content_area()->pack_start(*label, Gtk::PACK_SHRINK);
}

void onAnswer(Gtk::Dialog& dialog, std::function<void(int)> handler) {
    auto* target = &dialog;
    auto answered = std::make_shared<bool>(false);
    // The flag is shared between copies of this slot, so a response emitted again before the idle
    // deletion neither reaches the handler nor schedules a second delete.
    target->signal_response().connect([target, handler, answered](int response) {
        if (*answered) return;
        *answered = true;
        handler(response);
        target->hide();
        // Deleting right here would destroy the dialog while its own response signal is still
        // being emitted.
        Glib::signal_idle().connect_once([target] { delete target; });
    });
    // Closing the window answers none; the dialog is freed by the response, never destroyed under us.
    target->signal_delete_event().connect([target](GdkEventAny*) {
        target->response(Gtk::RESPONSE_DELETE_EVENT);
        return true;
    });
}

}  // namespace morvalen::board_dialogs

namespace morvalen {

const char* style_sheets::boardDialogs() {
    return board_dialogs::dialogCss;
}

}  // namespace morvalen
