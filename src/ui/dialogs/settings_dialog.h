#pragma once

#include <gtkmm.h>

#include <memory>
#include <optional>

#include "interfaces/completion.h"
#include "interfaces/task.h"
#include "objects/model_fwd.h"
#include "ui/dialogs/modal_dialog.h"

namespace morvalen {

class DataEnvironment;

// The document's settings: the school's name and whether rooms are scheduled. The switch acts
// at once (Cancel keeps it); the name waits for Save. Answers true after Save, false after
// Cancel, none when closed otherwise.
class SettingsDialog : public ModalDialog {
public:
    static Task<std::optional<bool>> show(Gtk::Window& parent, Executor& executor,
                                          std::shared_ptr<DataEnvironment> document);
    // The dialog on screen, if any (tests drive it).
    static SettingsDialog* current();

    Gtk::Entry& nameEntry() { return _name; }
    Gtk::Label& nameError() { return _error; }
    Gtk::Switch& roomsSwitch() { return _rooms; }
    Gtk::Label& roomsHelp() { return _roomsHelp; }
    Gtk::Button& saveButton() { return _save; }
    Gtk::Button& cancelButton() { return _cancel; }

private:
    SettingsDialog(Gtk::Window& parent, Executor& executor, std::shared_ptr<DataEnvironment> document);
    ~SettingsDialog() override;
    void _dismissed() override;
    void _answer(std::optional<bool> answer);
    void _trySave();

    std::shared_ptr<DataEnvironment> _document;
    Completion<std::optional<bool>> _answered;
    Gtk::Entry _name;
    Gtk::Label _error;
    Gtk::Label _roomsHelp;
    Gtk::Switch _rooms;
    Gtk::Button _save;
    Gtk::Button _cancel;
};

// The prompt for a school's name before the first document is made: one Save button; Escape
// and a click outside do nothing. Answers true once a valid name is in the school.
class SchoolNameDialog : public ModalDialog {
public:
    static Task<bool> show(Gtk::Window& parent, Executor& executor, std::shared_ptr<School> school);
    static SchoolNameDialog* current();

    Gtk::Entry& nameEntry() { return _name; }
    Gtk::Label& nameError() { return _error; }
    Gtk::Button& saveButton() { return _save; }

private:
    SchoolNameDialog(Gtk::Window& parent, Executor& executor, std::shared_ptr<School> school);
    ~SchoolNameDialog() override;
    void _dismissed() override {}
    void _trySave();

    std::shared_ptr<School> _school;
    Completion<bool> _answered;
    Gtk::Entry _name;
    Gtk::Label _error;
    Gtk::Button _save;
};

}  // namespace morvalen
