/*
 * Shows a small modal form for the name of a sub-lecture and hands the result to a waiting
 * coroutine. show() creates the dialog, takes the waiting handle and suspends; saving, cancelling
 * and dismissing all end in _answer(), which completes that wait and closes the window. The naming
 * rules sit in SubLectureDialogModel, so the dialog just passes text in and displays the refusal.
 * A file-level pointer tracks the dialog that current() returns.
 */
#include "ui/dialogs/entities/sublecture_dialog.h"

#include <gtkmm/image.h>

#include "generated/s.h"
#include "ui/theme/program_styles.h"

namespace morvalen {

namespace {

// Set by the constructor and cleared on answering or destruction. A dialog clears it only while it
// still points to itself, so an older one cannot wipe out the entry of a newer one.
SubLectureDialog* openSubLectureDialog = nullptr;

}  // namespace

Task<std::shared_ptr<CourseSubLecture>> SubLectureDialog::show(Gtk::Window& parent, Executor& executor,
                                                               std::shared_ptr<CourseMultiLecture> multiLecture,
                                                               std::shared_ptr<CourseSubLecture> subLecture) {
    auto* dialog = new SubLectureDialog(parent, executor, std::move(multiLecture), std::move(subLecture));
    // The handle is taken before the window appears, so the wait is in place before any answer can
    // come. After show() the coroutine uses the handle alone and does not touch dialog again.
    auto waiting = dialog->_answered.wait();
    dialog->_dialog.show();
    co_return co_await waiting;
}

SubLectureDialog* SubLectureDialog::current() {
    return openSubLectureDialog;
}

SubLectureDialog::SubLectureDialog(Gtk::Window& parent, Executor& executor,
                                   std::shared_ptr<CourseMultiLecture> multiLecture,
                                   std::shared_ptr<CourseSubLecture> subLecture)
    : ModalDialog(parent, executor, "", true),
      _answered(executor),
      _model(std::move(multiLecture), std::move(subLecture)) {
    installProgramStyles();
    openSubLectureDialog = this;
    const S texts = S::of();
    _dialog.set_title(_model.title(texts));
    _dialog.set_name("sublecture-dialog");
    auto& area = _content();
    area.set_size_request(400, -1);

    auto* label = Gtk::make_managed<Gtk::Label>(texts.sublectureDialogNameLabel());
    label->set_xalign(0.0f);
    area.pack_start(*label, false, false);
    _name.set_name("sublecture-name");
    _name.set_placeholder_text(texts.sublectureDialogNameHint());
    _name.set_icon_from_icon_name("tag-symbolic", Gtk::ENTRY_ICON_PRIMARY);
    _name.set_text(_model.initialName());
    // Enter is handled by the activate signal below, so the window's default button must not be
    // triggered by the same key press.
    _name.set_activates_default(false);
    _name.signal_activate().connect([this] { _save(); });
    area.pack_start(_name, false, false);
    _error.set_name("sublecture-name-error");
    _error.set_xalign(0.0f);
    _error.get_style_context()->add_class("mv-error-text");
    // Keeps the empty error label hidden through area.show_all() below; _save() shows it once
    // there is a refusal to display.
    _error.set_no_show_all(true);
    area.pack_start(_error, false, false);

    auto* info = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    info->get_style_context()->add_class("mv-info-box");
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("dialog-information-symbolic", Gtk::ICON_SIZE_BUTTON);
    info->pack_start(*icon, false, false);
    auto* note = Gtk::make_managed<Gtk::Label>(texts.sublectureDialogInheritedInfo());
    note->set_xalign(0.0f);
    note->set_line_wrap(true);
    note->set_max_width_chars(44);
    note->get_style_context()->add_class("mv-body-small");
    note->get_style_context()->add_class("mv-muted");
    info->pack_start(*note, true, true);
    area.pack_start(*info, false, false);

    _addButton(_cancel, texts.cancel(), "sublecture-cancel").signal_clicked().connect([this] { _answer(nullptr); });
    _addButton(_confirm, _model.confirmLabel(texts), "sublecture-confirm", true).signal_clicked().connect([this] {
        _save();
    });
    area.show_all();
    // When editing, the focus is left where GTK puts it.
    if (!_model.editing()) _name.grab_focus();
}

SubLectureDialog::~SubLectureDialog() {
    if (openSubLectureDialog == this) openSubLectureDialog = nullptr;
}

// A refused name leaves the dialog open with the model's message under the field, so the user can
// correct it and confirm again.
void SubLectureDialog::_save() {
    if (_closed) return;
    auto saved = _model._save(_name.get_text());
    if (!saved) {
        _error.set_text(_model.error().value_or(""));
        _error.show();
        return;
    }
    _answer(std::move(saved));
}

// The single way out, with null standing for cancelled. Once _closed is set, further answers are
// dropped, so the wait is not completed twice.
void SubLectureDialog::_answer(std::shared_ptr<CourseSubLecture> answer) {
    if (_closed) return;
    _answered.complete(std::move(answer));
    // Cleared here and not left to the destructor, so current() stops returning a dialog that has
    // been answered.
    if (openSubLectureDialog == this) openSubLectureDialog = nullptr;
    _close();
}

}  // namespace morvalen
