/*
 * Puts the board's questions and messages to the user by handing each one to the free dialog
 * function of the same name, with the anchor's window and the stored executor. Each method is a
 * coroutine that ends when the awaited dialog task does, passing on its result unchanged.
 */
#include "ui/board/gtk_board_dialogs.h"

#include <gtkmm.h>

#include "ui/dialogs/copy_result_dialog.h"
#include "ui/dialogs/copy_source_dialog.h"
#include "ui/dialogs/free_remove_dialog.h"

namespace morvalen {

namespace {

// Null when the anchor is not inside a window: get_toplevel then returns the topmost widget it
// finds, and the cast fails.
Gtk::Window* windowOf(Gtk::Widget& widget) {
    return dynamic_cast<Gtk::Window*>(widget.get_toplevel());
}

}  // namespace

Task<std::optional<FreeRemoveChoice>> GtkBoardDialogs::showFreeRemoveDialog(std::string cancelLabel,
                                                                            std::string freeLabel, std::string message,
                                                                            std::string removeLabel,
                                                                            std::string title) {
    // The morvalen:: prefix is needed because the member of the same name hides the free function.
    // The two order their strings differently, and a swapped pair would still compile.
    auto asking = morvalen::showFreeRemoveDialog(windowOf(_anchor), _executor, std::move(title), std::move(message),
                                                 std::move(freeLabel), std::move(removeLabel), std::move(cancelLabel));
    co_return co_await std::move(asking);
}

Task<std::shared_ptr<MVObject>> GtkBoardDialogs::showCopySourcePicker(std::string cancelLabel,
                                                                      std::vector<std::shared_ptr<MVObject>> items,
                                                                      std::string hint,
                                                                      std::function<std::string(const MVObject&)> label,
                                                                      std::string title) {
    auto picking = morvalen::showCopySourcePicker(windowOf(_anchor), _executor, std::move(title), std::move(hint),
                                                  std::move(items), std::move(label), std::move(cancelLabel));
    co_return co_await std::move(picking);
}

Task<void> GtkBoardDialogs::showCopyResultDialog(std::string closeLabel, std::string text, std::string title) {
    // Here too the order changes: the title goes first, the close label last.
    auto telling = morvalen::showCopyResultDialog(windowOf(_anchor), _executor, std::move(title), std::move(text),
                                                  std::move(closeLabel));
    co_await std::move(telling);
}

}  // namespace morvalen
