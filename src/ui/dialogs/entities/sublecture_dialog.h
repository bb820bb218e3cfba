#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <memory>

#include "interfaces/completion.h"
#include "interfaces/task.h"
#include "objects/model_fwd.h"
#include "ui/dialogs/entities/sublecture_dialog_model.h"
#include "ui/dialogs/modal_dialog.h"

namespace morvalen {

// Names a sub-lecture of a course multi-lecture: one required name and a note that sessions,
// duration and colour come from the parent. Answers the new or renamed sub-lecture, or null on
// Cancel, Escape or closing.
class SubLectureDialog : public ModalDialog {
public:
    static Task<std::shared_ptr<CourseSubLecture>> show(Gtk::Window& parent, Executor& executor,
                                                        std::shared_ptr<CourseMultiLecture> multiLecture,
                                                        std::shared_ptr<CourseSubLecture> subLecture);
    // The dialog on screen, if any (tests answer it).
    static SubLectureDialog* current();

    Gtk::Entry& nameField() { return _name; }
    Gtk::Label& errorLabel() { return _error; }
    Gtk::Button& confirmButton() { return _confirm; }
    Gtk::Button& cancelButton() { return _cancel; }

private:
    SubLectureDialog(Gtk::Window& parent, Executor& executor, std::shared_ptr<CourseMultiLecture> multiLecture,
                     std::shared_ptr<CourseSubLecture> subLecture);
    ~SubLectureDialog() override;
    void _dismissed() override { _answer(nullptr); }
    void _answer(std::shared_ptr<CourseSubLecture> answer);
    void _save();

    Completion<std::shared_ptr<CourseSubLecture>> _answered;
    SubLectureDialogModel _model;
    Gtk::Entry _name;
    Gtk::Label _error;
    Gtk::Button _confirm;
    Gtk::Button _cancel;
};

}  // namespace morvalen
