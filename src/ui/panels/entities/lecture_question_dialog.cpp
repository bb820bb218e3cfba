/*
 * Asks one question in a modal dialog and hands the answer to a coroutine. show() creates the
 * dialog and awaits its completion; both buttons and the dismissal end in _answer(), which
 * completes the wait and closes. A file-wide pointer names the open dialog, so current() can reach
 * it until it is answered or destroyed.
 */
#include "ui/panels/entities/lecture_question_dialog.h"

#include "generated/s.h"

namespace morvalen {

namespace {

LectureQuestionDialog* openLectureQuestion = nullptr;

}  // namespace

Task<bool> LectureQuestionDialog::show(Gtk::Window& parent, Executor& executor, LectureQuestion question) {
    auto* dialog = new LectureQuestionDialog(parent, executor, question);
    // The wait is taken before the dialog appears, and from here on the coroutine needs only this
    // local, not the dialog.
    auto waiting = dialog->_answered.wait();
    dialog->_dialog.show();
    co_return co_await waiting;
}

LectureQuestionDialog* LectureQuestionDialog::current() {
    return openLectureQuestion;
}

LectureQuestionDialog::LectureQuestionDialog(Gtk::Window& parent, Executor& executor, const LectureQuestion& question)
    : ModalDialog(parent, executor, question.title, true), _answered(executor) {
    openLectureQuestion = this;
    _dialog.set_name("lecture-question");
    auto& area = _content();
    area.set_size_request(380, -1);
    _heading.set_text(question.title);
    _heading.set_xalign(0.0f);
    _heading.get_style_context()->add_class("dialog-heading");
    area.pack_start(_heading, false, false);
    _message.set_text(question.message);
    _message.set_xalign(0.0f);
    _message.set_line_wrap(true);
    _message.set_max_width_chars(52);
    area.pack_start(_message, false, false);
    const S texts = S::of();
    if (!question.informOnly) {
        _addButton(_cancel, texts.cancel(), "lecture-question-cancel").signal_clicked().connect([this] {
            _answer(false);
        });
    }
    // Copied to a local because the handler runs long after the constructor's reference to the
    // question is gone. With informOnly the single button answers false, the same as dismissing.
    const bool informOnly = question.informOnly;
    _addButton(_confirm, question.confirmLabel, "lecture-question-confirm", !question.destructive)
        .signal_clicked()
        .connect([this, informOnly] { _answer(!informOnly); });
    if (question.destructive) _confirm.get_style_context()->add_class("destructive-action");
    area.show_all();
}

LectureQuestionDialog::~LectureQuestionDialog() {
    // Clears the pointer only while it still names this dialog, so a dialog opened later stays
    // registered.
    if (openLectureQuestion == this) openLectureQuestion = nullptr;
}

void LectureQuestionDialog::_answer(bool answer) {
    if (_closed) return;
    _answered.complete(answer);
    if (openLectureQuestion == this) openLectureQuestion = nullptr;
    _close();
}

}  // namespace morvalen
