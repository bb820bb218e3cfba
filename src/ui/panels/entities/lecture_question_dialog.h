#pragma once

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "interfaces/completion.h"
#include "interfaces/task.h"
#include "ui/dialogs/modal_dialog.h"
#include "ui/panels/entities/lecture_panel_host.h"

namespace morvalen {

// A yes-or-no question of the lecture panels: the title, the text, "Cancel" (no) and the
// emphasised confirm button (yes; red for a deletion). Escape or closing answers no.
class LectureQuestionDialog : public ModalDialog {
public:
    static Task<bool> show(Gtk::Window& parent, Executor& executor, LectureQuestion question);
    static LectureQuestionDialog* current();

    Gtk::Label& message() { return _message; }
    Gtk::Button& confirmButton() { return _confirm; }
    Gtk::Button& cancelButton() { return _cancel; }

private:
    LectureQuestionDialog(Gtk::Window& parent, Executor& executor, const LectureQuestion& question);
    ~LectureQuestionDialog() override;
    void _dismissed() override { _answer(false); }
    void _answer(bool answer);

    Completion<bool> _answered;
    Gtk::Label _heading;
    Gtk::Label _message;
    Gtk::Button _confirm;
    Gtk::Button _cancel;
};

}  // namespace morvalen
