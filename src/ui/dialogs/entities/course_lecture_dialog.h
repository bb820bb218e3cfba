#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>

#include "interfaces/completion.h"
#include "interfaces/task.h"
#include "objects/model_fwd.h"
#include "ui/dialogs/modal_dialog.h"

namespace morvalen {

class CourseLectureDialogModel;
class DataEnvironment;
class GtkLecturePanelHost;

// Adds a course lecture to a course or edits one: name, lecture type, sessions per week and
// their distribution, optional and the diversification role. Answers the new lecture (linked to
// the course, not yet in it) or the edited one; null on Cancel, Escape or closing.
class CourseLectureDialog : public ModalDialog {
public:
    static Task<std::shared_ptr<CourseLecture>> show(Gtk::Window& parent, DataEnvironment& environment,
                                                     std::shared_ptr<Course> course,
                                                     std::shared_ptr<CourseLecture> lecture);
    // The dialog on screen, if any (tests answer it).
    static CourseLectureDialog* current();

    CourseLectureDialogModel& model() { return *_model; }
    Gtk::Entry& nameField() { return _name; }
    Gtk::Label& nameError() { return _nameError; }
    Gtk::Box& pickers() { return _pickers; }
    Gtk::Button& confirmButton() { return _confirm; }
    Gtk::Button& cancelButton() { return _cancel; }
    // The picker row shows the model's count and distribution again.
    void refreshPickers();

private:
    CourseLectureDialog(Gtk::Window& parent, DataEnvironment& environment, std::shared_ptr<Course> course,
                        std::shared_ptr<CourseLecture> lecture);
    ~CourseLectureDialog() override;
    void _dismissed() override { _answer(nullptr); }
    void _answer(std::shared_ptr<CourseLecture> answer);
    void _save();
    Task<void> _saving();
    void _postPickers();

    Completion<std::shared_ptr<CourseLecture>> _answered;
    std::shared_ptr<GtkLecturePanelHost> _host;
    std::shared_ptr<CourseLectureDialogModel> _model;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    bool _savingNow = false;
    Gtk::ScrolledWindow _scroller;
    Gtk::Box _form{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::Entry _name;
    Gtk::Label _nameError;
    Gtk::ComboBoxText _type;
    Gtk::Box _pickers{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::CheckButton _optional;
    Gtk::ComboBoxText _role;
    Gtk::Button _confirm;
    Gtk::Button _cancel;
};

// The door the object list's dialogs use: opens the dialog over the window and answers as it does.
Task<std::shared_ptr<CourseLecture>> openCourseLectureDialog(Gtk::Window& parent, DataEnvironment& environment,
                                                             std::shared_ptr<Course> course,
                                                             std::shared_ptr<CourseLecture> lecture);

}  // namespace morvalen
