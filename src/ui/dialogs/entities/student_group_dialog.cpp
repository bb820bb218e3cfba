/*
 * Builds and runs the modal form in which a student group gets its name, its complete flag and,
 * where the course offers it, its diversification feeders. The view lays its widgets out once in
 * the constructor and keeps the entered state in a StudentGroupDialogModel. The check boxes and
 * the switch write to that model as they change, while the name is read from the entry at
 * confirmation. Confirming runs the model's name check and then either reports the failure and
 * stays open or answers with the saved group. Turning the switch rebuilds the feeder list from the
 * model.
 */
#include "ui/dialogs/entities/student_group_dialog.h"

#include <gtkmm.h>

#include "objects/course.h"
#include "objects/student_group.h"
#include "services/localization/app_strings.h"
#include "ui/dialogs/entities/entity_form_dialog.h"

namespace morvalen {
namespace {

class StudentGroupDialogView : public EntityFormDialog<StudentGroup> {
public:
    // A null group means adding and a given one means editing. The title is chosen from group in
    // the base initializer, which runs before _model takes the pointer with std::move, so the test
    // still sees the caller's value.
    StudentGroupDialogView(Gtk::Window& parent, Executor& executor, DataEnvironment& environment,
                           std::shared_ptr<Course> course, std::shared_ptr<StudentGroup> group)
        : EntityFormDialog(
              parent, executor,
              group ? appStrings().studentGroupDialogEditTitle() : appStrings().studentGroupDialogAddTitle(), "group",
              "student-group-dialog"),
          _model(environment, std::move(course), std::move(group)) {
        const S t = appStrings();
        _addNote(t.courseLectureDialogCourseLabel(_model.course()->getName()), {"dialog-muted", "dialog-small"})
            .set_name("student-group-course");
        _name = _addTextField(t.studentGroupDialogNameLabel(), t.studentGroupDialogNameHint(), "group",
                              "student-group-name", _model.name);
        // Enter in the name field takes the same path as the confirm button, including the name
        // check.
        _name.entry->signal_activate().connect([this] { _confirmed(); });
        _addCompleteCheck(t);
        // When the model offers no diversification, _switch and _feeders stay unpacked and the
        // form shows just the course, the name and the complete check.
        if (_model.offersDiversification()) {
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
            auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
            auto* title = Gtk::make_managed<Gtk::Label>(t.diverGroupKindLabel());
            title->set_xalign(0);
            auto* hint = Gtk::make_managed<Gtk::Label>(t.diverGroupKindHint());
            hint->set_xalign(0);
            hint->set_line_wrap(true);
            hint->set_max_width_chars(44);
            hint->get_style_context()->add_class("dialog-muted");
            hint->get_style_context()->add_class("dialog-small");
            texts->pack_start(*title, false, false);
            texts->pack_start(*hint, false, false);
            row->pack_start(*texts, true, true);
            _switch.set_name("student-group-diversification");
            _switch.set_valign(Gtk::ALIGN_CENTER);
            // The stored value goes in before the handler is connected, so presetting the switch
            // does not trigger a refill. The first fill is the explicit _fillFeeders() call at the
            // end of this block.
            _switch.set_active(_model.isDiversification);
            // The property signal arrives once the value has changed, so get_active() already
            // gives the new state when the list is rebuilt.
            _switch.property_active().signal_changed().connect([this] {
                _model.isDiversification = _switch.get_active();
                _fillFeeders();
            });
            row->pack_start(_switch, false, false);
            _column.pack_start(*row, false, false, 4);
            _feeders.set_name("student-group-feeders");
            _column.pack_start(_feeders, false, false);
            _column.show_all();
            _fillFeeders();
        }
        _addActions(_model.isEdit() ? t.courseDialogUpdate() : t.add(), "student-group-confirm",
                    [this] { _confirmed(); });
    }
    Gtk::Widget* focus() { return _name.entry; }

private:
    void _addCompleteCheck(const S& t) {
        auto* holder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        _complete.set_label(t.studentGroupDialogComplete());
        _complete.set_name("student-group-complete");
        // Set ahead of connecting the handler, so the preset is not written straight back to the
        // model.
        _complete.set_active(_model.complete);
        _complete.signal_toggled().connect([this] { _model.complete = _complete.get_active(); });
        holder->pack_start(_complete, false, false);
        auto* subtitle = Gtk::make_managed<Gtk::Label>(t.studentGroupDialogCompleteSubtitle());
        subtitle->set_xalign(0);
        subtitle->set_line_wrap(true);
        subtitle->set_max_width_chars(44);
        subtitle->set_margin_start(26);
        subtitle->get_style_context()->add_class("dialog-muted");
        subtitle->get_style_context()->add_class("dialog-small");
        holder->pack_start(*subtitle, false, false);
        _column.pack_start(*holder, false, false, 4);
        holder->show_all();
    }

