/*
 * Shows panel questions as modal dialogs and lets a coroutine wait for the answer. confirm and
 * askText find the window above the anchor, create a PanelQuestionDialog, take its completion and
 * show it. The buttons, Enter in the field and dismissal all end in _finish, which saves the typed
 * text, completes the answer and closes the dialog. A file-wide pointer tracks the open dialog so
 * that current and dismiss can reach it.
 */
#include "ui/panels/gtk_panel_dialogs.h"

#include <gtkmm.h>

#include <memory>
#include <utility>

#include "interfaces/completion.h"
#include "ui/dialogs/modal_dialog.h"

namespace morvalen {
namespace {

class PanelQuestionDialog;
// Set by the newest dialog's constructor. A dialog clears it on finishing or destruction only
// while it still points to that dialog, so an older one going away does not hide a newer one.
PanelQuestionDialog* openPanelDialog = nullptr;

// A question or a text field with cancel and an emphasised confirm button. Escape and the
// window's close button answer none.
class PanelQuestionDialog : public ModalDialog {
public:
    PanelQuestionDialog(Gtk::Window& parent, Executor& executor, const std::string& title, const std::string& message,
                        const std::optional<std::pair<std::string, std::string>>& field, const std::string& cancelLabel,
                        const std::string& confirmLabel)
        : ModalDialog(parent, executor, title, true), _answered(executor), _title(title), _message(message) {
        openPanelDialog = this;
        _dialog.set_name(field ? "panel-text-dialog" : "panel-confirm-dialog");
        _dialog.set_resizable(false);
        auto& area = _content();
        area.set_size_request(380, -1);
        auto* heading = Gtk::make_managed<Gtk::Label>(title);
        heading->get_style_context()->add_class("dialog-heading");
        heading->set_xalign(0);
        area.pack_start(*heading, false, false);
        if (!message.empty()) {
            auto* text = Gtk::make_managed<Gtk::Label>(message);
            text->set_xalign(0);
            text->set_line_wrap(true);
            text->set_max_width_chars(52);
            area.pack_start(*text, false, false);
        }
        if (field) {
            auto* label = Gtk::make_managed<Gtk::Label>(field->first);
            label->set_xalign(0);
            label->get_style_context()->add_class("dialog-muted");
            area.pack_start(*label, false, false);
            _field.set_name("panel-dialog-field");
            _field.set_text(field->second);
            // Enter in the field answers through the activate handler below, so it must not
            // trigger the window's default action as well.
            _field.set_activates_default(false);
            _field.signal_activate().connect([this] { _answer(true); });
            area.pack_start(_field, false, false);
        }
        _addButton(_cancel, cancelLabel, "panel-dialog-cancel").signal_clicked().connect([this] { _answer(false); });
        _addButton(_confirm, confirmLabel, "panel-dialog-confirm", true).signal_clicked().connect([this] {
            _answer(true);
        });
        area.show_all();
        if (field) _field.grab_focus();
    }
    ~PanelQuestionDialog() override {
        if (openPanelDialog == this) openPanelDialog = nullptr;
    }

    Completion<std::optional<bool>>& answered() { return _answered; }
    // The field's text when the dialog answered; outlives the dialog.
    const std::shared_ptr<std::string>& typed() const { return _typed; }
    GtkPanelDialogs::Shown shown() {
        GtkPanelDialogs::Shown shown;
        shown.cancel = &_cancel;
        shown.confirm = &_confirm;
        // The widget name set in the constructor tells a text dialog from a question, so both
        // places must use the same string.
        shown.field = _dialog.get_name() == "panel-text-dialog" ? &_field : nullptr;
        shown.title = _title;
        shown.message = _message;
        return shown;
    }

private:
    void _dismissed() override { _finish(std::nullopt); }
    void _answer(bool yes) { _finish(yes); }
    // Once _closed is set a further answer does nothing. The text is stored before the completion
    // because askText reads it when it resumes, and closing comes last.
    void _finish(std::optional<bool> answer) {
        if (_closed) return;
        *_typed = _field.get_text();
        _answered.complete(answer);
        if (openPanelDialog == this) openPanelDialog = nullptr;
        _close();
    }

    Completion<std::optional<bool>> _answered;
    std::string _title;
    std::string _message;
    std::shared_ptr<std::string> _typed = std::make_shared<std::string>();
    Gtk::Entry _field;
    Gtk::Button _cancel;
    Gtk::Button _confirm;
};

Gtk::Window* panelDialogParent(Gtk::Widget& widget) {
    // get_toplevel returns the topmost ancestor even when that is not a window, for instance while
    // the anchor is not packed into one, so both the type and the toplevel flag are checked.
    auto* window = dynamic_cast<Gtk::Window*>(widget.get_toplevel());
    return window != nullptr && window->get_is_toplevel() ? window : nullptr;
}

}  // namespace

void GtkPanelDialogs::Shown::dismiss() const {
    if (openPanelDialog != nullptr) openPanelDialog->dismiss();
}

GtkPanelDialogs::Shown GtkPanelDialogs::current() {
    return openPanelDialog != nullptr ? openPanelDialog->shown() : Shown{};
}

Task<std::optional<bool>> GtkPanelDialogs::confirm(std::string title, std::string message, std::string cancelLabel,
                                                   std::string confirmLabel) {
    Gtk::Window* parent = panelDialogParent(_anchor);
    if (parent == nullptr) co_return std::nullopt;
    auto* dialog = new PanelQuestionDialog(*parent, _executor, title, message, std::nullopt, cancelLabel, confirmLabel);
    // The wait is taken from the dialog before it is shown, and the dialog pointer is not used
    // after the suspension, when the dialog may be gone.
    auto waiting = dialog->answered().wait();
    dialog->dialog().show();
    co_return co_await waiting;
}

Task<std::optional<std::string>> GtkPanelDialogs::askText(std::string title, std::string fieldLabel,
                                                          std::string initial, std::string cancelLabel,
                                                          std::string confirmLabel) {
    Gtk::Window* parent = panelDialogParent(_anchor);
    if (parent == nullptr) co_return std::nullopt;
    auto* dialog =
        new PanelQuestionDialog(*parent, _executor, title, "",
                                std::make_pair(std::move(fieldLabel), std::move(initial)), cancelLabel, confirmLabel);
    // A shared hold on the text, since it is read after the dialog has answered and closed.
    const auto typed = dialog->typed();
    auto waiting = dialog->answered().wait();
    dialog->dialog().show();
    const auto answer = co_await waiting;
    // Cancel (false) and dismissal (none) both give none. Confirming an empty field gives an empty
    // string instead, so callers can tell the two apart.
    if (answer != true) co_return std::nullopt;
    co_return *typed;
}

}  // namespace morvalen
