/*
 * Shows a message with a single button and suspends the caller until the dialog is answered. The
 * handler ignores the response code, so the button and closing the window both complete `closed`
 * and let the coroutine finish.
 */
#include "ui/dialogs/copy_result_dialog.h"

#include <gtkmm.h>

#include "interfaces/completion.h"
#include "ui/dialogs/board_dialog_frame.h"

namespace morvalen {

Task<void> showCopyResultDialog(Gtk::Window* parent, Executor& executor, std::string title, std::string message,
                                std::string closeLabel) {
    Completion<bool> closed(executor);
    auto* dialog = board_dialogs::makeDialog(parent, "copy-result-dialog", title);
    board_dialogs::addMessage(*dialog, message);
    dialog->add_button(closeLabel, Gtk::RESPONSE_CLOSE)->set_name("copy-result-close");
    board_dialogs::onAnswer(*dialog, [closed](int) mutable { closed.complete(true); });
    dialog->show_all();
    auto waiting = closed.wait();
    co_await waiting;
}

}  // namespace morvalen
