#pragma once

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>

#include "interfaces/completion.h"
#include "interfaces/task.h"
#include "ui/dialogs/modal_dialog.h"

namespace morvalen {

// The time-collection editor's small questions: the warning when it opens (one button) and the
// question before "Combine the others" (Cancel and the filled confirm button). Answers true only
// for the confirm button; Escape or the close button answer false.
class TimeCollectionQuestionDialog : public ModalDialog {
public:
    static Task<bool> show(Gtk::Window& parent, Executor& executor, std::string name, std::string title,
                           std::string text, std::optional<std::string> cancelLabel, std::string confirmLabel);
    // The dialog on screen, if any (tests drive it).
    static TimeCollectionQuestionDialog* current();

    Gtk::Label& text() { return _text; }
    Gtk::Button& confirmButton() { return _confirm; }
    Gtk::Button& cancelButton() { return _cancel; }

private:
    TimeCollectionQuestionDialog(Gtk::Window& parent, Executor& executor, const std::string& name,
                                 const std::string& title, const std::string& text,
                                 const std::optional<std::string>& cancelLabel, const std::string& confirmLabel);
    ~TimeCollectionQuestionDialog() override;
    void _dismissed() override { _answer(false); }
    void _answer(bool answer);

    Completion<bool> _answered;
    Gtk::Label _text;
    Gtk::Button _cancel;
    Gtk::Button _confirm;
};

}  // namespace morvalen