    // Rebuilds the feeder list from nothing: it empties the box, stops there while the switch is
    // off, and otherwise adds a heading and one check box per row of the model. Ticks come from
    // the model and not from the old widgets, which are gone by then.
    void _fillFeeders() {
        // The rows are managed: taken out, they are freed.
        for (Gtk::Widget* child : _feeders.get_children()) _feeders.remove(*child);
        if (!_model.isDiversification) return;
        auto* heading = Gtk::make_managed<Gtk::Label>(appStrings().diverFeedersLabel());
        heading->set_xalign(0);
        heading->get_style_context()->add_class("dialog-heading");
        _feeders.pack_start(*heading, false, false, 4);
        for (const auto& row : _model.feederRows()) {
            auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
            auto* check = Gtk::make_managed<Gtk::CheckButton>(row.group->getName());
            check->set_name("feeder-" + std::to_string(row.group->id));
            check->set_active(row.ticked);
            // A disabled row still shows its tick but takes no clicks; the optional note below it
            // carries the model's text for that row.
            check->set_sensitive(row.enabled);
            // The id is copied because row refers to an element that lives no longer than this
            // loop, while the handler runs later.
            const std::int64_t id = row.group->id;
            check->signal_toggled().connect([this, check, id] { _model.setFeeder(id, check->get_active()); });
            box->pack_start(*check, false, false);
            if (row.note) {
                auto* note = Gtk::make_managed<Gtk::Label>(*row.note);
                note->set_xalign(0);
                note->set_margin_start(26);
                note->get_style_context()->add_class("dialog-error");
                note->get_style_context()->add_class("dialog-small");
                box->pack_start(*note, false, false);
            }
            _feeders.pack_start(*box, false, false);
        }
        // Rows made after the dialog is on screen start hidden, so each refill has to show them
        // itself.
        _feeders.show_all();
    }

    // Reached from Enter and from the confirm button. The check's result goes to _showError before
    // it is tested, so a passing name hands over an empty result as well; save() runs after a
    // passed check alone.
    void _confirmed() {
        _model.name = _text(_name);
        const auto failure = _model.checkName();
        _showError(_name, failure);
        if (failure) return;
        _answer(_model.save());
    }

    StudentGroupDialogModel _model;
    // Filled in by _addTextField in the constructor; its entry pointer serves focus() and the
    // Enter handler.
    Field _name;
    Gtk::CheckButton _complete;
    Gtk::Switch _switch;
    Gtk::Box _feeders{Gtk::ORIENTATION_VERTICAL, 2};
};

}  // namespace

// The view is created on the heap and handed to present() with its name entry as the widget to
// focus. The constructor has to finish first, since it is what creates that entry.
Task<std::shared_ptr<StudentGroup>> StudentGroupDialog::show(Gtk::Window& parent, Executor& executor,
                                                             DataEnvironment& environment,
                                                             std::shared_ptr<Course> course,
                                                             std::shared_ptr<StudentGroup> group) {
    auto* dialog = new StudentGroupDialogView(parent, executor, environment, std::move(course), std::move(group));
    return EntityFormDialog<StudentGroup>::present(dialog, dialog->focus());
}

}  // namespace morvalen
