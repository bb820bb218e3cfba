/*
 * Runs one form for adding and editing a teacher, where a null professor selects adding. The
 * drop-downs write to the model as soon as they change, while the name is read from its entry only
 * on confirming. The model then checks everything at once: failures show in the form and keep it
 * open, and a pass leads to an update or a new teacher, which becomes the dialog's answer.
 */
#include "ui/dialogs/entities/professor_dialog.h"

#include <gtkmm.h>

#include "interfaces/messages_hook.h"
#include "objects/professor.h"
#include "services/localization/app_strings.h"
#include "ui/dialogs/entities/entity_form_dialog.h"
#include "utils/log_sink.h"

namespace morvalen {
namespace {

class ProfessorDialogView : public EntityFormDialog<Professor> {
public:
    // The title test reads professor before _model takes it over, since the base class is
    // initialised first.
    ProfessorDialogView(Gtk::Window& parent, Executor& executor, DataEnvironment& environment,
                        std::shared_ptr<Professor> professor, MessagesHook* messages)
        : EntityFormDialog(parent, executor,
                           professor ? appStrings().professorDialogEditTitle() : appStrings().professorDialogAddTitle(),
                           "person", "professor-dialog"),
          _model(environment, std::move(professor)),
          _messages(messages) {
        const S t = appStrings();
        _name = _addTextField(t.courseDialogNameLabel(), t.professorDialogNameHint(), "person", "professor-name",
                              _model.name);
        // The callback keeps the optional as it is, so an entry without a value leaves the model
        // with no seminar.
        _addChoiceField(t.professorDialogSeminarLabel(), "group", "professor-seminar", _model.seminarChoices(),
                        _model.seminar, [this](const std::optional<std::string>& value) { _model.seminar = value; });
        // Drop-downs have no error line of their own in a Field, so this note under the seminar
        // serves as one. The pointer is kept for _confirmed to fill.
        _seminarError = &_addNote("", {"dialog-error", "dialog-small"});
        _seminarError->set_name("professor-seminar-error");
        // Without this, a later show_all on a parent would reveal the empty line before any check
        // had failed.
        _seminarError->set_no_show_all(true);
        _seminarError->hide();
        _addChoiceField(t.professorDialogProfileLabel(), "badge", "professor-profile", _model.profileChoices(),
                        _model.profileId,
                        [this](const std::optional<std::string>& value) { _model.profileId = value; });
        if (_model.isEdit()) {
            _addActions(t.courseDialogUpdate(), "professor-confirm", [this] { _confirmed(); });
        } else {
            // When adding, Enter in the name field confirms as well; when editing, only the button
            // is connected here.
            _addActions(t.add(), "professor-confirm", [this] { _confirmed(); });
            _name.entry->signal_activate().connect([this] { _confirmed(); });
        }
    }
    Gtk::Widget* focus() { return _name.entry; }

private:
    // Both error lines are refreshed on each try, so a mended field loses its message even if the
    // other still fails. When the name failed, its entry gets the focus without selecting the
    // text, so the next key typed does not replace it all.
    void _confirmed() {
        _model.name = _text(_name);
        const auto errors = _model.check();
        _showError(_name, errors.name);
        // No seminar error means empty text and a hidden line, which undoes what an earlier try
        // left there.
        _seminarError->set_text(errors.seminar.value_or(""));
        _seminarError->set_visible(errors.seminar.has_value());
        if (errors.any()) {
            // The name's message stands under it, and the field takes the focus back to mend it.
            if (errors.name) _name.entry->grab_focus_without_selecting();
            // The summary is optional: without one, the messages in the form are the only report.
            // With one but no hook, it goes to the log.
            if (const auto summary = _model.summary()) {
                if (_messages != nullptr) {
                    _messages->showError(appStrings().professorDialogFixErrors(), *summary);
                } else {
                    LogSink::write("Validation errors: " + *summary);
                }
            }
            return;
        }
        // Editing answers straight from update() and returns, so save() runs only for a new
        // teacher.
        if (_model.isEdit()) {
            _answer(_model.update());
            return;
        }
        // A null from save() leaves the dialog open with its input; passing it to _answer would
        // look like a cancelled dialog.
        if (auto professor = _model.save(_messages)) _answer(std::move(professor));
    }

    ProfessorDialogModel _model;
    MessagesHook* _messages;
    Field _name;
    Gtk::Label* _seminarError = nullptr;
};

}  // namespace

Task<std::shared_ptr<Professor>> AddProfessorDialog::show(Gtk::Window& parent, Executor& executor,
                                                          DataEnvironment& environment, MessagesHook* messages) {
    // The null professor puts the form in adding mode. The bare new is not deleted here because
    // the dialog deletes itself once closed.
    auto* dialog = new ProfessorDialogView(parent, executor, environment, nullptr, messages);
    return EntityFormDialog<Professor>::present(dialog, dialog->focus());
}

Task<std::shared_ptr<Professor>> EditProfessorDialog::show(Gtk::Window& parent, Executor& executor,
                                                           DataEnvironment& environment,
                                                           std::shared_ptr<Professor> professor,
                                                           MessagesHook* messages) {
    auto* dialog = new ProfessorDialogView(parent, executor, environment, std::move(professor), messages);
    return EntityFormDialog<Professor>::present(dialog, dialog->focus());
}

}  // namespace morvalen
