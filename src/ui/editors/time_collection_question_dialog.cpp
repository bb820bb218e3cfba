/*
 * Asks one question in a modal window and hands the answer to a waiting coroutine. show() builds
 * the dialog, takes the awaitable before the window appears and then suspends; the buttons and
 * _dismissed() all end in _answer(), which completes the wait and closes the window. A single
 * pointer shared by the whole file remembers the newest open dialog for current().
 */
#include "ui/editors/time_collection_question_dialog.h"

#include <gtkmm.h>

namespace morvalen {

namespace {

TimeCollectionQuestionDialog* openTimeCollectionQuestion = nullptr;

}  // namespace

// The texts come by value because a suspended coroutine keeps its own copies of them; `parent` and
// `executor` stay references.
Task<bool> TimeCollectionQuestionDialog::show(Gtk::Window& parent, Executor& executor, std::string name,
                                              std::string title, std::string text,
                                              std::optional<std::string> cancelLabel, std::string confirmLabel) {
    auto* dialog = new TimeCollectionQuestionDialog(parent, executor, name, title, text, cancelLabel, confirmLabel);
    auto waiting = dialog->_answered.wait();
    dialog->_dialog.show();
    dialog->_confirm.grab_focus();
    co_return co_await waiting;
}

TimeCollectionQuestionDialog* TimeCollectionQuestionDialog::current() {
    return openTimeCollectionQuestion;
}

TimeCollectionQuestionDialog::TimeCollectionQuestionDialog(Gtk::Window& parent, Executor& executor,
                                                           const std::string& name, const std::string& title,
                                                           const std::string& text,
                                                           const std::optional<std::string>& cancelLabel,
                                                           const std::string& confirmLabel)
    : ModalDialog(parent, executor, title, true), _answered(executor) {
    openTimeCollectionQuestion = this;
    _dialog.set_name(name);
    _dialog.set_default_size(460, -1);
    auto& area = _content();
    auto* heading = Gtk::make_managed<Gtk::Label>(title);
    heading->get_style_context()->add_class("dialog-heading");
    heading->set_xalign(0);
    area.pack_start(*heading, false, false);
    _text.set_text(text);
    _text.set_xalign(0);
    _text.set_line_wrap(true);
    _text.set_max_width_chars(56);
    _text.set_name(name + "-text");
    area.pack_start(_text, false, false);
    // Without a label the button is never placed in the window, and false can then come only from
    // _dismissed().
    if (cancelLabel) {
        _addButton(_cancel, *cancelLabel, name + "-cancel").signal_clicked().connect([this] { _answer(false); });
    }
    _addButton(_confirm, confirmLabel, name + "-confirm", true).signal_clicked().connect([this] { _answer(true); });
    area.show_all();
}

TimeCollectionQuestionDialog::~TimeCollectionQuestionDialog() {
    // The comparison keeps an older dialog from wiping out the entry of a newer one.
    if (openTimeCollectionQuestion == this) openTimeCollectionQuestion = nullptr;
}

void TimeCollectionQuestionDialog::_answer(bool answer) {
    // The first answer counts: one that arrives after closing is dropped, so the wait is completed
    // once.
    if (_closed) return;
    _answered.complete(answer);
    if (openTimeCollectionQuestion == this) openTimeCollectionQuestion = nullptr;
    _close();
}

}  // namespace morvalen
