/*
 * Asks a three-way question on a board dialog and hands the pressed button back to the awaiting
 * coroutine as an optional choice, through a completion that the response handler fulfils.
 */
#include "ui/dialogs/free_remove_dialog.h"

#include <gtkmm.h>

#include "interfaces/completion.h"
#include "ui/dialogs/board_dialog_frame.h"

namespace morvalen {

Task<std::optional<FreeRemoveChoice>> showFreeRemoveDialog(Gtk::Window* parent, Executor& executor, std::string title,
                                                           std::string message, std::string freeLabel,
                                                           std::string removeLabel, std::string cancelLabel) {
    Completion<std::optional<FreeRemoveChoice>> answered(executor);
    auto* dialog = board_dialogs::makeDialog(parent, "free-remove-dialog", title);
    board_dialogs::addMessage(*dialog, message);
    // GTK's own response ids are negative, so 1 for free and 2 for remove cannot clash with
    // RESPONSE_CANCEL; the handler below relies on the same two numbers.
    dialog->add_button(cancelLabel, Gtk::RESPONSE_CANCEL)->set_name("free-remove-cancel");
    dialog->add_button(freeLabel, 1)->set_name("free-remove-free");
    auto* remove = dialog->add_button(removeLabel, 2);
    remove->set_name("free-remove-remove");
    remove->get_style_context()->add_class("suggested-action");
    dialog->set_default_response(2);
    // The handler holds its own copy of the completion. A response other than 1 or 2, cancel
    // included, answers none.
    board_dialogs::onAnswer(*dialog, [answered](int response) mutable {
        if (response == 1) {
            answered.complete(FreeRemoveChoice::free);
        } else if (response == 2) {
            answered.complete(FreeRemoveChoice::remove);
        } else {
            answered.complete(std::nullopt);
        }
    });
    dialog->show_all();
    auto waiting = answered.wait();
    co_return co_await waiting;
}

}  // namespace morvalen
