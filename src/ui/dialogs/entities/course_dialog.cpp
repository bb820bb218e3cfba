/*
 * Provides one form for both adding and editing a course, the mode being decided by whether a
 * course is passed in. The view fills its fields from CourseDialogModel, copies the text back when
 * confirmed, and answers with what the model's save() returns. Both show functions build the same
 * view and present it with the name field focused.
 */
#include "ui/dialogs/entities/course_dialog.h"

#include <gtkmm.h>

#include "objects/course.h"
#include "services/localization/app_strings.h"
#include "ui/dialogs/entities/entity_form_dialog.h"

namespace morvalen {
namespace {

class CourseDialogView : public EntityFormDialog<Course> {
public:
    CourseDialogView(Gtk::Window& parent, Executor& executor, DataEnvironment& environment,
                     std::shared_ptr<Course> course)
        : EntityFormDialog(parent, executor,
                           course ? appStrings().courseDialogEditTitle() : appStrings().courseDialogAddTitle(),
                           "school", "course-dialog"),
          _model(environment, std::move(course)) {
        const S t = appStrings();
        _dialog.set_default_size(540, -1);
        _column.set_size_request(500, -1);
        _name =
            _addTextField(t.courseDialogNameLabel(), t.courseDialogNameHint(), "school", "course-name", _model.name);
        _code = _addTextField(t.courseDialogCodeLabel(), t.courseDialogCodeHint(), "code", "course-code", _model.code);
        // This is only a hint to input methods such as on-screen keyboards; the typed text is not
        // converted here.
        _code.entry->set_input_hints(Gtk::INPUT_HINT_UPPERCASE_CHARS);
        // The cycle goes into the model as soon as it is chosen, unlike the text fields, which are
        // read in _confirmed().
        _addChoiceField(t.courseDialogCycleLabel(), "calendar", "course-cycle", _model.cycleChoices(), _model.cycle,
                        [this](const std::optional<std::string>& value) { _model.cycle = value; });
        _description =
            _addTextArea(t.description(), t.courseDialogDescriptionHint(), "course-description", _model.description);
        if (_model.isEdit()) {
            _addActions(t.courseDialogUpdate(), "course-confirm", [this] { _confirmed(); });
        } else {
            _addActions(t.add(), "course-confirm", [this] { _confirmed(); });
            // Enter in the name field confirms at once when adding; an edit gets no such shortcut.
            _name.entry->signal_activate().connect([this] { _confirmed(); });
        }
    }
    Gtk::Widget* focus() { return _name.entry; }

private:
    void _confirmed() {
        // The fields are copied first because checkName() and save() work on the model and not on
        // the widgets. On a failure the form stays open with the message at the name field, and
        // nothing is saved.
        _model.name = _text(_name);
        _model.code = _text(_code);
        _model.description = _text(_description);
        const auto failure = _model.checkName();
        _showError(_name, failure);
        if (failure) return;
        _answer(_model.save());
    }

    CourseDialogModel _model;
    Field _name;
    Field _code;
    Field _description;
};

}  // namespace

Task<std::shared_ptr<Course>> AddCourseDialog::show(Gtk::Window& parent, Executor& executor,
                                                    DataEnvironment& environment) {
    auto* dialog = new CourseDialogView(parent, executor, environment, nullptr);
    return EntityFormDialog<Course>::present(dialog, dialog->focus());
}

Task<std::shared_ptr<Course>> EditCourseDialog::show(Gtk::Window& parent, Executor& executor,
                                                     DataEnvironment& environment, std::shared_ptr<Course> course) {
    auto* dialog = new CourseDialogView(parent, executor, environment, std::move(course));
    return EntityFormDialog<Course>::present(dialog, dialog->focus());
}

}  // namespace morvalen
