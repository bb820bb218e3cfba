/*
 * Shows the form for one course lecture and turns what the user does there into the answer of a
 * waiting coroutine. Field handlers write into the model as the user types or picks; the widgets
 * decide nothing themselves. Enter in the name field and the confirm button both go through
 * _save() to _saving(), which asks the model to save and then either answers or leaves the form
 * open with the reason. Answers pass through _answer(), which completes _answered and closes. Work
 * that resumes later checks _alive before it touches the dialog.
 */
#include "ui/dialogs/entities/course_lecture_dialog.h"

#include <gtkmm.h>

#include "environment/data_environment.h"
#include "generated/s.h"
#include "objects/course.h"
#include "objects/course_lecture.h"
#include "ui/dialogs/entities/course_lecture_dialog_model.h"
#include "ui/panels/entities/gtk_lecture_panel_host.h"
#include "ui/panels/entities/lecture_panel_widgets.h"
#include "ui/panels/entities/lecture_question_dialog.h"
#include "ui/theme/program_styles.h"
#include "ui/widgets/distribution_dropdown.h"
#include "ui/widgets/session_count_picker.h"

namespace morvalen {

namespace {

// Set by the constructor and cleared by _answer() or the destructor. Both clear it only while it
// still points to the dialog at hand, so an older dialog going away cannot wipe out a newer one.
CourseLectureDialog* openCourseLecture = nullptr;

}  // namespace

// A null lecture opens the dialog for adding; any other is edited in place.
Task<std::shared_ptr<CourseLecture>> openCourseLectureDialog(Gtk::Window& parent, DataEnvironment& environment,
                                                             std::shared_ptr<Course> course,
                                                             std::shared_ptr<CourseLecture> lecture) {
    auto showing = CourseLectureDialog::show(parent, environment, std::move(course), std::move(lecture));
    co_return co_await showing;
}

// The wait is set up before the dialog appears, so it is already there when the first answer can
// come. After the await only the answer is used, never the dialog pointer, because _answer()
// closes the dialog as it completes the wait.
Task<std::shared_ptr<CourseLecture>> CourseLectureDialog::show(Gtk::Window& parent, DataEnvironment& environment,
                                                               std::shared_ptr<Course> course,
                                                               std::shared_ptr<CourseLecture> lecture) {
    auto* dialog = new CourseLectureDialog(parent, environment, std::move(course), std::move(lecture));
    auto waiting = dialog->_answered.wait();
    dialog->_dialog.show();
    co_return co_await waiting;
}

CourseLectureDialog* CourseLectureDialog::current() {
    return openCourseLecture;
}

CourseLectureDialog::CourseLectureDialog(Gtk::Window& parent, DataEnvironment& environment,
                                         std::shared_ptr<Course> course, std::shared_ptr<CourseLecture> lecture)
    : ModalDialog(parent, environment.executor(), "", true), _answered(environment.executor()) {
    installProgramStyles();
    openCourseLecture = this;
    // The model puts its questions through this host, which is why it is built from the dialog's
    // window and handed to the model's constructor.
    _host = std::make_shared<GtkLecturePanelHost>(_dialog, _executor);
    _model = std::make_shared<CourseLectureDialogModel>(environment, std::move(course), std::move(lecture), _host);
    const S texts = S::of();
    // The base class was given an empty title because the wording depends on the model, which
    // exists only from here on.
    _dialog.set_title(_model->title());
    _dialog.set_name("course-lecture-dialog");
    _dialog.set_default_size(460, 560);
    auto& area = _content();

    auto* heading = Gtk::make_managed<Gtk::Label>(_model->title());
    heading->set_xalign(0.0f);
    heading->get_style_context()->add_class("dialog-heading");
    _form.pack_start(*heading, false, false);
    auto* courseLine = Gtk::make_managed<Gtk::Label>(_model->courseLine());
    courseLine->set_name("course-lecture-course");
    courseLine->set_xalign(0.0f);
    courseLine->get_style_context()->add_class("mv-subtitle");
    _form.pack_start(*courseLine, false, false);

    _form.pack_start(*lecture_widgets::fieldLabel(texts.courseLectureDialogNameLabel()), false, false);
    _name.set_name("course-lecture-name");
    _name.set_placeholder_text(texts.courseLectureDialogNameHint());
    _name.set_text(_model->nameText());
    // Connected after set_text(), so filling in the stored name does not count as an edit.
    _name.signal_changed().connect([this] { _model->setNameText(_name.get_text()); });
    _name.signal_activate().connect([this] { _save(); });
    _form.pack_start(_name, false, false);
    _nameError.set_name("course-lecture-name-error");
    _nameError.set_xalign(0.0f);
    _nameError.get_style_context()->add_class("mv-error-text");
    // Keeps the show_all() at the end of the constructor from revealing the empty error label;
    // _saving() shows it when there is a problem.
    _nameError.set_no_show_all(true);
    _form.pack_start(_nameError, false, false);

    _form.pack_start(*lecture_widgets::fieldLabel(texts.courseLectureDialogTypeLabel()), false, false);
    _type.set_name("course-lecture-type");
    for (const char* type : CourseLectureDialogModel::lectureTypes) {
        _type.append(type, CourseLectureDialogModel::typeLabel(type));
    }
    // A stored type outside the list selects no row. The model still keeps that type, since the
    // handler is connected only afterwards and runs only when the user picks something.
    _type.set_active_id(_model->lectureType());
    _type.signal_changed().connect([this] { _model->setLectureType(_type.get_active_id()); });
    _form.pack_start(_type, false, false);

    _form.pack_start(_pickers, false, false);
    refreshPickers();

    auto* face = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* optionalTitle = Gtk::make_managed<Gtk::Label>(texts.courseLectureDialogOptional());
    optionalTitle->set_xalign(0.0f);
    face->pack_start(*optionalTitle, false, false);
    auto* optionalSubtitle = Gtk::make_managed<Gtk::Label>(texts.courseLectureDialogOptionalSubtitle());
    optionalSubtitle->set_xalign(0.0f);
    optionalSubtitle->get_style_context()->add_class("mv-subtitle");
    face->pack_start(*optionalSubtitle, false, false);
    _optional.set_name("course-lecture-optional");
    // The check button holds a box with title and subtitle in place of a plain label.
    _optional.add(*face);
    _optional.set_active(_model->optional());
    _optional.signal_toggled().connect([this] { _model->setOptional(_optional.get_active()); });
    _form.pack_start(_optional, false, false);

    // Without topics no row is built and the model keeps the role it started with: the lecture's
    // own when editing, "common" when adding.
    if (_model->showsDiverRole()) {
        _form.pack_start(*lecture_widgets::fieldLabel(texts.diverRoleLabel()), false, false);
        _role.set_name("course-lecture-role");
        for (const auto& entry : _model->diverRoleEntries()) _role.append(entry.value, entry.label);
        _role.set_active_id(_model->diverRoleSel());
        _role.signal_changed().connect([this] { _model->setDiverRole(_role.get_active_id()); });
        _form.pack_start(_role, false, false);
    }

    // The form never scrolls sideways. It takes its natural height up to 520 pixels and scrolls
    // vertically beyond that.
    _scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    _scroller.set_propagate_natural_height(true);
    _scroller.set_max_content_height(520);
    _scroller.add(_form);
    area.pack_start(_scroller, true, true);

    _addButton(_cancel, texts.cancel(), "course-lecture-cancel").signal_clicked().connect([this] { _answer(nullptr); });
    _addButton(_confirm, _model->confirmLabel(), "course-lecture-confirm", true).signal_clicked().connect([this] {
        _save();
    });
    area.show_all();
    _name.grab_focus();
}

CourseLectureDialog::~CourseLectureDialog() {
    *_alive = false;
    // A suspended model _save() holds the model, and with it the host, beyond the dialog's life,
    // so the host is detached while the window still exists.
    _host->detach();
    if (openCourseLecture == this) openCourseLecture = nullptr;
}

// Builds both pickers anew from the model, because a new count also replaces the distribution.
// Choosing 4 makes the model hold "1+1+1+1", and the rebuilt dropdown then starts from 4 sessions
// and that text. The closing show_all() is needed because new GTK widgets start hidden.
void CourseLectureDialog::refreshPickers() {
    lecture_widgets::clear(_pickers);
    _pickers.pack_start(*Gtk::make_managed<SessionCountPicker>(_model->sessionsPerWeek(), _model->maxSessions(),
                                                               [this](int count) {
                                                                   _model->chooseSessionsPerWeek(count);
                                                                   _postPickers();
                                                               }),
                        false, false);
    _pickers.pack_start(
        *Gtk::make_managed<DistributionDropdown>(_model->sessionsPerWeek(), _model->selectedDistribution(),
                                                 [this](const std::string& text) {
                                                     _model->chooseDistribution(text);
                                                     _postPickers();
                                                 }),
        false, false);
    _pickers.show_all();
}

void CourseLectureDialog::_postPickers() {
    // Never replace the pickers inside their own handler.
    _executor.post([this, alive = std::weak_ptr<bool>(_alive)] {
        // The order matters: _closed is a member, so it may be read only once the weak pointer has
        // shown that the dialog still exists.
        if (alive.lock() && !_closed) refreshPickers();
    });
}

void CourseLectureDialog::_save() {
    // A second Enter or click while a save is waiting for the user's reply is dropped; otherwise
    // the model would run two saves at once.
    if (_closed || _savingNow) return;
    _savingNow = true;
    startTask(_saving());
}

// Three results keep the form open: a blank name shows the label under the field, a refused value
// opens an error dialog, and a declined question shows nothing new.
Task<void> CourseLectureDialog::_saving() {
    const std::weak_ptr<bool> alive = _alive;
    auto saving = _model->_save();
    const auto outcome = co_await saving;
    // The dialog may have been destroyed during the await, so no member is touched before this
    // check.
    if (!alive.lock()) co_return;
    _savingNow = false;
    if (outcome.lecture) {
        _answer(outcome.lecture);
        co_return;
    }
    if (const auto& problem = _model->nameError()) {
        _nameError.set_text(*problem);
        _nameError.show();
    } else {
        // Removes the message of an earlier attempt once the name is no longer the problem.
        _nameError.hide();
    }
    if (outcome.validationError) {
        const S texts = S::of();
        LectureQuestion error{texts.courseLectureDialogValidationError(), *outcome.validationError, texts.ok(), false,
                              true};
        auto telling = LectureQuestionDialog::show(_dialog, _executor, std::move(error));
        // Nothing of the dialog is used after this await, so no second check of _alive is needed.
        co_await telling;
    }
}

void CourseLectureDialog::_answer(std::shared_ptr<CourseLecture> answer) {
    // An answer that comes after closing is ignored, so the waiting caller keeps the first one.
    if (_closed) return;
    _answered.complete(std::move(answer));
    // Cleared before closing, so current() stops handing out a dialog that has already been
    // answered.
    if (openCourseLecture == this) openCourseLecture = nullptr;
    _close();
}

}  // namespace morvalen
